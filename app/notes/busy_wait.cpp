// Waiting for what another program holds for a moment.
#include "app/notes/busy_wait.h"

namespace {

// Set once, when the slate starts; null until then.
wait_pause current_pause;

}  // namespace

// Only a plain store: it is meant to be set once, when the slate starts, before any wait runs.
void set_wait_pause(wait_pause pause)
{
    current_pause = pause;
}

void pause_waiting(DWORD milliseconds)
{
    if (current_pause)
        current_pause(milliseconds);
    else
        Sleep(milliseconds);
}

wait_deadline deadline_after(DWORD milliseconds)
{
    return {GetTickCount(), milliseconds};
}

DWORD time_left(const wait_deadline& deadline)
{
    // Unsigned subtraction survives the tick count wrapping: start 0xFFFFFFF0 and now 0x10 give
    // waited 0x20, that is 32 ms.
    DWORD waited = GetTickCount() - deadline.start;
    return waited >= deadline.length ? 0 : deadline.length - waited;
}

bool pause_before_deadline(const wait_deadline& deadline, DWORD pause)
{
    if (time_left(deadline) == 0)
        return false;
    pause_waiting(pause);
    return true;
}

HANDLE open_when_free(const wchar_t* path, DWORD access, DWORD share, DWORD disposition)
{
    wait_deadline deadline = deadline_after(BUSY_WAIT_MS);
    for (;;) {
        HANDLE file = CreateFileW(path, access, share, nullptr, disposition, FILE_ATTRIBUTE_NORMAL,
                                  nullptr);
        // Returns the last try's handle. Once the deadline passes, the last error is still the
        // sharing violation, because pause_before_deadline leaves it as it was.
        if (file != INVALID_HANDLE_VALUE || GetLastError() != ERROR_SHARING_VIOLATION ||
            !pause_before_deadline(deadline, BUSY_PAUSE_MS))
            return file;
    }
}
