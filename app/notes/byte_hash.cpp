// 64-bit FNV-1a.
#include "app/notes/byte_hash.h"

namespace {

// Each byte is xored in before the multiply (the 1a order). Zero bytes return `hash` unchanged.
const uint64_t FNV_PRIME = 1099511628211ull;

}  // namespace

uint64_t hash_bytes(const void* bytes, size_t length, uint64_t hash)
{
    const unsigned char* p = static_cast<const unsigned char*>(bytes);
    for (size_t i = 0; i < length; ++i) {
        hash ^= p[i];
        hash *= FNV_PRIME;
    }
    return hash;
}
