/*
 * Opens a movie from a descriptor or from memory and decodes it forward on demand. Both ways of
 * opening fill a State and meet in Open, which hands libavformat a private reader, applies the
 * limits and picks one video and one audio stream. DecodeUntil then pulls packets in file order:
 * pictures pass through a one-picture lookahead, and sound met between them goes straight to the
 * sink. The State owns everything, so a failure at any step of opening releases what was built so
 * far. Once the end is reached, only Seek makes decoding possible again.
 */
#include "quicktime/MovieStream.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
}

namespace quicktime {

// A demuxer's names are matched one by one against this list ("mov,mp4,m4a,..." is matched by "mov").
const char kFormatWhitelist[] = "mov,mp4,avi,mpeg,matroska";
const char kCodecWhitelist[] =
    "mjpeg,h264,hevc,mpeg4,mpeg1video,mpeg2video,h263,msmpeg4v3,vp8,vp9,av1,png,rawvideo,qtrle,cinepak,svq1,svq3,"
    "prores,aac,mp3float,mp3,mp2float,mp2,ac3,alac,flac,vorbis,opus,pcm_s16le,pcm_s16be,pcm_s24le,pcm_u8,pcm_f32le,"
    "adpcm_ima_qt,adpcm_ms,pcm_mulaw,pcm_alaw";

namespace {

constexpr int kReadBufferBytes = 32 * 1024;

// Bytes the reader reads: an open file (read at its own offset) or memory.
struct ByteSource {
  int fd = -1;
  const uint8_t* data = nullptr;
  int64_t size = 0;
  int64_t position = 0;
};

// The count is cut to what is left: at position 90 of 100 bytes, a request for 32768 yields 10.
// The end is reported as AVERROR_EOF, never as 0 bytes.
int ReadBytes(void* opaque, uint8_t* buffer, int wanted) {
  auto* source = static_cast<ByteSource*>(opaque);
  const int64_t left = source->size - source->position;
  if (left <= 0 || wanted <= 0) return AVERROR_EOF;
  const int count = int(std::min<int64_t>(wanted, left));
  if (source->fd >= 0) {
    ssize_t got;
    // pread leaves the descriptor's own offset alone. That matters because a duplicated descriptor
    // shares its offset with the original, so two movies read from one file reference would
    // otherwise move each other's position.
    do got = pread(source->fd, buffer, size_t(count), source->position);
    while (got < 0 && errno == EINTR);
    if (got < 0) return AVERROR(errno);
    if (got == 0) return AVERROR_EOF;
    source->position += got;
    return int(got);
  }
  std::memcpy(buffer, source->data + source->position, size_t(count));
  source->position += count;
  return count;
}

int64_t SeekBytes(void* opaque, int64_t offset, int whence) {
  auto* source = static_cast<ByteSource*>(opaque);
  int64_t target;
  // AVSEEK_FORCE is only a hint and is masked off. AVSEEK_SIZE asks for the length and must not
  // move the position.
  switch (whence & ~AVSEEK_FORCE) {
    case AVSEEK_SIZE: return source->size;
    case SEEK_SET: target = offset; break;
    case SEEK_CUR: target = source->position + offset; break;
    case SEEK_END: target = source->size + offset; break;
    default: return AVERROR(EINVAL);
  }
  // Landing exactly on the size is allowed; the next read then reports the end.
  if (target < 0 || target > source->size) return AVERROR(EINVAL);
  source->position = target;
  return target;
}

// A demuxer that asks for a second file (a reference to outside media) is refused.
int RefuseNestedOpen(AVFormatContext*, AVIOContext**, const char* url, int, AVDictionary**) {
  return AVERROR(EPERM);
}

struct CodecContextFree {
  void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct FrameFree {
  void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct PacketFree {
  void operator()(AVPacket* p) const { av_packet_free(&p); }
};
using CodecContextPtr = std::unique_ptr<AVCodecContext, CodecContextFree>;
using FramePtr = std::unique_ptr<AVFrame, FrameFree>;
using PacketPtr = std::unique_ptr<AVPacket, PacketFree>;

std::string ErrorText(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof text);
  return text;
}

}  // namespace

// What one open movie owns. The I/O context keeps a raw pointer to `source`, so a State must stay
// at one address: it is passed on by unique_ptr and never copied. `pictureTime` is -1 while no
// picture counts as held, whatever `picture` still contains.
struct MovieStream::State {
  ByteSource source;
  AVFormatContext* format = nullptr;
  AVIOContext* io = nullptr;
  int videoIndex = -1;
  int audioIndex = -1;
  CodecContextPtr video;
  CodecContextPtr audio;
  FramePtr picture;  // the picture held
  FramePtr next;     // decoded, not yet due
  bool nextHeld = false;
  int64_t pictureTime = -1;
  FramePtr sound;
  PacketPtr packet;
  bool videoFlushed = false;
  bool ended = false;
  int32_t timeScale = kDefaultTimeScale;
  int64_t duration = 0;

  // The demuxer goes first because it still refers to `io`. The buffer is freed through
  // io->buffer, not through the pointer first allocated, since libavformat may have replaced it.
  // The descriptor goes last, after everything that could read from it.
  ~State() {
    if (format) avformat_close_input(&format);
    if (io) {
      av_freep(&io->buffer);
      avio_context_free(&io);
    }
    if (source.fd >= 0) close(source.fd);
  }

  // The time of a decoded frame of the video stream, in the movie's time scale.
  int64_t TimeOf(const AVFrame* frame) const {
    // Without any timestamp the frame takes the time of the picture held, or 0 for the first, so
    // it is due at once. Otherwise the stream's start counts as 0. With a time base of 1001/30000
    // and a scale of 600, 30 units after the start is 600.6, rounded to 601.
    int64_t pts = frame->best_effort_timestamp;
    if (pts == AV_NOPTS_VALUE) pts = frame->pts;
    if (pts == AV_NOPTS_VALUE) return pictureTime < 0 ? 0 : pictureTime;
    const AVStream* stream = format->streams[videoIndex];
    int64_t start = stream->start_time == AV_NOPTS_VALUE ? 0 : stream->start_time;
    return av_rescale_q(pts - start, stream->time_base, AVRational{1, timeScale});
  }

  // The next packet, or false at the end of the file (or on a read error, which ends it too).
  bool ReadPacket() {
    av_packet_unref(packet.get());
    if (av_read_frame(format, packet.get()) < 0) return false;
    return true;
  }

  // One packet may give several frames, so the decoder is drained before returning. The sink may
  // use a frame only during Take, as it is unreferenced right after. A packet the decoder refuses
  // is skipped.
  void DecodeSound(SoundSink* sink) {
    if (avcodec_send_packet(audio.get(), packet.get()) < 0) return;
    while (avcodec_receive_frame(audio.get(), sound.get()) == 0) {
      if (sink) sink->Take(sound.get());
      av_frame_unref(sound.get());
    }
  }

  // Decodes the next picture into `next`; false at the end of the stream.
  bool DecodeNextPicture(SoundSink* sink) {
    for (;;) {
      // The decoder is asked for a picture before it is fed, since one packet can release several
      // and pictures can come out later than their packets. Only EAGAIN leads to reading more of
      // the file.
      const int status = avcodec_receive_frame(video.get(), next.get());
      if (status == 0) {
        // The size can change in mid-stream, so the limit set at opening is applied to each
        // decoded picture too. One that is too large is dropped and decoding goes on.
        if (next->width > kMaxPictureSide || next->height > kMaxPictureSide) {
          av_frame_unref(next.get());
          continue;
        }
        return true;
      }
      if (status != AVERROR(EAGAIN)) return false;  // the end, or a decoder that gave up
      if (!ReadPacket()) {
        // At the end of the file a null packet tells the decoder to give up the pictures it still
        // holds back for reordering. It is sent once; the loop then collects them until the
        // decoder reports its own end.
        if (videoFlushed) return false;
        videoFlushed = true;
        avcodec_send_packet(video.get(), nullptr);
        continue;
      }
      if (packet->stream_index == videoIndex) {
        const int sent = avcodec_send_packet(video.get(), packet.get());
        // Damaged data costs only its packet, and decoding continues with the next one; other
        // errors end the pictures.
        if (sent < 0 && sent != AVERROR(EAGAIN) && sent != AVERROR_INVALIDDATA) return false;
      } else if (packet->stream_index == audioIndex) {
        DecodeSound(sink);
      }
    }
  }

  // Without pictures: the sound up to `time`.
  void DecodeSoundUntil(int64_t time, SoundSink* sink) {
    const AVStream* stream = format->streams[audioIndex];
    while (!ended) {
      if (!ReadPacket()) {
        ended = true;
        return;
      }
      // Packets of other streams are read past, as the demuxer delivers all streams in file order.
      if (packet->stream_index != audioIndex) continue;
      DecodeSound(sink);
      if (packet->pts != AV_NOPTS_VALUE &&
          av_rescale_q(packet->pts, stream->time_base, AVRational{1, timeScale}) > time)
        return;
    }
  }
};

MovieStream::MovieStream(std::unique_ptr<State> state) : state_(std::move(state)) {}
MovieStream::~MovieStream() = default;

std::unique_ptr<MovieStream> MovieStream::OpenFile(int fd, std::string* error) {
  auto state = std::make_unique<State>();
  // The State owns the descriptor before the first check, so each failure below closes it.
  state->source.fd = fd;
  struct stat info;
  // The reader needs a known size and reads at chosen offsets, which pipes and devices do not
  // offer.
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    *error = "not a regular file";
    return nullptr;
  }
  state->source.size = info.st_size;
  return Open(std::move(state), error);
}

std::unique_ptr<MovieStream> MovieStream::OpenBytes(const uint8_t* data, size_t size, std::string* error) {
  auto state = std::make_unique<State>();
  state->source.data = data;
  state->source.size = int64_t(size);
  return Open(std::move(state), error);
}

namespace {

// Opens the decoder of one stream with the same whitelist and limits; nil when it cannot be had.
CodecContextPtr OpenDecoder(const AVStream* stream) {
  const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
  if (!codec) return nullptr;
  CodecContextPtr context(avcodec_alloc_context3(codec));
  if (!context || avcodec_parameters_to_context(context.get(), stream->codecpar) < 0) return nullptr;
  // Gives the decoder the unit of the packet timestamps, which it cannot learn from the codec
  // parameters.
  context->pkt_timebase = stream->time_base;
  AVDictionary* options = nullptr;
  av_dict_set(&options, "codec_whitelist", kCodecWhitelist, 0);
  av_dict_set(&options, "threads", "1", 0);
  // This bounds the area (16777216 pixels), not the sides: 8192 x 2048 would still pass.
  // DecodeNextPicture therefore checks width and height itself.
  av_dict_set_int(&options, "max_pixels", int64_t(kMaxPictureSide) * kMaxPictureSide, 0);
  const int status = avcodec_open2(context.get(), codec, &options);
  // Options the decoder did not recognise are left in the dictionary, so it is freed whether or
  // not the open succeeded.
  av_dict_free(&options);
  if (status < 0) return nullptr;
  return context;
}

}  // namespace

std::unique_ptr<MovieStream> MovieStream::Open(std::unique_ptr<State> state, std::string* error) {
  av_log_set_level(AV_LOG_QUIET);
  auto* buffer = static_cast<uint8_t*>(av_malloc(kReadBufferBytes));
  if (buffer) state->io = avio_alloc_context(buffer, kReadBufferBytes, 0, &state->source, ReadBytes, nullptr, SeekBytes);
  // Covers both failures: av_free accepts null when the buffer was not allocated. Once the context
  // exists, the State's destructor frees the buffer instead.
  if (!state->io) {
    av_free(buffer);
    *error = "out of memory";
    return nullptr;
  }
  state->format = avformat_alloc_context();
  if (!state->format) {
    *error = "out of memory";
    return nullptr;
  }
  // With the reader set beforehand, avformat_open_input opens no file by name, and the custom I/O
  // flag keeps libavformat from closing a reader it does not own.
  state->format->pb = state->io;
  state->format->flags |= AVFMT_FLAG_CUSTOM_IO;
  state->format->io_open = RefuseNestedOpen;

  AVDictionary* options = nullptr;
  av_dict_set(&options, "protocol_whitelist", "file", 0);
  av_dict_set(&options, "format_whitelist", kFormatWhitelist, 0);
  av_dict_set(&options, "codec_whitelist", kCodecWhitelist, 0);
  av_dict_set_int(&options, "probesize", kProbeBytes, 0);
  av_dict_set_int(&options, "formatprobesize", kProbeBytes, 0);
  av_dict_set_int(&options, "analyzeduration", kAnalyzeMicroseconds, 0);
  av_dict_set_int(&options, "max_streams", kMaxStreams, 0);
  av_dict_set(&options, "enable_drefs", "0", 0);
  av_dict_set(&options, "use_absolute_path", "0", 0);
  int status = avformat_open_input(&state->format, nullptr, nullptr, &options);
  av_dict_free(&options);
  if (status < 0) {
    // A failed open frees the context (but not our reader).
    state->format = nullptr;
    *error = "not a movie this reader takes (" + ErrorText(status) + ")";
    return nullptr;
  }
  AVFormatContext* format = state->format;
  if (format->nb_streams > unsigned(kMaxStreams)) {
    *error = "more than 16 streams";
    return nullptr;
  }
  // Done before avformat_find_stream_info, which may itself open decoders to fill in missing
  // details.
  for (unsigned i = 0; i < format->nb_streams; ++i) {
    const AVCodecParameters* p = format->streams[i]->codecpar;
    if (p->codec_type == AVMEDIA_TYPE_VIDEO && (p->width > kMaxPictureSide || p->height > kMaxPictureSide)) {
      *error = "a picture larger than 4096 x 4096";
      return nullptr;
    }
  }
  status = avformat_find_stream_info(format, nullptr);
  if (status < 0) {
    *error = "unreadable streams (" + ErrorText(status) + ")";
    return nullptr;
  }

  // A negative index means there is no such stream; the rest of the class tests the index, not the
  // decoder, to learn what the movie has.
  state->videoIndex = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  state->audioIndex = av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
  if (state->videoIndex >= 0) {
    const AVStream* stream = format->streams[state->videoIndex];
    const AVCodecParameters* p = stream->codecpar;
    // Checked again because the stream probe may have filled in or changed the size since the loop
    // above.
    if (p->width <= 0 || p->height <= 0 || p->width > kMaxPictureSide || p->height > kMaxPictureSide) {
      *error = "a picture without a size, or larger than 4096 x 4096";
      return nullptr;
    }
    state->video = OpenDecoder(stream);
    if (!state->video) {
      *error = "no decoder for the pictures";
      return nullptr;
    }
    // A base of 1/30000 gives a time scale of 30000, so picture times convert without rounding. A
    // base such as 1001/30000 is no whole number of units a second, and the default of 600 stays.
    if (stream->time_base.num == 1 && stream->time_base.den > 0) state->timeScale = stream->time_base.den;
  }
  if (state->audioIndex >= 0) {
    state->audio = OpenDecoder(format->streams[state->audioIndex]);
    if (!state->audio) state->audioIndex = -1;  // a movie plays silent rather than not at all
  }
  const AVRational scale{1, state->timeScale};
  // The container's duration is in microseconds: 2500000 at a scale of 600 becomes 1500. The video
  // stream's own duration is used when the container gives none.
  if (format->duration > 0) {
    state->duration = av_rescale_q(format->duration, AV_TIME_BASE_Q, scale);
  } else if (state->videoIndex >= 0 && format->streams[state->videoIndex]->duration > 0) {
    const AVStream* stream = format->streams[state->videoIndex];
    state->duration = av_rescale_q(stream->duration, stream->time_base, scale);
  }
  // GetMovieDuration returns 32 bits, so a longer duration is treated like an unknown one and
  // becomes 0.
  if (state->duration < 0 || state->duration > INT32_MAX) state->duration = 0;

  state->picture.reset(av_frame_alloc());
  state->next.reset(av_frame_alloc());
  state->sound.reset(av_frame_alloc());
  state->packet.reset(av_packet_alloc());
  if (!state->picture || !state->next || !state->sound || !state->packet) {
    *error = "out of memory";
    return nullptr;
  }
  return std::unique_ptr<MovieStream>(new MovieStream(std::move(state)));
}

bool MovieStream::HasPicture() const { return state_->videoIndex >= 0; }
int MovieStream::Width() const { return HasPicture() ? state_->video->width : 0; }
int MovieStream::Height() const { return HasPicture() ? state_->video->height : 0; }
bool MovieStream::HasSound() const { return state_->audioIndex >= 0; }
int32_t MovieStream::TimeScale() const { return state_->timeScale; }
int64_t MovieStream::Duration() const { return state_->duration; }
// After Seek the old frame still has its pixels, but the time of -1 hides it until a new picture
// is decoded.
const AVFrame* MovieStream::Picture() const { return state_->pictureTime >= 0 ? state_->picture.get() : nullptr; }
int64_t MovieStream::PictureTime() const { return state_->pictureTime; }
bool MovieStream::Ended() const { return state_->ended; }

// Moves pictures from `next` to `picture` while they are due. With pictures at 0, 20 and 40, a
// first call for 30 takes 0, then 20, and leaves 40 waiting in `next`; a call for 35 returns false
// without decoding, and a call for 40 takes it. Without pictures the result is always false and
// only sound advances.
bool MovieStream::DecodeUntil(int64_t time, SoundSink* sound) {
  State& s = *state_;
  if (!HasPicture()) {
    if (HasSound()) s.DecodeSoundUntil(time, sound);
    return false;
  }
  bool newer = false;
  for (;;) {
    if (!s.nextHeld) {
      if (s.ended || !s.DecodeNextPicture(sound)) {
        s.ended = true;
        return newer;
      }
      s.nextHeld = true;
    }
    const int64_t due = s.TimeOf(s.next.get());
    if (due > time && s.pictureTime >= 0) return newer;
    av_frame_unref(s.picture.get());
    // The reference moves without copying pixels. The target must be unreferenced first, or its
    // old buffers would leak.
    av_frame_move_ref(s.picture.get(), s.next.get());
    s.nextHeld = false;
    s.pictureTime = due;
    newer = true;
    if (due > time) return newer;  // the first picture shows until its time comes
  }
}

bool MovieStream::Seek(int64_t time) {
  State& s = *state_;
  const int index = HasPicture() ? s.videoIndex : s.audioIndex;
  if (index < 0) return false;
  const AVStream* stream = s.format->streams[index];
  const int64_t start = stream->start_time == AV_NOPTS_VALUE ? 0 : stream->start_time;
  // The reverse of TimeOf: the stream's start is added back. With a start of 3000 and both scales
  // at 90000, time 90000 becomes 93000.
  const int64_t target = start + av_rescale_q(time, AVRational{1, s.timeScale}, stream->time_base);
  // If no key frame can be reached before the target, the stream's start is tried, accepting any
  // frame. When both fail, the held picture and the flags stay as they were.
  if (av_seek_frame(s.format, index, target, AVSEEK_FLAG_BACKWARD) < 0 &&
      av_seek_frame(s.format, index, start, AVSEEK_FLAG_BACKWARD | AVSEEK_FLAG_ANY) < 0)
    return false;
  // Without the flush the decoders would go on giving frames from the old position, and one
  // already drained at the end of the file would accept no new packets. The waiting picture is
  // dropped for the same reason.
  if (s.video) avcodec_flush_buffers(s.video.get());
  if (s.audio) avcodec_flush_buffers(s.audio.get());
  av_frame_unref(s.next.get());
  s.nextHeld = false;
  s.pictureTime = -1;
  s.videoFlushed = false;
  s.ended = false;
  return true;
}

}  // namespace quicktime
