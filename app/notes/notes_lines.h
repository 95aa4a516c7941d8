// Notes cut into lines and the lines of two texts matched, for the merge
// and for what a box adds to what was shown.  Lines are runs of units that
// end in LF (CR LF, or an LF alone, which the load keeps inside its lines);
// the last one may lack it.
#pragma once

#include <stdint.h>

struct merge_text {
    const wchar_t* units;
    uint32_t count;
};

const int32_t NO_MATCH = -1;

// A text cut into lines: line i is units[starts[i]] .. units[starts[i + 1]].
struct line_list {
    merge_text text = {nullptr, 0};
    uint32_t count = 0;
    uint32_t* starts = nullptr;  // owned, malloc'd: count + 1 entries
    uint64_t* hashes = nullptr;  // owned, malloc'd: count entries
    wchar_t* ended = nullptr;    // owned, malloc'd: the text with a last line end, see split_ended_lines
    line_list() = default;
    line_list(const line_list&) = delete;
    line_list& operator=(const line_list&) = delete;
    ~line_list();
    uint32_t length(uint32_t i) const { return starts[i + 1] - starts[i]; }
    const wchar_t* line(uint32_t i) const { return text.units + starts[i]; }
};

// True when the text has a line end just before `at`.
bool ends_line(const merge_text& text, uint32_t at);
// Cuts the text into lines; false when memory ran out.
bool split_lines(merge_text text, line_list* lines);
// The same for a text whose last line lacks its line end: it is given one
// (CR LF) first, so that a last line typed without it is the same line.
bool split_ended_lines(merge_text text, line_list* lines);
bool same_line(const line_list& a, uint32_t i, const line_list& b, uint32_t j);

// Sides that differ in more than MERGE_EDIT_LIMIT lines between their first
// and last difference are taken as changed all through that stretch.
const uint32_t MERGE_EDIT_LIMIT = 2048;

// Matches the lines of b to those of a by the shortest edit script (Myers),
// after their common start and end are set aside: match_of_a[i] is the line
// of b that line i of a stays as, or NO_MATCH.
void match_lines(const line_list& a, const line_list& b, int32_t* match_of_a);
