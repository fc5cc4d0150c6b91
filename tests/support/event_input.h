// The Event Manager for tests: on the virtual clock from a given tick, with empty queues and no script,
// and a screen port whose local origin lies at a given global point (what GetMouse converts to).
#pragma once
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "macshim/events/Events.h"
#include "macshim/memory/Memory.h"
#include "macshim/osutils/OSUtils.h"
#include "macshim/quickdraw/Quickdraw.h"
#include "macshim/quickdraw/Screen.h"

namespace test {

// Held by a fixture: everything back to the start when it goes, QuickDraw's current port included.
class VirtualEventClock {
 public:
  explicit VirtualEventClock(UInt32 ticks) {
    Reset();
    macshim::SetVirtualClock(true);
    macshim::SetVirtualTicks(ticks);
  }
  ~VirtualEventClock() {
    Reset();
    if (port) DisposePtr(reinterpret_cast<Ptr>(port));
  }
  VirtualEventClock(const VirtualEventClock&) = delete;
  VirtualEventClock& operator=(const VirtualEventClock&) = delete;

  // Makes the current port a screen port whose local 0,0 is the global point h, v.
  void OpenPortAt(SInt16 h, SInt16 v) {
    port = reinterpret_cast<CGrafPtr>(NewPtrClear(sizeof(CGrafPort)));  // ports live in the arena
    OpenCPort(port);
    SetOrigin(SInt16(-h), SInt16(-v));
  }

 private:
  static void Reset() {
    macshim::ResetQuickDraw();
    macshim::ResetEvents();
    macshim::ResetOSUtils();
  }
  CGrafPtr port = nullptr;
};

// The button goes down at global `start` (the queue left without mouse events, as a click's handler has
// it); the input script then moves the mouse through `path`, 2 ticks a step, and lets go at its end.
inline void ScriptMousePress(Point start, std::initializer_list<Point> path) {
  macshim::MoveMouseTo(start);
  macshim::PressButton();
  FlushEvents(mDownMask | mUpMask, 0);
  std::string script, error;
  Point last = start;
  for (Point p : path) {
    script += "2 move " + std::to_string(p.h) + " " + std::to_string(p.v) + "\n";
    last = p;
  }
  script += "2 up " + std::to_string(last.h) + " " + std::to_string(last.v) + "\n";
  EXPECT_TRUE(macshim::SetInputScript(script, &error)) << error;
}

}  // namespace test
