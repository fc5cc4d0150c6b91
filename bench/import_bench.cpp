// Import figures: a generated export of 1,000,000 rows (8 columns, about 100 MB, Windows-1252, CR LF,
// quoted fields with commas and doubled quotes; tools/make-import-csv.py, seeded, kept beside this
// program once made) imported into data lines the way the object code does it: lib 34 to count the
// fields, then lib 33 record by record, each through its frame. Against, in the same run:
//   - Python's csv.reader over the same file;
//   - sqlite3's ".import --csv" of it into a table in memory.
// First with a statistics table in shared variable 34, so that CountLine asks the object code nothing;
// then with shared variable 34 = 0, where each line runs hooks 1 and 0 as small object-code routines.
// Every side is timed by its CPU time, best of the same number of rounds, with the machine's load.
// Fidelity: every field of every line decoded with lib 18, per-column CRC-32s against Python's csv
// reading of the file converted to Mac Roman (tools/csv-column-checksums.py).
//
//   import_bench [rows]      (default 1000000)
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "commands.h"
#include "csv_import.h"
#include "fair_timing.h"
#include "macshim/memory/Memory.h"
#include "rate.h"
#include "runtime/lines/data_lines.h"
#include "runtime/layer_reset.h"
#include "runtime/library_table.h"
#include "runtime/text/text_import.h"
#include "support/code_builder.cpp"  // the test emitter, compiled into the benchmark
#include "textkit/crc32.h"
#include "vm/layer_reset.h"
#include "vm/machine_state.h"
#include "vm/shared_variables.h"


namespace {

using bench::Run;

constexpr uint32_t kColumns = 8;
constexpr int kSeed = 1;

std::string Tools() { return std::string(TEMBREL_BENCH_DIR) + "/../tools/"; }

struct Area {
  uint32_t text = 0, textEnd = 0;
  uint32_t lines = 0, blockEnd = 0;
};

// The output block as the line buffer holds it before an import: a 0 byte, then the gap up to the end.
void ClearOutput(const Area& a) {
  vm::Write8(a.lines - 1, 0);
  vm::Write8(a.lines, 0);
  vm::SetShared32(vm::kLineBufferStart, a.lines - 1);
  vm::SetShared32(vm::kCurrentLine, a.lines);
  vm::SetShared32(vm::kAfterGapLine, a.blockEnd - 4);
  vm::SetShared32(vm::kDataEnd, a.blockEnd - 4);
  vm::Write32(a.blockEnd - 4, 0);
}

// Lib 34, then lib 33 until no text follows; returns the lines written.
uint32_t Import(const Area& a) {
  ClearOutput(a);
  return bench::ImportLines(a.text, a.textEnd, a.lines);
}

// Each column's CRC-32 of its fields, each followed by its length in 4 little-endian bytes, decoded
// with lib 18.
std::string ColumnChecksums(const Area& a, uint32_t lines) {
  std::array<uint32_t, kColumns> crcs{};
  uint32_t line = a.lines;
  for (uint32_t i = 0; i < lines; ++i) {
    for (uint32_t c = 0; c < kColumns; ++c) {
      bench::PushFrame({c, line, 0, 0, 0, 0});
      runtime::LibHandlers[18]();
      const uint32_t data = vm::Pop32(), length = vm::Pop32();
      vm::Pop32(), vm::Pop32();
      const uint8_t size[4] = {uint8_t(length), uint8_t(length >> 8), uint8_t(length >> 16), uint8_t(length >> 24)};
      crcs[c] = textkit::Crc32(size, 4, textkit::Crc32(vm::HostPtr(data), length, crcs[c]));
    }
    line += runtime::LineLength(line);
  }
  std::string out = std::to_string(lines);
  for (uint32_t crc : crcs) {
    char hex[12];
    std::snprintf(hex, sizeof hex, " %08x", crc);
    out += hex;
  }
  return out + "\n";
}

// Hooks 1 and 0 as the object code would answer them: slot 1 drops its two arguments, slot 0 leaves the
// statistics table's address in the reserved word and drops its argument.
void LoadStatisticsHooks(uint32_t table) {
  test::CodeBuilder code;
  const uint32_t slot1 = code.Here();
  code.Op(vm::op::kFunctionEnd).Byte(0).Byte(8).Word(0);  // return, dropping 8 bytes
  const uint32_t slot0 = code.Here();
  code.Emit("MOV", test::Imm(table), test::Disp(8, test::kSPRegister)).Op(vm::op::kFunctionEnd).Byte(0).Byte(4).Word(0);
  code.Load();
  Ptr hooks = NewPtrClear(64 * 4);
  vm::Write32(vm::HostAddress(hooks) + 0, slot0);
  vm::Write32(vm::HostAddress(hooks) + 4, slot1);
  vm::SetShared32(vm::kVMHookTableAddress, vm::HostAddress(hooks));
}

}  // namespace

int main(int argc, char** argv) {
  const long rows = argc > 1 ? std::atol(argv[1]) : 1000000;
  namespace fs = std::filesystem;
  const fs::path file = fs::read_symlink("/proc/self/exe").parent_path() /
                        ("import-" + std::to_string(rows) + "-seed" + std::to_string(kSeed) + ".csv");
  if (!fs::exists(file)) {
    std::printf("generating %s\n", file.c_str());
    const std::string tmp = file.string() + ".part";
    if (std::system(("python3 " + Tools() + "make-import-csv.py " + std::to_string(rows) + " " + std::to_string(kSeed) +
                     " " + tmp).c_str()) != 0)
      return 1;
    fs::rename(tmp, file);
  }
  const uint32_t size = uint32_t(fs::file_size(file));

  vm::ResetLayer();
  runtime::ResetLayer();
  runtime::InstallLibraryRoutines();
  constexpr uint32_t kStack = 1u << 20;
  Ptr stack = NewPtrClear(Size(kStack));
  Ptr text = NewPtr(Size(size) + 16);
  const uint32_t blockSize = size + size / 4 + (1u << 20);
  Ptr block = NewPtr(Size(blockSize));
  Ptr statistics = NewPtrClear(9 * 12);
  if (!stack || !text || !block || !statistics) {
    std::printf("no room in the arena\n");
    return 1;
  }
  vm::SP = vm::HostAddress(stack) + kStack - 64;
  std::ifstream(file, std::ios::binary).read(text, size);
  Area area{vm::HostAddress(text), vm::HostAddress(text) + size, vm::HostAddress(block) + 1,
            vm::HostAddress(block) + blockSize};
  vm::SetShared8(vm::kFieldSeparator, ',');
  vm::SetShared8(vm::kRecordTerminator, 13);
  vm::SetShared8(vm::kOpenQuoteChar, '"');
  vm::SetShared8(vm::kCloseQuoteChar, '"');

  std::printf("import of %ld rows, %.1f MB, %u columns\n", rows, size / 1e6, kColumns);
  vm::SetShared32(vm::kLineStatistics, vm::HostAddress(statistics));
  // Rounds of every contender in turn, each timed by its CPU time (this process's for the library, the
  // command's for Python and sqlite3, which read the file themselves), so that other work on the machine
  // falls on all of them alike; the best of each counts.
  const std::string path = file.string();
  const std::string python = "python3 -c 'import csv, sys\nfor row in csv.reader(open(sys.argv[1], newline=\"\", "
                             "encoding=\"cp1252\")): pass' " + path;
  const std::string sqlite = "sqlite3 :memory: -cmd 'CREATE TABLE t(a,b,c,d,e,f,g,h);' '.import --csv " + path + " t'";
  constexpr int kRounds = 3;
  double best = 1e300, py = 1e300, sq = 1e300, worstRatio = 1e300;
  uint32_t lines = 0;
  // A first import, untimed, touches the output block's pages: the line buffer an import writes into
  // exists before it, and the kernel's first filling of 140 MB of fresh pages is not the import's work.
  const double firstTouch = bench::CpuSecondsOf([&] { Import(area); });
  std::printf("  first import, untimed (the output block's pages touched): %.3f s\n", firstTouch);
  for (int round = 0; round < kRounds; ++round) {
    const double library = bench::CpuSecondsOf([&] { lines = Import(area); });
    const double pyRound = bench::CommandCpuSeconds(python);
    const double sqRound = bench::CommandCpuSeconds(sqlite);
    std::printf("  round %d: library %.3f s, Python %.3f s, sqlite3 %.3f s: %.1fx faster than sqlite3  (%s)\n",
                round + 1, library, pyRound, sqRound, sqRound / library, bench::Load().c_str());
    worstRatio = std::min(worstRatio, sqRound / library);
    best = bench::Best(best, library), py = bench::Best(py, pyRound), sq = bench::Best(sq, sqRound);
  }
  const bool stopped = runtime::LastImportStatus() != runtime::ImportStatus::kDone;
  std::printf("  library (lib 34 + lib 33)      %7.3f s  %6.0f MB/s  %u lines%s  (CPU, best of %d; %s)\n", best,
              size / 1e6 / best, lines, stopped ? "  STOPPED" : "", kRounds, bench::Load().c_str());

  // Fidelity against Python's csv.
  const std::string ours = ColumnChecksums(area, lines);
  const std::string pythonSums = Run("python3 " + Tools() + "csv-column-checksums.py " + file.string() + " 8");
  std::printf("  fidelity: columns %s Python's csv (%s)\n", ours == pythonSums ? "EQUAL to" : "DIFFER from",
              ours == pythonSums ? "zero mismatches" : ("ours " + ours + " python " + pythonSums).c_str());

  // Shared variable 34 = 0: two nested object-code runs per line.
  vm::SetShared32(vm::kLineStatistics, 0);
  LoadStatisticsHooks(vm::HostAddress(statistics));
  uint32_t hookedLines = 0;
  const double hooked = bench::CpuSecondsOf([&] { hookedLines = Import(area); });
  std::printf("  library, statistics by hooks   %7.3f s  %6.0f MB/s  %u lines  (CPU; %s)\n", hooked, size / 1e6 / hooked,
              hookedLines, bench::Load().c_str());

  std::printf("  Python csv.reader              %7.3f s   library %.1fx faster  (CPU, best of %d; %s)\n", py, py / best,
              kRounds, bench::Load().c_str());
  std::printf("  sqlite3 .import --csv          %7.3f s   library %.1fx faster, %.1fx in its worst round (target 10x)  "
              "(CPU, best of %d; %s)\n",
              sq, sq / best, worstRatio, kRounds, bench::Load().c_str());
  std::printf("  with hooks: %.1fx faster than sqlite3  (%s)\n", sq / hooked, bench::Load().c_str());
  return ours == pythonSums && !stopped ? 0 : 1;
}
