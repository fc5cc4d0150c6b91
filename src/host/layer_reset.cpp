#include "host/layer_reset.h"

#include "host/clipboard_conversion.h"
#include "host/console.h"
#include "host/debug_lists.h"
#include "host/debug_log.h"
#include "host/debugger.h"
#include "host/startup.h"
#include "host/symbol_map.h"
#include "host/text_kit.h"
#include "host/winmain.h"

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
