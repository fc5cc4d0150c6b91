// The Toolbox stand-in's state back to the program's start, for tests: every manager of this layer.
#pragma once

namespace macshim {
// Memory Manager settings (blocks already handed out stay), files and volumes, resource files,
// dialogs and alerts, controls, drags, windows, events, Apple events, menus, the scrap and the TextEdit scrap,
// printing, QuickDraw, fonts, sound, speech, the clock, the application name, navigation, the session and the
// Toolbox start-up record.
void ResetLayer();
}  // namespace macshim
