#include "bridge/textengine/pending_targets.h"

#include "win/trace.h"

namespace {
// The error a stand-in answers where its function has a status: the file or scrap call was not done.
constexpr int16_t kNotBuilt = -4;  // unimpErr

void NotBuilt(const char* name) { Trace(TraceChannel::textengine, "%s: not built yet", name); }
}  // namespace

namespace textengine {
int32_t sxNumEmbeds(StylerRef, int32_t*) {
  NotBuilt("sxNumEmbeds");
  return 0;
}
MemoryRef sxCreateEmbed(MemoryGlobals*, int32_t, Handle, int32_t, int32_t, int32_t, int32_t, int16_t) {
  NotBuilt("sxCreateEmbed");
  return nullptr;
}
int16_t sxInsertEmbed(StylerRef, MemoryRef, int32_t, int32_t, void*, int32_t, int16_t) {
  NotBuilt("sxInsertEmbed");
  return 0;
}
StylerGlobals* sxInitEmbedProcs(StylerGlobals* globals, void*, void*) {
  NotBuilt("sxInitEmbedProcs");
  return globals;
}
int16_t sxWriteEmbedData(StylerRef, StreamIOProc*, StreamIOProc*, int32_t*, MemoryRef) {
  NotBuilt("sxWriteEmbedData");
  return 0;
}
void sxEraseShape(StylerRef, Shape, ScaleFactor*, LongPoint*, Rectangle*) { NotBuilt("sxEraseShape"); }
}  // namespace textengine

