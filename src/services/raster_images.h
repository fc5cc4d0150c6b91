// Raster images loaded, measured, displayed (or printed), resized and saved through the raster imaging
// library (rastermaster/RasterMaster.h). The bodies pass the library's results back unchanged: a load
// answers the image handle or the library's negative error, the calls with a status its status.
#pragma once
#include <cstdint>

typedef uint32_t RasterImageHandle;

RasterImageHandle RasterLoadImage(const char* path);
// The library is asked for width, height and depth: the width goes to the third argument.
void RasterImageInfo(RasterImageHandle image, int32_t* height, int32_t* width, int32_t* depth);
// top to right are the destination rectangle in the current port; while the object code prints
// (PrintingFlag set), the image is printed instead, onto the open page.
void RasterDisplayImage(RasterImageHandle image, uint32_t ignored, int16_t top, int16_t left, int16_t bottom,
                        int16_t right, uint32_t gamma, uint32_t lut1, uint32_t lut2);
void RasterFreeImage(RasterImageHandle image);
int32_t RasterSaveImage(RasterImageHandle image, const char* path, int32_t format);
int32_t RasterResizeImage(RasterImageHandle image, int32_t first, int32_t second);
int32_t RasterSetSaveQuality(int32_t quality);

namespace services {
// Every image of the imaging library freed, its settings back to their defaults.
void ResetRasterImages();
}  // namespace services
