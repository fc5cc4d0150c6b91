// Paragraph formats: on a 1 MiB document of 5,000 paragraphs (50 formats with indents and tabs, seeded),
// the left indent and the tab list of every paragraph changed, one paragraph at a time, then put back by
// setting the old values; against Qt 5's QTextCursor::mergeBlockFormat over the same blocks in the same
// run, when the program was built with Qt (goal: at least 3 times faster).
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "engine_bench_support.h"
#include "fair_timing.h"
#include "textengine/editing/insertion.h"
#include "textengine/styles/paragraphs.h"

#ifdef TEMBREL_BENCH_QT
#include <QGuiApplication>
#include <QTextBlock>
#include <QTextBlockFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextOption>
#endif

using namespace textengine;
using bench::Best;
using bench::CpuSecondsOf;

namespace {

constexpr int32_t kParagraphs = 5000;
constexpr int kFormats = 50;

// One format in a form neither side owns: FormatRecord turns it into the engine's records and
// qt_format into Qt's block format, so both get the same values.
struct Format {
  int32_t left_indent;
  std::vector<TabStop> tabs;
};

// The fixed seed gives the same 50 formats on every run. Indents are multiples of 6 from 0 to 54,
// and each format has one to four tabs.
std::vector<Format> MakeFormats() {
  std::mt19937 rng(42);
  std::vector<Format> formats(kFormats);
  for (Format& f : formats) {
    f.left_indent = int32_t(rng() % 10) * 6;
    const int n = 1 + int(rng() % 4);
    // Tab positions climb without a sort: the random part is at most 19 and the step is 36, so the
    // first tab lies in 36 to 55 and the second in 72 to 91.
    for (int k = 0; k < n; k++) f.tabs.push_back(TabStop{1 + int32_t(rng() % 3), 0, 36 * (k + 1) + int32_t(rng() % 20), 0});
  }
  return formats;
}

// The paragraph's format as a record under a mask: the left indent and the tab list.
void FormatRecord(const Format& f, ParInfo* info, ParInfo* mask) {
  *info = ParInfo{};
  *mask = ParInfo{};
  info->left_indent = f.left_indent;
  info->num_tabs = int16_t(f.tabs.size());
  // The count is at most five here: four from MakeFormats and one more from Changed.
  for (size_t k = 0; k < f.tabs.size(); k++) info->tabs[k] = f.tabs[k];
  mask->left_indent = -1;
  mask->num_tabs = -1;
  // The mask covers the whole array, not just the tabs in use; the entries past the count are zero
  // in info because it was cleared first.
  std::memset(mask->tabs, 0xFF, sizeof mask->tabs);
}

// The changed format: 12 more indent and one more tab.
Format Changed(const Format& f) {
  Format g = f;
  g.left_indent += 12;
  // The highest generated position is 36 * 4 + 19 = 163, so a tab at 400 keeps the list in
  // ascending order.
  g.tabs.push_back(TabStop{3, '.', 400, 0});
  return g;
}

}  // namespace

int main(int argc, char** argv) {
  StylerDocument* doc = StartEngineWithDocument(600);
  StylerRef ref = doc->own_ref.get();
  std::string text = GeneratedText(1 << 20, 1u << 30);
  for (char& c : text)
    if (c == '\r') c = ' ';
  // A text of 1,048,576 bytes gives a step of 209. The 3,576 bytes after the last placed return
  // are never addressed by the format loops.
  const int32_t step = int32_t(text.size()) / kParagraphs;
  std::vector<int32_t> starts;
  for (int32_t k = 0; k < kParagraphs; k++) {
    starts.push_back(k * step);
    // With a step of 209 the first return goes to offset 208 and the next paragraph starts at 209.
    // The generated returns were blanked above, so these are the only breaks.
    text[size_t((k + 1) * step - 1)] = '\r';
  }
  sxInsert(ref, text.data(), int32_t(text.size()), 0, kInsertData, 0, 0);
  const std::vector<Format> formats = MakeFormats();
  std::mt19937 rng(7);
  std::vector<int> format_of(kParagraphs);
  for (int& f : format_of) f = int(rng() % kFormats);
  ParInfo info, mask;
  for (int32_t k = 0; k < kParagraphs; k++) {
    FormatRecord(formats[size_t(format_of[size_t(k)])], &info, &mask);
    // An empty range at the first character names the paragraph. The offsets stay good throughout
    // because only formats change after the insert.
    const SelectPair at{starts[size_t(k)], starts[size_t(k)]};
    sxSetParInfo(ref, &at, &info, &mask, 0);
  }
  std::printf("engine document: %d bytes, %d paragraph runs, %d paragraph records\n", doc->text_size,
              GetMemorySize(doc->par_runs.get()) - 1, GetMemorySize(doc->pars.get()));

  // One pass: every paragraph changed, then every paragraph back to its old values.
  auto engine_pass = [&] {
    // The second phase restores the old values, so each timed pass starts from the same formats as
    // the one before.
    for (int phase = 0; phase < 2; phase++)
      for (int32_t k = 0; k < kParagraphs; k++) {
        const Format& old = formats[size_t(format_of[size_t(k)])];
        FormatRecord(phase == 0 ? Changed(old) : old, &info, &mask);
        const SelectPair at{starts[size_t(k)], starts[size_t(k)]};
        sxSetParInfo(ref, &at, &info, &mask, 0);
      }
  };
  double engine = 1e30;
  const int runs = std::getenv("TEMBREL_BENCH_RUNS") ? std::atoi(std::getenv("TEMBREL_BENCH_RUNS")) : 3;
  for (int run = 0; run < runs; run++) engine = Best(engine, CpuSecondsOf(engine_pass));
  std::printf("engine: indent and tabs of 5,000 paragraphs changed and put back: %.1f ms (%d records after)\n",
              engine * 1e3, GetMemorySize(doc->pars.get()));

#ifdef TEMBREL_BENCH_QT
  // Set before the application object, which reads it when constructed; the final 0 keeps a value
  // already in the environment.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QGuiApplication app(argc, argv);
  QTextDocument qdoc;
  {
    QString qtext = QString::fromLatin1(text.data(), int(text.size()));
    qtext.replace(QChar('\r'), QChar(0x2029));
    qtext.chop(1);  // the last break ends the last block
    QTextCursor cursor(&qdoc);
    cursor.insertText(qtext);
  }
  qdoc.setUndoRedoEnabled(false);
  auto qt_format = [](const Format& f) {
    QTextBlockFormat b;
    b.setLeftMargin(f.left_indent);
    QList<QTextOption::Tab> tabs;
    // Only position and alignment cross over; the fill character of the added tab is not passed to
    // Qt.
    for (const TabStop& t : f.tabs)
      tabs.append(QTextOption::Tab(t.tab_position, t.tab_type == 3 ? QTextOption::RightTab
                                                    : t.tab_type == 2 ? QTextOption::CenterTab
                                                                      : QTextOption::LeftTab));
    b.setTabPositions(tabs);
    return b;
  };
  std::vector<QTextBlock> blocks;
  // Gathered ahead of the timing, so walking the block list is not counted. Format changes neither
  // add nor remove blocks.
  for (QTextBlock b = qdoc.begin(); b.isValid(); b = b.next()) blocks.push_back(b);
  std::printf("Qt document: %d characters, %zu blocks\n", qdoc.characterCount(), blocks.size());
  for (size_t k = 0; k < blocks.size() && k < size_t(kParagraphs); k++) {
    QTextCursor c(blocks[k]);
    c.mergeBlockFormat(qt_format(formats[size_t(format_of[k])]));
  }
  auto qt_pass = [&] {
    for (int phase = 0; phase < 2; phase++)
      for (size_t k = 0; k < blocks.size() && k < size_t(kParagraphs); k++) {
        const Format& old = formats[size_t(format_of[k])];
        QTextCursor c(blocks[k]);
        // The tab list is a single property, so merging the old format replaces it whole and the
        // added tab goes away.
        c.mergeBlockFormat(qt_format(phase == 0 ? Changed(old) : old));
      }
  };
  double qt = 1e30;
  for (int run = 0; run < 3; run++) qt = Best(qt, CpuSecondsOf(qt_pass));
  std::printf("Qt 5 mergeBlockFormat over the same blocks:                        %.1f ms\n", qt * 1e3);
  std::printf("ratio Qt / engine %.2f (goal: at least 3)  [%s]\n", qt / engine, bench::Load().c_str());
#else
  (void)argc;
  (void)argv;
  std::printf("Qt 5 was not found when this program was built: the engine's figure stands alone  [%s]\n",
              bench::Load().c_str());
#endif
  return 0;
}
