// Lexing formula text with the library's lexer routines, called through the library's dispatch table in
// the order the object code's compiler calls them (skip blanks and comments, then a letter: keyword or
// identifier; a digit: number token; a quote: literal; else a symbol from the keyword table), against
// Python's tokenize on the same text in the same run.
//
// The text is generated (seeded): formulas with names, functions, operators, integers, decimals with
// exponents, quoted texts with doubled quotes and block and line comments, one formula a line. Lines end
// in CR for the library, as the object code's text does, and in LF for Python; every other byte is the
// same. Python is timed inside Python (reading the file is not counted); the library's figure is the
// best of three runs.
//
//   formula_lexer_bench [megabytes]      (default 10)
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "commands.h"
#include "macshim/memory/Memory.h"
#include "rate.h"
#include "runtime/layer_reset.h"
#include "runtime/library_table.h"
#include "support/keyword_table.h"
#include "vm/layer_reset.h"
#include "vm/machine_state.h"
#include "vm/shared_variables.h"

using bench::Clock;
using bench::Seconds;

namespace {

constexpr int kBuildKeywordIndex = 99, kTestLetter = 100, kTestDigit = 102, kSkip = 103;
constexpr int kMatchKeyword = 93, kTestOpenQuote = 112, kScanNumber = 117, kScanIdentifier = 119;
constexpr int kEmitQuoted = 120;
constexpr uint32_t kImageBytes = 1u << 16;
constexpr uint32_t kKeywordTableOffset = 0x1000;
constexpr uint32_t kFullTargetOffset = 0x100;

uint32_t& R2 = vm::RegisterFile[2];

uint32_t Arena(uint32_t bytes) {
  Ptr p = NewPtrClear(Size(bytes));
  if (!p) {
    std::printf("no room in the arena for %u bytes\n", bytes);
    std::exit(1);
  }
  return vm::HostAddress(p);
}

// ---- The text -------------------------------------------------------------------------------------------

class Generator {
 public:
  explicit Generator(uint32_t seed) : random_(seed) {}

  std::string Formula() {
    std::string f = Expression(0);
    if (Chance(8)) f += " // " + Pick(kNotes);
    return f;
  }

 private:
  static constexpr const char* kNames[] = {"price", "total", "city", "count_3", "amount", "net2", "Rate", "qty"};
  static constexpr const char* kFunctions[] = {"SUM", "IF", "LEFT", "UPPER", "round", "Max", "COUNTIF", "trim"};
  static constexpr const char* kOperators[] = {"+", "-", "*", "/", "&", "=", "<", "<=", "<>", ">=", "AND", "or", "MOD"};
  static constexpr const char* kTexts[] = {"\"Paris\"", "\"a\"\"b\"", "'x'", "\"\"", "\"New York\""};
  static constexpr const char* kNotes[] = {"check the rate", "net of tax", "see below"};

  bool Chance(uint32_t oneIn) { return random_() % oneIn == 0; }
  template <size_t N>
  std::string Pick(const char* const (&list)[N]) {
    return list[random_() % N];
  }
  std::string Number() {
    switch (random_() % 3) {
      case 0: return std::to_string(random_() % 100000);
      case 1: return std::to_string(random_() % 1000) + "." + std::to_string(random_() % 100);
      default: return std::to_string(1 + random_() % 9) + "." + std::to_string(random_() % 10) + "e-" +
                      std::to_string(1 + random_() % 5);
    }
  }
  std::string Operand(int depth) {
    switch (random_() % (depth < 3 ? 6 : 3)) {
      case 0: return Number();
      case 1: return Pick(kNames);
      case 2: return Pick(kTexts);
      case 3: return Pick(kFunctions) + "(" + Expression(depth + 1) + ", " + Expression(depth + 1) + ")";
      case 4: return "(" + Expression(depth + 1) + ")";
      default: return Pick(kNames) + (Chance(4) ? " /* note */" : "");
    }
  }
  std::string Expression(int depth) {
    std::string e = Operand(depth);
    for (uint32_t n = random_() % 4; n > 0; --n) e += " " + Pick(kOperators) + " " + Operand(depth);
    return e;
  }

  std::mt19937 random_;
};

// ---- The lexer, as the compiler drives it ----------------------------------------------------------------

bool Holds(int test) {
  runtime::LibHandlers[test]();
  return vm::ConditionCell == 0;
}

// Counts the tokens of the text at `text`; the compile buffer starts afresh.
uint64_t Lex(uint32_t text, uint32_t compileArea) {
  vm::SetShared32(vm::kCompileCursor, compileArea);
  R2 = text;
  uint64_t tokens = 0;
  for (;;) {
    runtime::LibHandlers[kSkip]();
    if (vm::Read8(R2) == 0) return tokens;
    ++tokens;
    if (Holds(kTestLetter)) {
      runtime::LibHandlers[kMatchKeyword]();
      if (vm::ConditionCell != 1) runtime::LibHandlers[kScanIdentifier]();
    } else if (Holds(kTestDigit)) {
      runtime::LibHandlers[kScanNumber]();
    } else if (Holds(kTestOpenQuote)) {
      runtime::LibHandlers[kEmitQuoted]();
    } else {
      runtime::LibHandlers[kMatchKeyword]();
      if (vm::ConditionCell != 1) R2 += 1;  // ( ) , and whatever the table leaves out
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  const double megabytes = argc > 1 ? std::atof(argv[1]) : 10;
  const size_t target = size_t(megabytes * 1e6);
  std::string text;
  Generator generator(27);
  while (text.size() < target) text += generator.Formula() + "\r";

  vm::ResetLayer();
  runtime::ResetLayer();
  runtime::InstallLibraryRoutines();
  const uint32_t image = Arena(kImageBytes);
  const uint32_t hooks = Arena(64 * 4);
  vm::ObjectCodeStart = image;
  vm::ObjectCodeEnd = image + kImageBytes;
  vm::SetShared32(vm::kVMHookTableAddress, hooks);
  vm::Write32(hooks + 4 * 18, kKeywordTableOffset);
  vm::Write32(hooks + 4 * 19, kFullTargetOffset);
  const std::string table = test::KeywordTableBytes(test::FormulaKeywords());
  std::memcpy(vm::HostPtr(image + kKeywordTableOffset), table.data(), table.size());
  runtime::LibHandlers[kBuildKeywordIndex]();
  vm::SetShared8(vm::kDecimalSeparator, '.');

  const uint32_t size = uint32_t(text.size());
  const uint32_t source = Arena(size + 1);
  std::memcpy(vm::HostPtr(source), text.data(), size);
  const uint32_t areaSize = size + (1u << 20);
  const uint32_t area = Arena(areaSize);
  vm::SetShared32(vm::kCompileArea, area);
  vm::SetShared32(vm::kCompileAreaSize, areaSize);
  vm::PC = image;

  double best = 1e300;
  uint64_t tokens = 0;
  for (int run = 0; run < 3; ++run) {
    const Clock::time_point start = Clock::now();
    tokens = Lex(source, area);
    best = std::min(best, Seconds(start));
  }
  if (vm::PC != image) std::printf("  (the compile buffer filled up: the figure is not a whole run)\n");

  namespace fs = std::filesystem;
  const fs::path file = fs::read_symlink("/proc/self/exe").parent_path() / "formula-lexer-text.txt";
  std::string python = text;
  std::replace(python.begin(), python.end(), '\r', '\n');
  std::ofstream(file, std::ios::binary) << python;
  const std::string out = bench::Run(
      "python3 -c 'import io, sys, time, tokenize\n"
      "text = open(sys.argv[1]).read()\n"
      "t = time.perf_counter()\n"
      "n = sum(1 for _ in tokenize.generate_tokens(io.StringIO(text).readline))\n"
      "print(time.perf_counter() - t, n)' " +
      file.string());
  fs::remove(file);
  double pythonTime = -1;
  long pythonTokens = -1;
  if (std::sscanf(out.c_str(), "%lf %ld", &pythonTime, &pythonTokens) != 2) std::printf("  python3: %s\n", out.c_str());

  std::printf("formula lexer over %.1f MB of generated formulas (%u bytes)\n", size / 1e6, size);
  std::printf("  library (lib 103, 100, 102, 112, 93, 119, 117, 120)  %7.3f s  %7.1f MB/s  %llu tokens\n", best,
              size / best / 1e6, static_cast<unsigned long long>(tokens));
  std::printf("  Python tokenize                                      %7.3f s  %7.1f MB/s  %ld tokens\n",
              pythonTime, pythonTime > 0 ? size / pythonTime / 1e6 : 0.0, pythonTokens);
  if (pythonTime > 0)
    std::printf("  library %.0fx faster than Python's tokenize (target at least 5x)\n", pythonTime / best);
  return 0;
}
