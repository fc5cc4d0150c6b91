// What the standard handlers pack and unpack for each key. The signature and end elements hold one
// short number; the signature is checked on reading.
#include <cstddef>

#include "textengine/core/failure.h"
#include "textengine/files/file_handlers.h"

namespace textengine {
namespace {

void PackMarker(StylerDocument*, int16_t, FileWalker* walker, int32_t* element_info, void*, int32_t*) {
  sxPackNumber(walker, kSignatureNumber, kTagShort);
  *element_info = kStreamVersion;
}

void UnpackMarker(StylerDocument* doc, int16_t, FileWalker* walker, int32_t, void*, int32_t) {
  if (sxUnpackNumber(walker) != kSignatureNumber)
    sxFailure(doc->globals->mem_globals.get(), kErrBadSignature, nullptr);
}

const KeyContents kKeyContents[] = {
    {kSignatureKey, PackMarker, UnpackMarker},
    {kEndKey, PackMarker, UnpackMarker},
};

}  // namespace

const KeyContents* FindKeyContents(int16_t key) {
  for (const KeyContents& row : kKeyContents)
    if (row.key == key) return &row;
  return nullptr;
}

}  // namespace textengine
