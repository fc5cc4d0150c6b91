// The movie toolbox stand-in: the calls the host makes to play movies in the Toolbox windows, each named
// by its role, over FFmpeg's libraries (libavformat reads the file, libavcodec decodes, libswscale scales
// frames into the window's port, libswresample converts the sound for the SDL2 audio device).
//
// A movie keeps its natural box, duration and time scale (the first video stream's, else 600), rate and
// preferred rate (16.16), volume and preferred volume (8.8), its current time and a done flag, all on the
// Toolbox tick clock (real or virtual). While it plays, an idle task of the Event Manager decodes the frames
// that came due and draws the latest into the port the movie was read in, at its box. A controller is a
// 16-pixel bar under the movie box (play/pause and a time slider) drawn with QuickDraw; it answers mouse
// downs and update events offered to it. Sound goes to an SDL2 audio device when one opens, else it is
// decoded and dropped.
//
// Movie files are outside input: see MovieStream.h for the limits a file must keep to open.
//
// Honest limits: no editing, no tracks or media calls, no stand-alone controller; a controller has no
// keyboard, volume or step buttons; the movie draws only into a window's port.
#pragma once
#include <cstdint>

#include "macshim/files/Files.h"
#include "macshim/events/Events.h"
#include "macshim/quickdraw/Quickdraw.h"
#include "win/win_types.h"

typedef struct MovieRecord* Movie;
typedef struct ControllerRecord* MovieController;
typedef UInt32 TimeBase;  // the movie's own number: never a pointer, so a stale one is only refused

enum : OSErr {
  invalidMovie = -2010,
  movieToolboxUninitialized = -2020,
  tooManyFileRefs = -2021,  // all file references are open
};

// A time: `value` units of 1/`scale` second on the movie's time base. The host's record, in its own
// byte order.
struct TimeRecord {
  int64_t value;
  int32_t scale;
  TimeBase base;
};
static_assert(sizeof(TimeRecord) == 16);

// A Windows message as the window procedure saw it, with its time (milliseconds) and the cursor's
// position (global, x then y).
struct QuickTimeMessage {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  DWORD time;
  int32_t x;
  int32_t y;
};

// The media layer and the movie toolbox. Starting the toolbox installs its idle task; stopping it
// removes the task and closes the audio device, leaving open movies in memory.
OSErr QuickTimeInitializeMediaLayer(int32_t flags);
void QuickTimeTerminateMediaLayer();
OSErr QuickTimeStartMovieToolbox();
void QuickTimeStopMovieToolbox();

// Windows and their ports: a registered Windows window's port is the colour port of its Toolbox window.
// An unregistered window, or one with no Toolbox window, has none (nil).
OSErr QuickTimeRegisterWindow(HWND hwnd, int32_t storage, int32_t flags);
CGrafPtr QuickTimeGetWindowPort(HWND hwnd);
// Forgets the window of that port, and every registered window that is gone.
void QuickTimeReleaseWindowPort(CGrafPtr port);
// The port a movie read from now on draws into.
void QuickTimeSetGraphicsPort(CGrafPtr port, int32_t flags);

// Messages and controllers: mouse buttons become mouse-down and mouse-up events at the message's
// position, WM_PAINT an update event, key messages key events, anything else a null event.
void QuickTimeConvertWindowsMessage(const QuickTimeMessage* message, EventRecord* event);
// True when the controller took the event: a mouse-down in its bar, or the update of its window.
Boolean QuickTimeControllerEvent(MovieController controller, const EventRecord* event);

// Files. A path is the host's own (as the File Manager takes it); a file reference is open for reading
// only (permission 1) and a movie read from it keeps its own handle on the file.
OSErr QuickTimePathToFileSpec(const char* path, FSSpec* spec, int32_t flags);
OSErr QuickTimeOpenFileRef(const FSSpec* spec, int16_t* reference, int8_t permission);
OSErr QuickTimeReadMovie(Movie* movie, int16_t reference, int16_t* resourceId, StringPtr name, int16_t flags,
                         Boolean* dataReferenceChanged);
OSErr QuickTimeCloseFileRef(int16_t reference);
void QuickTimeFreeMovie(Movie movie);

// Geometry. A movie's natural box has its top-left at 0,0 (empty for a movie without pictures).
void QuickTimeMovieBounds(Movie movie, Rect* box);
void QuickTimeShiftRect(Rect* rect, int16_t dh, int16_t dv);

// Controllers: one a movie. Attaching moves the movie to `box`; the controller's box is the movie box and
// the 16-pixel bar below it. Placing a controller at a box puts the movie in it, less the bar.
constexpr int16_t kControllerBarHeight = 16;
MovieController QuickTimeAttachController(Movie movie, const Rect* box, int32_t flags);
void QuickTimeDetachController(MovieController controller);
void QuickTimeControllerBounds(MovieController controller, Rect* box);
void QuickTimeControllerTargetPort(MovieController controller, CGrafPtr port);
void QuickTimeControllerPlace(MovieController controller, const Rect* box);

// The movie commands, by selector: see movie_commands.def.
#define MOVIE_COMMAND(number, selector, name, result) int32_t QuickTimeMovieCommand##number(Movie movie, int32_t value);
#include "quicktime/movie_commands.def"

// The current time (in the movie's time scale, on its own base); setting one converts from the record's
// scale and refuses a record of another movie's base.
void QuickTimeGetMovieTimeRecord(Movie movie, TimeRecord* time);
void QuickTimeSetMovieTimeRecord(Movie movie, const TimeRecord* time);

namespace quicktime {

// Runs the toolbox's idle work now (what the Event Manager's idle task does).
void IdleMovies();
// Open movies, file references and registered windows; the toolbox stopped. For tests.
void ResetQuickTime();

}  // namespace quicktime
