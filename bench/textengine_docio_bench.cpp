// Document files: a seeded 10 MiB document (100,000 style runs over 1,000 styles, 5,000 paragraphs with
// tabs) saved with sxSaveDoc and read with sxReadDoc into a new document through the standard file
// procs on a real file, against fwrite and fread of the same number of bytes in the same run (goals:
// save within 3 times, read within 4 times), and, when the program was built with Qt 5,
// QTextDocument::toHtml and setHtml of the same content (goal: at least 10 times faster).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>
#include <unistd.h>

#include "engine_bench_support.h"
#include "fair_timing.h"
#include "macshim/files/Files.h"
#include "textengine/core/file_procs.h"
#include "textengine/editing/insertion.h"
#include "textengine/files/document_io.h"

#ifdef TEMBREL_BENCH_QT
#include <QGuiApplication>
#include <QTextDocument>
#endif

using namespace textengine;

namespace {

// Work returns its own seconds instead of being timed from outside, so a lambda can prepare and
// clean up around its clock without that being counted.
template <typename Work>
double BestOf(int runs, Work work) {
  double best = 1e30;
  for (int i = 0; i < runs; i++) best = std::min(best, work());
  return best;
}

// On average a style run covers about 105 bytes (10,485,760 / 100,000) and a paragraph run about
// 2,097.
constexpr size_t kTextBytes = 10u << 20;
constexpr int32_t kRuns = 100000, kStyles = 1000, kPars = 5000, kParRecords = 50;

// The text, styles, paragraphs and runs, put into the document's tables directly (the editing calls would
// take minutes to make 100,000 runs).
void Fill(StylerRef ref, const std::string& text, std::vector<int32_t>* style_of_run) {
  // The text goes in first: the run offsets below are computed from the resulting text_size.
  sxInsert(ref, text.data(), int32_t(text.size()), 0, 2, 0, 0);
  StylerDocument* doc = UseDocument(ref);
  StyleInfo base;
  // Record 0 is copied out before the table is resized and overwritten, so each new style keeps
  // valid values in the fields not set here.
  GetMemoryRecord(doc->styles.get(), 0, &base);
  SetMemorySize(doc->styles.get(), kStyles);
  for (int32_t i = 0; i < kStyles; i++) {
    StyleInfo s = base;
    s.point_size = (8 + i % 30) << 16;
    s.styles[kBold] = int16_t(i & 1);
    // Makes each of the 1,000 styles distinct, although sizes repeat every 30 records and bold
    // every 2. The largest value, 999 * 61 = 60,939, still fits 16 bits.
    s.fg_color[0] = uint16_t(i * 61);
    s.use_count = 0;
    std::memcpy(UseMemoryRecordAt(doc->styles.get(), i, 0, 1), &s, sizeof s);
    // Each UseMemoryRecordAt is paired with an UnuseMemory before the next record is taken.
    UnuseMemory(doc->styles.get());
  }
  ParInfo par_base;
  GetMemoryRecord(doc->pars.get(), 0, &par_base);
  SetMemorySize(doc->pars.get(), kParRecords);
  for (int32_t i = 0; i < kParRecords; i++) {
    ParInfo p = par_base;
    p.left_indent = i * 3;
    // Records hold 1 to 8 tabs at steps of 36, so record 2 has three, at 36, 72 and 108. The
    // indent of i * 3 keeps all 50 records different.
    p.num_tabs = int16_t(1 + i % 8);
    for (int t = 0; t < p.num_tabs; t++) p.tabs[t] = TabStop{1 + t % 3, ' ', 36 * (t + 1), 0};
    std::memcpy(UseMemoryRecordAt(doc->pars.get(), i, 0, 1), &p, sizeof p);
    UnuseMemory(doc->pars.get());
  }
  const int32_t size = doc->text_size;
  // Fills either run table: count runs spread evenly over the text, each pointing at one of the
  // first records entries of its table. Those entries must exist already, so it is called after
  // both tables are filled.
  auto fill_runs = [&](MemoryRef runs_ref, int32_t count, int32_t records, std::vector<int32_t>* indexes) {
    SetMemorySize(runs_ref, count + 1);
    StyleRun* runs = static_cast<StyleRun*>(UseMemory(runs_ref));
    // A fixed seed gives the same document on every run of the program.
    uint32_t seed = 7;
    for (int32_t i = 0; i < count; i++) {
      // The unsigned multiplication wraps at 32 bits by design. The shift below drops the lowest
      // bits, which repeat with short periods in this kind of generator.
      seed = seed * 1103515245 + 12345;
      runs[i] = StyleRun{int32_t(int64_t(size) * i / count), uint16_t((seed >> 8) % uint32_t(records))};
      // Neighbouring runs must differ or they would be one run in effect. A repeat moves to the
      // next record, wrapping at the end: after 999 comes 0.
      if (i && runs[i].index == runs[i - 1].index) runs[i].index = uint16_t((runs[i].index + 1) % records);
      // Noted after the adjustment above, so the HTML built in main uses the styles the document
      // really has.
      if (indexes) indexes->push_back(runs[i].index);
    }
    // The closing entry lies 2 past the text and repeats the last run's index; it is why the table
    // was sized to count + 1.
    runs[count] = StyleRun{size + 2, runs[count - 1].index};
    UnuseMemory(runs_ref);
  };
  fill_runs(doc->style_runs.get(), kRuns, kStyles, style_of_run);
  fill_runs(doc->par_runs.get(), kPars, kParRecords, nullptr);
  UnuseDocument(ref);
}

// Creates the file if needed and opens its data fork for reading and writing. The File Manager
// takes a Pascal string, so a length byte goes in front: "document" is passed as 8 followed by its
// 8 letters.
int16_t OpenFile(int16_t volume, const char* name) {
  std::string pascal = std::string(1, char(std::strlen(name))) + name;
  FSSpec spec{};
  FSMakeFSSpec(volume, 0, reinterpret_cast<const unsigned char*>(pascal.data()), &spec);
  FSpCreate(&spec, 0, 0, 0);
  int16_t ref_num = 0;
  FSpOpenDF(&spec, fsRdWrPerm, &ref_num);
  return ref_num;
}

}  // namespace

int main(int argc, char** argv) {
  StylerRef ref = nullptr;
  StartEngineWithDocument(600, 1000, &ref);
  StylerDocument* doc = DocumentOf(ref);
  UnuseDocument(ref);
  StylerGlobals* globals = doc->globals.get();
  MemoryGlobals* g = globals->mem_globals.get();
  const std::string text = GeneratedText(kTextBytes, 400);
  std::vector<int32_t> style_of_run;
  Fill(ref, text, &style_of_run);

  // The process id keeps two benchmarks running at once out of each other's folder.
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / ("docio_bench_" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  const int16_t volume = macshim::MountFolder(folder.string());
  const int16_t file = OpenFile(volume, "document");
  MemoryRef file_ref = MemoryAlloc(g, 2, 1, 0);
  // The standard file procs receive the file through this ref, which carries the 2-byte file
  // reference number.
  std::memcpy(*file_ref + 32, &file, 2);

  int32_t saved_bytes = 0;
  const double save = BestOf(5, [&] {
    // Emptied before the clock starts, so each save writes a whole new file instead of overwriting
    // the last one.
    SetEOF(file, 0);
    int32_t position = 0;
    const auto start = std::chrono::steady_clock::now();
    if (sxSaveDoc(ref, &position, nullptr, 0, &sxStandardWriteProc, file_ref, 0)) std::exit(1);
    const double s = SecondsSince(start);
    // sxSaveDoc moves position on from 0, so it ends as the stream's length. The plain fwrite and
    // fread below use the same length.
    saved_bytes = position;
    return s;
  });
  // A file is read into a new document, as opening one does; reading into a document that holds one of
  // the same size also disposes of what it held, which is timed apart (without a goal).
  const Rectangle area{0, 0, 1000, 600};
  auto new_document = [&] { return sxNew(globals, 0, sxRectToShape(g, &area), sxRectToShape(g, &area), nullptr, 0); };
  const double read = BestOf(5, [&] {
    StylerRef fresh = new_document();
    // Reading starts at the beginning of the file that the last save pass left behind.
    int32_t position = 0;
    const auto start = std::chrono::steady_clock::now();
    if (sxReadDoc(fresh, &position, nullptr, 0, &sxStandardReadProc, file_ref)) std::exit(1);
    const double s = SecondsSince(start);
    // The clock has already stopped here, so disposing of the document is not part of the read
    // figure.
    sxDispose(fresh);
    return s;
  });
  // One document is kept across the passes, so a read finds the previous pass's content in it.
  StylerRef target = new_document();
  const double replace = BestOf(5, [&] {
    int32_t position = 0;
    const auto start = std::chrono::steady_clock::now();
    if (sxReadDoc(target, &position, nullptr, 0, &sxStandardReadProc, file_ref)) std::exit(1);
    return SecondsSince(start);
  });
  const std::string raw_path = (folder / "raw").string();
  // Both buffers are filled when constructed, so their memory is already in place when the clocks
  // start.
  std::vector<char> bytes(size_t(saved_bytes), 'x');
  std::vector<char> back(bytes.size());
  const double fwrite_s = BestOf(5, [&] {
    const auto start = std::chrono::steady_clock::now();
    FILE* f = std::fopen(raw_path.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    // Closing is timed too, since fclose hands over what stdio still has buffered.
    std::fclose(f);
    return SecondsSince(start);
  });
  const double fread_s = BestOf(5, [&] {
    const auto start = std::chrono::steady_clock::now();
    // Reads the file that the fwrite passes left, so this has to follow them. A short read ends
    // the program, as its time would be meaningless.
    FILE* f = std::fopen(raw_path.c_str(), "rb");
    if (std::fread(back.data(), 1, back.size(), f) != back.size()) std::exit(1);
    std::fclose(f);
    return SecondsSince(start);
  });
  const double mb = saved_bytes / 1048576.0;
  std::printf("document: %zu bytes of text, %d style runs over %d styles, %d paragraphs; stream %d bytes\n",
              text.size(), kRuns, kStyles, kPars, saved_bytes);
  // The ratio here is the engine's time over the plain file call's, so lower is better. The Qt
  // ratios further down are the other way round.
  std::printf("sxSaveDoc to a file:  %8.1f ms  %7.1f MB/s   fwrite %6.1f ms   ratio %.2f (goal: within 3)\n",
              save * 1e3, mb / save, fwrite_s * 1e3, save / fwrite_s);
  std::printf("sxReadDoc from a file: %7.1f ms  %7.1f MB/s   fread  %6.1f ms   ratio %.2f (goal: within 4)  [%s]\n",
              read * 1e3, mb / read, fread_s * 1e3, read / fread_s, bench::Load().c_str());
  std::printf("  into a document holding one of the same size (disposed of by the read): %.1f ms\n", replace * 1e3);
#ifdef TEMBREL_BENCH_QT
  // The same content as HTML: a paragraph per paragraph run, a span per style run.
  int qt_argc = 1;
  // QGuiApplication takes non-const char pointers, hence arrays instead of literals. The offscreen
  // platform lets the benchmark run without a display.
  char platform[] = "-platform", offscreen[] = "offscreen";
  char* qt_argv[] = {argv[0], platform, offscreen, nullptr};
  qt_argc = 3;
  QGuiApplication app(qt_argc, qt_argv);
  std::string html = "<html><body><p style=\"margin-left:0px\">";
  for (int32_t i = 0; i < kRuns; i++) {
    // The same even split as in Fill, so span i covers exactly the text of style run i.
    const size_t a = text.size() * size_t(i) / kRuns, b = text.size() * size_t(i + 1) / kRuns;
    const int32_t s = style_of_run[size_t(i)];
    // Size and bold follow the same formulas as in Fill. Adding 100,000 keeps the colour at the
    // six digits HTML expects: style 7 gives #100007, 15pt and bold.
    html += "<span style=\"font-size:" + std::to_string(8 + s % 30) + "pt;" + (s & 1 ? "font-weight:bold;" : "") +
            "color:#" + std::to_string(100000 + s % 800000) + "\">";
    for (size_t k = a; k < b; k++) {
      const char c = text[k];
      // A span can't reach across paragraphs, so both are closed and opened again. The new span
      // keeps the tags balanced for the closing one after the loop.
      if (c == '\r') html += "</span></p><p style=\"margin-left:" + std::to_string(k % 150) + "px\"><span>";
      else if (c == '<') html += "&lt;";
      else if (c == '&') html += "&amp;";
      else html += c;
    }
    html += "</span>";
  }
  html += "</p></body></html>";
  const QString source = QString::fromStdString(html);
  QTextDocument qdoc;
  // A single pass for each Qt figure, unlike the best of five above. setHtml has to come first,
  // because toHtml writes out the document it loads.
  const double set_html = BestOf(1, [&] {
    const auto start = std::chrono::steady_clock::now();
    qdoc.setHtml(source);
    return SecondsSince(start);
  });
  QString out;
  const double to_html = BestOf(1, [&] {
    const auto start = std::chrono::steady_clock::now();
    out = qdoc.toHtml();
    return SecondsSince(start);
  });
  std::printf("Qt 5 toHtml:  %8.1f ms (%d characters)   ratio Qt / engine save %.1f (goal: at least 10)\n",
              to_html * 1e3, int(out.size()), to_html / save);
  std::printf("Qt 5 setHtml: %8.1f ms   ratio Qt / engine read %.1f (goal: at least 10)\n", set_html * 1e3,
              set_html / read);
#else
  (void)argc;
  (void)argv;
  std::printf("Qt 5 was not found when this program was built: the engine's figures stand alone\n");
#endif
  // The file is closed before the folder that holds it is removed.
  FSClose(file);
  std::filesystem::remove_all(folder);
  return 0;
}
