// The QuickTime image callbacks: thin bodies over graphics importers and exporters. The host's own
// decisions are the file specification of the path, the window's port (its window-port pair), the clip
// from ImageDisplayClip, the exporter's subtype and the quality scale.
#include "services/quicktime_images.h"

#include <algorithm>

#include "macshim/memory/Memory.h"
#include "quicktime/GraphicsImport.h"
#include "services/host_utilities.h"
#include "services/movies.h"
#include "textkit/characters.h"
#include "vm/shared_variables.h"

namespace services {

// Kept one above the number the exporter gets, so that 0 can mean not set yet. The first save that
// finds 0 stores 512 here, and that value stays for later saves.
int32_t ImageSaveQuality = 0;

namespace {

constexpr uint32_t kExporterType = FourCharCode("grex");

// The format codes with an exporter of their own.
struct CodeSubtype {
  int32_t code;
  uint32_t subtype;
};
constexpr CodeSubtype kCodeSubtypes[] = {
    {0, FourCharCode("TIFF")},  {1, FourCharCode("BMPf")},  {3, FourCharCode("TPIC")},  {12, FourCharCode("JPEG")},
    {20, FourCharCode("PNTG")}, {40, FourCharCode("8BPS")}, {42, FourCharCode("PNGf")}, {53, FourCharCode("FPix")},
};

// Endings for code -1, tested in this order; ".tga" and ".psd" name the formats their files hold.
struct EndingSubtype {
  const char* ending;
  uint32_t subtype;
};
constexpr EndingSubtype kEndings[] = {
    {".jpg", FourCharCode("JPEG")},  {".jpeg", FourCharCode("JPEG")}, {".tif", FourCharCode("TIFF")},
    {".tiff", FourCharCode("TIFF")}, {".bmp", FourCharCode("BMPf")},  {".png", FourCharCode("PNGf")},
    {".psb", FourCharCode("8BPS")},  {".targa", FourCharCode("TPIC")}, {".fpx", FourCharCode("FPix")},
    {".tga", FourCharCode("TPIC")},  {".psd", FourCharCode("8BPS")},
};

// Builds a length-prefixed copy of the ending, so the path's own comparison can be used. The 16
// bytes hold a length byte and up to 15 characters; the longest ending in the table, ".targa",
// needs 6.
bool EndsWith(const unsigned char* path, const char* ending) {
  unsigned char suffix[16];
  suffix[0] = uint8_t(std::strlen(ending));
  std::memcpy(suffix + 1, ending, suffix[0]);
  return EndsWithPascalText(path, suffix) == 1;
}

}  // namespace

uint32_t ImageExporterSubtype(int32_t format, const unsigned char* path) {
  if (format == -1) {
    // Case does not matter: "photo.JPG" matches ".jpg" and gives 'JPEG'. A null path or an
    // unlisted ending falls through to the code table, which has no -1, and so ends at 'PICT'.
    for (const EndingSubtype& e : kEndings)
      if (path && EndsWith(path, e.ending)) return e.subtype;
  }
  for (const CodeSubtype& c : kCodeSubtypes)
    if (c.code == format) return c.subtype;
  return FourCharCode("PICT");
}

void ResetQuickTimeImages() {
  ImageSaveQuality = 0;
  quicktime::ResetGraphicsComponents();
}

}  // namespace services

using namespace services;

int32_t EndsWithPascalText(const unsigned char* text, const unsigned char* suffix) {
  // The length check has to come before the tail is computed: a suffix longer than the text would
  // put the tail ahead of the text's first character.
  if (!text || !suffix || suffix[0] == 0 || suffix[0] > text[0]) return 0;
  // For "photo.jpg" (length 9) and ".jpg" (length 4) the tail is text + 1 + 5, the dot.
  const unsigned char* tail = text + 1 + (text[0] - suffix[0]);
  for (int i = 0; i < suffix[0]; ++i)
    if (textkit::UpperAsciiChar(tail[i]) != textkit::UpperAsciiChar(suffix[1 + i])) return 0;
  return 1;
}

QuickTimeImageRef QuickTimeLoadImage(const unsigned char* path) {
  if (!path || path[0] == 0) return 0;
  FSSpec spec;
  // Only noErr will do here, since a file must exist to be loaded; the save also accepts fnfErr.
  if (QuickTimeMakeFileSpec(0, 0, path, &spec) != noErr) return 0;
  ComponentInstance importer = 0;
  QuickTimeFindImporter(&spec, &importer);
  return importer;
}

void QuickTimeImageInfo(QuickTimeImageRef image, int32_t* height, int32_t* width, int32_t* depth) {
  GuestHandle description = nullptr;
  // On an error or a nil description the caller's three values keep what they held before the
  // call.
  if (OSErr described = QuickTimeImporterDescribe(image, &description); described != noErr || !description) {
    DebugTrace("QuickTimeImageInfo: image %u cannot be described (error %d); nothing written", image, described);
    return;
  }
  Handle h = reinterpret_cast<Handle>(description.get());
  const uint8_t* record = reinterpret_cast<const uint8_t*>(h->get());
  // Reads a signed 16-bit field at a byte offset of the QuickTime image description: width at 32,
  // height at 34, depth at 82. The memcpy makes the read independent of alignment.
  auto field = [record](size_t offset) {
    int16_t value;
    std::memcpy(&value, record + offset, sizeof value);
    return int32_t(value);
  };
  if (height) *height = field(34);
  if (width) *width = field(32);
  if (depth) *depth = field(82);
  // The record points into this handle, so it is freed only after the last field is read.
  QuickTimeFreeHandle(h);
}

void QuickTimeDisplayImage(QuickTimeImageRef image, WindowPtr window, int16_t top, int16_t left, int16_t bottom,
                           int16_t right, uint32_t, uint32_t, uint32_t) {
  const int32_t pair = GetWindowPortSlot(window);
  if (pair == 0) return;
  // Port, placement and clip are all set on the importer before it renders. The region made here
  // for the clip is disposed of only after the rendering. The last three parameters are unnamed
  // and have no effect.
  QuickTimeImporterSetPort(image, WindowPortSlotPort(pair), nullptr);
  const Rect bounds{top, left, bottom, right};
  QuickTimeImporterPlaceIn(image, &bounds);
  RgnHandle clip = QuickTimeNewRegion();
  QuickTimeMakeClipRegion(clip, vm::HostPtr(vm::SharedVariableAddress(vm::kImageDisplayClip)));
  QuickTimeImporterClipTo(image, clip);
  QuickTimeImporterRender(image);
  QuickTimeDisposeRegion(clip);
}

void QuickTimeFreeImage(QuickTimeImageRef image) { QuickTimeReleaseComponent(image); }

int32_t QuickTimeSaveImage(QuickTimeImageRef image, const unsigned char* path, int32_t format) {
  const uint32_t subtype = ImageExporterSubtype(format, path);
  if (!path || path[0] == 0) return 0;
  FSSpec spec;
  const OSErr made = QuickTimeMakeFileSpec(0, 0, path, &spec);
  // A missing file is fine for a save, which is about to create it; any other error ends the call.
  if (made != noErr && made != fnfErr) return 0;
  ComponentInstance exporter = 0;
  if (OSErr opened = QuickTimeOpenComponentByType(kExporterType, subtype, &exporter); opened != noErr || !exporter) {
    DebugTrace("QuickTimeSaveImage: no exporter (error %d); nothing saved", opened);
    return 0;
  }
  // Source, target and quality are set before the run. Only the exporter opened here is released
  // afterwards; the image stays with the caller, who frees it with QuickTimeFreeImage.
  QuickTimeExporterTakeImporter(exporter, image);
  QuickTimeExporterTargetFile(exporter, &spec);
  if (ImageSaveQuality == 0) ImageSaveQuality = 512;
  // The stored 1..1025 becomes 0..1024 for the exporter; with no quality ever set it gets 511.
  QuickTimeExporterQuality(exporter, ImageSaveQuality - 1);
  QuickTimeExporterRun(exporter, nullptr);
  QuickTimeReleaseComponent(exporter);
  return 0;
}

int32_t QuickTimeResizeImage(QuickTimeImageRef image, int32_t width, int32_t height) {
  // A Rect is top, left, bottom, right, so the height goes in before the width.
  const Rect bounds{0, 0, int16_t(height), int16_t(width)};
  QuickTimeImporterPlaceIn(image, &bounds);
  return 0;
}

int32_t QuickTimeSetSaveQuality(int32_t quality) {
  // Percent to the stored scale: 50 gives 512 + 2 = 514, 0 gives 2, and 100 or more gives 1025.
  // The product is taken in 64 bits so that a large negative quality cannot overflow; the clamp
  // then raises negative results to 1, because a stored 0 would read as not set.
  const int64_t scaled = quality >= 100 ? 1025 : int64_t(quality) * 1024 / 100 + 2;
  ImageSaveQuality = int32_t(std::clamp<int64_t>(scaled, 1, 1025));
  return 0;
}
