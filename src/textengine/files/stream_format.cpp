#include "textengine/files/stream_format.h"

#include <emmintrin.h>

#include <algorithm>
#include <cstring>

#include "textengine/core/failure.h"

namespace textengine {
namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";
constexpr int kMaxDigits = 8;
constexpr int32_t kNumberRoom = 10;   // tag, sign, 8 digits
constexpr int32_t kMinimumGrowth = 300;

// The value of each byte as a hexadecimal digit, or -1.
struct DigitTable {
  int8_t value[256];
  constexpr DigitTable() : value() {
    for (int c = 0; c < 256; c++) value[c] = -1;
    for (int c = '0'; c <= '9'; c++) value[c] = int8_t(c - '0');
    for (int c = 'A'; c <= 'F'; c++) value[c] = int8_t(c - 'A' + 10);
  }
};
constexpr DigitTable kDigits;
inline int DigitValue(uint8_t c) { return kDigits.value[c]; }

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

// Advances the walker to p, where the bytes written or consumed end.
inline void MoveTo(FileWalker* w, uint8_t* p) {
  const int32_t n = int32_t(p - w->next);
  w->next = p;
  w->left -= n;
  w->done += n;
}

// The magnitude's digits without leading zeros (a lone '0' for zero), at p; returns the end.
inline uint8_t* PutHex(uint8_t* p, uint32_t magnitude) {
  const int n = magnitude ? (32 - __builtin_clz(magnitude) + 3) / 4 : 1;
  for (int i = n - 1; i >= 0; i--, magnitude >>= 4) p[i] = uint8_t(kHexDigits[magnitude & 15]);
  return p + n;
}

// ---- unpacking ----

// Number text from p: an optional '-' and 1 to 8 digits whose magnitude is at most 0x80000000. Returns
// where it ends, or nil when it breaks those rules.
// The magnitude of the first n (1 to 8) bytes of x, all digits (x holds them as loaded, the first in the
// low byte): each byte's value ('A'-'F' have bit 6 set and low nibbles 1-6), the first digit put in the
// highest byte, then the nibbles gathered pairwise.
__attribute__((always_inline)) inline uint32_t MagnitudeOf(uint64_t x, int n) {
  constexpr uint64_t kOnes = 0x0101010101010101ull;
  uint64_t v = (x & (kOnes * 0x0F)) + 9 * ((x >> 6) & kOnes);
  v = __builtin_bswap64(v << (8 * (8 - n)));
  v = (v | (v >> 4)) & 0x00FF00FF00FF00FFull;
  v = (v | (v >> 8)) & 0x0000FFFF0000FFFFull;
  v = (v | (v >> 16)) & 0xFFFFFFFFull;
  return uint32_t(v);
}

// The digits of eight bytes at once (x holds them as loaded, the first in the low byte): the number of
// leading bytes that are digits, and their magnitude.
__attribute__((always_inline)) inline int DigitsOfEight(uint64_t x, uint32_t* magnitude) {
  constexpr uint64_t kOnes = 0x0101010101010101ull, kHigh = 0x8080808080808080ull;
  // Per byte, with the high bit cleared (no sum below carries into the next byte): at least '0' and
  // below ':', or at least 'A' and below 'G'. A byte with the high bit set is never a digit.
  const uint64_t y = x & ~kHigh;
  const uint64_t decimal = (y + kOnes * (0x80 - '0')) & ~(y + kOnes * (0x80 - ':'));
  const uint64_t letter = (y + kOnes * (0x80 - 'A')) & ~(y + kOnes * (0x80 - 'G'));
  const uint64_t digits = (decimal | letter) & ~x & kHigh;
  const uint64_t others = ~digits & kHigh;
  const int n = others ? __builtin_ctzll(others) / 8 : 8;
  if (n == 0) return 0;
  *magnitude = MagnitudeOf(x, n);
  return n;
}

__attribute__((always_inline)) inline uint8_t* ParseNumberText(uint8_t* p, uint8_t* const end, int32_t* value) {
  const bool negative = p < end && *p == '-';
  p += negative;
  uint8_t* const first = p;
  if (end - first >= kMaxDigits) {
    uint64_t x;
    std::memcpy(&x, first, sizeof x);
    uint32_t magnitude = 0;
    const int n = DigitsOfEight(x, &magnitude);
    p = first + n;
    if (n == 0 || magnitude > 0x80000000u || (n == kMaxDigits && p < end && DigitValue(*p) >= 0)) return nullptr;
    *value = negative ? int32_t(0u - magnitude) : int32_t(magnitude);
    return p;
  }
  uint8_t* const limit = end - first > kMaxDigits ? first + kMaxDigits : end;
  uint32_t magnitude = 0;
  int d;
  while (p < limit && (d = DigitValue(*p)) >= 0) {
    magnitude = (magnitude << 4) | uint32_t(d);
    p++;
  }
  if (p == first || magnitude > 0x80000000u || (p == limit && p < end && DigitValue(*p) >= 0)) return nullptr;
  *value = negative ? int32_t(0u - magnitude) : int32_t(magnitude);
  return p;
}

int32_t TakeNumberText(FileWalker* w) {
  int32_t value;
  uint8_t* p = ParseNumberText(w->next, w->next + w->left, &value);
  if (!p) Corrupt(w);
  MoveTo(w, p);
  return value;
}

// A block's length and the ','; the bytes themselves must be there.
int32_t TakeBlockLength(FileWalker* w) {
  int32_t length = TakeNumberText(w);
  if (length < 0 || w->left < 1 || *w->next != ',') Corrupt(w);
  MoveTo(w, w->next + 1);
  if (length > w->left) Corrupt(w);
  return length;
}

inline void Skip(FileWalker* w, int32_t n) { MoveTo(w, w->next + n); }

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
  w->run_byte = 0;
}

// A repeat extends the run of equal repeat bytes just written: the second stays a plain byte, the third
// turns the pair into the run byte and a count of 3, later ones raise the count up to kMaxRun.
void sxPackNumber(FileWalker* w, int32_t value, int16_t tag) {
  if (w->left < kNumberRoom) Reserve(w, kNumberRoom);
  uint8_t* p = w->next;
  if (w->previous_tag != 0 && value == w->previous_number) {
    const uint8_t repeat = uint8_t(tag | kTagRepeat);
    if (w->repeats > 0 && w->run_byte == repeat && w->repeats < kMaxRun) {
      const int16_t run = ++w->repeats;
      if (run == 2) {
        *p++ = repeat;
      } else if (run == 3) {
        p[-2] = uint8_t(repeat | kTagRun);
        p[-1] = 3;
      } else {
        p[-1] = uint8_t(run);
      }
    } else {
      *p++ = repeat;
      w->repeats = 1;
      w->run_byte = repeat;
    }
  } else {
    w->repeats = 0;
    *p++ = uint8_t(tag);
    uint32_t magnitude = uint32_t(value);
    if (value < 0) {
      *p++ = '-';
      magnitude = 0u - magnitude;
    }
    p = PutHex(p, magnitude);
  }
  MoveTo(w, p);
  w->previous_number = value;
  w->previous_tag = tag;
}

void sxPackBytes(FileWalker* w, const void* bytes, int32_t length) {
  if (length <= 0) return;
  Reserve(w, length + 11);
  uint8_t* p = w->next;
  *p++ = kTagBlock;
  p = PutHex(p, uint32_t(length));
  *p++ = ',';
  std::memcpy(p, bytes, size_t(length));
  MoveTo(w, p + length);
  w->repeats = 0;  // a block ends a run of repeat bytes, though not the chain of equal numbers
}

void sxPackRefBytes(FileWalker* w, MemoryRef ref) {
  int32_t length = ref ? GetByteSize(ref) : 0;
  if (length == 0) {
    Reserve(w, 3);
    const uint8_t empty[3] = {kTagBlock, '0', ','};
    std::memcpy(w->next, empty, 3);
    MoveTo(w, w->next + 3);
    w->repeats = 0;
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

int32_t sxEndPackedData(FileWalker* w) {
  int32_t size = 0;
  if (w->done > 0) {
    Reserve(w, 1);
    *w->next = kTagEnd;
    MoveTo(w, w->next + 1);
    size = w->done;
  }
  UnuseMemory(w->data);
  SetMemorySize(w->data, size);
  w->left = 0;
  w->next = nullptr;
  w->repeats = 0;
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

void sxStartUnpackingBytes(FileWalker* w, const uint8_t* bytes, int32_t size, MemoryRef owner) {
  w->data = owner;
  w->next = const_cast<uint8_t*>(bytes);  // unpacking only reads
  w->left = size;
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
  uint8_t* p = w->next;
  uint8_t* const end = p + w->left;
  const uint8_t tag = *p++;
  int32_t value;
  if (tag == kTagShort || tag == kTagLong) {
    if (!(p = ParseNumberText(p, end, &value))) Corrupt(w);
  } else if (tag == (kTagRepeat | kTagShort) || tag == (kTagRepeat | kTagLong)) {
    value = w->previous_number;
  } else if (tag == (kTagRepeat | kTagRun | kTagShort) || tag == (kTagRepeat | kTagRun | kTagLong)) {
    if (p == end || *p < 1 || *p > kMaxRun) Corrupt(w);
    value = w->previous_number;
    w->repeats = int16_t(*p++ - 1);
  } else if (tag == kTagEnd || tag == kTagBlock) {
    w->previous_number = 0;
    return 0;
  } else {
    Corrupt(w);
  }
  MoveTo(w, p);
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

int32_t sxBlockLengthAt(const FileWalker* walker) {
  FileWalker w = *walker;
  if (w.repeats != 0 || w.left <= 0 || *w.next != kTagBlock) return 0;
  Skip(&w, 1);
  return TakeBlockLength(&w);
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

namespace {

inline void Keep(std::vector<int32_t>* numbers, int64_t room, int32_t value, int32_t count) {
  const int64_t kept = std::min<int64_t>(count, room - int64_t(numbers->size()));
  if (kept == 1) numbers->push_back(value);
  else if (kept > 0) numbers->insert(numbers->end(), size_t(kept), value);
}

// The numbers from p on while they are plain numbers, repeats and runs inside 64-byte windows with 16
// bytes to spare before end. Each window is sorted once (which bytes are not digits, which are '-'), so
// finding where a number ends does not wait for the number before it to be read. Returns where it
// stopped: at an item it leaves to the item-by-item loop (a block, the end, anything that loop refuses,
// or too near the end), which takes the item with its own checks.
uint8_t* NumbersInWindows(uint8_t* p, uint8_t* const end, int32_t* previous, int64_t* size,
                          std::vector<int32_t>* numbers, int64_t room) {
  constexpr int kWindow = 64, kSpare = 16;
  while (end - p >= kWindow + kSpare) {
    uint8_t* const base = p;
    uint64_t others = 0, minus = 0;
    for (int k = 0; k < kWindow / 16; k++) {
      const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(base + 16 * k));
      // Unsigned "at most" by signed compares of the bytes moved by 0x80.
      const __m128i decimal = _mm_cmplt_epi8(_mm_add_epi8(x, _mm_set1_epi8(int8_t(0x80 - '0'))),
                                             _mm_set1_epi8(int8_t(0x80 + 10)));
      const __m128i letter = _mm_cmplt_epi8(_mm_add_epi8(x, _mm_set1_epi8(int8_t(0x80 - 'A'))),
                                            _mm_set1_epi8(int8_t(0x80 + 6)));
      others |= uint64_t(uint16_t(~_mm_movemask_epi8(_mm_or_si128(decimal, letter)))) << (16 * k);
      minus |= uint64_t(uint16_t(_mm_movemask_epi8(_mm_cmpeq_epi8(x, _mm_set1_epi8('-'))))) << (16 * k);
    }
    int t = 0;
    while (t < kWindow) {
      const uint8_t tag = base[t];
      const int32_t unit = (tag & 0x0F) == kTagShort ? 2 : 4;
      if (tag == kTagShort || tag == kTagLong) {
        if (t > kWindow - 3) break;  // the number starts too near the window's end: the next window has it
        const bool negative = (minus >> (t + 1)) & 1;
        const int first = t + 1 + negative;
        const uint64_t rest = others >> first;
        if (!rest) {
          if (t == 0) return base;  // far more digits than a number may have
          break;
        }
        const int n = __builtin_ctzll(rest);
        if (n == 0 || n > kMaxDigits) return base + t;
        uint64_t x;
        std::memcpy(&x, base + first, sizeof x);
        const uint32_t magnitude = MagnitudeOf(x, n);
        if (magnitude > 0x80000000u) return base + t;
        *previous = negative ? int32_t(0u - magnitude) : int32_t(magnitude);
        *size += unit;
        if (int64_t(numbers->size()) < room) numbers->push_back(*previous);
        t = first + n;
      } else if (tag == (kTagRepeat | kTagShort) || tag == (kTagRepeat | kTagLong)) {
        *size += unit;
        if (int64_t(numbers->size()) < room) numbers->push_back(*previous);
        t++;
      } else if (tag == (kTagRepeat | kTagRun | kTagShort) || tag == (kTagRepeat | kTagRun | kTagLong)) {
        if (t + 1 >= kWindow) break;
        const int count = base[t + 1];
        if (count < 1 || count > kMaxRun) return base + t;
        *size += int64_t(count) * unit;
        Keep(numbers, room, *previous, count);
        t += 2;
      } else {
        return base + t;
      }
    }
    p = base + t;
  }
  return p;
}

}  // namespace

int32_t sxUnpackedSizeAndNumbers(const FileWalker* walker, std::vector<int32_t>* numbers, int64_t room) {
  FileWalker w = *walker;
  numbers->clear();
  // Without run bytes every number takes 2 bytes at least: the common case never grows the vector.
  numbers->reserve(size_t(std::min<int64_t>(room, int64_t(w.repeats) + w.left / 2 + 1)));
  bool keeping = true;
  int32_t previous = w.previous_number;
  int64_t size = int64_t(w.repeats) * (w.previous_tag == kTagShort ? 2 : 4);
  Keep(numbers, room, previous, w.repeats);
  uint8_t* p = w.next;
  uint8_t* const end = p + w.left;
  while (p < end) {
    if (keeping && (p = NumbersInWindows(p, end, &previous, &size, numbers, room)) == end) break;
    const uint8_t tag = *p;
    if (tag == kTagEnd) break;
    if (tag == kTagBlock) {
      MoveTo(&w, p + 1);
      const int32_t length = TakeBlockLength(&w);
      size += length;
      p = w.next + length;
      MoveTo(&w, p);
      keeping = false;
      continue;
    }
    int32_t count = 1;
    if (tag == kTagShort || tag == kTagLong) {
      p = ParseNumberText(p + 1, end, &previous);
      if (!p) Corrupt(&w);
    } else if (tag == (kTagRepeat | kTagShort) || tag == (kTagRepeat | kTagLong)) {
      p++;
    } else if (tag == (kTagRepeat | kTagRun | kTagShort) || tag == (kTagRepeat | kTagRun | kTagLong)) {
      if (p + 1 == end || p[1] < 1 || p[1] > kMaxRun) Corrupt(&w);
      count = p[1];
      p += 2;
    } else {
      Corrupt(&w);
    }
    size += int64_t(count) * ((tag & 0x0F) == kTagShort ? 2 : 4);
    if (keeping) Keep(numbers, room, previous, count);
  }
  return size > 0x7FFFFFFF ? 0x7FFFFFFF : int32_t(size);
}

}  // namespace textengine
