// The one hash of this program's bytes: 64-bit FNV-1a.  It tells files,
// lines, boxes and the recovery copy's pieces apart.
#pragma once

#include <stddef.h>
#include <stdint.h>

// 64-bit FNV-1a, continued from `hash` (FNV_START for a new one).
const uint64_t FNV_START = 14695981039346656037ull;
uint64_t hash_bytes(const void* bytes, size_t length, uint64_t hash = FNV_START);
