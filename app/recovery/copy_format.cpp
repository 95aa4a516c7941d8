// The recovery copy's file: written from a job, read back and checked.
#include "app/recovery/copy_format.h"

#include <stdlib.h>
#include <string.h>

#include "app/notes/durable_write.h"
#include "app/notes/notes_text.h"

namespace {

// Wide text as malloc'd UTF-8; false when memory runs out.  An unpaired
// surrogate, which no notes file can hold either, becomes U+FFFD, as the
// save writes it.
bool utf8_of(const wchar_t* text, uint32_t units, char** bytes, uint32_t* length)
{
    // Asks only for the length first, so the second call fills exactly n bytes; zero units give n
    // = 0 and false.
    int n = WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(units), nullptr, 0, nullptr,
                                nullptr);
    if (n <= 0)
        return false;
    char* utf8 = static_cast<char*>(malloc(static_cast<size_t>(n)));
    if (!utf8)
        return false;
    WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(units), utf8, n, nullptr, nullptr);
    *bytes = utf8;
    *length = static_cast<uint32_t>(n);
    return true;
}

}  // namespace

encoded_base* encode_base(const wchar_t* units, uint32_t count)
{
    encoded_base* base = static_cast<encoded_base*>(malloc(sizeof(encoded_base)));
    if (!base)
        return nullptr;
    *base = {1, nullptr, 0, 0};
    // Starts with one holder, the caller; an empty base skips encoding and keeps a null utf8 with
    // 0 bytes.
    if (count > 0 && !utf8_of(units, count, &base->utf8, &base->bytes)) {
        free(base);
        return nullptr;
    }
    base->hash = hash_bytes(base->utf8, base->bytes);
    return base;
}

encoded_base* hold_base(encoded_base* base)
{
    // Interlocked because the slate's thread and the copy's thread each hold and let go of one
    // base.
    InterlockedIncrement(&base->holders);
    return base;
}

void let_go_base(encoded_base* base)
{
    // Only the holder that brings the count to zero frees the bytes; earlier let-gos leave them
    // for the rest.
    if (base && InterlockedDecrement(&base->holders) == 0) {
        free(base->utf8);
        free(base);
    }
}

// Frees the text and this content's one hold on the base, then zeroes the fields so a second
// release frees nothing.
void release_content(copy_content* content)
{
    free(content->text);
    let_go_base(content->base);
    *content = {};
}

DWORD write_copy_file(const wchar_t* temporary, const wchar_t* target,
                      const copy_content& content, uint32_t* written_bytes)
{
    char* utf8 = nullptr;
    uint32_t length = 0;
    if (!utf8_of(content.text, content.units, &utf8, &length))
        return ERROR_NOT_ENOUGH_MEMORY;
    // Lets `base` be read when the content has none; its zeros never reach the file, since only
    // three runs are written then.
    const encoded_base none = {};
    const encoded_base& base = content.base ? *content.base : none;
    copy_header header = {};
    memcpy(header.magic, COPY_MAGIC, sizeof header.magic);
    header.notes = content.notes;
    // Must match the runs written: the reader takes exactly this many pieces and then demands the
    // file's end.
    header.pieces = content.base ? 2 : 1;
    copy_piece piece = {COPY_PIECE_BOX_TEXT, length, hash_bytes(utf8, length)};
    copy_piece base_piece = {COPY_PIECE_BASE_TEXT, base.bytes, base.hash};
    // Header, then each piece's record before its bytes, the order read_copy_file walks.
    const byte_run runs[] = {{&header, sizeof header},
                             {&piece, sizeof piece},
                             {utf8, length},
                             {&base_piece, sizeof base_piece},
                             {base.utf8, base.bytes}};
    DWORD error = 0;
    // Owned: the temporary file, until write_then_rename closes it.
    owned_file file(CreateFileW(temporary, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.held())
        error = GetLastError();
    else
        error = write_then_rename(&file, temporary, target, runs, content.base ? 5 : 3);
    free(utf8);
    *written_bytes = length + base.bytes;
    return error;
}

bool read_copy_file(const wchar_t* path, read_copy* copy)
{
    DWORD error = 0;
    file_state state = read_file_state(path, &copy->bytes, &error);
    const char* at = copy->bytes.data;
    const char* end = at + copy->bytes.size;
    // The whole file is in memory now; a file shorter than the 40-byte header fails at once.
    if (!state.known || copy->bytes.size < sizeof(copy_header))
        return false;
    copy_header header;
    memcpy(&header, at, sizeof header);
    if (memcmp(header.magic, COPY_MAGIC, sizeof header.magic) != 0 ||
        header.notes.form > NOTES_UTF8_MARKED)
        return false;
    at += sizeof header;
    copy->text = nullptr;
    for (uint32_t i = 0; i < header.pieces; ++i) {
        copy_piece piece;
        // Each record, then its stated length, is checked against what is left, so a cut-off file
        // stops here rather than reading past `end`.
        if (static_cast<size_t>(end - at) < sizeof piece)
            return false;
        memcpy(&piece, at, sizeof piece);
        at += sizeof piece;
        if (static_cast<size_t>(end - at) < piece.bytes ||
            hash_bytes(at, piece.bytes) != piece.hash)
            return false;
        // A piece of any other kind is still hash-checked, then passed over.
        if (piece.kind == COPY_PIECE_BOX_TEXT) {
            copy->text = at;
            copy->text_bytes = piece.bytes;
        } else if (piece.kind == COPY_PIECE_BASE_TEXT) {
            copy->has_base = true;
            copy->base = at;
            copy->base_bytes = piece.bytes;
        }
        at += piece.bytes;
    }
    copy->notes = header.notes;
    // Whole only when the pieces end exactly at the file's end and a non-empty box text was found.
    return at == end && copy->text && copy->text_bytes > 0;
}

void hand_over_copy(read_copy* from, read_copy* to)
{
    // Swapping moves the buffer the pointers point into, so the pointers copied next stay valid in
    // `to`.
    to->bytes.swap(from->bytes);
    to->notes = from->notes;
    to->text = from->text;
    to->text_bytes = from->text_bytes;
    to->has_base = from->has_base;
    to->base = from->base;
    to->base_bytes = from->base_bytes;
}

string_handle wide_copy_text(const read_copy& copy)
{
    string_handle wide = 0;
    // MB_ERR_INVALID_CHARS makes bytes that are not UTF-8 fail, leaving `wide` at 0.
    widen_bytes(CP_UTF8, MB_ERR_INVALID_CHARS, copy.text, copy.text_bytes, &wide);
    return wide;
}

string_handle wide_copy_base(const read_copy& copy)
{
    string_handle wide = 0;
    // An empty base answers 0, as a failure does; has_base tells the two apart.
    if (copy.base_bytes > 0)
        widen_bytes(CP_UTF8, MB_ERR_INVALID_CHARS, copy.base, copy.base_bytes, &wide);
    return wide;
}
