// Stand-ins for functions that other work builds: the embedded objects and the shapes' erase call. Each
// says in the debug output that it is not built yet and answers an error or nothing. This file goes when the real ones come; nothing else belongs in it.
#pragma once
#include <cstdint>

#include "textengine/textengine.h"

namespace textengine {
int32_t sxNumEmbeds(StylerRef ref, int32_t* range);
MemoryRef sxCreateEmbed(MemoryGlobals* mem, int32_t type, Handle data, int32_t param, int32_t modifiers,
                        int32_t descent_spec, int32_t refcon, int16_t keep);
int16_t sxInsertEmbed(StylerRef ref, MemoryRef embed, int32_t position, int32_t overlay_sheet, void* callback,
                      int32_t callback_refcon, int16_t draw_mode);
StylerGlobals* sxInitEmbedProcs(StylerGlobals* globals, void* callback, void* notify);
int16_t sxWriteEmbedData(StylerRef ref, StreamIOProc* write_proc, StreamIOProc* data_write_proc, int32_t* position,
                         MemoryRef stream);
void sxEraseShape(StylerRef ref, Shape shape, ScaleFactor* scale, LongPoint* offset_extra, Rectangle* vis_bounds);
}  // namespace textengine
