// Merging notes changed in two places, line by line.
#include "app/notes/notes_merge.h"

#include <stdlib.h>
#include <string.h>

#include "app/notes/notes_lines.h"

namespace {

// True when the stretches [a_from, a_to) and [b_from, b_to) hold the same lines in the same order;
// two empty stretches are the same.
bool same_lines(const line_list& a, uint32_t a_from, uint32_t a_to, const line_list& b,
                uint32_t b_from, uint32_t b_to)
{
    if (a_to - a_from != b_to - b_from)
        return false;
    for (uint32_t i = 0; i < a_to - a_from; ++i) {
        if (!same_line(a, a_from + i, b, b_from + i))
            return false;
    }
    return true;
}

// Where the merged text goes: counted first, then copied.
struct merge_output {
    // Left null for the counting walk, so that put only adds lengths; the copying walk then puts
    // the same lengths into a buffer of exactly that size.
    wchar_t* units;  // null while counting
    uint32_t count;
    void put(const line_list& lines, uint32_t from, uint32_t to)
    {
        // The lines from..to lie next to each other in the text, so the units they span are the
        // difference of their starts.
        uint32_t length = lines.starts[to] - lines.starts[from];
        if (units)
            memcpy(units + count, lines.line(from), length * sizeof(wchar_t));
        count += length;
    }
};

// The three-way walk: lines that base, theirs and mine all keep are stable;
// between two stable lines, each side's stretch is taken as the rules say.
void walk_merge(const line_list& base, const line_list& theirs, const line_list& mine,
                const int32_t* theirs_of_base, const int32_t* mine_of_base, merge_output* out)
{
    uint32_t i = 0, t = 0, m = 0;
    for (;;) {
        // Next is the next base line that both theirs and mine keep; t_next and m_next are where
        // it stands on each side, or that side's end once no such line is left.
        uint32_t next = i;
        while (next < base.count && (theirs_of_base[next] == NO_MATCH || mine_of_base[next] == NO_MATCH))
            ++next;
        uint32_t t_next = next < base.count ? static_cast<uint32_t>(theirs_of_base[next]) : theirs.count;
        uint32_t m_next = next < base.count ? static_cast<uint32_t>(mine_of_base[next]) : mine.count;
        bool mine_kept = same_lines(base, i, next, mine, m, m_next);
        bool theirs_kept = same_lines(base, i, next, theirs, t, t_next);
        // For example, with base "a b c", theirs "a X c" and mine "a b c d": theirs' X replaces b,
        // because mine kept b, and after c mine's d is taken, because theirs added nothing.
        if (mine_kept) {
            out->put(theirs, t, t_next);
        } else if (theirs_kept || same_lines(theirs, t, t_next, mine, m, m_next)) {
            out->put(mine, m, m_next);
        } else {
            // Both sides changed the stretch, each differently: both are kept, theirs first.
            out->put(theirs, t, t_next);
            out->put(mine, m, m_next);
        }
        if (next == base.count)
            return;
        // A line that all three keep is the same in each, so it is put from the base.
        out->put(base, next, next + 1);
        i = next + 1;
        t = t_next + 1;
        m = m_next + 1;
    }
}

}  // namespace

bool merge_notes(merge_text base_text, merge_text theirs_text, merge_text mine_text,
                 string_handle* merged)
{
    *merged = 0;
    line_list base, theirs, mine;
    if (!split_lines(base_text, &base) || !split_lines(theirs_text, &theirs) ||
        !split_lines(mine_text, &mine))
        return false;
    // One block holds both match arrays; the extra entry keeps the size above zero when the base
    // has no lines.
    int32_t* matches = static_cast<int32_t*>(malloc((2 * base.count + 1) * sizeof(int32_t)));
    if (!matches)
        return false;
    int32_t* theirs_of_base = matches;
    int32_t* mine_of_base = matches + base.count;
    match_lines(base, theirs, theirs_of_base);
    match_lines(base, mine, mine_of_base);
    merge_output out = {nullptr, 0};
    // The first walk only counts units; the second fills a string of exactly that count. An empty
    // merge leaves *merged 0 and still returns true.
    walk_merge(base, theirs, mine, theirs_of_base, mine_of_base, &out);
    bool ok = true;
    if (out.count > 0) {
        *merged = alloc_wide_string(out.count);
        ok = *merged != 0;
        if (ok) {
            out = {const_cast<wchar_t*>(wide_text(*merged)), 0};
            walk_merge(base, theirs, mine, theirs_of_base, mine_of_base, &out);
        }
    }
    free(matches);
    return ok;
}
