// The page loop: pages drawn through QuickDraw come out as a real PDF (read back with poppler's
// pdftoppm and pdftotext), as vector drawing and text where the calls allow and as the page's pixels
// otherwise; documents land in the folder, in the file the settings name, or at the spooler (run from
// an argument vector); failed, dropped and out-of-order loops leave nothing behind.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "macshim/fonts/Fonts.h"
#include "macshim/fonts/QuickDrawText.h"
#include "macshim/printing/Printing.h"
#include "macshim/quickdraw/Quickdraw.h"
#include "macshim/quickdraw/Screen.h"
#include "support/files.h"
#include "support/programs.h"
#include "support/temporary_folder.h"

namespace {

namespace fs = std::filesystem;

Rect R(SInt16 left, SInt16 top, SInt16 right, SInt16 bottom) { return Rect{top, left, bottom, right}; }

// Pixels are packed as 0x00RRGGBB, so pure red, 0x00FF0000, gives 0xFF here and 0 from Green.
int Red(UInt32 p) { return int(p >> 16) & 0xFF; }
int Green(UInt32 p) { return int(p >> 8) & 0xFF; }

// A test that fails an assertion in SetUp does not run its body, so the bodies can use the three
// handles without checking them.
class PrintPages : public ::testing::Test {
 protected:
  void SetUp() override {
    macshim::ResetQuickDraw();
    macshim::ResetPrinting();
    macshim::SetPrintOutput({folder.path().string(), "", ""});
    ASSERT_EQ(PMCreateSession(&session), noErr);
    ASSERT_EQ(PMCreatePageFormat(&format), noErr);
    ASSERT_EQ(PMCreatePrintSettings(&settings), noErr);
    // The job name becomes the file name when the output is a folder: this one gives Report.pdf.
    macshim::SetPrintSettingsJobName(settings, "Report");
  }
  // Runs after a failed test as well, so its fonts, ports and documents are not carried into the
  // following one.
  void TearDown() override {
    macshim::ResetPrinting();
    macshim::ResetQuickDraw();
    macshim::ResetFonts();
  }

  // One document of as many pages as `draw` is given; the status of its end.
  OSStatus Print(const std::vector<std::function<void()>>& pages) {
    // EXPECT and not ASSERT, because ASSERT returns without a value and cannot be used in a
    // function that returns a status.
    EXPECT_EQ(PMSessionBeginDocument(session, settings, format), noErr);
    for (const auto& draw : pages) {
      EXPECT_EQ(PMSessionBeginPage(session, format, nullptr), noErr);
      // The page's port is current here, so a lambda can draw at once without fetching the port.
      draw();
      EXPECT_EQ(PMSessionEndPage(session), noErr);
    }
    // The status is left to the caller, since a refused spooler job is expected to fail here while
    // the calls before it succeed.
    return PMSessionEndDocument(session);
  }
  // The PDF's pages at 72 dpi.
  std::vector<macshim::PngImage> Render(const std::string& pdf) {
    // pdftoppm writes page-1.png, page-2.png and so on into the test's folder. FolderEntries would
    // list these too, so compare the folder's contents before rendering.
    const std::string prefix = folder.File("page");
    EXPECT_TRUE(testsupport::RunProgram({"pdftoppm", "-r", "72", "-png", pdf, prefix}));
    std::vector<macshim::PngImage> pages;
    // The page count is not asked for: reading stops at the first number without a file. pdftoppm
    // pads numbers to the width of the last page's, so these names fit documents of up to nine
    // pages.
    for (int n = 1;; ++n) {
      macshim::PngImage image;
      if (!macshim::ReadPng((prefix + "-" + std::to_string(n) + ".png").c_str(), &image)) break;
      pages.push_back(image);
    }
    return pages;
  }
  std::vector<std::string> FolderEntries() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder.path())) names.push_back(entry.path().filename().string());
    // A directory iterator gives its entries in no fixed order, so they are sorted to be
    // comparable with a literal list.
    std::sort(names.begin(), names.end());
    return names;
  }
  // Needs at least one finished document, as back() on an empty list is undefined. A dropped
  // document adds none.
  const macshim::PrintedDocument& LastDocument() { return macshim::PrintedDocuments().back(); }

  testsupport::TemporaryFolder folder;
  GuestPtr<OpaquePMPrintSession> session = nullptr;
  GuestPtr<OpaquePMPageFormat> format = nullptr;
  GuestPtr<OpaquePMPrintSettings> settings = nullptr;
};

TEST_F(PrintPages, TwoPagesBecomeATwoPagePdfShowingTheirDrawing) {
  const OSStatus ended = Print({[] {
                                  const Rect r = R(10, 10, 110, 60);
                                  PaintRect(&r);
                                },
                                [] {
                                  const RGBColor red{0xFFFF, 0, 0};
                                  RGBForeColor(&red);
                                  const Rect r = R(200, 300, 300, 400);
                                  PaintOval(&r);
                                  // The pen hangs below and to the right of its point, so a line
                                  // at 500 with this pen covers rows 500 to 503. That is why row
                                  // 502 is tested as red and row 506 as white.
                                  PenSize(4, 4);
                                  MoveTo(0, 500);
                                  MacLineTo(300, 500);
                                }});
  ASSERT_EQ(ended, noErr);
  ASSERT_EQ(macshim::PrintedDocuments().size(), 1u);
  const macshim::PrintedDocument& doc = LastDocument();
  EXPECT_EQ(doc.path, folder.File("Report.pdf"));
  ASSERT_EQ(doc.pages.size(), 2u);
  // The flag tells that the page went out as drawing commands. The pixel checks below could not
  // tell, as a page printed as pixels would pass them too.
  EXPECT_TRUE(doc.pages[0].vector && doc.pages[1].vector);
  EXPECT_EQ(testsupport::ReadFileBytes(doc.path).substr(0, 5), "%PDF-");

  const std::vector<macshim::PngImage> pages = Render(doc.path);
  ASSERT_EQ(pages.size(), 2u);
  // 612 by 792 points is US Letter, 8.5 by 11 inches.
  EXPECT_EQ(pages[0].width, 612);
  EXPECT_EQ(pages[0].height, 792);
  // The page's top-left is the printable area's: a quarter inch in.
  EXPECT_EQ(pages[0].At(18 + 50, 18 + 30), 0x000000u);
  EXPECT_EQ(pages[0].At(18 + 120, 18 + 30), 0xFFFFFFu);
  EXPECT_EQ(pages[0].At(18 + 250, 18 + 350), 0xFFFFFFu) << "page 1 has no oval";
  const UInt32 oval = pages[1].At(18 + 250, 18 + 350);
  EXPECT_GT(Red(oval), 200);
  EXPECT_LT(Green(oval), 50);
  // The point lies 45 left of and 45 above the centre (250, 350). 45² + 45² is 4050, more than the
  // radius squared, 2500, so a painted rectangle would fail here where the oval passes.
  EXPECT_EQ(pages[1].At(18 + 205, 18 + 305), 0xFFFFFFu) << "outside the oval, inside its rectangle";
  EXPECT_EQ(pages[1].At(18 + 150, 18 + 502), 0xFF0000u) << "the line, four points wide below its points";
  EXPECT_EQ(pages[1].At(18 + 150, 18 + 506), 0xFFFFFFu);
}

TEST_F(PrintPages, TextIsPrintedAsTextAndPatternsAsPatterns) {
  ASSERT_EQ(Print({[] {
              TextFont(applFont);
              TextSize(24);
              TextFace(bold);
              MoveTo(20, 100);
              // The first byte is the Pascal string's length, 11 for "Hello print". The literal is
              // split so that the hex escape ends before the text.
              DrawString(reinterpret_cast<ConstStr255Param>("\x0B" "Hello print"));
              constexpr Pattern gray{{0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55}};
              const Rect r = R(20, 200, 120, 300);
              MacFillRect(&r, &gray);
            }}),
            noErr);
  const macshim::PrintedDocument& doc = LastDocument();
  EXPECT_TRUE(doc.pages[0].vector);
  const std::string text = folder.File("text.txt");
  // pdftotext finds characters, not shapes, so the words turn up only if the page holds them as
  // text and not as a picture of it.
  ASSERT_TRUE(testsupport::RunProgram({"pdftotext", doc.path, text}));
  EXPECT_NE(testsupport::ReadFileBytes(text).find("Hello print"), std::string::npos);

  const macshim::PngImage page = Render(doc.path)[0];
  int dark = 0;
  // The band runs from 20 above the baseline at 100 to 3 below it, and counts pure black pixels,
  // so the grey edges of smoothed glyphs do not help to reach 200.
  for (int y = 18 + 80; y < 18 + 104; ++y)
    for (int x = 18 + 20; x < 18 + 160; ++x) dark += page.At(x, y) == 0 ? 1 : 0;
  EXPECT_GT(dark, 200) << "the glyphs show where the text was drawn";
  // Half the pattern's dots are black: the area averages to mid grey.
  long sum = 0;
  // The sample stays 10 points inside the filled square, so its edges cannot shift the average.
  // Green alone is enough, as black, white and the greys between have equal channels.
  for (int y = 18 + 210; y < 18 + 290; ++y)
    for (int x = 18 + 30; x < 18 + 110; ++x) sum += Green(page.At(x, y));
  const long average = sum / (80 * 80);
  // An even mix of 0 and 255 averages about 127. The wide limits allow for how the renderer
  // smooths the dots, yet solid black or solid white still fails.
  EXPECT_GT(average, 90);
  EXPECT_LT(average, 165);
}

TEST_F(PrintPages, DrawingThatNeedsThePagesPixelsPrintsAsPixels) {
  // Declared outside the page's lambda so that the world outlives the page and is disposed of
  // after the document has ended.
  GWorldPtr tile = nullptr;
  ASSERT_EQ(Print({[] {
                     const Rect r = R(0, 0, 100, 100);
                     PaintRect(&r);
                     const Rect inner = R(50, 50, 150, 150);
                     MacInvertRect(&inner);  // needs what lies beneath
                   },
                   [&] {
                     // Pixels copied in are an image on a vector page.
                     GuestPtr<CGrafPort> page;
                     GetGWorld(&page, nullptr);
                     GuestPtr<CGrafPort> made = nullptr;
                     const Rect bounds = R(0, 0, 40, 40);
                     ASSERT_EQ(NewGWorld(&made, 32, &bounds, nullptr, nullptr, 0), noErr);
                     tile = made.get();
                     // Colour belongs to the port, so the blue is set on the tile and the page
                     // keeps its black foreground for the copy.
                     SetGWorld(tile, nullptr);
                     const RGBColor blue{0, 0, 0xFFFF};
                     RGBForeColor(&blue);
                     PaintRect(&bounds);
                     // The page must be current again before the copy, since drawing and the end
                     // of the page go by the current port.
                     SetGWorld(page.get(), nullptr);
                     // The 40 by 40 source is stretched to 80 by 80. The point (140, 140) is
                     // inside the copy, and (190, 140) lies to its right.
                     const Rect to = R(100, 100, 180, 180);
                     CopyBits(GetPortBitMapForCopyBits(tile), GetPortBitMapForCopyBits(page.get()), &bounds, &to, srcCopy,
                              nullptr);
                   },
                   [] {
                     // The object code closes the page's recording: what follows is only in the pixels.
                     const Rect before = R(0, 0, 20, 20), after = R(40, 0, 60, 20);
                     PaintRect(&before);
                     ClosePicture();
                     PaintRect(&after);
                   }}),
            noErr);
  DisposeGWorld(tile);
  const macshim::PrintedDocument& doc = LastDocument();
  // One inversion turns the whole page into pixels, not just the inverted part, while the copied
  // image on the second page leaves that page vector.
  EXPECT_FALSE(doc.pages[0].vector);
  EXPECT_TRUE(doc.pages[1].vector);
  EXPECT_FALSE(doc.pages[2].vector);
  const std::vector<macshim::PngImage> pages = Render(doc.path);
  ASSERT_EQ(pages.size(), 3u);
  // One square was drawn before the recording closed and one after, so a page printed from the
  // recording alone would lack the second.
  EXPECT_EQ(pages[2].At(18 + 10, 18 + 10), 0x000000u);
  EXPECT_EQ(pages[2].At(18 + 50, 18 + 10), 0x000000u);
  EXPECT_EQ(pages[0].At(18 + 25, 18 + 25), 0x000000u);
  // The black square ends at 100 and the inversion starts at 50: (75, 75) is in both and turns
  // white, (125, 125) is in the inversion alone and turns black, and (25, 25) stays as painted.
  EXPECT_EQ(pages[0].At(18 + 75, 18 + 75), 0xFFFFFFu) << "black inverted to white";
  EXPECT_EQ(pages[0].At(18 + 125, 18 + 125), 0x000000u) << "white inverted to black";
  EXPECT_EQ(pages[1].At(18 + 140, 18 + 140), 0x0000FFu);
  EXPECT_EQ(pages[1].At(18 + 190, 18 + 140), 0xFFFFFFu);
}

TEST_F(PrintPages, LandscapeAndFinerResolutionKeepTheSheetInPoints) {
  // The last argument would lock the setting. Turning the sheet makes the printable width 792 - 36
  // = 756 points.
  PMSetOrientation(format, kPMLandscape, false);
  const PMResolution fine{144, 144};
  ASSERT_EQ(PMSetResolution(format, &fine), noErr);
  ASSERT_EQ(Print({[] {
              GuestPtr<CGrafPort> page;
              GetGWorld(&page, nullptr);
              EXPECT_EQ(page->portRect.right, 756 * 2);  // dots at 144 dpi
              const Rect r = R(0, 0, 200, 100);            // 100 by 50 points
              PaintRect(&r);
            }}),
            noErr);
  const macshim::PngImage page = Render(LastDocument().path)[0];
  EXPECT_EQ(page.width, 792);
  EXPECT_EQ(page.height, 612);
  // The rectangle's right edge at dot 200 is point 100 on paper, so 95 is black and 105 white. If
  // dots were taken as points, 105 would be black too.
  EXPECT_EQ(page.At(18 + 95, 18 + 45), 0x000000u);
  EXPECT_EQ(page.At(18 + 105, 18 + 45), 0xFFFFFFu);
}

TEST_F(PrintPages, ThePagePortIsCurrentDuringThePageOnly) {
  GuestPtr<CGrafPort> made = nullptr;
  const Rect bounds = R(0, 0, 10, 10);
  ASSERT_EQ(NewGWorld(&made, 32, &bounds, nullptr, nullptr, 0), noErr);
  // A port of the test's own is made current first, so that the end of the page can be seen to
  // bring back this very port.
  SetGWorld(made.get(), nullptr);
  GrafPtr context = nullptr;
  ASSERT_EQ(PMSessionBeginDocument(session, settings, format), noErr);
  // An open document is not enough: the context exists between the beginning and end of a page.
  EXPECT_EQ(PMSessionGetGraphicsContext(session, kPMGraphicsContextQuickDraw, &context), kPMOutOfScope);
  // A null page format is accepted, and the page still comes out 756 high, which is 792 less two
  // margins of 18.
  ASSERT_EQ(PMSessionBeginPage(session, nullptr, nullptr), noErr);
  ASSERT_EQ(PMSessionGetGraphicsContext(session, kPMGraphicsContextQuickDraw, &context), noErr);
  GuestPtr<CGrafPort> current;
  GetGWorld(&current, nullptr);
  EXPECT_EQ(reinterpret_cast<GrafPtr>(current.get()), context);
  EXPECT_EQ(context->portRect.bottom, 756);
  EXPECT_EQ(PMSessionGetGraphicsContext(session, "something else", &context), kPMInvalidParameter);
  ASSERT_EQ(PMSessionEndPage(session), noErr);
  GetGWorld(&current, nullptr);
  EXPECT_EQ(current.get(), made.get());
  ASSERT_EQ(PMSessionEndDocument(session), noErr);
  DisposeGWorld(made.get());
}

TEST_F(PrintPages, LoopCallsOutOfOrderAreRefusedAndAnOpenPageIsEnded) {
  // With no document open, the other loop calls are refused too, and the refusals do not stop the
  // proper sequence that follows.
  EXPECT_EQ(PMSessionBeginPage(session, format, nullptr), kPMOutOfScope);
  EXPECT_EQ(PMSessionEndPage(session), kPMOutOfScope);
  EXPECT_EQ(PMSessionEndDocument(session), kPMOutOfScope);
  ASSERT_EQ(PMSessionBeginDocument(session, settings, format), noErr);
  // The refused second beginning leaves the first document open, as the page begun below shows.
  EXPECT_EQ(PMSessionBeginDocument(session, settings, format), kPMOutOfScope);
  EXPECT_EQ(PMSessionEndPage(session), kPMOutOfScope);
  ASSERT_EQ(PMSessionBeginPage(session, format, nullptr), noErr);
  EXPECT_EQ(PMSessionBeginPage(session, format, nullptr), kPMOutOfScope);
  // Ending the document while a page is open succeeds and still counts that page, so one page is
  // expected.
  ASSERT_EQ(PMSessionEndDocument(session), noErr);
  EXPECT_EQ(LastDocument().pages.size(), 1u);
  EXPECT_EQ(FolderEntries(), std::vector<std::string>{"Report.pdf"});
}

TEST_F(PrintPages, DocumentsNeverReplaceEachOtherInAFolderAndJobNamesStayFileNames) {
  auto onePage = [] {
    const Rect r = R(0, 0, 10, 10);
    PaintRect(&r);
  };
  ASSERT_EQ(Print({onePage}), noErr);
  ASSERT_EQ(Print({onePage}), noErr);
  // The slashes become dashes and the leading dots are dropped, giving "-..-etc-passwd.pdf", so
  // the document stays in the folder.
  macshim::SetPrintSettingsJobName(settings, "../../etc/passwd");
  ASSERT_EQ(Print({onePage}), noErr);
  macshim::SetPrintSettingsJobName(settings, "");
  ASSERT_EQ(Print({onePage}), noErr);
  // The second Report gets a number. It sorts before the first, because a space comes before a
  // full stop.
  EXPECT_EQ(FolderEntries(), (std::vector<std::string>{"-..-etc-passwd.pdf", "Report 2.pdf", "Report.pdf",
                                                        "Untitled.pdf"}));
}

TEST_F(PrintPages, TheSettingsOrASettingNameTheFileThatIsReplaced) {
  auto onePage = [] {
    const Rect r = R(0, 0, 10, 10);
    PaintRect(&r);
  };
  const std::string named = folder.File("named.pdf");
  testsupport::WriteFileBytes(named, "old");
  // The file in the settings takes precedence over the folder that SetUp chose, and existing
  // contents are overwritten and not numbered as in a folder.
  macshim::SetPrintSettingsOutputFile(settings, named);
  ASSERT_EQ(Print({onePage}), noErr);
  EXPECT_EQ(testsupport::ReadFileBytes(named).substr(0, 5), "%PDF-");
  EXPECT_EQ(LastDocument().path, named);

  macshim::SetPrintSettingsOutputFile(settings, "");
  const std::string setting = folder.File("setting.pdf");
  macshim::SetPrintOutput({setting, "", ""});
  ASSERT_EQ(Print({onePage}), noErr);
  EXPECT_EQ(LastDocument().path, setting);

  // A folder that cannot be written: the document cannot begin, and says so.
  macshim::SetPrintOutput({folder.File("missing/"), "", ""});
  EXPECT_EQ(PMSessionBeginDocument(session, settings, format), kPMGeneralError);
}

TEST_F(PrintPages, DroppedDocumentsLeaveNothingBehind) {
  auto onePage = [] {
    const Rect r = R(0, 0, 10, 10);
    PaintRect(&r);
  };
  ASSERT_EQ(Print({}), noErr);  // no pages
  // With an error set on the session the loop calls still succeed and so does the end, but the
  // document is thrown away.
  PMSessionSetError(session, kPMCancel);
  ASSERT_EQ(Print({onePage}), noErr);
  // The error is cleared so that the next document is dropped because of the release and nothing
  // else.
  PMSessionSetError(session, noErr);
  // A session released in the middle of a page.
  ASSERT_EQ(PMSessionBeginDocument(session, settings, format), noErr);
  ASSERT_EQ(PMSessionBeginPage(session, format, nullptr), noErr);
  // The session must not be used after this. The checks below cover the three dropped documents
  // together.
  ASSERT_EQ(PMRelease(session), noErr);
  EXPECT_TRUE(FolderEntries().empty());
  EXPECT_TRUE(macshim::PrintedDocuments().empty());
}

TEST_F(PrintPages, TheSpoolerGetsAnArgumentVectorAndTheFile) {
  // A stand-in spooler that keeps its arguments and the file it was given.
  const std::string spooler = folder.File("spool");
  // The script writes one argument per line next to itself, runs through the arguments to find the
  // last, and copies that file, because the original is gone once the job has been handed over.
  testsupport::WriteFileBytes(spooler,
                              "#!/bin/sh\n"
                              "here=$(dirname \"$0\")\n"
                              "printf '%s\\n' \"$@\" > \"$here/args\"\n"
                              "for last; do :; done\n"
                              "cp \"$last\" \"$here/spooled.pdf\"\n");
  chmod(spooler.c_str(), 0755);
  macshim::SetPrintOutput({"", spooler, "office"});
  // A shell would act on these characters. Arriving unchanged as one argument shows that no shell
  // read the command.
  macshim::SetPrintSettingsJobName(settings, "a; touch $(pwned) `x`");
  PMSetCopies(settings, 2, false);
  ASSERT_EQ(Print({[] {
              const Rect r = R(0, 0, 10, 10);
              PaintRect(&r);
            }}),
            noErr);
  const std::string args = testsupport::ReadFileBytes(folder.File("args"));
  const std::vector<std::string>& command = LastDocument().spoolerCommand;
  // The program, -n 2, -t and the title, -d and the printer, then the file: eight entries with the
  // file at index 7. The script sees the seven after its own name.
  ASSERT_EQ(command.size(), 8u);
  EXPECT_EQ(args, "-n\n2\n-t\na; touch $(pwned) `x`\n-d\noffice\n" + command[7] + "\n");
  EXPECT_FALSE(fs::exists(command[7])) << "the spooled file is removed";
  EXPECT_EQ(testsupport::ReadFileBytes(folder.File("spooled.pdf")).substr(0, 5), "%PDF-");
  EXPECT_FALSE(fs::exists(folder.File("pwned")));

  // A spooler that refuses the job: the end says so.
  testsupport::WriteFileBytes(spooler, "#!/bin/sh\nexit 3\n");
  // A page with nothing drawn on it is still a page, so the job does reach the spooler, unlike a
  // document without pages.
  EXPECT_EQ(Print({[] {}}), kPMGeneralError);
  macshim::SetPrintOutput({"", folder.File("no-such-spooler"), ""});
  EXPECT_EQ(Print({[] {}}), kPMGeneralError);
}

}  // namespace
