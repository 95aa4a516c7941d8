// Notes cut into lines, and lines matched.
#include "app/notes/notes_lines.h"

#include <stdlib.h>
#include <string.h>

#include "app/notes/byte_hash.h"
#include "app/notes/line_end.h"

line_list::~line_list()
{
    free(starts);
    free(hashes);
    free(ended);
}

bool ends_line(const merge_text& text, uint32_t at)
{
    return at > 0 && text.units[at - 1] == L'\n';
}

bool split_lines(merge_text text, line_list* lines)
{
    lines->text = text;
    uint32_t count = 0;
    for (uint32_t at = 1; at <= text.count; ++at)
        count += ends_line(text, at) ? 1 : 0;
    if (text.count > 0 && !ends_line(text, text.count))
        ++count;  // a last line without its line end
    lines->starts = static_cast<uint32_t*>(malloc((count + 1) * sizeof(uint32_t)));
    lines->hashes = static_cast<uint64_t*>(malloc((count + 1) * sizeof(uint64_t)));
    if (!lines->starts || !lines->hashes)
        return false;
    uint32_t line = 0;
    lines->starts[0] = 0;
    for (uint32_t at = 1; at <= text.count; ++at) {
        if (ends_line(text, at) || at == text.count)
            lines->starts[++line] = at;
    }
    lines->count = count;
    for (uint32_t i = 0; i < count; ++i)
        lines->hashes[i] = hash_bytes(lines->line(i), lines->length(i) * sizeof(wchar_t));
    return true;
}

bool split_ended_lines(merge_text text, line_list* lines)
{
    if (text.count == 0 || ends_line(text, text.count))
        return split_lines(text, lines);
    lines->ended = static_cast<wchar_t*>(malloc((text.count + LINE_END_UNITS) * sizeof(wchar_t)));
    if (!lines->ended)
        return false;
    memcpy(lines->ended, text.units, text.count * sizeof(wchar_t));
    memcpy(lines->ended + text.count, LINE_END_WIDE, LINE_END_UNITS * sizeof(wchar_t));
    return split_lines({lines->ended, text.count + LINE_END_UNITS}, lines);
}

bool same_line(const line_list& a, uint32_t i, const line_list& b, uint32_t j)
{
    return a.hashes[i] == b.hashes[j] && a.length(i) == b.length(j) &&
           memcmp(a.line(i), b.line(j), a.length(i) * sizeof(wchar_t)) == 0;
}

namespace {

// Myers' greedy search for the shortest edit script between a[a0 .. a0+n)
// and b[b0 .. b0+m), keeping each round's furthest points so that the path
// can be walked back: the lines it keeps are matched in match_of_a.  False
// when more than MERGE_EDIT_LIMIT edits are needed or memory ran out; then
// nothing in the stretch is matched.
bool match_middle(const line_list& a, uint32_t a0, int32_t n, const line_list& b, uint32_t b0,
                  int32_t m, int32_t* match_of_a)
{
    int32_t most = n + m < static_cast<int32_t>(MERGE_EDIT_LIMIT) ? n + m
                                                                  : static_cast<int32_t>(MERGE_EDIT_LIMIT);
    // Round d keeps the furthest x on diagonals -d .. d at trace[d * d ..].
    size_t kept = 0;
    int32_t* trace = nullptr;
    int32_t* previous = nullptr;
    for (int32_t d = 0; d <= most; ++d) {
        size_t needed = static_cast<size_t>(d + 1) * static_cast<size_t>(d + 1);
        if (needed > kept) {
            size_t grown = kept ? kept * 4 : 64;
            while (grown < needed)
                grown *= 2;
            int32_t* moved = static_cast<int32_t*>(realloc(trace, grown * sizeof(int32_t)));
            if (!moved) {
                free(trace);
                return false;
            }
            trace = moved;
            kept = grown;
        }
        previous = d > 0 ? trace + static_cast<size_t>(d - 1) * (d - 1) + (d - 1) : nullptr;
        int32_t* round = trace + static_cast<size_t>(d) * d + d;  // round[k], -d <= k <= d
        for (int32_t k = -d; k <= d; k += 2) {
            int32_t x = d == 0 ? 0
                        : (k == -d || (k != d && previous[k - 1] < previous[k + 1]))
                            ? previous[k + 1]
                            : previous[k - 1] + 1;
            int32_t y = x - k;
            while (x < n && y < m && same_line(a, a0 + x, b, b0 + y)) {
                ++x;
                ++y;
            }
            round[k] = x;
            if (x < n || y < m)
                continue;
            // Found: walk back, matching the diagonal steps.
            for (int32_t back = d; back > 0; --back) {
                const int32_t* before = trace + static_cast<size_t>(back - 1) * (back - 1) + (back - 1);
                int32_t diagonal = x - y;
                int32_t from = (diagonal == -back ||
                                (diagonal != back && before[diagonal - 1] < before[diagonal + 1]))
                                   ? diagonal + 1
                                   : diagonal - 1;
                int32_t from_x = before[from], from_y = before[from] - from;
                while (x > from_x && y > from_y)
                    match_of_a[a0 + --x] = static_cast<int32_t>(b0 + --y);
                x = from_x;
                y = from_y;
            }
            while (x > 0 && y > 0)
                match_of_a[a0 + --x] = static_cast<int32_t>(b0 + --y);
            free(trace);
            return true;
        }
    }
    free(trace);
    return false;
}

}  // namespace

// Matches the lines of b to those of a: match_of_a[i] is the line of b that
// line i of a stays as, or NO_MATCH.
void match_lines(const line_list& a, const line_list& b, int32_t* match_of_a)
{
    for (uint32_t i = 0; i < a.count; ++i)
        match_of_a[i] = NO_MATCH;
    uint32_t start = 0;
    while (start < a.count && start < b.count && same_line(a, start, b, start)) {
        match_of_a[start] = static_cast<int32_t>(start);
        ++start;
    }
    uint32_t end_a = a.count, end_b = b.count;
    while (end_a > start && end_b > start && same_line(a, end_a - 1, b, end_b - 1))
        match_of_a[--end_a] = static_cast<int32_t>(--end_b);
    if (end_a == start || end_b == start)
        return;  // only added or only deleted lines between
    if (!match_middle(a, start, static_cast<int32_t>(end_a - start), b, start,
                      static_cast<int32_t>(end_b - start), match_of_a)) {
        // Too many changes, or no memory for the search: the stretch is
        // taken as changed all through, which keeps both sides' lines.
        for (uint32_t i = start; i < end_a; ++i)
            match_of_a[i] = NO_MATCH;
    }
}
