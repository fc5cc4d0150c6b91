// The standard idle proc: on a blink, exactly the runs of inverted styles are painted again (the run after
// a repainted one is passed over), and a deactivated document is left alone unless it asks to blink.
#include <string>
#include <vector>

#include "../layout/line_support.h"
#include "textengine/drawing/painting.h"
#include "textengine/editing/idle.h"

namespace {

using namespace textengine;

std::vector<std::string> gDraws;

void RecordDraw(StylerDocument*, StyleWalk*, uint8_t*, int16_t, int16_t length, DrawPosition* pos, int32_t,
                int16_t mode) {
  gDraws.push_back(std::to_string(pos->text_offset) + "+" + std::to_string(length) + " mode " +
                   std::to_string(mode));
}

class Idle : public enginetest::LineTest {
 protected:
  void SetUp() override {
    LineTest::SetUp();
    doc->doc_info.info_flags = kInfoPagesNeverClip;
  }
  std::vector<std::string> Blink(int16_t verb = kIdleBlink) {
    gDraws.clear();
    Hook<kIdleProc>(doc)(doc, verb);
    return gDraws;
  }
};

TEST_F(Idle, OnlyTheRunsOfInvertedStylesArePaintedAgain) {
  const uint16_t inverted = AddStyle([](StyleInfo& s) { s.styles[kInverted] = 1; });
  const uint16_t inverted_bold = AddStyle([](StyleInfo& s) {
    s.styles[kInverted] = 1;
    s.styles[kBold] = 1;
  });
  // One line per run: plain, inverted, plain, inverted, and an inverted run right after an inverted one.
  runs_ = {{0, 0}, {4, inverted}, {8, 0}, {12, inverted}, {16, inverted_bold}};
  SetText("aaa\rbbb\rccc\rddd\reee");
  for (int i = 0; i < GetMemorySize(doc->styles.get()); i++)
    Style(i)->procs.slot[kStyleDrawProc] = ProcSlotOf(&RecordDraw);
  sxPaintDocument(doc, nullptr, 0, -1, nullptr, nullptr, kDrawNone, 0);  // lays the text out

  EXPECT_EQ(Blink(), (std::vector<std::string>{"4+3 mode 2", "12+3 mode 2"}));
  EXPECT_TRUE(Blink(kIdleQuiet).empty());

  doc->attributes |= 0x10000;  // deactivated
  EXPECT_TRUE(Blink().empty());
  doc->attributes2 |= kAttr2BlinkWhenInactive;
  EXPECT_EQ(Blink().size(), 2u);
}

TEST_F(Idle, WithoutInvertedStylesNothingIsPainted) {
  runs_ = {{0, 0}};
  SetText("aaa\rbbb");
  Style()->procs.slot[kStyleDrawProc] = ProcSlotOf(&RecordDraw);
  EXPECT_TRUE(Blink().empty());
}

}  // namespace
