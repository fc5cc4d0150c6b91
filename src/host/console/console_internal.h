// What the console's loop and its interpreter share besides console.h.
#pragma once

namespace host {

// "race" reports here that it refused to start, so that the start-up script can end the program.
void NoteRaceRefused();
// The loop's cells back to their load-time state (ResetConsole calls it).
void ResetConsoleLoop();

}  // namespace host
