// The Recycle Bin, through the shell loaded when first needed.
#include "app/notes/recycle_bin.h"

#include <shellapi.h>
#include <stdlib.h>
#include <string.h>

namespace {

typedef int(WINAPI* file_operation_fn)(SHFILEOPSTRUCTW*);

// SHELL32 is loaded the first time a file is recycled and kept for the rest
// of the run: only "Borrar" needs it, and a slate that never erases anything
// starts without it.
file_operation_fn shell_file_operation()
{
    static file_operation_fn operation;
    static bool tried;
    if (!tried) {
        tried = true;
        if (HMODULE shell = LoadLibraryW(L"SHELL32.DLL"))
            operation = reinterpret_cast<file_operation_fn>(
                reinterpret_cast<void*>(GetProcAddress(shell, "SHFileOperationW")));
    }
    return operation;
}

// To the Recycle Bin (undo allowed), without asking, without a progress
// window and without an error window; but where the file cannot be recycled,
// the user is asked before it is deleted for good (the nuke warning
// overrides "no confirmation" for that one question).
const FILEOP_FLAGS RECYCLE_OR_ASK = FOF_ALLOWUNDO | FOF_NOCONFIRMATION | FOF_SILENT |
                                    FOF_NOERRORUI | FOF_WANTNUKEWARNING;

}  // namespace

recycling_result send_to_recycle_bin(const wchar_t* path, HWND owner)
{
    file_operation_fn operation = shell_file_operation();
    if (!operation)
        return RECYCLING_DECLINED;
    // The shell takes a list of names, each ended by a zero, the list by
    // another zero.
    size_t units = static_cast<size_t>(lstrlenW(path));
    wchar_t* names = static_cast<wchar_t*>(calloc(units + 2, sizeof(wchar_t)));
    if (!names)
        return RECYCLING_DECLINED;
    memcpy(names, path, units * sizeof(wchar_t));
    SHFILEOPSTRUCTW request = {};
    request.hwnd = owner;
    request.wFunc = FO_DELETE;
    request.pFrom = names;
    request.fFlags = RECYCLE_OR_ASK;
    operation(&request);
    free(names);
    // Gone from the folder, recycled or (the user said yes) deleted for good.
    return GetFileAttributesW(path) == INVALID_FILE_ATTRIBUTES ? RECYCLED : RECYCLING_DECLINED;
}
