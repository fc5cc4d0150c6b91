// A printed page in vector form: the picture recorded on the printing port, played onto Cairo.
//
// The player keeps the state the recorder's stream sets (pen, patterns, colours, text, clip, origin)
// and turns each drawing opcode into a path filled with an ink. Every drawing happens in the port's
// local coordinates at the time it was made: the origin opcodes move the page under them, and the clip
// region, kept in local coordinates, moves with the origin as the port's clip does. Shapes follow the
// pixel rules of the drawing calls: a frame lies inside its shape as wide and high as the pen, a line
// is the pen's rectangle dragged from one end to the other, patterns align to the local origin.
//
// Everything is drawn into a recording surface first; only a page played to its end is painted onto
// the document, so a page that needs its pixels after all leaves no half-drawn vector page behind.
#include "macshim/printing/PageRendering.h"

#include <cairo-ft.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <string>

#include "macshim/textutils/MacRoman.h"
#include "macshim/fonts/Fonts.h"
#include "macshim/fonts/Glyphs.h"
#include "macshim/fonts/QuickDrawText.h"
#include "macshim/quickdraw/PictureInterpreter.h"

namespace macshim::printing {
namespace {

using namespace macshim::qd;
using namespace macshim::qd::pict;

constexpr const char* kFontFolder = "/usr/share/fonts/truetype/";

// ---- Fonts: each font file opened once for the program's life, as the text calls do ----

struct CairoFaces {
  FT_Library library = nullptr;
  std::map<std::string, FT_Face> files;  // nil: not a font
  std::map<std::pair<std::string, unsigned>, cairo_font_face_t*> faces;
};

CairoFaces& Faces() {
  static CairoFaces faces;
  return faces;
}

// The file a font number draws with, as the text calls choose it: its own, else the system font's;
// empty for the built-in bitmap font.
std::string FontFile(SInt16 font) {
  const FontEntry* entry = FindFont(font);
  if (!entry) entry = FindFont(systemFont);
  if (!entry || entry->face.empty()) return std::string();
  return entry->face[0] == '/' ? entry->face : kFontFolder + entry->face;
}

FT_Face FreeTypeFace(const std::string& path) {
  CairoFaces& all = Faces();
  if (!all.library && FT_Init_FreeType(&all.library) != 0) return nullptr;
  auto found = all.files.find(path);
  if (found == all.files.end()) {
    FT_Face face = nullptr;
    if (FT_New_Face(all.library, path.c_str(), 0, &face) != 0 || !FT_IS_SCALABLE(face)) face = nullptr;
    found = all.files.emplace(path, face).first;
  }
  return found->second;
}

cairo_font_face_t* CairoFace(const std::string& path, unsigned synthesize) {
  CairoFaces& all = Faces();
  auto found = all.faces.find({path, synthesize});
  if (found != all.faces.end()) return found->second;
  FT_Face face = FreeTypeFace(path);
  cairo_font_face_t* cairoFace = nullptr;
  if (face) {
    cairoFace = cairo_ft_font_face_create_for_ft_face(face, 0);
    cairo_ft_font_face_set_synthesize(cairoFace, synthesize);
  }
  all.faces[{path, synthesize}] = cairoFace;
  return cairoFace;
}

// ---- Inks ----

enum class Action { Copy, Or, Xor, Bic, Hilite };
struct Reduced {
  Action action;
  bool flip;
};

// As the span filler reduces a mode.
Reduced Reduce(SInt16 mode) {
  if (mode == hilite) return {Action::Hilite, false};
  if (mode == grayishTextOr) return {Action::Or, false};
  if (mode < 0 || mode > notPatBic) return {Action::Copy, false};
  const Action actions[4] = {Action::Copy, Action::Or, Action::Xor, Action::Bic};
  return {actions[mode & 3], (mode & 4) != 0};
}

void SetColor(cairo_t* cr, uint32_t pixel) {
  cairo_set_source_rgb(cr, ((pixel >> 16) & 0xFF) / 255.0, ((pixel >> 8) & 0xFF) / 255.0, (pixel & 0xFF) / 255.0);
}

uint32_t Opaque(uint32_t pixel) { return 0xFF000000u | (pixel & kRgbMask); }

cairo_surface_t* NewImage(int width, int height) {
  cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  cairo_surface_flush(image);
  return image;
}

uint32_t* ImageRow(cairo_surface_t* image, int y) {
  return reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(image) + ptrdiff_t(y) * cairo_image_surface_get_stride(image));
}

// The source for an 8x8 pattern in two colours through a mode: false when the mode needs the pixels
// beneath (xor, hilite); *visible false when it leaves everything as it is.
bool SetInk(cairo_t* cr, Pattern pattern, uint32_t fore, uint32_t back, SInt16 mode, bool* visible) {
  const Reduced reduced = Reduce(mode);
  *visible = true;
  if (reduced.action == Action::Xor || reduced.action == Action::Hilite) return false;
  if (reduced.flip)
    for (uint8_t& row : pattern.pat) row = uint8_t(~row);
  bool all = true, none = true;
  for (uint8_t row : pattern.pat) {
    all = all && row == 0xFF;
    none = none && row == 0;
  }
  // Set bits take `set`, clear bits `clear` (0: left alone).
  uint32_t set = Opaque(fore), clear = Opaque(back);
  if (reduced.action == Action::Or) clear = 0;
  if (reduced.action == Action::Bic) {
    set = Opaque(back);
    clear = 0;
  }
  if (all || none) {
    const uint32_t colour = all ? set : clear;
    if (!colour) {
      *visible = false;
      return true;
    }
    SetColor(cr, colour);
    return true;
  }
  cairo_surface_t* image = NewImage(8, 8);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) ImageRow(image, y)[x] = (pattern.pat[y] >> (7 - x)) & 1 ? set : clear;
  cairo_surface_mark_dirty(image);
  cairo_pattern_t* tile = cairo_pattern_create_for_surface(image);
  cairo_pattern_set_extend(tile, CAIRO_EXTEND_REPEAT);
  cairo_pattern_set_filter(tile, CAIRO_FILTER_NEAREST);
  cairo_set_source(cr, tile);
  cairo_pattern_destroy(tile);
  cairo_surface_destroy(image);
  return true;
}

// ---- Paths ----

void EllipseArc(cairo_t* cr, double cx, double cy, double rx, double ry, double from, double to) {
  cairo_save(cr);
  cairo_translate(cr, cx, cy);
  cairo_scale(cr, rx, ry);
  cairo_arc(cr, 0, 0, 1, from, to);
  cairo_restore(cr);
}

double Radians(double degrees) { return degrees * M_PI / 180; }

// A rectangle whose corners are quarter ovals ow by oh (none: a rectangle; the whole: an oval).
void RoundedPath(cairo_t* cr, double left, double top, double right, double bottom, double ow, double oh) {
  const double w = right - left, h = bottom - top;
  if (w <= 0 || h <= 0) return;
  ow = std::min(ow, w);
  oh = std::min(oh, h);
  if (ow <= 0 || oh <= 0) {
    cairo_rectangle(cr, left, top, w, h);
    return;
  }
  const double rx = ow / 2, ry = oh / 2;
  cairo_new_sub_path(cr);
  EllipseArc(cr, right - rx, top + ry, rx, ry, -M_PI / 2, 0);
  EllipseArc(cr, right - rx, bottom - ry, rx, ry, 0, M_PI / 2);
  EllipseArc(cr, left + rx, bottom - ry, rx, ry, M_PI / 2, M_PI);
  EllipseArc(cr, left + rx, top + ry, rx, ry, M_PI, 3 * M_PI / 2);
  cairo_close_path(cr);
}

// The wedge of the oval in r from startAngle over arcAngle (degrees, 0 at twelve o'clock, clockwise).
void WedgePath(cairo_t* cr, double left, double top, double right, double bottom, int startAngle, int arcAngle) {
  if (right <= left || bottom <= top) return;
  if (arcAngle < 0) {
    startAngle += arcAngle;
    arcAngle = -arcAngle;
  }
  const double cx = (left + right) / 2, cy = (top + bottom) / 2, rx = (right - left) / 2, ry = (bottom - top) / 2;
  if (arcAngle >= 360) return RoundedPath(cr, left, top, right, bottom, right - left, bottom - top);
  cairo_move_to(cr, cx, cy);
  EllipseArc(cr, cx, cy, rx, ry, Radians(startAngle - 90), Radians(startAngle + arcAngle - 90));
  cairo_close_path(cr);
}

void RegionPath(cairo_t* cr, const BandRegion& region) {
  for (const Band& band : region.bands) {
    const int32_t* xs = region.Edges(band);
    for (uint32_t k = 0; k + 1 < band.count; k += 2)
      cairo_rectangle(cr, xs[k], band.top, xs[k + 1] - xs[k], band.bottom - band.top);
  }
}

struct Vertex {
  double x, y;
};
double Cross(Vertex o, Vertex a, Vertex b) { return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x); }

// The pen's rectangle dragged from one point to the other: the convex hull of its two places, always
// wound the same way, so that many of them in one path fill as their union.
void PenStrokePath(cairo_t* cr, Point from, Point to, Point pen) {
  if (pen.h <= 0 || pen.v <= 0) return;
  std::vector<Vertex> p;
  for (Point at : {from, to})
    for (int dx : {0, 1})
      for (int dy : {0, 1}) p.push_back({double(at.h + dx * pen.h), double(at.v + dy * pen.v)});
  std::sort(p.begin(), p.end(), [](Vertex a, Vertex b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
  std::vector<Vertex> hull(2 * p.size());
  size_t k = 0;
  for (size_t i = 0; i < p.size(); ++i) {
    while (k >= 2 && Cross(hull[k - 2], hull[k - 1], p[i]) <= 0) --k;
    hull[k++] = p[i];
  }
  for (size_t i = p.size() - 1, lower = k + 1; i-- > 0;) {
    while (k >= lower && Cross(hull[k - 2], hull[k - 1], p[i]) <= 0) --k;
    hull[k++] = p[i];
  }
  cairo_move_to(cr, hull[0].x, hull[0].y);
  for (size_t i = 1; i + 1 < k; ++i) cairo_line_to(cr, hull[i].x, hull[i].y);
  cairo_close_path(cr);
}

// ---- The player ----

// Version 2 only, as the printing port records; false at the first opcode that cannot be drawn in
// vector form or read.
class VectorPlayer : public Interpreter {
 public:
  VectorPlayer(cairo_t* cr, const std::vector<uint8_t>& bytes) : Interpreter(bytes, false), cr_(cr) {}

 private:
  cairo_t* cr_;
  Point origin_{0, 0};

  uint32_t Fore() const { return PixelOf(state_.fore); }
  uint32_t Back() const { return PixelOf(state_.back); }

  void OnOrigin(SInt16 dh, SInt16 dv) override {
    origin_.h = SInt16(origin_.h + dh);
    origin_.v = SInt16(origin_.v + dv);
  }

  // Runs `draw` in the port's local coordinates at this point of the stream, within its clip.
  template <class Draw>
  bool InPort(Draw draw) {
    cairo_save(cr_);
    cairo_translate(cr_, -origin_.h, -origin_.v);
    if (!(state_.clip == BandRegion::FromRect(kWideOpen))) {
      cairo_new_path(cr_);
      RegionPath(cr_, state_.clip);
      cairo_clip(cr_);
    }
    cairo_new_path(cr_);
    const bool drawn = draw();
    cairo_new_path(cr_);
    cairo_restore(cr_);
    return drawn;
  }

  // Fills the current path with the ink the verb draws with; false for inversion and the modes that
  // need the pixels beneath.
  bool FillWith(Verb verb, cairo_fill_rule_t rule) {
    bool visible = true, usable = true;
    switch (verb) {
      case Verb::Frame:
      case Verb::Paint: usable = SetInk(cr_, state_.pnPat, Fore(), Back(), state_.pnMode, &visible); break;
      case Verb::Erase: usable = SetInk(cr_, state_.bkPat, Fore(), Back(), patCopy, &visible); break;
      case Verb::Fill: usable = SetInk(cr_, state_.fillPat, Fore(), Back(), patCopy, &visible); break;
      case Verb::Invert: return false;
    }
    if (!usable) return false;
    cairo_set_fill_rule(cr_, rule);
    if (visible) cairo_fill(cr_);
    cairo_new_path(cr_);
    return true;
  }

  void ShapePath(uint16_t kind, const Rect& r, int dh, int dv, int start, int arc) {
    const double left = r.left + dh, top = r.top + dv, right = r.right - dh, bottom = r.bottom - dv;
    switch (kind) {
      case opRect: RoundedPath(cr_, left, top, right, bottom, 0, 0); break;
      case opOval: RoundedPath(cr_, left, top, right, bottom, right - left, bottom - top); break;
      case opRRect:
        RoundedPath(cr_, left, top, right, bottom, std::max(0, state_.ovSize.h - 2 * dh), std::max(0, state_.ovSize.v - 2 * dv));
        break;
      default: WedgePath(cr_, left, top, right, bottom, start, arc); break;
    }
  }

  bool DrawShape(uint16_t kind, Verb verb, const Rect& r, SInt16 start, SInt16 arc) override {
    return InPort([&] {
      ShapePath(kind, r, 0, 0, start, arc);
      if (verb == Verb::Frame) {
        // The shape less the shape inset by the pen.
        if (state_.pnSize.h <= 0 || state_.pnSize.v <= 0) return true;
        ShapePath(kind, r, state_.pnSize.h, state_.pnSize.v, start, arc);
        return FillWith(verb, CAIRO_FILL_RULE_EVEN_ODD);
      }
      return FillWith(verb, CAIRO_FILL_RULE_WINDING);
    });
  }

  bool DrawRegion(Verb verb, const BandRegion& region) override {
    return InPort([&] {
      RegionPath(cr_, verb == Verb::Frame ? Combine(region, Inset(region, state_.pnSize.h, state_.pnSize.v), SetOp::Diff) : region);
      return FillWith(verb, CAIRO_FILL_RULE_WINDING);
    });
  }

  bool DrawPoly(Verb verb, const std::vector<Point>& points, const Rect&) override {
    if (points.empty() || verb == Verb::Erase) return true;  // polygons are not erased
    return InPort([&] {
      if (verb == Verb::Frame) {
        for (size_t i = 0; i + 1 < points.size(); ++i) PenStrokePath(cr_, points[i], points[i + 1], state_.pnSize);
        return FillWith(verb, CAIRO_FILL_RULE_WINDING);
      }
      // The pixels whose centres lie inside the polygon cover the polygon itself.
      cairo_move_to(cr_, points[0].h, points[0].v);
      for (size_t i = 1; i < points.size(); ++i) cairo_line_to(cr_, points[i].h, points[i].v);
      cairo_close_path(cr_);
      return FillWith(verb, CAIRO_FILL_RULE_EVEN_ODD);
    });
  }

  bool DrawLine(Point from, Point to) override {
    return InPort([&] {
      PenStrokePath(cr_, from, to, state_.pnSize);
      return FillWith(Verb::Frame, CAIRO_FILL_RULE_WINDING);
    });
  }

  // Text at textAt_: glyphs from the font file (styles the font can make are synthesised), or, for
  // the bitmap font and the outline and shadow styles, the glyph images' spans as rectangles.
  bool DrawText(const uint8_t* text, size_t count) override {
    const Reduced mode = Reduce(state_.txMode);
    if (mode.flip || mode.action == Action::Xor || mode.action == Action::Hilite) return false;
    const SInt16 size = state_.txSize > 0 ? state_.txSize : text::kDefaultTextSize;
    text::Strike& strike = text::StrikeFor(state_.txFont, size, state_.txFace);
    const bool fractional = LMGetFractEnable();
    std::vector<int> xs;
    int width = 0;
    Fixed sum = 0;
    for (size_t i = 0; i < count; ++i) {
      xs.push_back(textAt_.h + width);
      const text::Glyph& glyph = text::GlyphOf(strike, state_.txFont, size, state_.txFace, text[i]);
      sum += glyph.fixedAdvance;
      width = fractional ? (sum + 0x8000) >> 16 : width + glyph.advance;
    }
    const int h = textAt_.h, v = textAt_.v;
    const std::string file = strike.fromOutlines ? FontFile(state_.txFont) : std::string();
    const bool asGlyphs = !file.empty() && !(state_.txFace & (outline | shadow)) && FreeTypeFace(file);
    return InPort([&] {
      if (mode.action == Action::Copy) {
        SetColor(cr_, Back());
        cairo_rectangle(cr_, h, v - strike.ascent, width, strike.ascent + strike.descent);
        cairo_fill(cr_);
      }
      SetColor(cr_, mode.action == Action::Bic ? Back() : Fore());
      if (asGlyphs) {
        unsigned synthesize = 0;
        if (state_.txFace & bold) synthesize |= CAIRO_FT_SYNTHESIZE_BOLD;
        if (state_.txFace & italic) synthesize |= CAIRO_FT_SYNTHESIZE_OBLIQUE;
        FT_Face face = FreeTypeFace(file);
        std::vector<cairo_glyph_t> glyphs;
        for (size_t i = 0; i < count; ++i)
          glyphs.push_back({FT_Get_Char_Index(face, MacRomanToUnicode(text[i])), double(xs[i]), double(v)});
        cairo_set_font_face(cr_, CairoFace(file, synthesize));
        cairo_set_font_size(cr_, size);
        cairo_show_glyphs(cr_, glyphs.data(), int(glyphs.size()));
      } else {
        for (size_t i = 0; i < count; ++i)
          for (const text::InkSpan& span : text::GlyphOf(strike, state_.txFont, size, state_.txFace, text[i]).spans)
            cairo_rectangle(cr_, xs[i] + span.x0, v + span.dy, span.x1 - span.x0, 1);
        cairo_fill(cr_);
      }
      if (state_.txFace & underline) {
        cairo_rectangle(cr_, h, v + 1, width, 1);
        cairo_fill(cr_);
      }
      return true;
    });
  }

  // Copied pixels as an image: the copy modes and "transparent" always; the "or" and "bic" modes when
  // the pixels are black and white only (they then say where to paint).
  bool DrawBits(const BitsOp& bits) override {
    const Rect& held = bits.image.bounds;
    const int width = held.right - held.left, height = held.bottom - held.top;
    const int srcW = bits.srcRect.right - bits.srcRect.left, srcH = bits.srcRect.bottom - bits.srcRect.top;
    const int dstW = bits.dstRect.right - bits.dstRect.left, dstH = bits.dstRect.bottom - bits.dstRect.top;
    if (width <= 0 || height <= 0 || srcW <= 0 || srcH <= 0 || dstW <= 0 || dstH <= 0) return true;
    const SInt16 mode = SInt16(bits.mode & ~ditherCopy);
    const Reduced reduced = mode == transparent ? Reduced{Action::Copy, false} : Reduce(mode);
    if (reduced.action == Action::Xor || reduced.action == Action::Hilite) return false;
    const uint32_t fore = Fore(), back = Back();
    cairo_surface_t* image = NewImage(width, height);
    bool drawable = true;
    for (int y = 0; y < height && drawable; ++y)
      for (int x = 0; x < width; ++x) {
        const uint32_t s = bits.image.pixels[size_t(y) * width + x] & kRgbMask;
        uint32_t& out = ImageRow(image, y)[x];
        if (mode == transparent) {
          out = s == back ? 0 : Opaque(s);
          continue;
        }
        const uint32_t ink = reduced.flip ? s : ~s & kRgbMask;
        if (reduced.action == Action::Copy) {
          out = Opaque((fore & ink) | (back & ~ink & kRgbMask));
          continue;
        }
        if (ink != 0 && ink != kRgbMask) {
          drawable = false;
          break;
        }
        out = ink ? Opaque(reduced.action == Action::Or ? fore : back) : 0;
      }
    cairo_surface_mark_dirty(image);
    if (drawable)
      InPort([&] {
        if (bits.hasMask) {
          RegionPath(cr_, bits.maskRgn);
          cairo_clip(cr_);
        }
        cairo_rectangle(cr_, bits.dstRect.left, bits.dstRect.top, dstW, dstH);
        cairo_clip(cr_);
        cairo_translate(cr_, bits.dstRect.left, bits.dstRect.top);
        cairo_scale(cr_, double(dstW) / srcW, double(dstH) / srcH);
        cairo_translate(cr_, -bits.srcRect.left, -bits.srcRect.top);
        cairo_set_source_surface(cr_, image, held.left, held.top);
        cairo_pattern_set_filter(cairo_get_source(cr_), CAIRO_FILTER_NEAREST);
        cairo_rectangle(cr_, held.left, held.top, width, height);
        cairo_fill(cr_);
        return true;
      });
    cairo_surface_destroy(image);
    return drawable;
  }
};

}  // namespace

bool DrawPageAsVector(cairo_t* cr, const std::vector<uint8_t>& picture, const Rect& page) {
  if (picture.size() < sizeof(Picture)) return false;
  const cairo_rectangle_t extents{double(page.left), double(page.top), double(page.right - page.left),
                                  double(page.bottom - page.top)};
  cairo_surface_t* recording = cairo_recording_surface_create(CAIRO_CONTENT_COLOR_ALPHA, &extents);
  cairo_t* rc = cairo_create(recording);
  const bool played = VectorPlayer(rc, picture).Play() && cairo_status(rc) == CAIRO_STATUS_SUCCESS;
  cairo_destroy(rc);
  if (played) {
    cairo_set_source_surface(cr, recording, 0, 0);
    cairo_paint(cr);
  }
  cairo_surface_destroy(recording);
  return played;
}

void DrawPagePixels(cairo_t* cr, CGrafPtr port) {
  PixMap* map = port && port->portPixMap ? port->portPixMap->get() : nullptr;
  if (!map || !map->baseAddr) return;
  const int width = map->bounds.right - map->bounds.left, height = map->bounds.bottom - map->bounds.top;
  const int rowBytes = map->rowBytes & 0x3FFF;
  if (width <= 0 || height <= 0 || rowBytes < width * 4) return;
  // A 32-bit pixel 0x00RRGGBB is Cairo's RGB24 pixel as it is.
  cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
  cairo_surface_flush(image);
  for (int y = 0; y < height; ++y)
    std::memcpy(ImageRow(image, y), map->baseAddr.get() + ptrdiff_t(y) * rowBytes, size_t(width) * 4);
  cairo_surface_mark_dirty(image);
  cairo_set_source_surface(cr, image, 0, 0);
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
  cairo_paint(cr);
  cairo_surface_destroy(image);
}

}  // namespace macshim::printing
