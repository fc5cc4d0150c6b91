// The raster image callbacks: thin bodies over the imaging library, whose only decisions are the order
// of the arguments, the current port's device context, and printing while the object code prints.
#include "services/raster_images.h"

#include "rastermaster/RasterMaster.h"
#include "services/host_utilities.h"
#include "vm/shared_variables.h"

RasterImageHandle RasterLoadImage(const char* path) { return RasterImageHandle(IMG_decompress_bitmap(path)); }

void RasterImageInfo(RasterImageHandle image, int32_t* height, int32_t* width, int32_t* depth) {
  IMG_bitmap_info(int32_t(image), width, height, depth);
}

void RasterDisplayImage(RasterImageHandle image, uint32_t, int16_t top, int16_t left, int16_t bottom, int16_t right,
                        uint32_t gamma, uint32_t lut1, uint32_t lut2) {
  const int32_t handle = int32_t(image);
  IMG_set_gamma(handle, int32_t(gamma));
  IMG_set_lut(handle, lut1, lut2);
  const int32_t x = left, y = top, width = right - left, height = bottom - top;
  HDC dc = CurrentPortDC();
  if (vm::GetShared8(vm::kPrintingFlag) == 0)
    IMG_display_bitmap(handle, dc, x, y, width, height);
  else
    IMG_print_bitmap(handle, dc, x, y, width, height);
}

void RasterFreeImage(RasterImageHandle image) { IMG_delete_bitmap(int32_t(image)); }

int32_t RasterSaveImage(RasterImageHandle image, const char* path, int32_t format) {
  return IMG_save_bitmap(int32_t(image), path, format);
}

int32_t RasterResizeImage(RasterImageHandle image, int32_t first, int32_t second) {
  return IMG_resize_bitmap(int32_t(image), first, second);
}

int32_t RasterSetSaveQuality(int32_t quality) { return IMGLOW_set_comp_quality(quality); }

namespace services {
void ResetRasterImages() { rastermaster::ResetRasterMaster(); }
}  // namespace services
