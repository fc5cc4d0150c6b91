// Our own movie writer, for the movie tests, the reader's fuzz corpus and the movie benchmark: small
// movies made with FFmpeg's encoders whose every picture is known (GeneratedPicture), and a QuickTime
// movie header written by hand, with no media.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace moviewriter {

struct MovieSpec {
  int width = 64;
  int height = 48;
  int framesPerSecond = 10;
  int frames = 10;
  bool tone = true;              // a 440 Hz tone, 16-bit mono at 44.1 kHz
  std::string codec = "mjpeg";   // an FFmpeg encoder's name
  std::string container = "mov"; // an FFmpeg muxer's name
};

// Picture `index` of a generated movie, 0x00RRGGBB a pixel, row by row: a flat colour that changes from
// picture to picture, with a white bar further right in each.
std::vector<uint32_t> GeneratedPicture(const MovieSpec& spec, int index);

// Writes the movie; false with the reason.
bool WriteMovie(const std::string& path, const MovieSpec& spec, std::string* error);
std::vector<uint8_t> ReadFileBytes(const std::string& path);

// A QuickTime movie of a file-type box and a movie box holding only its header (no tracks).
std::vector<uint8_t> MovieHeaderOnly(uint32_t timeScale, uint32_t duration);

}  // namespace moviewriter
