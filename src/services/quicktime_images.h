// Images through the movie toolbox's graphics importers and exporters (quicktime/GraphicsImport.h),
// with the argument shapes of the raster images. Paths are length-prefixed strings.
//
// Load answers the importer, 0 for an empty path, a path that names no file, or a file no importer
// reads. Display draws into the window's QuickTime port (its window-port pair, shared with the movies),
// clipped by the rectangle in the shared variable ImageDisplayClip (empty: no clip); a window without a
// pair (all 32 taken) draws nothing. Save chooses the exporter from the format code (see
// ImageExporterSubtype) and answers 0 whatever happens; the quality is kept in ImageSaveQuality. Resize
// answers 0 and places the image at 0,0 in the low 16 bits of width and height.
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

// 1 when the suffix is not empty, not longer than the text and equal to the text's last characters,
// letters compared in upper case; else 0. Both length-prefixed.
int32_t EndsWithPascalText(const unsigned char* text, const unsigned char* suffix);

namespace services {

// The export quality, 0 until QuickTimeSetSaveQuality sets it (1..1025 after).
extern int32_t ImageSaveQuality;
// The exporter subtype of a format code: 0 'TIFF', 1 'BMPf', 3 'TPIC', 12 'JPEG', 20 'PNTG', 40 '8BPS',
// 42 'PNGf', 53 'FPix', -1 by the path's ending (".jpg"/".jpeg", ".tif"/".tiff", ".bmp", ".png",
// ".psb", ".targa", ".fpx", then ".tga" and ".psd"), 'PICT' for anything else.
uint32_t ImageExporterSubtype(int32_t format, const unsigned char* path);
void ResetQuickTimeImages();

}  // namespace services
