// Saving and adding: what the save does with the notes file as it is now,
// and what the slate knows of the file afterwards.
#include "app/notes/notes_save.h"

#include <string.h>

#include "app/notes/box_text.h"
#include "app/notes/busy_wait.h"
#include "app/notes/line_end.h"
#include "app/notes/notes_addition.h"
#include "app/notes/notes_load.h"
#include "app/notes/notes_merge.h"
#include "app/notes/notes_path.h"
#include "app/notes/notes_record.h"
#include "app/notes/notes_write.h"
#include "app/notes/owned_string.h"
#include "runtime/files/files.h"
#include "runtime/strings/strings.h"

namespace {

// A merge whose file changed again before its rename starts again from the
// file as it is then, this many times at most.
const uint32_t MERGE_TRIES = 20;

// What the save does with the notes file as it is now, from one read of it.
struct save_plan {
    DWORD error;      // the file could not be read: the save fails
    bool replace;     // false: merge with the file, or add after it
    bool changed;     // the file was changed or made since the slate saw it
    notes_form form;  // the form the text is written in
    file_state now;   // the file as it was read
};

save_plan plan_save(const notes_snapshot& snapshot)
{
    const file_state& now = snapshot.state;
    if (!now.exists)
        return {0, true, false, notes.form, now};  // gone, or never there: written anew
    // A file that stays busy, or cannot be read, is never written blindly:
    // what it holds now is not known.
    if (!now.known)
        return {snapshot.error ? snapshot.error : ERROR_READ_FAULT, false, false, notes.form, now};
    if (same_file_state(now, notes.seen))
        return {0, !notes.partly_shown, false, notes.form, now};
    // Changed or made since the slate saw it: merged with the box, or what
    // the box adds goes after what is there now, in that file's form.
    return {0, false, true, form_of_notes(snapshot.bytes.data, snapshot.bytes.size), now};
}

// A notes file another program holds (open without sharing, or its bytes
// locked) past the wait fails the save with a reason of its own.
save_outcome outcome_of(DWORD error)
{
    bool busy = error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION;
    return {busy ? ERROR_NOTES_BUSY : error};
}

uint32_t code_page()
{
    thread_record* thread = current_thread_record();
    return thread ? thread->code_page : CP_ACP;
}

// Writes the merged text over the notes file as `theirs` read it, while it
// is still that.  A merge that only adds lines after the file's text (the
// common case: the file and the box each added lines at the end) is added in
// place, with the file held against other writers, so that a line another
// program adds at the same moment cannot be lost; any other merge replaces
// the file in one rename.
DWORD write_merged(const notes_reading& theirs, string_handle merged, const wchar_t* path,
                   file_state* written)
{
    uint32_t theirs_units = wide_units(theirs.text), merged_units = wide_units(merged);
    bool adds_only = merged_units >= theirs_units &&
                     memcmp(wide_text(merged), wide_text(theirs.text),
                            theirs_units * sizeof(wchar_t)) == 0;
    if (adds_only && merged_units == theirs_units) {
        *written = theirs.state;  // the file holds it all already
        notes.form = theirs.form;
        return 0;
    }
    if (adds_only) {
        notes_text tail = encode_notes(wide_text(merged) + theirs_units, merged_units - theirs_units,
                                       theirs.form, code_page(), true);
        owned_string encoded(tail.text);
        if (!tail.ok)
            return ERROR_NOT_ENOUGH_MEMORY;
        // Code-page notes stay in the code page; text beyond it makes the
        // whole file UTF-8 through the replace path instead.
        if (theirs.form != NOTES_CODE_PAGE || tail.form == NOTES_CODE_PAGE) {
            notes.form = theirs.form;
            return append_notes(encoded.value, path, theirs.state, written, &theirs.state);
        }
    }
    notes_text bytes = encode_notes(wide_text(merged), merged_units, theirs.form, code_page(), false);
    owned_string encoded(bytes.text);
    if (!bytes.ok)
        return ERROR_NOT_ENOUGH_MEMORY;
    DWORD error = replace_notes(encoded.value, path, written, &theirs.state);
    if (!error)
        notes.form = bytes.form;
    return error;
}

// The box's text as a save writes it: with a final line end.  0 without the
// memory for it.
string_handle saved_text(const box_text& text)
{
    bool ends_line = ends_with_line_end(text.units, text.count);
    uint32_t units = text.count + (ends_line ? 0 : LINE_END_UNITS);
    string_handle saved = alloc_wide_string(units);
    if (!saved)
        return 0;
    wchar_t* at = const_cast<wchar_t*>(wide_text(saved));
    memcpy(at, text.units, text.count * sizeof(wchar_t));
    if (!ends_line)
        memcpy(at + text.count, LINE_END_WIDE, LINE_END_UNITS * sizeof(wchar_t));
    return saved;
}

// The box and a notes file changed since the slate showed it, merged line by
// line from the base and written in the file's own form (see write_merged).
// Without a base, a file whose lines all lie in the box, in order, is the
// base (as after a recovery copy that kept none, restored over the file).
// The file's lines are read with the load's rules from the save's snapshot,
// which is then let go; when the file changes again before the write, it is
// read once more and the merge starts again from it.  A file that stays
// busy fails the save (*error).  False when the file cannot be read whole,
// lies not in the box, or memory runs out: the caller adds what is new after
// it instead.
bool merge_with_file(const box_text& text, const wchar_t* path, notes_snapshot* now, DWORD* error,
                     file_state* written, string_handle* merged)
{
    owned_string mine(saved_text(text));
    if (!mine.value)
        return false;
    wait_deadline busy = deadline_after(BUSY_WAIT_MS);
    for (uint32_t attempt = 0; attempt < MERGE_TRIES;) {
        notes_reading theirs = read_held_notes(*now);
        now->file.close();  // the write opens the file itself
        if (theirs.state.known && theirs.state.length == 0) {
            // An empty file holds no lines (the load shows it as one empty
            // line): nothing of it can be lost, and the box is written whole.
            release_string(theirs.text);
            theirs = {0, theirs.form, true, false, theirs.state};
        }
        if (theirs.busy && pause_before_deadline(busy, BUSY_PAUSE_MS)) {
            release_string(theirs.text);
            take_notes_snapshot(now, false);
            continue;
        }
        owned_string theirs_text(theirs.text);
        if (theirs.busy) {
            *error = ERROR_SHARING_VIOLATION;
            return true;
        }
        if (!theirs.whole)
            return false;
        merge_text file = {wide_text(theirs_text.value), wide_units(theirs_text.value)};
        merge_text box = {wide_text(mine.value), wide_units(mine.value)};
        owned_string result;
        if (!notes.base_known || file.count == 0) {
            if (!holds_lines(box, file))
                return false;
            result.reset(copy_wide_string(box.units, box.count));  // the merge with the file as base
            if (!result.value)
                return false;
        } else if (!merge_notes({wide_text(notes_base), wide_units(notes_base)}, file, box,
                                &result.value)) {
            return false;
        }
        *error = write_merged(theirs, result.value, path, written);
        if (*error != ERROR_TARGET_CHANGED) {
            if (!*error)
                *merged = result.release();
            return true;
        }
        ++attempt;
        take_notes_snapshot(now, false);  // changed meanwhile: read once more
    }
    *error = ERROR_SHARING_VIOLATION;  // changed again and again while it was merged
    return true;
}

// The save cannot merge: only what the box adds to what the slate showed
// goes after the file (the whole box where nothing of what was shown is
// known), and then the box is what the slate has shown of the file.
DWORD add_what_is_new(const box_text& text, const wchar_t* path, const save_plan& plan,
                      file_state* written)
{
    owned_string added;
    if (!notes.base_known)
        added.reset(copy_wide_string(text.units, text.count));
    bool ok = notes.base_known ? added_to_shown({wide_text(notes_base), wide_units(notes_base)},
                                                {text.units, text.count}, &added.value)
                               : added.value != 0;
    if (!ok)
        return ERROR_NOT_ENOUGH_MEMORY;
    *written = plan.now;
    if (added.value) {
        notes_text bytes = encode_notes(wide_text(added.value), wide_units(added.value), plan.form,
                                        code_page(), true);
        owned_string encoded(bytes.text);
        if (!bytes.ok)
            return ERROR_NOT_ENOUGH_MEMORY;
        DWORD error = append_notes(encoded.value, path, plan.now, written);
        if (error)
            return error;
    }
    notes.partly_shown = true;
    set_notes_base(text.units, text.count);
    return 0;
}

}  // namespace

save_outcome keep_notes(HWND box)
{
    activation frame;
    box_text text;
    if (!read_box_text(box, &text))
        return outcome_of(ERROR_NOT_ENOUGH_MEMORY);
    if (text.count == 0 || is_unchanged(notes, text.units, text.count))
        return outcome_of(0);
    if (!notes_path_state.valid)
        return outcome_of(notes_path_state.error);
    owned_string notes_file(notes_file_path());
    if (!notes_file.value)
        return outcome_of(ERROR_NOT_ENOUGH_MEMORY);
    const wchar_t* path = wide_text(notes_file.value);

    owned_file lock;  // owned: the save lock, held until the save is done
    DWORD error = take_save_lock(&lock);
    if (error)
        return outcome_of(error);
    if (lock.held())
        remove_stray_temporaries();
    notes_snapshot now;  // the one read of the notes file this save makes, unless it changes
    take_notes_snapshot(&now, true);
    save_plan plan = plan_save(now);
    now.bytes.release();
    if (plan.error)
        return outcome_of(plan.error);
    file_state written = {};
    owned_string merged;
    bool merged_here = plan.changed && !notes.partly_shown &&
                       merge_with_file(text, path, &now, &error, &written, &merged.value);
    now.file.close();  // the writes below open the file themselves
    if (merged_here) {
        if (error)
            return outcome_of(error);
        set_notes_base(wide_text(merged.value), wide_units(merged.value));
        notes.partly_shown = false;
    } else if (plan.replace) {
        notes_text bytes = encode_notes(text.units, text.count, plan.form, code_page(), false);
        owned_string encoded(bytes.text);
        if (!bytes.ok)
            return outcome_of(ERROR_NOT_ENOUGH_MEMORY);
        error = replace_notes(encoded.value, path, &written);
        if (error)
            return outcome_of(error);
        notes.form = bytes.form;
        owned_string saved(saved_text(text));
        set_notes_base(wide_text(saved.value), wide_units(saved.value));
        notes.base_known = saved.value != 0;
    } else {
        error = add_what_is_new(text, path, plan, &written);
        if (error)
            return outcome_of(error);
    }
    // The file as it is now is what the slate saw, and keeping this same box
    // again changes nothing.
    mark_unchanged(&notes, text.units, text.count);
    notes.seen = written;
    return outcome_of(0);
}
