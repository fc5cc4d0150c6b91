// The machine's speed: the same algorithms on the fast loop, on HandlerLoop, as native C compiled into
// this program, and as Lua 5.4 and LuaJIT (interpreter only) scripts, with the ratios between them.
//
//   vm_bench [scale [name]]   scale multiplies every workload's size (default 1); a name runs one workload
//
// Every side is timed the same way: process CPU time, the best of kRuns runs (the Lua scripts time
// themselves with os.clock, which is CPU time too, and are run kRuns times). The native C versions are
// built without vectorisation, as an interpreter is compared with scalar code; the byte sum's vectorised
// figure is printed beside. Each figure line ends with the machine's load (1-minute average), since the
// ratios only mean something on a quiet machine. The VM's instruction count comes from a counting run of
// the handler loop (both loops execute the same instructions).
#include <sys/mman.h>
#include <time.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "fair_timing.h"
#include "support/code_builder.cpp"  // the test emitter, compiled into the benchmark
#include "vm/interpreter.h"
#include "vm/run_guard.h"
#include "vm/machine_state.h"
#include "vm/opcode_table.h"

namespace {

using namespace test;
using bench::CpuSeconds;
using bench::Load;
using vm::RegisterFile;

constexpr int kRuns = 3;

// Scalar code for the native versions: GCC's loop and straight-line vectorisers off for one function.
#if defined(__clang__)
#define SCALAR __attribute__((noinline))
#define SCALAR_LOOP _Pragma("clang loop vectorize(disable) interleave(disable)")
#else
#define SCALAR __attribute__((noinline, optimize("no-tree-vectorize", "no-tree-loop-distribute-patterns")))
#define SCALAR_LOOP
#endif

double Seconds(const std::function<void()>& run) {
  double best = 1e300;
  for (int i = 0; i < kRuns; ++i) {
    double t0 = CpuSeconds();
    run();
    best = std::min(best, CpuSeconds() - t0);
  }
  return best;
}

// The memory the workloads address: mapped in the low 2 GB, where every address is one the machine can
// hold, and sized for the scale asked for. Byte-sum block, then the strings, then the stack (growing down
// from kStackTop), then the sieve's flags.
constexpr uint32_t kBlock = 65536;
constexpr uint32_t kStringsOffset = kBlock;
constexpr uint32_t kStackTopOffset = 2 * kBlock;
constexpr uint32_t kFlagsOffset = 2 * kBlock;
uint8_t* gArea = nullptr;

bool MapArea(uint64_t sieveSize) {
  uint64_t size = kFlagsOffset + sieveSize + 1;
  size = (size + 4095) & ~uint64_t(4095);
  if (size >= (1u << 30)) return false;
  void* p = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_32BIT, -1, 0);
  if (p == MAP_FAILED) return false;
  gArea = static_cast<uint8_t*>(p);
  return true;
}

uint32_t StackTop() { return vm::HostAddress(gArea) + kStackTopOffset; }

// Runs the loaded image from its first byte as a nested run would, with the given loop.
void RunImage(void (*loop)()) {
  vm::SP = StackTop();
  vm::Push32(0);
  vm::PC = vm::ObjectCodeStart;
  loop();
}

uint64_t CountInstructions() {
  vm::SP = StackTop();
  vm::Push32(0);
  vm::PC = vm::ObjectCodeStart;
  uint64_t count = 0;
  while (vm::PC != 0) {
    uint32_t opcode = vm::Read16(vm::PC);
    vm::PC += 2;
    if (opcode < vm::kOpcodeCount) vm::OpcodeHandlers[opcode]();
    ++count;
  }
  return count;
}

// Runs a Lua script kRuns times and keeps its best self-timed (CPU) figure; -1 when it cannot run.
double LuaSeconds(const char* interpreter, const char* script, const std::string& args, std::string* result) {
  double best = -1;
  for (int i = 0; i < kRuns; ++i) {
    std::string command = std::string(interpreter) + " " + TEMBREL_BENCH_DIR + "/" + script + " " + args + " 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return -1;
    char line[256] = {};
    bool got = std::fgets(line, sizeof line, pipe) != nullptr;
    int status = pclose(pipe);
    double seconds;
    char value[64];
    if (!got || status != 0 || std::sscanf(line, "%lf %63s", &seconds, value) != 2) return -1;
    if (best < 0 || seconds < best) best = seconds;
    *result = value;
  }
  return best;
}

struct Workload {
  const char* name;
  std::function<void(CodeBuilder&)> build;
  std::function<void()> setUp;       // registers and memory before each VM run
  std::function<uint32_t()> result;  // the VM's answer after a run
  std::function<uint32_t()> native;  // the C version (scalar), returning its answer
  std::function<uint32_t()> vectorised;  // the same C compiled with vectorisation, or empty
  const char* script;                // Lua script, or nullptr (native comparison only)
  std::string scriptArgs;
  int vmRepeats = 1;                 // VM runs per timed run (the sieve's passes)
};

// ---- The workloads -----------------------------------------------------------------------------------------

volatile uint32_t gInput;  // keeps the C compiler from folding the native versions away

SCALAR uint32_t NativeLcg(uint32_t n) {
  uint32_t x = gInput, acc = 0;
  SCALAR_LOOP
  for (uint32_t i = 0; i < n; ++i) {
    x = x * 1103515245u + 12345u;
    acc += uint32_t(int32_t(x) >> 16);
  }
  return acc;
}

Workload Lcg(uint32_t n) {
  Workload w;
  w.name = "LCG";
  w.build = [](CodeBuilder& c) {
    auto loop = c.NewLabel();
    c.Bind(loop)
        .Emit("MUL", R(1), R(2))
        .Emit("ADD", Imm(12345), R(1))
        .Fixed("MOV", "R1,R4")
        .Emit("ASR", R(4), Imm(16))
        .Emit("ADD", R(4), R(3))
        .Fixed("DEC", "R0")
        .Branch("BNE", loop)
        .Emit("RTN");
  };
  w.setUp = [n] {
    RegisterFile[0] = n;
    RegisterFile[1] = 1;
    RegisterFile[2] = 1103515245;
    RegisterFile[3] = 0;
  };
  w.result = [] { return RegisterFile[3]; };
  w.native = [n] { return NativeLcg(n); };
  w.script = "vm_lcg.lua";
  w.scriptArgs = std::to_string(n);
  return w;
}

SCALAR uint32_t NativeFib(uint32_t k) { return k < 2 ? k : NativeFib(k - 1) + NativeFib(k - 2); }

Workload Fib(uint32_t n) {
  Workload w;
  w.name = "fib";
  w.build = [](CodeBuilder& c) {
    auto fib = c.NewLabel(), base = c.NewLabel();
    c.CallLabel(fib).Emit("RTN");
    c.Bind(fib)
        .Fixed("CMP", "R6,#2")
        .Branch("BLO", base)
        .Fixed("PUSH", "R6")
        .Fixed("DEC", "R6")
        .CallLabel(fib)
        .Fixed("PUSH", "R0")
        .Fixed("DEC", "R6")
        .CallLabel(fib)
        .Fixed("POP", "R1")
        .Fixed("ADD", "R1,R0")
        .Fixed("POP", "R6")
        .Emit("RTN");
    c.Bind(base).Fixed("MOV", "R6,R0").Emit("RTN");
  };
  w.setUp = [n] { RegisterFile[6] = n; };
  w.result = [] { return RegisterFile[0]; };
  w.native = [n] { return NativeFib(n + gInput - 1); };
  w.script = "vm_fib.lua";
  w.scriptArgs = std::to_string(n);
  return w;
}

SCALAR uint32_t NativeByteSum(const uint8_t* block, uint32_t reps) {
  uint32_t sum = gInput - 1;
  for (uint32_t r = 0; r < reps; ++r) {
    SCALAR_LOOP
    for (uint32_t i = 0; i < kBlock; ++i) sum += block[i];
  }
  return sum;
}

__attribute__((noinline)) uint32_t VectorisedByteSum(const uint8_t* block, uint32_t reps) {
  uint32_t sum = gInput - 1;
  for (uint32_t r = 0; r < reps; ++r)
    for (uint32_t i = 0; i < kBlock; ++i) sum += block[i];
  return sum;
}

Workload ByteSum(uint32_t reps) {
  Workload w;
  w.name = "byte sum";
  uint8_t* block = gArea;
  for (uint32_t i = 0; i < kBlock; ++i) block[i] = uint8_t(i * 7);
  w.build = [](CodeBuilder& c) {
    auto outer = c.NewLabel(), inner = c.NewLabel();
    c.Bind(outer).Fixed("MOV", "R5,R0").Emit("MOV", Imm(kBlock), R(3));
    c.Bind(inner).Fixed("MOVB", "(R0)+,R1").Fixed("ADD", "R1,R2").Sob(R(3), inner);
    c.Fixed("DEC", "R6").Branch("BNE", outer).Emit("RTN");
  };
  w.setUp = [reps, block] {
    RegisterFile[5] = vm::HostAddress(block);
    RegisterFile[6] = reps;
    RegisterFile[2] = 0;
  };
  w.result = [] { return RegisterFile[2]; };
  w.native = [reps, block] { return NativeByteSum(block, reps); };
  w.vectorised = [reps, block] { return VectorisedByteSum(block, reps); };
  w.script = "vm_bytesum.lua";
  w.scriptArgs = std::to_string(reps);
  return w;
}

SCALAR uint32_t NativeSieve(uint8_t* flags, uint32_t n, int passes) {
  uint32_t primes = 0;
  for (int p = 0; p < passes; ++p) {
    SCALAR_LOOP
    for (uint32_t k = 2; k <= n; ++k) flags[k] = 1;
    for (uint32_t i = 2; i * i <= n; ++i)
      if (flags[i]) {
        SCALAR_LOOP
        for (uint32_t j = i * i; j <= n; j += i) flags[j] = 0;
      }
    primes = 0;
    SCALAR_LOOP
    for (uint32_t k = 2; k <= n; ++k) primes += flags[k] + gInput - 1;
  }
  return primes;
}

Workload Sieve(uint32_t n, int passes) {
  Workload w;
  w.name = "sieve";
  uint8_t* flags = gArea + kFlagsOffset;
  w.build = [](CodeBuilder& c) {
    auto init = c.NewLabel(), outer = c.NewLabel(), inner = c.NewLabel(), next = c.NewLabel(),
         done = c.NewLabel(), count = c.NewLabel();
    c.Fixed("MOV", "R5,R0").Fixed("ADD", "#2,R0").Fixed("MOV", "R4,R3").Fixed("DEC", "R3");
    c.Bind(init).Emit("MOVB", Imm(1), PostInc(0)).Sob(R(3), init);
    c.Emit("MOV", Imm(2), R(1));
    c.Bind(outer).Fixed("MOV", "R1,R6").Emit("MUL", R(6), R(1)).Fixed("CMP", "R4,R6").Branch("BLO", done);
    c.Fixed("MOV", "R5,R0").Fixed("ADD", "R1,R0").Fixed("TSTB", "(R0)").Branch("BEQ", next);
    c.Bind(inner).Fixed("CMP", "R4,R6").Branch("BLO", next);
    c.Fixed("MOV", "R5,R0").Fixed("ADD", "R6,R0").Fixed("CLRB", "(R0)").Fixed("ADD", "R1,R6").Branch("BR", inner);
    c.Bind(next).Fixed("INC", "R1").Branch("BR", outer);
    c.Bind(done).Fixed("MOV", "R5,R0").Fixed("ADD", "#2,R0").Fixed("MOV", "R4,R3").Fixed("DEC", "R3").Fixed("CLR", "R2");
    c.Bind(count).Fixed("MOVB", "(R0)+,R1").Fixed("ADD", "R1,R2").Sob(R(3), count).Emit("RTN");
  };
  w.setUp = [n, flags] {
    RegisterFile[5] = vm::HostAddress(flags);
    RegisterFile[4] = n;
  };
  w.result = [] { return RegisterFile[2]; };
  w.native = [n, passes, flags] { return NativeSieve(flags, n, passes); };
  w.script = "vm_sieve.lua";
  w.scriptArgs = std::to_string(n) + " " + std::to_string(passes);
  w.vmRepeats = passes;
  return w;
}

Workload Strings(uint32_t n) {
  Workload w;
  w.name = "strings";
  uint8_t* source = gArea + kStringsOffset;
  uint8_t* target = source + 0x400;
  source[0] = 40;
  for (int i = 1; i <= 40; ++i) source[i] = uint8_t('a' + i % 26);
  w.build = [](CodeBuilder& c) {
    auto loop = c.NewLabel();
    c.Bind(loop).Emit("CPY255", Ind(1), Ind(2)).Emit("CMP255", Ind(1), Ind(2)).Sob(R(3), loop).Emit("RTN");
  };
  w.setUp = [n, source, target] {
    RegisterFile[1] = vm::HostAddress(source);
    RegisterFile[2] = vm::HostAddress(target);
    RegisterFile[3] = n;
  };
  w.result = [] { return uint32_t(vm::ConditionCell & 0xFF); };
  w.native = [n, source, target] {
    uint32_t differ = 0;
    for (uint32_t i = 0; i < n; ++i) {
      std::memcpy(target, source, source[0] + 1u);
      differ += std::memcmp(source, target, source[0] + 1u) != 0;
      asm volatile("" ::: "memory");
    }
    return differ + gInput - 1;
  };
  w.script = nullptr;
  return w;
}

void Report(Workload& w) {
  CodeBuilder code;
  w.build(code);
  code.Load();

  auto runVm = [&](void (*loop)()) {
    for (int i = 0; i < w.vmRepeats; ++i) {
      w.setUp();
      RunImage(loop);
    }
  };
  w.setUp();
  uint64_t instructions = CountInstructions() * uint64_t(w.vmRepeats);
  // The fast loop as the program runs it: inside the fault guard, whose stop requests it never tests.
  double fast = Seconds([&] { runVm([] { vm::RunGuarded(vm::RunInterpreter); }); });
  uint32_t fastResult = w.result();
  double handler = Seconds([&] { runVm(vm::HandlerLoop); });
  uint32_t handlerResult = w.result();
  uint32_t nativeResult = 0;
  double native = Seconds([&] { nativeResult = w.native(); });

  std::printf("%-9s %12" PRIu64 " instr  fast %8.3f s (%5.2f ns/instr)  handler %8.3f s  fast/handler %5.2fx  %s\n",
              w.name, instructions, fast, fast * 1e9 / double(instructions), handler, handler / fast, Load().c_str());
  std::printf("%-9s native C %8.4f s  VM/native %6.1fx  %s", "", native, fast / native, Load().c_str());
  if (fastResult != handlerResult || fastResult != nativeResult)
    std::printf("  RESULTS DIFFER (fast %u, handler %u, native %u)", fastResult, handlerResult, nativeResult);
  std::printf("\n");
  if (w.vectorised) {
    uint32_t vectorisedResult = 0;
    double vectorised = Seconds([&] { vectorisedResult = w.vectorised(); });
    std::printf("%-9s native C vectorised %8.4f s  VM/native %6.1fx  %s%s\n", "", vectorised, fast / vectorised,
                Load().c_str(), vectorisedResult == nativeResult ? "" : "  (result differs)");
  }
  if (!w.script) return;
  for (const char* interpreter : {"lua5.4", "luajit -joff"}) {
    std::string luaResult;
    double lua = LuaSeconds(interpreter, w.script, w.scriptArgs, &luaResult);
    if (lua < 0) {
      std::printf("%-9s %-12s not available\n", "", interpreter);
      continue;
    }
    std::printf("%-9s %-12s %8.3f s  VM/Lua %5.2fx  %s%s\n", "", interpreter, lua, fast / lua, Load().c_str(),
                luaResult == std::to_string(fastResult) ? "" : "  (result differs)");
  }
}

}  // namespace

int main(int argc, char** argv) {
  double scale = argc > 1 ? std::atof(argv[1]) : 1.0;
  if (scale <= 0) scale = 1.0;
  gInput = 1;
  vm::ResetMachine();
  uint32_t sieveSize = uint32_t(1000000 * scale);
  if (scale > 1000 || !MapArea(sieveSize)) {
    std::fprintf(stderr, "vm_bench: no room below 2 GB for scale %.2f\n", scale);
    return 1;
  }
  std::printf("Virtual machine benchmark (scale %.2f). Times are CPU seconds, the best of %d runs on every side.\n",
              scale, kRuns);
  std::vector<Workload> workloads = {
      Lcg(uint32_t(3000000 * scale)),
      Fib(uint32_t(27 + (scale >= 4 ? 2 : 0))),
      ByteSum(uint32_t(30 * scale)),
      Sieve(sieveSize, 3),
      Strings(uint32_t(300000 * scale)),
  };
  const char* only = argc > 2 ? argv[2] : nullptr;
  for (Workload& w : workloads) {
    if (only && std::strcmp(only, w.name) != 0) continue;
    Report(w);
    std::printf("\n");
  }
  return 0;
}
