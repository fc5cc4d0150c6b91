// Assembler figures: a full build of a generated project of 200,000 instruction lines spread over
// 20 files (written with the generated instruction macros), an incremental build after touching one
// file, and, in the same run, GNU as assembling the same number of x86 instruction lines.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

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

namespace {

constexpr int kFiles = 20;
constexpr int kLinesPerFile = 10000;

double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

// The best of three runs of a shell command, in seconds; 0 when it fails.
double TimeCommand(const std::string& command) {
  double best = 1e9;
  for (int run = 0; run < 3; run++) {
    auto start = Clock::now();
    if (std::system((command + " 2>/dev/null").c_str()) != 0) return 0;
    best = std::min(best, Seconds(start));
  }
  return best;
}

// One file's source: a routine after another, each a run of ten instructions mixing fused
// forms, generic forms with extension words and branches.
std::string VmSource(int file) {
  std::string s = "        SEARCH VMOPS\n        RADIX 10\n";
  for (int i = 0; i < kLinesPerFile / 10; i++) {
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

std::string X86Source() {
  std::string s = "        .text\n";
  for (int f = 0; f < kFiles; f++)
    for (int i = 0; i < kLinesPerFile / 10; i++) {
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

}  // namespace

int main() {
  fs::path folder = fs::temp_directory_path() / ("assembler_bench_" + std::to_string(getpid()));
  fs::create_directories(folder);
  macshim::SetDefaultFolder(folder.string());
  std::string project = "VMOPS\n";
  std::ofstream(folder / "VMOPS.MAC", std::ios::binary) << assembler::InstructionMacroText();
  for (int f = 0; f < kFiles; f++) {
    std::string name = "PART" + std::to_string(f) + ".MAC";
    std::ofstream(folder / name, std::ios::binary) << VmSource(f);
    fs::last_write_time(folder / name, fs::file_time_type::clock::now() - std::chrono::seconds(100));
    project += name + "\n";
  }
  fs::last_write_time(folder / "VMOPS.MAC", fs::file_time_type::clock::now() - std::chrono::seconds(100));
  std::ofstream(folder / "bench.\xC2\xB5", std::ios::binary) << project;

  const double lines = double(kFiles) * kLinesPerFile;
  int assembled = 0;
  double full = 1e9;
  for (int run = 0; run < 3; run++) {
    fs::remove(folder / "bench.prj");
    auto start = Clock::now();
    if (!Build(&assembled)) return 1;
    full = std::min(full, Seconds(start));
  }
  std::printf("full build: %.0f instruction lines in %d files, %.3f s, %.0f lines/s\n", lines, assembled - 1, full,
              lines / full);
  std::printf("output digests: bench.bin %016llx, bench.map %016llx\n",
              (unsigned long long)FileDigest(folder / "bench.bin"), (unsigned long long)FileDigest(folder / "bench.map"));

  double incremental = 1e9;
  for (int run = 0; run < 3; run++) {
    fs::last_write_time(folder / "PART7.MAC", fs::file_time_type::clock::now() + std::chrono::seconds(10 + run));
    auto start = Clock::now();
    if (!Build(&assembled)) return 1;
    incremental = std::min(incremental, Seconds(start));
  }
  std::printf("incremental build after touching one file: %.3f s (%d file assembled), %.1f%% of the full build "
              "(target: under 10%%)\n",
              incremental, assembled, 100 * incremental / full);

  std::ofstream(folder / "x86.s") << X86Source();
  std::string arguments = " --32 -o " + (folder / "x86.o").string() + " " + (folder / "x86.s").string();
  double native = TimeCommand("as" + arguments);
  if (native > 0)
    std::printf("GNU as: %.0f x86 instruction lines, %.3f s, %.0f lines/s; assembler / GNU as per line: %.2f "
                "(target: at least 1)\n",
                lines, native, lines / native, native / full);
  else
    std::printf("GNU as: not available\n");
  fs::remove_all(folder);
  return 0;
}
