/*
 * The encoders build items and lines as byte vectors, and WriteLineBlock lays finished lines end
 * to end in machine memory. Stored lengths count the headers themselves, so each encoder settles
 * the header form before writing a byte. ForwardTags goes the other way, stepping from line to
 * line by the front lengths on both sides of the gap.
 */
#include "support/data_line_builder.h"

#include <cstring>

#include "vm/machine_state.h"
#include "vm/shared_variables.h"

namespace test {

namespace {

void AppendBigEndian(Bytes& out, uint32_t value, int count) {
  for (int i = count - 1; i >= 0; --i) out.push_back(uint8_t(value >> (8 * i)));
}

uint32_t ReadLength(uint32_t line) {
  const uint8_t* p = vm::HostPtr(line);
  if (p[0] < 254) return p[0];
  if (p[0] == 254) return uint32_t(p[1]) << 8 | p[2];
  return uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

uint16_t ReadTag(uint32_t line) {
  // The flags byte directly follows the front header, hence the extra 1 before the tag.
  const uint8_t* p = vm::HostPtr(line);
  const int header = p[0] < 254 ? 1 : p[0] == 254 ? 3 : 4;
  return uint16_t(p[header + 1] << 8 | p[header + 2]);
}

}  // namespace

Bytes EncodeItem(const std::string& data, int type) {
  const uint32_t typeBytes = type >= 0 ? 1 : 0;
  // The size covers the type byte, the length bytes and the data. Without a type, 124 data bytes
  // give 125 and the short form; 125 give 126, which grows by 2 to 128 and is written 126, 0, 128.
  uint32_t size = typeBytes + 1 + uint32_t(data.size());
  if (size > 125) size += 2;
  if (size > 0xFFFF) size += 1;
  Bytes out;
  if (type >= 0) out.push_back(uint8_t(0x80 + type));
  if (size <= 125) {
    out.push_back(uint8_t(size));
  } else if (size <= 0xFFFF) {
    out.push_back(126);
    AppendBigEndian(out, size, 2);
  } else {
    out.push_back(127);
    AppendBigEndian(out, size, 3);
  }
  out.insert(out.end(), data.begin(), data.end());
  return out;
}

Bytes EncodeLine(uint8_t flags, uint16_t tag, const std::vector<std::string>& items) {
  Bytes body{flags, uint8_t(tag >> 8), uint8_t(tag)};
  for (const std::string& item : items) {
    const Bytes encoded = EncodeItem(item);
    body.insert(body.end(), encoded.begin(), encoded.end());
  }
  // Two one-byte headers are assumed first, then widened to three or four bytes each. A 252-byte
  // body gives 254, so it takes the longer form with length 258.
  uint32_t length = uint32_t(body.size()) + 2;
  if (length > 253) length += 4;
  if (length > 0xFFFF) length += 2;
  Bytes out;
  if (length <= 253) {
    out.push_back(uint8_t(length));
  } else {
    out.push_back(length <= 0xFFFF ? 254 : 255);
    AppendBigEndian(out, length, length <= 0xFFFF ? 2 : 3);
  }
  out.insert(out.end(), body.begin(), body.end());
  if (length <= 253) {
    out.push_back(uint8_t(length));
  } else {
    const int bytes = length <= 0xFFFF ? 2 : 3;
    // The back header is the front one reversed, low byte first and marker last, so reading
    // backwards from the line's end meets the same sequence: 254, 1, 2 in front becomes 2, 1, 254.
    for (int i = 0; i < bytes; ++i) out.push_back(uint8_t(length >> (8 * i)));
    out.push_back(length <= 0xFFFF ? 254 : 255);
  }
  return out;
}

LineBlock WriteLineBlock(uint32_t start, uint32_t size, const std::vector<Bytes>& lines) {
  LineBlock block{start, start + 1, start + size, {}};
  // Clearing first supplies the zero bytes around the lines, which together must fit in size - 1
  // bytes.
  std::memset(vm::HostPtr(start), 0, size);
  uint32_t at = block.first;
  for (const Bytes& line : lines) {
    block.lines.push_back(at);
    std::memcpy(vm::HostPtr(at), line.data(), line.size());
    at += uint32_t(line.size());
  }
  return block;
}

std::vector<uint16_t> ForwardTags(uint32_t first) {
  std::vector<uint16_t> tags;
  const uint32_t current = vm::GetShared32(vm::kCurrentLine);
  uint32_t p = first;
  for (;;) {
    const uint32_t length = ReadLength(p);
    // A zero length would never advance, and passing CurrentLine means the walk missed it. Success
    // always yields at least one tag, so an empty result can only mean failure.
    if (length == 0 || p > current) return {};
    tags.push_back(ReadTag(p));
    p += length;
    if (p - length == current) break;
  }
  if (vm::Read8(p) != 0) return {};
  const uint32_t dataEnd = vm::GetShared32(vm::kDataEnd);
  for (p = vm::GetShared32(vm::kAfterGapLine); p < dataEnd; p += ReadLength(p)) {
    if (ReadLength(p) == 0) return {};
    tags.push_back(ReadTag(p));
  }
  // The last step may overshoot the end, which the loop condition alone would accept.
  if (p != dataEnd) return {};
  return tags;
}

}  // namespace test
