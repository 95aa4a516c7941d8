// "Borrar": the notes file to the Recycle Bin, or kept.
#include "app/notes/notes_clear.h"

#include "app/notes/notes_path.h"
#include "app/notes/notes_record.h"
#include "app/notes/notes_write.h"
#include "app/notes/recycle_bin.h"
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
    bool was_unchanged = notes.unchanged_known;
    notes.unchanged_known = false;
    if (!notes_path_state.valid) {
        notes.partly_shown = false;
        return true;
    }
    owned_string notes_file(notes_file_path());
    if (!notes_file.value)
        return true;
    owned_file lock;  // owned: the save lock, held until the file is dealt with
    if (take_save_lock(&lock) != 0)
        return true;
    DWORD error = 0;
    const wchar_t* path = wide_text(notes_file.value);
    file_state now = read_file_state(path, nullptr, &error);
    if (now.exists && (notes.partly_shown || !same_file_state(now, notes.seen))) {
        // Kept: what the slate showed of it stays the base, so that the
        // text brought back (Ctrl+Z) or typed again is not added twice.
        notes.partly_shown = true;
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
            notes.unchanged_known = was_unchanged;
            return false;
        }
    }
    // The box is empty and the notes file gone: the next file to meet is
    // merged with nothing.
    notes.partly_shown = false;
    set_notes_base(nullptr, 0);
    notes.seen = read_file_state(path, nullptr, &error);
    return true;
}
