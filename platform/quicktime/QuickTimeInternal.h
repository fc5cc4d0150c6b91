// What the movie toolbox's files share: the movie and controller records, the movie clock, drawing.
#pragma once
#include <memory>
#include <vector>

#include "quicktime/MovieSound.h"
#include "quicktime/MovieStream.h"
#include "macshim/windows/Windows.h"
#include "quicktime/QuickTime.h"

struct SwsContext;

struct MovieRecord {
  TimeBase base = 0;  // the movie's number, never reused
  std::unique_ptr<quicktime::MovieStream> stream;
  quicktime::MovieSound sound;
  CGrafPtr port = nullptr;  // where it draws: the port current when it was read, or its controller's
  Rect box{};               // where in the port
  int32_t timeScale = quicktime::kDefaultTimeScale;
  int64_t duration = 0;
  Fixed rate = 0;
  Fixed preferredRate = 0x10000;
  int16_t volume = 0x100;
  int16_t preferredVolume = 0x100;
  // The clock: the movie's time was `anchorTime` at tick `anchorTick`, and runs at `rate` since.
  int64_t anchorTime = 0;
  UInt32 anchorTick = 0;
  bool done = false;
  bool pictureStale = true;  // the picture at the current time is not drawn yet
  GWorldPtr frames = nullptr;  // the scaled picture, the size of the box
  SwsContext* scaler = nullptr;
  MovieController controller = nullptr;
};

struct ControllerRecord {
  Movie movie = nullptr;
  CGrafPtr port = nullptr;
  Rect box{};  // the movie box and the bar below it
};

namespace quicktime {

bool ToolboxStarted();
std::vector<Movie>& OpenMovies();
bool IsOpenMovie(Movie movie);

// The movie's current time (kept within 0..duration), reading the clock.
int64_t CurrentTime(Movie movie);
// Moves the movie to a time, keeping its rate.
void SetCurrentTime(Movie movie, int64_t time);
// A stop drops the sound queued; at the movie's end (`playOut`) what is queued plays to its end.
void SetRate(Movie movie, Fixed rate, bool playOut = false);

// True while the port still belongs to a Toolbox window (a disposed window's port is never drawn in).
bool IsWindowPort(CGrafPtr port);
// The picture at the current time into the movie's port, at its box.
void DrawMovie(Movie movie);
// The controller's bar, as the movie's time and rate are now.
void DrawControllerBar(MovieController controller);
void ResetWindowPorts();

}  // namespace quicktime
