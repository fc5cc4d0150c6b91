// The Scrap Manager stand-in: the current scrap, a list of typed flavors, linked to the Windows
// stand-in's clipboard.
//
// The scrap holds each flavor type once, with its flags and a copy of its bytes. ClearCurrentScrap
// starts a new scrap (a reference to the old one is then refused) and empties the clipboard.
//
// Every exchange with the clipboard goes through the session's clipboard conversion procedure (the
// session parameters' clipboardProc): a 'TEXT' or 'PICT' flavor put on the scrap is handed to it (selector
// 1, its bytes in a handle of their own); when another program has changed the clipboard since,
// GetCurrentScrap and LoadScrap replace the scrap with what the procedure makes of the clipboard's formats
// (selector 5 maps each format to a scrap type, the first format of a type gives its data through selector
// 0, and the first one's size goes to the scrap globals through selector 2).
//
// Without a session procedure the scrap converts by itself: 'TEXT' as CF_TEXT (Mac Roman to
// Windows-1252, CR to CR LF, NUL-terminated; characters the host mapped with Shim_ChangeMappedChar take
// their mapping) and 'PICT' as the registered format "Mac-PICT" with its bytes as they are; back, CF_TEXT
// as 'TEXT' (up to its NUL, each CR LF one CR, a lone LF kept) and "Mac-PICT" as 'PICT'.
//
// Honest limits: selectors 3 and 4 of the procedure are never called (nothing here has a use for system
// value 6); promised flavors (nil data) are refused; nothing goes to disk, so UnloadScrap does nothing.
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
