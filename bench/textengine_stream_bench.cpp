// Document stream packing and unpacking: 10 million items with the mix of a 10 MiB document (run offsets
// that climb, style indexes and record fields that repeat, text in blocks) packed into a memory stream and
// unpacked again, against fwrite and fread of the same bytes to and from a file in the temporary folder.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "macshim/memory/Memory.h"
#include "textengine/files/stream_format.h"

using namespace textengine;

namespace {

constexpr int32_t kItems = 10000000;

double Milliseconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - since).count();
}

template <typename Work>
double Best(int runs, Work work) {
  double best = 1e30;
  for (int i = 0; i < runs; i++) best = std::min(best, work());
  return best;
}

// One item of the mix: kind 0 a text block, 1 a short, 2 a long.
struct Item {
  uint8_t kind;
  uint8_t length;
  int32_t value;
};

std::vector<Item> Mix() {
  std::mt19937 random(10);
  std::vector<Item> items(kItems);
  int32_t offset = 0;
  for (Item& item : items) {
    const uint32_t r = random() % 100;
    if (r < 8) {
      item = {0, uint8_t(16 + random() % 48), 0};  // text
    } else if (r < 40) {
      offset += int32_t(random() % 200);
      item = {2, 0, offset};  // a run's offset
    } else if (r < 70) {
      item = {1, 0, int32_t(random() % 4)};  // a style index, often the one before
    } else {
      item = {2, 0, r < 90 ? 0 : int32_t(random())};  // record fields: mostly zero
    }
  }
  return items;
}

}  // namespace

int main() {
  MemoryGlobals* g = reinterpret_cast<MemoryGlobals*>(NewPtrClear(sizeof(MemoryGlobals)));
  sxMemStartup(g, 0);
  const std::vector<Item> items = Mix();
  char text[64];
  for (int i = 0; i < 64; i++) text[i] = char('a' + i % 26);

  MemoryRef data = sxAllocateNewRef(g, 1, 0, 0, 0);
  const double pack = Best(3, [&] {
    auto start = std::chrono::steady_clock::now();
    FileWalker w;
    sxStartPacking(&w, data);
    for (const Item& item : items) {
      if (item.kind == 0) sxPackBytes(&w, text, item.length);
      else sxPackNumber(&w, item.value, item.kind);
    }
    sxEndPackedData(&w);
    return Milliseconds(start);
  });
  const int32_t size = GetByteSize(data);
  std::string bytes(size_t(size), '\0');
  std::memcpy(bytes.data(), UseMemory(data), bytes.size());
  UnuseMemory(data);

  // The reader knows what comes next from its own code; here from the kinds alone (a byte per item).
  std::vector<uint8_t> kinds(items.size());
  for (size_t i = 0; i < items.size(); i++) kinds[i] = items[i].kind;
  int64_t checksum = 0;
  const double unpack = Best(3, [&] {
    auto start = std::chrono::steady_clock::now();
    FileWalker w;
    sxStartUnpacking(&w, data);
    char block[64];
    int64_t sum = 0;
    for (uint8_t kind : kinds) sum += kind == 0 ? sxUnpackBytes(&w, block, sizeof block) : sxUnpackNumber(&w);
    sxEndUnpacking(&w);
    checksum = sum;
    return Milliseconds(start);
  });
  int64_t expected = 0;
  for (const Item& item : items) expected += item.kind == 0 ? item.length : item.value;
  if (checksum != expected) std::printf("unpacked values differ\n");

  const char* tmp = std::getenv("TMPDIR");
  const std::string path = std::string(tmp && *tmp ? tmp : "/tmp") + "/textengine_stream_bench.bin";
  const double write = Best(3, [&] {
    auto start = std::chrono::steady_clock::now();
    FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    return Milliseconds(start);
  });
  std::string back(bytes.size(), '\0');
  const double read = Best(3, [&] {
    auto start = std::chrono::steady_clock::now();
    FILE* f = std::fopen(path.c_str(), "rb");
    size_t n = std::fread(back.data(), 1, back.size(), f);
    std::fclose(f);
    if (n != back.size()) std::printf("short read\n");
    return Milliseconds(start);
  });
  std::remove(path.c_str());

  std::printf("textengine stream: 10,000,000 items packed to %.1f MB (best of 3)\n", size / 1e6);
  std::printf("  pack:   %8.1f ms   fwrite of the same bytes %8.1f ms   %.2fx (target within 3x)\n", pack, write,
              pack / write);
  std::printf("  unpack: %8.1f ms   fread of the same bytes  %8.1f ms   %.2fx (target within 4x)\n", unpack, read,
              unpack / read);
  DisposeMemory(data);
  sxMemShutdown(g);
  return 0;
}
