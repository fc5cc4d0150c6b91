// Documents for the clipboard, undo and merge tests: a second document beside the fixture's, text with
// styles and paragraph formats laid out by a seed, and the document read back character by character
// (text, each character's style bytes with its font's name, each character's paragraph bytes, the
// selection), so that two documents compare whatever order their tables hold the records in.
#pragma once
#include <random>
#include <string>
#include <vector>

#include "edit_support.h"
#include "textengine/editing/clipboard.h"
#include "textengine/editing/merge.h"
#include "textengine/editing/undo.h"
#include "textengine/styles/char_styles.h"
#include "textengine/styles/paragraphs.h"

namespace enginetest {

struct CharPicture {
  std::string text;
  std::vector<std::string> styles;  // per character: the 270 compared bytes, the font's name for its index
  std::vector<std::string> pars;    // per character: the 660 compared bytes
  std::vector<std::pair<int32_t, int32_t>> selection;
  bool operator==(const CharPicture&) const = default;
};

inline std::string StyleBytes(textengine::StylerDocument* d, int32_t offset) {
  using namespace textengine;
  StyleInfo s = *sxStyleAtOffset(d, offset);
  UnuseMemory(d->styles.get());
  FontInfo f = *sxUseFontRecord(d, s.font_index);
  UnuseMemory(d->fonts.get());
  s.font_index = 0;
  return std::string(reinterpret_cast<const char*>(&s), kStyleCompareBytes) +
         std::string(reinterpret_cast<const char*>(f.name), 64);
}

inline std::string ParBytes(textengine::StylerDocument* d, int32_t offset) {
  using namespace textengine;
  const ParInfo p = *sxParAtOffset(d, offset);
  UnuseMemory(d->pars.get());
  return std::string(reinterpret_cast<const char*>(&p), kParCompareBytes);
}

inline std::string TextOf(textengine::StylerDocument* d, int32_t begin, int32_t end) {
  std::string out(size_t(end - begin), '\0');
  textengine::sxReadText(d, begin, end, reinterpret_cast<uint8_t*>(out.data()));
  return out;
}

inline CharPicture PictureOf(textengine::StylerDocument* d, bool with_selection = true) {
  using namespace textengine;
  CharPicture p;
  p.text = TextOf(d, 0, d->text_size);
  for (int32_t i = 0; i < d->text_size; i++) {
    p.styles.push_back(StyleBytes(d, i));
    p.pars.push_back(ParBytes(d, i));
  }
  if (with_selection) {
    const int32_t points = d->num_selections ? 2 * d->num_selections : 1;
    for (int32_t i = 0; i < points; i += 2) {
      SelectPoint a, b;
      GetMemoryRecord(d->select_list.get(), i, &a);
      b = a;
      if (d->num_selections) GetMemoryRecord(d->select_list.get(), i + 1, &b);
      p.selection.push_back({std::min(a.offset, b.offset), std::max(a.offset, b.offset)});
    }
  }
  return p;
}

// Where two pictures first differ, for failure messages.
inline std::string FirstDifference(const CharPicture& a, const CharPicture& b) {
  if (a.text != b.text) return "text";
  for (size_t i = 0; i < a.styles.size(); i++)
    if (a.styles[i] != b.styles[i]) {
      for (size_t k = 0; k < a.styles[i].size(); k++)
        if (a.styles[i][k] != b.styles[i][k]) return "style of " + std::to_string(i) + " byte " + std::to_string(k);
    }
  for (size_t i = 0; i < a.pars.size(); i++)
    if (a.pars[i] != b.pars[i]) {
      for (size_t k = 0; k < a.pars[i].size(); k++)
        if (a.pars[i][k] != b.pars[i][k]) return "paragraph of " + std::to_string(i) + " byte " + std::to_string(k);
    }
  if (a.selection != b.selection) return "selection";
  return "nothing";
}

class ClipboardTest : public EditTest {
 protected:
  void SetUp() override {
    EditTest::SetUp();
    other_ref = New();
    other = textengine::UseDocument(other_ref);
  }
  void TearDown() override {
    textengine::UnuseDocument(other_ref);
    EditTest::TearDown();
  }
  // A style of the fixture's document made by change, found or added; its index.
  uint16_t StyleWith(textengine::StylerDocument* d, const std::function<void(textengine::StyleInfo&)>& change) {
    using namespace textengine;
    StyleInfo s;
    GetMemoryRecord(d->styles.get(), 0, &s);
    change(s);
    s.use_count = 0;
    return sxFindOrAddStyle(d, &s, kReasonStyleChange);
  }
  void SetStyle(textengine::StylerRef r, int32_t begin, int32_t end,
                const std::function<void(textengine::StyleInfo&)>& change) {
    using namespace textengine;
    StyleInfo info, mask;
    std::memset(&info, 0, sizeof info);
    sxInitStyleMask(&mask, 0);
    change(info);
    // Every field the change set is masked in.
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&info);
    uint8_t* m = reinterpret_cast<uint8_t*>(&mask);
    for (size_t i = 0; i < sizeof info; i++) m[i] = bytes[i] ? 0xFF : 0;
    // Masks go by words: widen each byte to its word.
    for (size_t i = 0; i + 1 < sizeof info; i += 2)
      if (m[i] || m[i + 1]) m[i] = m[i + 1] = 0xFF;
    for (size_t i = kStyleShortWordsEnd; i + 3 < kStyleCompareBytes; i += 4)
      if (m[i] || m[i + 1] || m[i + 2] || m[i + 3]) m[i] = m[i + 1] = m[i + 2] = m[i + 3] = 0xFF;
    const SelectPair pair{begin, end};
    sxSetStyleInfo(r, &pair, &info, &mask, 0);
  }
  void SetJustification(textengine::StylerRef r, int32_t begin, int32_t end, int16_t justification,
                        int32_t left_indent = 0) {
    using namespace textengine;
    ParInfo info, mask;
    std::memset(&info, 0, sizeof info);
    sxInitParMask(&mask, 0);
    info.justification = justification;
    info.left_indent = left_indent;
    mask.justification = -1;
    mask.left_indent = -1;
    const SelectPair pair{begin, end};
    sxSetParInfo(r, &pair, &info, &mask, 0);
  }
  // Seeded text of paragraphs (breaks every few words) with bold, italic, sizes and paragraph formats.
  std::string Seeded(textengine::StylerRef r, uint32_t seed, int32_t size) {
    std::mt19937 rng(seed);
    std::string text;
    while (int32_t(text.size()) < size) {
      const int k = int(rng() % 12);
      text += k == 0 ? '\r' : char('a' + rng() % 26);
      if (k == 1) text += ' ';
    }
    text.resize(size_t(size));
    textengine::sxInsert(r, text.data(), size, 0, textengine::kInsertData, 0, 0);
    for (int i = 0; i < size / 8; i++) {
      const int32_t b = int32_t(rng() % uint32_t(size)), e = std::min<int32_t>(size, b + 1 + int32_t(rng() % 9));
      const int what = int(rng() % 4);
      SetStyle(r, b, e, [&](textengine::StyleInfo& s) {
        if (what == 0) s.styles[textengine::kBold] = 1;
        else if (what == 1) s.styles[textengine::kItalic] = 1;
        else if (what == 2) s.point_size = int32_t(9 + rng() % 8) << 16;
        else s.styles[textengine::kUnderline] = 1;
      });
    }
    for (int i = 0; i < size / 40 + 1; i++) {
      const int32_t b = int32_t(rng() % uint32_t(size));
      SetJustification(r, b, b, int16_t(1 + rng() % 3), int32_t(rng() % 4) * 10);
    }
    return text;
  }
  // Drops the reserve, so that the first shortage fails the call.
  void DropReserve() {
    DisposeHandle(g->reserve);
    g->reserve = nullptr;
    g->total_allocated -= textengine::kReserveSize;
  }

  textengine::StylerRef other_ref = nullptr;
  textengine::StylerDocument* other = nullptr;
};

}  // namespace enginetest
