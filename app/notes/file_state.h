// What a file held when it was read, for telling whether another program
// changed it since: read whole, hashed on the way.
#pragma once

#include <windows.h>

#include <stdint.h>

#include "app/notes/byte_hash.h"
#include "app/notes/gathered_bytes.h"
#include "app/notes/owned_handle.h"

// What a file held when it was read: no file, a file that could not be read,
// or its length and the hash of its bytes.  Two reads are the same file when
// they agree in all of it; time stamps do not decide, so two writes within
// one tick of the clock are still told apart.
struct file_state {
    bool exists;  // false: no file of that name
    bool known;   // exists, and its bytes were read: length and hash hold
    uint64_t length;
    uint64_t hash;
    // The last write time the system gave right after the read (a FILETIME),
    // for telling a change without reading the file again (see
    // still_same_file); 0 when not had.
    uint64_t written;
};
bool same_file_state(const file_state& a, const file_state& b);
// The state of a file that held *state's bytes and then these: what a write
// leaves, known without reading the file again.
void extend_file_state(file_state* state, const void* bytes, uint32_t length);

// What the system says of a file without reading it.
struct file_stamp {
    bool known;  // the system answered: the fields below hold
    bool exists;
    uint64_t size;
    uint64_t written;  // the last write time, a FILETIME
};
file_stamp stamp_of_file(const wchar_t* path);
file_stamp stamp_of_open_file(HANDLE file);
// True when the stamp shows that the file is no longer what `state` was
// read as: another size or another last write time.  False tells nothing:
// two writes within one tick of the clock leave the same stamp.
bool stamp_shows_change(const file_stamp& stamp, const file_state& state);

// Whether the file is still what `state` says: by its stamp where that shows
// a change, otherwise by reading it whole.
bool still_same_file(const wchar_t* path, const file_state& state);
bool still_same_open_file(HANDLE file, const file_state& state);

// Reads the file at `path` whole (sharing it with readers only, so that no
// writer changes it meanwhile), trying again for up to BUSY_WAIT_MS while
// another program holds it or has locked its bytes.  With `bytes`, its bytes are kept there too.
// A file that cannot be read is known = false; its error is in *error.
file_state read_file_state(const wchar_t* path, gathered_bytes* bytes, DWORD* error);
// The same, and the file stays open in *file (when it could be opened), so
// that no other program writes it while the caller reads it again.
file_state read_held_file_state(const wchar_t* path, owned_file* file, gathered_bytes* bytes,
                                DWORD* error);
// The same for a file already open for reading, from its start.
file_state read_open_file_state(HANDLE file, gathered_bytes* bytes, DWORD* error);
