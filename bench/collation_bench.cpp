// Run-time library figures for dates and collation, each against peers run in the same process run:
//   - DateToDayNumber (lib 123, through its frame) over every date from 1583-01-01 to 9999-12-31, against
//     Python's date(y, m, d).toordinal() over the same dates; the sums of both are compared too.
//   - std::sort of 1,000,000 generated names (Mac Roman, accented letters included) calling lib 40
//     through its frame, against GNU sort (LC_ALL=C) and sqlite3's ORDER BY on the same names.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "commands.h"
#include "fair_timing.h"
#include "macshim/memory/Memory.h"
#include "runtime/lines/compares.h"
#include "runtime/layer_reset.h"
#include "runtime/library_table.h"
#include "support/collation_table.h"
#include "vm/decoders.h"
#include "vm/layer_reset.h"
#include "vm/machine_state.h"
#include "vm/native_dispatch.h"
#include "vm/shared_variables.h"

namespace {

using bench::Run;

// The machine with a VM stack and the library installed, as the object code would call it.
bool StartMachine() {
  vm::ResetLayer();
  runtime::ResetLayer();
  runtime::InstallLibraryRoutines();
  constexpr uint32_t kStack = 1u << 20;
  Ptr stack = NewPtrClear(Size(kStack));
  Ptr table = NewPtr(512);
  if (!stack || !table) return false;
  vm::SP = vm::HostAddress(stack) + kStack - 64;
  const std::array<uint8_t, 512> weights = test::MakeCollationTable();
  std::memcpy(table, weights.data(), weights.size());
  vm::SetShared32(vm::kCollationTable, vm::HostAddress(table));
  return true;
}

// Lays out a frame as the caller's pushes would, SP+0 first, with one move of SP.
template <class... Words>
inline void PushFrame(Words... words) {
  vm::SP -= uint32_t(4 * sizeof...(words));
  uint32_t at = vm::SP;
  ((vm::Write32(at, uint32_t(words)), at += 4), ...);
}

bool Leap(uint32_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }
uint32_t DaysIn(uint32_t m, uint32_t y) {
  static const uint32_t kDays[13] = {0, 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && Leap(y) ? 29 : kDays[m];
}

int DayNumbers() {
  uint64_t sum = 0, count = 0;
  double best = 1e9;
  for (int run = 0; run < 3; ++run) {
    sum = count = 0;
    const double start = bench::CpuSeconds();
    for (uint32_t y = 1583; y <= 9999; ++y)
      for (uint32_t m = 1; m <= 12; ++m)
        for (uint32_t d = 1, n = DaysIn(m, y); d <= n; ++d) {
          PushFrame(d, m, y, 0);
          vm::CallLibraryRoutine(123);
          sum += vm::Pop32();
          ++count;
        }
    best = std::min(best, bench::CpuSeconds() - start);
  }
  // Python's figure is its best of 3 as well, and its CPU time too.
  const std::string python = Run(
      "python3 -c \"\n"
      "import calendar, datetime, time\n"
      "best = 1e9\n"
      "for run in range(3):\n"
      "    start = time.process_time(); s = 0; n = 0\n"
      "    for y in range(1583, 10000):\n"
      "        for m in range(1, 13):\n"
      "            for d in range(1, calendar.monthrange(y, m)[1] + 1):\n"
      "                s += datetime.date(y, m, d).toordinal(); n += 1\n"
      "    best = min(best, time.process_time() - start)\n"
      "print(best, s + 1721425 * n, n)\n\"");
  double pythonSeconds = 0;
  unsigned long long pythonSum = 0, pythonCount = 0;
  if (std::sscanf(python.c_str(), "%lf %llu %llu", &pythonSeconds, &pythonSum, &pythonCount) != 3) {
    std::fprintf(stderr, "collation_bench: python3 gave no figures\n");
    return 1;
  }
  std::printf("DateToDayNumber over %llu dates 1583-01-01..9999-12-31 (lib 123 through its frame, CPU time, best "
              "of 3; %s)\n",
              (unsigned long long)count, bench::Load().c_str());
  std::printf("  library %.4f s (%.1f ns a date), Python toordinal %.3f s (best of 3): %.0fx faster "
              "(goal: at least 50x)\n",
              best, best * 1e9 / double(count), pythonSeconds, pythonSeconds / best);
  if (pythonSum != sum || pythonCount != count) {
    std::fprintf(stderr, "collation_bench: day numbers differ from Python's (sum %llu against %llu)\n",
                 (unsigned long long)sum, pythonSum);
    return 1;
  }
  std::printf("  the sums of all day numbers agree with Python's\n");
  return 0;
}

// Names like "Müller-Ærø": syllables, capitals, accented letters (Mac Roman) and a few hyphens.
std::vector<std::string> MakeNames(size_t count) {
  static const char* kSyllables[] = {"an", "be", "ca", "do", "el", "fa", "gu", "hi", "jo", "ka", "li", "ma",
                                     "ne", "or", "pa", "qu", "ri", "sa", "te", "ul", "va", "wi", "xe", "yo",
                                     "ze", "\x8A" "r", "\x9F" "l", "\x8E" "t", "\x96" "o", "\x9A" "s",
                                     "\x8D" "a", "\xBF" "n", "\x87" "m", "st", "mar", "ber", "son"};
  static const char kCapitals[] = "ABCDEFGHIJKLMNOPQRSTUVWZ\x80\x83\x85\x86\xAE";
  std::mt19937 random(40);
  std::vector<std::string> names(count);
  for (auto& name : names) {
    name += kCapitals[random() % (sizeof kCapitals - 1)];
    const int parts = 1 + int(random() % 4);
    for (int i = 0; i < parts; ++i) name += kSyllables[random() % std::size(kSyllables)];
    if (random() % 10 == 0) name += "-" + std::string(1, kCapitals[random() % 24]) + kSyllables[random() % 25];
  }
  return names;
}

struct NameRef {
  uint32_t address;
  uint32_t length;
};

int SortNames() {
  constexpr size_t kNames = 1000000;
  const std::vector<std::string> names = MakeNames(kNames);
  size_t bytes = 0;
  for (const auto& n : names) bytes += n.size();
  Ptr arena = NewPtr(Size(bytes));
  if (!arena) {
    std::fprintf(stderr, "collation_bench: the arena has no room for the names\n");
    return 1;
  }
  std::vector<NameRef> refs;
  uint32_t at = vm::HostAddress(arena);
  for (const auto& n : names) {
    std::memcpy(vm::HostPtr(at), n.data(), n.size());
    refs.push_back({at, uint32_t(n.size())});
    at += uint32_t(n.size());
  }
  // The comparison as the object code makes it: the frame of lib 40 in mode 0, the condition after.
  auto less = [](const NameRef& a, const NameRef& b) {
    vm::SP -= 2;
    PushFrame(0, b.length, b.address, a.length, a.address);
    vm::CallLibraryRoutine(40);
    vm::SP += 2;
    return vm::ConditionCell < 0;
  };
  char folder[] = "/tmp/collation-bench-XXXXXX";
  if (!mkdtemp(folder)) return 1;
  const std::string file = std::string(folder) + "/names.txt";
  FILE* out = std::fopen(file.c_str(), "wb");
  for (const auto& n : names) std::fprintf(out, "%s\n", n.c_str());
  std::fclose(out);
  // sqlite3: the import alone, then the import and the ordered select; the difference is the sort.
  const std::string import = "sqlite3 :memory: -cmd 'CREATE TABLE t(name TEXT)' -cmd '.import " + file + " t'";

  // Rounds of every contender in turn, each timed by its CPU time (this process's for the library, the
  // command's for the others), so that other work on the machine falls on all of them alike; the best of
  // each counts. GNU sort's own threads add their CPU time to its figure: --parallel=1 is the one thread
  // the library sorts with.
  double best = 1e9, gnuSort = 1e9, gnuSortOneThread = 1e9, importOnly = 1e9, importAndOrder = 1e9;
  std::vector<NameRef> sorted;
  for (int round = 0; round < 3; ++round) {
    sorted = refs;
    const double library = bench::CpuSecondsOf([&] { std::sort(sorted.begin(), sorted.end(), less); });
    const double sortAll = bench::CommandCpuSeconds("LC_ALL=C sort " + file + " -o /dev/null");
    const double sortOne = bench::CommandCpuSeconds("LC_ALL=C sort --parallel=1 " + file + " -o /dev/null");
    std::printf("  round %d: library %.3f s, GNU sort %.3f s, --parallel=1 %.3f s: ratio %.2f  (%s)\n", round + 1,
                library, sortAll, sortOne, library / sortOne, bench::Load().c_str());
    best = std::min(best, library);
    gnuSort = bench::Best(gnuSort, sortAll);
    gnuSortOneThread = bench::Best(gnuSortOneThread, sortOne);
    importOnly = bench::Best(importOnly, bench::CommandCpuSeconds(import + " 'SELECT 1' >/dev/null"));
    importAndOrder =
        bench::Best(importAndOrder, bench::CommandCpuSeconds(import + " 'SELECT name FROM t ORDER BY name' >/dev/null"));
  }
  const runtime::CollationWeights weights = runtime::CurrentCollation();
  for (size_t i = 1; i < sorted.size(); ++i) {
    if (runtime::CompareCollated(weights, 0, vm::HostPtr(sorted[i - 1].address), sorted[i - 1].length,
                                 vm::HostPtr(sorted[i].address), sorted[i].length) > 0) {
      std::fprintf(stderr, "collation_bench: the names are not in order at %zu\n", i);
      return 1;
    }
  }
  DisposePtr(arena);
  const double sqlite = importAndOrder - importOnly;
  Run("rm -rf " + std::string(folder));

  std::printf("Sort of %zu names (%zu bytes) with std::sort calling lib 40 through its frame (CPU time, best of 3 "
              "rounds; %s)\n",
              kNames, bytes, bench::Load().c_str());
  const std::string load = bench::Load();
  std::printf("  library %.3f s  (%s)\n", best, load.c_str());
  if (gnuSort < 1e9)
    std::printf("  GNU sort (LC_ALL=C, all its threads' CPU time) %.3f s: library/sort ratio %.2f  (%s)\n", gnuSort,
                best / gnuSort, load.c_str());
  if (gnuSortOneThread < 1e9)
    std::printf("  GNU sort --parallel=1 (one thread, like the library) %.3f s: ratio %.2f  (%s)\n", gnuSortOneThread,
                best / gnuSortOneThread, load.c_str());
  if (importOnly < 1e9 && importAndOrder < 1e9)
    std::printf("  sqlite3 ORDER BY (import and select less import alone) %.3f s: library/sqlite3 ratio %.2f  (%s)\n",
                sqlite, best / sqlite, load.c_str());
  std::printf("  (goal: ratios below 1)\n");
  return 0;
}

}  // namespace

int main() {
  if (!StartMachine()) {
    std::fprintf(stderr, "collation_bench: no room in the arena\n");
    return 1;
  }
  int status = DayNumbers();
  status |= SortNames();
  return status;
}
