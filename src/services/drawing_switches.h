// Switches the console keeps that the drawing services and the picture traps read.
#pragma once
#include <cstdint>

namespace services {

// Nonzero while pictures are not to be drawn: each picture is replaced by a frame of its destination.
// The console's "pictdisable" and "pictenable" set it; start-up clears it.
extern uint32_t PicturesDisabled;

}  // namespace services
