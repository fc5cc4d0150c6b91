// Movies: the media layer and the toolbox's start, file references, reading and freeing movies, the
// movie clock and commands, the time record, and the idle task that draws due pictures.
//
// The clock: a movie's time is `anchorTime` at `anchorTick` plus what the rate made of the ticks since;
// every change of rate or time moves the anchor to now, so the ticks never accumulate rounding.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/mathematics.h>
#include <libswscale/swscale.h>
}

#include "macshim/osutils/OSUtils.h"
#include "quicktime/GraphicsImport.h"
#include "quicktime/QuickTimeInternal.h"
#include "win/trace.h"

namespace quicktime {
namespace {

// Reference numbers run from 1 to 16, one above the slot's index.
constexpr int kFileReferences = 16;

bool mediaLayer = false;
bool toolbox = false;
// Owns the open records. Calls from outside are checked against this list by address before the
// record is touched, so a pointer already freed is not followed.
std::vector<Movie> movies;
// Raised before use, so the first movie gets 1 and 0 stays free to mean no particular time base.
TimeBase lastBase = 0;
// Descriptors by slot; -1 marks a free one.
int fileReferences[kFileReferences] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};

int* FileReference(int16_t reference) {
  return reference >= 1 && reference <= kFileReferences && fileReferences[reference - 1] >= 0
             ? &fileReferences[reference - 1]
             : nullptr;
}

bool Playing(Movie movie) { return movie->rate != 0 && !movie->done; }

// Asks for the very next tick while a movie plays or has a picture to redraw. False means there is
// nothing for IdleMovies to do.
bool NextIdleDue(UInt32* tick) {
  for (Movie movie : movies) {
    if (Playing(movie) || movie->pictureStale) {
      *tick = TickCount() + 1;
      return true;
    }
  }
  return false;
}

// Scales the picture held into the box-sized offscreen world and copies it into the port.
void DrawPicture(Movie movie, const AVFrame* picture) {
  const int width = movie->box.right - movie->box.left;
  const int height = movie->box.bottom - movie->box.top;
  // An empty box draws nothing, and the upper limit also keeps the sizes within the 16-bit Rect
  // below.
  if (width <= 0 || height <= 0 || width > kMaxPictureSide || height > kMaxPictureSide) return;
  const Rect frameBounds{0, 0, SInt16(height), SInt16(width)};
  if (movie->frames) {
    // The offscreen world is kept from picture to picture and replaced only when the box changes
    // size.
    const Rect& held = (*GetGWorldPixMap(movie->frames))->bounds;
    if (held.right != width || held.bottom != height) {
      DisposeGWorld(movie->frames);
      movie->frames = nullptr;
    }
  }
  if (!movie->frames) {
    GuestPtr<CGrafPort> world;
    if (NewGWorld(&world, 32, &frameBounds, nullptr, nullptr, 0) != noErr) return;
    movie->frames = world.get();
  }
  // Returns the same scaler while sizes and format are unchanged; otherwise it frees the old one
  // and makes another, so the result must replace the stored pointer.
  movie->scaler = sws_getCachedContext(movie->scaler, picture->width, picture->height, AVPixelFormat(picture->format),
                                       width, height, AV_PIX_FMT_BGR0, SWS_BILINEAR, nullptr, nullptr, nullptr);
  if (!movie->scaler) return;
  PixMap& pixels = **GetGWorldPixMap(movie->frames);
  uint8_t* planes[4] = {reinterpret_cast<uint8_t*>(pixels.baseAddr.get()), nullptr, nullptr, nullptr};
  // The top two bits of rowBytes are flags, not length: 0x8500 is a stride of 0x500, or 1280
  // bytes, which is 320 pixels of 4 bytes.
  int strides[4] = {pixels.rowBytes & 0x3FFF, 0, 0, 0};
  sws_scale(movie->scaler, picture->data, picture->linesize, 0, picture->height, planes, strides);

  GuestPtr<GrafPort> saved;
  GetPort(&saved);
  MacSetPort(reinterpret_cast<GrafPtr>(movie->port));
  // CopyBits tints what it copies with the port's colours; black on white leaves the picture
  // unchanged. The port's own colours and the current port are put back afterwards, since drawing
  // happens at idle time in the middle of the program's own work.
  RGBColor fore, back;
  GetForeColor(&fore);
  GetBackColor(&back);
  const RGBColor black{0, 0, 0}, white{0xFFFF, 0xFFFF, 0xFFFF};
  RGBForeColor(&black);
  RGBBackColor(&white);
  CopyBits(reinterpret_cast<const BitMap*>(&pixels), GetPortBitMapForCopyBits(movie->port), &frameBounds, &movie->box,
           srcCopy, nullptr);
  RGBForeColor(&fore);
  RGBBackColor(&back);
  MacSetPort(saved.get());
}

// The controller may outlive the movie, so its pointer back is cleared before the record goes. The
// caller takes the movie out of `movies`.
void FreeMovieRecord(Movie movie) {
  if (movie->controller) movie->controller->movie = nullptr;
  movie->sound.Close();
  if (movie->frames) DisposeGWorld(movie->frames);
  sws_freeContext(movie->scaler);
  delete movie;
}

}  // namespace

bool ToolboxStarted() { return toolbox; }
std::vector<Movie>& OpenMovies() { return movies; }
bool IsOpenMovie(Movie movie) { return movie && std::find(movies.begin(), movies.end(), movie) != movies.end(); }

int64_t CurrentTime(Movie movie) {
  if (movie->rate == 0) return movie->anchorTime;
  // The unsigned 32-bit difference stays right when the tick counter wraps: from 0xFFFFFFF0 to
  // 0x10 is 32 ticks.
  const int64_t ticks = int64_t(UInt32(TickCount() - movie->anchorTick));
  const int64_t speed = std::abs(int64_t(movie->rate)) * movie->timeScale;
  // Rate is 16.16 fixed point and there are 60 ticks a second. At rate 0x10000 and scale 600, 30
  // ticks move 30 * 65536 * 600 / (60 * 65536) = 300 units; at 0x8000 they move 150. The sign is
  // applied last, so both directions round alike.
  const int64_t moved = av_rescale(ticks, speed, int64_t(60) << 16) * (movie->rate < 0 ? -1 : 1);
  return std::clamp<int64_t>(movie->anchorTime + moved, 0, movie->duration);
}

void SetCurrentTime(Movie movie, int64_t time) {
  movie->anchorTime = std::clamp<int64_t>(time, 0, movie->duration);
  movie->anchorTick = TickCount();
  // Which end counts depends on direction: 0 when running backwards, the duration when running
  // forwards or standing still.
  movie->done = movie->rate < 0 ? movie->anchorTime == 0 : movie->anchorTime == movie->duration;
  // The redraw is left to the next idle pass, so a stopped movie shows its new position too. Sound
  // already queued belongs to the old position and is dropped.
  movie->pictureStale = true;
  movie->sound.Clear();
}

void SetRate(Movie movie, Fixed rate, bool playOut) {
  // Must come before the new rate is stored: the time passed so far is measured at the old rate.
  movie->anchorTime = CurrentTime(movie);
  movie->anchorTick = TickCount();
  movie->rate = rate;
  // On a stop, queued sound is either played to its end or thrown away. PlayOut matters for a
  // remainder shorter than the device's starting lead, which would otherwise stay silent.
  if (rate == 0 && playOut) movie->sound.PlayOut();
  if (rate == 0 && !playOut) movie->sound.Clear();
  if (rate != 0) movie->done = false;
}

void DrawMovie(Movie movie) {
  const bool stale = movie->pictureStale;
  // Cleared before the early return, so a movie without pictures or a window does not keep asking
  // for idle time.
  movie->pictureStale = false;
  if (!movie->stream->HasPicture() || !IsWindowPort(movie->port)) return;
  const int64_t time = CurrentTime(movie);
  // Backwards, or a jump of more than two seconds ahead, starts again from the key frame before.
  const int64_t held = movie->stream->PictureTime();
  // At scale 600 the limit is 1200 units: with 1700 held, time 3000 seeks, while 2900 decodes
  // straight on.
  if (held < 0 || time < held || time - held > 2 * int64_t(movie->timeScale)) movie->stream->Seek(time);
  // Sound is heard only when running forwards; otherwise it is decoded on the way and dropped.
  const bool audible = movie->rate > 0;
  const bool newer = movie->stream->DecodeUntil(time, audible ? &movie->sound : nullptr);
  const AVFrame* picture = movie->stream->Picture();
  // A stale movie is drawn again even when the picture is the one already held, for instance after
  // its time was set.
  if (picture && (newer || stale)) DrawPicture(movie, picture);
}

void IdleMovies() {
  for (Movie movie : movies) {
    if (!Playing(movie) && !movie->pictureStale) continue;
    if (Playing(movie)) {
      const int64_t time = CurrentTime(movie);
      const bool atEnd = movie->rate > 0 ? time >= movie->duration : time <= 0;
      if (atEnd) {
        // SetRate first settles the clock at the end and lets the last sound play; `done` then
        // keeps the movie out of Playing. DrawMovie still runs below, so the final picture is
        // shown.
        SetRate(movie, 0, true);
        movie->done = true;
      }
      // Without pictures, the sound plays on from here.
      if (!movie->stream->HasPicture() && movie->rate > 0) movie->stream->DecodeUntil(time, &movie->sound);
    }
    DrawMovie(movie);
    if (movie->controller) DrawControllerBar(movie->controller);
  }
}

// Controllers are detached before their movies are freed, and the list is cleared only after the
// loop, as it holds pointers to deleted records until then.
void ResetQuickTime() {
  for (Movie movie : movies) {
    QuickTimeDetachController(movie->controller);
    FreeMovieRecord(movie);
  }
  movies.clear();
  for (int& fd : fileReferences) {
    if (fd >= 0) close(fd);
    fd = -1;
  }
  ResetWindowPorts();
  ResetGraphicsComponents();
  if (toolbox) macshim::SetIdleTask({});
  toolbox = false;
  mediaLayer = false;
}

}  // namespace quicktime

using namespace quicktime;

OSErr QuickTimeInitializeMediaLayer(int32_t) {
  mediaLayer = true;
  return noErr;
}

void QuickTimeTerminateMediaLayer() { mediaLayer = false; }

OSErr QuickTimeStartMovieToolbox() {
  toolbox = true;
  macshim::SetIdleTask({IdleMovies, NextIdleDue});
  return noErr;
}

// The movies stay open and must still be freed; they lose only their sound devices and the idle
// task that advanced them.
void QuickTimeStopMovieToolbox() {
  if (!toolbox) return;
  toolbox = false;
  macshim::SetIdleTask({});
  for (Movie movie : movies) movie->sound.Close();
}

OSErr QuickTimeOpenFileRef(const FSSpec* spec, int16_t* reference, int8_t permission) {
  if (!spec || !reference) return paramErr;
  *reference = 0;
  if (permission != 1) return permErr;  // movies are only read
  std::string path;
  if (OSErr status = macshim::FSSpecToPath(spec, &path)) return status;
  // A slot is found before the file is opened, so a full table leaves no descriptor to close.
  int* slot = std::find(fileReferences, fileReferences + kFileReferences, -1);
  if (slot == fileReferences + kFileReferences) return tooManyFileRefs;
  // O_NONBLOCK keeps the open from hanging on a pipe with no writer; such a file is refused later,
  // when a movie is read from it.
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return fnfErr;
  *slot = fd;
  *reference = int16_t(slot - fileReferences + 1);
  return noErr;
}

OSErr QuickTimeCloseFileRef(int16_t reference) {
  int* fd = FileReference(reference);
  if (!fd) return rfNumErr;
  close(*fd);
  *fd = -1;
  return noErr;
}

OSErr QuickTimeReadMovie(Movie* movie, int16_t reference, int16_t*, StringPtr, int16_t, Boolean*) {
  if (!movie) return paramErr;
  *movie = nullptr;
  if (!toolbox) return movieToolboxUninitialized;
  int* fd = FileReference(reference);
  if (!fd) return rfNumErr;
  // The movie gets a descriptor of its own, so the file reference may be closed as soon as this
  // returns. MovieStream::OpenFile takes it over and closes it even on failure.
  const int own = fcntl(*fd, F_DUPFD_CLOEXEC, 0);
  if (own < 0) return ioErr;
  std::string error;
  std::unique_ptr<MovieStream> stream = MovieStream::OpenFile(own, &error);
  if (!stream) {
    Trace(TraceChannel::movies, "movie not opened: %s", error.c_str());
    return invalidMovie;
  }
  auto* record = new MovieRecord;
  record->base = ++lastBase;
  record->timeScale = stream->TimeScale();
  record->duration = stream->Duration();
  // The natural size at the origin; sides are at most 4096 and fit 16 bits. A movie with sound
  // alone gets an empty box.
  record->box = Rect{0, 0, SInt16(stream->Height()), SInt16(stream->Width())};
  record->stream = std::move(stream);
  GuestPtr<GrafPort> port;
  GetPort(&port);
  // The movie draws into whichever port is current at this moment.
  record->port = reinterpret_cast<CGrafPtr>(port.get());
  record->anchorTick = TickCount();
  movies.push_back(record);
  *movie = record;
  return noErr;
}

// The pointer is only compared until it is found in the list, so freeing nil or freeing twice does
// nothing.
void QuickTimeFreeMovie(Movie movie) {
  auto it = std::find(movies.begin(), movies.end(), movie);
  if (it == movies.end()) return;
  movies.erase(it);
  FreeMovieRecord(movie);
}

void QuickTimeMovieBounds(Movie movie, Rect* box) {
  if (!box) return;
  *box = IsOpenMovie(movie) ? movie->box : Rect{};
}

void QuickTimeShiftRect(Rect* rect, int16_t dh, int16_t dv) {
  if (rect) MacOffsetRect(rect, dh, dv);
}

// ---- The commands ----
namespace {

// The cast loses nothing: MovieStream::Open keeps durations within 32 bits.
int32_t GetMovieDuration(Movie movie, int32_t) { return int32_t(movie->duration); }
int32_t GetMovieRate(Movie movie, int32_t) { return movie->rate; }
int32_t GetMoviePreferredRate(Movie movie, int32_t) { return movie->preferredRate; }
int32_t GetMovieVolume(Movie movie, int32_t) { return movie->volume; }
int32_t GetMoviePreferredVolume(Movie movie, int32_t) { return movie->preferredVolume; }
int32_t GoToBeginningOfMovie(Movie movie, int32_t) {
  SetCurrentTime(movie, 0);
  return 0;
}
int32_t GoToEndOfMovie(Movie movie, int32_t) {
  SetCurrentTime(movie, movie->duration);
  return 0;
}
int32_t StartMovie(Movie movie, int32_t) {
  SetRate(movie, movie->preferredRate);
  return 0;
}
int32_t StopMovie(Movie movie, int32_t) {
  SetRate(movie, 0);
  return 0;
}
// The clock is consulted as well as the flag, so the answer is right even before the next idle
// pass notices the end.
int32_t IsMovieDone(Movie movie, int32_t) {
  const int64_t time = CurrentTime(movie);
  return movie->done || (movie->rate >= 0 ? time >= movie->duration : time <= 0);
}
int32_t SetMovieRate(Movie movie, int32_t rate) {
  SetRate(movie, rate);
  return 0;
}
int32_t SetMovieVolume(Movie movie, int32_t volume) {
  movie->volume = int16_t(volume);
  movie->sound.SetVolume(movie->volume);
  return 0;
}
// Leaves a running movie alone; the value is used at the next StartMovie.
int32_t SetMoviePreferredRate(Movie movie, int32_t rate) {
  movie->preferredRate = rate;
  return 0;
}

}  // namespace

// Makes one exported function for each entry of the list. `name` is one of the functions above,
// which is why they share a signature even where the value is ignored. A movie that is not open
// gives 0.
#define MOVIE_COMMAND(number, selector, name, result)                 \
  int32_t QuickTimeMovieCommand##number(Movie movie, int32_t value) { \
    return IsOpenMovie(movie) ? name(movie, value) : 0;               \
  }
#include "quicktime/movie_commands.def"

void QuickTimeGetMovieTimeRecord(Movie movie, TimeRecord* time) {
  if (!time) return;
  if (!IsOpenMovie(movie)) {
    *time = TimeRecord{};
    return;
  }
  *time = TimeRecord{CurrentTime(movie), movie->timeScale, movie->base};
}

void QuickTimeSetMovieTimeRecord(Movie movie, const TimeRecord* time) {
  if (!time || !IsOpenMovie(movie)) return;
  // The scale is a divisor below, so it must be positive. A time base of 0 fits any movie; another
  // movie's base is refused.
  if (time->scale <= 0 || (time->base != 0 && time->base != movie->base)) {
    Trace(TraceChannel::movies, "movie time refused: scale %d, time base %u", time->scale, time->base);
    return;
  }
  // Converts to the movie's own scale: value 5 at scale 10 is half a second, or 300 at scale 600.
  // SetCurrentTime then limits it to the movie's length.
  SetCurrentTime(movie, av_rescale(time->value, movie->timeScale, time->scale));
}
