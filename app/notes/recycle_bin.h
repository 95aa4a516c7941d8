// The Recycle Bin, for the notes "Borrar" erases.
#pragma once

#include <windows.h>

// Moves a file to the Recycle Bin, where the user can bring it back.  Where
// its volume has no Recycle Bin (removable drives, network folders) the
// shell asks the user first, in a question owned by `owner`, whether to
// delete it for good, as Windows asks (FOF_WANTNUKEWARNING): RECYCLING_DECLINED
// when the user said no, and the file is still where it was.  RECYCLED when
// it is gone from its folder.  Where the shell cannot be had, or memory runs
// out, nothing is removed and nothing asked: RECYCLING_DECLINED too.  The
// shell is loaded only when first needed, and shows no window of its own
// but that question.
enum recycling_result { RECYCLED, RECYCLING_DECLINED };
recycling_result send_to_recycle_bin(const wchar_t* path, HWND owner);
