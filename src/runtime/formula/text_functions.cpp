#include "runtime/formula/text_functions.h"

#include <emmintrin.h>

#include <cstring>

#include "macshim/memory/Memory.h"
#include "runtime/block_moves.h"
#include "runtime/text/case_maps.h"
#include "runtime/library_table.h"
#include "runtime/text/text_fields.h"
#include "runtime/formula/value_stack.h"
#include "vm/machine_state.h"
#include "vm/shared_variables.h"

namespace runtime {

namespace {

uint32_t& R0 = vm::RegisterFile[0];
uint32_t& R1 = vm::RegisterFile[1];
uint32_t& R5 = vm::RegisterFile[5];

void MapTopText(const std::array<uint8_t, 256>& map, const TextOperand& text) {
  uint8_t* bytes = vm::HostPtr(text.data);
  for (uint32_t i = 0; i < text.length; ++i) bytes[i] = map[bytes[i]];
}

// Candidates are found by the needle's first byte folded; the rest is compared folded on both sides.
int64_t FindFolded(const uint8_t* haystack, uint32_t haystackLength, const uint8_t* needle, uint32_t needleLength) {
  const uint8_t first = LowerChar(needle[0]);
  const size_t last = size_t(haystackLength) - needleLength;
  for (size_t c = 0; c <= last; ++c) {
    if (LowerCaseMap[haystack[c]] != first) continue;
    uint32_t i = 1;
    while (i < needleLength && LowerCaseMap[haystack[c + i]] == LowerCaseMap[needle[i]]) ++i;
    if (i == needleLength) return int64_t(c);
  }
  return -1;
}

// One search text looked for in many places (the replacement's loop), 16 positions at a time: a
// position is a candidate when its first and last bytes match the search text's, and only candidates
// are compared whole. Nothing to set up per call, which matters when matches are close together.
class RepeatedSearch {
 public:
  RepeatedSearch(const uint8_t* needle, uint32_t length) : needle_(needle), length_(length) {}

  // The offset of the first occurrence in the `length` bytes at `text`, or -1.
  int64_t Find(const uint8_t* text, uint32_t length) const {
    if (length_ == 0 || length_ > length) return -1;
    if (length_ == 1) {
      const void* found = std::memchr(text, needle_[0], length);
      return found ? static_cast<const uint8_t*>(found) - text : -1;
    }
    const uint32_t lastStart = length - length_;
    const uint32_t lastIndex = length_ - 1;
    const __m128i first = _mm_set1_epi8(char(needle_[0]));
    const __m128i last = _mm_set1_epi8(char(needle_[lastIndex]));
    uint32_t c = 0;
    // Both loads stay inside the text: the block's last position is at most lastStart.
    for (; c + 16 <= lastStart + 1; c += 16) {
      const __m128i heads = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + c));
      const __m128i tails = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + c + lastIndex));
      uint32_t candidates =
          uint32_t(_mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(heads, first), _mm_cmpeq_epi8(tails, last))));
      for (; candidates != 0; candidates &= candidates - 1) {
        const uint32_t at = c + uint32_t(__builtin_ctz(candidates));
        if (std::memcmp(text + at + 1, needle_ + 1, lastIndex - 1) == 0) return at;
      }
    }
    for (; c <= lastStart; ++c)
      if (text[c] == needle_[0] && std::memcmp(text + c + 1, needle_ + 1, lastIndex) == 0) return c;
    return -1;
  }

 private:
  const uint8_t* needle_;
  uint32_t length_;
};

// Pops the needle and the haystack and gives the needle's offset in the haystack (-1: not there).
uint32_t PopAndFind(bool ignoreCase, int64_t& offset) {
  TextOperand needle, haystack;
  if (uint32_t code = PopText(needle)) return code;
  if (uint32_t code = PopText(haystack)) return code;
  offset = FindText(vm::HostPtr(haystack.data), haystack.length, vm::HostPtr(needle.data), needle.length, ignoreCase);
  return kFormulaOk;
}

// The scratch space where a replacement result is built, below the items it is built from (top0, R5
// before they were popped). Every write is tested first, so the result never reaches them.
struct ScratchOutput {
  uint32_t start;
  uint32_t out;
  uint32_t top0;

  bool Write(uint32_t from, uint32_t count) {
    if (count == 0) return true;
    if (uint64_t(out) + count >= top0) return false;
    BlockMove(vm::HostPtr(from), vm::HostPtr(out), Size(count));
    out += count;
    return true;
  }
};

uint32_t ReplaceByLists() {
  TextOperand separatorText, replacements, searches;
  if (uint32_t code = PopText(separatorText)) return code;
  if (separatorText.length == 0) return FormulaErrNotText;
  const uint8_t separator = vm::Read8(separatorText.data);

  if (uint32_t code = PopText(replacements)) return code;
  const uint32_t replacementList = vm::GetShared32(vm::kScratchStart);
  uint32_t scratch = CopyBlockTo(replacements.data, replacements.data + replacements.length, replacementList, 0);
  vm::SetShared32(vm::kScratchStart, scratch);

  if (uint32_t code = PopText(searches)) return code;
  const uint32_t searchList = scratch;
  scratch = CopyBlockTo(searches.data, searches.data + searches.length, searchList, 0);
  vm::SetShared32(vm::kScratchStart, (scratch + 1) & ~1u);

  for (uint32_t i = 0;; ++i) {
    const TextField search = NthPiece(searchList, searches.length, i, separator);
    if (search.start == 0) return kFormulaOk;
    if (uint32_t code = PushText(search.start, search.length)) return code;
    const TextField replacement = NthPiece(replacementList, replacements.length, i, separator);
    if (uint32_t code = PushText(replacement.start, replacement.length)) return code;  // none: {0, 0}, empty
    if (uint32_t code = ReplaceAllText()) return code;
  }
}

}  // namespace

int64_t FindText(const uint8_t* haystack, uint32_t haystackLength, const uint8_t* needle, uint32_t needleLength,
                 bool ignoreCase) {
  if (needleLength == 0 || needleLength > haystackLength) return -1;
  if (ignoreCase) return FindFolded(haystack, haystackLength, needle, needleLength);
  const void* found = memmem(haystack, haystackLength, needle, needleLength);
  return found ? static_cast<const uint8_t*>(found) - haystack : -1;
}

uint32_t UppercaseTextItem() {
  TextOperand text;
  if (uint32_t code = TopText(text)) return code;
  MapTopText(UpperCaseMap, text);
  return kFormulaOk;
}

uint32_t LowercaseTextItem() {
  TextOperand text;
  if (uint32_t code = TopText(text)) return code;
  MapTopText(LowerCaseMap, text);
  return kFormulaOk;
}

uint32_t AppendTextItem() {
  TextOperand text;
  if (uint32_t code = PopText(text)) return code;
  BlockMove(vm::HostPtr(text.data), vm::HostPtr(R0), Size(text.length));
  R1 = text.length;
  R0 += text.length;
  return kFormulaOk;
}

uint32_t ConcatTextItems() {
  TextOperand b, a;
  if (uint32_t code = PopText(b)) return code;
  const uint32_t scratch = vm::GetShared32(vm::kScratchStart);
  BlockMove(vm::HostPtr(b.data), vm::HostPtr(scratch), Size(b.length));
  if (uint32_t code = TopText(a)) return code;
  // The joined item keeps a's end: it starts lower by b's bytes, give or take the pad bytes.
  const uint32_t joined = a.length + b.length;
  const uint32_t start = R5 - b.length + (a.length & 1) - (joined & 1);
  vm::Write32(R5 + 2, joined);
  BlockMove(vm::HostPtr(R5), vm::HostPtr(start), Size(value_item::kHeaderBytes + a.length));
  BlockMove(vm::HostPtr(scratch), vm::HostPtr(start + value_item::kHeaderBytes + a.length), Size(b.length));
  R5 = start;
  return kFormulaOk;
}

uint32_t TextItemLength() {
  TextOperand text;
  if (uint32_t code = PopText(text)) return code;
  PushInteger(text.length);
  return kFormulaOk;
}

uint32_t FindTextPosition() {
  int64_t offset = -1;
  if (uint32_t code = PopAndFind(vm::GetShared8(vm::kIgnoreCaseFind) != 0, offset)) return code;
  PushInteger(uint32_t(offset + 1));
  return kFormulaOk;
}

uint32_t TextContains() {
  int64_t offset = -1;
  if (uint32_t code = PopAndFind(true, offset)) return code;
  PushInteger(offset >= 0 ? 0xFFFFFFFFu : 0);
  return kFormulaOk;
}

uint32_t ReplaceAllText() {
  const uint32_t top0 = R5;
  TextOperand replacement, search, subject;
  if (uint32_t code = PopText(replacement)) return code;
  if (uint32_t code = PopText(search)) return code;
  if (uint32_t code = PopText(subject)) return code;
  const uint32_t scratch = vm::GetShared32(vm::kScratchStart);
  ScratchOutput result{scratch, scratch, top0};
  uint32_t at = 0;  // subject bytes consumed
  if (search.length > 0) {
    const uint8_t* bytes = vm::HostPtr(subject.data);
    const RepeatedSearch searcher(vm::HostPtr(search.data), search.length);
    for (int64_t hit; (hit = searcher.Find(bytes + at, subject.length - at)) >= 0;) {
      if (!result.Write(subject.data + at, uint32_t(hit))) return FormulaErrStackFull;
      if (!result.Write(replacement.data, replacement.length)) return FormulaErrStackFull;
      at += uint32_t(hit) + search.length;
    }
  }
  if (!result.Write(subject.data + at, subject.length - at)) return FormulaErrStackFull;
  // The pushed copy must not overlap the bytes it is copied from.
  const uint32_t length = result.out - result.start;
  if (uint64_t(result.out) + length + 7 > R5) return FormulaErrStackFull;
  return PushText(result.start, length);
}

uint32_t ReplaceTextLists() {
  const uint32_t saved = vm::GetShared32(vm::kScratchStart);
  const uint32_t code = ReplaceByLists();
  vm::SetShared32(vm::kScratchStart, saved);
  return code;
}

}  // namespace runtime

void lib::UppercaseTextItem() { runtime::TakeFormulaExit(runtime::UppercaseTextItem()); }
void lib::LowercaseTextItem() { runtime::TakeFormulaExit(runtime::LowercaseTextItem()); }
void lib::AppendTextItem() { runtime::TakeFormulaExit(runtime::AppendTextItem()); }
void lib::ConcatTextItems() { runtime::TakeFormulaExit(runtime::ConcatTextItems()); }
void lib::TextItemLength() { runtime::TakeFormulaExit(runtime::TextItemLength()); }
void lib::FindTextPosition() { runtime::TakeFormulaExit(runtime::FindTextPosition()); }
void lib::TextContains() { runtime::TakeFormulaExit(runtime::TextContains()); }
void lib::ReplaceAllText() { runtime::TakeFormulaExit(runtime::ReplaceAllText()); }
void lib::ReplaceTextLists() { runtime::TakeFormulaExit(runtime::ReplaceTextLists()); }
