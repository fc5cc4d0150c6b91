// Starting and stopping the engine: the globals, the standard procedures of the document hooks, the default
// style and the default paragraph, and the standard file handlers.
#pragma once
#include <cstdint>

#include "textengine/core/records.h"

namespace textengine {

void sxInit(StylerGlobals* globals, MemoryGlobals* mem_globals);
void sxShutdown(StylerGlobals* globals);
int32_t sxSetStandardProcs(StylerGlobals* globals);
void sxInitStandardHandlers(StylerGlobals* globals);

// Keys that get a standard handler: 0 to 22 but 3 (line records) and 20 (embeds).
constexpr int16_t kLastStandardKey = 22;
constexpr int kStandardHandlerCount = 21;

}  // namespace textengine
