// Raster images loaded, measured, displayed (or printed), resized and saved through an imaging library.
// Not built yet: no image loads (0), nothing is drawn or written, and the calls with a status answer -1.
#pragma once
#include <cstdint>

typedef uint32_t RasterImageHandle;

RasterImageHandle RasterLoadImage(const char* path);
void RasterImageInfo(RasterImageHandle image, int32_t* height, int32_t* width, int32_t* depth);
// top to right are the destination rectangle; while the object code prints, the image is printed.
void RasterDisplayImage(RasterImageHandle image, uint32_t ignored, int16_t top, int16_t left, int16_t bottom,
                        int16_t right, uint32_t gamma, uint32_t lut1, uint32_t lut2);
void RasterFreeImage(RasterImageHandle image);
int32_t RasterSaveImage(RasterImageHandle image, const char* path, int32_t format);
int32_t RasterResizeImage(RasterImageHandle image, int32_t first, int32_t second);
int32_t RasterSetSaveQuality(int32_t quality);
