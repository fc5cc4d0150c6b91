/*
 * Tests or gathers field values one line at a time while a walk elsewhere supplies them. Each
 * procedure gets the address and length of a value, compares it with keys held in shared variables
 * and leaves its findings there too, so the answer only tells the walk whether to stop. Values are
 * kept as addresses, not copies, so their bytes must stay in place as long as the result is used.
 * Filtering and nearest-value comparison run object code through the VM stack, where the order of
 * pushes and pops is part of the frame.
 */
#include "runtime/lines/line_procedures.h"

#include <cstring>

#include "macshim/events/Events.h"
#include "macshim/memory/Arena.h"
#include "runtime/lines/data_lines.h"
#include "runtime/text/delimited_text.h"
#include "runtime/library_table.h"
#include "runtime/object_code_calls.h"
#include "runtime/lists/string_table.h"
#include "vm/decoders.h"
#include "vm/machine_state.h"
#include "vm/shared_variables.h"

namespace runtime {

namespace {

constexpr uint32_t kKeyCheckPeriod = 64;
constexpr uint32_t kStop = 0xFFFFFFFF;
constexpr uint8_t kBackspace = 8;
constexpr uint32_t kNearestRoutineArgument = 3;
constexpr uint8_t kBlank = 32;
constexpr uint32_t kCharacterCode = 0xFF;  // the character in a key event's message

uint16_t MatchKeyCounter = 0;
EventRecord clairEvent;  // where lib 82 looks at the next key event

bool SameText(uint32_t a, uint32_t aLength, uint32_t b, uint32_t bLength) {
  // Lengths are compared first, so memcmp never reads past the shorter text, and two empty texts
  // are equal whatever their addresses.
  return aLength == bLength && (aLength == 0 || std::memcmp(vm::HostPtr(a), vm::HostPtr(b), aLength) == 0);
}

void ForgetRememberedValue() {
  vm::SetShared32(vm::kRememberedValue, 0);
  vm::SetShared32(vm::kRememberedValueLength, 0);
}

// A key that changes the typed text is waiting: a backspace or a character from the space up.
bool EditingKeyWaiting() {
  // EventAvail leaves the event in the queue, so the key that interrupts the search can still be
  // handled as typing afterwards. Return (13) and the arrow keys (28 to 31) lie below the blank
  // and do not interrupt.
  if (!EventAvail(keyDownMask | autoKeyMask, &clairEvent)) return false;
  const uint8_t c = uint8_t(clairEvent.message & kCharacterCode);
  return c == kBackspace || c >= kBlank;
}

// The key filter's frame: length+0 text+4 -> text+8 length+12, pops 8.
void FilterValue(uint32_t& data, uint32_t& length) {
  vm::Push32(0), vm::Push32(0);
  vm::Push32(data), vm::Push32(length);
  CallVMCode(vm::GetShared32(vm::kKeyFilterProcedure));
  // The filter has popped its 8 argument bytes by now. The text slot was pushed after the length
  // slot, so it comes off first.
  data = vm::Pop32();
  length = vm::Pop32();
}

uint32_t SummaryLevelOf(uint8_t flags) { return (flags & kLineLevelBits) >> kLineLevelShift; }

// Lib 40's sign of (text1 against text2) through the object code's comparison routine: the frame
// mode+0 length2+4 text2+8 length1+12 text1+16 -> ring slot+20(16), the condition then loaded from the
// slot and read signed at its width.
int32_t CompareByRoutine(uint32_t text1, uint32_t length1, uint32_t text2, uint32_t length2) {
  vm::Push16(0);
  vm::Push32(text1), vm::Push32(length1), vm::Push32(text2), vm::Push32(length2), vm::Push32(0);
  RunVMRoutine(vm::GetShared32(vm::kNearestCompareRoutine), kNearestRoutineArgument);
  vm::LoadCondition(vm::Pop16());
  // The sign must survive the widening: a byte 0xFF has to become -1, since 255 would turn "less"
  // into "greater". Any other width counts as equal.
  switch (vm::ConditionWidth) {
    case vm::kWidthLong: return int32_t(vm::Read32(vm::ConditionPtr));
    case vm::kWidthWord: return int16_t(vm::Read16(vm::ConditionPtr));
    case vm::kWidthByte: return int8_t(vm::Read8(vm::ConditionPtr));
    default: return 0;
  }
}

// The tested line of lib 85 may be anything the object code left at +16: read it only inside the arena.
bool Readable(uint32_t line) {
  // A front header takes at most 4 bytes, so flags and tag end at line + 6 at the latest, and
  // checking line + 7 covers them.
  return line != 0 && macshim::ArenaContains(vm::HostPtr(line)) && macshim::ArenaContains(vm::HostPtr(line + 7));
}

}  // namespace

uint32_t MatchKeyPrefixValue(uint32_t data, uint32_t length) {
  // Counted before the test: after a reset, calls 1 to 63 skip the event check and call 64 brings
  // the counter back to 0. The count runs on from one walk to the next.
  MatchKeyCounter = uint16_t((MatchKeyCounter + 1) % kKeyCheckPeriod);
  if (MatchKeyCounter == 0 && EditingKeyWaiting()) {
    ForgetRememberedValue();
    return kStop;
  }
  uint32_t compared = data, comparedLength = length;
  // Only the prefix test sees the filtered text. The original value is remembered and compared
  // below, so two values that the filter maps to the same text still count as distinct.
  if (vm::GetShared32(vm::kKeyFilterOn) != 0) FilterValue(compared, comparedLength);
  const uint32_t keyLength = vm::GetShared32(vm::kPrefixKeyLength);
  // An empty value never matches, but an empty key matches any other value.
  if (comparedLength == 0 || comparedLength < keyLength ||
      !SameText(compared, keyLength, vm::GetShared32(vm::kPrefixKey), keyLength))
    return 0;
  const uint32_t remembered = vm::GetShared32(vm::kRememberedValue);
  if (remembered == 0) {
    vm::SetShared32(vm::kRememberedValue, data);
    vm::SetShared32(vm::kRememberedValueLength, length);
    return 0;
  }
  if (SameText(remembered, vm::GetShared32(vm::kRememberedValueLength), data, length)) return 0;
  // Cleared here as well as on a waiting key, so after a stop the caller finds 0 in both cases.
  ForgetRememberedValue();
  return kStop;
}

uint32_t TestLineKey(uint32_t line, uint32_t data, uint32_t length) {
  const uint32_t flagsAt = LineFlagsAddress(line);
  if (flagsAt == 0) return 0;
  const uint8_t flags = vm::Read8(flagsAt);
  // A minimum of 0 turns the level test off.
  const uint8_t minLevel = vm::GetShared8(vm::kMinSummaryLevel);
  if (minLevel != 0 && SummaryLevelOf(flags) < minLevel) return 0;
  if (vm::GetShared8(vm::kSelectedOnly) != 0 && (flags & kLineNotSelected) != 0) return 0;
  if (!SameText(data, length, vm::GetShared32(vm::kFindKey), vm::GetShared32(vm::kFindKeyLength))) return 0;
  // Answering 0 lets the backward walk go on to the lines before the current one.
  if (line == vm::GetShared32(vm::kCurrentLine) && vm::GetShared8(vm::kWalkBackward) != 0) {
    vm::SetShared32(vm::kSkippedCurrentLine, line);
    return 0;
  }
  vm::SetShared32(vm::kFoundLine, line);
  return 1;
}

uint32_t TestLineNearest(uint32_t line, uint32_t data, uint32_t length, uint32_t tested) {
  if (!Readable(tested)) return 0;
  // The conditions are read from the tested line, while the line stored as found is the one passed
  // in `line`.
  const uint8_t flags = vm::Read8(LineFlagsAddress(tested));
  const uint8_t minLevel = vm::GetShared8(vm::kMinSummaryLevel);
  if ((flags & kLineNotSelected) != 0 || (minLevel != 0 && SummaryLevelOf(flags) < minLevel)) return 0;
  const uint32_t key = vm::GetShared32(vm::kFindKey), keyLength = vm::GetShared32(vm::kFindKeyLength);
  if (CompareByRoutine(key, keyLength, data, length) < 0) return 0;
  const uint32_t kept = vm::GetShared32(vm::kNearestValue);
  // An equal value does not replace the kept one, so the first line found wins. With key 50 and
  // values 20, 40, 60, 40 in numeric order, 20 is kept, then the first 40; 60 is above the key and
  // the second 40 is a tie.
  if (kept != 0 && CompareByRoutine(data, length, kept, vm::GetShared32(vm::kNearestValueLength)) <= 0) return 0;
  vm::SetShared32(vm::kFoundLine, line);
  vm::SetShared32(vm::kNearestValue, data);
  vm::SetShared32(vm::kNearestValueLength, length);
  return 0;
}

uint32_t CollectDistinctItems(uint32_t data, uint32_t length) {
  if (length == 0) return 0;
  const uint32_t table = vm::GetShared32(vm::kScratchStart), tableEnd = vm::GetShared32(vm::kValueStackLimit);
  const uint8_t separator = vm::GetShared8(vm::kListSeparator);
  const uint8_t* const base = vm::HostPtr(data);
  const uint8_t* const end = base + length;
  const uint8_t* p = base;
  for (bool first = true;; first = false) {
    const uint8_t* next = static_cast<const uint8_t*>(std::memchr(p, separator, size_t(end - p)));
    const uint8_t* pieceEnd = next ? next : end;
    const uint8_t* start = p;
    // The first piece keeps its leading blanks; later pieces lose them at both ends. With a comma
    // as separator, " a , b ," gives " a" and "b", and the end after the last comma adds no piece.
    // Bytes below 32 count as blanks too.
    if (!first)
      while (start < pieceEnd && *start <= kBlank) ++start;
    while (pieceEnd > start && pieceEnd[-1] <= kBlank) --pieceEnd;
    AddUniqueString(table, tableEnd, data + uint32_t(start - base), uint32_t(pieceEnd - start));
    if (!next) break;
    p = next + 1;
    const uint8_t* rest = p;
    while (rest < end && *rest <= kBlank) ++rest;
    if (rest == end) break;  // only blanks after the separator
  }
  return 0;
}

uint32_t TrackHighestSuffix(uint32_t data, uint32_t length) {
  const DigitSplit split = SplitTrailingDigits(data, length);
  if (split.digitCount == 0 ||
      !SameText(data, split.prefixLength, vm::GetShared32(vm::kSuffixPrefix), vm::GetShared32(vm::kSuffixPrefixLength)))
    return 0;
  const uint32_t keptLength = vm::GetShared32(vm::kHighestSuffixLength);
  // Digits are compared as text, so a long run cannot overflow. With prefix "Item", "Item10" beats
  // "Item9" by its digit count, and "Item12" then beats "Item10" by memcmp, which orders runs of
  // equal length by value. A kept length of 0 means nothing is kept yet, and the first run wins.
  bool higher = split.digitCount > keptLength;
  if (split.digitCount == keptLength)
    higher = std::memcmp(vm::HostPtr(split.digits), vm::HostPtr(vm::GetShared32(vm::kHighestSuffix)), keptLength) > 0;
  if (higher) {
    vm::SetShared32(vm::kHighestSuffix, split.digits);
    vm::SetShared32(vm::kHighestSuffixLength, split.digitCount);
  }
  return 0;
}

void ResetLineProcedures() {
  MatchKeyCounter = 0;
  clairEvent = EventRecord{};
}

}  // namespace runtime

void lib::MatchKeyPrefixValue() {
  auto [unused0, data, length, unused12, unused16] = lib::frames::MatchKeyPrefixValue::Arguments();
  lib::frames::MatchKeyPrefixValue::Return(runtime::MatchKeyPrefixValue(data, length));
}

void lib::TestLineKey() {
  auto [line, data, length, unused12, unused16] = lib::frames::TestLineKey::Arguments();
  lib::frames::TestLineKey::Return(runtime::TestLineKey(line, data, length));
}

void lib::TestLineNearest() {
  auto [line, data, length, unused12, tested] = lib::frames::TestLineNearest::Arguments();
  lib::frames::TestLineNearest::Return(runtime::TestLineNearest(line, data, length, tested));
}

void lib::CollectDistinctItems() {
  auto [unused0, data, length, unused12, unused16] = lib::frames::CollectDistinctItems::Arguments();
  lib::frames::CollectDistinctItems::Return(runtime::CollectDistinctItems(data, length));
}

void lib::TrackHighestSuffix() {
  auto [unused0, data, length, unused12, unused16] = lib::frames::TrackHighestSuffix::Arguments();
  lib::frames::TrackHighestSuffix::Return(runtime::TrackHighestSuffix(data, length));
}
