// Styled text through the transfer block and the scrap: a 1 MiB document with 5,000 style runs, taken with
// GrabStylerData and put back with PutStylerData, and published with PutToScrap and taken back with
// ReturnCurrentScrap, against sxSaveDoc plus sxReadDoc of the same document through the memory procs in the
// same run (goal: each within 1.3 times). CPU time, best of five.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bridge/textengine/styled_transfer.h"
#include "bridge/traps/traps_scrap.h"
#include "engine_bench_support.h"
#include "fair_timing.h"
#include "textengine/editing/insertion.h"
#include "textengine/files/document_io.h"
#include "textengine/files/file_handlers.h"

using namespace textengine;

namespace {

constexpr size_t kTextBytes = 1u << 20;
constexpr int32_t kRuns = 5000, kStyles = 200;

template <typename Work>
double BestOf(int runs, Work work) {
  double best = 1e30;
  for (int i = 0; i < runs; i++) best = std::min(best, bench::CpuSecondsOf(work));
  return best;
}

// The text, and style runs over kStyles records put into the tables directly.
void Fill(StylerRef ref, const std::string& text) {
  sxInsert(ref, text.data(), int32_t(text.size()), 0, kInsertData, 0, 0);
  StylerDocument* doc = UseDocument(ref);
  StyleInfo base;
  GetMemoryRecord(doc->styles.get(), 0, &base);
  SetMemorySize(doc->styles.get(), kStyles);
  for (int32_t i = 0; i < kStyles; i++) {
    StyleInfo s = base;
    s.point_size = (8 + i % 30) << 16;
    s.styles[kBold] = int16_t(i & 1);
    s.fg_color[0] = uint16_t(i * 61);
    s.use_count = 0;
    std::memcpy(UseMemoryRecordAt(doc->styles.get(), i, 0, 1), &s, sizeof s);
    UnuseMemory(doc->styles.get());
  }
  const int32_t size = doc->text_size;
  MemoryRef runs_ref = doc->style_runs.get();
  SetMemorySize(runs_ref, kRuns + 1);
  StyleRun* runs = static_cast<StyleRun*>(UseMemory(runs_ref));
  for (int32_t i = 0; i < kRuns; i++) runs[i] = StyleRun{int32_t(int64_t(size) * i / kRuns), uint16_t(i % kStyles)};
  runs[kRuns] = StyleRun{size + 2, runs[kRuns - 1].index};
  UnuseMemory(runs_ref);
  UnuseDocument(ref);
}

}  // namespace

int main() {
  StylerRef source = nullptr;
  StartEngineWithDocument(600, 1000, &source);
  StylerGlobals* globals = DocumentOf(source)->globals.get();
  UnuseDocument(source);
  MemoryGlobals* g = globals->mem_globals.get();
  sxInitStandardHandlers(globals);
  Fill(source, GeneratedText(kTextBytes, 400));
  StylerRef target = sxNewShell(globals);

  int32_t stream_bytes = 0;
  const double engine = BestOf(5, [&] {
    MemoryRef stream = sxAllocateNewRef(g, 1, 0, 1024, 0);
    int32_t position = 0;
    if (sxSaveDoc(source, &position, nullptr, 0, &sxMemoryWriteProc, stream, 0)) std::exit(1);
    stream_bytes = position;
    position = 0;
    if (sxReadDoc(target, &position, nullptr, 0, &sxMemoryReadProc, stream)) std::exit(1);
    DisposeMemory(stream);
  });
  int32_t block_bytes = 0;
  const double transfer = BestOf(5, [&] {
    MemoryRef block = bridge::GrabStylerData(source, globals, 0);
    if (!block) std::exit(1);
    block_bytes = GetByteSize(block);
    bridge::PutStylerData(target, g, UseMemory(block), block_bytes);
    UnuseMemory(block);
    DisposeMemory(block);
  });
  if (sxTextSize(target) != int32_t(kTextBytes)) std::exit(1);
  double scrap = 1e30;
  for (int i = 0; i < 5; i++) {
    bridge::ZeroSystemScrap();  // as the object code empties the scrap before it puts
    bridge::ZeroPrivateScrap();
    OSType type = 0;
    Handle pasted = nullptr;
    scrap = std::min(scrap, bench::CpuSecondsOf([&] {
      bridge::PutToScrap(g, source, bridge::kStyledFlavor);
      pasted = bridge::ReturnCurrentScrap(globals, g, &type);
    }));
    if (type != bridge::kStyledFlavor || !pasted) std::exit(1);
    sxDispose(pasted);
  }
  // What the scrap path does beyond the engine's save and read that is not the glue's: the plain text on
  // the system scrap, which the Scrap Manager copies and exports to the clipboard as CF_TEXT.
  const std::string plain = GeneratedText(kTextBytes, 400);
  const double system_text = BestOf(5, [&] {
    bridge::ZeroSystemScrap();
    bridge::PutSystemScrap(int32_t(plain.size()), FourCharCode("TEXT"), plain.data());
  });
  std::printf("document: %zu bytes of text, %d style runs; stream %d bytes, transfer block %d bytes\n", kTextBytes,
              kRuns, stream_bytes, block_bytes);
  std::printf("sxSaveDoc + sxReadDoc (memory procs):    %7.1f ms\n", engine * 1e3);
  std::printf("GrabStylerData + PutStylerData:          %7.1f ms   ratio %.2f (goal: within 1.3)\n", transfer * 1e3,
              transfer / engine);
  std::printf("PutToScrap + ReturnCurrentScrap ('STLR'): %6.1f ms   ratio %.2f (goal: within 1.3)\n", scrap * 1e3,
              scrap / engine);
  std::printf("  of which the system scrap's 'TEXT' (copy, clipboard export): %.1f ms; the rest's ratio %.2f   [%s]\n",
              system_text * 1e3, (scrap - system_text) / engine, bench::Load().c_str());
  return 0;
}
