// The recovery copy, as the slate's thread keeps it.
#include "app/recovery/recovery_copy.h"

#include "app/notes/box_text.h"
#include "app/notes/numbered_files.h"
#include "app/notes/owned_handle.h"
#include "app/notes/owned_string.h"
#include "app/recovery/copy_number.h"
#include "app/recovery/copy_writer.h"
#include "runtime/strings/strings.h"

namespace {

// The copy timer of the slate: while the box changes, a copy is taken at its
// ticks, so at most once a second and, for small notes, within two seconds of
// a change.
const UINT COPY_PERIOD_MS = 1000;
// The copy's writes stay near this many bytes a second whatever the notes'
// size: after a copy of n bytes, the next is taken n / COPY_BYTES_PER_SECOND
// seconds later, when that is longer than the timer's period.
const uint32_t COPY_BYTES_PER_SECOND = 2 * 1024 * 1024;
const uint64_t MS_PER_SECOND = 1000;

// This slate's copy; everything here is the slate's thread's.
struct recovery_state {
    bool active = false;           // a number is held: the slate keeps a copy
    HWND slate = nullptr;          // the slate, whose timer paces the copy
    HWND box = nullptr;            // its notes box, whose text is copied
    owned_handle claim;            // owned: the mutex of the number, held until the process ends
    owned_string copy_path;        // owned wide path of the copy
    owned_string temporary_path;   // owned wide path the copy is written at first
    bool changed = false;          // the box changed since the last copy was taken
    bool timer_running = false;
    bool any_taken = false;        // a copy was taken since the slate opened
    DWORD last_taken = 0;          // GetTickCount when the last copy was taken, with any_taken
    // Held: notes_base encoded for the copies, made at the first copy after
    // each change of the base (notes_base_generation then was `base_made`);
    // null until then.
    encoded_base* base = nullptr;
    uint32_t base_made = 0;
    copy_writer writer;            // owns the writing thread
};
recovery_state copy_state;

// Holds the number from now on, and sets the copy's paths.
bool hold_number(uint32_t number, owned_handle* claim)
{
    copy_state.copy_path.reset(numbered_file_path(NUMBERED_RECOVERY_COPY, number));
    copy_state.temporary_path.reset(numbered_file_path(NUMBERED_RECOVERY_TEMPORARY, number));
    if (!copy_state.copy_path.value || !copy_state.temporary_path.value) {
        claim->close();
        return false;
    }
    copy_state.claim.reset(claim->release());
    copy_state.writer.copy_path = wide_text(copy_state.copy_path.value);
    copy_state.writer.temporary_path = wide_text(copy_state.temporary_path.value);
    copy_state.active = true;
    return true;
}

void let_go_number()
{
    copy_state.claim.close();
    copy_state.active = false;
}

// Shows the copy of a gone slate and takes over what it knew; false, with the
// box and the record as they were, when it cannot be shown whole.
bool show_copy(const read_copy& copy)
{
    notes_record restored = notes;
    string_handle text = wide_copy_text(copy);
    string_handle base = wide_copy_base(copy);
    uint32_t units = wide_units(text);
    if (!text || !restore_record(copy.notes, &restored)) {
        release_string(text);
        release_string(base);
        return false;
    }
    show_in_box(copy_state.box, text);
    if (static_cast<uint32_t>(GetWindowTextLengthW(copy_state.box)) != units) {
        SetWindowTextW(copy_state.box, L"");
        release_string(base);
        return false;
    }
    notes = restored;
    // The base the gone slate merged from, if it kept one.  A base that
    // cannot be had (no UTF-8, or no memory) is not known: the save then
    // takes the file as the base where the file lies whole in the box.
    adopt_notes_base(base);
    notes.base_known = copy.has_base && (copy.base_bytes == 0 || base);
    return true;
}

// The base encoded as it is now: made again only when it changed since.
// False when memory ran out.
bool encode_current_base()
{
    if (copy_state.base && copy_state.base_made == notes_base_generation)
        return true;
    encoded_base* made = encode_base(wide_text(notes_base), wide_units(notes_base));
    if (!made)
        return false;
    let_go_base(copy_state.base);
    copy_state.base = made;
    copy_state.base_made = notes_base_generation;
    return true;
}

// The job for the box as it is: its text, what the slate knows of the notes
// file and the base; or, for a box that is empty or holds what the notes
// file holds, no text: nothing to keep, and the copy goes.  False when the
// text cannot be had (memory ran out, the box gave nothing): the copy on disk
// is then the last good one, and stays.
bool take_job(copy_content* job)
{
    box_text text;
    if (!read_box_text(copy_state.box, &text))
        return false;
    if (text.count == 0 || is_unchanged(notes, text.units, text.count))
        return true;
    if (notes.base_known && !encode_current_base())
        return false;
    job->notes = store_record(notes);
    job->base = notes.base_known ? hold_base(copy_state.base) : nullptr;
    job->units = text.count;
    job->text = text.take();
    return true;
}

void stop_timer()
{
    if (copy_state.timer_running)
        KillTimer(copy_state.slate, RECOVERY_TIMER_ID);
    copy_state.timer_running = false;
    copy_state.changed = false;
}

// How long after the last copy the next may be taken.
DWORD copy_interval_ms()
{
    uint64_t paced = last_copy_bytes(&copy_state.writer) * MS_PER_SECOND / COPY_BYTES_PER_SECOND;
    return paced > COPY_PERIOD_MS ? static_cast<DWORD>(paced) : COPY_PERIOD_MS;
}

}  // namespace

bool restore_recovery_copy(HWND slate, HWND box)
{
    copy_state.slate = slate;
    copy_state.box = box;
    remove_gone_temporaries();
    uint32_t number = 0;
    owned_handle claim;
    {
        read_copy copy;
        if (take_newest_gone_copy(&number, &claim, &copy) && hold_number(number, &claim)) {
            if (show_copy(copy))
                return true;
            // The number is let go and its copy stays for a later start,
            // whose slate may have the memory to show it; this slate takes
            // a number of its own, and never writes over that copy.
            let_go_number();
        }
    }
    if (take_free_number(&number, &claim))
        hold_number(number, &claim);
    return false;
}

void note_box_changed()
{
    if (!copy_state.active)
        return;
    copy_state.changed = true;
    if (!copy_state.timer_running)
        copy_state.timer_running =
            SetTimer(copy_state.slate, RECOVERY_TIMER_ID, COPY_PERIOD_MS, nullptr) != 0;
}

void write_recovery_copy_when_due()
{
    if (!copy_state.active)
        return;
    if (!copy_state.changed) {
        stop_timer();
        return;
    }
    if (copy_state.any_taken && GetTickCount() - copy_state.last_taken < copy_interval_ms())
        return;  // the timer goes on: the change is copied at a later tick
    copy_content job = {};
    if (!take_job(&job))
        return;  // the change is copied at the next tick that can take it
    copy_state.changed = false;
    copy_state.any_taken = true;
    copy_state.last_taken = GetTickCount();
    give_copy_job(&copy_state.writer, &job);
}

void write_recovery_copy_now()
{
    if (!copy_state.active)
        return;
    stop_timer();
    copy_content job = {};
    if (take_job(&job))
        write_copy_job_now(&copy_state.writer, &job);
}

void settle_recovery_copy()
{
    if (copy_state.active)
        settle_copy_writer(&copy_state.writer);
}

void discard_recovery_copy()
{
    if (!copy_state.active)
        return;
    stop_timer();
    copy_content nothing = {};
    write_copy_job_now(&copy_state.writer, &nothing);
}

void stop_recovery_copy()
{
    stop_timer();
    stop_copy_writer(&copy_state.writer);
    let_go_base(copy_state.base);
    copy_state.base = nullptr;
}
