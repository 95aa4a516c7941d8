// Loading: the notes file into the box, and what the file was.
#pragma once

#include <windows.h>

#include "app/notes/file_state.h"
#include "app/notes/notes_text.h"
#include "runtime/strings/strings.h"

// The notes file as one read saw it: what it held, its bytes when asked for,
// and the file itself, still open and shared with readers only, so that no
// other program writes it while its lines are read from the same bytes.
struct notes_snapshot {
    owned_file file;       // owned: the notes file, until the reader lets it go (file.close())
    file_state state;      // what it held
    gathered_bytes bytes;  // owned: its bytes, when taken with them
    DWORD error = 0;       // why it could not be read whole (state.known false)
};
// Reads the notes file once into *snapshot, with its bytes when `with_bytes`.
void take_notes_snapshot(notes_snapshot* snapshot, bool with_bytes);

// The notes' text as the load shows it: the snapshot's file read again
// through the run-time's numbered files, whose line rules shape the text
// (every line, the last one too, ends in CR LF; a CR alone ends a line, an
// LF alone stays in it; Ctrl-Z ends the text), and decoded.
struct notes_reading {
    string_handle text;  // owned wide text; one empty line when nothing could be read
    notes_form form;
    bool whole;          // every byte of the file is in `text`, exactly
    bool busy;           // the file could not be opened or read, or changed meanwhile
    file_state state;    // the file the lines were read from
};
notes_reading read_held_notes(const notes_snapshot& snapshot);
// A snapshot and its lines; a file that another program holds or writes
// meanwhile is read again, for up to a second.
notes_reading read_notes_as_shown();

// Reads the notes file into the box and fills the notes record from it: what
// the box shows whole is also the base of later merges.
void load_notes(HWND box);
