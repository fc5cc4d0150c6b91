// Fonts, measuring and character types over the Script Manager stand-in's Roman and Shift-JIS scripts.
#include <cstring>
#include <string>
#include <vector>

#include "../document/document_support.h"
#include "macshim/fixedmath/FixMath.h"
#include "macshim/fonts/Fonts.h"
#include "macshim/fonts/QuickDrawText.h"
#include "macshim/script/Script.h"
#include "textengine/core/hooks.h"
#include "textengine/drawing/char_types.h"
#include "textengine/drawing/device.h"
#include "textengine/drawing/fonts.h"
#include "textengine/drawing/measuring.h"
#include "textengine/styles/style_walk.h"

namespace {

using namespace textengine;
using textengine::FontInfo;

// Calls the engine's standard font, style, measuring and character typing procs directly on a
// document's records, with no layout or painting. The tests edit font and style records in place,
// and Measure and Type then start a new style walk at offset 0 before handing text to a proc. Both
// share the one walk, so a test can look at where the last call left it. Expected widths come
// either from a second measurement or from QuickDraw calls on the world port.
class FontsTest : public enginetest::DocumentTest {
 protected:
  void SetUp() override {
    DocumentTest::SetUp();
    ref = New();
    doc = UseDocument(ref);
  }
  void TearDown() override {
    // The walk needs the document, so it is ended before the document is released.
    if (walking) sxEndStyleWalk(doc, &walk);
    UnuseDocument(ref);
    // The system direction is global and the right-to-left test leaves it at -1; without this,
    // later tests would measure under it.
    SetSysDirection(0);
    DocumentTest::TearDown();
  }
  StyleInfo* Style(int i = 0) { return static_cast<StyleInfo*>(UseMemoryRecordAt(doc->styles.get(), i, 0, 0)); }
  FontInfo* Font(int i = 0) { return static_cast<FontInfo*>(UseMemoryRecordAt(doc->fonts.get(), i, 0, 0)); }
  // Gives record 0 the font family and re-runs the style init proc.
  void UseFamily(int16_t family) {
    FontInfo* font = Font();
    std::memset(font->name, 0, 64);
    GetFontName(family, font->name);
    // GetFontName writes a Pascal string, so the C string flag must be off. The font init proc
    // goes first because the style init proc takes the font record it fills in.
    font->font_flags = 0;
    sxStandardFontInitProc(doc, font);
    sxStandardStyleInitProc(doc, Style(), font);
  }
  void Walk() {
    if (walking) sxEndStyleWalk(doc, &walk);
    sxSetStyleWalk(doc, &walk, 0);
    walking = true;
  }
  // Returns one more position than there are bytes: entry i is the edge before byte i, the last
  // one the end of the text. Types start as -1, so an entry the proc never wrote shows up in a
  // comparison. The style must be installed between opening and closing the measure port, as the
  // widths depend on it.
  std::vector<int32_t> Measure(const std::string& text, std::vector<int16_t>* types = nullptr, int16_t draw_order = 0,
                               int16_t keep_last = 0) {
    Walk();
    std::vector<int32_t> pos(text.size() + 1, 0);
    if (types) types->assign(text.size(), -1);
    std::string bytes = text;
    sxUseMeasurePort(doc);
    sxStandardInstallStyleProc(doc, walk.cur_style.get(), walk.cur_font.get(), nullptr, 0);
    sxStandardMeasureProc(doc, &walk, reinterpret_cast<uint8_t*>(bytes.data()), int32_t(bytes.size()), 0, pos.data(),
                          types ? types->data() : nullptr, draw_order, 0, 0, keep_last);
    sxEndMeasurePort(doc);
    return pos;
  }
  int32_t Type(const std::string& text, int32_t position, int32_t mask) {
    Walk();
    std::string bytes = text;
    return sxStandardCharTypeProc(doc, &walk, reinterpret_cast<uint8_t*>(bytes.data()), -1, 0, int32_t(bytes.size()),
                                  position, mask);
  }
  StylerRef ref = nullptr;
  StylerDocument* doc = nullptr;
  StyleWalk walk{};
  bool walking = false;
};

TEST_F(FontsTest, EdgeCasesOfMeasuringAndTyping) {
  std::vector<int16_t> types;
  Measure("a-b", &types);
  EXPECT_EQ(types, (std::vector<int16_t>{0, 0, 0}));
  Measure("\t ", &types);
  EXPECT_EQ(types, (std::vector<int16_t>{0x440, 1}));

  const std::vector<int32_t> upper = Measure("ABCDEFGHIJKLMNOPQRSTUVWXYZ");
  Style()->styles[kAllCaps] = 1;
  EXPECT_EQ(Measure("abcdefghijklmnopqrstuvwxyz"), upper);
  Style()->styles[kAllCaps] = 0;

  // Only bits in the mask can come back. Of 0x36, 'A' gives 0x20 and 0x10, the hyphen adds 2, and
  // the colon and full stop give 0x10 and 4.
  struct { char c; int32_t bits; } cases[] = {{'A', 0x30}, {':', 0x14}, {'-', 0x32}, {'.', 0x14}};
  for (auto& t : cases) EXPECT_EQ(Type(std::string(1, t.c), 0, 0x36), t.bits) << t.c;

  // Bit 0x100 takes away all width. Measure starts its positions at 0 anyway, so the types going
  // from -1 to 0 are what show that the proc reached each byte.
  Style()->class_bits |= 0x100;
  std::vector<int32_t> flat = Measure("xyz", &types);
  EXPECT_EQ(flat, (std::vector<int32_t>{0, 0, 0, 0}));
  EXPECT_EQ(types, (std::vector<int16_t>{0, 0, 0}));

  // A zero point size displays as 12. Sizes are 16.16 fixed point, so 10 << 16 is 10 points, which
  // the scale of 24 doubles to 20.
  StyleInfo plain{};
  EXPECT_EQ(sxDisplaySize(doc, &plain), 12);
  plain.point_size = 10 << 16;
  plain.styles[kSizeScaleA] = 24;
  EXPECT_EQ(sxDisplaySize(doc, &plain), 20);
}

TEST_F(FontsTest, FontInitFindsTheFamilyByNameAlternateNameFamilyOrDefault) {
  // Each row defeats the lookups of the rows above it: a name no font has, then an empty alternate
  // name, then family 0, which leaves only the default.
  struct Case {
    const char* name;
    const char* alt;
    int16_t family;
    uint16_t flag;
    int16_t expect_family;  // family_id for the name, else alt_family_id
  } cases[] = {
      {"Times New Roman", "", 0, kFontNameResolved, 20},
      {"No Such Font", "Courier New", 0, kFontAltNameInUse, 4},
      {"No Such Font", "", 22, kFontFamilyGiven, 22},
      {"No Such Font", "", 0, kFontDefaultSubstituted, applFont},
  };
  for (const Case& c : cases) {
    FontInfo font{};
    std::strcpy(reinterpret_cast<char*>(font.name), c.name);
    std::strcpy(reinterpret_cast<char*>(font.alt_name), c.alt);
    font.font_flags = kFontNameIsCString | kFontAltNameIsCString;
    font.family_id = c.family;
    sxStandardFontInitProc(doc, &font);
    // Compares the whole flag word, so both C string bits must have been cleared as well.
    EXPECT_EQ(font.font_flags, c.flag) << c.name;
    EXPECT_EQ(c.flag == kFontNameResolved ? font.family_id : font.alt_family_id, c.expect_family) << c.name;
    EXPECT_EQ(font.script, 0);
    // The name is turned into a Pascal string even when no font matches: "No Such Font" gets
    // length byte 12.
    EXPECT_EQ(font.name[0], std::strlen(c.name));
  }
  FontInfo japanese{};
  GetFontName(macshim::kJapaneseFontNumber, japanese.name);
  sxStandardFontInitProc(doc, &japanese);
  EXPECT_EQ(japanese.script, 1 | 0x4000);
  EXPECT_EQ(japanese.language, 11);

  FontInfo unterminated{};
  std::memset(unterminated.name, 'x', 64);
  unterminated.font_flags = kFontNameIsCString;
  sxStandardFontInitProc(doc, &unterminated);
  EXPECT_EQ(unterminated.name[0], 62);  // read no further than byte 63, which ends the name
  EXPECT_EQ(unterminated.name[63], 0);
  EXPECT_EQ(unterminated.font_flags & kFontNameIsCString, 0);
  FontInfo long_pascal{};
  // A length byte of 200 would run past the 64-byte field, so it is cut to the 63 bytes that
  // follow it.
  long_pascal.name[0] = 200;
  std::memset(long_pascal.name + 1, 'y', 63);
  sxStandardFontInitProc(doc, &long_pascal);
  EXPECT_EQ(long_pascal.name[0], 63);
}

TEST_F(FontsTest, ShiftJisTypesAndCharExtra) {
  // The literal is split because a hex escape would otherwise take the letter 'a' as another
  // digit. The results are -1 for a lead byte, 1 for a trail byte and 0 for a single byte.
  EXPECT_EQ(CharacterByteType("\x82\xA0" "a", 0, smJapanese), -1);
  EXPECT_EQ(CharacterByteType("\x82\xA0" "a", 1, smJapanese), 1);
  EXPECT_EQ(CharacterByteType("\x82\xA0" "a", 2, smJapanese), 0);
  UseFamily(macshim::kJapaneseFontNumber);
  ASSERT_EQ(Font()->script & 0xFFF, 1);
  ASSERT_TRUE(Style()->class_bits & 0x1000);
  const std::string text = "\x82\xA0\xB1\x88\x9F";  // hiragana a, half-width katakana a, a kanji
  const int32_t mask = 0x1800 | 0x1000000 | 0x36;
  // 0x800 marks the first byte of a pair and 0x1000 the second; the single-byte katakana at offset
  // 2 has neither.
  EXPECT_EQ(Type(text, 0, mask) & 0x1001800, 0x1000800);
  EXPECT_EQ(Type(text, 1, mask) & 0x1001800, 0x1001000);
  EXPECT_EQ(Type(text, 2, mask) & 0x1800, 0);
  EXPECT_EQ(Type(text, 2, 4), 4);  // half-width katakana then a kanji: a class change
  // A lead byte at the end of the text is one byte, read no further.
  EXPECT_EQ(Type(text.substr(0, 1), 0, mask) & 0x1800, 0);

  const std::vector<int32_t> plain = Measure(text);
  Style()->char_extra = 3 << 16;
  const std::vector<int32_t> extra = Measure(text);
  // The extra is added per character, not per byte: the characters end at 2, 3 and 5 and gain 3, 6
  // and 9, where counting bytes would give 6, 9 and 15.
  EXPECT_EQ(extra[2] - plain[2], 3);  // one two-byte character
  EXPECT_EQ(extra[3] - plain[3], 6);
  EXPECT_EQ(extra[5] - plain[5], 9);
  EXPECT_GT(plain[2], 8);  // a full-width glyph
}

TEST_F(FontsTest, RightToLeftPositions) {
  UseFamily(macshim::kHebrewFontNumber);
  // A negative script marks a right-to-left font. The direction comes from the font, so plain
  // Latin letters serve as text.
  ASSERT_LT(Font()->script, 0);
  const std::string text = "ab";
  SetSysDirection(0);
  const std::vector<int32_t> order0_ltr = Measure(text, nullptr, 0);
  SetSysDirection(-1);
  const std::vector<int32_t> order0_rtl = Measure(text, nullptr, 0);
  // With 'a' 7 wide and 'b' 8, the right-to-left system gives {0, 7, 15} and the left-to-right one
  // {0, 8, 15}.
  const int32_t wa = order0_rtl[1], total = order0_rtl[2];
  EXPECT_EQ(order0_rtl, (std::vector<int32_t>{0, wa, total}));  // already increasing: kept
  // A left-to-right system: position 0 takes the end, then the steps are summed from 0.
  EXPECT_EQ(order0_ltr[0], 0);
  EXPECT_EQ(order0_ltr[1], total - wa);
  EXPECT_EQ(order0_ltr[2], total);
  // The system direction is still -1 here.
  const std::vector<int32_t> one = Measure("a", nullptr, 0);
  EXPECT_EQ(one[0], wa);  // fewer than two characters on a right-to-left system: swapped
  EXPECT_EQ(one[1], 0);

  SetSysDirection(0);
  EXPECT_EQ(Measure(text, nullptr, 1, -1), (std::vector<int32_t>{total, wa, 0}));
  // With keep_last 0 the final entry is the total width instead of the last edge, 0.
  EXPECT_EQ(Measure(text, nullptr, 1, 0), (std::vector<int32_t>{total, wa, total}));
  SetSysDirection(-1);
  EXPECT_EQ(Measure(text, nullptr, 1, -1), (std::vector<int32_t>{0, wa, total}));
}

TEST_F(FontsTest, SmallCapsMeasureLowerCaseWithTheSmallCapsStyle) {
  MemoryRef styles = doc->styles.get();
  // Copied by value before the resize, so the copy does not depend on where the records lie
  // afterwards.
  StyleInfo small = *Style();
  small.point_size = 8 << 16;
  SetMemorySize(styles, 2);
  std::memcpy(Style(1), &small, sizeof small);
  Style()->styles[kSmallCaps] = 1;
  // Points record 0 at record 1, so 'b' is measured as a 'B' at 8 points while 'A' stays at 12.
  Style()->small_caps_index = 1;
  const std::vector<int32_t> pos = Measure("Ab");
  GrafPtr port = WorldPort();
  MacSetPort(port);
  TextFont(Font()->family_id);
  TextFace(0);
  TextSize(12);
  const int32_t a12 = CharWidth('A');
  TextSize(8);
  const int32_t b8 = CharWidth('B');
  EXPECT_EQ(pos, (std::vector<int32_t>{0, a12, a12 + b8}));
  // The walk must be back on the base style after the small capital, or text after it would take
  // the wrong style.
  EXPECT_EQ(walk.cur_style.get(), Style());
}

TEST_F(FontsTest, ItalicExtraFollowsTheFontManagersPixels) {
  for (int16_t face : {0, 1, 2, 8, 16}) {
    StyleInfo* style = Style();
    // Spreads the QuickDraw face bits over the style bytes, bit k to styles[k]: face 16, shadow,
    // sets styles[4].
    for (int k = 0; k < 7; k++) style->styles[k] = (face >> k) & 1;
    sxStandardStyleInitProc(doc, style, Font());
    if (!(face & (2 | 16))) {
      EXPECT_EQ(style->italic_extra, 0) << face;
      continue;
    }
    MacSetPort(WorldPort());
    FMInput in{Font()->family_id, 12, uint8_t(face), false, 0, {1, 1}, {1, 1}};
    const FMOutput* out = FMSwapFont(&in);
    // The lean is (height - 1) * pixels / 32, rounded half up. A height of 15 with 8 pixels gives
    // 14 * 8 / 32 = 3.5, which becomes 4.
    const Fixed lean = FixMul((style->ascent + style->descent - 1) << 16, FixRatio(out->italicPixels + out->shadowPixels, 32));
    EXPECT_GT(style->italic_extra, 0) << face;
    EXPECT_EQ(style->italic_extra, (lean >> 16) + ((lean & 0xFFFF) >= 0x8000)) << face;
  }
}

TEST_F(FontsTest, SpaceAndCharExtraWidenTextWidthAndMeasuring) {
  MacSetPort(WorldPort());
  TextFont(applFont);
  TextSize(12);
  const SInt16 plain = TextWidth("a b", 0, 3);
  SpaceExtra(2 << 16);
  CharExtra(1 << 16);
  // One space gains 2 and three characters gain 1 each.
  EXPECT_EQ(TextWidth("a b", 0, 3), plain + 2 + 3);
  SInt16 locs[4];
  // The slop of 4 all lands on the only space, so the end moves by 4 more.
  MeasureJustified("a b", 3, 4 << 16, locs, 0, {1, 1}, {1, 1});
  EXPECT_EQ(locs[3], plain + 2 + 3 + 4);
  // The extras stay set in the port, so they are cleared for later measuring in it.
  SpaceExtra(0);
  CharExtra(0);
}

}  // namespace

namespace {

using namespace textengine;

TEST_F(FontsTest, SoftHyphenTakesTheHyphensWidthAndTheEndStays) {
  std::vector<int16_t> types;
  // Without a types array the soft hyphen keeps its own glyph width; asking for types makes it as
  // wide as a hyphen.
  const std::vector<int32_t> plain = Measure("a\x1F" "bc");
  const std::vector<int32_t> pos = Measure("a\x1F" "bc", &types);
  EXPECT_EQ(types[1], 8 | 0x40);
  MacSetPort(WorldPort());
  TextFont(Font()->family_id);
  TextSize(12);
  const int32_t hyphen = CharWidth('-');
  // If the glyph is 2 wide and the hyphen 6, the edges after it move by 4, but the final edge does
  // not.
  const int32_t moved = hyphen - (plain[2] - plain[1]);
  EXPECT_EQ(pos[1], plain[1]);
  EXPECT_EQ(pos[2], plain[2] + moved);
  EXPECT_EQ(pos[3], plain[3] + moved);
  EXPECT_EQ(pos[4], plain[4]);
}

TEST_F(FontsTest, ScriptManagerBitsAndQuotes) {
  // Asking for both case bits shows that just the matching one is returned.
  EXPECT_EQ(Type("A", 0, 0x300000), 0x100000);
  EXPECT_EQ(Type("a", 0, 0x300000), 0x200000);
  EXPECT_EQ(Type("7", 0, 0x40000), 0x40000);
  EXPECT_EQ(Type("\xD2", 0, 0x3C000000), 0x10000000);  // left curly double quote
  EXPECT_EQ(Type(".", 0, 0x80000), 0x80000);
  EXPECT_EQ(Type("\r", 0, 0x147), 0x147);
  EXPECT_EQ(Type(" ", 0, 1), 1);
}

}  // namespace
