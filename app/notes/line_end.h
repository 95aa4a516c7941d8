// The line end of the notes, in the file and in the box: CR LF.
#pragma once

#include <stdint.h>

const char LINE_END[] = "\r\n";
const wchar_t LINE_END_WIDE[] = L"\r\n";
const uint32_t LINE_END_UNITS = 2;  // bytes of LINE_END, units of LINE_END_WIDE

// True when CR LF stands at `at` in the text (bytes or wide units) of
// `count` units.
template <typename unit>
bool line_end_at(const unit* text, uint32_t at, uint32_t count)
{
    return at + LINE_END_UNITS <= count && text[at] == unit('\r') && text[at + 1] == unit('\n');
}

// True when the text ends with CR LF.
template <typename unit>
bool ends_with_line_end(const unit* text, uint32_t count)
{
    return count >= LINE_END_UNITS && line_end_at(text, count - LINE_END_UNITS, count);
}
