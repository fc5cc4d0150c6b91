// Bounded copies, lengths, length-prefixed strings and separated fields.
//
// Two string forms occur: NUL-terminated text, and length-prefixed strings (one length byte, then the
// bytes); each routine's name says which one it takes.
#pragma once
#include <cstdint>
#include <cstring>

namespace textkit {

// Copies min(length, capacity - 1) bytes and a NUL; returns a pointer to the NUL. capacity >= 1.
char* CopyTextBounded(char* destination, int32_t capacity, const char* source, int32_t length);
inline int32_t TextLength(const char* text) { return int32_t(std::strlen(text)); }
inline char* CopyCString(char* destination, const char* source) { return std::strcpy(destination, source); }
inline char* AppendCString(char* destination, const char* source) { return std::strcat(destination, source); }
// The text up to its NUL or max bytes (at most 255) as a length-prefixed string; output holds max + 1.
void CToPascalString(const char* text, unsigned char* output, int32_t max);
int32_t CountTextFields(const char* text, int32_t length, uint8_t separator);
// Fields first..last (from 0) with the separators between them, NUL-terminated; empty when none.
void ExtractTextFields(char* output, const char* text, int32_t length, int32_t first, int32_t last,
                       uint8_t separator);

}  // namespace textkit
