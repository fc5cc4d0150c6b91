// Base64 with the standard alphabet; line ends, when asked for, are lone CRs.
#pragma once
#include <cstdint>

namespace textkit {

// Returns the characters written (no NUL). A line width of 0 writes one line; otherwise each line of
// width/4 groups (at least one) ends with a lone CR, and so does the output.
int32_t Base64EncodeText(const uint8_t* data, int32_t length, char* output, int32_t lineWidth);
// Skips every byte outside the alphabet; returns the bytes written (no NUL).
int32_t Base64DecodeText(const char* text, int32_t length, uint8_t* output);
void EncodeBase64Group(const uint8_t* input, char* output, int32_t count);
void DecodeBase64Group(const uint8_t* values, uint8_t* output);
// Room that Base64EncodeText needs for length bytes at a line width.
int32_t Base64EncodedSize(int32_t length, int32_t lineWidth);

}  // namespace textkit
