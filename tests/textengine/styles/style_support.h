// Documents for the style tests: a builder that makes a document from a compact script of text and style
// tags, and a checker of the run tables and the records' use counts that every style change must keep.
//
// Script: text with tags {b} {i} {u} (on) and {/b} {/i} {/u} (off); "plain {b}bold{/b}\r{i}it{/i}".
#pragma once
#include <map>
#include <string>
#include <vector>

#include "../editing/edit_support.h"
#include "textengine/styles/char_styles.h"
#include "textengine/styles/style_runs.h"
#include "textengine/styles/style_walk.h"

namespace enginetest {

class StyleTest : public EditTest {
 protected:
  // The slot a script tag letter names.
  static int SlotOf(char tag) { return tag == 'b' ? textengine::kBold : tag == 'i' ? textengine::kItalic : textengine::kUnderline; }

  // Puts the script's text into the (empty) document and styles it through sxSetStyleInfo.
  void Build(const std::string& script) {
    using namespace textengine;
    std::string text;
    std::vector<int> on(3, 0);
    std::vector<std::vector<int>> marks;  // per character: b, i, u
    for (size_t k = 0; k < script.size(); k++) {
      if (script[k] == '{') {
        const size_t close = script.find('}', k);
        const bool off = script[k + 1] == '/';
        const char tag = script[k + (off ? 2 : 1)];
        on[tag == 'b' ? 0 : tag == 'i' ? 1 : 2] = off ? 0 : 1;
        k = close;
        continue;
      }
      text += script[k];
      marks.push_back(on);
    }
    Put(text, 0);
    for (int m = 0; m < 3; m++)
      for (size_t a = 0; a < marks.size();) {
        size_t b = a;
        while (b < marks.size() && marks[b][m] == marks[a][m]) b++;
        if (marks[a][m]) SetSlot(int32_t(a), int32_t(b), SlotOf("biu"[m]), 1);
        a = b;
      }
  }

  // Sets style slot `slot` to value over [begin, end).
  void SetSlot(int32_t begin, int32_t end, int slot, int16_t value) {
    using namespace textengine;
    StyleInfo info{}, mask{};
    info.styles[slot] = value;
    mask.styles[slot] = -1;
    const SelectPair pair{begin, end};
    sxSetStyleInfo(ref, &pair, &info, &mask, 0);
  }
  // Gives [begin, end) the font named name (a length-prefixed copy of it).
  void SetFontName(int32_t begin, int32_t end, const std::string& name) {
    using namespace textengine;
    FontInfo info{}, mask{};
    info.name[0] = uint8_t(name.size());
    std::memcpy(info.name + 1, name.data(), name.size());
    mask.name[0] = 1;
    const SelectPair pair{begin, end};
    sxSetFontInfo(ref, &pair, &info, &mask, 0);
  }

  // The style record in force at each offset, read through the runs.
  std::vector<textengine::StyleInfo> StylesByOffset() {
    using namespace textengine;
    std::vector<StyleInfo> out;
    const Runs runs = StyleRuns();
    for (size_t r = 0; r + 1 < runs.size(); r++)
      for (int32_t o = runs[r].first; o < std::min(runs[r + 1].first, doc->text_size); o++) out.push_back(*Style(runs[r].second));
    return out;
  }
  std::string FontNameOf(const textengine::StyleInfo& s) {
    const textengine::FontInfo* f = Font(s.font_index < 0 ? 0 : s.font_index);
    return std::string(reinterpret_cast<const char*>(f->name + 1), f->name[0]);
  }

  // The run tables and use counts: ascending runs from 0, the terminator at text size + 2 repeating the
  // last real run, no equal neighbours, no real style run at or past the text's end, use counts equal to
  // the runs naming a record plus those of the styles whose small-caps variant it is plus a sheet
  // definition's own use, and after a clean-up (unless kept) no unused record but the insertion style.
  void ExpectRunsHold(const std::string& where = "", bool cleaned_up = true) {
    using namespace textengine;
    SCOPED_TRACE(where);
    const Runs runs = StyleRuns();
    ASSERT_GE(runs.size(), 2u);
    EXPECT_EQ(runs[0].first, 0);
    EXPECT_EQ(runs.back().first, doc->text_size + 2);
    EXPECT_EQ(runs.back().second, runs[runs.size() - 2].second);
    const int32_t records = GetMemorySize(doc->styles.get());
    for (size_t i = 0; i < runs.size(); i++) ASSERT_LT(runs[i].second, records) << "run " << i;
    for (size_t i = 1; i + 1 < runs.size(); i++) {
      EXPECT_GT(runs[i].first, runs[i - 1].first) << "run " << i;
      EXPECT_LT(runs[i].first, doc->text_size) << "run " << i;
      EXPECT_NE(runs[i].second, runs[i - 1].second) << "run " << i;
    }
    std::map<int32_t, int32_t> uses;
    for (auto& r : runs) {
      uses[r.second]++;
      const StyleInfo* s = Style(r.second);
      if (s->styles[kSmallCaps] && s->small_caps_index > 0) uses[s->small_caps_index]++;
    }
    for (int32_t k = 0; k < records; k++) {
      const StyleInfo* s = Style(k);
      const int32_t expected = uses[k] + (s->style_sheet_id > 0 ? 1 : 0);
      EXPECT_EQ(s->use_count, expected) << "style " << k;
      if (cleaned_up && !(doc->attributes2 & kAttr2NoTidyUp) && k != doc->insert_style)
        EXPECT_GT(s->use_count, 0) << "style " << k << " unused";
    }
  }
};

}  // namespace enginetest
