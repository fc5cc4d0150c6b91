// The movie toolbox's still images: graphics importers that read an image file and draw it into a port,
// and graphics exporters that write an importer's image in another format, over the image codec layer
// (imagecodecs/ImageCodecs.h).
//
// Importers and exporters are component instances: numbers from 1 up, never reused and never addresses,
// released with QuickTimeReleaseComponent. An importer reads and checks its whole file when it is found
// (a damaged file finds no importer); it draws at its bounds (the image's natural size until placed),
// clipped by its clip region, into the port set for it while that port is a window's. An exporter writes
// its importer's image at the importer's bounds, to its target file, through a new file that replaces an
// older one only once written whole; JPEG files take its quality (0..1024, 512 normal) as 1..100.
//
// Exporter subtypes ('grex' components): 'TIFF', 'BMPf', 'TPIC' (Targa), 'JPEG', 'PNTG' (MacPaint),
// '8BPS' (Photoshop), 'PNGf', 'PICT', and 'FPix' (FlashPix), whose exporter writes nothing (unimpErr,
// traced): there is no FlashPix writer.
//
// Paths are the host's own, as length-prefixed strings.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "macshim/files/Files.h"
#include "macshim/quickdraw/Quickdraw.h"

typedef UInt32 ComponentInstance;

enum : OSErr {
  cantFindHandler = -2003,      // no importer reads the file
  invalidComponentID = -3000,   // no component under that number, or of another kind
  badComponentType = -3001,     // no component of that type and subtype
  unimpErr = -4,                // a component that cannot do what is asked
};

// The record ImporterDescribe hands out in a new handle (host byte order).
#pragma pack(push, 2)
struct ImageDescription {
  SInt32 idSize;  // 86
  OSType cType;   // the codec: 'raw ' for every image here
  SInt32 resvd1;
  SInt16 resvd2;
  SInt16 dataRefIndex;
  SInt16 version;
  SInt16 revisionLevel;
  OSType vendor;
  UInt32 temporalQuality;
  UInt32 spatialQuality;
  SInt16 width;
  SInt16 height;
  Fixed hRes;  // 72 dpi
  Fixed vRes;
  SInt32 dataSize;
  SInt16 frameCount;
  UInt8 name[32];  // the file format's name, length-prefixed
  SInt16 depth;    // bits per pixel of the file
  SInt16 clutID;   // -1
};
#pragma pack(pop)
static_assert(sizeof(ImageDescription) == 86 && offsetof(ImageDescription, width) == 32 &&
              offsetof(ImageDescription, height) == 34 && offsetof(ImageDescription, depth) == 82);

// An FSSpec for a host path (length-prefixed); fnfErr (the FSSpec still filled in) when no file is
// there yet. vRefNum and dirID are not read.
OSErr QuickTimeMakeFileSpec(SInt16 vRefNum, SInt32 dirID, ConstStr255Param path, FSSpec* spec);
// An importer for the file (0 and an error when none reads it: unreadable, unknown, damaged, too large).
OSErr QuickTimeFindImporter(const FSSpec* spec, ComponentInstance* importer);
// A new handle holding the image's ImageDescription (the caller frees it); nothing written on error.
OSErr QuickTimeImporterDescribe(ComponentInstance importer, GuestHandle* description);
void QuickTimeFreeHandle(Handle handle);
OSErr QuickTimeImporterSetPort(ComponentInstance importer, CGrafPtr port, GDHandle device);
OSErr QuickTimeImporterPlaceIn(ComponentInstance importer, const Rect* bounds);
RgnHandle QuickTimeNewRegion();
// The region becomes the 8-byte rectangle at `shape`, or wide open when that rectangle is empty.
OSErr QuickTimeMakeClipRegion(RgnHandle region, const void* shape);
// The importer keeps a copy of the region (nil: no clip).
OSErr QuickTimeImporterClipTo(ComponentInstance importer, RgnHandle clip);
OSErr QuickTimeImporterRender(ComponentInstance importer);
void QuickTimeDisposeRegion(RgnHandle region);
OSErr QuickTimeReleaseComponent(ComponentInstance component);
OSErr QuickTimeOpenComponentByType(OSType type, OSType subtype, ComponentInstance* component);
OSErr QuickTimeExporterTakeImporter(ComponentInstance exporter, ComponentInstance importer);
OSErr QuickTimeExporterTargetFile(ComponentInstance exporter, const FSSpec* spec);
OSErr QuickTimeExporterQuality(ComponentInstance exporter, SInt32 quality);
// Writes the file; *written (may be nil) the bytes written.
OSErr QuickTimeExporterRun(ComponentInstance exporter, UInt32* written);

namespace quicktime {

// What the stand-in did, for tests: each exporter run with its subtype and quality, and each render's
// port and bounds.
struct ExporterRunRecord {
  OSType subtype;
  SInt32 quality;
  OSErr result;
};
struct RenderRecord {
  CGrafPtr port;
  Rect bounds;
};
const std::vector<ExporterRunRecord>& RecordedExporterRuns();
const std::vector<RenderRecord>& RecordedRenders();
// The importer's bounds (empty for no importer).
Rect ImporterBounds(ComponentInstance importer);
int32_t OpenComponentCount();
void ResetGraphicsComponents();

}  // namespace quicktime
