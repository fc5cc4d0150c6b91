// Flattened print settings and page formats (kept by documents): unflattened and read. The first byte
// picks which.
#include "target_support.h"
#include "macshim/memory/Memory.h"
#include "macshim/printing/Printing.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  fuzz::StartInput();
  Handle flat = fuzz::HandleOf(data + 1, size - 1);
  if (!flat) return 0;
  // The low bit decides: 1 reads the rest as a page format, 2 as print settings.
  if (data[0] & 1) {
    static GuestPtr<OpaquePMPageFormat> format;
    // The static keeps its value from the input before, so it is cleared first; otherwise the test
    // below could pass on an object already released.
    format = nullptr;
    if (PMUnflattenPageFormat(flat, &format) == noErr && format) {
      static PMRect rect;
      static PMOrientation orientation;
      static PMResolution resolution;
      PMGetAdjustedPaperRect(format, &rect);
      PMGetAdjustedPageRect(format, &rect);
      PMGetOrientation(format, &orientation);
      PMGetResolution(format, &resolution);
      PMRelease(format);
    }
  } else {
    static GuestPtr<OpaquePMPrintSettings> settings;
    settings = nullptr;
    if (PMUnflattenPrintSettings(flat, &settings) == noErr && settings) {
      static UInt32 value;
      PMGetCopies(settings, &value);
      PMGetFirstPage(settings, &value);
      PMRelease(settings);
    }
  }
  // The flattened handle is ours on both paths, whether or not unflattening worked; the object
  // made from it is released separately.
  DisposeHandle(flat);
  return 0;
}
