// The Toolbox stand-in's settings that the host services and the bridge's callbacks both make: the event
// mode of a modal pop-up loop and the rebuilt font list. They live here, below both of their callers.
#pragma once

// Event handling for a modal pop-up loop: system values 6 and 87 become 1 and 0.
void SetFastEventMode();
// And back: system values 6 and 87 become 64 and 16.
void SetNormalEventMode();
// Has the stand-in rebuild its font list after a private font was added or removed.
void RefreshFontList();
