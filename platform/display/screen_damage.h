// What changed on the screen image since the window last showed it. The back end keeps a copy of the
// pixels it showed and compares the image with it in square tiles: only rows that differ are looked
// at tile by tile, the changed tiles are copied, and neighbouring changed tiles of one row of tiles
// are joined into one rectangle. Whatever draws on the screen (QuickDraw, the Window Manager, object
// code writing the pixels itself) is caught the same way.
#pragma once
#include <cstdint>
#include <vector>

namespace display {

constexpr int kTileSize = 32;

struct DamageRect {
  int x, y, width, height;
};

class ShownImage {
 public:
  // Forgets what was shown: the next comparison finds the whole image damaged.
  void Invalidate() { valid_ = false; }
  // The areas where `pixels` (width x height, `stride` pixels a row) differ from the copy, which is
  // brought up to date; the whole image when the copy was forgotten or had another size.
  std::vector<DamageRect> Compare(const uint32_t* pixels, int width, int height, int stride);

 private:
  std::vector<uint32_t> copy_;
  int width_ = 0, height_ = 0;
  bool valid_ = false;
};

}  // namespace display
