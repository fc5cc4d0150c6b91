// Image files from outside, through the codec layer's load: the format found from the bytes, then the
// whole image read, and a JPEG read again at a DCT scale, as drawing it small does. A file that breaks a
// limit or is damaged fails with a reason; nothing may crash, hang or allocate past the limits.
#include <cstddef>
#include <cstdint>
#include <string>

#include "imagecodecs/ImageCodecs.h"
#include "target_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::StartInput();
  // Small limits keep each input quick; the checks are the same at any size.
  imagecodecs::SetLimits({2048, uint64_t(16) << 20});
  imagecodecs::Image image;
  std::string why;
  if (imagecodecs::Decode(data, size, &image, &why) &&
      imagecodecs::FormatOf(data, size) == imagecodecs::Format::Jpeg)
    imagecodecs::Decode(data, size, &image, &why, image.width / 4, image.height / 4);
  return 0;
}
