// Owned system handles, closed once.
#include "app/notes/owned_handle.h"

// Closes, swaps or gives up the one handle an owner holds; both kinds of "no handle" are built
// here, for the header's extern templates.
template <handle_none_kind NONE>
DWORD owned_handle_of<NONE>::close()
{
    DWORD error = 0;
    if (held() && !CloseHandle(value))
        error = GetLastError();
    // Cleared even when CloseHandle fails, so the destructor never closes it twice.
    value = none();
    return error;
}

template <handle_none_kind NONE>
void owned_handle_of<NONE>::reset(HANDLE handle)
{
    close();
    value = handle;
}

template <handle_none_kind NONE>
HANDLE owned_handle_of<NONE>::release()
{
    HANDLE handle = value;
    value = none();
    return handle;
}

template struct owned_handle_of<NONE_IS_NULL>;
template struct owned_handle_of<NONE_IS_INVALID_VALUE>;
