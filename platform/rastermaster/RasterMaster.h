// The raster imaging library stand-in: images loaded from files into a table under small handle
// numbers, measured, drawn into a window's port or onto the printed page, resized and saved, over the
// image codec layer (imagecodecs/ImageCodecs.h).
//
// Handles are numbers from 1 up, never reused and never addresses: a freed or unknown handle is
// IMG_INVALID_HANDLE. Every call answers IMG_OK or one of the negative errors below; loading answers the
// handle or an error.
//
// Formats of IMG_save_bitmap, by number: 0 TIFF, 1 BMP, 3 Targa, 12 JPEG, 20 MacPaint, 40 Photoshop,
// 42 PNG, 53 FlashPix (no writer: IMG_UNSUPPORTED, traced); any other number is IMG_BAD_FORMAT.
//
// Gamma: 0 or 100 leaves the pixels as they are; any other value g draws them with a gamma of g / 100.
// The two look-up tables are kept with the image and not applied (traced once).
//
// Honest limits: one image per file (the first), no multi-page or animated images, no FlashPix writer;
// a device context is a window's (its port) or the screen's (the current port); printing draws onto the
// page open in a print session.
#pragma once
#include <cstdint>

#include "win/win_types.h"

enum : int32_t {
  IMG_OK = 0,
  IMG_INVALID_HANDLE = -2,  // no image under that handle
  IMG_FILE_ERROR = -3,      // the file could not be opened or read
  IMG_BAD_FORMAT = -4,      // no known image format, or no such format number
  IMG_DAMAGED = -5,         // the file is damaged or cut short
  IMG_TOO_LARGE = -6,       // the image exceeds the size or memory limits
  IMG_WRITE_ERROR = -7,     // the file could not be written (the old one is left as it was)
  IMG_BAD_ARGUMENT = -8,    // a nil pointer, an empty path, a size out of range, a DC without a port
  IMG_UNSUPPORTED = -9,     // no writer for that format
  IMG_NOT_PRINTING = -10,   // no page is open to print on
};

int32_t IMG_decompress_bitmap(const char* path);
// Width, height and the bits per pixel of the file; nil pointers are skipped.
int32_t IMG_bitmap_info(int32_t image, int32_t* width, int32_t* height, int32_t* bitsPerPixel);
int32_t IMG_set_gamma(int32_t image, int32_t gamma);
int32_t IMG_set_lut(int32_t image, uint32_t lut1, uint32_t lut2);
// The image scaled to width x height at x, y of the DC's port (local coordinates).
int32_t IMG_display_bitmap(int32_t image, HDC dc, int32_t x, int32_t y, int32_t width, int32_t height);
// The same onto the page open in a print session (the DC is not read: the page is the printer's).
int32_t IMG_print_bitmap(int32_t image, HDC dc, int32_t x, int32_t y, int32_t width, int32_t height);
int32_t IMG_delete_bitmap(int32_t image);
// A new file, which replaces an older one only once it is written whole. JPEG files take the quality
// last set (75 until then).
int32_t IMG_save_bitmap(int32_t image, const char* path, int32_t format);
// The image's pixels scaled to width x height (each 1 up to the codec layer's limit).
int32_t IMG_resize_bitmap(int32_t image, int32_t width, int32_t height);
// The JPEG quality of later saves, 1..100 (IMG_BAD_ARGUMENT otherwise).
int32_t IMGLOW_set_comp_quality(int32_t quality);

namespace rastermaster {
// Every image freed, handle numbers from 1 again, the quality back to 75, the trace of the look-up tables armed again. For tests.
void ResetRasterMaster();
int32_t ImageCount();
}  // namespace rastermaster
