// "Borrar" and the notes file.
#pragma once

#include <windows.h>

// Sends the notes file to the Recycle Bin when it is still what the slate
// showed whole (the box is the slate's to empty).  Where it cannot be
// recycled, the user is asked, in a question owned by `owner`, before it is
// deleted for good.  False when the user said no: the file is kept as it
// was, and so is all the slate knows of it; the box keeps its text too.
bool remove_notes_file(HWND owner);
