// A movie's sound: decoded frames resampled (libswresample) to 16-bit stereo at 48 kHz, scaled by the
// movie's volume and queued on an SDL2 audio device of its own. Without a device (none opens, as on a
// machine with no sound) the frames are dropped. The device starts playing once a tenth of a second waits
// in its queue; at most half a second waits there, later frames are dropped until it drains.
#pragma once
#include <cstdint>
#include <vector>

#include "quicktime/MovieStream.h"

struct SwrContext;

namespace quicktime {

class MovieSound final : public SoundSink {
 public:
  MovieSound() = default;
  MovieSound(const MovieSound&) = delete;
  MovieSound& operator=(const MovieSound&) = delete;
  ~MovieSound();

  void SetVolume(int16_t volume) { volume_ = volume; }
  void Take(const AVFrame* frame) override;
  // Drops what waits to be played (the movie stopped or moved).
  void Clear();
  // Plays what waits, however little (the movie reached its end).
  void PlayOut();
  // Bytes waiting in the device's queue (0 without a device).
  uint32_t QueuedBytes() const;
  // The device and the resampler go (the movie is freed or the toolbox stops).
  void Close();

 private:
  bool Ready(const AVFrame* frame);
  uint32_t device_ = 0;
  bool deviceTried_ = false;
  SwrContext* resampler_ = nullptr;
  int inputRate_ = 0;
  int inputFormat_ = -1;
  int inputChannels_ = 0;
  int16_t volume_ = 0x100;
  std::vector<int16_t> samples_;
};

}  // namespace quicktime
