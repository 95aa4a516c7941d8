// What a file held when it was read.
#include "app/notes/file_state.h"

#include "app/notes/busy_wait.h"
#include "app/notes/owned_handle.h"

namespace {

const uint32_t READ_CHUNK = 1 << 16;

file_state read_file_state_once(const wchar_t* path, gathered_bytes* bytes, DWORD* error)
{
    file_state state = {false, false, 0, FNV_START};
    *error = 0;
    owned_file file(open_when_free(path, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING));
    if (!file.held()) {
        *error = GetLastError();
        state.exists = *error != ERROR_FILE_NOT_FOUND && *error != ERROR_PATH_NOT_FOUND;
        return state;
    }
    return read_open_file_state(file.get(), bytes, error);
}

}  // namespace

bool same_file_state(const file_state& a, const file_state& b)
{
    if (a.exists != b.exists)
        return false;
    if (!a.exists)
        return true;
    return a.known && b.known && a.length == b.length && a.hash == b.hash;
}

void extend_file_state(file_state* state, const void* bytes, uint32_t length)
{
    state->hash = hash_bytes(bytes, length, state->hash);
    state->length += length;
}

file_state read_file_state(const wchar_t* path, gathered_bytes* bytes, DWORD* error)
{
    // Bytes another program has locked are read again for a moment, as a
    // file held open is (open_when_free).
    wait_deadline deadline = deadline_after(BUSY_WAIT_MS);
    for (;;) {
        file_state state = read_file_state_once(path, bytes, error);
        if (*error != ERROR_LOCK_VIOLATION)
            return state;
        if (bytes)
            bytes->release();
        if (!pause_before_deadline(deadline, BUSY_PAUSE_MS))
            return state;
    }
}

file_state read_open_file_state(HANDLE file, gathered_bytes* bytes, DWORD* error)
{
    file_state state = {true, false, 0, FNV_START};
    *error = 0;
    LARGE_INTEGER start = {};
    if (!SetFilePointerEx(file, start, nullptr, FILE_BEGIN)) {
        *error = GetLastError();
        return state;
    }
    char chunk[READ_CHUNK];
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(file, chunk, READ_CHUNK, &got, nullptr)) {
            *error = GetLastError();
            return state;
        }
        if (got == 0)
            break;
        if (bytes && !bytes->append(chunk, got)) {
            *error = ERROR_NOT_ENOUGH_MEMORY;
            return state;
        }
        extend_file_state(&state, chunk, got);
    }
    state.known = true;
    return state;
}
