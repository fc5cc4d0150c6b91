// The formulas' text functions on a 4 MB subject, called through the library's dispatch as the object
// code calls them, against Python in the same run on the same bytes:
//   - ReplaceAllText (lib 134) of "the" by "THE"      against bytes.replace
//   - FindTextPosition (lib 62) of a text near the end against bytes.find
//   - TextContains (lib 65) of the same text in another case against lower().find
// Each figure is the best of several runs of the call alone (pushing the operands is not timed); the
// answers are compared with Python's too.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <unistd.h>

#include "commands.h"
#include "macshim/memory/Memory.h"
#include "runtime/layer_reset.h"
#include "runtime/library_table.h"
#include "vm/layer_reset.h"
#include "vm/machine_state.h"
#include "vm/native_dispatch.h"
#include "vm/shared_variables.h"

using Clock = std::chrono::steady_clock;

namespace {

using bench::Run;

constexpr uint32_t kSubjectBytes = 4u << 20;
constexpr uint32_t kAreaBytes = 24u << 20;  // the stack half holds the subject and the result
constexpr int kRuns = 7;
const char kNeedle[] = "Quokka Zebra";
const char kNeedleOtherCase[] = "qUOKKA zEBRA";

double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

uint32_t stagingText = 0;  // where operands are copied before lib 66 pushes them
uint32_t handler = 0;      // the formula error handler: an exit shows as PC here

bool StartMachine() {
  vm::ResetLayer();
  runtime::ResetLayer();
  runtime::InstallLibraryRoutines();
  constexpr uint32_t kStack = 1u << 16;
  Ptr stack = NewPtrClear(Size(kStack));
  Ptr area = NewPtr(Size(kAreaBytes));
  Ptr staging = NewPtr(Size(kSubjectBytes + 64));
  Ptr code = NewPtrClear(64);
  if (!stack || !area || !staging || !code) return false;
  vm::SP = vm::HostAddress(stack) + kStack - 64;
  vm::SetShared32(vm::kScratchStart, vm::HostAddress(area));
  vm::SetShared32(vm::kValueStackLimit, vm::HostAddress(area) + kAreaBytes);
  handler = vm::HostAddress(code) + 32;
  vm::SetShared32(vm::kFormulaErrorHandler, handler);
  stagingText = vm::HostAddress(staging);
  return true;
}

void Push(const std::string& text) {
  std::memcpy(vm::HostPtr(stagingText), text.data(), text.size());
  vm::RegisterFile[0] = stagingText;
  vm::RegisterFile[1] = uint32_t(text.size());
  vm::CallLibraryRoutine(66);
}

// Best time of the routine on freshly pushed operands; false when it took the error exit.
bool Time(int routine, std::initializer_list<const std::string*> operands, double& best) {
  best = 1e9;
  for (int run = 0; run < kRuns; ++run) {
    vm::CallLibraryRoutine(71);
    vm::PC = 0;
    for (const std::string* text : operands) Push(*text);
    const Clock::time_point start = Clock::now();
    vm::CallLibraryRoutine(routine);
    best = std::min(best, Seconds(start));
    if (vm::PC == handler) return false;
  }
  return true;
}

std::string TopText() {
  const uint32_t r5 = vm::RegisterFile[5];
  return std::string(reinterpret_cast<const char*>(vm::HostPtr(r5 + 6)), vm::Read32(r5 + 2));
}
uint32_t TopInteger() { return vm::Read32(vm::RegisterFile[5] + 2); }

// Prose-like text: words of mixed case, "the" among them, blanks, punctuation and CR line ends.
std::string MakeSubject() {
  static const char* kWords[] = {"the", "The", "formula", "value", "field", "record", "of", "and", "to", "in",
                                 "database", "lines", "text", "window", "number", "date", "then", "other",
                                 "these", "Caf\x8E", "na\x96ve", "\x83t\x8E", "price", "total", "sum", "if"};
  std::mt19937 random(26);
  std::string text;
  text.reserve(kSubjectBytes + 64);
  while (text.size() < kSubjectBytes - 32) {
    text += kWords[random() % std::size(kWords)];
    const uint32_t r = random() % 20;
    text += r == 0 ? ". " : r == 1 ? ",  " : r == 2 ? "\r" : " ";
  }
  text += kNeedle;
  text.resize(kSubjectBytes, '.');
  return text;
}

}  // namespace

int main() {
  if (!StartMachine()) {
    std::fprintf(stderr, "formula_text_bench: no room in the arena\n");
    return 1;
  }
  const std::string subject = MakeSubject();
  const std::string the = "the", THE = "THE", needle = kNeedle, otherCase = kNeedleOtherCase;

  double replaceTime = 0, findTime = 0, containsTime = 0;
  if (!Time(134, {&subject, &the, &THE}, replaceTime)) {
    std::fprintf(stderr, "formula_text_bench: ReplaceAllText took the error exit %u\n", vm::RegisterFile[5]);
    return 1;
  }
  const std::string replaced = TopText();
  vm::SetShared8(vm::kIgnoreCaseFind, 0);
  if (!Time(62, {&subject, &needle}, findTime)) return 1;
  const uint32_t position = TopInteger();
  if (!Time(65, {&subject, &otherCase}, containsTime)) return 1;
  const uint32_t contains = TopInteger();

  char folder[] = "/tmp/formula-text-bench-XXXXXX";
  if (!mkdtemp(folder)) return 1;
  const std::string file = std::string(folder) + "/subject.bin";
  FILE* out = std::fopen(file.c_str(), "wb");
  std::fwrite(subject.data(), 1, subject.size(), out);
  std::fclose(out);
  const std::string python = Run(
      "python3 -c \"\n"
      "import time\n"
      "s = open('" + file + "', 'rb').read()\n"
      "def best(f):\n"
      "    t = 1e9\n"
      "    for _ in range(" + std::to_string(kRuns) + "):\n"
      "        a = time.perf_counter(); r = f(); t = min(t, time.perf_counter() - a)\n"
      "    return t, r\n"
      "tr, r = best(lambda: s.replace(b'the', b'THE'))\n"
      "tf, f = best(lambda: s.find(b'" + needle + "'))\n"
      "tc, c = best(lambda: s.lower().find(b'" + otherCase + "'.lower()))\n"
      "print(tr, tf, tc, len(r), f + 1, c >= 0)\n\"");
  Run("rm -rf " + std::string(folder));
  double pyReplace = 0, pyFind = 0, pyContains = 0;
  unsigned long length = 0, pyPosition = 0;
  char pyContainsText[8] = {};
  if (std::sscanf(python.c_str(), "%lf %lf %lf %lu %lu %7s", &pyReplace, &pyFind, &pyContains, &length, &pyPosition,
                  pyContainsText) != 6) {
    std::fprintf(stderr, "formula_text_bench: python3 gave no figures\n");
    return 1;
  }
  const std::string expectedReplaced = [&] {
    std::string r;
    size_t at = 0;
    for (size_t hit; (hit = subject.find(the, at)) != std::string::npos; at = hit + the.size())
      r += subject.substr(at, hit - at) + THE;
    return r + subject.substr(at);
  }();

  std::printf("Formula text functions on a %u-byte subject, called through the library's dispatch (best of %d)\n",
              kSubjectBytes, kRuns);
  std::printf("  ReplaceAllText \"the\"->\"THE\"  library %.4f s, Python bytes.replace %.4f s: ratio %.2f\n",
              replaceTime, pyReplace, replaceTime / pyReplace);
  std::printf("  FindTextPosition            library %.4f s, Python bytes.find    %.4f s: ratio %.2f\n", findTime,
              pyFind, findTime / pyFind);
  std::printf("  TextContains (any case)     library %.4f s, Python lower().find %.4f s: ratio %.2f\n",
              containsTime, pyContains, containsTime / pyContains);
  std::printf("  (goal: ratios at most 2)\n");

  int status = 0;
  if (replaced != expectedReplaced || replaced.size() != length) {
    std::fprintf(stderr, "formula_text_bench: the replacement differs (%zu bytes, Python %lu)\n", replaced.size(),
                 length);
    status = 1;
  }
  if (position != pyPosition || (contains != 0) != (std::strcmp(pyContainsText, "True") == 0)) {
    std::fprintf(stderr, "formula_text_bench: find %u against %lu, contains %u against %s\n", position, pyPosition,
                 contains, pyContainsText);
    status = 1;
  }
  if (status == 0) std::printf("  the answers agree with Python's\n");
  return status;
}
