/*
 * Brings the layer back to its start by calling each manager's own reset in turn, window manager
 * first; a manager added later needs its call here too.
 */
#include "win/layer_reset.h"

#include "win/clipboard.h"
#include "win/device_context.h"
#include "win/event_wait.h"
#include "win/fonts.h"
#include "win/gdi.h"
#include "win/instance_channel.h"
#include "win/message_box.h"
#include "win/registry.h"
#include "win/trace.h"
#include "win/window_manager.h"

namespace win {
void ResetLayer() {
  ResetWindowManager();
  ResetDeviceContexts();
  ResetClipboard();
  ResetGdi();
  ResetInstanceChannel();
  ClearRecordedMessageBoxes();
  ClearQuitSignal();
  ResetTrace();
  ResetRegistry();
  ResetFontResources();
}
}  // namespace win
