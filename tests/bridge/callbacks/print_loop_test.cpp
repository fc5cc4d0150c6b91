// The print loop: hook 27 draws each page from the settings' first page to the smaller of their last
// page and the caller's, the pages become a PDF, the first error stops the loop and is returned, and
// the page format goes back to 72 dpi whatever happened. Hook 27 here names a library routine that
// stands for the object code's: it records its arguments, draws a square on the page at a place of the
// page's number, and removes its arguments.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "bridge/callbacks/callback_bodies.h"
#include "macshim/printing/Printing.h"
#include "macshim/quickdraw/Screen.h"
#include "support/layers.h"
#include "support/programs.h"
#include "support/temporary_folder.h"
#include "vm/native_dispatch.h"
#include "vm/shared_variables.h"
#include "win/debug_output.h"

namespace {

alignas(16) uint8_t stack[1024];
uint32_t hookTable[32];

struct PageCall {
  uint32_t port;
  uint32_t page;
  bool portIsCurrent;
};
std::vector<PageCall> pages;
PMPrintSession cancelSession = nullptr;  // a session the routine cancels at page 2
constexpr int kPageRoutine = 100;

void PageRoutine() {
  const uint32_t page = vm::StackWord(0), port = vm::StackWord(4);
  GuestPtr<GrafPort> current = nullptr;
  GetPort(&current);
  pages.push_back({port, page, current.bits() == port});
  const Rect square{0, SInt16(100 * page), 100, SInt16(100 * page + 80)};
  PaintRect(&square);
  if (cancelSession && page == 2) PMSessionSetError(cancelSession, kPMCancel);
  vm::SP += 8;
}

class PrintLoop : public ::testing::Test {
 protected:
  void SetUp() override {
    test::ResetLayers();
    vm::ResetNativeDispatch();
    pages.clear();
    cancelSession = nullptr;
    vm::InstallLibHandler(kPageRoutine, PageRoutine);
    std::memset(hookTable, 0, sizeof hookTable);
    hookTable[27] = 0x80000000u | kPageRoutine;
    vm::SetShared32(vm::kVMHookTableAddress, GuestAddress(hookTable));
    vm::SP = top = GuestAddress(stack + sizeof stack - 64);
    macshim::SetPrintOutput({folder.path().string(), "", ""});
    ASSERT_EQ(PMCreateSession(&session), noErr);
    ASSERT_EQ(PMCreatePageFormat(&format), noErr);
    ASSERT_EQ(PMCreatePrintSettings(&settings), noErr);
    macshim::SetPrintSettingsJobName(settings, "Pages");
    const PMResolution fine{300, 300};
    ASSERT_EQ(PMSetResolution(format, &fine), noErr);
    win::ClearRecordedDebugOutput();
    win::RecordDebugOutput(true);
  }
  void TearDown() override {
    win::RecordDebugOutput(false);
    vm::ResetNativeDispatch();
    test::ResetLayers();
  }

  void SetRange(UInt32 first, UInt32 last) {
    ASSERT_EQ(PMSetFirstPage(settings, first, false), noErr);
    ASSERT_EQ(PMSetLastPage(settings, last, false), noErr);
  }
  int32_t Run(uint32_t last) { return bridge::RunPrintLoop(session, settings, format, last); }
  std::vector<uint32_t> PageNumbers() const {
    std::vector<uint32_t> numbers;
    for (const PageCall& call : pages) numbers.push_back(call.page);
    return numbers;
  }
  double Resolution() const {
    PMResolution resolution{};
    PMGetResolution(format, &resolution);
    return resolution.hRes;
  }

  testsupport::TemporaryFolder folder;
  uint32_t top = 0;
  GuestPtr<OpaquePMPrintSession> session = nullptr;
  GuestPtr<OpaquePMPageFormat> format = nullptr;
  GuestPtr<OpaquePMPrintSettings> settings = nullptr;
};

TEST_F(PrintLoop, PagesOneToFiveWithALastPageOfThreePrintThreePagesThroughHook27) {
  SetRange(1, 5);
  EXPECT_EQ(Run(3), noErr);
  EXPECT_EQ(PageNumbers(), (std::vector<uint32_t>{1, 2, 3}));
  EXPECT_EQ(vm::SP, top);
  for (const PageCall& call : pages) EXPECT_TRUE(call.portIsCurrent) << "page " << call.page;
  UInt32 last = 0;
  PMGetLastPage(settings, &last);
  EXPECT_EQ(last, 3u);
  EXPECT_EQ(Resolution(), 72);

  ASSERT_EQ(macshim::PrintedDocuments().size(), 1u);
  const std::string pdf = macshim::PrintedDocuments()[0].path;
  EXPECT_EQ(macshim::PrintedDocuments()[0].pages.size(), 3u);
  const std::string prefix = folder.File("page");
  ASSERT_TRUE(testsupport::RunProgram({"pdftoppm", "-r", "72", "-png", pdf, prefix}));
  for (int n = 1; n <= 4; ++n) {
    macshim::PngImage image;
    const bool read = macshim::ReadPng((prefix + "-" + std::to_string(n) + ".png").c_str(), &image);
    ASSERT_EQ(read, n <= 3) << "a three-page document";
    if (!read) break;
    // Each page has its own square, drawn at 300 dpi: the printable area starts a quarter inch in.
    for (int k = 1; k <= 3; ++k)
      EXPECT_EQ(image.At(18 + 24 * k + 10, 18 + 12), k == n ? 0x000000u : 0xFFFFFFu) << "page " << n << ", square " << k;
  }
}

TEST_F(PrintLoop, TheSettingsLastPageStandsWhenItIsTheSmaller) {
  SetRange(2, 4);
  EXPECT_EQ(Run(10), noErr);
  EXPECT_EQ(PageNumbers(), (std::vector<uint32_t>{2, 3, 4}));
}

TEST_F(PrintLoop, ASessionErrorStopsTheLoopAndIsTheResult) {
  // "Every page" with a caller's last page of "every page" as well: only the session's error ends it.
  cancelSession = session;
  SetRange(1, kPMPrintAllPages);
  EXPECT_EQ(Run(kPMPrintAllPages), kPMCancel);
  EXPECT_EQ(PageNumbers(), (std::vector<uint32_t>{1, 2}));
  EXPECT_TRUE(macshim::PrintedDocuments().empty()) << "the cancelled document is dropped";
  EXPECT_EQ(Resolution(), 72);
}

TEST_F(PrintLoop, AFailureBeforeThePagesIsReturnedAndTheResolutionIsStillReset) {
  // An open document makes the second begin fail.
  ASSERT_EQ(PMSessionBeginDocument(session, settings, format), noErr);
  EXPECT_NE(Run(3), noErr);
  EXPECT_TRUE(pages.empty());
  EXPECT_EQ(Resolution(), 72);
  EXPECT_EQ(vm::SP, top);

  // Settings that are no print settings fail the first step.
  const PMResolution fine{300, 300};
  PMSetResolution(format, &fine);
  EXPECT_EQ(bridge::RunPrintLoop(session, format, format, 3), kPMInvalidPrintSettings);
  EXPECT_EQ(Resolution(), 72);
}

TEST_F(PrintLoop, WithoutTheObjectCodesHookTableThePagesStayBlank) {
  vm::SetShared32(vm::kVMHookTableAddress, 0);
  SetRange(1, 2);
  EXPECT_EQ(Run(2), noErr);
  EXPECT_TRUE(pages.empty());
  EXPECT_EQ(vm::SP, top);
  ASSERT_EQ(macshim::PrintedDocuments().size(), 1u);
  EXPECT_EQ(macshim::PrintedDocuments()[0].pages.size(), 2u);
  EXPECT_EQ(win::RecordedDebugOutput().size(), 2u) << "each blank page is traced";
}

}  // namespace
