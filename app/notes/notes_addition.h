// What a box adds to what the slate showed, for a save that cannot merge
// with the notes file (it is not decodable whole, or no base is known): only
// that is added after the file, so that no shown line the user did not
// change is written twice.
#pragma once

#include "app/notes/notes_lines.h"
#include "runtime/strings/strings.h"

// The text after what was shown when the box starts with it unit for unit
// (without a line end that starts it where the shown text ends inside a
// line: the addition goes on a line of its own); else the box's lines, from
// the first that differs, that are not shown lines the box kept.  An owned
// wide string in *added, 0 when nothing is new; false when memory ran out.
bool added_to_shown(merge_text shown, merge_text box, string_handle* added);

// True when every line of `inner` is a line of `outer`, in the same order.
bool holds_lines(merge_text outer, merge_text inner);
