// Random-mutation fuzzing of the resource-map reader for a fixed time (TEMBREL_FUZZ_SECONDS, default 3).
// Every mutated image must either be refused or yield entries that lie inside the image and survive a
// rewrite unchanged. Prints the images tried per second; exits 1 on the first image that breaks a rule,
// after writing it to resource_map_fuzz_failure.rsrc.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "macshim/resources/ResourceCompiler.h"
#include "macshim/resources/ResourceFormat.h"

using namespace macshim;

namespace {

const char* kSeedSource = R"(
resource 'STR#' 2000 "Strings" purgeable { strings { "one" "two" "three" } }
resource 'DITL' 500 { items { button 1 2 3 4 "OK" statictext 5 6 7 8 "^0" } }
resource 'ALRT' 500 { alert 40 40 140 400 ditl 500 stages 0x5555 }
resource 'MENU' 128 "File" { menu 128 "File" { item "New" key 'N' item "Quit" key 'Q' } }
resource 'DATA' 1 "a" { hex "0102030405060708" }
resource 'DATA' 2 { }
)";

std::vector<std::string> Seeds() {
  std::vector<std::string> seeds;
  std::string image, error;
  if (!CompileResources(kSeedSource, "", &image, &error)) {
    fprintf(stderr, "seed: %s\n", error.c_str());
    exit(1);
  }
  seeds.push_back(image);
  BuildResourceImage({}, 0, &image);
  seeds.push_back(image);
  return seeds;
}

void Mutate(std::string* s, std::mt19937& rng) {
  static const uint32_t interesting[] = {0, 1, 0x7F, 0x80, 0xFF, 0x7FFF, 0x8000, 0xFFFF, 0xFFFFFF, 0x7FFFFFFF,
                                         0x80000000, 0xFFFFFFFF};
  int steps = 1 + int(rng() % 4);
  for (int i = 0; i < steps && !s->empty(); ++i) {
    size_t at = rng() % s->size();
    // Aim half of the changes at the header and the map, where the offsets and counts are.
    if (rng() % 2) {
      size_t mapStart = s->size() > 64 ? s->size() - std::min<size_t>(s->size() - 16, 200) : 0;
      at = rng() % 4 == 0 ? rng() % std::min<size_t>(16, s->size()) : mapStart + rng() % (s->size() - mapStart);
    }
    switch (rng() % 6) {
      case 0: (*s)[at] = char((*s)[at] ^ (1 << (rng() % 8))); break;
      case 1: (*s)[at] = char(rng()); break;
      case 2: {
        uint32_t v = interesting[rng() % (sizeof interesting / sizeof *interesting)];
        for (int b = 0; b < 4 && at + b < s->size(); ++b) (*s)[at + b] = char(v >> (24 - 8 * b));
        break;
      }
      case 3: s->resize(at); break;
      case 4: s->insert(at, std::string(1 + rng() % 8, char(rng()))); break;
      case 5: {
        uint32_t v = uint32_t(s->size()) - uint32_t(rng() % 8);
        for (int b = 0; b < 4 && at + b < s->size(); ++b) (*s)[at + b] = char(v >> (24 - 8 * b));
        break;
      }
    }
  }
}

bool SameEntries(const std::vector<ResourceEntry>& a, const std::string& imageA, const std::vector<ResourceEntry>& b,
                 const std::string& imageB) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    // The rewrite groups by type, so look the entry up rather than compare positions.
    bool found = false;
    for (const ResourceEntry& e : b)
      if (e.type == a[i].type && e.id == a[i].id && e.hasName == a[i].hasName && e.name == a[i].name &&
          e.attrs == a[i].attrs && imageB.compare(e.dataStart, e.dataLength, imageA, a[i].dataStart, a[i].dataLength) == 0)
        found = true;
    if (!found) return false;
  }
  return true;
}

// Returns an empty string when the image keeps the rules, else what it broke.
std::string Check(const std::string& image) {
  std::vector<ResourceEntry> entries;
  if (ParseResourceImage(image, &entries, nullptr) != 0) return entries.empty() ? "" : "refused but entries left";
  for (const ResourceEntry& e : entries) {
    if (uint64_t(e.dataStart) + e.dataLength > image.size()) return "data outside the image";
    if (e.name.size() > 255) return "name too long";
  }
  if (entries.size() * 12 > image.size()) return "more references than the map can hold";
  std::vector<ResourceSource> sources;
  for (const ResourceEntry& e : entries)
    sources.push_back({e.type, e.id, e.hasName, e.name, e.attrs, image.data() + e.dataStart, e.dataLength});
  std::string rewritten;
  if (BuildResourceImage(sources, 0, &rewritten) != 0) return "";  // past the writer's limits: fine
  std::vector<ResourceEntry> again;
  if (ParseResourceImage(rewritten, &again, nullptr) != 0) return "rewrite refused";
  if (!SameEntries(entries, image, again, rewritten)) return "rewrite changed the resources";
  return "";
}

}  // namespace

int main() {
  double seconds = 3;
  if (const char* s = getenv("TEMBREL_FUZZ_SECONDS")) seconds = atof(s);
  std::vector<std::string> corpus = Seeds();
  std::mt19937 rng(20261217);
  auto start = std::chrono::steady_clock::now();
  long tried = 0, accepted = 0;
  for (;;) {
    if ((tried & 255) == 0 &&
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() >= seconds)
      break;
    std::string image = corpus[rng() % corpus.size()];
    Mutate(&image, rng);
    std::string broken = Check(image);
    ++tried;
    if (!broken.empty()) {
      std::ofstream("resource_map_fuzz_failure.rsrc", std::ios::binary) << image;
      printf("resource map fuzz: %s (image written to resource_map_fuzz_failure.rsrc)\n", broken.c_str());
      return 1;
    }
    std::vector<ResourceEntry> entries;
    if (ParseResourceImage(image, &entries, nullptr) == 0) {
      ++accepted;
      if (corpus.size() < 64) corpus.push_back(image);  // readable variants breed further ones
    }
  }
  double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  printf("resource map fuzz: %ld images in %.1f s (%.0f per second), %ld accepted, no rule broken\n", tried,
         elapsed, tried / elapsed, accepted);
  return 0;
}
