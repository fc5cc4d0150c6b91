// Embedded pictures: a page of 100 picture embeds (a 200 x 150 picture each) painted by the engine, and
// the same 100 embeds drawn one by one, against 100 DrawPicture calls of the same picture at the same
// places on the same port in the same run. The embed layer adds no copy of the picture per draw, so the
// page stays within 1.5 times the plain calls.
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "engine_bench_support.h"
#include "fair_timing.h"
#include "macshim/memory/Memory.h"
#include "macshim/quickdraw/Screen.h"
#include "textengine/drawing/painting.h"
#include "textengine/editing/insertion.h"
#include "textengine/files/embeds.h"
#include "textengine/styles/style_runs.h"

using namespace textengine;
using bench::CpuSecondsOf;

namespace {

constexpr int kEmbeds = 100, kRuns = 7;
constexpr int16_t kWidth = 200, kHeight = 150, kPageWidth = 2100, kPageHeight = 2000;

// A picture of coloured rectangles, ovals and lines over its whole frame (and nothing outside it).
PicHandle MakePicture() {
  const Rect frame{0, 0, kHeight, kWidth};
  PicHandle pic = OpenPicture(&frame);
  for (int i = 0; i < 10; i++) {
    const RGBColor color{uint16_t(i * 6000), uint16_t(65535 - i * 6000), uint16_t(i * 3000)};
    RGBForeColor(&color);
    const Rect r{int16_t(i * 11), int16_t(i * 14), int16_t(i * 11 + 40), int16_t(i * 14 + 60)};
    PaintRect(&r);
    PaintOval(&r);
    MoveTo(0, int16_t(i * 15));
    MacLineTo(kWidth - 1, int16_t(kHeight - 1 - i * 15));
  }
  ClosePicture();
  return pic;
}

}  // namespace

int main() {
  StylerGlobals* globals = StartEngine();
  MemoryGlobals* mem = globals->mem_globals.get();
  static GuestPtr<CGrafPort> world;
  const Rect bounds{0, 0, kPageHeight, kPageWidth};
  NewGWorld(&world, 32, &bounds, nullptr, nullptr, 0);
  MacSetPort(reinterpret_cast<GrafPtr>(world.get()));
  sxInitEmbedProcs(globals, nullptr, nullptr);
  const Rectangle area{0, 0, kPageHeight, kPageWidth};
  StylerRef ref = sxNew(globals, 0, sxRectToShape(mem, &area), sxRectToShape(mem, &area), nullptr, 0);

  PicHandle picture = MakePicture();
  for (int i = 0; i < kEmbeds; i++) {
    Handle copy = reinterpret_cast<Handle>(picture);
    HandToHand(&copy);
    sxInsertEmbed(ref, sxCreateEmbed(mem, 8, copy, 0, 0x00100000, 0, 0, 0), -1, 0, nullptr, 0, 0);
  }
  StylerDocument* doc = UseDocument(ref);
  sxPaintDocument(doc, nullptr, 0, -1, nullptr, nullptr, kDrawOpaque, 0);  // lays the page out once

  // Where the page put each embed, for the plain calls and the single draws.
  std::vector<Rect> places;
  const int per_line = kPageWidth / (kWidth + 2);
  for (int i = 0; i < kEmbeds; i++) {
    const int16_t h = int16_t((i % per_line) * (kWidth + 2) + 1), v = int16_t((i / per_line) * (kHeight + 2) + 1);
    places.push_back(Rect{v, h, int16_t(v + kHeight), int16_t(h + kWidth)});
  }

  std::vector<MemoryRef> embeds;
  for (int i = 0; i < kEmbeds; i++) embeds.push_back(sxStyleAtOffset(doc, 2 * i)->embed_ref.get());
  for (int i = 0; i < kEmbeds; i++) UnuseMemory(doc->styles.get());
  // Both sides must really draw: the pixels each leaves that are not white.
  auto inked = [&] {
    const PixMap* map = GetGWorldPixMap(world.get())->get();
    const int32_t row = (map->rowBytes & 0x3FFF) / 4;
    const uint32_t* p = reinterpret_cast<const uint32_t*>(map->baseAddr.get());
    long n = 0;
    for (int v = 0; v < kPageHeight; v++)
      for (int h = 0; h < kPageWidth; h++) n += (p[v * row + h] & 0xFFFFFF) != 0xFFFFFF;
    return n;
  };
  const Rect all{0, 0, kPageHeight, kPageWidth};
  EraseRect(&all);
  for (const Rect& r : places) DrawPicture(picture, &r);
  const long plain_ink = inked();
  EraseRect(&all);
  sxPaintDocument(doc, nullptr, 0, -1, nullptr, nullptr, kDrawOpaque, 0);
  const long page_ink = inked();
  if (const char* path = std::getenv("EMBED_BENCH_PNG")) macshim::WritePortPng(reinterpret_cast<GrafPtr>(world.get()), path);
  EraseRect(&all);
  for (int i = 0; i < kEmbeds; i++) {
    Rectangle frame;
    RectToRectangle(&places[size_t(i)], &frame);
    EmbedRecord* e = static_cast<EmbedRecord*>(UseMemory(embeds[size_t(i)]));
    sxDrawEmbed(doc, e, &frame, 0, 0);
    UnuseMemory(embeds[size_t(i)]);
  }
  const long single_ink = inked();


  std::printf("pixels inked: page %ld, one by one %ld, plain calls %ld\n", page_ink, single_ink, plain_ink);

  double page = 1e30, single = 1e30, plain = 1e30;
  for (int run = 0; run < kRuns; run++) {
    plain = bench::Best(plain, CpuSecondsOf([&] {
      for (const Rect& r : places) DrawPicture(picture, &r);
    }));
    page = bench::Best(page, CpuSecondsOf([&] {
      sxPaintDocument(doc, nullptr, 0, -1, nullptr, nullptr, kDrawOpaque, 0);
    }));
    single = bench::Best(single, CpuSecondsOf([&] {
      for (int i = 0; i < kEmbeds; i++) {
        Rectangle frame;
        RectToRectangle(&places[size_t(i)], &frame);
        EmbedRecord* e = static_cast<EmbedRecord*>(UseMemory(embeds[size_t(i)]));
        sxDrawEmbed(doc, e, &frame, 0, 0);
        UnuseMemory(embeds[size_t(i)]);
      }
    }));
  }
  std::printf("100 picture embeds of 200 x 150: page painted %.2f ms, drawn one by one %.2f ms; "
              "100 DrawPicture calls %.2f ms; ratio page / plain %.2f, single / plain %.2f (goal: at most 1.5)  [%s]\n",
              page * 1e3, single * 1e3, plain * 1e3, page / plain, single / plain, bench::Load().c_str());
  UnuseDocument(ref);
  sxDispose(ref);
  KillPicture(picture);
  return 0;
}
