// What the image callbacks' tests share: a 3 x 2 image of known colours, written by the codec layer.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "imagecodecs/ImageCodecs.h"
#include "support/temporary_folder.h"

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

}  // namespace imagetest
