#include <gtest/gtest.h>
#include <sys/mman.h>

#include <cstdio>
#include <string>

#include "host/debugger/symbol_test_support.h"
#include "host/debugger/debug_lists.h"
#include "host/debugger/debugger.h"
#include "host/debugger/disassembler.h"
#include "host/debugger/list_view.h"
#include "host/debugger/symbol_map.h"
#include "host/text_kit.h"
#include "macshim/memory/Memory.h"
#include "support/code_builder.h"
#include "support/layers.h"
#include "vm/machine_state.h"

using namespace host;
using test::CodeBuilder;

using test::SetMap;

namespace {

Handle TextHandle(const std::string& bytes) {
  Handle h = NewHandle(Size(bytes.size()));
  std::memcpy(*h, bytes.data(), bytes.size());
  return h;
}

std::string Line(ListFormatter formatter, int32_t n) {
  ClearTypeLine();
  formatter(n);
  return TypeLine.text;
}

class DebugListsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::ResetLayers();
    std::memset(test::ImageArea(), 0, 1 << 16);
  }
  void TearDown() override {
    test::ResetLayers();
  }
  // NOPs from 0 to `size`: every 2 bytes an instruction.
  uint32_t LoadNops(uint32_t size) {
    CodeBuilder code;
    while (code.Here() < size) code.Emit("NOP");
    return code.Load();
  }
};

TEST_F(DebugListsTest, AListingRunsFromItsSymbolToTheNextAndNoFurther) {
  const uint32_t image = LoadNops(0x100);
  SetMap("FOO=1:40\rBAR=1:80\rLAST=1:F0\rLIB=1:80000003\r");
  ListBase = image + 0x40;
  BuildListing();
  ASSERT_EQ(ListLineCount, 0x20);
  EXPECT_EQ(ListLines[0x1F], image + 0x7E);
  EXPECT_EQ(ListLineFormatter, &FormatListingLine);
  EXPECT_EQ(Line(FormatListingLine, 1), "00000002:         NOP    ");
  // The last symbol of the map: one line.
  ListBase = image + 0xF0;
  BuildListing();
  EXPECT_EQ(ListLineCount, 1);
  // A base outside the image: one line, whatever lies there.
  ListBase = image + 0x200;
  BuildListing();
  EXPECT_EQ(ListLineCount, 1);
}

TEST_F(DebugListsTest, AListingStopsAtTheImageEndAndWhenAnInstructionStepsOverTheNextSymbol) {
  CodeBuilder code;
  code.Emit("NOP").Call(0x1234).Emit("NOP");  // CALL at 2..7 covers the symbol at 4
  const uint32_t image = code.Load();
  SetMap("START=1:0\rINSIDE=1:4\rBEYOND=1:1000\r");
  ListBase = image;
  BuildListing();
  EXPECT_EQ(ListLineCount, 2);
  // The next symbol lies past the end of the code: the image's end bounds the listing.
  ListBase = image + 4 + 4;
  BuildListing();
  EXPECT_EQ(ListLineCount, 1);
  EXPECT_EQ(ListLines[0], image + 8);
}

TEST_F(DebugListsTest, LocatingPCKeepsTheListingThatHoldsItOrBuildsItsRoutine) {
  const uint32_t image = LoadNops(0x100);
  SetMap("FOO=1:40\rBAR=1:80\r");
  vm::PC = image + 0x44;
  LocatePCInListing();
  EXPECT_EQ(ListBase, image + 0x40);
  EXPECT_EQ(ListLineCount, 0x20);
  // PC inside the current listing: nothing is rebuilt.
  ListBase = 0x1234;
  vm::PC = image + 0x7E;
  ShowPCListing();
  EXPECT_EQ(ListBase, 0x1234u);
  // PC below every symbol: the listing stays as it was.
  ListLineFormatter = FormatEmptyLine;
  vm::PC = image + 0x10;
  RefreshListing();
  EXPECT_EQ(ListLineCount, 0);
  EXPECT_EQ(ListLineFormatter, &FormatListingLine);
}

TEST_F(DebugListsTest, DumpLinesShowHexGroupsAndCharactersAndQuestionMarksWhereUnreadable) {
  uint8_t* pages = static_cast<uint8_t*>(mmap(nullptr, 8192, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_32BIT, -1, 0));
  ASSERT_NE(pages, MAP_FAILED);
  ASSERT_EQ(mprotect(pages + 4096, 4096, PROT_NONE), 0);
  const uint8_t bytes[16] = {0x41, 0x42, 0x00, 0xFF, 0x7F, 0x80, 0x20, 0x7E, 'a', 'b', 'c', 'd', 1, 2, 3, 4};
  std::memcpy(pages + 16, bytes, 16);
  ListBase = vm::HostAddress(pages);
  EXPECT_EQ(Line(FormatDumpLine, 1), test::Hex8(ListBase + 16) + ": 4142 00FF 7F80 207E 6162 6364 0102 0304 AB.... ~abcd....");
  // A line across the edge of readable memory.
  pages[4088] = 'Z';
  ListBase = vm::HostAddress(pages + 4088) - 16 * 3;
  EXPECT_EQ(Line(FormatDumpLine, 3),
            test::Hex8(ListBase + 48) + ": 5A00 0000 0000 0000 ???? ???? ???? ???? Z.......????????");
  // No base: address 0 and up, which cannot be read.
  ListBase = 0;
  EXPECT_EQ(Line(FormatDumpLine, 0), "00000000: ???? ???? ???? ???? ???? ???? ???? ???? ????????????????");
  munmap(pages, 8192);
}

TEST_F(DebugListsTest, TextLinesStopAtTheLineEndAndTheEndOfTheText) {
  SetListLineCount(3);
  ListText = TextHandle("one\ttab\r\nsecond\rlast");  // no NUL at the end
  const uint32_t text = vm::HostAddress(*ListText);
  ListLines[0] = text;
  ListLines[1] = text + 9;
  ListLines[2] = text + 16;
  ListLines[3] = text + 100;  // outside the text
  EXPECT_EQ(Line(FormatTextLine, 0), "one    tab");
  EXPECT_EQ(Line(FormatTextLine, 1), "second");
  EXPECT_EQ(Line(FormatTextLine, 2), "last");
  EXPECT_EQ(Line(FormatTextLine, 3), "");
  EXPECT_EQ(Line(FormatTextLine, -1), "");
  // Lines that end at a lone LF (command output) end where the next line begins.
  SetListLineCount(3);
  ListText = TextHandle(std::string("ab\ncd\nef\0", 9));
  for (int32_t i = 0; i < 3; ++i) ListLines[i] = vm::HostAddress(*ListText) + 3 * uint32_t(i);
  EXPECT_EQ(Line(FormatTextLine, 0), "ab");
  EXPECT_EQ(Line(FormatTextLine, 1), "cd");
  EXPECT_EQ(Line(FormatTextLine, 2), "ef");
  // A new list disposes the old text unless the caller keeps the one it has just put in place.
  SetListLineCount(2, true);
  EXPECT_NE(ListText, nullptr);
  EXPECT_EQ(ListLineCount, 2);
  SetListLineCount(9000);
  EXPECT_EQ(ListText, nullptr);
  EXPECT_EQ(ListLineCount, kListLineCapacity);
  EXPECT_EQ(ListLinesSet, kListLineCapacity);
  EXPECT_EQ(ListTop, 0);
}

TEST_F(DebugListsTest, BreakpointAndStackCrawlLinesNameSymbolsWithOffsets) {
  const uint32_t image = LoadNops(0x40);
  SetMap("FOO=1:10\r");
  AddBreakpoint(image + 0x20);
  AddBreakpoint(image + 0x10);
  AddBreakpoint(image + 0x10 + 0x12345);
  AddBreakpoint(image);  // below every symbol
  EXPECT_EQ(Line(FormatBreakpointLine, 0), "FOO+0x00010");
  EXPECT_EQ(Line(FormatBreakpointLine, 1), "FOO");
  EXPECT_EQ(Line(FormatBreakpointLine, 2), "FOO+0x00012345");
  EXPECT_EQ(Line(FormatBreakpointLine, 3), "");
  EXPECT_EQ(Line(FormatBreakpointLine, 4), "");
  // As "reset" leaves it: one frame, no return address.
  StackCrawlDepth = 2;
  StackCrawl[0] = {image + 0x20, 0, 0, 0};
  StackCrawl[1] = {image + 4, image + 0x10, 0, 0};
  EXPECT_EQ(Line(FormatStackCrawlLine, 0), "FOO+0x0010");
  EXPECT_EQ(Line(FormatStackCrawlLine, 1), "0x" + test::Hex8(image + 4) + " called from FOO");
  EXPECT_EQ(Line(FormatStackCrawlLine, 2), "");
  StackCrawlDepth = 100000;  // beyond the table: only its 500 frames are shown
  EXPECT_EQ(Line(FormatStackCrawlLine, 500), "");
}

TEST_F(DebugListsTest, TraceAndCallbackLogLinesShowAddressSymbolAndCode) {
  const uint32_t image = LoadNops(0x40);
  // An all-zero trace: no symbol lies at or below address 0.
  for (int32_t n : {0, 1, 1023}) EXPECT_EQ(Line(FormatInstructionLogLine, n), "00000000 ");
  SetMap("FOO=1:10\r");
  const uint32_t offsets[] = {0x12, 0x40, 0x1000, 0x4};
  ListText = TextHandle(std::string(reinterpret_cast<const char*>(offsets), sizeof offsets));
  SetListLineCount(4, true);
  EXPECT_EQ(Line(FormatCallbackLogLine, 0), test::Hex8(image + 0x12) + " FOO+0002    " + test::Hex8(image + 0x12) + ": NOP ");
  // The image's end itself still counts as code; beyond it no disassembly is shown.
  EXPECT_EQ(Line(FormatCallbackLogLine, 1), test::Hex8(image + 0x40) + " FOO+0030    " + test::Hex8(image + 0x40) + ": NOP ");
  EXPECT_EQ(Line(FormatCallbackLogLine, 2), test::Hex8(image + 0x1000) + " FOO+0FF0    ");
  EXPECT_EQ(Line(FormatCallbackLogLine, 3), test::Hex8(image + 4) + " ");
  EXPECT_EQ(Line(FormatCallbackLogLine, 4), "");  // past the file
}

}  // namespace
