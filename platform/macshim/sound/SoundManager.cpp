// The recording Sound Manager.
#include <algorithm>

#include "macshim/memory/Memory.h"
#include "macshim/sound/Sound.h"

namespace macshim {
namespace {

std::vector<SoundEvent> gEvents;
int gBeeps = 0;
std::vector<SndChannelPtr> gChannels;       // open channels
std::vector<SndChannelPtr> gOwnedRecords;  // channel records this stand-in allocated

void Record(const char* call, SInt32 value, SndChannelPtr channel) { gEvents.push_back({call, value, channel}); }

}  // namespace

const std::vector<SoundEvent>& RecordedSounds() { return gEvents; }
int SysBeepCount() { return gBeeps; }

void ResetSound() {
  for (SndChannelPtr c : gOwnedRecords) DisposePtr(reinterpret_cast<Ptr>(c));
  gOwnedRecords.clear();
  gChannels.clear();
  gEvents.clear();
  gBeeps = 0;
}

}  // namespace macshim

using namespace macshim;

void SysBeep(SInt16 duration) {
  ++gBeeps;
  Record("SysBeep", duration, nullptr);
}

OSErr SndNewChannel(SndChannelPtr* chan, SInt16 synth, SInt32 init, SndCallBackUPP userRoutine) {
  if (!chan) return paramErr;
  if (!*chan) {
    SndChannelPtr made = reinterpret_cast<SndChannelPtr>(NewPtrClear(sizeof(SndChannel)));
    if (!made) return memFullErr;
    made->qLength = 128;
    made->callBack = userRoutine;
    gOwnedRecords.push_back(made);
    *chan = made;
  }
  gChannels.push_back(*chan);
  Record("SndNewChannel", synth, *chan);
  return noErr;
}

OSErr SndDisposeChannel(SndChannelPtr chan, Boolean quietNow) {
  auto open = std::find(gChannels.begin(), gChannels.end(), chan);
  if (!chan || open == gChannels.end()) return badChannel;
  gChannels.erase(open);
  Record("SndDisposeChannel", quietNow, chan);
  auto owned = std::find(gOwnedRecords.begin(), gOwnedRecords.end(), chan);
  if (owned != gOwnedRecords.end()) {
    gOwnedRecords.erase(owned);
    DisposePtr(reinterpret_cast<Ptr>(chan));
  }
  return noErr;
}

OSErr SndPlay(SndChannelPtr chan, SndListHandle sndHandle, Boolean async) {
  if (chan && std::find(gChannels.begin(), gChannels.end(), chan) == gChannels.end()) return badChannel;
  if (!IsValidHandle(sndHandle) || !*sndHandle) return badFormat;
  Record("SndPlay", GetHandleSize(sndHandle), chan);
  return noErr;
}
