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

// Two texts cut into lines, each given a last line end, and the lines of the
// second that no line of the first stays as.
struct unkept_split {
    line_list first, second;
    bool* unkept = nullptr;  // owned, malloc'd: unkept[j] for line j of `second`
    unkept_split() = default;
    unkept_split(const unkept_split&) = delete;
    unkept_split& operator=(const unkept_split&) = delete;
    ~unkept_split() { free(unkept); }
};

// False when memory ran out.
bool split_unkept(merge_text first, merge_text second, unkept_split* split)
{
    return split_ended_lines(first, &split->first) && split_ended_lines(second, &split->second) &&
           unkept_lines(split->first, split->second, &split->unkept);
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
    unkept_split split;
    if (!split_unkept(shown, box, &split))
        return false;
    const line_list& box_lines = split.second;
    const bool* unkept = split.unkept;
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
    return ok;
}

bool holds_lines(merge_text outer, merge_text inner)
{
    unkept_split split;
    if (!split_unkept(inner, outer, &split))
        return false;
    // Every inner line is matched when the lines of outer left unmatched are
    // the difference in count.
    uint32_t unmatched = 0;
    for (uint32_t j = 0; j < split.second.count; ++j)
        unmatched += split.unkept[j] ? 1 : 0;
    return split.second.count - unmatched == split.first.count;
}
