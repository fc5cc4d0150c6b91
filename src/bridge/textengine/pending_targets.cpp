#include "bridge/textengine/pending_targets.h"

#include "win/trace.h"

namespace {
// The error a stand-in answers where its function has a status: the file or scrap call was not done.
constexpr int16_t kNotBuilt = -4;  // unimpErr

void NotBuilt(const char* name) { Trace(TraceChannel::textengine, "%s: not built yet", name); }
}  // namespace

namespace bridge {
textengine::MemoryRef GrabStylerData(textengine::StylerRef, textengine::StylerGlobals*, int32_t) {
  NotBuilt("GrabStylerData");
  return nullptr;
}
void PutStylerData(textengine::StylerRef, textengine::MemoryGlobals*, uint8_t*, int32_t) { NotBuilt("PutStylerData"); }
void PutToScrap(textengine::MemoryGlobals*, textengine::MemoryRef, uint32_t) { NotBuilt("PutToScrap"); }
uint32_t ScrapAvailable() {
  NotBuilt("ScrapAvailable");
  return 0;
}
textengine::MemoryRef ReturnCurrentScrap(textengine::StylerGlobals*, textengine::MemoryGlobals*, uint32_t* type) {
  NotBuilt("ReturnCurrentScrap");
  if (type) *type = 0;
  return nullptr;
}
}  // namespace bridge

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

