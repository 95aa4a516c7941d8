// "Borrar": the notes file to the Recycle Bin, or kept.
#include "app/notes/notes_clear.h"

#include "app/notes/notes_path.h"
#include "app/notes/notes_record.h"
#include "app/notes/notes_write.h"
#include "app/notes/owned_string.h"
#include "runtime/files/files.h"
#include "runtime/strings/strings.h"

// "Borrar": sends the notes file to the Recycle Bin when it is still what the
// slate showed whole, its attributes set to 0 first.  Where it cannot be
// recycled, the user is asked before it is deleted for good (see
// send_to_recycle_bin).  A file that holds text the box never showed
// (written elsewhere since, or never shown whole) stays as it is, and
// whatever is typed next is added after it.  A file that is not there is no
// failure.
bool remove_notes_file(HWND owner)
{
    activation frame;
    if (!notes_path_state.valid) {
        notes.unchanged_known = false;
        notes.partly_shown = false;
        return true;
    }
    owned_string notes_file(notes_file_path());
    if (!notes_file.value)
        return true;
    file_handle lock;
    if (take_save_lock(&lock) != 0)
        return true;
    DWORD error = 0;
    const wchar_t* path = wide_text(notes_file.value);
    file_state now = read_file_state(path, nullptr, &error);
    if (now.exists && (notes.partly_shown || !same_file_state(now, notes.seen))) {
        // The box is emptied: what it shows of the file is nothing.
        notes.unchanged_known = false;
        notes.partly_shown = true;
        set_notes_base(nullptr, 0);
        return true;
    }
    if (now.exists) {
        DWORD attributes = GetFileAttributesW(path);
        push_notes_file_path();
        set_file_attributes(0);
        clear_error();
        if (send_to_recycle_bin(path, owner) == RECYCLING_DECLINED) {
            // Kept as it was, and all the slate knew of it still holds.
            if (attributes != INVALID_FILE_ATTRIBUTES)
                SetFileAttributesW(path, attributes);
            return false;
        }
    }
    // The box is empty and the notes file gone: the next file to meet is
    // merged with nothing.
    notes.unchanged_known = false;
    notes.partly_shown = false;
    set_notes_base(nullptr, 0);
    notes.seen = read_file_state(path, nullptr, &error);
    return true;
}
