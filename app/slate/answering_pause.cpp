// A pause that keeps the slate answering.
#include "app/slate/answering_pause.h"

#include "app/notes/busy_wait.h"

void pause_answering(DWORD milliseconds)
{
    wait_deadline deadline = deadline_after(milliseconds);
    for (;;) {
        // PeekMessageW answers the messages other threads and programs send
        // to this thread's windows; the paint messages repaint them.  Input
        // and posted messages wait in the queue for the slate's own loop.
        MSG message;
        while (PeekMessageW(&message, nullptr, WM_PAINT, WM_PAINT, PM_REMOVE))
            DispatchMessageW(&message);
        DWORD left = time_left(deadline);
        if (left == 0)
            return;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, left, QS_SENDMESSAGE | QS_PAINT);
    }
}
