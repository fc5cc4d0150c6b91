// A document shown in a test window: a 300 x 200 world of 32-bit pixels standing in for the window's port,
// the document's device on it, text inserted and painted, the pixels read back whole, and a Shape
// rasterised into the mask of the pixels it covers on the port, so tests compare pixels with shapes.
#pragma once
#include <string>
#include <vector>

#include "edit_support.h"
#include "macshim/quickdraw/Screen.h"
#include "textengine/drawing/device.h"
#include "textengine/drawing/highlight.h"
#include "textengine/drawing/regions.h"

namespace enginetest {

class ViewTest : public EditTest {
 protected:
  static constexpr int kWidth = 300, kHeight = 200;
  static constexpr uint32_t kWhite = 0xFFFFFF, kHilite = 0xFFFF00;

  void SetUp() override {
    EditTest::SetUp();
    using namespace textengine;
    DisposeGWorld(world.get());
    const Rect bounds{0, 0, kHeight, kWidth};
    ASSERT_EQ(NewGWorld(&world, 32, &bounds, nullptr, nullptr, 0), noErr);
    MacSetPort(WorldPort());
    sxCloseDevice(globals, &doc->device);
    sxInitDevice(globals, int32_t(GuestAddress(WorldPort())), 0, &doc->device);
    doc->doc_info.info_flags |= kInfoPagesNeverClip;
    sxUpdateVisRegion(doc, 1, 1, 1, 1);
  }

  // Inserts the text (no drawing) and paints the whole view.
  void Show(const std::string& text) {
    Put(text);
    Repaint();
  }
  void Repaint() {
    using namespace textengine;
    Rect all{0, 0, kHeight, kWidth};
    EraseRect(&all);
    sxPaintDocument(doc, nullptr, 0, -1, nullptr, nullptr, kDrawOpaque, 1);
  }

  std::vector<uint32_t> Image() const {
    std::vector<uint32_t> out;
    out.reserve(size_t(kWidth) * kHeight);
    for (int v = 0; v < kHeight; v++)
      for (int h = 0; h < kWidth; h++) out.push_back(Pixel(h, v));
    return out;
  }

  // The pixels of the port that shape (document coordinates) covers: moved by the device origin minus
  // the scroll, cut to the visible area.
  std::vector<bool> Raster(textengine::Shape shape) const {
    using namespace textengine;
    std::vector<bool> mask(size_t(kWidth) * kHeight, false);
    Rectangle vis;
    sxShapeBounds(doc->vis_area.get(), &vis);
    for (int16_t k = 1, n = sxNumRectsInShape(shape); k <= n; k++) {
      Rectangle r;
      GetMemoryRecord(shape, k, &r);
      sxOffsetRect(&r, doc->device.origin.h - doc->logical_scroll.h, doc->device.origin.v - doc->logical_scroll.v);
      for (int v = std::max({r.top, vis.top, 0}); v < std::min({r.bottom, vis.bottom, int32_t(kHeight)}); v++)
        for (int h = std::max({r.left, vis.left, 0}); h < std::min({r.right, vis.right, int32_t(kWidth)}); h++)
          mask[size_t(v) * kWidth + size_t(h)] = true;
    }
    return mask;
  }

  // What hiliting the masked pixels of image gives: white and the hilite colour swap, the rest stays.
  static std::vector<uint32_t> Hilited(std::vector<uint32_t> image, const std::vector<bool>& mask) {
    for (size_t i = 0; i < image.size(); i++) {
      if (!mask[i]) continue;
      if (image[i] == kWhite)
        image[i] = kHilite;
      else if (image[i] == kHilite)
        image[i] = kWhite;
    }
    return image;
  }

  // The highlight shape of the selection as it stands.
  textengine::Shape SelectionShape() {
    using namespace textengine;
    Shape shape = sxRectToShape(g, nullptr);
    if (doc->num_selections) {
      SelectPoint* points = static_cast<SelectPoint*>(UseMemory(doc->select_list.get()));
      sxSelectionHiliteShape(doc, points, int16_t(doc->num_selections), shape);
      UnuseMemory(doc->select_list.get());
    }
    return shape;
  }

  static std::vector<textengine::Rectangle> Parts(textengine::Shape shape) {
    std::vector<textengine::Rectangle> out;
    for (int16_t k = 1, n = textengine::sxNumRectsInShape(shape); k <= n; k++) {
      textengine::Rectangle r;
      textengine::GetMemoryRecord(shape, k, &r);
      out.push_back(r);
    }
    return out;
  }
  static std::string Describe(const std::vector<textengine::Rectangle>& parts) {
    std::string out;
    for (const auto& r : parts)
      out += "{" + std::to_string(r.top) + "," + std::to_string(r.left) + "," + std::to_string(r.bottom) + "," +
             std::to_string(r.right) + "}";
    return out;
  }

  // Writes the port as a PNG for people to look at, in the directory the tests run in.
  void WritePng(const std::string& name) {
    std::string error;
    EXPECT_TRUE(macshim::WritePortPng(WorldPort(), name.c_str(), &error)) << error;
  }
};

}  // namespace enginetest
