// Apple-event descriptors whose data comes from outside (events handed over by a second start, stored
// lists and records): the first byte picks list, record or event; the items are counted, read and coerced.
#include "target_support.h"
#include "macshim/appleevents/AppleEvents.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  fuzz::StartInput();
  static const DescType kTypes[] = {typeAEList, typeAERecord, typeAppleEvent};
  static AEDesc desc, item, coerced;
  if (AECreateDesc(kTypes[data[0] % 3], data + 1, Size(size - 1), &desc) != noErr) return 0;
  SInt32 count = 0;
  if (AECountItems(&desc, &count) == noErr) {
    for (SInt32 i = 1; i <= count && i <= 32; ++i) {
      AEKeyword key = 0;
      if (AEGetNthDesc(&desc, i, typeWildCard, &key, &item) != noErr) continue;
      if (AECoerceDesc(&item, typeChar, &coerced) == noErr) AEDisposeDesc(&coerced);
      if (AECoerceDesc(&item, typeSInt32, &coerced) == noErr) AEDisposeDesc(&coerced);
      AEDisposeDesc(&item);
    }
  }
  if (AEGetParamDesc(&desc, keyDirectObject, typeAEList, &item) == noErr) AEDisposeDesc(&item);
  AEDisposeDesc(&desc);
  return 0;
}
