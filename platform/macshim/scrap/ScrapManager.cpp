// The current scrap and the Carbon scrap calls.
//
// A ScrapRef is the number of the scrap it was taken from, carried as an opaque value and never
// dereferenced: every ClearCurrentScrap, and every import of a clipboard another program changed, starts
// a new number, so a reference kept from before is refused with badScrapRefErr.
#include <algorithm>
#include <cstring>

#include "macshim/scrap/ScrapInternal.h"

namespace macshim {
namespace {

uintptr_t generation = 1;
std::vector<ScrapFlavor> flavors;
OSStatus failDataCopies = noErr;

ScrapRef CurrentRef() { return reinterpret_cast<ScrapRef>(generation); }

void StartNewScrap(std::vector<ScrapFlavor> contents) {
  ++generation;
  flavors = std::move(contents);
}

void FollowClipboard() {
  std::vector<ScrapFlavor> imported;
  if (ImportChangedClipboard(&imported)) StartNewScrap(std::move(imported));
}

const ScrapFlavor* FindFlavor(ScrapFlavorType type) {
  auto it = std::find_if(flavors.begin(), flavors.end(), [type](const ScrapFlavor& f) { return f.type == type; });
  return it == flavors.end() ? nullptr : &*it;
}

// The flavor of a current reference, or the status that says why there is none.
OSStatus Lookup(ScrapRef scrap, ScrapFlavorType type, const ScrapFlavor** flavor) {
  if (scrap != CurrentRef()) return badScrapRefErr;
  *flavor = FindFlavor(type);
  if (!*flavor) return noTypeErr;
  return noErr;
}

}  // namespace

void ResetScrapManager() {
  ++generation;
  flavors.clear();
  failDataCopies = noErr;
  ResetScrapClipboard();
}

}  // namespace macshim

using namespace macshim;

OSStatus GetCurrentScrap(ScrapRef* scrap) {
  if (!scrap) return paramErr;
  FollowClipboard();
  *scrap = CurrentRef();
  return noErr;
}

OSStatus ClearCurrentScrap() {
  StartNewScrap({});
  EmptyClipboardForScrap();
  return noErr;
}

OSStatus PutScrapFlavor(ScrapRef scrap, ScrapFlavorType flavorType, ScrapFlavorFlags flavorFlags, Size flavorSize,
                        const void* flavorData) {
  if (scrap != CurrentRef()) return badScrapRefErr;
  if (flavorSize < 0) return illegalScrapFlavorSizeErr;
  if (!flavorData && flavorSize > 0) return paramErr;  // a promise: no promise keeper here
  if (FindFlavor(flavorType)) return duplicateScrapFlavorErr;
  const char* bytes = static_cast<const char*>(flavorData);
  flavors.push_back({flavorType, flavorFlags, std::string(bytes, bytes ? size_t(flavorSize) : 0)});
  ExportFlavorToClipboard(flavors.back());
  return noErr;
}

OSStatus GetScrapFlavorFlags(ScrapRef scrap, ScrapFlavorType flavorType, ScrapFlavorFlags* flavorFlags) {
  if (!flavorFlags) return paramErr;
  const ScrapFlavor* flavor;
  if (OSStatus status = Lookup(scrap, flavorType, &flavor)) return status;
  *flavorFlags = flavor->flags;
  return noErr;
}

OSStatus GetScrapFlavorSize(ScrapRef scrap, ScrapFlavorType flavorType, Size* flavorSize) {
  if (!flavorSize) return paramErr;
  const ScrapFlavor* flavor;
  if (OSStatus status = Lookup(scrap, flavorType, &flavor)) return status;
  *flavorSize = Size(flavor->bytes.size());
  return noErr;
}

OSStatus GetScrapFlavorData(ScrapRef scrap, ScrapFlavorType flavorType, Size* byteCount, void* destination) {
  if (!byteCount || *byteCount < 0 || (!destination && *byteCount > 0)) return paramErr;
  const ScrapFlavor* flavor;
  if (OSStatus status = Lookup(scrap, flavorType, &flavor)) return status;
  if (failDataCopies) return failDataCopies;
  size_t count = std::min(size_t(*byteCount), flavor->bytes.size());
  if (count) std::memcpy(destination, flavor->bytes.data(), count);
  *byteCount = Size(count);
  return noErr;
}

OSStatus LoadScrap() {
  FollowClipboard();
  return noErr;
}

OSStatus UnloadScrap() { return noErr; }

std::vector<std::pair<ScrapFlavorType, std::string>> ShimTest_ScrapFlavors() {
  std::vector<std::pair<ScrapFlavorType, std::string>> out;
  for (const ScrapFlavor& f : flavors) out.emplace_back(f.type, f.bytes);
  return out;
}

void ShimTest_FailScrapDataCopies(OSStatus status) { failDataCopies = status; }
