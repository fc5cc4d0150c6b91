// The Windows stand-in's state back to the program's start, for tests: every manager of this layer.
#pragma once

namespace win {
// Windows and classes, the clipboard, the instance channel, recorded message boxes, the quit signal and the trace
// channels. The debug output's file, recording and the process-exit settings are left as they are.
void ResetLayer();
}  // namespace win
