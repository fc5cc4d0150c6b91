// Pango's side of the layout comparison: one PangoLayout per paragraph, painted with Cairo into an image
// surface the size of the screen.
#include <pango/pangocairo.h>

#include <algorithm>
#include <chrono>

#include "layout_sides.h"
#include "macshim/textutils/MacRoman.h"

namespace testsupport {

namespace {

// Callers leave preparation outside work, so that only what stands in the lambda is measured.
template <typename Work>
double Seconds(Work work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Mac Roman text as UTF-8, with the UTF-8 offset of every Mac Roman offset (one past the end included).
std::string ToUtf8(const std::string& mac_roman, std::vector<uint32_t>* offsets) {
  std::string utf8;
  // The extra eighth is room for characters that need more than one byte in UTF-8; a text with
  // more of them just makes the string grow.
  utf8.reserve(mac_roman.size() + mac_roman.size() / 8);
  offsets->resize(mac_roman.size() + 1);
  for (size_t i = 0; i < mac_roman.size(); i++) {
    (*offsets)[i] = uint32_t(utf8.size());
    // Unsigned, so that bytes from 0x80 up compare as large values and not as negative ones.
    const uint8_t c = uint8_t(mac_roman[i]);
    // For "aéb" the offsets come out as 0, 1, 3, 4, as é takes two bytes. A Mac Roman return
    // becomes a newline, which ends a paragraph within the whole-text layout.
    if (c < 0x80) utf8 += char(c == '\r' ? '\n' : c);
    else utf8 += macshim::MacRomanToUtf8(std::string_view(&mac_roman[i], 1));
  }
  offsets->back() = uint32_t(utf8.size());
  return utf8;
}

// The spans' attributes over the UTF-8 text.
PangoAttrList* AttributesOf(const std::vector<StyledSpan>& spans, const std::vector<uint32_t>& offsets) {
  // The list belongs to the caller, who has to drop its reference.
  PangoAttrList* list = pango_attr_list_new();
  for (const StyledSpan& span : spans) {
    PangoAttribute* attribute = nullptr;
    switch (span.style) {
      // This continues the loop over the spans: plain text needs no attribute, as the layout's own
      // font description covers it.
      case SpanStyle::kPlain: continue;
      case SpanStyle::kBold: attribute = pango_attr_weight_new(PANGO_WEIGHT_BOLD); break;
      case SpanStyle::kItalic: attribute = pango_attr_style_new(PANGO_STYLE_ITALIC); break;
      case SpanStyle::kLarge: attribute = pango_attr_size_new_absolute(14 * PANGO_SCALE); break;
    }
    // Pango counts attribute ranges in UTF-8 bytes with the end exclusive, hence the lookup. Span
    // ends may equal the text's length, which the extra last offset serves.
    attribute->start_index = offsets[size_t(span.begin)];
    attribute->end_index = offsets[size_t(span.end)];
    // The list takes ownership of the attribute, so it isn't freed here.
    pango_attr_list_insert(list, attribute);
  }
  return list;
}

}  // namespace

// Copies the text into paragraphs but makes no layouts. LayOutParagraphs has to run before
// PaintScreen or TypeKey, which use each paragraph's layout.
PangoLayoutSide::PangoLayoutSide(const StyledText& text, int32_t column_width, ScreenSize screen)
    : column_width_(column_width), screen_(screen) {
  surface_ = cairo_image_surface_create(CAIRO_FORMAT_RGB24, screen.width, screen.height);
  cairo_ = cairo_create(surface_);
  context_ = pango_cairo_create_context(cairo_);
  font_ = pango_font_description_from_string("DejaVu Sans");
  // An absolute size is in device units, here pixels, and so doesn't depend on the font map's
  // resolution.
  pango_font_description_set_absolute_size(font_, 12 * PANGO_SCALE);
  // Each paragraph without its break, its spans cut to it.
  size_t span = 0;
  for (size_t p = 0; p < text.paragraphs.size(); p++) {
    const int32_t begin = text.paragraphs[p];
    // The array holds only starts, so a paragraph ends where the next one starts, or at the end of
    // the text.
    const int32_t end = p + 1 < text.paragraphs.size() ? text.paragraphs[p + 1] : int32_t(text.text.size());
    Paragraph paragraph;
    paragraph.text = text.text.substr(size_t(begin), size_t(end - begin));
    if (!paragraph.text.empty() && paragraph.text.back() == '\r') paragraph.text.pop_back();
    const int32_t length = int32_t(paragraph.text.size());
    while (span < text.spans.size() && text.spans[span].end <= begin) span++;
    // The inner loop uses its own index because a span may reach into the next paragraph and be
    // needed again. With paragraphs at 0 and 10, the first 9 long without its break, a span 5 to
    // 15 is cut to 5 to 9 there and, if the second is long enough, to 0 to 5 in it.
    for (size_t s = span; s < text.spans.size() && text.spans[s].begin < begin + length; s++) {
      const StyledSpan& cut = text.spans[s];
      paragraph.spans.push_back(
          StyledSpan{std::max(cut.begin, begin) - begin, std::min(cut.end, begin + length) - begin, cut.style});
    }
    paragraphs_.push_back(std::move(paragraph));
  }
}

// Each call drops the one reference this object holds; layouts go before the context, and the
// Cairo context before its surface. Paragraphs that were never laid out have no layout to drop.
PangoLayoutSide::~PangoLayoutSide() {
  for (Paragraph& paragraph : paragraphs_)
    if (paragraph.layout) g_object_unref(paragraph.layout);
  if (whole_) g_object_unref(whole_);
  pango_font_description_free(font_);
  g_object_unref(context_);
  cairo_destroy(cairo_);
  cairo_surface_destroy(surface_);
}

// The caller owns the new layout. Pango measures widths in units of 1/1024 pixel, so a column of
// 400 pixels is passed as 409600.
PangoLayout* PangoLayoutSide::NewColumnLayout() const {
  PangoLayout* layout = pango_layout_new(context_);
  pango_layout_set_font_description(layout, font_);
  pango_layout_set_width(layout, column_width_ * PANGO_SCALE);
  pango_layout_set_wrap(layout, PANGO_WRAP_WORD);
  return layout;
}

// Every paragraph gets a break, the last one too, and its spans move by the length of what
// precedes it: "ab" and "cd" give "ab\rcd\r", with the second's spans moved by 3. The spans are
// appended, so callers pass an empty vector.
std::string PangoLayoutSide::WholeText(std::vector<StyledSpan>* spans) const {
  std::string text;
  for (const Paragraph& paragraph : paragraphs_) {
    const int32_t at = int32_t(text.size());
    for (const StyledSpan& span : paragraph.spans) spans->push_back(StyledSpan{span.begin + at, span.end + at, span.style});
    text += paragraph.text;
    text += '\r';
  }
  return text;
}

int32_t PangoLayoutSide::SetStyledText(PangoLayout* layout, const std::string& text,
                                      const std::vector<StyledSpan>& spans) {
  std::vector<uint32_t> offsets;
  const std::string utf8 = ToUtf8(text, &offsets);
  PangoAttrList* attributes = AttributesOf(spans, offsets);
  // Pango copies the text, so the local string may go away on return.
  pango_layout_set_text(layout, utf8.data(), int(utf8.size()));
  pango_layout_set_attributes(layout, attributes);
  // The layout holds its own reference to the list by now.
  pango_attr_list_unref(attributes);
  int width = 0, height = 0;
  // Pango lays out lazily; asking for the size forces the work to happen here, inside the callers'
  // timing.
  pango_layout_get_pixel_size(layout, &width, &height);
  return height;
}

// May be called again: old layouts are replaced and the tops worked out anew. Heights of 15, 30
// and 15 give tops 0, 15 and 45.
double PangoLayoutSide::LayOutParagraphs() {
  return Seconds([&] {
    int32_t top = 0;
    for (Paragraph& paragraph : paragraphs_) {
      if (paragraph.layout) g_object_unref(paragraph.layout);
      paragraph.layout = NewColumnLayout();
      paragraph.height = SetStyledText(paragraph.layout, paragraph.text, paragraph.spans);
      paragraph.top = top;
      top += paragraph.height;
    }
  });
}

// Joining the text isn't timed, but the conversion to UTF-8 in SetStyledText is, as it is for the
// paragraphs. This layout is dropped again and isn't the one MakeWhole keeps.
double PangoLayoutSide::LayOutWhole(int64_t* lines) {
  std::vector<StyledSpan> spans;
  const std::string text = WholeText(&spans);
  PangoLayout* layout = NewColumnLayout();
  const double seconds = Seconds([&] { SetStyledText(layout, text, spans); });
  *lines = pango_layout_get_line_count(layout);
  g_object_unref(layout);
  return seconds;
}

// The layout is built from the paragraphs as they stand at the first call, then kept for
// WholeHeight and HitPointsWhole until the destructor.
void PangoLayoutSide::MakeWhole() {
  if (whole_) return;
  std::vector<StyledSpan> spans;
  const std::string text = WholeText(&spans);
  whole_ = NewColumnLayout();
  SetStyledText(whole_, text, spans);
}

int32_t PangoLayoutSide::WholeHeight() {
  MakeWhole();
  int width = 0, height = 0;
  pango_layout_get_pixel_size(whole_, &width, &height);
  return height;
}

double PangoLayoutSide::HitPointsWhole(const std::vector<std::pair<int32_t, int32_t>>& points, int64_t* index_sum) {
  MakeWhole();
  int64_t sum = 0;
  const double seconds = Seconds([&] {
    for (const auto& [v, h] : points) {
      int index = 0, trailing = 0;
      // Pango takes x before y, the reverse of the points' order, and wants both in its own units.
      // The index counts UTF-8 bytes, so for text beyond ASCII the sum differs from one of Mac
      // Roman offsets.
      pango_layout_xy_to_index(whole_, h * PANGO_SCALE, v * PANGO_SCALE, &index, &trailing);
      sum += index + trailing;
    }
  });
  *index_sum = sum;
  return seconds;
}

int64_t PangoLayoutSide::LineCount() const {
  int64_t lines = 0;
  for (const Paragraph& paragraph : paragraphs_)
    if (paragraph.layout) lines += pango_layout_get_line_count(paragraph.layout);
  return lines;
}

int32_t PangoLayoutSide::TextHeight() const {
  // The tops add up in LayOutParagraphs, so the last paragraph's bottom is the height of the
  // whole.
  return paragraphs_.empty() ? 0 : paragraphs_.back().top + paragraphs_.back().height;
}

double PangoLayoutSide::PaintScreen(int32_t top) {
  // Kept for TypeKey, which places its paragraph relative to the screen last painted.
  scroll_top_ = top;
  return Seconds([&] {
    cairo_set_source_rgb(cairo_, 1, 1, 1);
    cairo_paint(cairo_);
    cairo_set_source_rgb(cairo_, 0, 0, 0);
    // The first paragraph reaching into view, by its top; then each until one starts below the screen.
    auto first = std::upper_bound(paragraphs_.begin(), paragraphs_.end(), top,
                                  [](int32_t v, const Paragraph& p) { return v < p.top + p.height; });
    for (auto p = first; p != paragraphs_.end() && p->top < top + screen_.height; ++p) {
      // A paragraph cut by the upper edge gets a negative y. With tops 0, 15 and 45 and the screen
      // scrolled to 20, the first paragraph, ending at 15, is passed over and the second is drawn
      // at -5.
      cairo_move_to(cairo_, 0, p->top - top);
      pango_cairo_show_layout(cairo_, p->layout);
    }
    // Finishes any drawing Cairo still has pending, so that it counts in the time.
    cairo_surface_flush(surface_);
  });
}

// Counts each paragraph's break as one character, as the original offsets do. With paragraphs of 4
// and 6 characters, offset 7 becomes 7 - 5 = 2 in the second; an offset beyond the text lands at
// the end of the last one.
void PangoLayoutSide::PlaceCaret(int32_t offset) {
  for (size_t p = 0; p < paragraphs_.size(); p++) {
    const int32_t length = int32_t(paragraphs_[p].text.size()) + 1;
    if (offset < length || p + 1 == paragraphs_.size()) {
      caret_paragraph_ = p;
      caret_offset_ = std::min(offset, length - 1);
      return;
    }
    offset -= length;
  }
}

// Needs PlaceCaret and LayOutParagraphs first. The caret moves on with each key, so repeated calls
// type a run of characters.
double PangoLayoutSide::TypeKey(uint8_t key) {
  Paragraph& paragraph = paragraphs_[caret_paragraph_];
  return Seconds([&] {
    // The key takes the style of the span it lands in (or ends); the spans after it move on.
    paragraph.text.insert(size_t(caret_offset_), 1, char(key));
    for (StyledSpan& span : paragraph.spans) {
      // With spans 0 to 4 and 4 to 9 and the caret at 4, the first grows to 0 to 5 and the second
      // moves to 5 to 10. A span starting at 0 never moves, so a key typed at the very start joins
      // it.
      if (span.begin >= caret_offset_ && span.begin > 0) span.begin++;
      if (span.end >= caret_offset_) span.end++;
    }
    caret_offset_++;
    paragraph.height = SetStyledText(paragraph.layout, paragraph.text, paragraph.spans);
    const int32_t y = paragraph.top - scroll_top_;
    cairo_set_source_rgb(cairo_, 1, 1, 1);
    // The old text is wiped over the screen's full width and the paragraph's new height before it
    // is drawn again.
    cairo_rectangle(cairo_, 0, y, screen_.width, paragraph.height);
    cairo_fill(cairo_);
    cairo_set_source_rgb(cairo_, 0, 0, 0);
    cairo_move_to(cairo_, 0, y);
    pango_cairo_show_layout(cairo_, paragraph.layout);
    cairo_surface_flush(surface_);
  });
}

}  // namespace testsupport
