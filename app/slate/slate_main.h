// The memo slate: one always-on-top dialog with a notes box and two buttons,
// "Borrar" and "Salir", whose text is kept in "veslinn.txt" beside the
// executable.  Its start and layout.
#pragma once

#include <windows.h>

#include <stdint.h>

#include "app/slate/slate_ids.h"

// The application entry: prepares the common controls and runs the slate.
int32_t slate_main();
// Builds the slate, runs it modally and tears down what it made.
int32_t show_slate(HWND parent);
