// Run-time library figures: the in-place exchange of two adjacent blocks (RotateBlocks) on 64 MB in the
// arena, at even and skewed splits, against std::rotate on the same bytes in the same run. Each
// rotation is checked against the model's result.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

#include "macshim/memory/Memory.h"
#include "runtime/block_moves.h"

using Clock = std::chrono::steady_clock;

namespace {

constexpr uint32_t kBytes = 64u << 20;

double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

// Best of a few runs of `rotate` on fresh copies of `source`.
template <class Rotate>
double Best(const std::vector<uint8_t>& source, uint8_t* buffer, Rotate rotate) {
  double best = 1e9;
  for (int run = 0; run < 3; ++run) {
    std::memcpy(buffer, source.data(), kBytes);
    auto start = Clock::now();
    rotate(buffer);
    best = std::min(best, Seconds(start));
  }
  return best;
}

}  // namespace

int main() {
  uint8_t* block = reinterpret_cast<uint8_t*>(NewPtr(Size(kBytes)));
  if (!block) {
    std::fprintf(stderr, "runtime_bench: the arena has no room for %u bytes\n", kBytes);
    return 1;
  }
  std::vector<uint8_t> source(kBytes);
  std::mt19937 random(22);
  for (auto& byte : source) byte = uint8_t(random());
  std::vector<uint8_t> model(kBytes);

  std::printf("RotateBlocks on %u MB, against std::rotate in the same run (best of 3)\n", kBytes >> 20);
  std::printf("%-28s %12s %12s %8s\n", "split (left block)", "library s", "std::rotate s", "ratio");
  const uint32_t splits[] = {kBytes / 2, kBytes / 3, kBytes / 10, kBytes / 1000, 4096 + 7, 1000, 1, kBytes - 1,
                             kBytes - kBytes / 7};
  double worst = 0;
  for (uint32_t split : splits) {
    double library = Best(source, block, [&](uint8_t* p) { runtime::RotateBlocks(p, p + split, p + kBytes); });
    if (std::memcmp(block, source.data() + split, kBytes - split) != 0 ||
        std::memcmp(block + (kBytes - split), source.data(), split) != 0) {
      std::fprintf(stderr, "runtime_bench: RotateBlocks gave a wrong result at split %u\n", split);
      return 1;
    }
    double baseline = Best(source, model.data(), [&](uint8_t* p) { std::rotate(p, p + split, p + kBytes); });
    const double ratio = library / baseline;
    worst = std::max(worst, ratio);
    std::printf("%-28u %12.4f %12.4f %8.2f\n", split, library, baseline, ratio);
  }
  std::printf("worst ratio %.2f (goal: within 1.5)\n", worst);
  DisposePtr(reinterpret_cast<Ptr>(block));
  return 0;
}
