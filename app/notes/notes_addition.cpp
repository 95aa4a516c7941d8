// What a box adds to what was shown.
#include "app/notes/notes_addition.h"

#include <stdlib.h>
#include <string.h>

#include "app/notes/line_end.h"

namespace {

const wchar_t LINE_FEED = L'\n';

// Where the shown text ends inside a line, the units of a line end that
// start the addition (0, 1 for LF, 2 for CR LF).
uint32_t starting_line_end(merge_text shown, merge_text box)
{
    uint32_t at = shown.count;
    if (shown.count == 0 || ends_line(shown, shown.count) || at >= box.count)
        return 0;
    if (box.units[at] == LINE_FEED)
        return 1;
    return line_end_at(box.units, at, box.count) ? LINE_END_UNITS : 0;
}

// Lines of the box that no shown line stays as: unkept[j] for box line j.
// False when memory ran out.
bool unkept_lines(const line_list& shown, const line_list& box, bool** unkept)
{
    int32_t* match_of_shown = static_cast<int32_t*>(malloc((shown.count + 1) * sizeof(int32_t)));
    *unkept = static_cast<bool*>(malloc((box.count + 1) * sizeof(bool)));
    if (!match_of_shown || !*unkept) {
        free(match_of_shown);
        return false;
    }
    for (uint32_t j = 0; j < box.count; ++j)
        (*unkept)[j] = true;
    match_lines(shown, box, match_of_shown);
    for (uint32_t i = 0; i < shown.count; ++i) {
        if (match_of_shown[i] != NO_MATCH)
            (*unkept)[match_of_shown[i]] = false;
    }
    free(match_of_shown);
    return true;
}

}  // namespace

bool added_to_shown(merge_text shown, merge_text box, string_handle* added)
{
    *added = 0;
    if (box.count >= shown.count &&
        memcmp(box.units, shown.units, shown.count * sizeof(wchar_t)) == 0) {
        uint32_t from = shown.count + starting_line_end(shown, box);
        if (from == box.count)
            return true;
        *added = copy_wide_string(box.units + from, box.count - from);
        return *added != 0;
    }
    line_list shown_lines, box_lines;
    bool* unkept = nullptr;
    if (!split_ended_lines(shown, &shown_lines) || !split_ended_lines(box, &box_lines) ||
        !unkept_lines(shown_lines, box_lines, &unkept))
        return false;
    // Counted first, then copied.
    uint32_t units = 0;
    for (uint32_t j = 0; j < box_lines.count; ++j)
        units += unkept[j] ? box_lines.length(j) : 0;
    bool ok = units == 0 || (*added = alloc_wide_string(units)) != 0;
    if (ok && units > 0) {
        wchar_t* at = const_cast<wchar_t*>(wide_text(*added));
        for (uint32_t j = 0; j < box_lines.count; ++j) {
            if (!unkept[j])
                continue;
            memcpy(at, box_lines.line(j), box_lines.length(j) * sizeof(wchar_t));
            at += box_lines.length(j);
        }
    }
    free(unkept);
    return ok;
}

bool holds_lines(merge_text outer, merge_text inner)
{
    line_list outer_lines, inner_lines;
    bool* unkept = nullptr;
    if (!split_ended_lines(inner, &inner_lines) || !split_ended_lines(outer, &outer_lines) ||
        !unkept_lines(inner_lines, outer_lines, &unkept))
        return false;
    // Every inner line is matched when the lines of outer left unmatched are
    // the difference in count.
    uint32_t unmatched = 0;
    for (uint32_t j = 0; j < outer_lines.count; ++j)
        unmatched += unkept[j] ? 1 : 0;
    free(unkept);
    return outer_lines.count - unmatched == inner_lines.count;
}
