// Metafile device contexts and the metafiles they make: each keeps its settings and the pixels drawn
// into it, which stand for the drawing a real metafile would record.
#include <cstring>
#include <map>

#include "win/gdi_internal.h"

namespace win {
namespace gdi {
namespace {

constexpr uintptr_t kFirstContext = 0x4DC000;
// What an open metafile context has gathered so far; closing the context moves it into a finished
// object.
struct Recording {
  Kind kind;  // what closing makes
  MetafileFacts facts;
  std::vector<uint32_t> pixels;
};
// Open contexts only, by token. The tokens are keys made into handles, not addresses, and must not
// be dereferenced.
std::map<uintptr_t, Recording> recordings;
uintptr_t nextContext = kFirstContext;

Recording* FindRecording(HDC dc) {
  auto it = recordings.find(reinterpret_cast<uintptr_t>(dc));
  return it == recordings.end() ? nullptr : &it->second;
}

// Tokens count upward and are not reused when a context closes, so a closed handle finds nothing
// until a reset restarts the count.
HDC StartRecording(Kind kind, const MetafileFacts& facts) {
  const uintptr_t token = nextContext++;
  recordings[token] = Recording{kind, facts, {}};
  return reinterpret_cast<HDC>(token);
}

// Closing with the wrong kind returns null and leaves the recording open, so CloseMetaFile cannot
// finish a context from CreateEnhMetaFileA. The erase must come after the facts and pixels are
// taken, because rec points into the map.
void* FinishRecording(HDC dc, Kind kind) {
  Recording* rec = FindRecording(dc);
  if (!rec || rec->kind != kind) return nullptr;
  auto object = std::make_unique<Object>();
  object->kind = kind;
  object->facts = rec->facts;
  object->pixels = std::move(rec->pixels);
  recordings.erase(reinterpret_cast<uintptr_t>(dc));
  return Add(std::move(object));
}

// Empty both for an unknown handle and for a metafile closed before anything was drawn into it.
std::vector<uint8_t> PixelsOf(const void* token, Kind kind) {
  const Object* object = Find(token, kind);
  if (!object || object->pixels.empty()) return {};
  return PixelsToDib(object->pixels.data(), object->facts.width, object->facts.height);
}

BOOL Delete(const void* token, Kind kind) {
  if (!Find(token, kind)) return FALSE;
  Remove(token);
  return TRUE;
}

// On failure the caller's facts stay untouched.
bool Describe(const void* token, Kind kind, MetafileFacts* facts) {
  const Object* object = Find(token, kind);
  if (!object) return false;
  *facts = object->facts;
  return true;
}

}  // namespace

// Numbering restarts, so a context handle kept from before the reset may name a new context
// afterwards.
void ResetMetafileContexts() {
  recordings.clear();
  nextContext = kFirstContext;
}

}  // namespace gdi

bool IsMetafileDC(HDC dc) { return gdi::FindRecording(dc) != nullptr; }

// Each call replaces the whole picture instead of adding to it, so the last draw decides pixels
// and size. The stride counts pixels, not bytes: with width 3 and stride 4, row 2 is read from
// source pixel 8 and stored at pixel 6.
bool DrawIntoMetafile(HDC dc, const uint32_t* pixels, int width, int height, int stride) {
  gdi::Recording* rec = gdi::FindRecording(dc);
  if (!rec || !pixels || width <= 0 || height <= 0 || stride < width) return false;
  // Widening before the multiplication matters: 50000 by 50000 would overflow an int.
  rec->pixels.resize(size_t(width) * size_t(height));
  for (int y = 0; y < height; ++y)
    std::memcpy(&rec->pixels[size_t(y) * size_t(width)], pixels + size_t(y) * size_t(stride), size_t(width) * 4);
  // The size must change together with the pixels, since PixelsOf later reads the buffer by these
  // two numbers.
  rec->facts.width = width;
  rec->facts.height = height;
  return true;
}

std::vector<uint8_t> EnhMetafileDib(HENHMETAFILE metafile) { return gdi::PixelsOf(metafile, gdi::Kind::EnhMetafile); }
std::vector<uint8_t> MetafileDib(HMETAFILE metafile) { return gdi::PixelsOf(metafile, gdi::Kind::Metafile); }
bool DescribeEnhMetafile(HENHMETAFILE metafile, MetafileFacts* facts) {
  return gdi::Describe(metafile, gdi::Kind::EnhMetafile, facts);
}
bool DescribeMetafile(HMETAFILE metafile, MetafileFacts* facts) {
  return gdi::Describe(metafile, gdi::Kind::Metafile, facts);
}

}  // namespace win

using namespace win;
using win::gdi::Kind;

// The reference context and the description are ignored; without bounds the facts keep their
// default ones.
HDC CreateEnhMetaFileA(HDC, LPCSTR file, const RECT* bounds, LPCSTR) {
  if (file) return nullptr;  // memory metafiles only
  MetafileFacts facts;
  if (bounds) facts.bounds = *bounds;
  return gdi::StartRecording(Kind::EnhMetafile, facts);
}

HENHMETAFILE CloseEnhMetaFile(HDC dc) { return static_cast<HENHMETAFILE>(gdi::FinishRecording(dc, Kind::EnhMetafile)); }

BOOL DeleteEnhMetaFile(HENHMETAFILE metafile) { return gdi::Delete(metafile, Kind::EnhMetafile); }

HDC CreateMetaFileA(LPCSTR file) {
  if (file) return nullptr;
  MetafileFacts facts;
  facts.mapMode = MM_TEXT;
  return gdi::StartRecording(Kind::Metafile, facts);
}

HMETAFILE CloseMetaFile(HDC dc) { return static_cast<HMETAFILE>(gdi::FinishRecording(dc, Kind::Metafile)); }

BOOL DeleteMetaFile(HMETAFILE metafile) { return gdi::Delete(metafile, Kind::Metafile); }

int SetMapMode(HDC dc, int mode) {
  gdi::Recording* rec = gdi::FindRecording(dc);
  if (!rec) return 0;
  // A mode of 0 means none was set and is reported as MM_TEXT, because a return of 0 tells the
  // caller that the context is unknown.
  const int old = rec->facts.mapMode ? rec->facts.mapMode : MM_TEXT;
  rec->facts.mapMode = mode;
  return old;
}

// Works on open metafile contexts only; any other handle gives FALSE. The old origin is handed out
// before it is overwritten.
BOOL SetWindowOrgEx(HDC dc, int x, int y, POINT* previous) {
  gdi::Recording* rec = gdi::FindRecording(dc);
  if (!rec) return FALSE;
  if (previous) *previous = rec->facts.windowOrg;
  rec->facts.windowOrg = POINT{x, y};
  return TRUE;
}

BOOL SetWindowExtEx(HDC dc, int x, int y, SIZE* previous) {
  gdi::Recording* rec = gdi::FindRecording(dc);
  if (!rec) return FALSE;
  if (previous) *previous = rec->facts.windowExt;
  rec->facts.windowExt = SIZE{x, y};
  return TRUE;
}
