// Streams of older format versions, made by a test-only writer that emits the older key forms: each
// reads to the documented values.
#include <functional>

#include "../document/document_support.h"
#include "textengine/files/document_io.h"
#include "textengine/files/file_handlers.h"
#include "stream_support.h"

using namespace textengine;

namespace {

// Twelve bytes counting the closing \r; the lengths and offsets below derive from this size, so
// the text can change without touching them.
const std::string kText = "legacy text\r";

// What the legacy writer stores, whatever the version; the test checks what each version brings back.
struct Values {
  // The nonzero defaults let the test tell a field that was read from one its version leaves out,
  // which must come back 0. A default of 0, as in owner_kind and small_caps, only holds the place
  // of its item in the stream.
  int32_t attributes2 = 0x1000;
  int32_t owner_kind = 0, saved_d = 31, saved_e = 32;
  int32_t block_long = 0x0BADF00D;   // Textblock +80
  // class_first goes into the stream at every version, face and class_second only before 0x1000B.
  // The two class values differ so that the test can tell which one ended up in class_bits.
  uint32_t face = 0x11, class_first = 0x22, class_second = 0x40;
  int32_t style_206 = 0x206;
  int32_t style_166 = 166, style_170 = 170;
  int16_t style_78 = 78;
  int32_t small_caps = 0;
  int32_t par_560 = 560, par_632 = 632, par_596 = 596, def_tab = 24;
  int16_t par_4 = 4, par_12 = 12;
  int32_t tab_refcon = 0x7AB;
  int32_t font_180 = 180, font_language = 0x1234;
  int16_t alt_family = 9;
  // These differ so that a fallback shows: a stream below version 10 carries only caret, and the
  // test then expects 40 in alt_caret_h, otherwise 41.
  int32_t caret = 40, alt_caret = 41;
  int32_t info_4 = 4, info_236 = 236;
  Rectangle vis{5, 6, 200, 300};
};

class LegacyWriter {
 public:
  LegacyWriter(MemoryGlobals* g, int32_t version, const Values& v) : g_(g), version_(version), v_(v) {}
  // With short_header, key 0 ends after doc_bounds.
  std::string Stream(bool short_header = false) {
    // The info field of this element is the current kStreamVersion whatever version is being
    // written; the version under test travels as the first long of key 0.
    std::string out = Element(-1, kStreamVersion, [](FileWalker* w) { sxPackNumber(w, kSignatureNumber, kTagShort); });
    out += Element(0, 0, [&](FileWalker* w) { Header(w, short_header); });
    out += Element(1, 1, [&](FileWalker* w) { Block(w); });
    out += Element(2, 0, [&](FileWalker* w) { sxPackBytes(w, kText.data(), int32_t(kText.size())); });
    // Both run tables get the same two pairs, (0, 0) and (14, 0): a run of record 0 from the start
    // of the text, and a closing entry two past the end of the 12 characters. The info value 2 is
    // the number of pairs.
    for (int16_t key : {4, 5})
      out += Element(key, 2, [&](FileWalker* w) {
        for (int32_t at : {0, int32_t(kText.size()) + 2}) {
          sxPackNumber(w, at, kTagLong);
          sxPackNumber(w, 0, kTagShort);
        }
      });
    out += Element(6, 1, [&](FileWalker* w) { Style(w); });
    out += Element(7, 1, [&](FileWalker* w) { Par(w); });
    out += Element(8, 1, [&](FileWalker* w) { Font(w); });
    out += Element(9, 1, [&](FileWalker* w) { sxPackRect(w, &v_.vis); });
    out += Element(12, 2, [&](FileWalker* w) { Points(w); });
    out += Element(15, 0, [&](FileWalker* w) { Info(w); });
    return out;
  }

 private:
  // Versions compare as plain integers, so 0xFF comes before 0x100 and 0xFFFF before 0x1000B.
  bool From(int32_t version) const { return version_ >= version; }
  // A number that version 0x1000B writes as a byte block.
  void Gated(FileWalker* w, int32_t value) {
    // The test is for equality, not From: versions on both sides of 0x1000B use a plain number.
    // The block holds the four bytes as they lie in memory. A number read that meets a block gives
    // 0 and stays where it is, so the reader has to ask for bytes here.
    if (version_ == 0x1000B) sxPackBytes(w, &value, 4);
    else sxPackNumber(w, value, kTagLong);
  }
  // Packs one element through fill and puts its header in front. The header states the size of the
  // packed data, terminator included, so it can only be written once the packing has ended.
  std::string Element(int16_t key, int32_t info, const std::function<void(FileWalker*)>& fill) {
    MemoryRef data = sxAllocateNewRef(g_, 1, 0, 64, 0);
    FileWalker w;
    sxStartPacking(&w, data);
    fill(&w);
    sxEndPackedData(&w);
    // The bytes are copied out before the ref that holds them is disposed.
    const std::string bytes = enginetest::RefBytes(data);
    DisposeMemory(data);
    char header[20];
    sxWriteElementHeader(key, int32_t(bytes.size()), info, header);
    // The header is exactly 20 characters with no closing NUL, so its length has to be given.
    return std::string(header, 20) + bytes;
  }
  // Items carry no names, only their order, so each version condition must stand exactly where
  // that version has the field. One item too many or too few would shift every later value of the
  // element.
  void Header(FileWalker* w, bool short_header) {
    sxPackNumber(w, version_, kTagLong);
    sxPackNumber(w, 1, kTagLong);
    sxPackNumber(w, 0, kTagLong);
    if (From(0x1000B)) sxPackNumber(w, v_.attributes2, kTagLong);
    if (From(0x10010)) {
      sxPackNumber(w, v_.owner_kind, kTagLong);
      sxPackNumber(w, v_.saved_d, kTagLong);
      sxPackNumber(w, v_.saved_e, kTagLong);
    }
    for (int32_t n : {kDefaultResolution, 0, 0, 0}) sxPackNumber(w, n, kTagLong);
    for (int i = 0; i < 4; i++) sxPackNumber(w, 0, kTagShort);
    for (int32_t n : {-1, -1, 0, 0, 0, 0, 0, 0, 0, 0, 0x10000}) sxPackNumber(w, n, kTagLong);
    const Rectangle bounds{0, 0, 100, 300};
    sxPackRect(w, &bounds);
    // Leaves out the color and the eight longs behind it, while the element still gets its normal
    // terminator.
    if (short_header) return;
    const uint16_t color[4] = {1, 2, 3, 0};
    sxPackColor(w, color);
    for (int32_t n : {7, 8, 1, 77, 5, 6, 9, 10}) sxPackNumber(w, n, kTagLong);
  }
  void Block(FileWalker* w) {
    sxPackNumber(w, 0, kTagLong);
    sxPackNumber(w, int32_t(kText.size()), kTagLong);
    sxPackNumber(w, 0x4001, kTagShort);
    sxPackNumber(w, 0, kTagLong);
    sxPackNumber(w, 0, kTagShort);
    sxPackNumber(w, 0, kTagLong);
    sxPackNumber(w, 0, kTagShort);
    Gated(w, v_.block_long);
    // Thirteen zeros: four longs (i 0 to 3), four shorts (4 to 7), then five longs (8 to 12).
    for (int i = 0; i < 4 + 9; i++) sxPackNumber(w, 0, i < 4 || i >= 8 ? kTagLong : kTagShort);
  }
  void Style(FileWalker* w) {
    sxPackNumber(w, 0, kTagShort);  // insert_style
    sxPackNumber(w, 0, kTagShort);  // font_index
    for (int i = 0; i < 6; i++) sxPackNumber(w, 0, kTagShort);
    sxPackNumber(w, int32_t(v_.class_first), kTagLong);
    sxPackNumber(w, 0, kTagLong);
    const uint16_t color[4] = {0, 0, 0, 0};
    sxPackColor(w, color);
    sxPackColor(w, color);
    // Old streams have this extra long between the colors and the eleven longs; from 0x1000B on it
    // is gone, and the longs follow the colors directly.
    if (!From(0x1000B)) sxPackNumber(w, int32_t(v_.face), kTagLong);
    // The second of the eleven longs is 12 in the upper 16 bits, 0xC0000; the others are 0.
    for (int i = 0; i < 11; i++) sxPackNumber(w, i == 1 ? 12 << 16 : 0, kTagLong);
    if (From(0x10010)) sxPackNumber(w, v_.style_166, kTagLong);
    // A second set of class bits, after the one written near the start of the record. For these
    // versions the test expects this later value, 0x40, and not the earlier 0x22.
    if (!From(0x1000B)) sxPackNumber(w, int32_t(v_.class_second), kTagLong);
    Gated(w, v_.style_206);
    sxPackNumber(w, 5, kTagLong);  // use_count
    for (int i = 0; i < 8; i++) sxPackNumber(w, 0, kTagLong);
    // Versions up to 0x100 have 16 style slots, later ones 32. Slot 15 is set because it is the
    // last one both forms share, so it shows that the short form is read to its end.
    for (int i = 0; i < (From(0x101) ? 32 : 16); i++) sxPackNumber(w, i == kBold || i == 15 ? 1 : 0, kTagShort);
    // The default is 0, so the value alone cannot show whether this item was read; what shows it
    // is the position of style_170, which follows it from 0x10010 on.
    if (From(0x10000)) sxPackNumber(w, v_.small_caps, kTagLong);
    if (From(0x10010)) {
      sxPackNumber(w, v_.style_170, kTagLong);
      for (int i = 0; i < 3; i++) sxPackNumber(w, v_.style_78, kTagShort);
    }
  }
  void Par(FileWalker* w) {
    sxPackNumber(w, 0, kTagShort);
    sxPackNumber(w, 0, kTagShort);
    sxPackNumber(w, 0, kTagShort);  // par_sheet_id
    for (int i = 0; i < 3; i++) sxPackNumber(w, 0, kTagLong);
    // The counter is a byte offset in the record: 548 to 592 in steps of 4 makes twelve longs.
    // Below 0x1000B the one at 560, the fourth, is not in the stream at all, so only eleven are
    // written.
    for (int32_t at = 548; at < 596; at += 4) {
      if (at == 560 && !From(0x1000B)) continue;
      sxPackNumber(w, at == 560 ? v_.par_560 : 0, kTagLong);
    }
    if (From(0x10010)) sxPackNumber(w, v_.par_12, kTagShort);
    Gated(w, v_.par_632);
    sxPackNumber(w, 3, kTagLong);  // use_count
    for (int i = 0; i < 8; i++) sxPackNumber(w, 0, kTagLong);
    sxPackNumber(w, 1, kTagShort);  // one tab
    // The tab's three plain longs, the second being the position the test finds as 72. Its refcon
    // follows separately because its form depends on the version.
    for (int32_t n : {1, 72, int32_t('.')}) sxPackNumber(w, n, kTagLong);
    Gated(w, v_.tab_refcon);
    if (From(8)) sxPackNumber(w, v_.def_tab, kTagLong);
    if (From(0x1000C)) sxPackNumber(w, v_.par_4, kTagShort);
    if (From(0x10010)) {
      sxPackNumber(w, v_.par_596, kTagLong);
      for (int i = 0; i < 3; i++) sxPackNumber(w, 0, kTagShort);
    }
  }
  void Font(FileWalker* w) {
    // A length byte of 5, the five letters, and zeros up to 64 bytes. From 0x1000E on the same
    // block is written twice, and the test recognizes the second name by its first byte, 5.
    uint8_t name[64] = {5, 'A', 'r', 'i', 'a', 'l'};
    sxPackBytes(w, name, 64);
    if (From(0x1000E)) sxPackBytes(w, name, 64);
    // Set at every version; the test requires the bit to be cleared when the stream is older than
    // 0x100, where no alternate family follows.
    sxPackNumber(w, 0x0002, kTagShort);  // font_flags: substituted
    sxPackNumber(w, 0, kTagShort);
    sxPackNumber(w, 0, kTagShort);
    sxPackNumber(w, 0, kTagShort);
    if (From(0x10010)) sxPackNumber(w, 0, kTagLong);
    sxPackNumber(w, v_.font_language, kTagLong);
    Gated(w, v_.font_180);
    for (int i = 0; i < 8; i++) sxPackNumber(w, 0, kTagLong);
    if (From(0x100)) {
      sxPackNumber(w, 1, kTagLong);
      sxPackNumber(w, v_.alt_family, kTagShort);
    }
  }
  void Points(FileWalker* w) {
    // Two points at offsets 2 and 6, matching the info value 2 of their element. Below version 10
    // each record is one long shorter, so a misread of the first would also displace the second.
    for (int32_t offset : {2, 6}) {
      for (int32_t n : {offset, 0, 0, 0, 0}) sxPackNumber(w, n, kTagLong);
      sxPackNumber(w, 0, kTagShort);
      sxPackNumber(w, v_.caret, kTagLong);
      if (From(10)) sxPackNumber(w, v_.alt_caret, kTagLong);
      sxPackNumber(w, 0, kTagShort);
    }
  }
  void Info(FileWalker* w) {
    sxPackNumber(w, 0x40, kTagLong);
    sxPackNumber(w, 3, kTagShort);
    sxPackNumber(w, 0, kTagLong);
    const LongPoint p{0, 0};
    const Rectangle r{0, 0, 0, 0};
    sxPackPoint(w, &p);
    sxPackRect(w, &r);
    sxPackRect(w, &r);
    sxPackNumber(w, 1, kTagShort);
    sxPackNumber(w, int32_t(0xDEADBEEF), kTagLong);
    for (int i = 0; i < 8; i++) sxPackNumber(w, 0, kTagLong);
    sxPackNumber(w, 80, kTagLong);
    sxPackNumber(w, 20, kTagShort);
    sxPackNumber(w, 22, kTagShort);
    // Later versions only append to this element, so an older one simply ends sooner and the
    // fields before this line keep their places.
    if (!From(0x10010)) return;
    sxPackNumber(w, v_.info_4, kTagLong);
    for (int i = 0; i < 2; i++) sxPackNumber(w, 0, kTagShort);
    sxPackRect(w, &r);
    sxPackNumber(w, 80, kTagLong);
    for (int i = 0; i < 5; i++) sxPackNumber(w, 0, kTagShort);
    sxPackPoint(w, &p);
    sxPackNumber(w, 0, kTagLong);
    for (int i = 0; i < 4; i++) sxPackNumber(w, 0, kTagShort);
    for (int i = 0; i < 2; i++) sxPackNumber(w, 0, kTagLong);
    for (int i = 0; i < 3; i++) sxPackNumber(w, 0, kTagShort);
    for (int i = 0; i < 2 + 20; i++) sxPackNumber(w, 0, kTagLong);
    if (!From(0x10011)) return;
    sxPackNumber(w, v_.info_236, kTagLong);
    for (int i = 0; i < 7; i++) sxPackNumber(w, 0, kTagLong);
    // A null ref is packed as an empty block, not left out, so the seven items still hold their
    // places.
    for (int i = 0; i < 7; i++) sxPackRefBytes(w, nullptr);
  }

  MemoryGlobals* g_;
  int32_t version_;
  // A copy, so later changes to the caller's values do not reach the writer.
  Values v_;
};

// Fixture that writes a stream with LegacyWriter and reads it into a new document; values_ serves
// both as the writer's input and as the source of the expected results.
class LegacyStreams : public enginetest::DocumentTest {
 protected:
  // Returns a new document that the caller has to dispose. A failed read is reported with EXPECT
  // and not ASSERT, since ASSERT cannot be used in a function that returns a value; the caller's
  // checks therefore still run.
  StylerRef ReadVersion(int32_t version, bool short_header = false) {
    LegacyWriter writer(g, version, values_);
    MemoryRef stream = enginetest::RefHolding(g, writer.Stream(short_header));
    StylerRef ref = New();
    int32_t position = 0;
    const int16_t err = sxReadDoc(ref, &position, nullptr, 0, &sxMemoryReadProc, stream);
    EXPECT_EQ(err, 0) << std::hex << version;
    DisposeMemory(stream);
    return ref;
  }
  template <class Record>
  Record First(MemoryRef table) {
    Record r;
    GetMemoryRecord(table, 0, &r);
    return r;
  }
  Values values_;
};

TEST_F(LegacyStreams, EachVersionReadsToTheDocumentedValues) {
  // The list has a version on each side of every threshold the writer tests: 7 and 9 around 8, 9
  // and 0xFF around 10, 0x100 and 0xFFFF around 0x101, 0x1000D and 0x1000F around 0x1000E, and so
  // on. A new threshold in the writer needs its own pair here.
  for (int32_t version : {7, 9, 0xFF, 0x100, 0xFFFF, 0x1000A, 0x1000B, 0x1000C, 0x1000D, 0x1000F, 0x10010, 0x10011}) {
    SCOPED_TRACE(testing::Message() << "version " << std::hex << version);
    StylerRef ref = ReadVersion(version);
    StylerDocument* doc = DocumentOf(ref);
    EXPECT_EQ(doc->version, kStreamVersion) << "back at the current version after reading";
    EXPECT_EQ(doc->text_size, int32_t(kText.size()));
    const Textblock block = First<Textblock>(doc->textblocks.get());
    const StyleInfo style = First<StyleInfo>(doc->styles.get());
    const ParInfo par = First<ParInfo>(doc->pars.get());
    const FontInfo font = First<FontInfo>(doc->fonts.get());
    SelectPoint point;
    GetMemoryRecord(doc->select_list.get(), 0, &point);
    EXPECT_EQ(block.saved_long, values_.block_long);
    EXPECT_EQ(style.stored_206, values_.style_206);
    // Reads the long at byte 632 of the record directly, so this check, like the one at 560,
    // depends on the layout of ParInfo.
    EXPECT_EQ(*reinterpret_cast<const int32_t*>(reinterpret_cast<const uint8_t*>(&par) + 632), values_.par_632);
    EXPECT_EQ(font.stored_148[8], values_.font_180);
    EXPECT_EQ(par.tabs[0].tab_refcon, values_.tab_refcon);
    EXPECT_EQ(par.tabs[0].tab_position, 72);
    EXPECT_EQ(par.def_tab_space, version < 8 ? 0 : values_.def_tab);
    EXPECT_EQ(point.alt_caret_h, version < 10 ? values_.caret : values_.alt_caret);
    EXPECT_EQ(font.alt_family_id, version < 0x100 ? 0 : values_.alt_family);
    if (version < 0x100) EXPECT_EQ(font.font_flags & 0x0002, 0);
    EXPECT_EQ(style.styles[15], version < 0x101 ? 1 : 1) << "slot 15 is among the first 16";
    EXPECT_EQ(style.styles[kBold], 1);
    EXPECT_EQ(style.small_caps_index, 0);
    EXPECT_EQ(doc->attributes2, version < 0x1000B ? 0 : values_.attributes2);
    EXPECT_EQ(style.class_bits, version < 0x1000B ? values_.class_second : values_.class_first)
        << "before 0x1000B the class bits after the longs win";
    EXPECT_EQ(*reinterpret_cast<const int32_t*>(reinterpret_cast<const uint8_t*>(&par) + 560),
              version < 0x1000B ? 0 : values_.par_560);
    EXPECT_EQ(par.par_flags, version < 0x1000C ? 0 : values_.par_4);
    // The expected value is 5, the top of the rectangle in element 9. From 0x1000C on nothing is
    // checked here.
    if (version < 0x1000C) EXPECT_EQ(doc->vis_top_left.v, values_.vis.top) << "from the vis area before 0x1000C";
    EXPECT_EQ(font.alt_name[0], version < 0x1000E ? 0 : 5);
    EXPECT_EQ(doc->saved_long_d, version < 0x10010 ? 0 : values_.saved_d);
    EXPECT_EQ(style.stored_162[1], version < 0x10010 ? 0 : values_.style_166);
    EXPECT_EQ(style.stored_162[2], version < 0x10010 ? 0 : values_.style_170);
    EXPECT_EQ(style.stored_78[0], version < 0x10010 ? 0 : values_.style_78);
    EXPECT_EQ(par.stored_6[3], version < 0x10010 ? 0 : values_.par_12);
    EXPECT_EQ(doc->doc_info.kept_4, version < 0x10010 ? 0 : values_.info_4);
    EXPECT_EQ(doc->doc_info.paginate_limit_b, 22);
    EXPECT_EQ(doc->doc_info.kept_236, version < 0x10011 ? 0 : values_.info_236);
    EXPECT_EQ(doc->doc_info.host_hook_handle, 0u);
    // The stream holds 0x1234; the 0x1200 part must be gone, while the low byte is left unchecked.
    EXPECT_EQ(font.language & ~0xFF, 0) << "up to 0x10011 a font without type bits keeps the low byte";
    // Both pairs of the run table name style 0, the closing one included, which gives 2 where the
    // stream says 5.
    EXPECT_EQ(style.use_count, 2) << "counted from the runs, whatever the file says";
    Dispose(ref);
  }
}

TEST_F(LegacyStreams, AnOldHeaderEndingAfterTheBoundsKeepsColourAndOrigin) {
  StylerRef target = New();
  StylerDocument* before = DocumentOf(target);
  // Color and origin are copied by value before the read, since the read works on this same
  // document.
  const RGBColor color = before->page_color;
  const LongPoint origin = before->device.origin;
  // At 0x10011 every version-dependent header field is present, so what is missing comes from the
  // short header alone.
  LegacyWriter writer(g, 0x10011, values_);
  MemoryRef stream = enginetest::RefHolding(g, writer.Stream(true));
  int32_t position = 0;
  ASSERT_EQ(sxReadDoc(target, &position, nullptr, 0, &sxMemoryReadProc, stream), 0);
  DisposeMemory(stream);
  StylerDocument* doc = DocumentOf(target);
  EXPECT_EQ(0, std::memcmp(&doc->page_color, &color, sizeof color));
  EXPECT_EQ(doc->device.origin.v, origin.v);
  EXPECT_EQ(doc->device.origin.h, origin.h);
  EXPECT_EQ(doc->direction, 0);
  EXPECT_EQ(doc->author, 0);
  EXPECT_EQ(doc->embed_counter, 0);
  EXPECT_EQ(doc->saved_long_c, 0);
  // Element 9 still carries a rectangle with top 5, but at this version it no longer supplies the
  // top left, which stays 0.
  EXPECT_EQ(doc->vis_top_left.v, 0);
  EXPECT_EQ(doc->vis_top_left.h, 0);
}

}  // namespace
