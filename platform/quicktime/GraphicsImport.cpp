// Graphics importers and exporters: one table of component instances by number, each an importer (the
// loaded image, its port, bounds and clip) or an exporter (its subtype, importer, target and quality).
#include "quicktime/GraphicsImport.h"

#include <algorithm>
#include <map>
#include <string>

#include "imagecodecs/ImageCodecs.h"
#include "macshim/memory/Memory.h"
#include "quicktime/QuickTimeInternal.h"
#include "win/trace.h"

namespace quicktime {
namespace {

// Importers and exporters live in one map under numbers from one counter, and the entry points
// look their instance up there before touching it. An importer is loaded from a file, then given a
// port, bounds and clip, and rendered at the size of its bounds. An exporter keeps only the number
// of its importer, which it resolves when it runs, so it writes the image at whatever bounds the
// importer has by then. Successful renders and exporter runs are also logged for callers to read
// back.
constexpr OSType kGraphicsExporterType = FourCharCode("grex");
constexpr OSType kFlashPixSubtype = FourCharCode("FPix");

struct Importer {
  imagecodecs::LoadedImage loaded;
  CGrafPtr port = nullptr;
  Rect bounds{};
  // Nothing frees this automatically: code that drops an importer or replaces its clip must
  // dispose of the region first.
  RgnHandle clip = nullptr;  // our own copy
};
struct Exporter {
  OSType subtype = 0;
  ComponentInstance importer = 0;
  FSSpec target{};
  bool hasTarget = false;
  SInt32 quality = 512;
};
// The flag says which of the two halves is in use; the other keeps its defaults.
struct Component {
  bool isImporter = true;
  Importer importer;
  Exporter exporter;
};

std::map<ComponentInstance, Component> components;
// Starts at 1 because 0 is what callers get on failure. Numbers aren't reused after a release, nor
// after a reset.
ComponentInstance nextInstance = 1;
std::vector<ExporterRunRecord> runs;
std::vector<RenderRecord> renders;

// Gives null for an unknown number and for an exporter's, so callers treat both as an invalid
// instance. The pointer lasts until that component is erased.
Importer* FindImporter(ComponentInstance instance) {
  auto found = components.find(instance);
  return found != components.end() && found->second.isImporter ? &found->second.importer : nullptr;
}
Exporter* FindExporter(ComponentInstance instance) {
  auto found = components.find(instance);
  return found != components.end() && !found->second.isImporter ? &found->second.exporter : nullptr;
}

// FlashPix is left out on purpose: it counts as Unknown here and is handled apart where components
// are opened and run.
imagecodecs::Format FormatOfSubtype(OSType subtype) {
  using imagecodecs::Format;
  switch (subtype) {
    case FourCharCode("TIFF"): return Format::Tiff;
    case FourCharCode("BMPf"): return Format::Bmp;
    case FourCharCode("TPIC"): return Format::Targa;
    case FourCharCode("JPEG"): return Format::Jpeg;
    case FourCharCode("PNTG"): return Format::MacPaint;
    case FourCharCode("8BPS"): return Format::Photoshop;
    case FourCharCode("PNGf"): return Format::Png;
    case FourCharCode("PICT"): return Format::Pict;
    default: return Format::Unknown;
  }
}

std::string Text(OSType type) {
  std::string text(4, ' ');
  // The first character sits in the highest byte, so the shifts go 24, 16, 8, 0.
  for (int i = 0; i < 4; ++i) text[size_t(i)] = char(type >> (24 - 8 * i));
  return text;
}

OSErr RunExporter(const Exporter& exporter, UInt32* written) {
  // Tested before anything else, so a FlashPix run reports unimpErr even without an importer or
  // target.
  if (exporter.subtype == kFlashPixSubtype) {
    Trace(TraceChannel::images, "QuickTimeExporterRun: no FlashPix writer; nothing written");
    return unimpErr;
  }
  // Looked up again because the importer may have been released since it was attached; that ends
  // in paramErr.
  Importer* importer = FindImporter(exporter.importer);
  if (!importer || !exporter.hasTarget) return paramErr;
  std::string path;
  if (OSErr made = macshim::FSSpecToPath(&exporter.target, &path); made != noErr) return made;
  const Rect& b = importer->bounds;
  const imagecodecs::Image& image = imagecodecs::DrawnAt(&importer->loaded, b.right - b.left, b.bottom - b.top, 0);
  // Maps 0 to 1024 onto 1 to 100, with 512 added to round to nearest: the default 512 gives 50,
  // 1024 gives 100, and 0 is raised to 1.
  const int quality = std::clamp(int((int64_t(exporter.quality) * 100 + 512) / 1024), 1, 100);
  std::vector<uint8_t> bytes;
  std::string why;
  // The file is encoded in memory first, so a failed encoding never reaches ReplaceFile and leaves
  // the target alone.
  if (image.pixels.empty() || !imagecodecs::Encode(image, FormatOfSubtype(exporter.subtype), quality, &bytes, &why) ||
      !imagecodecs::ReplaceFile(path, bytes, &why)) {
    Trace(TraceChannel::images, "QuickTimeExporterRun: %s: %s", path.c_str(), why.c_str());
    return ioErr;
  }
  if (written) *written = UInt32(bytes.size());
  return noErr;
}

}  // namespace

const std::vector<ExporterRunRecord>& RecordedExporterRuns() { return runs; }
const std::vector<RenderRecord>& RecordedRenders() { return renders; }

Rect ImporterBounds(ComponentInstance instance) {
  Importer* importer = FindImporter(instance);
  return importer ? importer->bounds : Rect{};
}

int32_t OpenComponentCount() { return int32_t(components.size()); }

void ResetGraphicsComponents() {
  // Clips go before the map is cleared, since erasing an entry doesn't dispose of its region.
  for (auto& [instance, component] : components)
    if (component.isImporter && component.importer.clip) DisposeRgn(component.importer.clip);
  components.clear();
  runs.clear();
  renders.clear();
}

}  // namespace quicktime

using namespace quicktime;

OSErr QuickTimeMakeFileSpec(SInt16, SInt32, ConstStr255Param path, FSSpec* spec) {
  if (!path || !spec || path[0] == 0) return paramErr;
  // The path is a Pascal string: its first byte is the length and the text follows. The volume and
  // directory arguments are ignored.
  return macshim::PathToFSSpec(std::string(reinterpret_cast<const char*>(path) + 1, path[0]), spec);
}

OSErr QuickTimeFindImporter(const FSSpec* spec, ComponentInstance* instance) {
  if (!instance) return paramErr;
  *instance = 0;
  if (!spec) return paramErr;
  std::string path, why;
  if (OSErr made = macshim::FSSpecToPath(spec, &path); made != noErr) return made;
  Component component;
  if (!imagecodecs::LoadFile(path, &component.importer.loaded, &why)) {
    Trace(TraceChannel::images, "QuickTimeFindImporter: %s: %s", path.c_str(), why.c_str());
    return cantFindHandler;
  }
  const imagecodecs::Image& image = component.importer.loaded.image;
  // QuickDraw coordinates are signed 16-bit, so larger images couldn't be described by a Rect.
  if (image.width > 32767 || image.height > 32767) return cantFindHandler;
  // Until it is placed elsewhere, the image draws at its own size from the port's origin.
  component.importer.bounds = Rect{0, 0, SInt16(image.height), SInt16(image.width)};
  *instance = nextInstance++;
  components.emplace(*instance, std::move(component));
  return noErr;
}

// Describes the image as loaded, whatever bounds it has been given since. The new handle passes to
// the caller, who must free it.
OSErr QuickTimeImporterDescribe(ComponentInstance instance, GuestHandle* description) {
  Importer* importer = FindImporter(instance);
  if (!importer) return invalidComponentID;
  if (!description) return paramErr;
  Handle h = NewHandleClear(sizeof(ImageDescription));
  if (!h) return memFullErr;
  ImageDescription record{};
  const imagecodecs::Image& image = importer->loaded.image;
  record.idSize = sizeof record;
  record.cType = FourCharCode("raw ");
  record.width = SInt16(image.width);
  record.height = SInt16(image.height);
  // Resolutions are 16.16 fixed point, so this is 72 dots per inch.
  record.hRes = record.vRes = 72 << 16;
  record.frameCount = 1;
  const char* name = imagecodecs::FormatName(importer->loaded.format);
  // Also a Pascal string: length byte first, and at most 31 characters so that it fits the 32-byte
  // field.
  record.name[0] = UInt8(std::min<size_t>(std::strlen(name), 31));
  std::memcpy(record.name + 1, name, record.name[0]);
  record.depth = image.depth;
  record.clutID = -1;
  std::memcpy(h->get(), &record, sizeof record);
  *description = reinterpret_cast<GuestPtr<char>*>(h);
  return noErr;
}

void QuickTimeFreeHandle(Handle handle) {
  if (handle) DisposeHandle(handle);
}

OSErr QuickTimeImporterSetPort(ComponentInstance instance, CGrafPtr port, GDHandle) {
  Importer* importer = FindImporter(instance);
  if (!importer) return invalidComponentID;
  // The port isn't checked until rendering; the device argument is ignored.
  importer->port = port;
  return noErr;
}

OSErr QuickTimeImporterPlaceIn(ComponentInstance instance, const Rect* bounds) {
  Importer* importer = FindImporter(instance);
  if (!importer) return invalidComponentID;
  // An empty or inverted rectangle is refused and the earlier bounds stay.
  if (!bounds || bounds->right <= bounds->left || bounds->bottom <= bounds->top) return paramErr;
  importer->bounds = *bounds;
  return noErr;
}

RgnHandle QuickTimeNewRegion() { return NewRgn(); }

OSErr QuickTimeMakeClipRegion(RgnHandle region, const void* shape) {
  if (!region || !shape) return paramErr;
  Rect r;
  // Only a Rect is read from the start of the shape, copied bytewise so that its alignment doesn't
  // matter. An empty one means no clipping and yields a region spanning nearly the whole
  // coordinate plane.
  std::memcpy(&r, shape, sizeof r);
  if (EmptyRect(&r))
    SetRectRgn(region, -32767, -32767, 32767, 32767);
  else
    RectRgn(region, &r);
  return noErr;
}

// Takes a copy, so the caller still owns its region and may change or dispose of it. A null clip
// removes the current one.
OSErr QuickTimeImporterClipTo(ComponentInstance instance, RgnHandle clip) {
  Importer* importer = FindImporter(instance);
  if (!importer) return invalidComponentID;
  if (importer->clip) DisposeRgn(importer->clip);
  importer->clip = nullptr;
  if (clip) {
    importer->clip = NewRgn();
    MacCopyRgn(clip, importer->clip);
  }
  return noErr;
}

OSErr QuickTimeImporterRender(ComponentInstance instance) {
  Importer* importer = FindImporter(instance);
  if (!importer) return invalidComponentID;
  // Checked at each render, because the window may have closed since the port was set.
  if (!IsWindowPort(importer->port)) return paramErr;
  const Rect& b = importer->bounds;
  const imagecodecs::Image& image = imagecodecs::DrawnAt(&importer->loaded, b.right - b.left, b.bottom - b.top, 0);
  if (image.pixels.empty()) return memFullErr;
  imagecodecs::DrawIntoPort(reinterpret_cast<GrafPtr>(importer->port), image, b, importer->clip);
  renders.push_back({importer->port, b});
  return noErr;
}

void QuickTimeDisposeRegion(RgnHandle region) {
  if (region) DisposeRgn(region);
}

OSErr QuickTimeReleaseComponent(ComponentInstance instance) {
  auto found = components.find(instance);
  if (found == components.end()) return invalidComponentID;
  // The clip must go before the entry that holds its only handle.
  if (found->second.isImporter && found->second.importer.clip) DisposeRgn(found->second.importer.clip);
  components.erase(found);
  return noErr;
}

// FlashPix exporters open and can be configured like the others; only running one fails.
OSErr QuickTimeOpenComponentByType(OSType type, OSType subtype, ComponentInstance* instance) {
  if (!instance) return paramErr;
  *instance = 0;
  if (type != kGraphicsExporterType ||
      (subtype != kFlashPixSubtype && FormatOfSubtype(subtype) == imagecodecs::Format::Unknown)) {
    Trace(TraceChannel::images, "QuickTimeOpenComponentByType: no '%s' component of subtype '%s'", Text(type).c_str(),
          Text(subtype).c_str());
    return badComponentType;
  }
  Component component;
  component.isImporter = false;
  component.exporter.subtype = subtype;
  *instance = nextInstance++;
  components.emplace(*instance, std::move(component));
  return noErr;
}

OSErr QuickTimeExporterTakeImporter(ComponentInstance instance, ComponentInstance importer) {
  Exporter* exporter = FindExporter(instance);
  if (!exporter) return invalidComponentID;
  // The importer must exist now, but only its number is kept, so its bounds can still change
  // before the run.
  if (!FindImporter(importer)) return invalidComponentID;
  exporter->importer = importer;
  return noErr;
}

OSErr QuickTimeExporterTargetFile(ComponentInstance instance, const FSSpec* spec) {
  Exporter* exporter = FindExporter(instance);
  if (!exporter) return invalidComponentID;
  if (!spec) return paramErr;
  exporter->target = *spec;
  exporter->hasTarget = true;
  return noErr;
}

OSErr QuickTimeExporterQuality(ComponentInstance instance, SInt32 quality) {
  Exporter* exporter = FindExporter(instance);
  if (!exporter) return invalidComponentID;
  exporter->quality = std::clamp<SInt32>(quality, 0, 1024);
  return noErr;
}

OSErr QuickTimeExporterRun(ComponentInstance instance, UInt32* written) {
  Exporter* exporter = FindExporter(instance);
  if (!exporter) return invalidComponentID;
  // Cleared first so that a failed run reports zero bytes.
  if (written) *written = 0;
  const OSErr result = RunExporter(*exporter, written);
  // Failed runs are logged too, with their result; calls on an invalid instance are not.
  runs.push_back({exporter->subtype, exporter->quality, result});
  return result;
}
