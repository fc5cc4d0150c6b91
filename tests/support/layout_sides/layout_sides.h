// The two sides of the layout comparison, handed the same styled text, font (DejaVu Sans 12 pixels, the
// large spans 14), column width and screen: the text engine, and Pango laying out one layout per
// paragraph as editors use it. Each side lays the text out, paints a screen of it into an offscreen
// image, and takes typed characters in the middle of a paragraph; the timings are in seconds.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "support/styled_text.h"
#include "textengine/core/records.h"

typedef struct _PangoContext PangoContext;
typedef struct _PangoLayout PangoLayout;
typedef struct _PangoFontDescription PangoFontDescription;
typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;

namespace testsupport {

struct ScreenSize {
  int32_t width;
  int32_t height;
};

class EngineLayoutSide {
 public:
  EngineLayoutSide(const StyledText& text, int32_t column_width, ScreenSize screen);
  EngineLayoutSide(const EngineLayoutSide&) = delete;
  EngineLayoutSide& operator=(const EngineLayoutSide&) = delete;

  // The text goes in as data (no drawing), then its style runs are set.
  double InsertText();
  // Every block laid out and paginated (sxTotalTextHeight).
  double LayOut();
  int64_t LineCount() const;
  int32_t TextHeight() const { return text_height_; }
  // The document's memory in bytes.
  int64_t MemoryBytes() const;

  // The top of the line holding offset, in document coordinates (after LayOut).
  int32_t LineTop(int32_t offset) const;
  // Scrolls the screen to `top` and paints it whole.
  double PaintScreen(int32_t top);
  // An insertion point at offset; typed characters then go in there, each drawn with draw_mode.
  void PlaceCaret(int32_t offset);
  double TypeKey(uint8_t key, int16_t draw_mode);
  // Deletes [begin, end) without drawing.
  void Delete(int32_t begin, int32_t end);
  bool WriteScreenPng(const std::string& path, std::string* error) const;
  // Each point (v, h; document coordinates, the screen scrolled to the top) to an offset through
  // sxPtToChar; the sum of the offsets goes to offset_sum.
  double HitPoints(const std::vector<std::pair<int32_t, int32_t>>& points, int64_t* offset_sum);

 private:
  const StyledText& text_;
  textengine::StylerRef ref_ = nullptr;
  uint16_t style_index_[kSpanStyleCount] = {};
  void* screen_ = nullptr;  // the 32-bit world painted into
  int32_t text_height_ = 0;
};

class PangoLayoutSide {
 public:
  PangoLayoutSide(const StyledText& text, int32_t column_width, ScreenSize screen);
  ~PangoLayoutSide();
  PangoLayoutSide(const PangoLayoutSide&) = delete;
  PangoLayoutSide& operator=(const PangoLayoutSide&) = delete;

  // One layout per paragraph, text and attributes set and its size asked (which lays it out).
  double LayOutParagraphs();
  // The whole text in one layout.
  double LayOutWhole(int64_t* lines);
  int64_t LineCount() const;
  int32_t TextHeight() const;
  int32_t ParagraphTop(size_t paragraph) const { return paragraphs_[paragraph].top; }

  // Paints the paragraphs in view of a screen scrolled to `top`.
  double PaintScreen(int32_t top);
  void PlaceCaret(int32_t offset);
  // The key goes into its paragraph, which is laid out again (text and attributes set anew) and painted.
  double TypeKey(uint8_t key);
  // The whole text in one layout (made first, not timed), then each point (v, h in pixels) to an index
  // through pango_layout_xy_to_index; the sum of the indexes goes to index_sum. The text's height in
  // pixels goes to height.
  double HitPointsWhole(const std::vector<std::pair<int32_t, int32_t>>& points, int64_t* index_sum);
  int32_t WholeHeight();

 private:
  struct Paragraph {
    std::string text;               // Mac Roman, without its break
    std::vector<StyledSpan> spans;  // offsets within the paragraph
    PangoLayout* layout = nullptr;
    int32_t top = 0;
    int32_t height = 0;
  };
  // A layout of the column's width that wraps at words.
  PangoLayout* NewColumnLayout() const;
  // The paragraphs as one text, breaks included, with their spans.
  std::string WholeText(std::vector<StyledSpan>* spans) const;
  // Sets the text and its spans' attributes and lays it out; its height in pixels.
  static int32_t SetStyledText(PangoLayout* layout, const std::string& text, const std::vector<StyledSpan>& spans);

  std::vector<Paragraph> paragraphs_;
  int32_t column_width_;
  ScreenSize screen_;
  cairo_surface_t* surface_ = nullptr;
  cairo_t* cairo_ = nullptr;
  PangoContext* context_ = nullptr;
  PangoFontDescription* font_ = nullptr;
  size_t caret_paragraph_ = 0;
  int32_t caret_offset_ = 0;
  int32_t scroll_top_ = 0;
  PangoLayout* whole_ = nullptr;
  void MakeWhole();
};

// The median and the 99th percentile of a list of timings.
struct Percentiles {
  double median;
  double p99;
};
Percentiles PercentilesOf(std::vector<double> timings);

}  // namespace testsupport
