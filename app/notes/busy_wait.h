// Waiting for what another program holds for a moment (a file open without
// sharing, bytes it has locked, the save lock): the pauses between tries,
// the deadline of a wait, and a file opened once it is free.
#pragma once

#include <windows.h>

// A file another program holds or writes for a moment is tried again this
// often, for this long in all.
const DWORD BUSY_PAUSE_MS = 20;
const DWORD BUSY_WAIT_MS = 1000;

// How a wait passes its pauses.  The slate sets it when it starts, to a pause
// that answers its windows' messages meanwhile (it lives with the slate,
// whose messages it takes); with none set, a pause is a plain Sleep.
typedef void (*wait_pause)(DWORD milliseconds);
void set_wait_pause(wait_pause pause);
void pause_waiting(DWORD milliseconds);

// A wait that began when it was made and lasts `length`.
struct wait_deadline {
    DWORD start;  // GetTickCount when the wait began
    DWORD length;
};
wait_deadline deadline_after(DWORD milliseconds);
// The milliseconds left until the deadline; 0 once it has passed.
DWORD time_left(const wait_deadline& deadline);
// Once the deadline has passed, false at once; until then, pauses `pause`
// milliseconds (see pause_waiting) and answers true: try again.  The
// system's last error is left as it was when the deadline has passed.
bool pause_before_deadline(const wait_deadline& deadline, DWORD pause);

// CreateFileW (with FILE_ATTRIBUTE_NORMAL), tried again for up to
// BUSY_WAIT_MS while another program holds the file (a sharing violation).
HANDLE open_when_free(const wchar_t* path, DWORD access, DWORD share, DWORD disposition);
