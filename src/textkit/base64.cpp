/*
 * Converts bytes to Base64 text and back in groups of three bytes and four characters. The text
 * routines walk the input and leave the bit packing to the group routines. One alphabet string
 * serves both directions, since the decode table is built from it during static initialization.
 */
#include "textkit/base64.h"

namespace textkit {
namespace {

const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

struct DecodeTable {
  int8_t value[256];
  DecodeTable() {
    // Bytes left at -1, among them '=' and CR, are the ones the decoder skips.
    for (int i = 0; i < 256; ++i) value[i] = -1;
    for (int i = 0; i < 64; ++i) value[uint8_t(kAlphabet[i])] = int8_t(i);
  }
};
const DecodeTable kDecode;

}  // namespace

void EncodeBase64Group(const uint8_t* input, char* output, int32_t count) {
  // Absent bytes count as zero: the single byte 0x4D gives indexes 19 and 16, hence "TQ==".
  uint8_t b0 = input[0], b1 = count > 1 ? input[1] : 0, b2 = count > 2 ? input[2] : 0;
  output[0] = kAlphabet[b0 >> 2];
  output[1] = kAlphabet[((b0 & 3) << 4) | (b1 >> 4)];
  output[2] = count > 1 ? kAlphabet[((b1 & 15) << 2) | (b2 >> 6)] : '=';
  output[3] = count > 2 ? kAlphabet[b2 & 63] : '=';
}

void DecodeBase64Group(const uint8_t* values, uint8_t* output) {
  output[0] = uint8_t((values[0] << 2) | (values[1] >> 4));
  output[1] = uint8_t(((values[1] & 15) << 4) | (values[2] >> 2));
  output[2] = uint8_t(((values[2] & 3) << 6) | values[3]);
}

int32_t Base64EncodeText(const uint8_t* data, int32_t length, char* output, int32_t lineWidth) {
  int32_t groupsPerLine = lineWidth / 4;
  int32_t written = 0, groupsOnLine = 0;
  for (int32_t i = 0; i < length; i += 3) {
    int32_t count = length - i < 3 ? length - i : 3;
    EncodeBase64Group(data + i, output + written, count);
    written += 4;
    ++groupsOnLine;
    // Widths 1 to 3 make groupsPerLine 0, so each group ends its own line.
    if (lineWidth > 0 && (groupsOnLine >= groupsPerLine || i + 3 >= length)) {
      output[written++] = '\r';
      groupsOnLine = 0;
    }
  }
  return written;
}

int32_t Base64EncodedSize(int32_t length, int32_t lineWidth) {
  int32_t groups = (length + 2) / 3;
  if (lineWidth <= 0) return groups * 4;
  int32_t perLine = lineWidth / 4 > 0 ? lineWidth / 4 : 1;
  // Line ends round up: 10 bytes at width 8 make 4 groups on 2 lines, 18 characters.
  return groups * 4 + (groups + perLine - 1) / perLine;
}

int32_t Base64DecodeText(const char* text, int32_t length, uint8_t* output) {
  uint8_t values[4];
  int32_t collected = 0, written = 0;
  for (int32_t i = 0; i < length; ++i) {
    int8_t v = kDecode.value[uint8_t(text[i])];
    if (v < 0) continue;
    values[collected++] = uint8_t(v);
    if (collected == 4) {
      DecodeBase64Group(values, output + written);
      written += 3;
      collected = 0;
    }
  }
  // Two leftover characters yield one byte and three yield two; a single one holds only six bits
  // and is dropped.
  if (collected >= 2) {
    uint8_t bytes[3];
    for (int32_t k = collected; k < 4; ++k) values[k] = 0;
    DecodeBase64Group(values, bytes);
    for (int32_t k = 0; k < collected - 1; ++k) output[written++] = bytes[k];
  }
  return written;
}

}  // namespace textkit
