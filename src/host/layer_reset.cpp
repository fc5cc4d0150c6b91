#include "host/layer_reset.h"

#include "host/console/console.h"
#include "host/debugger/debug_lists.h"
#include "host/debugger/debug_log.h"
#include "host/debugger/debugger.h"
#include "host/startup/clipboard_conversion.h"
#include "host/startup/startup.h"
#include "host/debugger/symbol_map.h"
#include "host/text_kit.h"
#include "host/startup/winmain.h"

namespace host {
// The console, debugger, lists, logs, symbol map, start-up and frame state, the clipboard's picture
// format, and TypeLine. The look-ups and words that the layers above installed stay.
void ResetLayer() {
  ResetWinMain();
  ResetClipboardConversion();
  ResetStartup();
  ResetConsole();
  ResetDebugger();
  ResetDebugLists();
  ResetDebugLog();
  ResetSymbolMap();
  ResetTextKit();
}
}  // namespace host
