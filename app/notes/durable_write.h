// Files written with care, for the notes file and the recovery copy: checked
// writes, a flush before the rename that puts a new file in place, and the
// rename itself, which keeps what another program added.
//
// Plain system calls on wide paths, no run-time strings or error numbers:
// the recovery copy is written from a thread of its own.  Every operation
// answers 0 or the system's error.
#pragma once

#include <windows.h>

#include <stdint.h>

#include "app/notes/file_state.h"
#include "app/notes/owned_handle.h"

// Errors of this program's own (the application bit, 29, set): they never
// reach FormatMessageW.
const DWORD APPLICATION_ERROR_BIT = 1u << 29;
const DWORD ERROR_TARGET_CHANGED = APPLICATION_ERROR_BIT | 1;  // see rename_onto

// Closes a file the save or the copy wrote, through save_calls.h like its
// writes: 0, or the error of the close (which may report a write that
// failed late).
DWORD close_written_file(owned_file* file);

// Writes all bytes; 0 or the system's error.  A disk that takes part of a
// write reports the rest as full.
DWORD write_all(HANDLE file, const void* bytes, uint32_t length);

// One piece of a file's contents.
struct byte_run {
    const void* bytes;
    uint32_t length;
};

// Puts a file of the given pieces at `target` in one rename: `file` (a new
// file opened for writing at `temporary`) gets every piece with checked
// writes, is flushed to disk and closed; only then is it renamed onto the
// target.  Any failure leaves the target as it was and removes the
// temporary file.  The four calls on the temporary file go through
// save_calls.h.  With `expected`, see rename_onto.
DWORD write_then_rename(owned_file* file, const wchar_t* temporary, const wchar_t* target,
                        const byte_run* runs, uint32_t count, const file_state* expected = nullptr);

// Renames source onto target, replacing it.  While another process renames
// its file onto the same target, or holds it open for a moment, the rename is
// refused (access denied or a sharing violation): such a refusal is tried
// again for a moment.  With `expected`, the target must still be that file
// right before each try: text another program added meanwhile would be lost
// by the rename, so it answers ERROR_TARGET_CHANGED instead, and the caller
// starts again from the file as it is now.
DWORD rename_onto(const wchar_t* source, const wchar_t* target,
                  const file_state* expected = nullptr);
