// A movie file read through libavformat and decoded through libavcodec, under the limits that outside
// input gets: a movie opens only when it keeps to every one of them, and fails (with the reason) before
// any decoder runs otherwise.
//
//   containers   QuickTime/MPEG-4, AVI, MPEG program streams, Matroska (nothing else is probed)
//   codecs       the common video and audio codecs of those containers (kCodecWhitelist)
//   probing      at most kProbeBytes read and kAnalyzeMicroseconds of media looked at
//   streams      at most kMaxStreams; pictures up to kMaxPictureSide on a side
//   references   no external data references, no other file or protocol opened (the reader reads only
//                its own bytes), one decoding thread
//
// The bytes come from an open file or from memory; both go through the same reader, so the fuzz target
// meets exactly what a file meets.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

struct AVFrame;

namespace quicktime {

constexpr int kMaxStreams = 16;
constexpr int kMaxPictureSide = 4096;
constexpr int64_t kProbeBytes = 4 << 20;
constexpr int64_t kAnalyzeMicroseconds = 5'000'000;
constexpr int32_t kDefaultTimeScale = 600;
extern const char kFormatWhitelist[];
extern const char kCodecWhitelist[];

// Receives each decoded sound frame, in its decoder's own format.
class SoundSink {
 public:
  virtual void Take(const AVFrame* frame) = 0;

 protected:
  ~SoundSink() = default;
};

class MovieStream {
 public:
  // Takes the file descriptor (closed with the stream, or at once on failure). nil with the reason.
  static std::unique_ptr<MovieStream> OpenFile(int fd, std::string* error);
  // Reads `size` bytes that must outlive the stream.
  static std::unique_ptr<MovieStream> OpenBytes(const uint8_t* data, size_t size, std::string* error);
  ~MovieStream();

  bool HasPicture() const;
  int Width() const;
  int Height() const;
  bool HasSound() const;
  // The first video stream's time scale, else kDefaultTimeScale; times below are in it.
  int32_t TimeScale() const;
  int64_t Duration() const;

  // Decodes on to the latest picture at or before `time`. True when a picture newer than the one held
  // before is in Picture(). Sound met on the way goes to `sound` (nil: decoded and dropped).
  bool DecodeUntil(int64_t time, SoundSink* sound);
  // The picture held (nil before the first), and its time.
  const AVFrame* Picture() const;
  int64_t PictureTime() const;
  // The next picture decoded will be the one at or before `time` (from the key frame before it).
  bool Seek(int64_t time);
  // Every packet read and decoded.
  bool Ended() const;

  struct State;

 private:
  explicit MovieStream(std::unique_ptr<State> state);
  static std::unique_ptr<MovieStream> Open(std::unique_ptr<State> state, std::string* error);
  std::unique_ptr<State> state_;
};

}  // namespace quicktime
