#include "textengine/files/stream_format.h"

#include <cstring>

#include "textengine/core/failure.h"

namespace textengine {
namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";
constexpr int kMaxDigits = 8;
constexpr int32_t kNumberRoom = 10;   // tag, sign, 8 digits
constexpr int32_t kMinimumGrowth = 300;

// The value of a hexadecimal digit, or -1.
inline int DigitValue(uint8_t c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

inline bool IsNumberTag(uint8_t tag) {
  switch (tag) {
    case kTagShort: case kTagLong:
    case kTagRepeat | kTagShort: case kTagRepeat | kTagLong:
    case kTagRepeat | kTagRun | kTagShort: case kTagRepeat | kTagRun | kTagLong:
      return true;
    default:
      return false;
  }
}

[[noreturn]] void Corrupt(const FileWalker* walker) {
  sxFailure(GetGlobalsFromRef(walker->data), kErrCorruptElement, nullptr);
  __builtin_unreachable();
}

// ---- packing ----

// Room for `needed` more bytes. The buffer doubles (W3: a fixed step made large elements quadratic); the
// format does not depend on the step. The ref is released while it grows so that it may move.
void Reserve(FileWalker* w, int32_t needed) {
  if (w->left >= needed) return;
  int32_t capacity = w->done + w->left;
  int64_t wanted = int64_t(w->done) + needed + kMinimumGrowth;
  int64_t grown = capacity * int64_t(2);
  int64_t size = grown > wanted ? grown : wanted;
  if (size > kLargestBlock - kMemoryHeaderSize) size = wanted;
  UnuseMemory(w->data);
  SetMemorySize(w->data, int32_t(size));
  uint8_t* base = static_cast<uint8_t*>(UseMemory(w->data));
  w->next = base + w->done;
  w->left = int32_t(size) - w->done;
}

inline void Put(FileWalker* w, uint8_t byte) {
  *w->next++ = byte;
  w->left--;
  w->done++;
}

// The magnitude's digits without leading zeros (a lone '0' for zero).
void PutHex(FileWalker* w, uint32_t magnitude) {
  char digits[kMaxDigits];
  int n = 0;
  do {
    digits[n++] = kHexDigits[magnitude & 15];
    magnitude >>= 4;
  } while (magnitude);
  while (n) Put(w, uint8_t(digits[--n]));
}

// ---- unpacking ----

// Number text: an optional '-' and 1 to 8 digits whose magnitude is at most 0x80000000.
int32_t TakeNumberText(FileWalker* w) {
  bool negative = w->left > 0 && *w->next == '-';
  if (negative) { w->next++; w->left--; w->done++; }
  uint32_t magnitude = 0;
  int digits = 0;
  while (w->left > 0) {
    int d = DigitValue(*w->next);
    if (d < 0) break;
    if (++digits > kMaxDigits) Corrupt(w);
    magnitude = (magnitude << 4) | uint32_t(d);
    w->next++; w->left--; w->done++;
  }
  if (digits == 0 || magnitude > 0x80000000u) Corrupt(w);
  return negative ? int32_t(0u - magnitude) : int32_t(magnitude);
}

// A block's length and the ','; the bytes themselves must be there.
int32_t TakeBlockLength(FileWalker* w) {
  int32_t length = TakeNumberText(w);
  if (length < 0 || w->left < 1 || *w->next != ',') Corrupt(w);
  w->next++; w->left--; w->done++;
  if (length > w->left) Corrupt(w);
  return length;
}

inline void Skip(FileWalker* w, int32_t n) {
  w->next += n;
  w->left -= n;
  w->done += n;
}

}  // namespace

// ---- headers ----

void sxWriteElementHeader(int16_t key, int32_t data_size, int32_t element_info, char header[kElementHeaderSize]) {
  auto hex = [](char* out, uint32_t value, int digits) {
    for (int i = digits - 1; i >= 0; i--, value >>= 4) out[i] = kHexDigits[value & 15];
  };
  hex(header, uint16_t(key), 4);
  hex(header + 4, uint32_t(data_size), 8);
  hex(header + 12, uint32_t(element_info), 8);
}

int16_t sxReadElementHeader(const uint8_t header[kElementHeaderSize], int16_t* key, int32_t* data_size,
                            int32_t* element_info) {
  uint32_t fields[3] = {0, 0, 0};
  const int widths[3] = {4, 8, 8};
  const uint8_t* c = header;
  for (int f = 0; f < 3; f++) {
    for (int i = 0; i < widths[f]; i++) {
      int d = DigitValue(*c++);
      if (d < 0) return kErrCorruptElement;
      fields[f] = (fields[f] << 4) | uint32_t(d);
    }
  }
  *key = int16_t(uint16_t(fields[0]));
  *data_size = int32_t(fields[1]);
  *element_info = int32_t(fields[2]);
  return 0;
}

void sxMarkerElement(int16_t key, uint8_t out[kElementHeaderSize + 6]) {
  sxWriteElementHeader(key, 6, kStreamVersion, reinterpret_cast<char*>(out));
  const uint8_t data[6] = {kTagShort, '7', '7', 'A', 'A', kTagEnd};
  std::memcpy(out + kElementHeaderSize, data, sizeof data);
}

// ---- packing ----

void sxStartPacking(FileWalker* w, MemoryRef data) {
  SetMemorySize(data, 0);
  w->data = data;
  w->next = static_cast<uint8_t*>(UseMemory(data));
  w->left = 0;
  w->done = 0;
  w->previous_number = 0;
  w->previous_tag = 0;
  w->repeats = 0;
}

void sxPackNumber(FileWalker* w, int32_t value, int16_t tag) {
  Reserve(w, kNumberRoom);
  if (w->previous_tag != 0 && value == w->previous_number) {
    Put(w, uint8_t(tag | kTagRepeat));
  } else {
    Put(w, uint8_t(tag));
    uint32_t magnitude = uint32_t(value);
    if (value < 0) {
      Put(w, '-');
      magnitude = 0u - magnitude;
    }
    PutHex(w, magnitude);
  }
  w->previous_number = value;
  w->previous_tag = tag;
}

void sxPackBytes(FileWalker* w, const void* bytes, int32_t length) {
  if (length <= 0) return;
  Reserve(w, length + 11);
  Put(w, kTagBlock);
  PutHex(w, uint32_t(length));
  Put(w, ',');
  std::memcpy(w->next, bytes, size_t(length));
  Skip(w, length);
}

void sxPackRefBytes(FileWalker* w, MemoryRef ref) {
  int32_t length = ref ? GetByteSize(ref) : 0;
  if (length == 0) {
    Reserve(w, 3);
    Put(w, kTagBlock);
    Put(w, '0');
    Put(w, ',');
    return;
  }
  // The ref may move while the buffer grows: reserve first, then take its bytes.
  Reserve(w, length + 11);
  sxPackBytes(w, UseMemory(ref), length);
  UnuseMemory(ref);
}

void sxPackPoint(FileWalker* w, const LongPoint* point) {
  sxPackNumber(w, point->v, kTagLong);
  sxPackNumber(w, point->h, kTagLong);
}

void sxPackRect(FileWalker* w, const Rectangle* rect) {
  sxPackNumber(w, rect->top, kTagLong);
  sxPackNumber(w, rect->left, kTagLong);
  sxPackNumber(w, rect->bottom, kTagLong);
  sxPackNumber(w, rect->right, kTagLong);
}

void sxPackColor(FileWalker* w, const uint16_t color[4]) {
  for (int i = 0; i < 4; i++) sxPackNumber(w, color[i], kTagShort);
}

void sxPackNumbers(FileWalker* w, const void* numbers, int32_t count, int16_t tag) {
  const uint8_t* p = static_cast<const uint8_t*>(numbers);
  for (int32_t i = 0; i < count; i++) {
    if (tag == kTagShort) {
      int16_t v;
      std::memcpy(&v, p + 2 * i, 2);
      sxPackNumber(w, v, tag);
    } else {
      int32_t v;
      std::memcpy(&v, p + 4 * i, 4);
      sxPackNumber(w, v, tag);
    }
  }
}

// Runs of 3 to 127 equal repeat bytes become the byte with kTagRun and the run's length; the pass walks
// items by their tags, so bytes inside number text and blocks are never taken for repeats. Output never
// passes input, so the data is rewritten in place.
int32_t sxEndPackedData(FileWalker* w) {
  if (w->done == 0) {
    UnuseMemory(w->data);
    SetMemorySize(w->data, 0);
    return 0;
  }
  Reserve(w, 1);
  Put(w, kTagEnd);
  uint8_t* base = w->next - w->done;
  FileWalker in = *w;
  in.next = base;
  in.left = w->done;
  in.done = 0;
  uint8_t* out = base;
  while (in.left > 0) {
    const uint8_t tag = *in.next;
    if (tag == (kTagRepeat | kTagShort) || tag == (kTagRepeat | kTagLong)) {
      int32_t run = 1;
      while (run < kMaxRun && run < in.left && in.next[run] == tag) run++;
      if (run >= 3) {
        *out++ = uint8_t(tag | kTagRun);
        *out++ = uint8_t(run);
        Skip(&in, run);
      } else {
        *out++ = tag;
        Skip(&in, 1);
      }
      continue;
    }
    uint8_t* start = in.next;
    Skip(&in, 1);
    if (tag == kTagShort || tag == kTagLong) {
      TakeNumberText(&in);
    } else if (tag == kTagBlock) {
      Skip(&in, TakeBlockLength(&in));
    }
    const size_t n = size_t(in.next - start);
    std::memmove(out, start, n);
    out += n;
    if (tag == kTagEnd) break;
  }
  const int32_t size = int32_t(out - base);
  UnuseMemory(w->data);
  SetMemorySize(w->data, size);
  w->done = size;
  w->left = 0;
  w->next = nullptr;
  return size;
}

// ---- unpacking ----

void sxStartUnpacking(FileWalker* w, MemoryRef data) {
  w->data = data;
  w->next = static_cast<uint8_t*>(UseMemory(data));
  w->left = GetByteSize(data);
  w->done = 0;
  w->previous_number = 0;
  w->previous_tag = 0;
  w->repeats = 0;
}

void sxEndUnpacking(FileWalker* w) {
  UnuseMemory(w->data);
  w->next = nullptr;
  w->left = 0;
}

int32_t sxUnpackNumber(FileWalker* w) {
  if (w->repeats > 0) {
    w->repeats--;
    return w->previous_number;
  }
  if (w->left <= 0) return 0;
  const uint8_t tag = *w->next;
  if (tag == kTagEnd || tag == kTagBlock) {
    w->previous_number = 0;
    return 0;
  }
  if (!IsNumberTag(tag)) Corrupt(w);
  Skip(w, 1);
  int32_t value;
  if (tag & kTagRepeat) {
    value = w->previous_number;
    if (tag & kTagRun) {
      if (w->left < 1) Corrupt(w);
      const uint8_t count = *w->next;
      if (count < 1 || count > kMaxRun) Corrupt(w);
      Skip(w, 1);
      w->repeats = int16_t(count - 1);
    }
  } else {
    value = TakeNumberText(w);
  }
  w->previous_number = value;
  w->previous_tag = int16_t(tag & 0x0F);
  return value;
}

int32_t sxUnpackBytes(FileWalker* w, void* bytes, int32_t room) {
  int32_t length = 0;
  if (w->repeats == 0 && w->left > 0 && *w->next == kTagBlock) {
    Skip(w, 1);
    length = TakeBlockLength(w);
  }
  const int32_t kept = length < room ? length : room;
  if (kept > 0) std::memcpy(bytes, w->next, size_t(kept));
  if (room > kept) std::memset(static_cast<uint8_t*>(bytes) + kept, 0, size_t(room - kept));
  Skip(w, length);
  return length;
}

void sxUnpackRefBytes(FileWalker* w, MemoryRef ref) {
  int32_t length = 0;
  if (w->repeats == 0 && w->left > 0 && *w->next == kTagBlock) {
    Skip(w, 1);
    length = TakeBlockLength(w);
  }
  // The element's data is locked; only ref is resized, and its size is bounded by bytes present.
  SetMemorySize(ref, length);
  if (length > 0) {
    std::memcpy(UseMemory(ref), w->next, size_t(length));
    UnuseMemory(ref);
  }
  Skip(w, length);
}

void sxUnpackPoint(FileWalker* w, LongPoint* point) {
  point->v = sxUnpackNumber(w);
  point->h = sxUnpackNumber(w);
}

void sxUnpackRect(FileWalker* w, Rectangle* rect) {
  rect->top = sxUnpackNumber(w);
  rect->left = sxUnpackNumber(w);
  rect->bottom = sxUnpackNumber(w);
  rect->right = sxUnpackNumber(w);
}

void sxUnpackColor(FileWalker* w, uint16_t color[4]) {
  for (int i = 0; i < 4; i++) color[i] = uint16_t(sxUnpackNumber(w));
}

void sxUnpackNumbers(FileWalker* w, void* numbers, int32_t count, int16_t tag) {
  uint8_t* p = static_cast<uint8_t*>(numbers);
  for (int32_t i = 0; i < count; i++) {
    const int32_t v = sxUnpackNumber(w);
    if (tag == kTagShort) {
      const int16_t s = int16_t(v);
      std::memcpy(p + 2 * i, &s, 2);
    } else {
      std::memcpy(p + 4 * i, &v, 4);
    }
  }
}

int32_t sxUnpackedSize(const FileWalker* walker) {
  FileWalker w = *walker;
  int64_t size = int64_t(w.repeats) * (w.previous_tag == kTagShort ? 2 : 4);
  while (w.left > 0) {
    const uint8_t tag = *w.next;
    if (tag == kTagEnd) break;
    if (tag == kTagBlock) {
      Skip(&w, 1);
      const int32_t length = TakeBlockLength(&w);
      size += length;
      Skip(&w, length);
      continue;
    }
    if (!IsNumberTag(tag)) Corrupt(&w);
    Skip(&w, 1);
    int32_t numbers = 1;
    if ((tag & (kTagRepeat | kTagRun)) == (kTagRepeat | kTagRun)) {
      if (w.left < 1 || *w.next < 1 || *w.next > kMaxRun) Corrupt(&w);
      numbers = *w.next;
      Skip(&w, 1);
    } else if (!(tag & kTagRepeat)) {
      TakeNumberText(&w);  // the same checks: a size walk counts only what a read takes
    }
    size += int64_t(numbers) * ((tag & 0x0F) == kTagShort ? 2 : 4);
  }
  // Every unpacked byte took at least a packed byte or a 7-to-1 run byte pair: far below 2 GB here.
  return size > 0x7FFFFFFF ? 0x7FFFFFFF : int32_t(size);
}

}  // namespace textengine
