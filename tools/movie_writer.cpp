/*
 * Makes small test movies through FFmpeg and hand-builds a header-only QuickTime file. WriteMovie
 * opens the muxer and encoders, then for each picture draws it, converts it to the encoder's pixel
 * format and encodes it, followed by its slice of tone if wanted. Encode drains the packets into
 * the container, and both encoders are flushed before the trailer. One Writer holds the FFmpeg
 * objects, so an early return frees whatever was made so far. MovieHeaderOnly uses no FFmpeg and
 * builds its bytes in memory.
 */
#include "movie_writer.h"

#include <cmath>
#include <fstream>
#include <iterator>
#include <memory>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

namespace moviewriter {
namespace {

constexpr int kSoundRate = 44100;

// Owns its pointers except the two streams, which belong to format and go with it. They start null
// and the free calls accept null, so destruction works from a half-built state.
struct Writer {
  AVFormatContext* format = nullptr;
  AVCodecContext* video = nullptr;
  AVCodecContext* audio = nullptr;
  AVStream* videoStream = nullptr;
  AVStream* audioStream = nullptr;
  AVFrame* frame = nullptr;
  AVPacket* packet = nullptr;
  SwsContext* converter = nullptr;
  ~Writer() {
    // The output handle hangs off format, and freeing format does not close it, so this must come
    // first.
    if (format && format->pb) avio_closep(&format->pb);
    avformat_free_context(format);
    avcodec_free_context(&video);
    avcodec_free_context(&audio);
    av_frame_free(&frame);
    av_packet_free(&packet);
    sws_freeContext(converter);
  }
};

// Returns false so that callers can fail in one statement. A code of 0 means FFmpeg gave no
// reason, and only the text is stored.
bool Fail(std::string* error, const std::string& what, int code = 0) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  if (code) av_strerror(code, text, sizeof text);
  *error = what + (code ? std::string(": ") + text : std::string());
  return false;
}

// Sends a frame (nil: the end) and writes every packet the encoder gives back.
bool Encode(Writer& w, AVCodecContext* codec, AVStream* stream, AVFrame* frame, std::string* error) {
  int status = avcodec_send_frame(codec, frame);
  if (status < 0) return Fail(error, "encoding", status);
  while ((status = avcodec_receive_packet(codec, w.packet)) == 0) {
    // Every picture lasts one picture's time, the last one too (the container would cut it otherwise).
    if (codec == w.video && w.packet->duration == 0) w.packet->duration = 1;
    // The encoder counts in its own time base, but the muxer may pick another for the stream when
    // the header is written. With 1/10 and 1/10240, time 3 becomes 3072. The duration above is set
    // first because it is rescaled here too.
    av_packet_rescale_ts(w.packet, codec->time_base, stream->time_base);
    w.packet->stream_index = stream->index;
    status = av_interleaved_write_frame(w.format, w.packet);
    if (status < 0) return Fail(error, "writing", status);
  }
  // EAGAIN means the encoder wants another frame, and EOF that the flush is complete; both are
  // success.
  return status == AVERROR(EAGAIN) || status == AVERROR_EOF || Fail(error, "encoding", status);
}

AVCodecContext* OpenEncoder(const AVCodec* codec, AVFormatContext* format, void (*setUp)(AVCodecContext*, const MovieSpec&),
                            const MovieSpec& spec) {
  AVCodecContext* context = avcodec_alloc_context3(codec);
  if (!context) return nullptr;
  setUp(context, spec);
  // Such containers keep codec setup data in their header, so the encoder must know before it is
  // opened.
  if (format->oformat->flags & AVFMT_GLOBALHEADER) context->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  // Freeing also nulls the pointer, so a failed open returns null.
  if (avcodec_open2(context, codec, nullptr) < 0) avcodec_free_context(&context);
  return context;
}

}  // namespace

std::vector<uint32_t> GeneratedPicture(const MovieSpec& spec, int index) {
  // The remainders keep red and green in 40 to 219 and blue in 41 to 200, so the background never
  // matches the white bar. Picture 1 gets 93, 137, 169.
  const uint32_t red = uint32_t(40 + (index * 53) % 180), green = uint32_t(40 + (index * 97) % 180),
                 blue = uint32_t(200 - (index * 31) % 160);
  std::vector<uint32_t> pixels(size_t(spec.width) * spec.height, red << 16 | green << 8 | blue);
  const int barWidth = std::max(2, spec.width / 8);
  // The bar runs from the left edge to the right edge over the movie: at width 64 with 10 pictures
  // it is 8 wide and starts at 0, 6, 12 and so on to 56. The max avoids dividing by zero for a
  // single picture.
  const int barLeft = (index * (spec.width - barWidth)) / std::max(1, spec.frames - 1);
  for (int y = 0; y < spec.height; ++y)
    for (int x = barLeft; x < barLeft + barWidth && x < spec.width; ++x) pixels[size_t(y) * spec.width + x] = 0xFFFFFF;
  return pixels;
}

bool WriteMovie(const std::string& path, const MovieSpec& spec, std::string* error) {
  av_log_set_level(AV_LOG_ERROR);
  Writer w;
  int status = avformat_alloc_output_context2(&w.format, nullptr, spec.container.c_str(), path.c_str());
  if (status < 0) return Fail(error, "no muxer " + spec.container, status);
  const AVCodec* videoCodec = avcodec_find_encoder_by_name(spec.codec.c_str());
  if (!videoCodec) return Fail(error, "no encoder " + spec.codec);
  w.video = OpenEncoder(videoCodec, w.format, [](AVCodecContext* c, const MovieSpec& s) {
    c->width = s.width;
    c->height = s.height;
    // One tick is one picture, so a picture's index serves as its timestamp.
    c->time_base = AVRational{1, s.framesPerSecond};
    c->framerate = AVRational{s.framesPerSecond, 1};
    c->pix_fmt = c->codec_id == AV_CODEC_ID_MJPEG ? AV_PIX_FMT_YUVJ420P : AV_PIX_FMT_YUV420P;
    c->gop_size = s.framesPerSecond;
    c->max_b_frames = 0;
    c->flags |= AV_CODEC_FLAG_QSCALE;
    c->global_quality = FF_QP2LAMBDA * 2;
  }, spec);
  if (!w.video) return Fail(error, "the video encoder would not open");
  w.videoStream = avformat_new_stream(w.format, nullptr);
  // Copied after the encoder is open, so that setup data it produced on opening is included.
  avcodec_parameters_from_context(w.videoStream->codecpar, w.video);
  w.videoStream->time_base = w.video->time_base;
  if (spec.tone) {
    const AVCodec* audioCodec = avcodec_find_encoder(AV_CODEC_ID_PCM_S16LE);
    w.audio = OpenEncoder(audioCodec, w.format, [](AVCodecContext* c, const MovieSpec&) {
      c->sample_fmt = AV_SAMPLE_FMT_S16;
      c->sample_rate = kSoundRate;
      av_channel_layout_default(&c->ch_layout, 1);
      c->time_base = AVRational{1, kSoundRate};
    }, spec);
    if (!w.audio) return Fail(error, "the audio encoder would not open");
    w.audioStream = avformat_new_stream(w.format, nullptr);
    avcodec_parameters_from_context(w.audioStream->codecpar, w.audio);
    w.audioStream->time_base = w.audio->time_base;
  }
  if ((status = avio_open(&w.format->pb, path.c_str(), AVIO_FLAG_WRITE)) < 0) return Fail(error, path, status);
  if ((status = avformat_write_header(w.format, nullptr)) < 0) return Fail(error, "the header", status);

  w.frame = av_frame_alloc();
  w.packet = av_packet_alloc();
  // BGR0 matches 0x00RRGGBB words as a little-endian machine stores them. The size is unchanged,
  // so only the colour format is converted.
  w.converter = sws_getContext(spec.width, spec.height, AV_PIX_FMT_BGR0, spec.width, spec.height, w.video->pix_fmt,
                               SWS_POINT, nullptr, nullptr, nullptr);
  if (!w.frame || !w.packet || !w.converter) return Fail(error, "out of memory");
  const int samplesPerPicture = kSoundRate / spec.framesPerSecond;
  for (int i = 0; i < spec.frames; ++i) {
    // The encoder may still hold the last buffer, so each round drops our reference and allocates
    // anew. This also resets the fields, and picture and sound share the frame, so format and size
    // are set again.
    av_frame_unref(w.frame);
    w.frame->format = w.video->pix_fmt;
    w.frame->width = spec.width;
    w.frame->height = spec.height;
    if (av_frame_get_buffer(w.frame, 0) < 0) return Fail(error, "out of memory");
    const std::vector<uint32_t> picture = GeneratedPicture(spec, i);
    const uint8_t* source[1] = {reinterpret_cast<const uint8_t*>(picture.data())};
    const int stride[1] = {spec.width * 4};
    sws_scale(w.converter, source, stride, 0, spec.height, w.frame->data, w.frame->linesize);
    w.frame->pts = i;
    if (!Encode(w, w.video, w.videoStream, w.frame, error)) return false;
    if (w.audio) {
      av_frame_unref(w.frame);
      w.frame->format = AV_SAMPLE_FMT_S16;
      w.frame->sample_rate = kSoundRate;
      av_channel_layout_default(&w.frame->ch_layout, 1);
      w.frame->nb_samples = samplesPerPicture;
      if (av_frame_get_buffer(w.frame, 0) < 0) return Fail(error, "out of memory");
      auto* samples = reinterpret_cast<int16_t*>(w.frame->data[0]);
      for (int k = 0; k < samplesPerPicture; ++k) {
        // Time counts from the start of the movie, not of this frame, so the wave continues
        // without a click at frame joins.
        const double t = double(i * samplesPerPicture + k) / kSoundRate;
        samples[k] = int16_t(8000 * std::sin(2 * M_PI * 440 * t));
      }
      // Sound timestamps count samples: at 10 pictures a second, picture 1's sound starts at 4410.
      w.frame->pts = int64_t(i) * samplesPerPicture;
      if (!Encode(w, w.audio, w.audioStream, w.frame, error)) return false;
    }
  }
  // A null frame makes the encoder release packets it held back; these must be written before the
  // trailer.
  if (!Encode(w, w.video, w.videoStream, nullptr, error)) return false;
  if (w.audio && !Encode(w, w.audio, w.audioStream, nullptr, error)) return false;
  if ((status = av_write_trailer(w.format)) < 0) return Fail(error, "the trailer", status);
  return true;
}

// A file that cannot be opened gives an empty vector, just as an empty file does.
std::vector<uint8_t> ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<uint8_t> MovieHeaderOnly(uint32_t timeScale, uint32_t duration) {
  std::vector<uint8_t> bytes;
  auto u32 = [&](uint32_t v) {
    // Highest byte first, as QuickTime stores numbers: 0x200 becomes 00 00 02 00.
    for (int shift = 24; shift >= 0; shift -= 8) bytes.push_back(uint8_t(v >> shift));
  };
  auto type = [&](const char* t) { bytes.insert(bytes.end(), t, t + 4); };
  u32(20), type("ftyp"), type("qt  "), u32(0x200), type("qt  ");
  // Box sizes include their own 8-byte size and type, so the movie box is 116 bytes. The sizes are
  // fixed by hand: adding or removing a field below means changing both 108s.
  u32(8 + 108), type("moov");
  u32(108), type("mvhd");
  u32(0);          // version and flags
  u32(0), u32(0);  // created, modified
  // Duration is in time scale units: 1200 at a scale of 600 is two seconds.
  u32(timeScale), u32(duration);
  u32(0x10000);                           // preferred rate 1.0
  bytes.push_back(1), bytes.push_back(0); // preferred volume 1.0
  bytes.insert(bytes.end(), 10, 0);       // reserved
  // The identity matrix: the last column has 30 fraction bits, the others 16, hence two spellings
  // of 1.0.
  const uint32_t matrix[9] = {0x10000, 0, 0, 0, 0x10000, 0, 0, 0, 0x40000000};
  for (uint32_t m : matrix) u32(m);
  bytes.insert(bytes.end(), 24, 0);       // preview, poster, selection and current times
  u32(1);                                 // next track id
  return bytes;
}

}  // namespace moviewriter
