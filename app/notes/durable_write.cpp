// Files written with care: checked writes, a flush, then one rename.
#include "app/notes/durable_write.h"

#include "app/notes/busy_wait.h"
#include "app/notes/save_calls.h"

namespace {

// Refused renames are tried again this often, this far apart.
const uint32_t RENAME_TRIES = 25;
// With 25 tries, 24 pauses of 20 ms come between them: about half a second of waiting at most.
const DWORD RENAME_PAUSE_MS = 20;

}  // namespace

DWORD close_written_file(owned_file* file)
{
    DWORD error = 0;
    // release takes the handle out of the owner, so it is closed here once and not again. An
    // invalid handle answers 0.
    HANDLE written = file->release();
    if (written != INVALID_HANDLE_VALUE && !save_close(written))
        error = GetLastError();
    return error;
}

DWORD write_all(HANDLE file, const void* bytes, uint32_t length)
{
    const char* p = static_cast<const char*>(bytes);
    while (length > 0) {
        DWORD written = 0;
        if (!save_write(file, p, length, &written))
            return GetLastError();
        // A write that succeeds but takes nothing would loop forever; it counts as a full disk
        // instead.
        if (written == 0)
            return ERROR_DISK_FULL;
        p += written;
        length -= written;
    }
    return 0;
}

DWORD write_then_rename(owned_file* file, const wchar_t* temporary, const wchar_t* target,
                        const byte_run* runs, uint32_t count, const file_state* expected)
{
    DWORD error = 0;
    for (uint32_t i = 0; i < count && !error; ++i)
        error = write_all(file->get(), runs[i].bytes, runs[i].length);
    if (!error && !save_flush(file->get()))
        error = GetLastError();
    // The file is closed even after a failed write, so that the temporary file can be deleted. The
    // close's error counts only when nothing failed before it.
    DWORD close_error = close_written_file(file);
    if (!error)
        error = close_error;
    if (!error)
        error = rename_onto(temporary, target, expected);
    // The first error is what the caller gets; a failed delete is not reported.
    if (error)
        DeleteFileW(temporary);
    return error;
}

DWORD rename_onto(const wchar_t* source, const wchar_t* target, const file_state* expected)
{
    DWORD error = 0;
    for (uint32_t attempt = 0; attempt < RENAME_TRIES; ++attempt) {
        if (attempt > 0)
            pause_waiting(RENAME_PAUSE_MS);
        // Checked before every try, retries included, since another program may write the target
        // during a pause.
        if (expected && !still_same_file(target, *expected))
            return ERROR_TARGET_CHANGED;
        if (save_move(source, target, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
            return 0;
        error = GetLastError();
        // Only refusals are tried again; any other error ends the loop with that error.
        if (error != ERROR_ACCESS_DENIED && error != ERROR_SHARING_VIOLATION)
            break;
    }
    return error;
}
