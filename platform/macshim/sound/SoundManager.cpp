// The recording Sound Manager.
#include <algorithm>

#include "macshim/memory/Memory.h"
#include "macshim/sound/Sound.h"

namespace macshim {
namespace {

std::vector<SoundEvent> events;
int beeps = 0;
std::vector<SndChannelPtr> openChannels;       // open channels
// Each record here is also in openChannels until SndDisposeChannel or ResetSound removes it from
// both.
std::vector<SndChannelPtr> ownedRecords;  // channel records this stand-in allocated

void Record(const char* call, SInt32 value, SndChannelPtr channel) { events.push_back({call, value, channel}); }

}  // namespace

const std::vector<SoundEvent>& RecordedSounds() { return events; }
int SysBeepCount() { return beeps; }

void ResetSound() {
  // The events hold these pointers too, so they are cleared along with the records.
  for (SndChannelPtr c : ownedRecords) DisposePtr(reinterpret_cast<Ptr>(c));
  ownedRecords.clear();
  openChannels.clear();
  events.clear();
  beeps = 0;
}

}  // namespace macshim

using namespace macshim;

void SysBeep(SInt16 duration) {
  ++beeps;
  Record("SysBeep", duration, nullptr);
}

OSErr SndNewChannel(SndChannelPtr* chan, SInt16 synth, SInt32 init, SndCallBackUPP userRoutine) {
  if (!chan) return paramErr;
  if (!*chan) {
    SndChannelPtr made = reinterpret_cast<SndChannelPtr>(NewPtrClear(sizeof(SndChannel)));
    if (!made) return memFullErr;
    // Matches the 128 entries of the record's queue array.
    made->qLength = 128;
    made->callBack = userRoutine;
    ownedRecords.push_back(made);
    *chan = made;
  }
  // A caller's own record is listed as well, since SndPlay and SndDisposeChannel accept only
  // listed channels.
  openChannels.push_back(*chan);
  Record("SndNewChannel", synth, *chan);
  return noErr;
}

OSErr SndDisposeChannel(SndChannelPtr chan, Boolean quietNow) {
  auto open = std::find(openChannels.begin(), openChannels.end(), chan);
  if (!chan || open == openChannels.end()) return badChannel;
  openChannels.erase(open);
  // The event keeps the pointer only to identify the channel; a record made here is freed just
  // below, so it must not be read through the event.
  Record("SndDisposeChannel", quietNow, chan);
  auto owned = std::find(ownedRecords.begin(), ownedRecords.end(), chan);
  if (owned != ownedRecords.end()) {
    ownedRecords.erase(owned);
    DisposePtr(reinterpret_cast<Ptr>(chan));
  }
  return noErr;
}

OSErr SndPlay(SndChannelPtr chan, SndListHandle sndHandle, Boolean async) {
  // Nil passes this test and is recorded as a nil channel.
  if (chan && std::find(openChannels.begin(), openChannels.end(), chan) == openChannels.end()) return badChannel;
  // The handle is checked before it is dereferenced, so the order of the two tests matters.
  if (!IsValidHandle(sndHandle) || !*sndHandle) return badFormat;
  Record("SndPlay", GetHandleSize(sndHandle), chan);
  return noErr;
}
