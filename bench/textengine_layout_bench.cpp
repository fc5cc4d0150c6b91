// Layout, typing and painting of 1 MB of styled text, the text engine against Pango on the same text,
// font, column and screen (see support/layout_sides). Rows: full layout; one typed character in the
// middle of the middle paragraph, drawn; one screen painted at the top and the middle; line counts and
// memory. Goals: layout at least 5x faster than Pango's per-paragraph layouts, a typed character at least
// 10x faster at the median and 5x at the 99th percentile, a screen at least as fast.
//
// Arguments: --bytes N (1 MiB), --keys N (1,000), --no-whole (skips Pango's one layout of the whole
// text, which takes seconds). Writes the middle screen after typing as textengine-middle.png beside
// the program.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "support/layout_sides/layout_sides.h"
#include "textengine/drawing/painting.h"

using namespace testsupport;

namespace {

constexpr int32_t kColumnWidth = 600;
constexpr ScreenSize kScreen{800, 600};

std::string LoadAverage() {
  char line[128] = "unknown";
  if (FILE* f = std::fopen("/proc/loadavg", "r")) {
    if (!std::fgets(line, sizeof line, f)) std::strcpy(line, "unknown");
    std::fclose(f);
  }
  std::string text = line;
  while (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

void Row(const char* what, double engine, double pango, const char* goal) {
  std::printf("  %-44s engine %9.3f ms   pango %9.3f ms   %6.1fx  %s\n", what, engine * 1e3, pango * 1e3,
              engine > 0 ? pango / engine : 0.0, goal);
}

// Keys that make words: letters, then a blank every sixth key.
uint8_t KeyAt(int i) { return i % 6 == 5 ? ' ' : uint8_t('a' + i % 26); }

}  // namespace

int main(int argc, char** argv) {
  size_t bytes = 1 << 20;
  int keys = 1000;
  bool whole = true;
  for (int i = 1; i < argc; i++) {
    if (!std::strcmp(argv[i], "--bytes") && i + 1 < argc) bytes = size_t(std::atol(argv[++i]));
    else if (!std::strcmp(argv[i], "--keys") && i + 1 < argc) keys = std::atoi(argv[++i]);
    else if (!std::strcmp(argv[i], "--no-whole")) whole = false;
  }
  const StyledText text = GenerateStyledText(bytes, 7);
  std::printf("layout: %zu bytes, %zu paragraphs, %zu style runs; DejaVu Sans 12 px (runs of 14), column %d px,\n"
              "screen %dx%d; load average %s\n",
              text.text.size(), text.paragraphs.size(), text.spans.size(), kColumnWidth, kScreen.width,
              kScreen.height, LoadAverage().c_str());
  std::printf("  (Pango shapes text with kerning; the engine measures character by character)\n");

  EngineLayoutSide engine(text, kColumnWidth, kScreen);
  PangoLayoutSide pango(text, kColumnWidth, kScreen);

  // 1. Full layout.
  const double insert = engine.InsertText();
  const double engine_layout = engine.LayOut();
  const double pango_layout = pango.LayOutParagraphs();
  Row("full layout (engine: insert + lay out)", insert + engine_layout, pango_layout, "(goal >= 5x)");
  std::printf("    engine insert %.3f ms, lay out %.3f ms\n", insert * 1e3, engine_layout * 1e3);
  if (whole) {
    int64_t lines = 0;
    const double pango_whole = pango.LayOutWhole(&lines);
    std::printf("    pango, one layout of the whole text: %.3f ms (%lld lines)\n", pango_whole * 1e3,
                static_cast<long long>(lines));
  }

  // 2. Typed characters in the middle of the middle paragraph, that paragraph scrolled into view.
  const size_t middle = text.paragraphs.size() / 2;
  const int32_t par_begin = text.paragraphs[middle];
  const int32_t par_end = middle + 1 < text.paragraphs.size() ? text.paragraphs[middle + 1] : int32_t(text.text.size());
  const int32_t caret = (par_begin + par_end) / 2;
  const int32_t engine_top = engine.LineTop(par_begin);
  const int32_t pango_top = pango.ParagraphTop(middle);
  engine.PaintScreen(engine_top);
  pango.PaintScreen(pango_top);
  std::vector<double> engine_keys, engine_keys_in_place, pango_keys;
  for (int16_t mode : {textengine::kDrawDefault, textengine::kDrawBanded}) {
    std::vector<double>& timings = mode == textengine::kDrawBanded ? engine_keys : engine_keys_in_place;
    engine.PlaceCaret(caret);
    for (int i = 0; i < keys; i++) timings.push_back(engine.TypeKey(KeyAt(i), mode));
    if (mode == textengine::kDrawDefault) engine.Delete(caret, caret + keys);  // the same text again
  }
  pango.PlaceCaret(caret);
  for (int i = 0; i < keys; i++) pango_keys.push_back(pango.TypeKey(KeyAt(i)));
  const Percentiles e = PercentilesOf(engine_keys), e1 = PercentilesOf(engine_keys_in_place),
                    p = PercentilesOf(pango_keys);
  Row("typed character, median (draw mode 5)", e.median, p.median, "(goal >= 10x)");
  Row("typed character, 99th percentile", e.p99, p.p99, "(goal >= 5x)");
  std::printf("    draw mode 1 (drawn in place where it can): median %.4f ms, 99th percentile %.4f ms\n",
              e1.median * 1e3, e1.p99 * 1e3);
  const std::filesystem::path picture = std::filesystem::path(argv[0]).parent_path() / "textengine-middle.png";
  std::string error;
  if (engine.WriteScreenPng(picture.string(), &error)) std::printf("    the middle screen: %s\n", picture.c_str());
  else std::printf("    the middle screen was not written: %s\n", error.c_str());

  // 3. One screen painted.
  double engine_paint[2], pango_paint[2];
  for (int at = 0; at < 2; at++) {
    engine_paint[at] = pango_paint[at] = 1e30;
    for (int run = 0; run < 5; run++) {
      engine_paint[at] = std::min(engine_paint[at], engine.PaintScreen(at ? engine_top : 0));
      pango_paint[at] = std::min(pango_paint[at], pango.PaintScreen(at ? pango_top : 0));
    }
  }
  Row("one screen painted, top (best of 5)", engine_paint[0], pango_paint[0], "(goal >= 1x)");
  Row("one screen painted, middle (best of 5)", engine_paint[1], pango_paint[1], "(goal >= 1x)");

  // 4. Lines and memory.
  const int64_t engine_lines = engine.LineCount(), pango_lines = pango.LineCount();
  const double difference = pango_lines ? 100.0 * double(engine_lines - pango_lines) / double(pango_lines) : 0.0;
  std::printf("  lines: engine %lld, pango %lld (%+.2f%%, must agree within 2%%); text height engine %d, pango %d px\n",
              static_cast<long long>(engine_lines), static_cast<long long>(pango_lines), difference,
              engine.TextHeight(), pango.TextHeight());
  std::printf("  engine memory for the document: %.2f MB\n", double(engine.MemoryBytes()) / 1e6);
  return 0;
}
