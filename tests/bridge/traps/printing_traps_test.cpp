// The printing traps on the VM stack: where each slot of the lock-flag frames is read, the reports that
// pop and leave the result slot, the classic calls that report or do nothing, and a whole print job
// through the traps: objects made, the print dialog's accepted Boolean, two pages, a PDF.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "bridge/traps/trap_table.h"
#include "macshim/dialogs/DialogsTest.h"
#include "macshim/printing/Printing.h"
#include "macshim/quickdraw/Quickdraw.h"
#include "macshim/quickdraw/Screen.h"
#include "support/temporary_folder.h"
#include "vm/machine_state.h"

namespace {

constexpr int kPrintDefault = 526, kPrOpen = 539;
constexpr int kPMCreateSession = 790, kPMCreatePageFormat = 791, kPMCreatePrintSettings = 794;
constexpr int kPMSetOrientation = 813, kPMSetFirstPage = 819, kPMGetFirstPage = 818, kPMGetPageRange = 822;
constexpr int kBeginDocument = 824, kEndDocument = 825, kBeginPage = 826, kEndPage = 827, kPrintDialog = 829;
constexpr uint32_t kSentinel = 0xA5A5A5A5;

// Machine memory is static: the object code sees only addresses inside its window.
alignas(16) uint8_t stack[1024];
uint32_t cells[4];   // where the create calls put their references
uint32_t pageCell;   // PMGetFirstPage's answer
Boolean acceptedCell;

class PrintingTraps : public ::testing::Test {
 protected:
  void SetUp() override {
    vm::ResetMachine();
    bridge::ResetBridge();
    macshim::ResetDialogs();
    macshim::SetAlertEcho(false);
    macshim::ResetQuickDraw();
    macshim::ResetPrinting();
    macshim::SetPrintOutput({folder.path().string(), "", ""});
    std::memset(stack, 0xCC, sizeof stack);
    vm::SP = top = vm::HostAddress(stack + sizeof stack - 64);
  }
  void TearDown() override {
    macshim::ResetPrinting();
    macshim::ResetQuickDraw();
    macshim::ResetDialogs();
    bridge::ResetBridge();
  }

  // Pushes the 4-byte result slot (a sentinel) and the slots; runs the trap, checks that it popped
  // `pop` bytes, and returns the result slot.
  int32_t Call(int trap, std::initializer_list<std::pair<uint32_t, int>> slots, uint32_t pop) {
    vm::SP -= 4;
    vm::Write32(vm::SP, kSentinel);
    for (auto [value, size] : slots) size == 4 ? vm::Push32(value) : vm::Push16(uint16_t(value));
    const uint32_t entry = vm::SP;
    bridge::TrapHandlers[trap]();
    EXPECT_EQ(vm::SP, entry + pop) << "trap " << trap;
    const int32_t result = int32_t(vm::Read32(vm::SP));
    vm::SP += 4;
    EXPECT_EQ(vm::SP, top);
    return result;
  }
  uint32_t Make(int trap, int cell) {
    EXPECT_EQ(Call(trap, {{vm::HostAddress(&cells[cell]), 4}}, 4), noErr);
    return cells[cell];
  }

  testsupport::TemporaryFolder folder;
  uint32_t top = 0;
};

TEST_F(PrintingTraps, SetFirstPageReadsTheLockByteThePageAndTheSettingsWhereTheFrameSays) {
  const uint32_t settings = Make(kPMCreatePrintSettings, 0);
  // settings at SP+6, page at SP+2, the lock in the lower byte of SP+0 (its upper byte is noise).
  EXPECT_EQ(Call(kPMSetFirstPage, {{settings, 4}, {12, 4}, {0xEE01, 2}}, 10), noErr);
  const macshim::PrintSettingsData* data = macshim::PrintSettingsContents(reinterpret_cast<PMPrintSettings>(settings));
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(data->firstPage, 12u);
  EXPECT_TRUE(data->firstPageLocked);
  EXPECT_EQ(Call(kPMSetFirstPage, {{settings, 4}, {3, 4}, {0x0100, 2}}, 10), noErr);
  EXPECT_FALSE(data->firstPageLocked) << "only the lower byte counts";
  EXPECT_EQ(Call(kPMGetFirstPage, {{settings, 4}, {vm::HostAddress(&pageCell), 4}}, 8), noErr);
  EXPECT_EQ(pageCell, 3u);
  // A status other than success lands in the same slot.
  EXPECT_EQ(Call(kPMSetFirstPage, {{settings, 4}, {0, 4}, {0, 2}}, 10), kPMValueOutOfRange);

  // PMSetOrientation: the page format, the 16-bit orientation, the lock byte.
  const uint32_t format = Make(kPMCreatePageFormat, 1);
  EXPECT_EQ(Call(kPMSetOrientation, {{format, 4}, {kPMLandscape, 2}, {0x7701, 2}}, 8), noErr);
  const macshim::PageFormatData* f = macshim::PageFormatContents(reinterpret_cast<PMPageFormat>(format));
  EXPECT_EQ(f->orientation, kPMLandscape);
  EXPECT_TRUE(f->orientationLocked);
}

TEST_F(PrintingTraps, ReportsPopTheirBytesAndClassicCallsReportOrDoNothing) {
  // PMGetPageRange: the alert, 12 bytes popped, the caller's result slot untouched.
  vm::SP -= 4;
  vm::Write32(vm::SP, kSentinel);
  for (int i = 0; i < 3; ++i) vm::Push32(0x1000u + i);
  bridge::TrapHandlers[kPMGetPageRange]();
  EXPECT_EQ(vm::SP, top - 4);
  EXPECT_EQ(vm::Read32(vm::SP), kSentinel);
  ASSERT_EQ(macshim::RecordedAlerts().size(), 1u);
  EXPECT_EQ(macshim::RecordedAlerts()[0].params[0], "PMGetPageRange");
  vm::SP = top;

  // PrOpen: the alert, nothing popped; PrintDefault: nothing at all, the record handle stays.
  macshim::ClearRecordedAlerts();
  vm::Push32(0x12345678);
  const uint32_t entry = vm::SP;
  bridge::TrapHandlers[kPrOpen]();
  EXPECT_EQ(vm::SP, entry);
  ASSERT_EQ(macshim::RecordedAlerts().size(), 1u);
  EXPECT_EQ(macshim::RecordedAlerts()[0].params[0], "PrOpen");
  macshim::ClearRecordedAlerts();
  bridge::TrapHandlers[kPrintDefault]();
  EXPECT_EQ(vm::SP, entry);
  EXPECT_EQ(vm::Read32(vm::SP), 0x12345678u);
  EXPECT_TRUE(macshim::RecordedAlerts().empty());
}

TEST_F(PrintingTraps, AJobThroughTheTrapsPrintsTwoPages) {
  const uint32_t session = Make(kPMCreateSession, 0);
  const uint32_t format = Make(kPMCreatePageFormat, 1);
  const uint32_t settings = Make(kPMCreatePrintSettings, 2);
  EXPECT_NE(session, 0u);

  // The scripted print dialog sets the accepted Boolean, both ways.
  macshim::QueuePrintDialogAnswer({false, 0, 0, 0, 0});
  acceptedCell = 0xEE;
  EXPECT_EQ(Call(kPrintDialog, {{session, 4}, {settings, 4}, {format, 4}, {vm::HostAddress(&acceptedCell), 4}}, 16),
            noErr);
  EXPECT_EQ(acceptedCell, 0);
  EXPECT_EQ(Call(kPrintDialog, {{session, 4}, {settings, 4}, {format, 4}, {vm::HostAddress(&acceptedCell), 4}}, 16),
            noErr);
  EXPECT_EQ(acceptedCell, 1);

  EXPECT_EQ(Call(kBeginDocument, {{session, 4}, {settings, 4}, {format, 4}}, 12), noErr);
  for (int page = 0; page < 2; ++page) {
    EXPECT_EQ(Call(kBeginPage, {{session, 4}, {format, 4}, {0, 4}}, 12), noErr);
    const Rect r{SInt16(10 + 100 * page), 10, SInt16(60 + 100 * page), 60};
    PaintRect(&r);
    EXPECT_EQ(Call(kEndPage, {{session, 4}}, 4), noErr);
  }
  EXPECT_EQ(Call(kEndDocument, {{session, 4}}, 4), noErr);
  ASSERT_EQ(macshim::PrintedDocuments().size(), 1u);
  EXPECT_EQ(macshim::PrintedDocuments()[0].pages.size(), 2u);
  EXPECT_TRUE(std::filesystem::exists(folder.File("Untitled.pdf")));
  // A reference the traps never made is refused, not followed.
  EXPECT_EQ(Call(kEndDocument, {{vm::HostAddress(stack), 4}}, 4), kPMInvalidPrintSession);
}

}  // namespace
