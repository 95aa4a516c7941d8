// An owned system handle, closed once: a thread, an event, a mutex, or an
// open file.  Each kind says what "no handle" is: null for the kernel's
// objects, INVALID_HANDLE_VALUE for what CreateFileW opens.
#pragma once

#include <windows.h>

enum handle_none_kind { NONE_IS_NULL, NONE_IS_INVALID_VALUE };

template <handle_none_kind NONE>
struct owned_handle_of {
    owned_handle_of() = default;
    explicit owned_handle_of(HANDLE handle) : value(handle) {}
    owned_handle_of(const owned_handle_of&) = delete;
    owned_handle_of& operator=(const owned_handle_of&) = delete;
    ~owned_handle_of() { close(); }

    static HANDLE none() { return NONE == NONE_IS_NULL ? nullptr : INVALID_HANDLE_VALUE; }
    HANDLE get() const { return value; }
    bool held() const { return value != none(); }
    // Closes the handle held, if any: 0, or the error of CloseHandle (which
    // may report a write that failed late).  Safe twice.
    DWORD close();
    // Closes the handle held, if any, and holds `handle` from now on.
    void reset(HANDLE handle = none());
    // Gives the handle up without closing it: the caller owns it now.
    HANDLE release();

private:
    HANDLE value = none();  // owned
};

extern template struct owned_handle_of<NONE_IS_NULL>;
extern template struct owned_handle_of<NONE_IS_INVALID_VALUE>;

// A thread, an event or a mutex: null when there is none.
using owned_handle = owned_handle_of<NONE_IS_NULL>;
// A file opened by CreateFileW: INVALID_HANDLE_VALUE when there is none.
using owned_file = owned_handle_of<NONE_IS_INVALID_VALUE>;
