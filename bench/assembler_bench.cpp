// Assembler figures: full builds of generated projects of 20,000 and 200,000 instruction lines spread
// over 20 files (written with the generated instruction macros), an incremental build after touching
// one file, and, in the same run, GNU as assembling the same number of x86 instruction lines. Both
// sides are timed the same way: the best of three runs, in CPU time (user + system: the build's own,
// the child's for GNU as), with the wall time beside it; every figure is printed with the machine's
// load, as /proc/loadavg gives it when the figure was taken.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "fair_timing.h"

#include "assembler/assembler.h"
#include "assembler/generator/instruction_macros.h"
#include "host/text_kit.h"
#include "macshim/files/Files.h"
#include "macshim/memory/Memory.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace host {
extern Handle ListText;
}

extern char** environ;

namespace {

using bench::Load;

constexpr int kFiles = 20;
constexpr int kRuns = 3;

struct Time {
  double cpu = 1e9, wall = 1e9;
};

double Seconds(const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; }
double CpuSeconds(const rusage& u) { return Seconds(u.ru_utime) + Seconds(u.ru_stime); }

// The best of kRuns runs of work in this process; false when a run fails.
bool TimeHere(const std::function<bool(int)>& work, Time* best) {
  for (int run = 0; run < kRuns; run++) {
    rusage before, after;
    getrusage(RUSAGE_SELF, &before);
    auto start = Clock::now();
    if (!work(run)) return false;
    double wall = std::chrono::duration<double>(Clock::now() - start).count();
    getrusage(RUSAGE_SELF, &after);
    best->cpu = std::min(best->cpu, CpuSeconds(after) - CpuSeconds(before));
    best->wall = std::min(best->wall, wall);
  }
  return true;
}

// The best of kRuns runs of a program, started directly (no shell), with its own CPU time.
bool TimeProgram(const std::vector<std::string>& arguments, Time* best) {
  std::vector<char*> argv;
  for (const auto& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  bool ok = true;
  for (int run = 0; run < kRuns && ok; run++) {
    auto start = Clock::now();
    pid_t pid;
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
      ok = false;
      break;
    }
    int status = 0;
    rusage usage;
    if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      ok = false;
      break;
    }
    best->wall = std::min(best->wall, std::chrono::duration<double>(Clock::now() - start).count());
    best->cpu = std::min(best->cpu, CpuSeconds(usage));
  }
  posix_spawn_file_actions_destroy(&actions);
  return ok;
}

// One file's source: a routine after another, each a run of ten instructions mixing fused
// forms, generic forms with extension words and branches.
std::string VmSource(int file, int lines) {
  std::string s = "        SEARCH VMOPS\n        RADIX 10\n";
  for (int i = 0; i < lines / 10; i++) {
    std::string l = "L" + std::to_string(i);
    s += l + ":   MOV R0,R1\n";
    s += "        ADD #5,R2\n";
    s += "        MOV 4(R2),R3\n";
    s += "        CMP R1,#1\n";
    s += "        BNE " + l + "\n";
    s += "        SUB #1,R0\n";
    s += "        MOVB (R0)+,R1\n";
    s += "        MOV 12(R6),-(R3)\n";
    s += "        PUSH R4\n";
    s += "        BR " + l + "\n";
  }
  s += "F" + std::to_string(file) + "END:: RTN\n";
  return s;
}

std::string X86Source(int lines) {
  std::string s = "        .text\n";
  for (int f = 0; f < kFiles; f++)
    for (int i = 0; i < lines / 10; i++) {
      std::string l = "L" + std::to_string(f) + "_" + std::to_string(i);
      s += l + ":   movl %eax,%ecx\n";
      s += "        addl $5,%edx\n";
      s += "        movl 4(%edx),%ebx\n";
      s += "        cmpl $1,%ecx\n";
      s += "        jne " + l + "\n";
      s += "        subl $1,%eax\n";
      s += "        movzbl (%eax),%ecx\n";
      s += "        movl 12(%esi),%edi\n";
      s += "        pushl %ebp\n";
      s += "        jmp " + l + "\n";
    }
  return s;
}

// FNV-1a of a file's bytes, so that a run shows whether the assembler's output changed.
uint64_t FileDigest(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  uint64_t h = 0xcbf29ce484222325ull;
  for (char c; in.get(c);) h = (h ^ uint8_t(c)) * 0x100000001b3ull;
  return h;
}

bool Build(int* assembled) {
  host::ParseCursor = "bench";
  assembler::BuildProject();
  std::string log(*host::ListText, size_t(GetHandleSize(host::ListText)));
  DisposeHandle(host::ListText);
  host::ListText = nullptr;
  *assembled = 0;
  for (size_t at = 0; (at = log.find("Assembling ", at)) != std::string::npos; at++) (*assembled)++;
  if (log.find("Finished.") == std::string::npos) {
    std::fprintf(stderr, "%s\n", log.substr(0, 2000).c_str());
    return false;
  }
  return true;
}

// One project size: the full build, the incremental build and GNU as on as many lines. With a
// profile count, only that many incremental builds after one full build (for a profiler).
bool Measure(const fs::path& folder, int linesPerFile, int profileCount = 0) {
  fs::remove_all(folder);
  fs::create_directories(folder);
  macshim::SetDefaultFolder(folder.string());
  std::string project = "VMOPS\n";
  std::ofstream(folder / "VMOPS.MAC", std::ios::binary) << assembler::InstructionMacroText();
  for (int f = 0; f < kFiles; f++) {
    std::string name = "PART" + std::to_string(f) + ".MAC";
    std::ofstream(folder / name, std::ios::binary) << VmSource(f, linesPerFile);
    fs::last_write_time(folder / name, fs::file_time_type::clock::now() - std::chrono::seconds(100));
    project += name + "\n";
  }
  fs::last_write_time(folder / "VMOPS.MAC", fs::file_time_type::clock::now() - std::chrono::seconds(100));
  std::ofstream(folder / "bench.\xC2\xB5", std::ios::binary) << project;

  const double lines = double(kFiles) * linesPerFile;
  int assembled = 0;
  if (profileCount) {
    if (!Build(&assembled)) return false;
    for (int run = 0; run < profileCount; run++) {
      fs::last_write_time(folder / "PART7.MAC", fs::file_time_type::clock::now() + std::chrono::seconds(10 + run));
      if (!Build(&assembled)) return false;
    }
    return true;
  }
  Time full;
  if (!TimeHere([&](int) { fs::remove(folder / "bench.prj"); return Build(&assembled); }, &full)) return false;
  std::printf("%.0f lines, full build: %d files, cpu %.3f s (wall %.3f s), %.0f lines/s [%s]\n", lines,
              assembled - 1, full.cpu, full.wall, lines / full.cpu, Load().c_str());
  std::printf("%.0f lines, output digests: bench.bin %016llx, bench.map %016llx\n", lines,
              (unsigned long long)FileDigest(folder / "bench.bin"), (unsigned long long)FileDigest(folder / "bench.map"));

  Time incremental;
  if (!TimeHere(
          [&](int run) {
            fs::last_write_time(folder / "PART7.MAC", fs::file_time_type::clock::now() + std::chrono::seconds(10 + run));
            return Build(&assembled) && assembled == 1;
          },
          &incremental))
    return false;
  std::printf("%.0f lines, incremental build after touching one file: cpu %.3f s (wall %.3f s), %.1f%% of the full "
              "build, wall %.1f%% (target: under 10%%) [%s]\n",
              lines, incremental.cpu, incremental.wall, 100 * incremental.cpu / full.cpu,
              100 * incremental.wall / full.wall, Load().c_str());

  std::ofstream(folder / "x86.s") << X86Source(linesPerFile);
  Time native;
  if (TimeProgram({"as", "--32", "-o", (folder / "x86.o").string(), (folder / "x86.s").string()}, &native))
    std::printf("%.0f lines, GNU as: cpu %.3f s (wall %.3f s), %.0f lines/s; assembler / GNU as per line: %.2f "
                "(wall %.2f; target: at least 1) [%s]\n",
                lines, native.cpu, native.wall, lines / native.cpu, native.cpu / full.cpu, native.wall / full.wall,
                Load().c_str());
  else
    std::printf("GNU as: not available\n");
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  fs::path folder = fs::temp_directory_path() / ("assembler_bench_" + std::to_string(getpid()));
  // --incremental-only COUNT [LINES PER FILE]: 200,000 lines unless said, for a profiler.
  if ((argc == 3 || argc == 4) && std::string(argv[1]) == "--incremental-only") {
    bool ok = Measure(folder, argc == 4 ? std::atoi(argv[3]) : 10000, std::atoi(argv[2]));
    fs::remove_all(folder);
    return ok ? 0 : 1;
  }
  bool ok = Measure(folder, 1000) && Measure(folder, 10000);
  fs::remove_all(folder);
  return ok ? 0 : 1;
}
