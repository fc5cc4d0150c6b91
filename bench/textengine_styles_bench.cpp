// Style runs: run lookup on a 1 MiB document of 100,000 style runs over 1,000 distinct styles, against
// std::upper_bound over a plain array of the same offsets; and bold set on 10,000 random ranges and
// cleared again through sxSetStyleInfo, on 100,000 runs and on 200,000 runs; against Qt 5's
// QTextCursor::mergeCharFormat on the same text, runs and ranges in the same run, when the program was
// built with Qt (goal: at least 3 times faster).
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "engine_bench_support.h"
#include "fair_timing.h"
#include "textengine/editing/insertion.h"
#include "textengine/styles/char_styles.h"
#include "textengine/styles/style_runs.h"

#ifdef TEMBREL_BENCH_QT
#include <QFont>
#include <QGuiApplication>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#endif

using namespace textengine;
using bench::Best;
using bench::CpuSecondsOf;

namespace {

constexpr int32_t kStyles = 1000;

// The document's text, then `runs` style runs at random ascending offsets over the 1,000 styles (no two
// neighbours equal), with true use counts; the style of each run in `indexes` when given.
std::vector<int32_t> SetRuns(StylerDocument* doc, int32_t runs, uint32_t seed, std::vector<uint16_t>* indexes = nullptr) {
  std::mt19937 rng(seed);
  const int32_t size = doc->text_size;
  std::vector<int32_t> offsets{0};
  std::vector<int32_t> picks(size_t(size - 1));
  for (int32_t i = 0; i < size - 1; i++) picks[size_t(i)] = i + 1;
  std::shuffle(picks.begin(), picks.end(), rng);
  offsets.insert(offsets.end(), picks.begin(), picks.begin() + (runs - 1));
  std::sort(offsets.begin(), offsets.end());
  MemoryRef table = doc->style_runs.get();
  SetMemorySize(table, runs + 1);
  StyleRun* r = static_cast<StyleRun*>(UseMemory(table));
  StyleInfo* styles = static_cast<StyleInfo*>(UseMemory(doc->styles.get()));
  for (int32_t k = 0; k < kStyles; k++) styles[k].use_count = 0;
  uint16_t last = 0xFFFF;
  for (int32_t i = 0; i < runs; i++) {
    uint16_t index;
    do index = uint16_t(rng() % kStyles); while (index == last);
    r[i] = StyleRun{offsets[size_t(i)], index};
    if (indexes) indexes->push_back(index);
    styles[index].use_count++;
    last = index;
  }
  r[runs] = StyleRun{size + kRunTerminatorPad, last};
  styles[last].use_count++;
  UnuseMemory(doc->styles.get());
  UnuseMemory(table);
  return offsets;
}

// 10,000 random ranges of 1 to 200 characters.
std::vector<SelectPair> BoldRanges(int32_t text_size) {
  std::mt19937 rng(7);
  std::vector<SelectPair> ranges;
  for (int k = 0; k < 10000; k++) {
    const int32_t a = int32_t(rng() % uint32_t(text_size)), n = 1 + int32_t(rng() % 200);
    ranges.push_back(SelectPair{a, std::min(text_size, a + n)});
  }
  return ranges;
}

// Bold on 10,000 random ranges, then off again on the same ranges; seconds.
double BoldOnAndOff(StylerRef ref, StylerDocument* doc) {
  const std::vector<SelectPair> ranges = BoldRanges(doc->text_size);
  StyleInfo info{}, mask{};
  mask.styles[kBold] = -1;
  return CpuSecondsOf([&] {
    for (int16_t value : {1, 0}) {
      info.styles[kBold] = value;
      for (const SelectPair& p : ranges) sxSetStyleInfo(ref, &p, &info, &mask, 0);
    }
  });
}

}  // namespace

int main(int argc, char** argv) {
  StylerDocument* doc = StartEngineWithDocument(600);
  StylerRef ref = doc->own_ref.get();
  const std::string text = GeneratedText(1 << 20, 11);
  sxInsert(ref, text.data(), int32_t(text.size()), 0, kInsertData, 0, 0);
  // 1,000 distinct styles as the engine makes them: record 0 found or added again (its metrics follow
  // the font the document was given after it was made), and copies of it that differ in user_data.
  StyleInfo base;
  GetMemoryRecord(doc->styles.get(), 0, &base);
  GetMemoryRecord(doc->styles.get(), sxFindOrAddStyle(doc, &base, kReasonStyleChange), &base);
  SetMemorySize(doc->styles.get(), kStyles);
  for (int32_t k = 0; k < kStyles; k++) {
    StyleInfo* s = static_cast<StyleInfo*>(UseMemoryRecordAt(doc->styles.get(), k, 0, 0));
    *s = base;
    s->user_data = k;
  }
  sxForgetStyleIndex(doc->styles.get());
  doc->attributes2 |= kAttr2NoTidyUp;  // the styles stay for the next table

  std::vector<int32_t> offsets = SetRuns(doc, 100000, 1);
  std::mt19937 rng(3);
  std::vector<int32_t> probes(1000000);
  for (int32_t& p : probes) p = int32_t(rng() % uint32_t(doc->text_size));
  double engine = 1e30, plain = 1e30;
  int64_t sum_engine = 0, sum_plain = 0;
  for (int run = 0; run < 5; run++) {
    sum_engine = sum_plain = 0;
    engine = Best(engine, CpuSecondsOf([&] {
      for (int32_t p : probes) {
        sum_engine += sxStyleAtOffset(doc, p)->user_data;
        UnuseMemory(doc->styles.get());
      }
    }));
    const StyleInfo* styles = static_cast<const StyleInfo*>(UseMemory(doc->styles.get()));
    const StyleRun* runs = static_cast<const StyleRun*>(UseMemory(doc->style_runs.get()));
    plain = Best(plain, CpuSecondsOf([&] {
      for (int32_t p : probes) {
        const size_t i = size_t(std::upper_bound(offsets.begin(), offsets.end(), p) - offsets.begin()) - 1;
        sum_plain += styles[runs[i].index].user_data;
      }
    }));
    UnuseMemory(doc->style_runs.get());
    UnuseMemory(doc->styles.get());
  }
  std::printf("sxStyleAtOffset, 1,000,000 lookups on 100,000 runs: %.1f ms (sum %lld)\n", engine * 1e3,
              static_cast<long long>(sum_engine));
  std::printf("std::upper_bound over the same offsets:             %.1f ms (sum %lld)\n", plain * 1e3,
              static_cast<long long>(sum_plain));
  std::printf("lookup ratio %.2f (goal: at most 2)\n", engine / plain);

  doc->attributes2 &= ~kAttr2NoTidyUp;
  std::vector<uint16_t> indexes;
  SetRuns(doc, 100000, 1, &indexes);
  const double t100 = BoldOnAndOff(ref, doc);
  const int32_t runs100 = GetMemorySize(doc->style_runs.get());
  doc->attributes2 |= kAttr2NoTidyUp;
  SetMemorySize(doc->styles.get(), kStyles);
  for (int32_t k = 0; k < kStyles; k++) {
    StyleInfo* s = static_cast<StyleInfo*>(UseMemoryRecordAt(doc->styles.get(), k, 0, 0));
    *s = base;
    s->user_data = k;
  }
  sxForgetStyleIndex(doc->styles.get());
  doc->attributes2 &= ~kAttr2NoTidyUp;
  SetRuns(doc, 200000, 2);
  const double t200 = BoldOnAndOff(ref, doc);
  std::printf("bold on and off, 10,000 ranges, 100,000 runs: %.0f ms (%d runs after)\n", t100 * 1e3, runs100);
  std::printf("bold on and off, 10,000 ranges, 200,000 runs: %.0f ms (ratio %.2f, goal under 2.3)\n", t200 * 1e3,
              t200 / t100);

#ifdef TEMBREL_BENCH_QT
  // The same text with the same 100,000 runs: 1,000 character formats that differ in a user property.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QGuiApplication app(argc, argv);
  QTextDocument qdoc;
  qdoc.setUndoRedoEnabled(false);
  {
    QString qtext = QString::fromLatin1(text.data(), int(text.size()));
    qtext.replace(QChar('\r'), QChar(0x2029));
    QTextCursor cursor(&qdoc);
    cursor.insertText(qtext);
    for (size_t i = 0; i < offsets.size(); i++) {
      QTextCharFormat f;
      f.setProperty(QTextFormat::UserProperty, int(indexes[i]));
      cursor.setPosition(offsets[i]);
      cursor.setPosition(i + 1 < offsets.size() ? offsets[i + 1] : int32_t(text.size()), QTextCursor::KeepAnchor);
      cursor.setCharFormat(f);
    }
  }
  const std::vector<SelectPair> ranges = BoldRanges(int32_t(text.size()));
  auto qt_pass = [&] {
    for (QFont::Weight weight : {QFont::Bold, QFont::Normal}) {
      QTextCharFormat f;
      f.setFontWeight(weight);
      for (const SelectPair& p : ranges) {
        QTextCursor c(&qdoc);
        c.setPosition(p.begin);
        c.setPosition(p.end, QTextCursor::KeepAnchor);
        c.mergeCharFormat(f);
      }
    }
  };
  // One pass, as on the engine's side: the formats after it are no longer the ones set up.
  const double qt = CpuSecondsOf(qt_pass);
  std::printf("Qt 5 mergeCharFormat, bold on and off, the same ranges and runs:   %.0f ms\n", qt * 1e3);
  std::printf("ratio Qt / engine %.2f (goal: at least 3)  [%s]\n", qt / t100, bench::Load().c_str());
#else
  (void)argc;
  (void)argv;
  std::printf("Qt 5 was not found when this program was built: the engine's figures stand alone  [%s]\n",
              bench::Load().c_str());
#endif
  return 0;
}
