// Line walk figures on data lines made by the importer (lib 34 and 33) from the generated export of
// 1,000,000 rows (tools/make-import-csv.py, the file import_bench keeps beside this program):
//   - finding every line whose city is "Paris": lib 74 with lib 83 as its procedure, started again after
//     each line found, against sqlite3's SELECT count(*) ... WHERE city='Paris' (no index) on the same
//     rows: the rows are imported once into a database file kept beside the export, and sqlite3 times
//     the query alone (.timer, the best of three in one process) in the same run;
//   - lib 74 with lib 130 collecting the distinct values of columns of 100,000 lines holding 10, 1,000,
//     10,000 and 50,000 distinct values, against Python's set() of the same values (timed inside Python):
//     lib 130 keeps a linear table, so its cost grows with the number of distinct values.
//
//   line_walks_bench [rows]      (default 1000000)
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "commands.h"
#include "csv_import.h"
#include "macshim/memory/Memory.h"
#include "rate.h"
#include "runtime/layer_reset.h"
#include "runtime/library_table.h"
#include "vm/layer_reset.h"
#include "vm/machine_state.h"
#include "vm/shared_variables.h"

using bench::Clock;
using bench::Seconds;

namespace {

using bench::Run;

constexpr uint32_t kLib = 0x80000000u;
constexpr uint32_t kCityColumn = 3;

uint32_t Arena(uint32_t bytes) {
  Ptr p = NewPtrClear(Size(bytes));
  if (!p) {
    std::printf("no room in the arena for %u bytes\n", bytes);
    std::exit(1);
  }
  return vm::HostAddress(p);
}

// Imports the text [text, text + size) as CSV into a fresh block and opens it as the line buffer
// (lib 78); returns the number of lines.
uint32_t ImportAsLineBuffer(uint32_t text, uint32_t size) {
  const uint32_t blockSize = size + size / 4 + (1u << 20);
  const uint32_t block = Arena(blockSize);
  vm::SetShared32(vm::kLineBufferStart, block);
  vm::SetShared32(vm::kAfterGapLine, block + blockSize - 4);
  const uint32_t lines = bench::ImportLines(text, text + size, block + 1);
  bench::PushFrame({block + blockSize, block + 1, block});
  runtime::LibHandlers[78]();
  return lines;
}

void Walk(uint32_t procedure, uint32_t field, uint32_t line) {
  bench::PushFrame({procedure, field, line});
  runtime::LibHandlers[74]();
}

// The line after `line` (lib 5), or 0.
uint32_t Next(uint32_t line) {
  bench::PushFrame({0, 1, line, 0, 0, 0});
  runtime::LibHandlers[5]();
  const uint32_t reached = vm::Pop32();
  vm::Pop32();  // its end
  const uint32_t moved = vm::Pop32();
  return moved != 0 ? reached : 0;
}

uint32_t Text(const std::string& s) {
  const uint32_t at = Arena(uint32_t(s.size()) + 1);
  std::memcpy(vm::HostPtr(at), s.data(), s.size());
  return at;
}

struct SqliteFigure {
  double seconds = -1;  // the best "Run Time: real" of three runs; -1 when sqlite3 gave none
  long count = -1;
};

// The export imported once into a database file beside it (again only when the export is newer; made
// under another name and renamed, so a failed import leaves nothing to be taken for a database), then
// the query run three times in one sqlite3 process that times each run itself: what is timed is the
// scan, not the import or the program's start.
SqliteFigure TimeSqliteParisCount(const std::filesystem::path& csv) {
  namespace fs = std::filesystem;
  fs::path db = csv;
  db.replace_extension(".db");
  if (!fs::exists(db) || fs::last_write_time(db) < fs::last_write_time(csv)) {
    const fs::path partial = db.string() + ".partial";
    fs::remove(partial);
    const std::string import = "sqlite3 " + partial.string() + " -cmd 'CREATE TABLE t(a,b,c,d,e,f,g,h);' '.import --csv " +
                               csv.string() + " t'";
    if (std::system(import.c_str()) != 0) {
      std::printf("  sqlite3 could not import %s\n", csv.string().c_str());
      return {};
    }
    fs::rename(partial, db);
  }
  // .timer reports only for statements read from standard input.
  const std::string query = "SELECT count(*) FROM t WHERE d='Paris';";
  const std::string out = Run("printf '%s\\n%s\\n%s\\n' \"" + query + "\" \"" + query + "\" \"" + query +
                              "\" | sqlite3 -readonly -cmd '.timer on' " + db.string() + " 2>&1");
  SqliteFigure figure;
  figure.count = std::atol(out.c_str());
  for (size_t at = 0; (at = out.find("Run Time: real ", at)) != std::string::npos; at += 15) {
    const double seconds = std::atof(out.c_str() + at + 15);
    if (figure.seconds < 0 || seconds < figure.seconds) figure.seconds = seconds;
  }
  if (figure.seconds < 0) std::printf("  sqlite3 gave no timing: %s\n", out.c_str());
  return figure;
}

}  // namespace

int main(int argc, char** argv) {
  const long rows = argc > 1 ? std::atol(argv[1]) : 1000000;
  namespace fs = std::filesystem;
  const fs::path dir = fs::read_symlink("/proc/self/exe").parent_path();
  const fs::path file = dir / ("import-" + std::to_string(rows) + "-seed1.csv");
  if (!fs::exists(file)) {
    const std::string tools = std::string(TEMBREL_BENCH_DIR) + "/../tools/";
    if (std::system(("python3 " + tools + "make-import-csv.py " + std::to_string(rows) + " 1 " + file.string()).c_str()))
      return 1;
  }
  vm::ResetLayer();
  runtime::ResetLayer();
  runtime::InstallLibraryRoutines();
  vm::SP = Arena(1u << 20) + (1u << 20) - 64;
  vm::SetShared32(vm::kLineStatistics, Arena(9 * 12));
  vm::SetShared8(vm::kFieldSeparator, ',');
  vm::SetShared8(vm::kRecordTerminator, 13);
  vm::SetShared8(vm::kOpenQuoteChar, '"');
  vm::SetShared8(vm::kCloseQuoteChar, '"');

  const uint32_t size = uint32_t(fs::file_size(file));
  const uint32_t text = Arena(size + 16);
  std::ifstream(file, std::ios::binary).read(reinterpret_cast<char*>(vm::HostPtr(text)), size);
  const uint32_t lines = ImportAsLineBuffer(text, size);
  std::printf("line walks over %u imported lines\n", lines);

  // Every Paris: lib 74 + lib 83 from the first line, again from the line after each one found.
  vm::SetShared32(vm::kFindKey, Text("Paris"));
  vm::SetShared32(vm::kFindKeyLength, 5);
  double best = 1e300;
  uint32_t found = 0;
  for (int run = 0; run < 3; ++run) {
    found = 0;
    const Clock::time_point start = Clock::now();
    for (uint32_t line = vm::GetShared32(vm::kCurrentLine); line != 0;) {
      vm::SetShared32(vm::kFoundLine, 0);
      Walk(kLib | 83, kCityColumn, line);
      const uint32_t hit = vm::GetShared32(vm::kFoundLine);
      if (hit == 0) break;
      ++found;
      line = Next(hit);
    }
    best = std::min(best, Seconds(start));
  }
  const SqliteFigure sql = TimeSqliteParisCount(file);
  const double sqlTime = sql.seconds;
  const long sqlCount = sql.count;
  std::printf("  city = Paris: lib 74 + lib 83 %7.3f s (%u lines)   sqlite3 query %7.3f s (%ld)", best, found, sqlTime,
              sqlCount);
  if (sqlTime > 0)
    std::printf("   library %.1fx %s\n", sqlTime > best ? sqlTime / best : best / sqlTime,
                sqlTime > best ? "faster" : "SLOWER");
  else
    std::printf("   no sqlite3 figure\n");

  // Distinct values with lib 130.
  constexpr uint32_t kLines = 100000;
  for (uint32_t distinct : {10u, 1000u, 10000u, 50000u}) {
    std::string csv;
    for (uint32_t i = 0; i < kLines; ++i) csv += "value" + std::to_string((i * 7919u) % distinct) + "\r\n";
    const uint32_t column = Text(csv);
    ImportAsLineBuffer(column, uint32_t(csv.size()));
    const uint32_t table = Arena(distinct * 16 + 64);
    vm::SetShared32(vm::kScratchStart, table);
    vm::SetShared32(vm::kValueStackLimit, table + distinct * 16 + 64);
    vm::SetShared8(vm::kListSeparator, ';');
    const Clock::time_point start = Clock::now();
    Walk(kLib | 130, 0, vm::GetShared32(vm::kCurrentLine));
    const double ours = Seconds(start);
    uint32_t kept = 0;
    for (uint32_t p = table; vm::Read8(p) != 0; p += 1 + vm::Read8(p)) ++kept;
    const std::string py = Run("python3 -c 'import time\nv=[\"value%d\" % ((i * 7919) % " + std::to_string(distinct) +
                               ") for i in range(" + std::to_string(kLines) +
                               ")]\nt=time.perf_counter()\ns=set(v)\nprint(time.perf_counter()-t, len(s))'");
    const double pyTime = std::atof(py.c_str());
    std::printf("  lib 130, %6u distinct of %u lines: %8.4f s (%u kept, %6.0f ns/line)   Python set %8.4f s   ratio %.0fx\n",
                distinct, kLines, ours, kept, ours * 1e9 / kLines, pyTime, ours / pyTime);
  }
  return 0;
}
