// Files dropped on the desktop window. Until the Apple Event Manager takes them over, the back end keeps
// the paths itself and queues the open-documents event for the application.
#include "display/display_internal.h"
#include "macshim/events/Events.h"
#include "win/trace.h"

namespace display {
namespace {
constexpr UInt32 kCoreEventClass = FourCharCode("aevt");
constexpr UInt32 kOpenDocuments = FourCharCode("odoc");
std::vector<std::string> dropped;
}  // namespace

void DeliverDroppedFiles(const std::vector<std::string>& paths) {
  if (paths.empty()) return;
  dropped = paths;
  Trace(TraceChannel::windows, "%zu file(s) dropped on the window, the first %s", paths.size(), paths[0].c_str());
  macshim::QueueHighLevelEvent(kCoreEventClass, kOpenDocuments);
}

const std::vector<std::string>& DroppedFiles() { return dropped; }

namespace detail {
void ForgetDroppedFiles() { dropped.clear(); }
}  // namespace detail

}  // namespace display
