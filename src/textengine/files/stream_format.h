// The document stream's framing: elements with a 20-character header, and the packed items inside an
// element's data (numbers as signed hexadecimal text, repeats of the previous number, byte blocks, the
// terminator). The FileWalker is the cursor that packs one element's data into a MemoryRef of bytes and
// unpacks it again.
//
// Streams are outside input. Unpacking trusts nothing it reads: every scan stops at the bytes left, a
// number has at most 8 digits of 0-9A-F and a magnitude up to 0x80000000, a repeat count lies in 1-127,
// a block fits in what is left, and anything else raises kErrCorruptElement on the data ref's globals.
#pragma once
#include <cstdint>
#include <vector>

#include "textengine/core/geometry.h"
#include "textengine/core/memory.h"

namespace textengine {

// Errors of reading and writing streams.
constexpr int16_t kErrNoHandler = 768;           // no handler for a key
constexpr int16_t kErrBadSignature = 769;        // the stream does not begin with a valid signature
constexpr int16_t kErrCorruptElement = 770;      // a header or packed item breaks the format
constexpr int16_t kErrProtectedDocument = 777;   // the document header forbids reading
constexpr int16_t kErrCancelled = 1023;          // the application cancelled (usually from the wait proc)
constexpr int16_t kErrForeignGlobals = 1027;     // the stream's globals defaults differ from the running ones
constexpr int16_t kErrApplicationWriter = 1028;  // an element came from a write handler the application set
constexpr int16_t kErrEndOfStream = -39;         // truncated, or the start is at or past the end
constexpr int16_t kErrShortWrite = -34;          // a data proc moved fewer bytes than asked

constexpr int32_t kStreamVersion = 0x00010012;
constexpr int32_t kSignatureNumber = 0x77AA;
constexpr int32_t kElementHeaderSize = 20;
constexpr int16_t kSignatureKey = -1;
constexpr int16_t kEndKey = -2;

// Item tags.
constexpr uint8_t kTagBlock = 0;
constexpr uint8_t kTagShort = 1;
constexpr uint8_t kTagLong = 2;
constexpr uint8_t kTagEnd = 3;
constexpr uint8_t kTagRepeat = 0x80;  // with a number tag: the previous number again
constexpr uint8_t kTagRun = 0x40;     // with a repeat: a count byte follows
constexpr int32_t kMaxRun = 127;

struct FileWalker {
  MemoryRef data;           // the element's bytes, locked while the walker works
  uint8_t* next;            // where the next item goes or comes from
  int32_t left;             // room left (packing) or bytes left (unpacking)
  int32_t done;             // bytes packed or consumed
  int32_t previous_number;
  int16_t previous_tag;     // 0 at the start of every element: the first number is never a repeat
  int16_t repeats;          // numbers still pending from a run (unpacking); the current run's length (packing)
  int16_t run_byte;         // the repeat byte of the current run (packing)
};

// ---- element headers ----
// Key as 4 hexadecimal digits, data size and element info as 8 each, upper case, no separators.
void sxWriteElementHeader(int16_t key, int32_t data_size, int32_t element_info, char header[kElementHeaderSize]);
// 0, or kErrCorruptElement for a character that is not 0-9A-F.
int16_t sxReadElementHeader(const uint8_t header[kElementHeaderSize], int16_t* key, int32_t* data_size,
                            int32_t* element_info);

// ---- packing ----
// Empties data and starts packing into it (the ref holds 1-byte records).
void sxStartPacking(FileWalker* walker, MemoryRef data);
void sxPackNumber(FileWalker* walker, int32_t value, int16_t tag);
// A block of length bytes; nothing at all for length 0.
void sxPackBytes(FileWalker* walker, const void* bytes, int32_t length);
// A ref of 1-byte records as one block; a nil or empty ref as the empty block 0 '0' ','.
void sxPackRefBytes(FileWalker* walker, MemoryRef ref);
void sxPackPoint(FileWalker* walker, const LongPoint* point);
void sxPackRect(FileWalker* walker, const Rectangle* rect);
void sxPackColor(FileWalker* walker, const uint16_t color[4]);
void sxPackNumbers(FileWalker* walker, const void* numbers, int32_t count, int16_t tag);
// Ends the data: the terminator, and the ref cut to the bytes kept. Runs of 3 to 127 equal repeat bytes
// are already compressed (the byte with kTagRun and the run's length) as they are packed, greedily from the
// left, as a pass over the finished data would. When nothing was packed the ref is left empty (no element
// is written for it). Returns the data size.
int32_t sxEndPackedData(FileWalker* walker);

// ---- unpacking ----
void sxStartUnpacking(FileWalker* walker, MemoryRef data);
void sxEndUnpacking(FileWalker* walker);
// Unpacking bytes held elsewhere (a reader's buffer), which stay put while the walker works; owner only
// names the globals a failure is raised on. Such a walker is not ended.
void sxStartUnpackingBytes(FileWalker* walker, const uint8_t* bytes, int32_t size, MemoryRef owner);
// The next number; 0 without consuming anything where the data has ended or a block stands.
int32_t sxUnpackNumber(FileWalker* walker);
// The next block: its first `room` bytes go to bytes (the rest of room is zeroed), the whole block is
// consumed and its length returned. Where no block stands: 0, nothing consumed.
int32_t sxUnpackBytes(FileWalker* walker, void* bytes, int32_t room);
// The length of the block at the walker (0 where none stands), without moving.
int32_t sxBlockLengthAt(const FileWalker* walker);
// The next block into ref (1-byte records), sized to the block.
void sxUnpackRefBytes(FileWalker* walker, MemoryRef ref);
void sxUnpackPoint(FileWalker* walker, LongPoint* point);
void sxUnpackRect(FileWalker* walker, Rectangle* rect);
void sxUnpackColor(FileWalker* walker, uint16_t color[4]);
// count numbers into an array of shorts (tag 1) or longs (tag 2).
void sxUnpackNumbers(FileWalker* walker, void* numbers, int32_t count, int16_t tag);
// What the rest of the element unpacks to: 2 per short, 4 per long, a block's length per block.
int32_t sxUnpackedSize(const FileWalker* walker);
// One pass over the rest of the element that answers sxUnpackedSize, with the same checks, and keeps the
// numbers that sxUnpackNumber calls would give from here (those before the first block or the end), at
// most `room` of them. The walker does not move.
int32_t sxUnpackedSizeAndNumbers(const FileWalker* walker, std::vector<int32_t>* numbers, int64_t room);

// The 26 bytes of the signature (key -1) or end (key -2) element.
void sxMarkerElement(int16_t key, uint8_t out[kElementHeaderSize + 6]);

}  // namespace textengine
