// The codec layer's common part: the limits, finding a format from its bytes, the readers and writers by
// format, whole files read and replaced safely, scaling, gamma, and drawing into a port.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>

#include "imagecodecs/CodecsInternal.h"
#include "macshim/quickdraw/HostPixels.h"

namespace imagecodecs {
namespace {

// Shared by the whole process and changed without a lock.
Limits limits;
bool limitsRefused = false;  // the last refusal was FitsLimits's

// The length is passed because some signatures contain zero bytes, which would end a C string
// early.
bool StartsWith(const uint8_t* data, size_t size, const char* magic, size_t n) {
  return size >= n && std::memcmp(data, magic, n) == 0;
}

}  // namespace

const char* FormatName(Format format) {
  switch (format) {
    case Format::Jpeg: return "JPEG";
    case Format::Png: return "PNG";
    case Format::Tiff: return "TIFF";
    case Format::Gif: return "GIF";
    case Format::Bmp: return "BMP";
    case Format::Targa: return "Targa";
    case Format::Pict: return "PICT";
    case Format::MacPaint: return "MacPaint";
    case Format::Photoshop: return "Photoshop";
    case Format::Unknown: break;
  }
  return "unknown";
}

void SetLimits(const Limits& l) { limits = l; }
const Limits& CurrentLimits() { return limits; }

// Sets limitsRefused before the checks and clears it after them, so that either refusal leaves it
// true for LoadFile. An image without pixels returns earlier: it is not a matter of limits.
bool FitsLimits(int64_t width, int64_t height, int64_t bytesPerPixel, std::string* why) {
  if (width <= 0 || height <= 0) return Fail(why, "the image has no pixels");
  limitsRefused = true;
  if (width > limits.maxSide || height > limits.maxSide)
    return Fail(why, "the image is " + std::to_string(width) + " x " + std::to_string(height) +
                         " pixels, more than " + std::to_string(limits.maxSide) + " a side");
  // Both sides are below 2^31, so the product fits 64 bits however wide a pixel is.
  if (uint64_t(width) * uint64_t(height) * uint64_t(std::max<int64_t>(bytesPerPixel, 1)) > limits.maxBytes)
    return Fail(why, "the image needs more than " + std::to_string(limits.maxBytes >> 20) + " MB");
  limitsRefused = false;
  return true;
}

// Checks the size, then fills the image with opaque white, which is what shows wherever a reader
// writes no pixel. A refusal leaves the image as it was.
bool AllocatePixels(Image* image, int64_t width, int64_t height, std::string* why) {
  if (!FitsLimits(width, height, 4, why)) return false;
  image->width = int32_t(width);
  image->height = int32_t(height);
  image->pixels.assign(size_t(width) * size_t(height), 0xFFFFFFFFu);
  return true;
}

// The order matters: fixed signatures go first and the LooksLike tests after them. Targa is last,
// since its test only asks for plausible header fields and might accept another format's file.
Format FormatOf(const uint8_t* data, size_t size) {
  if (!data) return Format::Unknown;
  if (StartsWith(data, size, "\xFF\xD8\xFF", 3)) return Format::Jpeg;
  if (StartsWith(data, size, "\x89PNG\r\n\x1A\n", 8)) return Format::Png;
  if (StartsWith(data, size, "II*\0", 4) || StartsWith(data, size, "MM\0*", 4)) return Format::Tiff;
  if (StartsWith(data, size, "GIF87a", 6) || StartsWith(data, size, "GIF89a", 6)) return Format::Gif;
  // Two letters are a weak signature, so the shortest header DecodeBmp accepts must be there too.
  if (StartsWith(data, size, "BM", 2) && size >= 26) return Format::Bmp;
  if (StartsWith(data, size, "8BPS", 4)) return Format::Photoshop;
  if (LooksLikePict(data, size)) return Format::Pict;
  if (LooksLikeMacPaint(data, size)) return Format::MacPaint;
  if (LooksLikeTarga(data, size)) return Format::Targa;
  return Format::Unknown;
}

// Picks the reader from the bytes alone. The fit sizes reach only the JPEG reader, so callers
// cannot count on a reduced image. After a failure the image is empty, never half decoded.
bool Decode(const uint8_t* data, size_t size, Image* image, std::string* why, int32_t fitWidth, int32_t fitHeight) {
  *image = Image{};
  bool done = false;
  switch (FormatOf(data, size)) {
    case Format::Jpeg: done = DecodeJpeg(data, size, image, why, fitWidth, fitHeight); break;
    case Format::Png: done = DecodePng(data, size, image, why); break;
    case Format::Tiff: done = DecodeTiff(data, size, image, why); break;
    case Format::Gif: done = DecodeGif(data, size, image, why); break;
    case Format::Bmp: done = DecodeBmp(data, size, image, why); break;
    case Format::Targa: done = DecodeTarga(data, size, image, why); break;
    case Format::Pict: done = DecodePict(data, size, image, why); break;
    case Format::MacPaint: done = DecodeMacPaint(data, size, image, why); break;
    case Format::Photoshop: done = DecodePhotoshop(data, size, image, why); break;
    case Format::Unknown: return Fail(why, "the bytes are no image format known here");
  }
  if (!done) *image = Image{};
  return done;
}

bool Encode(const Image& image, Format format, int quality, std::vector<uint8_t>* bytes, std::string* why) {
  bytes->clear();
  // Writers index the pixels by width and height, so a mismatch in the count must not get through.
  if (image.width <= 0 || image.height <= 0 || image.pixels.size() != size_t(image.width) * size_t(image.height))
    return Fail(why, "the image has no pixels");
  switch (format) {
    case Format::Jpeg: return EncodeJpeg(image, std::clamp(quality, 1, 100), bytes, why);
    case Format::Png: return EncodePng(image, bytes, why);
    case Format::Tiff: return EncodeTiff(image, bytes, why);
    case Format::Bmp: return EncodeBmp(image, bytes, why);
    case Format::Targa: return EncodeTarga(image, bytes, why);
    case Format::Pict: return EncodePict(image, bytes, why);
    case Format::MacPaint: return EncodeMacPaint(image, bytes, why);
    case Format::Photoshop: return EncodePhotoshop(image, bytes, why);
    // GIF files are read but not written.
    case Format::Gif:
    case Format::Unknown: break;
  }
  return Fail(why, std::string("no writer for ") + FormatName(format) + " files");
}

bool ReadWholeFile(const std::string& path, std::vector<uint8_t>* bytes, std::string* why) {
  bytes->clear();
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return Fail(why, "cannot open " + path + ": " + std::strerror(errno));
  struct stat st;
  // Directories, devices and pipes are refused: their size does not tell how much there is to
  // read.
  bool done = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  if (!done) {
    close(fd);
    return Fail(why, path + " is no file");
  }
  if (uint64_t(st.st_size) > limits.maxBytes) {
    close(fd);
    // Lets LoadFile report a file over the limit as TooLarge instead of Unreadable.
    limitsRefused = true;
    return Fail(why, path + " is larger than " + std::to_string(limits.maxBytes >> 20) + " MB");
  }
  bytes->resize(size_t(st.st_size));
  size_t at = 0;
  while (at < bytes->size()) {
    const ssize_t n = read(fd, bytes->data() + at, bytes->size() - at);
    // A read interrupted by a signal is neither an error nor the end of the file.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    at += size_t(n);
  }
  close(fd);
  bytes->resize(at);  // a file that shrank while read is what was read
  return true;
}

// Writes a temporary file in the same directory, then renames it over the path. The rename
// replaces the name in one step, so other programs see the old file or the complete new one, and a
// failed write leaves the old one in place.
bool ReplaceFile(const std::string& path, const std::vector<uint8_t>& bytes, std::string* why) {
  if (path.empty()) return Fail(why, "no path");
  // mkostemp overwrites the six X's in this string, which therefore has to be writable and is the
  // name used afterwards.
  std::string temporary = path + ".XXXXXX";
  const int fd = mkostemp(temporary.data(), O_CLOEXEC);
  if (fd < 0) return Fail(why, "cannot write beside " + path + ": " + std::strerror(errno));
  size_t at = 0;
  while (at < bytes.size()) {
    const ssize_t n = write(fd, bytes.data() + at, bytes.size() - at);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    at += size_t(n);
  }
  // Taken before fchmod and close, which may change errno.
  const int error = at == bytes.size() ? 0 : errno ? errno : EIO;
  // mkostemp creates the file readable by its owner alone. The mode of the file being replaced is
  // not carried over.
  fchmod(fd, 0644);
  // The order of the tests matters: the descriptor is closed in any case, and the rename happens
  // only when all bytes were written and the close succeeded.
  if (close(fd) != 0 || error != 0 || rename(temporary.c_str(), path.c_str()) != 0) {
    // The message is made before unlink, which may change errno.
    const std::string reason = std::strerror(error ? error : errno);
    unlink(temporary.c_str());
    return Fail(why, "cannot write " + path + ": " + reason);
  }
  return true;
}

// Gives each destination pixel the average of a block of source pixels. Sides that are not
// positive give an empty image.
Image Resample(const Image& image, int32_t width, int32_t height) {
  Image out;
  out.depth = image.depth;
  if (width <= 0 || height <= 0 || image.width <= 0 || image.height <= 0) return out;
  out.width = width;
  out.height = height;
  out.pixels.resize(size_t(width) * size_t(height));
  if (width == image.width && height == image.height) {
    out.pixels = image.pixels;
    return out;
  }
  // Source columns and rows [x0, x1) of each destination pixel: at least one each, so growing a side
  // repeats the nearest pixel and shrinking averages the pixels it covers.
  auto span = [](int32_t i, int32_t from, int32_t to) {
    const int64_t a = int64_t(i) * from / to;
    // From 10 pixels to 4 the spans are [0,2), [2,5), [5,7) and [7,10), with no gap or overlap.
    // From 2 to 4 the end would equal the start for some pixels; the minimum of one makes them 0,
    // 0, 1, 1.
    const int64_t b = std::max<int64_t>(a + 1, (int64_t(i) + 1) * from / to);
    return std::pair<int32_t, int32_t>(int32_t(a), int32_t(std::min<int64_t>(b, from)));
  };
  std::vector<std::pair<int32_t, int32_t>> columns(size_t(width), {0, 0});
  // The column spans are the same for each row, so they are worked out once.
  for (int32_t x = 0; x < width; ++x) columns[size_t(x)] = span(x, image.width, width);
  // Alpha, red, green and blue totals for each pixel of one destination row, cleared before the
  // next row.
  std::vector<uint64_t> sums(size_t(width) * 4);
  for (int32_t y = 0; y < height; ++y) {
    const auto [y0, y1] = span(y, image.height, height);
    uint32_t* row = &out.pixels[size_t(y) * size_t(width)];
    // When the width does not shrink, each column span is one pixel; with one source row as well
    // there is nothing to average and the pixels are copied.
    if (y1 - y0 == 1 && image.width <= width) {
      const uint32_t* from = &image.pixels[size_t(y0) * size_t(image.width)];
      for (int32_t x = 0; x < width; ++x) row[x] = from[columns[size_t(x)].first];
      continue;
    }
    std::fill(sums.begin(), sums.end(), 0);
    for (int32_t sy = y0; sy < y1; ++sy) {
      const uint32_t* from = &image.pixels[size_t(sy) * size_t(image.width)];
      for (int32_t x = 0; x < width; ++x) {
        uint64_t* s = &sums[size_t(x) * 4];
        for (int32_t sx = columns[size_t(x)].first; sx < columns[size_t(x)].second; ++sx) {
          const uint32_t p = from[sx];
          s[0] += AlphaOf(p);
          s[1] += RedOf(p);
          s[2] += GreenOf(p);
          s[3] += BlueOf(p);
        }
      }
    }
    for (int32_t x = 0; x < width; ++x) {
      const uint64_t n = uint64_t(y1 - y0) * uint64_t(columns[size_t(x)].second - columns[size_t(x)].first);
      const uint64_t* s = &sums[size_t(x) * 4];
      // Adding half the count rounds to the nearest value: 255 and 254 sum to 509, and (509 + 1) /
      // 2 is 255.
      row[x] = Argb(uint32_t((s[0] + n / 2) / n), uint32_t((s[1] + n / 2) / n), uint32_t((s[2] + n / 2) / n),
                    uint32_t((s[3] + n / 2) / n));
    }
  }
  return out;
}

void ApplyGamma(Image* image, double gamma) {
  // Written as a negation so that a NaN is turned away along with zero and negative values.
  if (!(gamma > 0) || gamma == 1) return;
  uint8_t table[256];
  for (int c = 0; c < 256; ++c)
    table[c] = uint8_t(std::clamp(std::lround(255.0 * std::pow(c / 255.0, 1.0 / gamma)), 0L, 255L));
  // Goes through the table instead of calling pow for each pixel: with a gamma of 2, 64 becomes
  // 128. Alpha is kept.
  for (uint32_t& p : image->pixels)
    p = Argb(AlphaOf(p), table[RedOf(p)], table[GreenOf(p)], table[BlueOf(p)]);
}

// Reads, recognises and decodes in one chain, where the first step that fails decides the problem
// reported. The file's bytes stay in the result, because EnsurePixels and DrawnAt decode from them
// again.
bool LoadFile(const std::string& path, LoadedImage* loaded, std::string* why, LoadProblem* problem) {
  *loaded = LoadedImage{};
  LoadProblem found = LoadProblem::None;
  // Cleared here, as a refusal from an earlier image would otherwise turn a damaged file into
  // TooLarge.
  limitsRefused = false;
  if (!ReadWholeFile(path, &loaded->file, why)) {
    found = limitsRefused ? LoadProblem::TooLarge : LoadProblem::Unreadable;
  } else if ((loaded->format = FormatOf(loaded->file.data(), loaded->file.size())) == Format::Unknown) {
    found = LoadProblem::UnknownFormat;
    Fail(why, "the bytes are no image format known here");
  } else if (loaded->format == Format::Jpeg
                 ? !DecodeJpeg(loaded->file.data(), loaded->file.size(), &loaded->image, why, 0, 0, true)
                 : !Decode(loaded->file.data(), loaded->file.size(), &loaded->image, why)) {
    found = limitsRefused ? LoadProblem::TooLarge : LoadProblem::Damaged;
  }
  if (problem) *problem = found;
  if (found == LoadProblem::None) return true;
  *loaded = LoadedImage{};
  return false;
}

bool EnsurePixels(LoadedImage* loaded, std::string* why) {
  if (!loaded->image.pixels.empty()) return true;
  // Decoded into a local image because Decode empties its target on failure; this way the width
  // and height already known survive.
  Image image;
  if (!Decode(loaded->file.data(), loaded->file.size(), &image, why)) return false;
  loaded->image = std::move(image);
  return true;
}

// Keeps one finished picture for the last size and gamma. The reference points into loaded, so a
// call with another size or gamma replaces what it shows.
const Image& DrawnAt(LoadedImage* loaded, int32_t width, int32_t height, int32_t gamma) {
  // Gamma is in hundredths, 180 for 1.8. Both 100 and 0 mean no change, and folding them together
  // lets them share the kept picture.
  if (gamma == 100) gamma = 0;
  Image& drawn = loaded->drawn;
  if (drawn.width == width && drawn.height == height && loaded->drawnGamma == gamma && !drawn.pixels.empty())
    return drawn;
  const Image& full = loaded->image;
  Image scaled;
  std::string ignored;
  // A JPEG shown at half its size or less decodes straight at a smaller scale: its DCT does the
  // averaging, on an eighth of the data or less.
  if (loaded->format == Format::Jpeg && int64_t(width) * 2 <= full.width && int64_t(height) * 2 <= full.height) {
    Image reduced;
    // The reader may return another size than the one asked for; Resample then does the rest.
    if (DecodeJpeg(loaded->file.data(), loaded->file.size(), &reduced, &ignored, width, height))
      scaled = reduced.width == width && reduced.height == height ? std::move(reduced) : Resample(reduced, width, height);
  }
  // Reached for other formats, for larger sizes and when the reduced decoding failed. The name
  // full refers to loaded->image, so it sees the pixels that EnsurePixels has just put there.
  if (scaled.pixels.empty() && EnsurePixels(loaded, &ignored)) scaled = Resample(full, width, height);
  // Applied after scaling, to the pixels that are shown, and before blending, so the white
  // background is not altered.
  if (gamma != 0) ApplyGamma(&scaled, gamma / 100.0);
  // Ports have no alpha: what is transparent shows over white.
  for (uint32_t& p : scaled.pixels) {
    const uint32_t a = AlphaOf(p);
    if (a == 0xFF) continue;
    // Adding 127 rounds to the nearest value: black with alpha 128 gives (0 + 255 * 127 + 127) /
    // 255 = 127.
    auto over = [a](uint32_t c) { return (c * a + 255 * (255 - a) + 127) / 255; };
    p = Argb(0xFF, over(RedOf(p)), over(GreenOf(p)), over(BlueOf(p)));
  }
  // When nothing could be decoded an empty picture is kept. The test at the top does not accept
  // it, so the next call tries again, and DrawIntoPort draws nothing for it.
  drawn = std::move(scaled);
  loaded->drawnGamma = gamma;
  return drawn;
}

void DrawIntoPort(GrafPtr port, const Image& image, const Rect& dstRect, RgnHandle clip) {
  if (!port || image.pixels.empty()) return;
  // The current port is global state that other drawing depends on, so it is put back after the
  // copy.
  GrafPtr saved = GetQDGlobalsThePort();
  MacSetPort(port);
  macshim::CopyHostPixels(image.pixels.data(), image.width, image.height, &dstRect, clip);
  MacSetPort(saved);
}

}  // namespace imagecodecs
