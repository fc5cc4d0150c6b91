// GIF through giflib, read only: the first image of the file on its logical screen, in the colours of
// its local table or the global one, with the transparent index of its graphic control block. Each image
// descriptor is checked against the screen and the limits before its rows are read, one row at a time
// into our own pixels (interlaced images in their four passes).
#include <gif_lib.h>

#include <algorithm>

#include "imagecodecs/CodecsInternal.h"

namespace imagecodecs {
namespace {

int ReadFromMemory(GifFileType* gif, GifByteType* out, int n) {
  return int(static_cast<MemoryReader*>(gif->UserData)->Read(out, size_t(std::max(n, 0))));
}

std::string Reason(int error) {
  const char* text = GifErrorString(error);
  return std::string("damaged GIF: ") + (text ? text : "unreadable");
}

// Reads records up to the first image; its rows go into `image` (sized to the screen already).
bool ReadFirstImage(GifFileType* gif, Image* image, std::string* why) {
  int transparent = -1;
  GifRecordType record;
  do {
    if (DGifGetRecordType(gif, &record) == GIF_ERROR) return Fail(why, Reason(gif->Error));
    if (record == EXTENSION_RECORD_TYPE) {
      int code;
      GifByteType* block;
      if (DGifGetExtension(gif, &code, &block) == GIF_ERROR) return Fail(why, Reason(gif->Error));
      if (code == GRAPHICS_EXT_FUNC_CODE && block && block[0] >= 4) {
        GraphicsControlBlock control;
        if (DGifExtensionToGCB(block[0], block + 1, &control) == GIF_OK) transparent = control.TransparentColor;
      }
      while (block)
        if (DGifGetExtensionNext(gif, &block) == GIF_ERROR) return Fail(why, Reason(gif->Error));
    }
  } while (record != IMAGE_DESC_RECORD_TYPE && record != TERMINATE_RECORD_TYPE);
  if (record == TERMINATE_RECORD_TYPE) return Fail(why, "damaged GIF: no image");
  if (DGifGetImageDesc(gif) == GIF_ERROR) return Fail(why, Reason(gif->Error));
  const GifImageDesc& desc = gif->Image;
  if (desc.Width <= 0 || desc.Height <= 0 || desc.Left < 0 || desc.Top < 0 ||
      int64_t(desc.Left) + desc.Width > image->width || int64_t(desc.Top) + desc.Height > image->height)
    return Fail(why, "damaged GIF: the image lies outside its screen");
  const ColorMapObject* colours = desc.ColorMap ? desc.ColorMap : gif->SColorMap;
  if (!colours || !colours->Colors) return Fail(why, "damaged GIF: no colour table");
  std::vector<GifPixelType> line(size_t(desc.Width));
  auto readRow = [&](int y) {
    if (DGifGetLine(gif, line.data(), desc.Width) == GIF_ERROR) return Fail(why, Reason(gif->Error));
    uint32_t* to = &image->pixels[size_t(desc.Top + y) * size_t(image->width) + size_t(desc.Left)];
    for (int x = 0; x < desc.Width; ++x) {
      const int index = line[size_t(x)];
      if (index == transparent) {
        to[x] = 0x00FFFFFFu;
      } else if (index < colours->ColorCount) {
        const GifColorType& c = colours->Colors[index];
        to[x] = Argb(0xFF, c.Red, c.Green, c.Blue);
      } else {
        return Fail(why, "damaged GIF: a colour index lies past its table");
      }
    }
    return true;
  };
  if (desc.Interlace) {
    static const int kStart[] = {0, 4, 2, 1}, kStep[] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; ++pass)
      for (int y = kStart[pass]; y < desc.Height; y += kStep[pass])
        if (!readRow(y)) return false;
  } else {
    for (int y = 0; y < desc.Height; ++y)
      if (!readRow(y)) return false;
  }
  return true;
}

}  // namespace

bool DecodeGif(const uint8_t* data, size_t size, Image* image, std::string* why) {
  MemoryReader reading{data, size, 0};
  int error = 0;
  GifFileType* gif = DGifOpen(&reading, ReadFromMemory, &error);
  if (!gif) return Fail(why, Reason(error));
  bool done = AllocatePixels(image, gif->SWidth, gif->SHeight, why) && ReadFirstImage(gif, image, why);
  image->depth = 8;
  DGifCloseFile(gif, &error);
  return done;
}

}  // namespace imagecodecs
