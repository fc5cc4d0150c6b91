// JPEG through libjpeg-turbo. Its errors end in a longjmp, so each decoding or encoding runs in a
// function whose locals need no destructor across the jump; its warnings (data cut short, corrupt
// entropy data) count as errors here, so a damaged file is refused rather than shown half grey.
#include <algorithm>
#include <climits>
#include <csetjmp>
#include <cstddef>
#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>  // after <cstdio>: it uses size_t and FILE without including them

#include "imagecodecs/CodecsInternal.h"

namespace imagecodecs {
namespace {

struct ErrorManager {
  jpeg_error_mgr base;
  jmp_buf jump;
  char reason[JMSG_LENGTH_MAX];
};

void StopWithReason(j_common_ptr info) {
  ErrorManager* errors = reinterpret_cast<ErrorManager*>(info->err);
  (*info->err->format_message)(info, errors->reason);
  std::longjmp(errors->jump, 1);
}
// Level -1 is a warning: the data is damaged. Trace messages (level >= 0) are dropped.
void WarningStops(j_common_ptr info, int level) {
  if (level < 0) StopWithReason(info);
}

ErrorManager* Errors(j_common_ptr info, ErrorManager* errors) {
  info->err = jpeg_std_error(&errors->base);
  errors->base.error_exit = StopWithReason;
  errors->base.emit_message = WarningStops;
  errors->reason[0] = 0;
  return errors;
}

// The smallest of libjpeg's scales n/8 whose image is still at least the fit size each way.
unsigned ScaleFor(JDIMENSION width, JDIMENSION height, int32_t fitWidth, int32_t fitHeight) {
  if (fitWidth <= 0 || fitHeight <= 0) return 8;
  for (unsigned n = 1; n < 8; ++n)
    if (uint64_t(width) * n >= uint64_t(fitWidth) * 8 && uint64_t(height) * n >= uint64_t(fitHeight) * 8) return n;
  return 8;
}

// Runs inside the jump's scope: `image`, `row` and `why` belong to the caller. Checking only, every
// scanline is decoded (all damage shows in the entropy data) but left in its own colours, unsmoothed,
// in one row, and `image` gets its size and depth only.
bool DecodeInto(jpeg_decompress_struct* info, const uint8_t* data, size_t size, Image* image, std::vector<uint8_t>* row,
                std::string* why, int32_t fitWidth, int32_t fitHeight, bool checkOnly) {
  info->mem->max_memory_to_use = long(std::min<uint64_t>(CurrentLimits().maxBytes, uint64_t(LONG_MAX)));
  jpeg_mem_src(info, data, static_cast<unsigned long>(size));
  jpeg_read_header(info, TRUE);
  if (!FitsLimits(info->image_width, info->image_height, 4, why)) return false;
  image->depth = int16_t(info->num_components * 8);
  info->out_color_space = JCS_EXT_BGRA;  // 0xAARRGGBB in memory order on a little-endian host
  info->scale_num = ScaleFor(info->image_width, info->image_height, fitWidth, fitHeight);
  info->scale_denom = 8;
  if (info->jpeg_color_space == JCS_CMYK || info->jpeg_color_space == JCS_YCCK)
    return Fail(why, "CMYK JPEG files are not read here");
  if (checkOnly) {
    info->out_color_space = info->jpeg_color_space;
    info->do_fancy_upsampling = FALSE;
    info->dct_method = JDCT_IFAST;
  }
  jpeg_calc_output_dimensions(info);
  if (checkOnly) {
    image->width = int32_t(info->output_width);
    image->height = int32_t(info->output_height);
    row->resize(size_t(info->output_width) * size_t(info->output_components));
  } else if (!AllocatePixels(image, info->output_width, info->output_height, why)) {
    return false;
  }
  jpeg_start_decompress(info);
  while (info->output_scanline < info->output_height) {
    JSAMPROW at = checkOnly ? row->data()
                            : reinterpret_cast<JSAMPROW>(&image->pixels[size_t(info->output_scanline) * size_t(image->width)]);
    jpeg_read_scanlines(info, &at, 1);
  }
  jpeg_finish_decompress(info);
  return true;
}

}  // namespace

bool DecodeJpeg(const uint8_t* data, size_t size, Image* image, std::string* why, int32_t fitWidth, int32_t fitHeight,
                bool checkOnly) {
  static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "JCS_EXT_BGRA gives 0xAARRGGBB on little-endian hosts");
  jpeg_decompress_struct info;
  ErrorManager errors;
  info.err = &Errors(reinterpret_cast<j_common_ptr>(&info), &errors)->base;
  jpeg_create_decompress(&info);
  std::vector<uint8_t> row;
  bool done = false;
  if (setjmp(errors.jump) == 0) {
    done = DecodeInto(&info, data, size, image, &row, why, fitWidth, fitHeight, checkOnly);
  } else {
    Fail(why, std::string("damaged JPEG: ") + errors.reason);
  }
  jpeg_destroy_decompress(&info);
  return done;
}

bool EncodeJpeg(const Image& image, int quality, std::vector<uint8_t>* bytes, std::string* why) {
  jpeg_compress_struct info;
  ErrorManager errors;
  info.err = &Errors(reinterpret_cast<j_common_ptr>(&info), &errors)->base;
  jpeg_create_compress(&info);
  unsigned char* buffer = nullptr;
  unsigned long length = 0;
  bool done = false;
  if (setjmp(errors.jump) == 0) {
    jpeg_mem_dest(&info, &buffer, &length);
    info.image_width = JDIMENSION(image.width);
    info.image_height = JDIMENSION(image.height);
    info.input_components = 4;
    info.in_color_space = JCS_EXT_BGRX;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
      JSAMPROW row = reinterpret_cast<JSAMPROW>(
          const_cast<uint32_t*>(&image.pixels[size_t(info.next_scanline) * size_t(image.width)]));
      jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    bytes->assign(buffer, buffer + length);
    done = true;
  } else {
    Fail(why, std::string("JPEG writer: ") + errors.reason);
  }
  jpeg_destroy_compress(&info);
  std::free(buffer);
  return done;
}

}  // namespace imagecodecs
