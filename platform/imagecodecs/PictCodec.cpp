// Pictures as image files: a 512-byte header of the application's own (ignored), then the picture with
// its header in the format's big-endian order. Reading plays the picture through QuickDraw's player into
// an offscreen world of its frame's size; writing records the pixels through QuickDraw's recorder as one
// direct-bits opcode. Both go through the Memory Manager's arena, so a picture's frame is held to what an
// offscreen world can be (kMaxScreenSide wide).
#include <algorithm>

#include "imagecodecs/CodecsInternal.h"
#include "macshim/memory/Memory.h"
#include "macshim/quickdraw/HostPixels.h"
#include "macshim/quickdraw/Screen.h"

namespace imagecodecs {
namespace {

constexpr size_t kFileHeader = 512;
constexpr size_t kPictureHeader = 10;  // size, then frame

// A version opcode right after a picture header at `at`: version 2 (0x0011 0x02FF) or 1 (0x11 0x01).
bool VersionAt(const uint8_t* data, size_t size, size_t at) {
  at += kPictureHeader;
  if (size < at + 4) return false;
  const uint8_t* p = data + at;
  return (p[0] == 0x00 && p[1] == 0x11 && p[2] == 0x02 && p[3] == 0xFF) || (p[0] == 0x11 && p[1] == 0x01);
}

// Runs `draw` with an offscreen world current, restoring the port and device after.
template <typename Draw>
bool InWorld(GWorldPtr world, Draw draw) {
  GuestPtr<CGrafPort> port;
  GuestPtr<GuestPtr<GDevice>> device;
  GetGWorld(&port, &device);
  SetGWorld(world, nullptr);
  const bool done = draw();
  SetGWorld(port.get(), device.get());
  return done;
}

}  // namespace

bool LooksLikePict(const uint8_t* data, size_t size) {
  return VersionAt(data, size, kFileHeader) || VersionAt(data, size, 0);
}

bool DecodePict(const uint8_t* data, size_t size, Image* image, std::string* why) {
  const size_t at = VersionAt(data, size, kFileHeader) ? kFileHeader : 0;
  Handle h = NewHandle(Size(size - at));
  if (!h) return Fail(why, "no memory for the picture");
  std::memcpy(h->get(), data + at, size - at);
  PicHandle picture = reinterpret_cast<PicHandle>(h);
  Rect frame;
  QDGetPictureBounds(picture, &frame);
  const int32_t width = int32_t(frame.right) - frame.left, height = int32_t(frame.bottom) - frame.top;
  bool done = FitsLimits(width, height, 4, why);
  if (done && width > macshim::kMaxScreenSide) done = Fail(why, "the picture is wider than an offscreen world");
  GuestPtr<CGrafPort> world = nullptr;
  const Rect bounds{0, 0, SInt16(std::max(height, 0)), SInt16(std::max(width, 0))};
  if (done && NewGWorld(&world, 32, &bounds, nullptr, nullptr, 0) != noErr) done = Fail(why, "no memory for the picture");
  if (done) done = InWorld(world.get(), [&] { return macshim::PlayPicture(picture, &bounds); });
  if (!done && world.get() && why && why->empty()) *why = "damaged picture";
  if (done) done = AllocatePixels(image, width, height, why);
  if (done) {
    PixMapHandle map = GetGWorldPixMap(world.get());
    const PixMap* pixMap = map->get();
    const int32_t stride = (pixMap->rowBytes & 0x3FFF) / 4;
    const uint32_t* pixels = reinterpret_cast<const uint32_t*>(pixMap->baseAddr.get());
    for (int32_t y = 0; y < height; ++y)
      for (int32_t x = 0; x < width; ++x)
        image->pixels[size_t(y) * size_t(width) + size_t(x)] = Opaque(pixels[size_t(y) * size_t(stride) + size_t(x)]);
  }
  if (world.get()) DisposeGWorld(world.get());
  DisposeHandle(h);
  image->depth = 32;
  return done;
}

bool EncodePict(const Image& image, std::vector<uint8_t>* bytes, std::string* why) {
  if (image.width > 32767 || image.height > 32767) return Fail(why, "the image is too large for a picture");
  const Rect frame{0, 0, SInt16(image.height), SInt16(image.width)};
  const Rect tiny{0, 0, 1, 1};
  GuestPtr<CGrafPort> world = nullptr;
  if (NewGWorld(&world, 32, &tiny, nullptr, nullptr, 0) != noErr) return Fail(why, "no memory for the picture");
  PicHandle picture = nullptr;
  InWorld(world.get(), [&] {
    picture = OpenPicture(&frame);
    if (!picture) return false;
    macshim::CopyHostPixels(image.pixels.data(), image.width, image.height, &frame, nullptr);
    ClosePicture();
    return true;
  });
  DisposeGWorld(world.get());
  Handle h = reinterpret_cast<Handle>(picture);
  if (!h || !h->get() || GetHandleSize(h) <= Size(kPictureHeader)) {
    if (picture) KillPicture(picture);
    return Fail(why, "the picture could not be recorded");
  }
  const uint8_t* recorded = reinterpret_cast<const uint8_t*>(h->get());
  const size_t length = size_t(GetHandleSize(h));
  ByteWriter w{bytes};
  w.Zeros(kFileHeader);
  w.Be16(uint32_t(length));  // the low 16 bits, as the format keeps them
  w.Be16(uint32_t(uint16_t(frame.top)));
  w.Be16(uint32_t(uint16_t(frame.left)));
  w.Be16(uint32_t(uint16_t(frame.bottom)));
  w.Be16(uint32_t(uint16_t(frame.right)));
  w.Bytes(recorded + kPictureHeader, length - kPictureHeader);
  KillPicture(picture);
  return true;
}

}  // namespace imagecodecs
