// Line buffer figures over 1,000,000 data lines (about 100 MB) in the arena, written with the library's
// own closers and opened with InitLineBuffer:
//   - 10,000 random gap moves of 1 to 10,000 lines either way (MoveCurrentLine's core): MB/s moved, against
//     memmove of the same blocks, replayed in the same run; best of three rounds;
//   - ns per line of a full StepLines walk, forward across the gap and back to the first line (CPU time,
//     best of five).
// Each move's block is read from the buffer's variables before and after it; the walks must count every line.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

#include "macshim/memory/Memory.h"
#include "fair_timing.h"
#include "runtime/lines/data_lines.h"
#include "runtime/lines/line_buffer.h"
#include "runtime/lines/line_writers.h"
#include "runtime/object_code_calls.h"
#include "vm/machine_state.h"
#include "vm/shared_variables.h"

namespace {

constexpr uint32_t kLines = 1000000;
constexpr uint32_t kMoves = 10000;
constexpr uint32_t kBlockBytes = 120u << 20;

uint32_t Get(uint32_t k) { return vm::GetShared32(k); }

// One line of 3 to 12 fields of 1 to 20 bytes, now and then one of 300, at `at`; returns the next
// line's start.
uint32_t WriteLine(uint32_t at, uint32_t tag, std::mt19937& random) {
  const uint32_t data = at + 1;
  uint8_t* p = vm::HostPtr(data);
  p[0] = random() % 10 == 0 ? 0x80 : 0;
  p[1] = uint8_t(tag >> 8);
  p[2] = uint8_t(tag);
  uint32_t end = data + 3;
  const uint32_t fields = 3 + random() % 10;
  for (uint32_t f = 0; f < fields; ++f) {
    const uint32_t length = random() % 200 == 0 ? 300 : 1 + random() % 20;
    std::memset(vm::HostPtr(end + 1), 'a' + int(f), length);
    end = runtime::CloseItem(end + 1, length);
  }
  return runtime::CloseLine(data, end - data);
}

struct Move {
  uint32_t from, to, count;
};

// The block move a gap move made, from the variables before and after it.
Move MadeMove(uint32_t afterGapBefore, uint32_t gapBefore) {
  const uint32_t afterGap = Get(vm::kAfterGapLine);
  if (afterGap >= afterGapBefore) return {afterGapBefore, gapBefore, afterGap - afterGapBefore};
  const uint32_t current = Get(vm::kCurrentLine);
  return {current + runtime::LineLength(current), afterGap, afterGapBefore - afterGap};
}

uint32_t GapStart() { return Get(vm::kCurrentLine) + runtime::LineLength(Get(vm::kCurrentLine)); }

// Writes the lines afresh from the same seed and opens the buffer on them; returns the end of the last line.
uint32_t LayOutLines(uint32_t start) {
  std::mt19937 random(24);
  uint32_t at = start + 1;
  for (uint32_t tag = 0; tag < kLines; ++tag) at = WriteLine(at, tag, random);
  runtime::InitLineBuffer(start, start + 1, start + kBlockBytes);
  return at;
}

}  // namespace

int main() {
  vm::InitSharedVariables();
  runtime::CallsIntoObjectCode.callVMHook = [](uint32_t) {};
  Ptr block = NewPtrClear(Size(kBlockBytes));
  if (!block) {
    std::fprintf(stderr, "data_lines_bench: the arena has no room for %u bytes\n", kBlockBytes);
    return 1;
  }
  const uint32_t start = vm::HostAddress(block);
  const uint32_t first = start + 1;
  uint32_t at = LayOutLines(start);
  std::printf("%u lines, %.1f MB of line data, in a %u MB block\n", kLines, (at - first) / 1e6, kBlockBytes >> 20);

  // Rounds of the same moves on the same lines, each the library's moves and then memmove's replay of
  // them (which scrambles the block, so each round lays the lines out again); the best of each counts,
  // since other work on the machine only ever slows a round down.
  constexpr int kRounds = 3;
  std::vector<Move> moves;
  uint64_t bytes = 0;
  double library = 1e9, baseline = 1e9;
  for (int round = 0; round < kRounds; ++round) {
    if (round > 0) LayOutLines(start);
    std::mt19937 random(2400);
    moves.clear();
    bytes = 0;
    double t0 = bench::CpuSeconds();
    for (uint32_t i = 0; i < kMoves; ++i) {
      const int32_t lines = int32_t(1 + random() % 10000);
      const int32_t n = random() % 2 ? lines : -lines;
      const uint32_t afterGap = Get(vm::kAfterGapLine), gap = GapStart();
      runtime::ShiftLineGap(n, false);
      moves.push_back(MadeMove(afterGap, gap));
      bytes += moves.back().count;
    }
    library = std::min(library, bench::CpuSeconds() - t0);
    t0 = bench::CpuSeconds();
    for (const Move& m : moves) std::memmove(vm::HostPtr(m.to), vm::HostPtr(m.from), m.count);
    baseline = std::min(baseline, bench::CpuSeconds() - t0);
  }
  const double libraryRate = bytes / library / 1e6, memmoveRate = bytes / baseline / 1e6;
  std::printf("%u gap moves of 1-10,000 lines: %.1f MB moved (CPU time, best of %d rounds; %s)\n", kMoves, bytes / 1e6,
              kRounds, bench::Load().c_str());
  std::printf("  MoveCurrentLine %9.0f MB/s   memmove %9.0f MB/s   ratio %.2f (goal: at least 0.5)\n", libraryRate,
              memmoveRate, libraryRate / memmoveRate);

  // The memmove replay scrambled the block: lay the lines out afresh for the walks.
  LayOutLines(start);
  runtime::ShiftLineGap(int32_t(kLines / 2), false);
  double forward = 1e9, backward = 1e9;
  for (int run = 0; run < 5; ++run) {
    double t0 = bench::CpuSeconds();
    const runtime::LineStep all = runtime::StepLines(false, 0x7FFFFFFF, first);
    forward = std::min(forward, bench::CpuSeconds() - t0);
    t0 = bench::CpuSeconds();
    const runtime::LineStep back = runtime::StepLines(false, 0, all.line);
    backward = std::min(backward, bench::CpuSeconds() - t0);
    if (all.moved != int32_t(kLines - 1) || back.moved != -int32_t(kLines - 1) || back.line != first) {
      std::fprintf(stderr, "data_lines_bench: a walk counted %d and %d lines\n", all.moved, back.moved);
      return 1;
    }
  }
  std::printf("full StepLines walk over %u lines (best of 5): forward %.2f ns/line, backward %.2f ns/line  (%s)\n",
              kLines, forward * 1e9 / kLines, backward * 1e9 / kLines, bench::Load().c_str());
  DisposePtr(block);
  return 0;
}
