// What a file held when it was read.
#include "app/notes/file_state.h"

#include "app/notes/busy_wait.h"

namespace {

const uint32_t READ_CHUNK = 1 << 16;

const int FILETIME_HIGH_BITS = 32;

// Joins two 32-bit halves: high 1, low 2 give 0x100000002.
uint64_t bits_of(DWORD high, DWORD low)
{
    return static_cast<uint64_t>(high) << FILETIME_HIGH_BITS | low;
}

file_state read_file_state_once(const wchar_t* path, owned_file* file, gathered_bytes* bytes,
                                DWORD* error)
{
    // Starts as no file, unknown, length 0, the start hash and no write time; only the fields the
    // outcome settles are changed.
    file_state state = {false, false, 0, FNV_START, 0};
    *error = 0;
    file->reset(open_when_free(path, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING));
    if (!file->held()) {
        *error = GetLastError();
        // Any failure to open other than a missing file or folder means a file that exists but
        // could not be read, so a locked or denied file is never taken for a missing one.
        state.exists = *error != ERROR_FILE_NOT_FOUND && *error != ERROR_PATH_NOT_FOUND;
        return state;
    }
    return read_open_file_state(file->get(), bytes, error);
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
    // With `written` at 0, stamp_shows_change compares only the size for this state.
    state->written = 0;  // the write gave the file a time of its own
}

file_stamp stamp_of_file(const wchar_t* path)
{
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(path, GetFileExInfoStandard, &data)) {
        DWORD error = GetLastError();
        bool gone = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
        return {gone, false, 0, 0};
    }
    return {true, true, bits_of(data.nFileSizeHigh, data.nFileSizeLow),
            bits_of(data.ftLastWriteTime.dwHighDateTime, data.ftLastWriteTime.dwLowDateTime)};
}

file_stamp stamp_of_open_file(HANDLE file)
{
    BY_HANDLE_FILE_INFORMATION data;
    if (!GetFileInformationByHandle(file, &data))
        return {false, true, 0, 0};
    return {true, true, bits_of(data.nFileSizeHigh, data.nFileSizeLow),
            bits_of(data.ftLastWriteTime.dwHighDateTime, data.ftLastWriteTime.dwLowDateTime)};
}

// A stamp can only prove a change, never sameness: false means "read the file to be sure". A stamp
// that is not known proves nothing.
bool stamp_shows_change(const file_stamp& stamp, const file_state& state)
{
    if (!stamp.known)
        return false;
    if (stamp.exists != state.exists)
        return true;
    if (!state.exists || !state.known)
        return false;
    // The write time counts only when the state recorded one: a state extended after a write has
    // 0, so only its size is compared.
    return stamp.size != state.length || (state.written != 0 && stamp.written != state.written);
}

bool still_same_file(const wchar_t* path, const file_state& state)
{
    // The cheap stamp comes first; a size or time that differs rejects the file without reading
    // it.
    if (stamp_shows_change(stamp_of_file(path), state))
        return false;
    DWORD unread = 0;
    // The read's error is not needed: an unreadable file comes back not known, and same_file_state
    // then answers false for it.
    return same_file_state(read_file_state(path, nullptr, &unread), state);
}

bool still_same_open_file(HANDLE file, const file_state& state)
{
    if (stamp_shows_change(stamp_of_open_file(file), state))
        return false;
    DWORD unread = 0;
    return same_file_state(read_open_file_state(file, nullptr, &unread), state);
}

file_state read_file_state(const wchar_t* path, gathered_bytes* bytes, DWORD* error)
{
    owned_file file;  // owned: the file while it is read
    return read_held_file_state(path, &file, bytes, error);
}

file_state read_held_file_state(const wchar_t* path, owned_file* file, gathered_bytes* bytes,
                                DWORD* error)
{
    // Bytes another program has locked are read again for a moment, as a
    // file held open is (open_when_free).
    wait_deadline deadline = deadline_after(BUSY_WAIT_MS);
    for (;;) {
        file_state state = read_file_state_once(path, file, bytes, error);
        // Only locked bytes are tried again; any other error, or none, returns at once.
        if (*error != ERROR_LOCK_VIOLATION)
            return state;
        file->close();
        if (bytes)
            bytes->release();
        if (!pause_before_deadline(deadline, BUSY_PAUSE_MS))
            return state;
    }
}

file_state read_open_file_state(HANDLE file, gathered_bytes* bytes, DWORD* error)
{
    file_state state = {true, false, 0, FNV_START, 0};
    *error = 0;
    LARGE_INTEGER start = {};
    // Rewinds first, so that a handle already read is read whole again (as still_same_open_file
    // does).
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
        // When memory runs out, the state stays not known, as after a failed read.
        if (bytes && !bytes->append(chunk, got)) {
            *error = ERROR_NOT_ENOUGH_MEMORY;
            return state;
        }
        extend_file_state(&state, chunk, got);
    }
    state.known = true;
    // Taken after the last read. A stamp that fails gives 0 here, and later comparisons then skip
    // the time.
    state.written = stamp_of_open_file(file).written;
    return state;
}
