// Print sessions, page formats and print settings: the object table, defaults, checks, accessors,
// flattening and the old-style print record.
//
// A reference is the address of a small arena block that stands for the object; the object itself
// lives host-side in the table, so the object code can neither read nor damage it, and a reference the
// table does not hold (a stale one included) is refused.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <tuple>

#include "macshim/memory/Arena.h"
#include "macshim/memory/Memory.h"
#include "macshim/printing/PrintingInternal.h"

namespace macshim::printing {
namespace {

// The table owns every print object, keyed by the address of its arena block. Objects sit behind
// unique_ptr, so a PrintObject pointer stays good while others are added and dies only when its
// own entry is erased.
std::map<const void*, std::unique_ptr<PrintObject>> objects;

// Dots per inch, both ends allowed. At 72 one dot is exactly one point, which FixPageFormat uses
// to judge a sheet apart from its resolution.
constexpr double kMinResolution = 72;
constexpr double kMaxResolution = 300;
constexpr double kMinPaper = 72;  // one inch
constexpr UInt32 kMaxCopies = 9999;
// Counted in bytes, and small enough for the 16-bit length field of the flattened settings.
constexpr size_t kMaxJobName = 255;
// A port side holds at most this many dots.
constexpr double kMaxDots = 4095;

// Integer fields go through here as well; a 32-bit value converts to double exactly.
bool Within(double v, double lo, double hi) { return v >= lo && v <= hi; }  // false for NaN

// ---- Flattened forms: a tag, a version, then little-endian fields ----

constexpr uint16_t kFlatVersion = 1;
// Four bytes with no terminating zero, so the tags are written and compared with an explicit
// length of 4.
constexpr char kPageFormatTag[4] = {'P', 'M', 'p', 'f'};
constexpr char kPrintSettingsTag[4] = {'P', 'M', 'p', 's'};
// Tag 4, version 2, six doubles 48, orientation 2, lock and filler 2, two resolutions 16: 74
// bytes. It must match what PMFlattenPageFormat writes, since PMUnflattenPageFormat does its only
// length check against it.
constexpr size_t kFlatPageFormatSize = 4 + 2 + 8 * 6 + 2 + 2 + 8 * 2;
// The fixed part before the job name: tag 4, version 2, three numbers 12, lock bits and filler 2,
// name length 2, together 22 bytes.
constexpr size_t kFlatSettingsHeader = 4 + 2 + 4 * 3 + 2 + 2;

// Writes one byte at a time, so the result depends on neither the host's byte order nor struct
// padding. U16(0x0102) appends 02, then 01.
struct Out {
  std::vector<uint8_t> bytes;
  void Raw(const void* p, size_t n) { bytes.insert(bytes.end(), static_cast<const uint8_t*>(p), static_cast<const uint8_t*>(p) + n); }
  void U8(uint8_t v) { bytes.push_back(v); }
  void U16(uint16_t v) {
    U8(uint8_t(v));
    U8(uint8_t(v >> 8));
  }
  void U32(uint32_t v) {
    U16(uint16_t(v));
    U16(uint16_t(v >> 16));
  }
  // Stores the bit pattern, low half first, so a value comes back exactly as it was.
  void F64(double d) {
    uint64_t bits;
    std::memcpy(&bits, &d, 8);
    U32(uint32_t(bits));
    U32(uint32_t(bits >> 32));
  }
};

// Reads back what Out writes. The readers do not check bounds themselves: call Has for the whole
// stretch first. Has relies on `at` never passing `size`, or its subtraction would wrap.
struct In {
  const uint8_t* data;
  size_t size;
  size_t at = 0;
  bool Has(size_t n) const { return n <= size - at; }
  uint8_t U8() { return data[at++]; }
  uint16_t U16() {
    // The low byte is read in its own statement because the operands of | may be evaluated in
    // either order, which would swap the bytes. U32 and F64 do the same.
    const uint16_t lo = U8();
    return uint16_t(lo | U8() << 8);
  }
  uint32_t U32() {
    const uint32_t lo = U16();
    // Widened before the shift, so a high half of 0x8000 or more is not shifted into the sign bit
    // of an int.
    return lo | uint32_t(U16()) << 16;
  }
  double F64() {
    const uint64_t lo = U32();
    const uint64_t bits = lo | uint64_t(U32()) << 32;
    double d;
    std::memcpy(&d, &bits, 8);
    return d;
  }
};

// A new handle holding the bytes, stored through `out`.
OSStatus HandOver(const std::vector<uint8_t>& bytes, GuestHandle* out) {
  // `out` is written only after the copy, so a failed allocation leaves the caller's variable as
  // it was.
  Handle h = NewHandle(Size(bytes.size()));
  if (!h) return memFullErr;
  std::memcpy(h->get(), bytes.data(), bytes.size());
  *out = h;
  return noErr;
}

// The bytes of a handle the object code passed, or false when it is no live handle.
bool HandleBytes(Handle h, std::vector<uint8_t>* bytes) {
  // The handle is looked up before its size or contents are touched, since the value can be
  // anything.
  if (!h || !macshim::IsValidHandle(h)) return false;
  const Size size = GetHandleSize(h);
  if (size <= 0 || !h->get()) return false;
  const uint8_t* p = reinterpret_cast<const uint8_t*>(h->get());
  // Callers parse this copy, so what they have checked cannot change under them.
  bytes->assign(p, p + size);
  return true;
}

// Repairs a format in steps, replacing as little as it can: the orientation, then resolutions out
// of range, then the sheet with its margins, and last a resolution too fine for the sheet. The
// order matters, because ValidPageFormat tests everything at once and cannot say which part
// failed.
void FixPageFormat(PageFormatData& f) {
  const PageFormatData defaults;
  if (!Within(f.orientation, kPMPortrait, kPMReverseLandscape)) f.orientation = kPMPortrait;
  if (!Within(f.hRes, kMinResolution, kMaxResolution) || !Within(f.vRes, kMinResolution, kMaxResolution)) {
    f.hRes = defaults.hRes;
    f.vRes = defaults.vRes;
  }
  // The sheet is tried at the lowest resolution, so a failure here is the fault of the paper or
  // margins alone. A 1200-point square at 300 needs 5000 dots and fails as it stands, but passes
  // at 72: its paper is kept and only the resolution is replaced below.
  PageFormatData sheet = f;
  sheet.hRes = sheet.vRes = kMinResolution;
  if (!ValidPageFormat(sheet)) {
    f.paperWidth = defaults.paperWidth;
    f.paperHeight = defaults.paperHeight;
    f.marginTop = defaults.marginTop;
    f.marginLeft = defaults.marginLeft;
    f.marginBottom = defaults.marginBottom;
    f.marginRight = defaults.marginRight;
  }
  // The sheet is usable by itself, so what still fails is the number of dots: the resolution gives
  // way.
  if (!ValidPageFormat(f)) {
    f.hRes = defaults.hRes;
    f.vRes = defaults.vRes;
  }
}

// Values out of range go back to a plain default, not to the nearest limit: 10000 copies become 1,
// not 9999. Only an overlong job name is cut to fit.
void FixPrintSettings(PrintSettingsData& s) {
  if (!Within(s.copies, 1, kMaxCopies)) s.copies = 1;
  // Page numbers are unsigned, so zero is the one value below the first page.
  if (s.firstPage == 0) s.firstPage = 1;
  if (s.lastPage == 0) s.lastPage = kPMPrintAllPages;
  if (s.jobName.size() > kMaxJobName) s.jobName.resize(kMaxJobName);
}

// Writes a new object's reference through `out`; nil `out` makes nothing.
template <class T>
OSStatus Create(ObjectKind kind, GuestPtr<T>* out, PrintObject** made = nullptr) {
  // `made`, when given, receives the host-side object so the caller can fill it in. On failure
  // neither pointer is written.
  if (!out) return kPMInvalidParameter;
  PrintObject* object = nullptr;
  const void* reference = NewObject(kind, &object);
  if (!reference) return memFullErr;
  *out = static_cast<T*>(const_cast<void*>(reference));
  if (made) *made = object;
  return noErr;
}

// Points to whole dots, rounded to nearest with halves away from zero: 540 points at 300 give
// 2250. For a format that passed ValidPageFormat the result is at most 4095, well within 16 bits.
SInt16 Dots(double points, double res) { return SInt16(std::lround(points * res / 72)); }

}  // namespace

// The reference is only compared, never followed, so any value may be passed. Nil is never a key
// and gives nullptr, as does a live reference of another kind, such as a page format given as a
// session.
PrintObject* Find(const void* reference, ObjectKind kind) {
  auto found = objects.find(reference);
  if (found == objects.end() || found->second->kind != kind) return nullptr;
  return found->second.get();
}

// `made` must not be nil. The block's contents are never used; its address is unique for as long
// as the block stays allocated, which is until the object leaves the table.
const void* NewObject(ObjectKind kind, PrintObject** made) {
  void* token = ArenaAllocClear(4);
  if (!token) return nullptr;
  auto object = std::make_unique<PrintObject>();
  object->kind = kind;
  *made = object.get();
  objects[token] = std::move(object);
  return token;
}

bool ValidResolution(double res) { return Within(res, kMinResolution, kMaxResolution); }

// The one test for a usable format, shared by PMSetResolution, unflattening and old records. Sizes
// and margins are in points and describe the unturned sheet, whatever the orientation.
bool ValidPageFormat(const PageFormatData& f) {
  if (!Within(f.orientation, kPMPortrait, kPMReverseLandscape)) return false;
  if (!ValidResolution(f.hRes) || !ValidResolution(f.vRes)) return false;
  if (!Within(f.paperWidth, kMinPaper, 14400) || !Within(f.paperHeight, kMinPaper, 14400)) return false;
  for (double m : {f.marginTop, f.marginLeft, f.marginBottom, f.marginRight})
    if (!Within(m, 0, 14400)) return false;
  // At least a point to print on, and a port that can hold the sheet at the resolution.
  if (f.marginLeft + f.marginRight > f.paperWidth - 1 || f.marginTop + f.marginBottom > f.paperHeight - 1) return false;
  // The longer side is paired with the finer resolution, so the answer holds however the sheet is
  // turned. A side of 792 points at 300 makes 3300 dots and passes; 1000 points make about 4167
  // and fail. At 72 the limit is 4095 points, tighter than the 14400 above.
  const double side = std::max(f.paperWidth, f.paperHeight);
  return side * std::max(f.hRes, f.vRes) / 72 <= kMaxDots;
}

// Page numbers have no upper bound here, which lets kPMPrintAllPages through as a last page.
bool ValidPrintSettings(const PrintSettingsData& s) {
  return Within(s.copies, 1, kMaxCopies) && s.firstPage >= 1 && s.lastPage >= 1 && s.jobName.size() <= kMaxJobName;
}

// Turns a format into the page as it is read: paper, margins and printable size in points, and the
// page rectangle in dots with its origin at the printable corner. EndPageOf moves by the margins
// to put that corner in place on the sheet.
PageGeometry GeometryOf(const PageFormatData& f) {
  double width = f.paperWidth, height = f.paperHeight;
  double top = f.marginTop, left = f.marginLeft, bottom = f.marginBottom, right = f.marginRight;
  // The sheet turned a quarter (landscape), a half (reverse portrait) or three quarters; its margins
  // turn with it.
  switch (f.orientation) {
    case kPMLandscape:
      std::swap(width, height);
      // The sheet's right margin ends up on top. A 612 by 792 sheet with margins top 36, left 18,
      // bottom 54, right 72 becomes 792 by 612 with top 72, left 36, bottom 18, right 54, leaving
      // 702 by 522 to print on.
      std::tie(top, left, bottom, right) = std::make_tuple(f.marginRight, f.marginTop, f.marginLeft, f.marginBottom);
      break;
    case kPMReversePortrait:
      // Opposite margins trade places; width and height stay.
      std::tie(top, left, bottom, right) = std::make_tuple(f.marginBottom, f.marginRight, f.marginTop, f.marginLeft);
      break;
    case kPMReverseLandscape:
      std::swap(width, height);
      // The other way round from landscape: the sheet's left margin ends up on top.
      std::tie(top, left, bottom, right) = std::make_tuple(f.marginLeft, f.marginBottom, f.marginRight, f.marginTop);
      break;
    default: break;
  }
  PageGeometry g;
  g.paperWidth = width;
  g.paperHeight = height;
  g.marginTop = top;
  g.marginLeft = left;
  g.pageWidth = width - left - right;
  g.pageHeight = height - top - bottom;
  g.hRes = f.hRes;
  g.vRes = f.vRes;
  // Rect goes top, left, bottom, right, so the height with the vertical resolution comes before
  // the width with the horizontal one.
  g.pageRect = Rect{0, 0, Dots(g.pageHeight, f.vRes), Dots(g.pageWidth, f.hRes)};
  return g;
}

std::string JobNameOf(const PrintSettingsData& settings) {
  return settings.jobName.empty() ? std::string("Untitled") : settings.jobName;
}

// Ignores reference counts: every outstanding reference is stale afterwards. Documents are
// discarded by hand because destroying a PrintObject does not close an open page or remove the
// temporary file.
void ForgetObjects() {
  for (auto& [token, object] : objects) {
    DiscardDocument(object->document);
    ArenaFree(const_cast<void*>(token));
  }
  objects.clear();
}

}  // namespace macshim::printing

using namespace macshim;
using namespace macshim::printing;

// ---- Objects ----

OSStatus PMRetain(PMObject object) {
  // Works on any kind of object, so it searches the table directly instead of through Find.
  auto found = objects.find(object);
  if (found == objects.end()) return kPMInvalidParameter;
  ++found->second->references;
  return noErr;
}

// The last release of a session drops a document it still has open.
OSStatus PMRelease(PMObject object) {
  auto found = objects.find(object);
  if (found == objects.end()) return kPMInvalidParameter;
  if (--found->second->references > 0) return noErr;
  // Must come before the erase: the destructor leaves an open document's port and temporary file
  // alone. Objects without a document pass through untouched.
  DiscardDocument(found->second->document);
  ArenaFree(const_cast<void*>(found->first));
  // The entry has to go along with its block; otherwise a later block at the same address would
  // collide with the old object. It goes last because the line above still reads its key.
  objects.erase(found);
  return noErr;
}

OSStatus PMCreateSession(GuestPtr<OpaquePMPrintSession>* printSession) {
  return Create(ObjectKind::Session, printSession);
}
OSStatus PMCreatePageFormat(GuestPtr<OpaquePMPageFormat>* pageFormat) {
  return Create(ObjectKind::PageFormat, pageFormat);
}
OSStatus PMCreatePrintSettings(GuestPtr<OpaquePMPrintSettings>* printSettings) {
  return Create(ObjectKind::PrintSettings, printSettings);
}

OSStatus PMSessionDefaultPageFormat(PMPrintSession printSession, PMPageFormat pageFormat) {
  if (!Find(printSession, ObjectKind::Session)) return kPMInvalidPrintSession;
  PrintObject* format = Find(pageFormat, ObjectKind::PageFormat);
  if (!format) return kPMInvalidPageFormat;
  format->format = PageFormatData();
  return noErr;
}

OSStatus PMSessionValidatePageFormat(PMPrintSession printSession, PMPageFormat pageFormat, Boolean* result) {
  if (!Find(printSession, ObjectKind::Session)) return kPMInvalidPrintSession;
  PrintObject* format = Find(pageFormat, ObjectKind::PageFormat);
  if (!format) return kPMInvalidPageFormat;
  // Kept to tell the caller whether the repair changed anything. `result` may be nil; the repair
  // happens all the same.
  const PageFormatData before = format->format;
  FixPageFormat(format->format);
  if (result) *result = !(before == format->format);
  return noErr;
}

OSStatus PMSessionDefaultPrintSettings(PMPrintSession printSession, PMPrintSettings printSettings) {
  if (!Find(printSession, ObjectKind::Session)) return kPMInvalidPrintSession;
  PrintObject* settings = Find(printSettings, ObjectKind::PrintSettings);
  if (!settings) return kPMInvalidPrintSettings;
  settings->settings = PrintSettingsData();
  return noErr;
}

OSStatus PMSessionValidatePrintSettings(PMPrintSession printSession, PMPrintSettings printSettings, Boolean* result) {
  if (!Find(printSession, ObjectKind::Session)) return kPMInvalidPrintSession;
  PrintObject* settings = Find(printSettings, ObjectKind::PrintSettings);
  if (!settings) return kPMInvalidPrintSettings;
  const PrintSettingsData before = settings->settings;
  FixPrintSettings(settings->settings);
  if (result) *result = !(before == settings->settings);
  return noErr;
}

OSStatus PMSessionError(PMPrintSession printSession) {
  PrintObject* session = Find(printSession, ObjectKind::Session);
  return session ? session->sessionError : kPMInvalidPrintSession;
}

OSStatus PMSessionSetError(PMPrintSession printSession, OSStatus printError) {
  PrintObject* session = Find(printSession, ObjectKind::Session);
  if (!session) return kPMInvalidPrintSession;
  // The value stays until it is set again. PMSessionEndDocument drops the document if it finds
  // anything but noErr here, so storing noErr clears the way.
  session->sessionError = printError;
  return noErr;
}

// ---- Old-style print records ----

OSStatus PMSessionMakeOldPrintRecord(PMPrintSession printSession, PMPrintSettings printSettings,
                                     PMPageFormat pageFormat, GuestHandle* printRecordHandle) {
  if (!Find(printSession, ObjectKind::Session)) return kPMInvalidPrintSession;
  PrintObject* settings = Find(printSettings, ObjectKind::PrintSettings);
  if (!settings) return kPMInvalidPrintSettings;
  PrintObject* format = Find(pageFormat, ObjectKind::PageFormat);
  if (!format) return kPMInvalidPageFormat;
  if (!printRecordHandle) return kPMInvalidParameter;
  const PageFormatData& f = format->format;
  const PrintSettingsData& s = settings->settings;
  const PageGeometry g = GeometryOf(f);
  // Cleared first, so the fields not set below go out as zero.
  TPrint record{};
  record.iPrVersion = 3;
  record.prInfo.iVRes = SInt16(std::lround(f.vRes));
  record.prInfo.iHRes = SInt16(std::lround(f.hRes));
  record.prInfo.rPage = g.pageRect;
  // The page starts at 0,0, so the paper around it starts at negative coordinates. With a 36-point
  // top margin on a 792-point sheet at 300, the paper runs from -150 to 3150.
  record.rPaper = Rect{SInt16(-Dots(g.marginTop, f.vRes)), SInt16(-Dots(g.marginLeft, f.hRes)),
                       Dots(g.paperHeight - g.marginTop, f.vRes), Dots(g.paperWidth - g.marginLeft, f.hRes)};
  record.prInfoPT = record.prInfo;
  // Capped before narrowing to 16 bits. A last page of iPrPgMax is read back as all pages by
  // PMSessionConvertOldPrintRecord.
  record.prJob.iFstPage = SInt16(std::min<UInt32>(s.firstPage, iPrPgMax));
  record.prJob.iLstPage = SInt16(std::min<UInt32>(s.lastPage, iPrPgMax));
  record.prJob.iCopies = SInt16(s.copies);
  std::vector<uint8_t> bytes(sizeof record);
  std::memcpy(bytes.data(), &record, sizeof record);
  return HandOver(bytes, printRecordHandle);
}

// The record comes from the object code or a document: every value is checked, and a record whose
// sheet cannot be printed on is refused whole.
OSStatus PMSessionConvertOldPrintRecord(PMPrintSession printSession, Handle printRecordHandle,
                                        GuestPtr<OpaquePMPrintSettings>* printSettings,
                                        GuestPtr<OpaquePMPageFormat>* pageFormat) {
  if (!Find(printSession, ObjectKind::Session)) return kPMInvalidPrintSession;
  if (!printSettings || !pageFormat) return kPMInvalidParameter;
  std::vector<uint8_t> bytes;
  // A longer handle is accepted; only the leading TPrint is used.
  if (!HandleBytes(printRecordHandle, &bytes) || bytes.size() < sizeof(TPrint)) return kPMInvalidParameter;
  TPrint record;
  std::memcpy(&record, bytes.data(), sizeof record);
  const TPrInfo& info = record.prInfo;
  // Wider than the range a page format accepts, because here the resolution is first of all a
  // divisor for turning dots into points. Zero and negative values must stop here.
  if (!Within(info.iVRes, 1, 2400) || !Within(info.iHRes, 1, 2400)) return kPMInvalidParameter;
  const Rect& page = info.rPage;
  const Rect& paper = record.rPaper;
  // The page must have an area and lie within the paper, so none of the margins worked out below
  // is negative.
  if (page.right <= page.left || page.bottom <= page.top || paper.left > page.left || paper.top > page.top ||
      paper.right < page.right || paper.bottom < page.bottom)
    return kPMInvalidParameter;
  const double h = 72.0 / info.iHRes, v = 72.0 / info.iVRes;
  PageFormatData f;
  // A resolution the port cannot use is replaced by 72 while the sheet keeps its real size. At
  // 600, a paper 5100 dots wide is still 612 points.
  f.hRes = ValidResolution(info.iHRes) ? info.iHRes : 72;
  f.vRes = ValidResolution(info.iVRes) ? info.iVRes : 72;
  const double width = (paper.right - paper.left) * h, height = (paper.bottom - paper.top) * v;
  const double top = (page.top - paper.top) * v, left = (page.left - paper.left) * h;
  const double bottom = (paper.bottom - page.bottom) * v, right = (paper.right - page.right) * h;
  // The record knows the orientation only from its sheet's shape.
  if (width > height) {
    f.orientation = kPMLandscape;
    f.paperWidth = height;
    f.paperHeight = width;
    // Undoes the landscape case of GeometryOf, since the record holds the turned sheet and the
    // format the unturned one. The two assignments have to be changed together.
    std::tie(f.marginRight, f.marginTop, f.marginLeft, f.marginBottom) = std::make_tuple(top, left, bottom, right);
  } else {
    // A square sheet counts as portrait. The reversed orientations come back as their plain
    // counterparts.
    f.paperWidth = width;
    f.paperHeight = height;
    std::tie(f.marginTop, f.marginLeft, f.marginBottom, f.marginRight) = std::make_tuple(top, left, bottom, right);
  }
  // Everything is checked before the first object is made, so a refused record leaves both outputs
  // untouched.
  if (!ValidPageFormat(f)) return kPMInvalidParameter;
  PrintSettingsData s;
  const TPrJob& job = record.prJob;
  s.copies = UInt32(std::clamp<int>(job.iCopies, 1, int(kMaxCopies)));
  s.firstPage = UInt32(std::max<int>(job.iFstPage, 1));
  // Anything from iPrPgMax up, or below 1, means no last page was set.
  s.lastPage = job.iLstPage >= iPrPgMax || job.iLstPage < 1 ? kPMPrintAllPages : UInt32(job.iLstPage);

  PrintObject* settings = nullptr;
  PrintObject* format = nullptr;
  if (OSStatus made = Create(ObjectKind::PrintSettings, printSettings, &settings); made != noErr) return made;
  if (OSStatus made = Create(ObjectKind::PageFormat, pageFormat, &format); made != noErr) {
    // The caller gets both objects or neither: the settings already made are released and their
    // reference cleared.
    PMRelease(printSettings->get());
    *printSettings = nullptr;
    return made;
  }
  settings->settings = s;
  format->format = f;
  return noErr;
}

// ---- Flattening ----

OSStatus PMFlattenPageFormat(PMPageFormat pageFormat, GuestHandle* flatFormat) {
  PrintObject* format = Find(pageFormat, ObjectKind::PageFormat);
  if (!format) return kPMInvalidPageFormat;
  if (!flatFormat) return kPMInvalidParameter;
  const PageFormatData& f = format->format;
  Out out;
  // The order and widths from here on are the format itself. PMUnflattenPageFormat reads them in
  // the same order, so a change needs both functions, the size constant and the version.
  out.Raw(kPageFormatTag, 4);
  out.U16(kFlatVersion);
  for (double d : {f.paperWidth, f.paperHeight, f.marginTop, f.marginLeft, f.marginBottom, f.marginRight}) out.F64(d);
  out.U16(f.orientation);
  out.U8(f.orientationLocked);
  // A filler byte, skipped on reading.
  out.U8(0);
  out.F64(f.hRes);
  out.F64(f.vRes);
  return HandOver(out.bytes, flatFormat);
}

OSStatus PMUnflattenPageFormat(Handle flatFormat, GuestPtr<OpaquePMPageFormat>* pageFormat) {
  if (!pageFormat) return kPMInvalidParameter;
  std::vector<uint8_t> bytes;
  if (!HandleBytes(flatFormat, &bytes)) return kPMInvalidParameter;
  In in{bytes.data(), bytes.size()};
  // This single length check covers all the fixed reads below. It also comes before the tag
  // comparison, which needs four bytes. Bytes beyond the fixed size are ignored.
  if (!in.Has(kFlatPageFormatSize) || std::memcmp(bytes.data(), kPageFormatTag, 4) != 0) return kPMInvalidPageFormat;
  in.at = 4;
  if (in.U16() != kFlatVersion) return kPMInvalidPageFormat;
  PageFormatData f;
  for (double* d : {&f.paperWidth, &f.paperHeight, &f.marginTop, &f.marginLeft, &f.marginBottom, &f.marginRight})
    *d = in.F64();
  f.orientation = in.U16();
  const uint8_t locked = in.U8();
  in.U8();
  f.orientationLocked = locked != 0;
  f.hRes = in.F64();
  f.vRes = in.F64();
  // The lock must be exactly 0 or 1. The doubles can hold any bit pattern, NaN included, and
  // ValidPageFormat refuses those. No object is made before this passes.
  if (locked > 1 || !ValidPageFormat(f)) return kPMInvalidPageFormat;
  PrintObject* format = nullptr;
  if (OSStatus made = Create(ObjectKind::PageFormat, pageFormat, &format); made != noErr) return made;
  format->format = f;
  return noErr;
}

OSStatus PMFlattenPrintSettings(PMPrintSettings printSettings, GuestHandle* flatSettings) {
  PrintObject* settings = Find(printSettings, ObjectKind::PrintSettings);
  if (!settings) return kPMInvalidPrintSettings;
  if (!flatSettings) return kPMInvalidParameter;
  // The output file is kept on the object beside these settings, so it is not flattened.
  const PrintSettingsData& s = settings->settings;
  Out out;
  out.Raw(kPrintSettingsTag, 4);
  out.U16(kFlatVersion);
  out.U32(s.copies);
  out.U32(s.firstPage);
  out.U32(s.lastPage);
  // One bit for each lock: copies 1, first page 2, last page 4. Copies and last page locked
  // together give 5.
  out.U8(uint8_t(s.copiesLocked | s.firstPageLocked << 1 | s.lastPageLocked << 2));
  out.U8(0);
  out.U16(uint16_t(s.jobName.size()));
  out.Raw(s.jobName.data(), s.jobName.size());
  return HandOver(out.bytes, flatSettings);
}

OSStatus PMUnflattenPrintSettings(Handle flatSettings, GuestPtr<OpaquePMPrintSettings>* printSettings) {
  if (!printSettings) return kPMInvalidParameter;
  std::vector<uint8_t> bytes;
  if (!HandleBytes(flatSettings, &bytes)) return kPMInvalidParameter;
  In in{bytes.data(), bytes.size()};
  // Covers only the 22 fixed bytes; the name has a length of its own and is checked once that is
  // known.
  if (!in.Has(kFlatSettingsHeader) || std::memcmp(bytes.data(), kPrintSettingsTag, 4) != 0) return kPMInvalidPrintSettings;
  in.at = 4;
  if (in.U16() != kFlatVersion) return kPMInvalidPrintSettings;
  PrintSettingsData s;
  s.copies = in.U32();
  s.firstPage = in.U32();
  s.lastPage = in.U32();
  const uint8_t locks = in.U8();
  in.U8();
  const uint16_t nameLength = in.U16();
  // By now the header has been read, so Has measures what is left for the name. Bits above the
  // three known locks are refused.
  if (locks > 7 || nameLength > kMaxJobName || !in.Has(nameLength)) return kPMInvalidPrintSettings;
  s.copiesLocked = locks & 1;
  s.firstPageLocked = locks & 2;
  s.lastPageLocked = locks & 4;
  // Taken by length, so a zero byte inside the name does not end it.
  s.jobName.assign(reinterpret_cast<const char*>(bytes.data() + in.at), nameLength);
  if (!ValidPrintSettings(s)) return kPMInvalidPrintSettings;
  PrintObject* settings = nullptr;
  if (OSStatus made = Create(ObjectKind::PrintSettings, printSettings, &settings); made != noErr) return made;
  settings->settings = s;
  return noErr;
}

// ---- Page format ----

namespace {

// The checks shared by the three rectangle calls. `make` is a plain function pointer, so the
// lambdas passed in cannot capture anything.
OSStatus WriteRect(PMPageFormat pageFormat, PMRect* out, PMRect (*make)(const PageFormatData&)) {
  PrintObject* format = Find(pageFormat, ObjectKind::PageFormat);
  if (!format) return kPMInvalidPageFormat;
  if (!out) return kPMInvalidParameter;
  *out = make(format->format);
  return noErr;
}

}  // namespace

// The turned paper in dots, relative to the page's corner. The values stay fractional, unlike the
// rounded rectangles of GeometryOf and the old record.
OSStatus PMGetAdjustedPaperRect(PMPageFormat pageFormat, PMRect* paperRect) {
  return WriteRect(pageFormat, paperRect, [](const PageFormatData& f) {
    const PageGeometry g = GeometryOf(f);
    const double h = f.hRes / 72, v = f.vRes / 72;
    return PMRect{-g.marginTop * v, -g.marginLeft * h, (g.paperHeight - g.marginTop) * v,
                  (g.paperWidth - g.marginLeft) * h};
  });
}

OSStatus PMGetAdjustedPageRect(PMPageFormat pageFormat, PMRect* pageRect) {
  return WriteRect(pageFormat, pageRect, [](const PageFormatData& f) {
    const PageGeometry g = GeometryOf(f);
    return PMRect{0, 0, g.pageHeight * f.vRes / 72, g.pageWidth * f.hRes / 72};
  });
}

// In points and for the unturned sheet: neither the resolution nor the orientation plays a part.
OSStatus PMGetUnadjustedPaperRect(PMPageFormat pageFormat, PMRect* paperRect) {
  return WriteRect(pageFormat, paperRect, [](const PageFormatData& f) {
    return PMRect{-f.marginTop, -f.marginLeft, f.paperHeight - f.marginTop, f.paperWidth - f.marginLeft};
  });
}

OSStatus PMGetOrientation(PMPageFormat pageFormat, PMOrientation* orientation) {
  PrintObject* format = Find(pageFormat, ObjectKind::PageFormat);
  if (!format) return kPMInvalidPageFormat;
  if (!orientation) return kPMInvalidParameter;
  *orientation = format->format.orientation;
  return noErr;
}

OSStatus PMSetOrientation(PMPageFormat pageFormat, PMOrientation orientation, Boolean lock) {
  PrintObject* format = Find(pageFormat, ObjectKind::PageFormat);
  if (!format) return kPMInvalidPageFormat;
  if (orientation < kPMPortrait || orientation > kPMReverseLandscape) return kPMValueOutOfRange;
  // A lock binds only the dialog. This call replaces a locked orientation too, and sets or clears
  // the lock anew each time.
  format->format.orientation = orientation;
  format->format.orientationLocked = lock != 0;
  return noErr;
}

OSStatus PMGetResolution(PMPageFormat pageFormat, PMResolution* resolution) {
  PrintObject* format = Find(pageFormat, ObjectKind::PageFormat);
  if (!format) return kPMInvalidPageFormat;
  if (!resolution) return kPMInvalidParameter;
  *resolution = PMResolution{format->format.hRes, format->format.vRes};
  return noErr;
}

OSStatus PMSetResolution(PMPageFormat pageFormat, const PMResolution* resolution) {
  PrintObject* format = Find(pageFormat, ObjectKind::PageFormat);
  if (!format) return kPMInvalidPageFormat;
  if (!resolution) return kPMInvalidParameter;
  // Tried on a copy, so a refused resolution leaves the format unchanged. The whole format is
  // tested because the paper limits the resolution: 300 suits a 792-point side but not one of
  // 1000.
  PageFormatData f = format->format;
  f.hRes = resolution->hRes;
  f.vRes = resolution->vRes;
  if (!ValidPageFormat(f)) return kPMValueOutOfRange;
  format->format = f;
  return noErr;
}

// ---- Print settings ----

namespace {

// The member pointer picks the field, so the three getters share one set of checks.
OSStatus GetValue(PMPrintSettings printSettings, UInt32* out, UInt32 PrintSettingsData::*field) {
  PrintObject* settings = Find(printSettings, ObjectKind::PrintSettings);
  if (!settings) return kPMInvalidPrintSettings;
  if (!out) return kPMInvalidParameter;
  *out = settings->settings.*field;
  return noErr;
}

OSStatus SetValue(PMPrintSettings printSettings, UInt32 value, Boolean lock, UInt32 PrintSettingsData::*field,
                  bool PrintSettingsData::*locked, UInt32 highest) {
  PrintObject* settings = Find(printSettings, ObjectKind::PrintSettings);
  if (!settings) return kPMInvalidPrintSettings;
  // Value and lock are stored together or not at all. As in PMSetOrientation, an earlier lock does
  // not stop the change.
  if (value < 1 || value > highest) return kPMValueOutOfRange;
  settings->settings.*field = value;
  settings->settings.*locked = lock != 0;
  return noErr;
}

}  // namespace

OSStatus PMGetCopies(PMPrintSettings printSettings, UInt32* copies) {
  return GetValue(printSettings, copies, &PrintSettingsData::copies);
}
OSStatus PMSetCopies(PMPrintSettings printSettings, UInt32 copies, Boolean lock) {
  return SetValue(printSettings, copies, lock, &PrintSettingsData::copies, &PrintSettingsData::copiesLocked,
                  kMaxCopies);
}
OSStatus PMGetFirstPage(PMPrintSettings printSettings, UInt32* first) {
  return GetValue(printSettings, first, &PrintSettingsData::firstPage);
}
OSStatus PMSetFirstPage(PMPrintSettings printSettings, UInt32 first, Boolean lock) {
  return SetValue(printSettings, first, lock, &PrintSettingsData::firstPage, &PrintSettingsData::firstPageLocked,
                  kPMPrintAllPages);
}
OSStatus PMGetLastPage(PMPrintSettings printSettings, UInt32* last) {
  return GetValue(printSettings, last, &PrintSettingsData::lastPage);
}
OSStatus PMSetLastPage(PMPrintSettings printSettings, UInt32 last, Boolean lock) {
  // kPMPrintAllPages is itself allowed, and so is the way back to printing to the end.
  return SetValue(printSettings, last, lock, &PrintSettingsData::lastPage, &PrintSettingsData::lastPageLocked,
                  kPMPrintAllPages);
}

namespace macshim {

OSStatus SetPrintSettingsOutputFile(PMPrintSettings printSettings, const std::string& path) {
  PrintObject* settings = Find(printSettings, ObjectKind::PrintSettings);
  if (!settings) return kPMInvalidPrintSettings;
  // PMSessionBeginDocument reads this once, so a later change does not move a document already
  // begun. An empty path leaves the choice to SetPrintOutput.
  settings->outputFile = path;
  return noErr;
}

OSStatus SetPrintSettingsJobName(PMPrintSettings printSettings, const std::string& name) {
  PrintObject* settings = Find(printSettings, ObjectKind::PrintSettings);
  if (!settings) return kPMInvalidPrintSettings;
  // A name that is too long is refused here, where FixPrintSettings would cut it. An empty one is
  // accepted and replaced by JobNameOf when used.
  if (name.size() > kMaxJobName) return kPMValueOutOfRange;
  settings->settings.jobName = name;
  return noErr;
}

// Points into the live object: later changes show through it, and it must not be kept past the
// object's last release. PrintSettingsContents works the same way.
const PageFormatData* PageFormatContents(PMPageFormat pageFormat) {
  PrintObject* format = Find(pageFormat, ObjectKind::PageFormat);
  return format ? &format->format : nullptr;
}

const PrintSettingsData* PrintSettingsContents(PMPrintSettings printSettings) {
  PrintObject* settings = Find(printSettings, ObjectKind::PrintSettings);
  return settings ? &settings->settings : nullptr;
}

}  // namespace macshim
