// The Scrap Manager stand-in: the current scrap, a list of typed flavors, linked to the Windows
// stand-in's clipboard.
//
// The scrap holds each flavor type once, with its flags and a copy of its bytes. ClearCurrentScrap
// starts a new scrap (a reference to the old one is then refused) and empties the clipboard. A 'TEXT'
// flavor put on the scrap goes to the clipboard as CF_TEXT (Mac Roman to Windows-1252, CR to CR LF,
// NUL-terminated; characters the host mapped with Shim_ChangeMappedChar take their mapping), a 'PICT'
// flavor as the registered format "Mac-PICT" with its bytes as they are. When another program has
// changed the clipboard since, GetCurrentScrap and LoadScrap replace the scrap with what it holds now:
// CF_TEXT as 'TEXT' (up to its NUL, each CR LF one CR, a lone LF kept) and "Mac-PICT" as 'PICT'.
//
// Honest limits: the host's clipboard conversion procedure (session parameters) is not called; no
// other clipboard format is read or written; promised flavors (nil data) are refused; nothing goes to disk,
// so UnloadScrap does nothing.
#pragma once
#include <string>
#include <utility>
#include <vector>

#include "macshim/MacTypes.h"

typedef struct OpaqueScrapRef* ScrapRef;
typedef OSType ScrapFlavorType;
typedef UInt32 ScrapFlavorFlags;

enum : OSStatus {
  noScrapErr = -100,
  noTypeErr = -102,
  internalScrapErr = -4988,
  duplicateScrapFlavorErr = -4989,
  badScrapRefErr = -4990,
  illegalScrapFlavorSizeErr = -4999,
};

enum : ScrapFlavorType {
  kScrapFlavorTypeText = FourCharCode("TEXT"),
  kScrapFlavorTypePicture = FourCharCode("PICT"),
};

enum : ScrapFlavorFlags { kScrapFlavorMaskNone = 0 };

OSStatus GetCurrentScrap(ScrapRef* scrap);
OSStatus ClearCurrentScrap();
OSStatus PutScrapFlavor(ScrapRef scrap, ScrapFlavorType flavorType, ScrapFlavorFlags flavorFlags, Size flavorSize,
                        const void* flavorData);
OSStatus GetScrapFlavorFlags(ScrapRef scrap, ScrapFlavorType flavorType, ScrapFlavorFlags* flavorFlags);
OSStatus GetScrapFlavorSize(ScrapRef scrap, ScrapFlavorType flavorType, Size* flavorSize);
// Copies at most *byteCount bytes and sets *byteCount to the number copied.
OSStatus GetScrapFlavorData(ScrapRef scrap, ScrapFlavorType flavorType, Size* byteCount, void* destination);
OSStatus LoadScrap();
OSStatus UnloadScrap();

// Test control (not Toolbox calls).
// The current scrap's flavors, in the order they were put.
std::vector<std::pair<ScrapFlavorType, std::string>> ShimTest_ScrapFlavors();
// From now on GetScrapFlavorData fails with `status` and copies nothing; noErr lifts it.
void ShimTest_FailScrapDataCopies(OSStatus status);

namespace macshim {
// An empty scrap, in step with the clipboard as it is now; the test switch off.
void ResetScrapManager();
}  // namespace macshim
