// Images through graphics importers and exporters, with the argument shapes of the raster images. Paths
// are length-prefixed strings. Not built yet: no image loads (0), nothing is drawn or written, and the
// other calls answer 0 as they always do.
#pragma once
#include <cstdint>

#include "macshim/windows/Windows.h"

typedef uint32_t QuickTimeImageRef;

QuickTimeImageRef QuickTimeLoadImage(const unsigned char* path);
void QuickTimeImageInfo(QuickTimeImageRef image, int32_t* height, int32_t* width, int32_t* depth);
void QuickTimeDisplayImage(QuickTimeImageRef image, WindowPtr window, int16_t top, int16_t left, int16_t bottom,
                           int16_t right, uint32_t gamma, uint32_t lut1, uint32_t lut2);
void QuickTimeFreeImage(QuickTimeImageRef image);
int32_t QuickTimeSaveImage(QuickTimeImageRef image, const unsigned char* path, int32_t format);
int32_t QuickTimeResizeImage(QuickTimeImageRef image, int32_t width, int32_t height);
int32_t QuickTimeSetSaveQuality(int32_t quality);
