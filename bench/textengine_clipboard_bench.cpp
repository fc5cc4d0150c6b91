// Clipboard and undo: on seeded text in seeded styles, (1) a copy and a paste of 1 MiB with 10,000 style
// runs, (2) 10,000 typed characters with an undo record prepared before each, then one undo, (3) bold
// over a document of 100,000 style runs prepared as a format undo and undone; against Qt 5's
// QTextDocument doing the same work in the same run (QTextDocumentFragment and insertFragment,
// insertText per character and undo, mergeCharFormat and undo), when the program was built with Qt.
// Goals: at least 3, 3 and 2 times faster.
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "engine_bench_support.h"
#include "fair_timing.h"
#include "textengine/editing/clipboard.h"
#include "textengine/editing/insertion.h"
#include "textengine/editing/selection.h"
#include "textengine/editing/undo.h"
#include "textengine/styles/char_styles.h"
#include "textengine/styles/style_runs.h"

#ifdef TEMBREL_BENCH_QT
#include <QGuiApplication>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#endif

using namespace textengine;
using bench::Best;
using bench::CpuSecondsOf;

namespace {

// How many entries MakeLooks builds and the modulus MakeRuns draws with, so a look number from one
// can index the other's table.
constexpr int kStyles = 200;

// One style in engine-neutral terms: FillDocument turns it into a StyleInfo and FillQt into a
// QTextCharFormat, so both sides lay out the same styles. point_size is in whole points.
struct Look {
  int point_size;
  bool bold, italic, underline;
};

// Sizes cycle through 9 to 21 points while bold flips every 13 entries, italic every 26 and
// underline every 52. Entry 30, for example, is 13 points (30 % 13 = 4), not bold (30 / 13 = 2),
// italic (30 / 26 = 1) and not underlined. The whole cycle is 13 * 8 = 104 entries long.
std::vector<Look> MakeLooks() {
  std::mt19937 rng(11);
  std::vector<Look> looks(kStyles);
  for (size_t i = 0; i < looks.size(); i++)
    looks[i] = Look{9 + int(i % 13), (i / 13) % 2 == 1, (i / 26) % 2 == 1, (i / 52) % 2 == 1};
  return looks;
}

// Run k: its offset and its look (neighbours differ).
std::vector<std::pair<int32_t, int>> MakeRuns(int32_t size, int32_t runs, uint32_t seed) {
  // The caller's seed makes the list repeatable, so the engine and Qt can be given the very same
  // runs.
  std::mt19937 rng(seed);
  std::vector<std::pair<int32_t, int>> out;
  int last = -1;
  for (int32_t k = 0; k < runs; k++) {
    int look = int(rng() % kStyles);
    // A repeated draw moves on to the next look, wrapping from 199 to 0. The first run cannot
    // clash, since last starts at -1.
    if (look == last) look = (look + 1) % kStyles;
    // Runs are spread evenly, the first at offset 0. The product needs 64 bits: 1,048,576 *
    // 100,000 is far beyond an int32_t. With 10,000 runs over 1 MiB, runs 1 and 2 start at 104 and
    // 209. Offsets stay distinct only while there are no more runs than bytes.
    out.push_back({int32_t(int64_t(size) * k / runs), look});
    last = look;
  }
  return out;
}

// The document's text and its run table, set in one go (records found or added, use counts true).
void FillDocument(StylerRef ref, const std::string& text, const std::vector<std::pair<int32_t, int>>& runs,
                  const std::vector<Look>& looks) {
  StylerDocument* doc = UseDocument(ref);
  // The text goes in first because the closing run entry below is computed from the document's
  // text_size.
  sxInsert(ref, text.data(), int32_t(text.size()), 0, kInsertData, 0, 0);
  std::vector<uint16_t> index(looks.size());
  for (size_t i = 0; i < looks.size(); i++) {
    StyleInfo s;
    // Each style starts as a copy of record 0, so the fields a Look doesn't cover keep the
    // document's own values.
    GetMemoryRecord(doc->styles.get(), 0, &s);
    // The size is stored with 16 fraction bits, so 9 points become 589,824.
    s.point_size = looks[i].point_size << 16;
    s.styles[kBold] = looks[i].bold;
    s.styles[kItalic] = looks[i].italic;
    s.styles[kUnderline] = looks[i].underline;
    s.use_count = 0;
    // index translates a look number into a style table index. The two can differ, because the
    // table already holds record 0 and an equal record is reused.
    index[i] = sxFindOrAddStyle(doc, &s, kReasonStyleChange);
  }
  MemoryRef table = doc->style_runs.get();
  // One entry more than there are runs: the table ends with a closing entry that lies past the
  // text and repeats the last run's style.
  SetMemorySize(table, int32_t(runs.size()) + 1);
  StyleRun* r = static_cast<StyleRun*>(UseMemory(table));
  for (size_t k = 0; k < runs.size(); k++) r[k] = StyleRun{runs[k].first, index[size_t(runs[k].second)]};
  r[runs.size()] = StyleRun{doc->text_size + 2, r[runs.size() - 1].index};
  StyleInfo* styles = static_cast<StyleInfo*>(UseMemory(doc->styles.get()));
  // Use counts are rebuilt from nothing. The loop below runs to k <= runs.size() so that the
  // closing entry counts as a use too; the counts then add up to runs.size() + 1.
  for (int32_t i = 0, n = GetMemorySize(doc->styles.get()); i < n; i++) styles[i].use_count = 0;
  for (size_t k = 0; k <= runs.size(); k++) styles[r[k].index].use_count++;
  UnuseMemory(doc->styles.get());
  UnuseMemory(table);
  sxNormalizeRuns(doc, 1, 0);
  UnuseDocument(ref);
}

StylerRef NewDocument(StylerGlobals* globals) {
  MemoryGlobals* g = globals->mem_globals.get();
  const Rectangle area{0, 0, 1000, 600};
  return sxNew(globals, 0, sxRectToShape(g, &area), sxRectToShape(g, &area), nullptr, 0);
}

#ifdef TEMBREL_BENCH_QT
// Gives Qt the same text and runs. Latin-1 decoding makes one QChar per byte, and each '\r' is
// swapped for one paragraph separator, so the engine's byte offsets serve directly as cursor
// positions.
void FillQt(QTextDocument* qdoc, const std::string& text, const std::vector<std::pair<int32_t, int>>& runs,
            const std::vector<Look>& looks) {
  QString qtext = QString::fromLatin1(text.data(), int(text.size()));
  qtext.replace(QChar('\r'), QChar(0x2029));
  QTextCursor cursor(qdoc);
  cursor.insertText(qtext);
  for (size_t k = 0; k < runs.size(); k++) {
    // A run ends where the next one starts; the last ends with the text.
    const int begin = runs[k].first, end = k + 1 < runs.size() ? runs[k + 1].first : int(text.size());
    QTextCharFormat f;
    const Look& look = looks[size_t(runs[k].second)];
    f.setFontPointSize(look.point_size);
    f.setFontWeight(look.bold ? QFont::Bold : QFont::Normal);
    f.setFontItalic(look.italic);
    f.setFontUnderline(look.underline);
    cursor.setPosition(begin);
    cursor.setPosition(end, QTextCursor::KeepAnchor);
    cursor.setCharFormat(f);
  }
}
#endif

// Both times come in seconds and are printed in milliseconds. The ratio is Qt's time over the
// engine's, so 10 ms against 35 ms prints 3.50. The goal is only printed, and missing it doesn't
// change the exit code.
void Ratio(const char* what, double engine, double qt, double goal) {
  std::printf("%s: engine %.1f ms, Qt 5 %.1f ms, ratio Qt / engine %.2f (goal: at least %.0f)  [%s]\n", what,
              engine * 1e3, qt * 1e3, qt / engine, goal, bench::Load().c_str());
}

}  // namespace

int main(int argc, char** argv) {
  StylerRef ref = nullptr;
  StylerDocument* first = StartEngineWithDocument(600, 1000, &ref);
  StylerGlobals* globals = first->globals.get();
  UnuseDocument(ref);
  // Passes per measurement, 3 unless the environment sets it. It must be at least 1: with 0 the
  // best times keep their 1e30 start and the per-pass averages divide by zero.
  const int runs_asked = std::getenv("TEMBREL_BENCH_RUNS") ? std::atoi(std::getenv("TEMBREL_BENCH_RUNS")) : 3;
  const std::vector<Look> looks = MakeLooks();
  const std::string text = GeneratedText(1 << 20, 40);

  // (1) Copy and paste of 1 MiB with 10,000 style runs.
  const auto runs_a = MakeRuns(int32_t(text.size()), 10000, 1);
  FillDocument(ref, text, runs_a, looks);
  double copy_paste = 1e30;
  for (int run = 0; run < runs_asked; run++) {
    // Each pass pastes into a new document, made and disposed of outside the timed work. Only the
    // copy, the paste and the disposal of the copy are timed.
    StylerRef target = NewDocument(globals);
    copy_paste = Best(copy_paste, CpuSecondsOf([&] {
      const SelectPair all{0, int32_t(text.size())};
      StylerRef copy = sxCopy(ref, &all);
      sxPaste(target, copy, 0, 0, 0);
      sxDispose(copy);
    }));
    if (run == 0) {
      StylerDocument* t = UseDocument(target);
      // A check that the paste carried everything over. The closing entry of the run table is not
      // a run, hence the - 1.
      std::printf("pasted: %d bytes, %d style runs\n", t->text_size, GetMemorySize(t->style_runs.get()) - 1);
      UnuseDocument(target);
    }
    sxDispose(target);
  }

  // (2) 10,000 typed characters, an undo record prepared before each, then one undo.
  double typing = 1e30;
  for (int run = 0; run < runs_asked; run++) {
    StylerRef typed = NewDocument(globals);
    sxInsert(typed, "start\r", 6, 0, kInsertData, 0, 0);
    typing = Best(typing, CpuSecondsOf([&] {
      MemoryRef rec = nullptr;
      for (int k = 0; k < 10000; k++) {
        // The record from the previous keystroke is handed back in and replaced by the result,
        // starting from null. This lets the single undo after the loop cover all the typing.
        rec = sxPrepareUndo(typed, kUndoTyping, reinterpret_cast<intptr_t>(rec));
        // Every 50th character is a space, which breaks the typing into words: k = 48 gives 'w', k
        // = 49 a space and k = 50 'y'.
        const char key = k % 50 == 49 ? ' ' : char('a' + k % 26);
        sxInsert(typed, &key, 1, -1, kInsertKeysNow, 0, 0);
      }
      // sxUndo returns a record of its own, which is dropped at once; the record that was undone
      // still has to be disposed of separately.
      sxDisposeUndo(sxUndo(typed, rec, 0, 0));
      sxDisposeUndo(rec);
    }));
    // Only the 6 bytes of "start\r" may remain. Any other size means the undo did not take back
    // all the typing, and the time is not comparable.
    if (sxTextSize(typed) != 6) std::printf("typing undo left %d bytes\n", sxTextSize(typed));
    sxDispose(typed);
  }

  // The same typing without undo records, for the records' share.
  double typing_alone = 1e30;
  for (int run = 0; run < runs_asked; run++) {
    StylerRef typed = NewDocument(globals);
    sxInsert(typed, "start\r", 6, 0, kInsertData, 0, 0);
    // Keys and calls match the loop above, so the difference between the two figures is the cost
    // of the records and the undo.
    typing_alone = Best(typing_alone, CpuSecondsOf([&] {
      for (int k = 0; k < 10000; k++) {
        const char key = k % 50 == 49 ? ' ' : char('a' + k % 26);
        sxInsert(typed, &key, 1, -1, kInsertKeysNow, 0, 0);
      }
    }));
    sxDispose(typed);
  }

  // (3) Bold over 100,000 style runs as a format undo, then undone.
  StylerRef big = NewDocument(globals);
  const auto runs_c = MakeRuns(int32_t(text.size()), 100000, 3);
  FillDocument(big, text, runs_c, looks);
  // format keeps the best pass, while the three parts add up over all passes and are averaged when
  // printed, so they need not sum to the best figure.
  double format = 1e30, prepare_part = 0, change_part = 0, undo_part = 0;
  for (int run = 0; run < runs_asked; run++) {
    format = Best(format, CpuSecondsOf([&] {
      StyleInfo info, mask;
      std::memset(&info, 0, sizeof info);
      sxInitStyleMask(&mask, 0);
      info.styles[kBold] = 1;
      // The mask picks the fields to change. Only bold is set in it, so the differing sizes and
      // other styles of the runs survive.
      mask.styles[kBold] = -1;
      // The calls below are given no range and work on the selection, so it must cover the whole
      // text first.
      sxSetSelection(big, 0, int32_t(text.size()), 0, 0);
      MemoryRef rec = nullptr;
      // The record has to be prepared before the change, while the old styles are still there to
      // be kept.
      prepare_part += CpuSecondsOf([&] { rec = sxPrepareUndo(big, kUndoFormat, 0); });
      change_part += CpuSecondsOf([&] { sxSetStyleInfo(big, nullptr, &info, &mask, 0); });
      // Besides being timed, the undo brings the document back for the next pass, which starts
      // from the same runs.
      undo_part += CpuSecondsOf([&] { sxDisposeUndo(sxUndo(big, rec, 0, 0)); });
      sxDisposeUndo(rec);
    }));
  }
  {
    StylerDocument* d = UseDocument(big);
    std::printf("format document: %d style runs after the undo\n", GetMemorySize(d->style_runs.get()) - 1);
    UnuseDocument(big);
  }
  std::printf("engine: copy and paste of 1 MiB, 10,000 runs: %.1f ms\n", copy_paste * 1e3);
  std::printf("engine: 10,000 typed characters with undo records, one undo: %.1f ms\n", typing * 1e3);
  std::printf("engine: bold over 100,000 runs prepared and undone: %.1f ms\n", format * 1e3);
  std::printf("engine: the same typing without undo records: %.1f ms\n", typing_alone * 1e3);
  std::printf("engine: format undo, per pass: prepare %.1f ms, the change %.1f ms, undo %.1f ms\n",
              prepare_part * 1e3 / runs_asked, change_part * 1e3 / runs_asked, undo_part * 1e3 / runs_asked);

#ifdef TEMBREL_BENCH_QT
  // Must come before the QGuiApplication, which picks its platform when constructed. The final 0
  // leaves a value already set by the user alone.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QGuiApplication app(argc, argv);
  double qt_copy = 1e30, qt_typing = 1e30, qt_format = 1e30;
  {
    QTextDocument source;
    source.setUndoRedoEnabled(false);
    FillQt(&source, text, runs_a, looks);
    for (int run = 0; run < runs_asked; run++) {
      QTextDocument target;
      // The engine's paste prepares no undo record, so Qt's undo history is off here as well.
      target.setUndoRedoEnabled(false);
      qt_copy = Best(qt_copy, CpuSecondsOf([&] {
        QTextCursor all(&source);
        all.select(QTextCursor::Document);
        QTextDocumentFragment fragment(all);
        QTextCursor(&target).insertFragment(fragment);
      }));
    }
  }
  for (int run = 0; run < runs_asked; run++) {
    QTextDocument typed;
    QTextCursor cursor(&typed);
    cursor.insertText("start\n");
    // Forgets the insertion of the start text, so the undo below can only reach the typing.
    typed.clearUndoRedoStacks();
    qt_typing = Best(qt_typing, CpuSecondsOf([&] {
      for (int k = 0; k < 10000; k++) {
        const char key = k % 50 == 49 ? ' ' : char('a' + k % 26);
        cursor.insertText(QString(QChar(key)));
      }
      typed.undo();
    }));
  }
  {
    QTextDocument big_qt;
    big_qt.setUndoRedoEnabled(false);
    FillQt(&big_qt, text, runs_c, looks);
    // Undo is switched on only after filling, so the history holds the bold change and not the
    // 100,000 format calls.
    big_qt.setUndoRedoEnabled(true);
    for (int run = 0; run < runs_asked; run++) {
      qt_format = Best(qt_format, CpuSecondsOf([&] {
        QTextCursor all(&big_qt);
        all.select(QTextCursor::Document);
        QTextCharFormat bold;
        bold.setFontWeight(QFont::Bold);
        // Merging sets only the weight and keeps each run's other properties, as the engine's mask
        // does.
        all.mergeCharFormat(bold);
        big_qt.undo();
      }));
    }
  }
  Ratio("copy and paste, 1 MiB, 10,000 runs", copy_paste, qt_copy, 3);
  Ratio("10,000 typed characters with undo, one undo", typing, qt_typing, 3);
  Ratio("bold over 100,000 runs, undone", format, qt_format, 2);
#else
  (void)argc;
  (void)argv;
  std::printf("Qt 5 was not found when this program was built: the engine's figures stand alone  [%s]\n",
              bench::Load().c_str());
#endif
  return 0;
}
