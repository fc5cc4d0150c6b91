// What the per-key packers and unpackers share: the version gates, count checks and the rows of each
// group of keys.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <vector>

#include "textengine/core/failure.h"
#include "textengine/core/records.h"
#include "textengine/files/file_handlers.h"
#include "textengine/files/stream_format.h"

namespace textengine {

// File versions at which the stored forms changed (the document's `version` holds the one being read).
enum : int32_t {
  kVersionDefTabSpace = 8,            // paragraph records carry def_tab_space
  kVersionTwoCarets = 10,             // selection points carry two caret longs
  kVersionFontType = 0x100,           // font records carry their last two numbers
  kVersionStyleSlots32 = 0x101,       // 32 style slots (16 before)
  kVersionSmallCaps = 0x10000,        // style records carry small_caps_index
  kVersionAttributes2 = 0x1000B,      // header attributes2; no face_bits pair in styles; paragraph +560
  kVersionByteBlockNumbers = 0x1000B, // exactly this version: five numbers stored as byte blocks
  kVersionEmbedRecord3 = 0x1000C,     // embed record version and second inline block; par +4; vis_top_left
  kVersionAltFontName = 0x1000E,      // font records carry alt_name
  kVersionOwnerKind = 0x10010,        // header owner_kind, d, e; more style, paragraph, font and DocInfo fields
  kVersionDocInfoRefs = 0x10011,      // DocInfo tail; first records' use_count not raised
  kVersionBlockTrailer = 0x10012,     // text-block records carry a trailing number
};

inline bool Before(const StylerDocument* doc, int32_t version) { return doc->version < version; }

inline MemoryGlobals* MemOf(StylerDocument* doc) { return doc->globals->mem_globals.get(); }

// Raises kErrCorruptElement.
[[noreturn]] void CorruptKey(StylerDocument* doc);

// A count from element info, checked against what the rest of the element unpacks to: each record takes
// at least min_unpacked bytes (0 < count only when there is room for every one).
int32_t CheckedCount(StylerDocument* doc, const FileWalker* walker, int32_t count, int32_t min_unpacked);

// A number that exactly version 0x1000B stores as a byte block copied into the field.
int32_t UnpackGatedLong(StylerDocument* doc, FileWalker* walker);

// Where a record's numbers come from: the walker, number by number...
struct WalkerNumbers {
  StylerDocument* doc;
  FileWalker* walker;
  int32_t Next() { return sxUnpackNumber(walker); }
  int32_t Gated() { return UnpackGatedLong(doc, walker); }
};
// ... or the element's numbers taken at once in the pass that checks its count. Past them (at a block or
// the end) every number reads as 0, as sxUnpackNumber answers there. Only for versions that store no
// gated number as a block.
// The numbers are kept in one store for the whole program, never in the unpacking frame: a failure
// leaves that frame without its destructors, and the store is still there to be emptied (when the read
// ends, or by the next ListedNumbers outside a read). Unpackers never nest, so one store serves.
struct ListedNumbers {
  ListedNumbers();
  ~ListedNumbers();
  ListedNumbers(const ListedNumbers&) = delete;
  ListedNumbers& operator=(const ListedNumbers&) = delete;
  std::vector<int32_t>& values;
  size_t next = 0;
  int32_t Next() { return next < values.size() ? values[next++] : 0; }
  int32_t Gated() { return Next(); }
};
// Gives the store's memory back (the reader, when a read ends either way).
void ReleaseListedNumbers();
// CheckedCount, taking the element's numbers (at most room) in the same pass.
int32_t CheckedCountAndNumbers(StylerDocument* doc, const FileWalker* walker, int32_t count, int32_t min_unpacked,
                               int64_t room, ListedNumbers* numbers);
// Whether the document's version lets records be read from ListedNumbers.
inline bool NumbersListable(const StylerDocument* doc) { return doc->version != kVersionByteBlockNumbers; }

template <class Numbers>
void NextShorts(Numbers& in, int16_t* out, int count) {
  for (int i = 0; i < count; i++) out[i] = int16_t(in.Next());
}
template <class Numbers>
void NextRect(Numbers& in, Rectangle* r) {
  r->top = in.Next();
  r->left = in.Next();
  r->bottom = in.Next();
  r->right = in.Next();
}

// Whether the rest of the element holds more than its terminator.
inline bool MoreData(const FileWalker* w) { return w->repeats > 0 || w->left > 1; }

// The rows of each group (each file registers its keys).
extern const KeyContents kTextKeyContents[];      // 1, 2, 3, 4, 5, 12
extern const int kTextKeyCount;
extern const KeyContents kRecordKeyContents[];    // 6, 7, 8, 25
extern const int kRecordKeyCount;
extern const KeyContents kEmbedKeyContents[];     // 20
extern const int kEmbedKeyCount;

// Where the text blocks of a read or a save begin, so that each key-2 and key-3 element finds its block
// without a walk of the whole list. What it knows holds while nothing but these look-ups used the list: the list's
// access count, record count and place are those it last saw (every change of the records goes through
// a use of the list, which raises the count).
struct BlockStarts {
  MemoryRef list = nullptr;
  const void* records = nullptr;
  int32_t count = -1;
  int32_t accesses = -1;
  bool ascending = false;  // begins never fall: the first block beginning at an offset is found by halving
  // Every handler of the read is a standard one, so nothing but the standard keys sees a block before
  // the read ends: key 1 leaves a new block's text and lines to be made when they are filled (key 2
  // makes the text at its size, key 3 the lines) or when the read is checked, each with the purge
  // priority key 1 gives.
  bool refs_when_filled = false;
};
// The running read's or save's (nil outside them): each sets its own and puts the outer one back.
extern BlockStarts* stream_block_starts;
// The last block of list beginning at offset, or -1 (what sxBlockBeginningAt answers).
int32_t FindBlockBeginning(MemoryRef list, int32_t offset);
// After a write to list that moved no block's begin (only a ref set), what the read knew still holds.
void KeepBlockStarts(MemoryRef list);
constexpr int16_t kTextPurge = 32;   // what key 1 gives a block's text
constexpr int16_t kLinesPurge = 64;  // and its lines

// TabStop form: four longs in the order +0, +8, +4, +12.
// The text ref of block i of the list, made (with room for length bytes, holding them) when the block
// has none yet.
MemoryRef BlockTextOf(StylerDocument* doc, MemoryRef list, int32_t i, int32_t length = 0);

void PackTabStop(FileWalker* walker, const TabStop& tab);
void UnpackTabStop(StylerDocument* doc, FileWalker* walker, TabStop* tab);

// The checks that make what was read a sound document (read_checks.cpp); raises kErrCorruptElement for
// text blocks that cannot be made whole.
void sxCheckReadDocument(StylerDocument* doc, MemoryRef working);

}  // namespace textengine
