// The slate's names that its window, its callback and its messages share:
// the ids of its controls and its caption.
#pragma once

#include <stdint.h>

enum : uint32_t {
    ID_NOTES_BOX = 1001,
    ID_CLEAR_BUTTON = 1002,
    ID_LEAVE_BUTTON = 1003,
};

// The slate's caption, also the caption of its messages.
inline constexpr wchar_t SLATE_CAPTION[] = L"Veslinn";
