// The callbacks whose bodies are still first forms (host services, font menus and trampolines to come):
// each notes its call with the arguments its frame read, writes one trace naming itself, and answers its
// contract's failure value.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "bridge/callbacks/callback_fixture.h"
#include "bridge/callbacks/callback_table.h"
#include "services/pending_calls.h"
#include "win/debug_output.h"

namespace {

using bridge::CallbackTable;
using vm::SlotKind;
using bridge_test::Long;

class CallbackFirstForms : public bridge_test::CallbackTest {};

// The callbacks whose body is a first form.
// (None left: every callback has its body. A routine built later in steps lists its callbacks here.)
const std::vector<int> kFirstForms = {};
// Their failure values where not 0 (nil, nothing chosen, no bytes, no drive).
const std::map<int, int32_t> kFailures = {};

// Values the first forms never dereference: they only note them.
uint32_t SlotValue(SlotKind kind, int i) { return kind == SlotKind::L ? 0x01020300u + uint32_t(i) : 0x8000u + uint32_t(i); }
int64_t ReadAs(SlotKind kind, uint32_t value) {
  switch (kind) {
    case SlotKind::B: return value & 0xFF;
    case SlotKind::U: return (value >> 8) & 0xFF;
    default: return value;
  }
}

TEST_F(CallbackFirstForms, NoteTheirCallTraceOnceAndAnswerFailure) {
  for (int n : kFirstForms) {
    const bridge::CallbackInfo& row = CallbackTable[n];
    SCOPED_TRACE(std::to_string(n) + " " + row.name);
    std::vector<bridge_test::Slot> arguments;
    for (int i = 0; i < row.frame.slotCount; ++i)
      arguments.push_back({row.frame.slots[i] == SlotKind::L ? 4u : 2u, SlotValue(row.frame.slots[i], i)});
    services::ClearPendingCalls();
    win::ClearRecordedDebugOutput();
    const uint32_t result = Call(n, arguments);
    ASSERT_EQ(services::PendingCalls().size(), 1u);
    const services::PendingCall& call = services::PendingCalls()[0];
    EXPECT_STREQ(call.routine, row.body);
    ASSERT_EQ(call.arguments.size(), size_t(row.frame.slotCount));
    for (int i = 0; i < row.frame.slotCount; ++i) {
      // Signed 16-bit parameters see the slot's value sign-extended; compare within 16 bits for those.
      const uint64_t mask = row.frame.slots[i] == SlotKind::L ? 0xFFFFFFFFu : 0xFFFFu;
      EXPECT_EQ(uint64_t(call.arguments[i]) & mask, uint64_t(ReadAs(row.frame.slots[i], arguments[i].second)) & mask)
          << "argument " << i;
    }
    const auto failure = kFailures.find(n);
    const int32_t expected = failure == kFailures.end() ? 0 : failure->second;
    if (row.frame.resultSize == 4) {
      EXPECT_EQ(int32_t(result), expected);
    } else if (row.frame.resultSize == 2) {
      EXPECT_EQ(int16_t(result), expected);
    }
    // One trace naming the routine on its first call, none on the next.
    ASSERT_EQ(win::RecordedDebugOutput().size(), 1u);
    EXPECT_NE(win::RecordedDebugOutput()[0].find(std::string(row.body) + " is not built yet"), std::string::npos);
    win::ClearRecordedDebugOutput();
    Call(n, arguments);
    EXPECT_TRUE(win::RecordedDebugOutput().empty());
  }
}

// The mail failure text is an address the object code reads: an empty string before any send.
TEST_F(CallbackFirstForms, AnswersThatAreTexts) {
  const uint32_t mailError = Call(144, {});
  ASSERT_NE(mailError, 0u);
  EXPECT_EQ(*vm::HostPtr(mailError), 0);  // length 0
}

// With recording off (the program's case) nothing is kept, however often a first form runs.
TEST_F(CallbackFirstForms, KeepNothingWhileRecordingIsOff) {
  services::RecordPendingCalls(false);
  win::ClearRecordedDebugOutput();
  for (int i = 0; i < 3; ++i) services::NotePending("SomeRoutine", i, &i);
  EXPECT_TRUE(services::PendingCalls().empty());
  ASSERT_EQ(win::RecordedDebugOutput().size(), 1u);
  EXPECT_NE(win::RecordedDebugOutput()[0].find("SomeRoutine is not built yet"), std::string::npos);
}

}  // namespace
