// Bytes gathered in one growing buffer.
#include "app/notes/gathered_bytes.h"

#include <stdlib.h>
#include <string.h>

#include <utility>

namespace {

const uint64_t FIRST_CAPACITY = 4096;

}  // namespace

void gathered_bytes::release()
{
    free(data);
    data = nullptr;
    size = capacity = 0;
}

void gathered_bytes::swap(gathered_bytes& other)
{
    std::swap(data, other.data);
    std::swap(size, other.size);
    std::swap(capacity, other.capacity);
}

bool gathered_bytes::append(const char* bytes, uint32_t n)
{
    // The growth doubles from FIRST_CAPACITY until the whole append fits: with size 4000, capacity
    // 4096 and n 200, wanted is 4200 and grown is 8192.
    if (n > capacity - size) {
        uint64_t wanted = static_cast<uint64_t>(size) + n;
        uint64_t grown = capacity ? static_cast<uint64_t>(capacity) * 2 : FIRST_CAPACITY;
        while (grown < wanted)
            grown *= 2;
        if (wanted > GATHER_LIMIT)
            return false;
        // Once doubling passes GATHER_LIMIT, only what is wanted is taken, so the capacity stays
        // within GATHER_LIMIT and fits a uint32_t.
        if (grown > GATHER_LIMIT)
            grown = wanted;
        char* moved = static_cast<char*>(realloc(data, static_cast<size_t>(grown)));
        // On a failed realloc, data, size and capacity stay as they were.
        if (!moved)
            return false;
        data = moved;
        capacity = static_cast<uint32_t>(grown);
    }
    memcpy(data + size, bytes, n);
    size += n;
    return true;
}
