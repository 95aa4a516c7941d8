// Loading: the notes file is read through the run-time's numbered files,
// whose line rules shape the text, and shown in the box; beside it, what the
// file was is kept for the saves to compare with.
#include "app/notes/notes_load.h"

#include "app/notes/box_text.h"
#include "app/notes/busy_wait.h"
#include "app/notes/line_end.h"
#include "app/notes/notes_path.h"
#include "app/notes/notes_record.h"
#include "app/notes/owned_string.h"
#include "runtime/files/files.h"
#include "runtime/strings/strings.h"

namespace {

const int16_t READ_FILE_NUMBER = 1;
// INPUT; read access, access-stated, lock code 1: nobody else writes the
// notes while they are read (the file is the snapshot's, shared with readers
// only), so the run-time may trust the bytes it has buffered.
const uint16_t MODE_INPUT_LOCKED =
    file_mode_word(FILE_MODE_INPUT, FILE_ACCESS_READ | FILE_ACCESS_STATED | FILE_LOCK_EXCLUSIVE);
static_assert(MODE_INPUT_LOCKED == 0x1A1, "INPUT, read, access-stated, lock code 1");
const int32_t READ_RECORD_LENGTH = 128;

}  // namespace

void take_notes_snapshot(notes_snapshot* snapshot, bool with_bytes)
{
    snapshot->bytes.release();
    snapshot->file.close();
    owned_string path(notes_file_path());
    if (!path.value) {
        snapshot->state = {true, false, 0, 0, 0};
        snapshot->error = ERROR_NOT_ENOUGH_MEMORY;
        return;
    }
    snapshot->state = read_held_file_state(wide_text(path.value), &snapshot->file,
                                           with_bytes ? &snapshot->bytes : nullptr,
                                           &snapshot->error);
}

notes_reading read_held_notes(const notes_snapshot& snapshot)
{
    activation frame;
    notes_reading reading = {0, NOTES_CODE_PAGE, true, false, snapshot.state};
    // The lines are gathered in one growing buffer, so reading is linear in
    // the size of the file.
    gathered_bytes text;
    bool memory_ran_out = false;

    // The run-time reads the file the snapshot holds: no other program
    // writes it meanwhile.
    bool opened = false;
    if (snapshot.file.held()) {
        push_notes_file_path();
        open_file(MODE_INPUT_LOCKED, READ_RECORD_LENGTH, 1, snapshot.file.get(), READ_FILE_NUMBER);
        opened = error_number() == RUNTIME_ERROR_NONE;
    }
    if (!opened)
        reading.whole = false;
    // The first line is read without an end-of-file test: a file that could
    // not be opened shows one empty line.
    do {
        read_line(READ_FILE_NUMBER);
        owned_string line(pop_string());
        if (opened && error_number() != RUNTIME_ERROR_NONE) {
            reading.whole = false;
            reading.busy = true;
        }
        if (!text.append(string_text(line.value), string_bytes(line.value)) ||
            !text.append(LINE_END, LINE_END_UNITS)) {
            memory_ran_out = true;
            break;
        }
    } while (reading.whole && !end_of_file(READ_FILE_NUMBER));
    close_file(READ_FILE_NUMBER, 0);
    clear_error();
    // A program that ignores share modes (a native program under Wine) may
    // still have written it: its stamp tells, without another read.
    reading.busy = reading.busy || !opened || !snapshot.state.known ||
                   stamp_shows_change(stamp_of_open_file(snapshot.file.get()), snapshot.state);
    if (reading.busy)
        reading.whole = false;

    notes_text shown = {0, NOTES_CODE_PAGE, false, false};
    if (!memory_ran_out) {
        thread_record* thread = current_thread_record();
        shown = decode_notes(text.data, text.size, thread ? thread->code_page : CP_ACP);
    }
    text.release();
    if (!shown.ok) {
        // What could not be decoded is not in the text: one empty line is.
        reading.whole = false;
        shown.text = copy_wide_string(LINE_END_WIDE, LINE_END_UNITS);
    }
    if (!shown.exact)
        reading.whole = false;  // bytes shown as substitutes would be lost by a replace
    reading.text = shown.text;
    reading.form = shown.form;
    return reading;
}

notes_reading read_notes_as_shown()
{
    wait_deadline deadline = deadline_after(BUSY_WAIT_MS);
    for (;;) {
        notes_reading reading;
        {
            notes_snapshot snapshot;  // let go before the pause
            take_notes_snapshot(&snapshot, false);
            reading = read_held_notes(snapshot);
        }
        if (!reading.busy)
            return reading;
        if (!pause_before_deadline(deadline, BUSY_PAUSE_MS))
            return reading;
        release_string(reading.text);
    }
}

// Shows the notes, then records the box's text as it came back, so that
// leaving without an edit touches nothing, and what the file was.
void load_notes(HWND box)
{
    activation frame;
    notes_reading reading = read_notes_as_shown();
    uint32_t shown_units = units_to_show(wide_text(reading.text), wide_units(reading.text));
    if (shown_units < wide_units(reading.text)) {
        // A line too long for the box: the notes are shown up to its cut.
        string_handle cut = copy_wide_string(wide_text(reading.text), shown_units);
        release_string(reading.text);
        reading.text = cut;
        reading.whole = false;
        shown_units = wide_units(cut);
    }
    show_in_box(box, reading.text);

    box_text in_box;
    if (!read_box_text(box, &in_box) || in_box.count != shown_units)
        reading.whole = false;  // the box stops at a NUL unit, took less, or cannot be read back
    notes.form = reading.form;
    notes.partly_shown = !reading.whole;
    mark_unchanged(&notes, in_box.units, in_box.count);
    set_notes_base(in_box.units, in_box.count);
    notes.seen = reading.state;
}
