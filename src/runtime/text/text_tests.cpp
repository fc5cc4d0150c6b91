/*
 * Each routine is a plain function in the namespace plus a lib:: wrapper that carries its values
 * from and to the caller's frame or registers. The blank-skipping ones share SkipBlanks, which
 * takes bytes up to 32 as blank and treats the end as exclusive. Limits and targets come from
 * shared variables, so the same text can give another answer once those change.
 */
#include "runtime/text/text_tests.h"

#include "runtime/library_table.h"
#include "vm/shared_variables.h"

namespace runtime {

namespace {

constexpr uint8_t kBlank = 32;
constexpr uint8_t kOpenGuillemet = 199;
constexpr uint8_t kCloseGuillemet = 200;

bool IsNumberChar(uint8_t c) { return (c >= '0' && c <= '9') || c == '-' || c == '.' || c == 'E'; }

// A text of blanks only gives end, which callers see as an empty rest.
uint32_t SkipBlanks(uint32_t p, uint32_t end) {
  while (p < end && vm::Read8(p) <= kBlank) ++p;
  return p;
}

}  // namespace

uint32_t TestByteAbove(uint32_t record) {
  const uint32_t offset = vm::GetShared32(vm::kTestOffset);
  // Offset 0 switches the test off, so a record's first byte is never tested.
  if (offset == 0) return 0;
  return vm::Read8(record + offset) > vm::GetShared8(vm::kTestLimit) ? 0xFFFFFFFFu : 0;
}

uint32_t CountNumberChars(uint32_t text, uint32_t length) {
  const uint8_t* bytes = vm::HostPtr(text);
  uint32_t count = 0;
  for (uint32_t i = 0; i < length; ++i) count += IsNumberChar(bytes[i]);
  return count;
}

uint32_t TestTrimmedTextEquals(uint32_t text, uint32_t length, uint32_t value) {
  const uint32_t start = SkipBlanks(text, text + length);
  const uint32_t targetLength = vm::GetShared32(vm::kTargetTextLength);
  // Trailing blanks still count: against a target of length 2, two blanks and "AB" go on to the
  // comparison, while "AB" and one blank fails here.
  if (text + length - start != targetLength) return 0;
  const bool keepControls = vm::GetShared32(vm::kKeepControlChars) != 0;
  // With the flag clear, a tab (9) equals a space. SkipBlanks ignores the flag, so leading control
  // characters are dropped either way.
  auto normal = [keepControls](uint8_t c) { return !keepControls && c <= kBlank ? kBlank : c; };
  const uint8_t* bytes = vm::HostPtr(start);
  const uint8_t* target = vm::HostPtr(vm::GetShared32(vm::kTargetText));
  for (uint32_t i = 0; i < targetLength; ++i)
    if (normal(bytes[i]) != normal(target[i])) return 0;
  vm::SetShared32(vm::kMatchedValue, value);
  return 1;
}

NameEquals ParseNameEquals(uint32_t text, uint32_t end) {
  const NameEquals failed{false, 0, 0, 0};
  uint32_t p = SkipBlanks(text, end);
  if (p >= end) return failed;
  uint32_t nameStart, nameEnd;
  if (vm::Read8(p) == kOpenGuillemet) {
    nameStart = nameEnd = p + 1;
    while (nameEnd < end && vm::Read8(nameEnd) != kCloseGuillemet) ++nameEnd;
    if (nameEnd >= end) return failed;
    p = nameEnd + 1;
  } else {
    nameStart = p;
    while (p < end && vm::Read8(p) > kBlank && vm::Read8(p) != '=') ++p;
    nameEnd = p;
    // A text starting with '=' fails here, but an empty name between guillemets passes with
    // nameStart equal to nameEnd.
    if (nameEnd == nameStart) return failed;
  }
  p = SkipBlanks(p, end);
  // With "A = 5" at 100 to 104 and end 105, the name is [100, 101) and value is 103, so the blank
  // before the 5 stays in the value.
  if (p >= end || vm::Read8(p) != '=' || p + 1 >= end) return failed;
  return {true, nameStart, nameEnd, p + 1};
}

}  // namespace runtime

void lib::TestByteAbove() {
  auto [record] = lib::frames::TestByteAbove::Arguments();
  lib::frames::TestByteAbove::Return(runtime::TestByteAbove(record));
}

void lib::CountNumberChars() {
  auto [length, text] = lib::frames::CountNumberChars::Arguments();
  lib::frames::CountNumberChars::Return(runtime::CountNumberChars(text, length));
}

void lib::TestTrimmedTextEquals() {
  auto [unused, length, text, value] = lib::frames::TestTrimmedTextEquals::Arguments();
  lib::frames::TestTrimmedTextEquals::Return(runtime::TestTrimmedTextEquals(text, length, value));
}

// Every failure leaves R0 = 0 and R1, R2 as they were.
void lib::ParseNameEquals() {
  // R2 brings the text in and takes the value's address out on success.
  const runtime::NameEquals parsed = runtime::ParseNameEquals(vm::RegisterFile[2], vm::RegisterFile[4]);
  vm::RegisterFile[0] = 0;
  if (!parsed.found) return;
  vm::RegisterFile[0] = parsed.nameStart;
  vm::RegisterFile[1] = parsed.nameEnd;
  vm::RegisterFile[2] = parsed.value;
}
