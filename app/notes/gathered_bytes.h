// Bytes gathered in one growing buffer, for a file read whole.  No
// exceptions: an append that finds no memory says so.
#pragma once

#include <stdint.h>

// The system's conversions take lengths as int, so more than GATHER_LIMIT
// bytes count as memory running out.
const uint64_t GATHER_LIMIT = 0x7FFFFFFF;

struct gathered_bytes {
    char* data = nullptr;  // owned, malloc'd
    uint32_t size = 0;
    uint32_t capacity = 0;
    gathered_bytes() = default;
    gathered_bytes(const gathered_bytes&) = delete;
    gathered_bytes& operator=(const gathered_bytes&) = delete;
    ~gathered_bytes() { release(); }
    void release();
    bool append(const char* bytes, uint32_t n);
    void swap(gathered_bytes& other);  // hands the bytes over, and takes the other's
};
