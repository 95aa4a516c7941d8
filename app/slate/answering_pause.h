// A pause that keeps the slate answering: the waits of the notes (for the
// save lock, a busy notes file, a refused rename) pass their pauses here
// once the slate has started (see set_wait_pause).
#pragma once

#include <windows.h>

// Waits this long, answering meanwhile the messages other threads and
// programs send to the calling thread's windows and repainting them, so that
// a slate that waits for a file never stops answering.  Input and posted
// messages wait for the slate's own loop.
void pause_answering(DWORD milliseconds);
