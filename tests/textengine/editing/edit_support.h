// Documents for the editing tests: a document made by sxNew in the built-in bitmap font (6 pixels a
// character), edited through the calls, and read back: its text, runs, blocks and selection, with a
// check of everything an edit must keep in step.
#pragma once
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "../layout/line_support.h"
#include "textengine/document/invalidation.h"
#include "textengine/drawing/painting.h"
#include "textengine/editing/insertion.h"
#include "textengine/editing/selection.h"
#include "textengine/editing/typing.h"
#include "textengine/styles/record_index.h"
#include "textengine/styles/style_runs.h"

namespace enginetest {

using Runs = std::vector<std::pair<int32_t, uint16_t>>;

class EditTest : public LineTest {
 protected:
  // Data at position (-1: the selection), typed keys at the selection.
  int16_t Put(const std::string& bytes, int32_t position = -1, int16_t draw_mode = 0) {
    return textengine::sxInsert(ref, bytes.data(), int32_t(bytes.size()), position, textengine::kInsertData, 0,
                                draw_mode);
  }
  int16_t Type(const std::string& keys, int16_t draw_mode = 0, int16_t modifiers = 0) {
    return textengine::sxInsert(ref, keys.data(), int32_t(keys.size()), -1, textengine::kInsertKeysNow, modifiers,
                                draw_mode);
  }
  void Delete(int32_t begin, int32_t end) {
    const textengine::SelectPair pair{begin, end};
    textengine::sxDelete(ref, &pair, 0);
  }
  void Select(int32_t begin, int32_t end, int16_t modifiers = 0) {
    textengine::sxSetSelectionOf(doc, begin, end, modifiers);
  }
  int32_t Caret() { return textengine::sxSelectionStart(doc); }
  std::pair<int32_t, int32_t> Selection() {
    int32_t b = 0, e = 0;
    textengine::sxSelectionBounds(doc, &b, &e);
    return {b, e};
  }

  std::string Text() {
    using namespace textengine;
    std::string out;
    for (int32_t i = 0, n = GetMemorySize(doc->textblocks.get()); i < n; i++) {
      Textblock b;
      GetMemoryRecord(doc->textblocks.get(), i, &b);
      const char* bytes = reinterpret_cast<const char*>(UseMemory(b.text.get()));
      out.append(bytes, size_t(GetMemorySize(b.text.get())));
      UnuseMemory(b.text.get());
    }
    return out;
  }
  static Runs RunsOf(textengine::MemoryRef table) {
    Runs out;
    for (int32_t i = 0, n = textengine::GetMemorySize(table); i < n; i++) {
      textengine::StyleRun r;
      textengine::GetMemoryRecord(table, i, &r);
      out.push_back({r.offset, r.index});
    }
    return out;
  }
  Runs StyleRuns() { return RunsOf(doc->style_runs.get()); }
  Runs ParRuns() { return RunsOf(doc->par_runs.get()); }
  // A copy of paragraph record 0, changed, appended; its index.
  uint16_t AddPar(int16_t justification = 0) {
    using namespace textengine;
    ParInfo par = *Par();
    par.justification = justification;
    par.use_count = 0;
    const int32_t n = GetMemorySize(doc->pars.get());
    SetMemorySize(doc->pars.get(), n + 1);
    *static_cast<ParInfo*>(UseMemoryRecordAt(doc->pars.get(), n, 0, 0)) = par;
    return uint16_t(n);
  }
  // Sets a run table, terminator included, and makes every record's use count true.
  void SetTable(textengine::MemoryRef table, const Runs& runs) {
    using namespace textengine;
    SetMemorySize(table, int32_t(runs.size()));
    StyleRun* r = static_cast<StyleRun*>(UseMemory(table));
    for (size_t i = 0; i < runs.size(); i++) r[i] = StyleRun{runs[i].first, runs[i].second};
    UnuseMemory(table);
    TrueUseCounts();
  }
  void TrueUseCounts() {
    using namespace textengine;
    for (int i = 0; i < GetMemorySize(doc->styles.get()); i++) Style(i)->use_count = 0;
    for (int i = 0; i < GetMemorySize(doc->pars.get()); i++) ParAt(i)->use_count = 0;
    for (auto& r : StyleRuns()) Style(r.second)->use_count++;
    for (auto& r : ParRuns()) ParAt(r.second)->use_count++;
    // Counts written in place: what the engine keeps beside the tables is built again.
    sxForgetRecordIndex(doc->styles.get());
    sxForgetRecordIndex(doc->pars.get());
  }
  textengine::ParInfo* ParAt(int i) {
    return static_cast<textengine::ParInfo*>(textengine::UseMemoryRecordAt(doc->pars.get(), i, 0, 0));
  }

  // Everything an edit keeps in step, against the text it should hold.
  void ExpectConsistent(const std::string& model, const std::string& where = "") {
    using namespace textengine;
    SCOPED_TRACE(where);
    ASSERT_EQ(doc->text_size, int32_t(model.size()));
    ASSERT_EQ(Text(), model);
    // Blocks cover the text without gaps, each its text ref's size, none past the largest block.
    int32_t at = 0;
    const int32_t n = GetMemorySize(doc->textblocks.get());
    for (int32_t i = 0; i < n; i++) {
      Textblock b;
      GetMemoryRecord(doc->textblocks.get(), i, &b);
      ASSERT_EQ(b.begin, at) << "block " << i;
      ASSERT_GE(b.end, b.begin);
      ASSERT_EQ(GetMemorySize(b.text.get()), b.end - b.begin);
      ASSERT_LE(b.end - b.begin, kMaxTextblockBytes);
      at = b.end;
    }
    ASSERT_EQ(at, doc->text_size);
    // Runs ascending from 0, the terminator past the text, use counts true.
    for (bool styles : {true, false}) {
      const Runs runs = styles ? StyleRuns() : ParRuns();
      ASSERT_GE(runs.size(), 2u);
      EXPECT_EQ(runs[0].first, 0);
      for (size_t i = 1; i + 1 < runs.size(); i++) {
        EXPECT_GT(runs[i].first, runs[i - 1].first) << (styles ? "style" : "par") << " run " << i;
        EXPECT_NE(runs[i].second, runs[i - 1].second) << (styles ? "style" : "par") << " run " << i;
      }
      EXPECT_EQ(runs.back().first, doc->text_size + 2);
      std::map<uint16_t, int32_t> uses;
      for (auto& r : runs) uses[r.second]++;
      const int32_t records = GetMemorySize(styles ? doc->styles.get() : doc->pars.get());
      for (int32_t k = 0; k < records; k++) {
        const int32_t count = styles ? Style(k)->use_count : ParAt(k)->use_count;
        EXPECT_EQ(count, uses[uint16_t(k)]) << (styles ? "style " : "par ") << k;
      }
    }
    // Selection points lie in the text.
    const int32_t points = doc->num_selections ? 2 * doc->num_selections : 1;
    for (int32_t i = 0; i < points; i++) {
      SelectPoint p;
      GetMemoryRecord(doc->select_list.get(), i, &p);
      EXPECT_GE(p.offset, 0);
      EXPECT_LE(p.offset, doc->text_size);
    }
  }
};

}  // namespace enginetest
