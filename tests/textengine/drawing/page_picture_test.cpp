// A page on the screen: a window showing a small document (plain and bold text, a tab with a '.'
// leader, a boxed word, invisibles shown), painted by sxDisplay and written as the window's PNG. In the
// built-in bitmap font it must equal the fixture pixel for pixel; the same page in DejaVu is written to
// the build folder for people to look at.
//
// Regenerate the fixture with TEMBREL_UPDATE_GENERATED=1 after a deliberate change to painting, and
// look at the picture before committing it.
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "../layout/line_support.h"
#include "macshim/quickdraw/Screen.h"
#include "macshim/windows/Windows.h"
#include "support/page_sample.h"
#include "support/temporary_folder.h"
#include "textengine/document/display.h"
#include "textengine/drawing/device.h"
#include "textengine/drawing/painting.h"
#include "textengine/layout/line_building.h"
#include "textengine/layout/shapes.h"

namespace {

namespace fs = std::filesystem;
using namespace textengine;

const fs::path kFixture = fs::path(TEMBREL_FIXTURES) / "textengine" / "page-bitmapfont.png";
const fs::path kBuild = fs::path(TEMBREL_BINARY_DIR);

constexpr int16_t kWidth = 150, kHeight = 40, kMargin = 6;
constexpr int32_t kTabStop = 90;  // from the page's left

// Every tab goes to the paragraph's first tab stop.
int32_t FirstStop(StylerDocument*, StyleWalk*, int32_t, int32_t, int32_t wrap_left, uint8_t*, int32_t, int32_t*,
                  int16_t* tab_ref) {
  *tab_ref = int16_t(0x8000);
  return wrap_left + kTabStop;
}

class PagePicture : public enginetest::LineTest {
 protected:
  // The fixture document in family/size, painted into a window on the screen; the window's PNG at path.
  void PaintPage(int16_t family, int32_t size, const std::string& path) {
    UseFamily(0, family, size);
    const uint16_t bold = AddStyle([](StyleInfo& s) { s.styles[kBold] = 1; });
    const uint16_t boxed = AddStyle([](StyleInfo& s) { s.styles[kBoxed] = 1; });
    for (uint16_t style : {bold, boxed}) sxStandardStyleInitProc(doc, Style(style), Font());
    ParInfo* par = Par();
    par->num_tabs = 1;
    par->tabs[0] = TabStop{1, '.', kTabStop, 0};
    par->procs.slot[kParTabProc] = ProcSlotOf(&FirstStop);
    runs_ = {{0, bold}, {5, 0}, {11, boxed}, {16, 0}};
    SetText("Total\t42\ra boxed word");
    doc->attributes |= kAttrShowInvisibles;

    Rect content{60, 40, int16_t(60 + kHeight), int16_t(40 + kWidth)};
    window = NewCWindow(nullptr, &content, reinterpret_cast<ConstStr255Param>("\x04Page"), true, documentProc,
                        reinterpret_cast<WindowPtr>(-1L), false, 0);
    ASSERT_NE(window, nullptr);
    sxCloseDevice(globals, &doc->device);
    sxInitDevice(globals, int32_t(GuestAddress(window)), 0, &doc->device);
    const Rectangle vis{0, 0, kHeight, kWidth}, page{kMargin / 2, kMargin, 1000, kWidth - kMargin};
    sxSetShapeRect(doc->vis_area.get(), &vis);
    sxSetShapeRect(doc->page_area.get(), &page);
    UnuseDocument(ref);
    sxDisplay(ref, nullptr, nullptr, nullptr, nullptr, kDrawOpaque);
    doc = UseDocument(ref);
    std::string error;
    ASSERT_TRUE(macshim::WritePortPng(window, path.c_str(), &error)) << error;
  }

  WindowPtr window = nullptr;  // the layer reset after the test disposes of it
};

TEST_F(PagePicture, TheBitmapFontPageMatchesItsPicture) {
  testsupport::TemporaryFolder folder;
  const std::string path = folder.File("page.png");
  PaintPage(macshim::kBitmapFontNumber, 9, path);
  if (std::getenv("TEMBREL_UPDATE_GENERATED")) {
    fs::create_directories(kFixture.parent_path());
    fs::copy_file(path, kFixture, fs::copy_options::overwrite_existing);
  }
  macshim::PngImage actual, expected;
  std::string error;
  ASSERT_TRUE(macshim::ReadPng(path.c_str(), &actual, &error)) << error;
  ASSERT_TRUE(macshim::ReadPng(kFixture.c_str(), &expected, &error)) << error;
  const fs::path kept = kBuild / "page-bitmapfont-actual.png";
  fs::remove(kept);  // left by an earlier mismatch
  if (actual.width != expected.width || actual.height != expected.height || actual.pixels != expected.pixels) {
    fs::copy_file(path, kept);
    ADD_FAILURE() << "the page differs from " << kFixture << "; the page as drawn is " << kept;
  }
}

TEST_F(PagePicture, TheDejaVuPageIsWrittenForPeopleToLookAt) {
  const fs::path path = kBuild / "page-dejavu.png";
  PaintPage(systemFont, 12, path.string());
  EXPECT_TRUE(fs::exists(path));
}

}  // namespace

// The README's sample page (two columns, an exclusion, tab leaders, underlines, a box, invisibles, a
// selection) in the bitmap font: every pixel that is not the page's white (plain or hilited) lies inside a laid-out line
// (widened by the pixel a box frame reaches past it), in the paragraph or end mark drawn just past the end
// of a paragraph's last line (the bitmap font's mark rises two pixels above its ascent), or in the grey area
// the text flows round.
class SamplePage : public enginetest::EngineTest {};

TEST_F(SamplePage, ItsInkLiesOnlyInItsLines) {
  constexpr int kMarkWidth = 10;
  const testsupport::PageSample sample = testsupport::ShowPageSample(globals, macshim::kBitmapFontNumber, 9);
  ASSERT_NE(sample.window, nullptr);
  ASSERT_NE(sample.ref, nullptr);
  const std::vector<textengine::LineStart> lines = testsupport::PageSampleLines(sample);
  ASSERT_GT(lines.size(), 12u);
  bool second_column = false;
  for (const textengine::LineStart& line : lines) second_column |= line.bounds.left >= 240;
  EXPECT_TRUE(second_column) << "the text flows into the second column";
  macshim::WritePortPng(sample.window, (kBuild / "sample-page-bitmapfont.png").c_str());
  int ink = 0, stray = 0;
  for (int16_t v = 0; v < testsupport::kPageSampleHeight; v++)
    for (int16_t h = 0; h < testsupport::kPageSampleWidth; h++) {
      // The page's white, hilited or not: a highlight fills its columns down to their bottoms.
      const uint32_t pixel = macshim::PortPixel(sample.window, h, v) & 0xFFFFFF;
      if (pixel == 0xFFFFFF || pixel == 0xFFFF00) continue;
      ink++;
      const Rectangle& grey = testsupport::kPageSampleExclusion;
      bool inside = v >= grey.top && v < grey.bottom && h >= grey.left && h < grey.right;
      for (const textengine::LineStart& line : lines) {
        const Rectangle& r = line.bounds;
        inside |= v >= r.top - 1 && v < r.bottom + 1 && h >= r.left - 1 && h < r.right + 1;
        if ((line.line_flags & textengine::LINE_ENDS_PAR) || &line == &lines.back())
          inside |= v >= r.top - 2 && v < r.bottom && h >= r.right && h < r.right + kMarkWidth;
      }
      if (!inside && stray++ < 5) ADD_FAILURE() << "ink at (" << h << ", " << v << ") outside every line";
    }
  EXPECT_GT(ink, 1000);
  EXPECT_EQ(stray, 0);
  textengine::sxDispose(sample.ref);
  DisposeWindow(sample.window);
}
