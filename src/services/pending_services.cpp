// The first forms of the host services that are not built yet: each notes its call and answers the
// failure value of its contract (see each service's header), writing nothing into the caller's buffers.
// A service's own file replaces its first forms here when it is built.
#include "services/pending_calls.h"
#include "services/quicktime_images.h"
#include "services/raster_images.h"

using services::NotePending;

// ---- Images ----------------------------------------------------------------------------------------
RasterImageHandle RasterLoadImage(const char* path) {
  NotePending("RasterLoadImage", path);
  // The failure answer is a zero handle, whatever the path; the file is never opened.
  return 0;
}
void RasterImageInfo(RasterImageHandle image, int32_t* height, int32_t* width, int32_t* depth) {
  // The three pointers are noted as addresses only, so the caller's height, width and depth keep
  // the values they had before the call.
  NotePending("RasterImageInfo", image, height, width, depth);
}
void RasterDisplayImage(RasterImageHandle image, uint32_t ignored, int16_t top, int16_t left, int16_t bottom,
                        int16_t right, uint32_t gamma, uint32_t lut1, uint32_t lut2) {
  // Widening follows each parameter's type: a top of -1 is kept as -1, while a gamma of 0xFFFFFFFF
  // is kept as 4294967295.
  NotePending("RasterDisplayImage", image, ignored, top, left, bottom, right, gamma, lut1, lut2);
}
void RasterFreeImage(RasterImageHandle image) { NotePending("RasterFreeImage", image); }
int32_t RasterSaveImage(RasterImageHandle image, const char* path, int32_t format) {
  NotePending("RasterSaveImage", image, path, format);
  // Failure is -1 in the raster calls that return a status, but 0 in their QuickTime counterparts
  // below.
  return -1;
}
int32_t RasterResizeImage(RasterImageHandle image, int32_t first, int32_t second) {
  NotePending("RasterResizeImage", image, first, second);
  return -1;
}
int32_t RasterSetSaveQuality(int32_t quality) {
  NotePending("RasterSetSaveQuality", quality);
  return -1;
}
QuickTimeImageRef QuickTimeLoadImage(const unsigned char* path) {
  // Only the address of the path is kept, so a recorded call can't show the text once the caller's
  // buffer changes.
  NotePending("QuickTimeLoadImage", path);
  return 0;
}
void QuickTimeImageInfo(QuickTimeImageRef image, int32_t* height, int32_t* width, int32_t* depth) {
  NotePending("QuickTimeImageInfo", image, height, width, depth);
}
void QuickTimeDisplayImage(QuickTimeImageRef image, WindowPtr window, int16_t top, int16_t left, int16_t bottom,
                           int16_t right, uint32_t gamma, uint32_t lut1, uint32_t lut2) {
  // The window takes the second place, so the edges start at argument index 2, as in the raster
  // form.
  NotePending("QuickTimeDisplayImage", image, window, top, left, bottom, right, gamma, lut1, lut2);
}
void QuickTimeFreeImage(QuickTimeImageRef image) { NotePending("QuickTimeFreeImage", image); }
int32_t QuickTimeSaveImage(QuickTimeImageRef image, const unsigned char* path, int32_t format) {
  NotePending("QuickTimeSaveImage", image, path, format);
  return 0;
}
int32_t QuickTimeResizeImage(QuickTimeImageRef image, int32_t width, int32_t height) {
  // Width comes before height here, the reverse of QuickTimeImageInfo; a recorded call keeps this
  // order.
  NotePending("QuickTimeResizeImage", image, width, height);
  return 0;
}
int32_t QuickTimeSetSaveQuality(int32_t quality) {
  NotePending("QuickTimeSetSaveQuality", quality);
  // 0 is the failure answer here, so a caller must not test it as it would the raster form's -1.
  return 0;
}
