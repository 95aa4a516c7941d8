// What a file held when it was read, for telling whether another program
// changed it since: read whole, hashed on the way.
#pragma once

#include <windows.h>

#include <stdint.h>

#include "app/notes/byte_hash.h"
#include "app/notes/gathered_bytes.h"

// What a file held when it was read: no file, a file that could not be read,
// or its length and the hash of its bytes.  Two reads are the same file when
// they agree in all of it; time stamps are not looked at, so two writes
// within one tick of the clock are still told apart.
struct file_state {
    bool exists;  // false: no file of that name
    bool known;   // exists, and its bytes were read: length and hash hold
    uint64_t length;
    uint64_t hash;
};
bool same_file_state(const file_state& a, const file_state& b);
// The state of a file that held *state's bytes and then these: what a write
// leaves, known without reading the file again.
void extend_file_state(file_state* state, const void* bytes, uint32_t length);

// Reads the file at `path` whole (sharing it with readers only, so that no
// writer changes it meanwhile), trying again for up to BUSY_WAIT_MS while
// another program holds it or has locked its bytes.  With `bytes`, its bytes are kept there too.
// A file that cannot be read is known = false; its error is in *error.
file_state read_file_state(const wchar_t* path, gathered_bytes* bytes, DWORD* error);
// The same for a file already open for reading, from its start.
file_state read_open_file_state(HANDLE file, gathered_bytes* bytes, DWORD* error);
