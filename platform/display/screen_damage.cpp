/*
 * Finds what changed in an image since the previous call by holding a packed copy of it and
 * comparing tile by tile. Neighbouring changed tiles in a band are merged into one rectangle, and
 * the copy is brought up to date as rectangles are reported, so a change is reported once and the
 * caller must draw everything it gets.
 */
#include "display/screen_damage.h"

#include <algorithm>
#include <cstring>

namespace display {

std::vector<DamageRect> ShownImage::Compare(const uint32_t* pixels, int width, int height, int stride) {
  std::vector<DamageRect> damage;
  // An empty image leaves the copy untouched.
  if (!pixels || width <= 0 || height <= 0) return damage;
  const size_t rowBytes = size_t(width) * 4;
  if (!valid_ || width != width_ || height != height_) {
    copy_.resize(size_t(width) * size_t(height));
    for (int y = 0; y < height; ++y) std::memcpy(&copy_[size_t(y) * size_t(width)], pixels + size_t(y) * size_t(stride), rowBytes);
    width_ = width;
    height_ = height;
    valid_ = true;
    damage.push_back({0, 0, width, height});
    return damage;
  }
  // Rounds up: were tiles 32 wide, width 100 would give 4 columns, the last 4 pixels wide.
  const int columns = (width + kTileSize - 1) / kTileSize;
  std::vector<bool> changed(static_cast<size_t>(columns), false);
  for (int top = 0; top < height; top += kTileSize) {
    const int bottom = std::min(height, top + kTileSize);
    std::fill(changed.begin(), changed.end(), false);
    bool any = false;
    for (int y = top; y < bottom; ++y) {
      const uint32_t* now = pixels + size_t(y) * size_t(stride);
      const uint32_t* shown = &copy_[size_t(y) * size_t(width)];
      // Equal rows, the usual case, skip the tile checks.
      if (std::memcmp(now, shown, rowBytes) == 0) continue;
      for (int c = 0; c < columns; ++c) {
        if (changed[size_t(c)]) continue;
        const int x = c * kTileSize, w = std::min(kTileSize, width - x);
        if (std::memcmp(now + x, shown + x, size_t(w) * 4) != 0) changed[size_t(c)] = any = true;
      }
    }
    if (!any) continue;
    for (int c = 0; c < columns;) {
      if (!changed[size_t(c)]) {
        ++c;
        continue;
      }
      int end = c;
      while (end < columns && changed[size_t(end)]) ++end;
      const int x = c * kTileSize, w = std::min(end * kTileSize, width) - x;
      for (int y = top; y < bottom; ++y)
        std::memcpy(&copy_[size_t(y) * size_t(width) + size_t(x)], pixels + size_t(y) * size_t(stride) + x, size_t(w) * 4);
      damage.push_back({x, top, w, bottom - top});
      c = end;
    }
  }
  return damage;
}

}  // namespace display
