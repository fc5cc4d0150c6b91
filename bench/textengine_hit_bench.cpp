// Hit testing: seeded random points over a laid-out document of styled text, each turned into a character
// offset by the text engine (sxPtToChar) and by Pango (pango_layout_xy_to_index on one layout of the same
// text at the same width), see support/layout_sides. Goal: per point at least as fast as Pango on 1 MiB,
// and the engine on a document ten times larger costing under 1.5x per point (the search for the line
// under a point must not walk every line).
//
// Arguments: --points N (100,000), --bytes N (1 MiB), --no-large (skips the ten-times-larger document).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <utility>
#include <vector>

#include "support/layout_sides/layout_sides.h"

using namespace testsupport;

namespace {

constexpr int32_t kColumnWidth = 500;
constexpr ScreenSize kScreen{800, 600};

using Points = std::vector<std::pair<int32_t, int32_t>>;

// Points spread evenly over a column of height `height`, a little beyond its sides.
Points SeededPoints(size_t count, int32_t height, uint32_t seed) {
  std::mt19937 random(seed);
  std::uniform_int_distribution<int32_t> v(0, height > 0 ? height - 1 : 0), h(-10, kColumnWidth + 10);
  Points points(count);
  for (auto& p : points) p = {v(random), h(random)};
  return points;
}

// The engine's time per point on a document of `bytes`, laid out first.
double EnginePerPoint(size_t bytes, size_t count, size_t* paragraphs) {
  const StyledText text = GenerateStyledText(bytes, 7);
  *paragraphs = text.paragraphs.size();
  EngineLayoutSide engine(text, kColumnWidth, kScreen);
  engine.InsertText();
  engine.LayOut();
  int64_t sum = 0;
  const Points points = SeededPoints(count, engine.TextHeight(), 11);
  engine.HitPoints(Points(points.begin(), points.begin() + points.size() / 10), &sum);  // warm
  return engine.HitPoints(points, &sum) / double(count);
}

}  // namespace

int main(int argc, char** argv) {
  size_t count = 100000, bytes = 1 << 20;
  bool large = true;
  for (int i = 1; i < argc; i++) {
    if (!std::strcmp(argv[i], "--points") && i + 1 < argc) count = size_t(std::atol(argv[++i]));
    else if (!std::strcmp(argv[i], "--bytes") && i + 1 < argc) bytes = size_t(std::atol(argv[++i]));
    else if (!std::strcmp(argv[i], "--no-large")) large = false;
  }
  const StyledText text = GenerateStyledText(bytes, 7);
  std::printf("hit testing: %zu seeded points over %zu bytes, %zu paragraphs, column %d px\n", count,
              text.text.size(), text.paragraphs.size(), kColumnWidth);

  EngineLayoutSide engine(text, kColumnWidth, kScreen);
  engine.InsertText();
  engine.LayOut();
  int64_t engine_sum = 0;
  const Points engine_points = SeededPoints(count, engine.TextHeight(), 11);
  engine.HitPoints(Points(engine_points.begin(), engine_points.begin() + count / 10), &engine_sum);  // warm
  const double engine_seconds = engine.HitPoints(engine_points, &engine_sum);

  PangoLayoutSide pango(text, kColumnWidth, kScreen);
  int64_t pango_sum = 0;
  const Points pango_points = SeededPoints(count, pango.WholeHeight(), 11);
  pango.HitPointsWhole(Points(pango_points.begin(), pango_points.begin() + count / 10), &pango_sum);  // warm
  const double pango_seconds = pango.HitPointsWhole(pango_points, &pango_sum);

  const double engine_each = engine_seconds / double(count), pango_each = pango_seconds / double(count);
  std::printf("  point to offset       engine %8.3f us   pango %8.3f us   %6.1fx  (goal >= 1x)\n", engine_each * 1e6,
              pango_each * 1e6, engine_each > 0 ? pango_each / engine_each : 0.0);
  std::printf("    text height: engine %d px, pango %d px; offset sums %lld and %lld\n", engine.TextHeight(),
              pango.WholeHeight(), static_cast<long long>(engine_sum), static_cast<long long>(pango_sum));
  if (large) {
    size_t paragraphs = 0;
    const double large_each = EnginePerPoint(bytes * 10, count, &paragraphs);
    std::printf("  engine, %zu bytes (%zu paragraphs): %8.3f us per point, %.2fx the smaller document's (goal < 1.5x)\n",
                bytes * 10, paragraphs, large_each * 1e6, engine_each > 0 ? large_each / engine_each : 0.0);
  }
  return 0;
}
