// A pause that keeps the slate answering.
#include "app/slate/answering_pause.h"

void pause_answering(DWORD milliseconds)
{
    DWORD start = GetTickCount();
    for (;;) {
        // PeekMessageW answers the messages other threads and programs send
        // to this thread's windows; the paint messages repaint them.  Input
        // and posted messages wait in the queue for the slate's own loop.
        MSG message;
        while (PeekMessageW(&message, nullptr, WM_PAINT, WM_PAINT, PM_REMOVE))
            DispatchMessageW(&message);
        DWORD waited = GetTickCount() - start;
        if (waited >= milliseconds)
            return;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, milliseconds - waited,
                                  QS_SENDMESSAGE | QS_PAINT);
    }
}
