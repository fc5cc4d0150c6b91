/*
 * Turns decoded sound frames into samples an SDL device can play, pushing them into its queue
 * instead of waiting for a callback. Take drives it: Ready opens the device and keeps the
 * resampler matched to the frames, then the samples are converted, scaled and queued. Take pauses
 * the device when it finds the queue empty and resumes it once enough waits, while PlayOut resumes
 * it at once. Close puts the device and resampler back to their unopened state, so a later frame
 * can start them afresh.
 */
#include "quicktime/MovieSound.h"

#include <SDL2/SDL.h>

#include <algorithm>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/frame.h>
#include <libswresample/swresample.h>
}

#include "win/trace.h"

namespace quicktime {
namespace {

constexpr int kDeviceRate = 48000;
constexpr int kDeviceChannels = 2;
// A second is 48000 x 2 channels x 2 bytes = 192000 bytes, so this is 96000.
constexpr uint32_t kLongestQueueBytes = kDeviceRate * kDeviceChannels * sizeof(int16_t) / 2;
// Sound is queued as the pictures come due; after the queue ran dry the device waits for this much (a tenth
// of a second) before it plays again, so that it does not stutter between two idle calls.
constexpr uint32_t kLeadBytes = kDeviceRate * kDeviceChannels * sizeof(int16_t) / 10;

}  // namespace

MovieSound::~MovieSound() { Close(); }

void MovieSound::Close() {
  if (device_) SDL_CloseAudioDevice(device_);
  if (deviceTried_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  device_ = 0;
  deviceTried_ = false;
  swr_free(&resampler_);
  inputFormat_ = -1;
}

void MovieSound::Clear() {
  if (device_) SDL_ClearQueuedAudio(device_);
}

uint32_t MovieSound::QueuedBytes() const { return device_ ? SDL_GetQueuedAudioSize(device_) : 0; }

void MovieSound::PlayOut() {
  if (device_) SDL_PauseAudioDevice(device_, 0);
}

// The device opens at the first frame; the resampler follows the frames' format.
bool MovieSound::Ready(const AVFrame* frame) {
  // One attempt is made until Close clears the flag: after a failure device_ stays 0 and later
  // frames return false without asking SDL again.
  if (!deviceTried_) {
    deviceTried_ = true;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
      Trace(TraceChannel::movies, "movie sound: no audio (%s); the sound is dropped", SDL_GetError());
      return false;
    }
    SDL_AudioSpec wanted{};
    wanted.freq = kDeviceRate;
    wanted.format = AUDIO_S16SYS;
    wanted.channels = kDeviceChannels;
    wanted.samples = 1024;
    device_ = SDL_OpenAudioDevice(nullptr, 0, &wanted, nullptr, 0);
    if (!device_) {
      Trace(TraceChannel::movies, "movie sound: no audio device (%s); the sound is dropped", SDL_GetError());
      return false;
    }
  }
  if (!device_) return false;
  const int channels = frame->ch_layout.nb_channels;
  if (resampler_ && frame->sample_rate == inputRate_ && frame->format == inputFormat_ && channels == inputChannels_)
    return true;
  swr_free(&resampler_);
  AVChannelLayout input{}, output{};
  // A frame that gives only a channel count gets the default layout for that count, since the
  // resampler must know which speaker each channel feeds.
  if (frame->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC || channels <= 0)
    av_channel_layout_default(&input, std::max(channels, 1));
  else
    av_channel_layout_copy(&input, &frame->ch_layout);
  av_channel_layout_default(&output, kDeviceChannels);
  const int status = swr_alloc_set_opts2(&resampler_, &output, AV_SAMPLE_FMT_S16, kDeviceRate, &input,
                                         AVSampleFormat(frame->format), frame->sample_rate, 0, nullptr);
  av_channel_layout_uninit(&input);
  av_channel_layout_uninit(&output);
  if (status < 0 || swr_init(resampler_) < 0) {
    swr_free(&resampler_);
    return false;
  }
  inputRate_ = frame->sample_rate;
  inputFormat_ = frame->format;
  inputChannels_ = channels;
  return true;
}

void MovieSound::Take(const AVFrame* frame) {
  if (volume_ <= 0 || frame->nb_samples <= 0 || frame->sample_rate <= 0 || !Ready(frame)) return;
  if (SDL_GetQueuedAudioSize(device_) > kLongestQueueBytes) return;
  // An upper bound that also counts samples still held inside the resampler, so the buffer cannot
  // be too small for swr_convert.
  const int room = swr_get_out_samples(resampler_, frame->nb_samples);
  if (room <= 0) return;
  samples_.resize(size_t(room) * kDeviceChannels);
  uint8_t* out = reinterpret_cast<uint8_t*>(samples_.data());
  const int made = swr_convert(resampler_, &out, room, const_cast<const uint8_t**>(frame->extended_data),
                               frame->nb_samples);
  if (made <= 0) return;
  const size_t count = size_t(made) * kDeviceChannels;
  // 0x100 is full volume and skips the loop. At 0x80 a sample of 1000 becomes 1000 * 128 / 256 =
  // 500; at 0x200 a sample of 20000 would be 40000 and is held at 32767.
  if (volume_ != 0x100) {
    for (size_t i = 0; i < count; ++i)
      samples_[i] = int16_t(std::clamp(int32_t(samples_[i]) * volume_ / 0x100, -32768, 32767));
  }
  // From an empty queue, frames of 1024 stereo samples add 4096 bytes each: four make 16384 and
  // stay silent, the fifth makes 20480, passes kLeadBytes (19200) and starts the device.
  if (SDL_GetQueuedAudioSize(device_) == 0) SDL_PauseAudioDevice(device_, 1);
  SDL_QueueAudio(device_, samples_.data(), uint32_t(count * sizeof(int16_t)));
  if (SDL_GetQueuedAudioSize(device_) >= kLeadBytes) SDL_PauseAudioDevice(device_, 0);
}

}  // namespace quicktime
