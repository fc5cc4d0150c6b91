#include <gtest/gtest.h>

#include <string>

#include "host/debugger/debug_log.h"
#include "host/debugger/symbol_map.h"
#include "host/text_kit.h"
#include "macshim/dialogs/DialogsTest.h"
#include "macshim/memory/Memory.h"
#include "support/layers.h"
#include "vm/machine_state.h"
#include "win/debug_output.h"

using namespace host;

namespace {

std::string EntryText(int32_t slot) {
  Handle h = BUGLOG[slot];
  if (!h) return "<nil>";
  // The first 4 bytes of an entry are not text and are skipped. The length comes from the handle
  // size, so the text needs no terminating NUL.
  return std::string(*h + 4, size_t(GetHandleSize(h) - 4));
}

class DebugLogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::ResetLayers();
  }
  void TearDown() override {
    test::ResetLayers();
  }
};

TEST_F(DebugLogTest, EntriesGrowUntilTheNextStringStartsOne) {
  BugLogXString(reinterpret_cast<const unsigned char*>("\x03one"));
  EXPECT_EQ(BugLogIndex, 0);  // the first entry ever goes to slot 0
  BugLogDecimal(0);
  BugLogText(" ", 1);
  BugLogDecimal(4294967295u);
  BugLogHex(0x1F, 1);
  BugLogHex(0x1F, 2);
  BugLogHex(0xABCDEF12, 9);  // counts beyond 4 bytes are clamped
  // In order: "one", "0", " ", "4294967295", "1F" from 1 byte, "001F" from 2 bytes, then all 8
  // digits of the clamped value.
  EXPECT_EQ(EntryText(0), "one0 42949672951F001FABCDEF12");
  BugLogString(reinterpret_cast<const unsigned char*>("\x03two"));
  EXPECT_EQ(BugLogIndex, 1);
  FormatBugLogLine(0);
  // With no symbol to name, a line opens with 8 hex digits and a space, so the text starts at
  // column 9.
  EXPECT_EQ(std::string(TypeLine.text).substr(9), "two");  // listed newest first
  ClearTypeLine();
  FormatBugLogLine(1);
  EXPECT_EQ(std::string(TypeLine.text).substr(9), "one0 42949672951F001FABCDEF12");
  ClearTypeLine();
  FormatBugLogLine(2);  // an empty slot leaves the line alone
  EXPECT_STREQ(TypeLine.text, "");

  ZapBugLog();
  EXPECT_EQ(BUGLOG[1], nullptr);
  // The literal is split because "a" is a hex digit and would otherwise be read as part of the
  // \x05 escape.
  BugLogString(reinterpret_cast<const unsigned char*>("\x05" "after"));
  EXPECT_EQ(BugLogIndex, 1);  // an emptied log reuses the current index
  EXPECT_EQ(EntryText(1), "after");
}

TEST_F(DebugLogTest, RingReusesTheOldestSlot) {
  // Fills slots 0 to kBugLogSize - 1, so the next entry has to wrap to slot 0 and replace only
  // that one.
  for (int i = 0; i < kBugLogSize; ++i) BugLogString(reinterpret_cast<const unsigned char*>("\x03old"));
  EXPECT_EQ(BugLogIndex, kBugLogSize - 1);
  BugLogString(reinterpret_cast<const unsigned char*>("\x03new"));
  EXPECT_EQ(BugLogIndex, 0);
  EXPECT_EQ(EntryText(0), "new");
  EXPECT_EQ(EntryText(1), "old");
}

TEST_F(DebugLogTest, LinesNameTheSymbolWhereTheEntryStarted) {
  static char image[0x100];
  vm::ObjectCodeStart = vm::HostAddress(image);
  const char map[] = "FOO=1:10\r";
  Handle h = NewHandle(sizeof map);
  std::memcpy(*h, map, sizeof map);
  SetSymbolMap(h);
  // PC moves on before anything is formatted, so the lines below come out right only if an entry
  // keeps the PC it began at.
  vm::PC = vm::ObjectCodeStart + 0x10 + 0x20;
  BugLogString(reinterpret_cast<const unsigned char*>("\x05hello"));
  vm::PC = vm::ObjectCodeStart + 0x10 + 0x12345;
  BugLogString(reinterpret_cast<const unsigned char*>("\x03" "far"));
  vm::PC = 0x1234;  // below the image: no symbol
  BugLogString(reinterpret_cast<const unsigned char*>("\x04" "bare"));
  FormatBugLogLine(2);
  EXPECT_STREQ(TypeLine.text, "FOO+0020     hello");
  ClearTypeLine();
  FormatBugLogLine(1);
  EXPECT_STREQ(TypeLine.text, "FOO+00012345 far");  // offsets keep their full width
  ClearTypeLine();
  FormatBugLogLine(0);
  EXPECT_STREQ(TypeLine.text, "00001234 bare");
}

TEST_F(DebugLogTest, EchoWritesPlainLines) {
  win::ClearRecordedDebugOutput();
  win::RecordDebugOutput(true);
  // Logged before ConsoleEcho is set, so it adds nothing to the three recorded lines. The percent
  // sign shows that text is not treated as a format string.
  BugLogString(reinterpret_cast<const unsigned char*>("\x03" "50%"));
  ConsoleEcho = 1;
  BugLogString(reinterpret_cast<const unsigned char*>("\x03" "50%"));
  BugLogHex(0xAB, 1);
  win::RecordDebugOutput(false);
  const auto& lines = win::RecordedDebugOutput();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], "BUGLOG >>>\r\n");
  EXPECT_EQ(lines[1], "50%\r\n");
  EXPECT_EQ(lines[2], "AB\r\n");
}

TEST_F(DebugLogTest, EventLogKeepsNullEventsOnlyUntilTheNext) {
  LoggedEvent null{0, 0, 1, {0, 0}, 0}, key{3, 0x0161, 2, {0, 0}, 0}, activate{8, 0x4000, 3, {0, 0}, 1},
      deactivate{8, 0x4000, 4, {0, 0}, 0}, other{15, 7, 5, {0, 0}, 0};
  RecordEventLog(&null);
  // A null event leaves the index where it was, so the key event takes slot 0 and moves the index
  // to 1.
  EXPECT_EQ(EventLogIndex, 0);
  RecordEventLog(&key);
  EXPECT_EQ(EventLogIndex, 1);
  FormatEventLogLine(0);
  EXPECT_STREQ(TypeLine.text, "0003 00000161 keyDown");
  RecordEventLog(&activate);
  RecordEventLog(&deactivate);
  RecordEventLog(&other);
  // Newest first. Code 15 has no name here and ends in a bare space; the last field, 1 or 0,
  // separates activate from deactivate.
  const char* expected[] = {"000F 00000007 ", "0008 00004000 deActivateEvent", "0008 00004000 activateEvent"};
  for (int n = 0; n < 3; ++n) {
    ClearTypeLine();
    FormatEventLogLine(n);
    EXPECT_STREQ(TypeLine.text, expected[n]);
  }
  for (int i = 0; i < 40; ++i) RecordEventLog(&key);
  // Five events were recorded earlier, but the null one did not advance the index: 4 + 40 = 44,
  // and 44 % 32 = 12.
  EXPECT_EQ(EventLogIndex, (5 + 40 - 1) % 32);
}

TEST_F(DebugLogTest, AlertsShowTheirTextInAlert500) {
  macshim::ResetDialogs();
  macshim::SetAlertEcho(false);
  ShowStringAlert(reinterpret_cast<const unsigned char*>("\x05Hello"));
  ASSERT_EQ(macshim::RecordedAlerts().size(), 1u);
  EXPECT_EQ(macshim::RecordedAlerts()[0].alertID, 500);
  EXPECT_EQ(macshim::RecordedAlerts()[0].params[0], "Hello");
  for (int i = 0; i < 200; ++i) AppendTypeChar('a' + i % 26);
  ShowTypeLineAlert();
  ASSERT_EQ(macshim::RecordedAlerts().size(), 2u);
  // Of the 200 letters appended, the alert shows the first 100: three alphabets and "a" to "v".
  // The first operand takes zero characters, so the literal alone is compared.
  EXPECT_EQ(macshim::RecordedAlerts()[1].params[0], std::string(TypeLine.text, 0) + std::string(
      "abcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuv"));
  EXPECT_EQ(TypeLine.length, 0);
  macshim::ResetDialogs();
}

}  // namespace
