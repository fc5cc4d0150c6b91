// Text engine memory manager: appends to one ref, and many refs made and freed by memory id.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

#include "macshim/memory/Memory.h"
#include "textengine/core/memory.h"

using namespace textengine;

namespace {

double Milliseconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - since).count();
}

template <typename Work>
double Best(int runs, Work work) {
  double best = 1e30;
  for (int i = 0; i < runs; i++) {
    double ms = work();
    if (ms < best) best = ms;
  }
  return best;
}

}  // namespace

int main() {
  MemoryGlobals* g = reinterpret_cast<MemoryGlobals*>(NewPtrClear(sizeof(MemoryGlobals)));
  sxMemStartup(g, 0);

  // 1,000,000 single-record appends of a long to one ref that grows 1024 records at a time.
  double appends = Best(5, [&] {
    MemoryRef ref = MemoryAlloc(g, 4, 0, 1024);
    auto start = std::chrono::steady_clock::now();
    for (int32_t i = 0; i < 1000000; i++) {
      *static_cast<int32_t*>(AppendMemory(ref, 1, 0)) = i;
      UnuseMemory(ref);
    }
    double ms = Milliseconds(start);
    if (GetMemorySize(ref) != 1000000) std::printf("append count wrong\n");
    DisposeMemory(ref);
    return ms;
  });

  // References in this same binary: the same appends into a
  // std::vector, grown from nothing each run (its fresh pages cost what they cost the ref's first
  // run), and into one whose capacity a previous run left behind (the bare loop, no growth at all).
  double vector_fresh = Best(5, [&] {
    auto start = std::chrono::steady_clock::now();
    std::vector<int32_t> data;
    for (int32_t i = 0; i < 1000000; i++) data.push_back(i);
    double ms = Milliseconds(start);
    if (data.size() != 1000000) std::printf("vector count wrong\n");
    return ms;
  });
  std::vector<int32_t> kept;
  kept.reserve(1000000);
  double vector_warm = Best(5, [&] {
    kept.clear();
    auto start = std::chrono::steady_clock::now();
    for (int32_t i = 0; i < 1000000; i++) kept.push_back(i);
    double ms = Milliseconds(start);
    if (kept.size() != 1000000) std::printf("vector count wrong\n");
    return ms;
  });

  // 10,000 refs of a fresh memory id, then freed with one DisposeAllMemory.
  double by_id = Best(5, [&] {
    MemoryRef keep = MemoryAlloc(g, 16, 2, 8);  // refs of other ids stay
    auto start = std::chrono::steady_clock::now();
    int32_t id = sxUniqueMemoryID(g);
    for (int i = 0; i < 10000; i++) MemoryAlloc(g, 16, 2, 8);
    DisposeAllMemory(g, id);
    double ms = Milliseconds(start);
    if (GetAllMemorySize(g, id, 0) != 0) std::printf("refs left\n");
    DisposeMemory(keep);
    return ms;
  });

  std::printf("textengine memory (best of 5)\n");
  std::printf("  1,000,000 single-record appends:  %8.2f ms  (target < 50 ms)\n", appends);
  std::printf("    same appends, std::vector:      %8.2f ms grown from empty (%.1fx), %.2f ms into kept capacity (%.1fx)\n",
              vector_fresh, appends / vector_fresh, vector_warm, appends / vector_warm);
  std::printf("  10,000 refs made, freed by id:    %8.2f ms  (target < 20 ms)\n", by_id);
  sxMemShutdown(g);
  return 0;
}
