// What the image callbacks' tests share: a 3 x 2 image of known colours, written by the codec layer, and a
// window to show it in, with the host services and the shared variables fresh.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "imagecodecs/ImageCodecs.h"
#include "macshim/quickdraw/Screen.h"
#include "services/layer_reset.h"
#include "support/temporary_folder.h"
#include "support/toolbox_window.h"
#include "vm/shared_variables.h"

namespace imagetest {

// Red, green, blue over yellow, cyan, magenta.
inline constexpr uint32_t kColours[6] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0x00FFFF, 0xFF00FF};

inline imagecodecs::Image Solid(int32_t width, int32_t height, const std::vector<uint32_t>& colours) {
  imagecodecs::Image image;
  image.width = width;
  image.height = height;
  for (uint32_t c : colours) image.pixels.push_back(0xFF000000u | c);
  return image;
}
inline imagecodecs::Image KnownColours() { return Solid(3, 2, std::vector<uint32_t>(kColours, kColours + 6)); }

// Writes the image into the folder in that format; its path.
inline std::string WriteImage(const testsupport::TemporaryFolder& folder, const std::string& name,
                              const imagecodecs::Image& image, imagecodecs::Format format) {
  std::vector<uint8_t> bytes;
  std::string why;
  if (!imagecodecs::Encode(image, format, 90, &bytes, &why)) ADD_FAILURE() << name << ": " << why;
  folder.Write(name, std::string(bytes.begin(), bytes.end()));
  return folder.File(name);
}

struct ImageCallbackTest : test::ToolboxWindowTest {
  testsupport::TemporaryFolder folder;
  std::string png;  // the known colours

  void SetUp() override {
    ToolboxWindowTest::SetUp();
    services::ResetLayer();
    vm::InitSharedVariables();
    png = WriteImage(folder, "colours.png", KnownColours(), imagecodecs::Format::Png);
  }
  void TearDown() override {
    services::ResetLayer();
    ToolboxWindowTest::TearDown();
  }
  // The window's pixel at h, v (local coordinates), 0xRRGGBB.
  uint32_t Pixel(int h, int v) const { return macshim::PortPixel(window, SInt16(h), SInt16(v)) & 0xFFFFFF; }
};

}  // namespace imagetest
