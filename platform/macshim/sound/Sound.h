// The Sound Manager stand-in. There is no audio: beeps, channels and plays are recorded so that tests
// can see what the program asked for, and every call answers as if the sound had been played.
#pragma once
#include <string>
#include <vector>

#include "macshim/MacTypes.h"

enum : OSErr { badChannel = -205, badFormat = -206 };

#pragma pack(push, 2)
struct SndCommand {
  UInt16 cmd;
  SInt16 param1;
  SInt32 param2;
};
struct SndChannel;
typedef SndChannel* SndChannelPtr;
// A call-back routine is kept but never called: an address from the object code is not native code.
typedef void (*SndCallBackProcPtr)(SndChannelPtr chan, SndCommand* cmd);
typedef SndCallBackProcPtr SndCallBackUPP;
struct SndChannel {
  GuestPtr<SndChannel> nextChan;
  GuestPtr<char> firstMod;
  GuestProc<void(SndChannelPtr, SndCommand*)> callBack;
  SInt32 userInfo;
  SInt32 wait;
  SndCommand cmdInProgress;
  SInt16 flags;
  SInt16 qLength;
  SInt16 qHead;
  SInt16 qTail;
  SndCommand queue[128];
};
#pragma pack(pop)
static_assert(sizeof(SndCommand) == 8);
static_assert(sizeof(SndChannel) == 1060);

typedef Handle SndListHandle;

void SysBeep(SInt16 duration);
// With *chan nil, the stand-in makes the channel record (and SndDisposeChannel frees it); otherwise the
// caller's record is used and left as it is.
OSErr SndNewChannel(SndChannelPtr* chan, SInt16 synth, SInt32 init, SndCallBackUPP userRoutine);
OSErr SndDisposeChannel(SndChannelPtr chan, Boolean quietNow);
// Plays nothing; records the sound's size. A nil channel plays on a channel of its own, as the
// Toolbox does. A sndHandle that is not a live handle with data gives badFormat.
OSErr SndPlay(SndChannelPtr chan, SndListHandle sndHandle, Boolean async);

namespace macshim {

struct SoundEvent {
  std::string call;  // "SysBeep", "SndNewChannel", "SndDisposeChannel", "SndPlay"
  SInt32 value;      // the beep's duration, the synthesizer, the quiet flag, or the sound's byte count
  SndChannelPtr channel;
};

const std::vector<SoundEvent>& RecordedSounds();
int SysBeepCount();
// Forgets the record and every channel (the records it made are freed).
void ResetSound();

}  // namespace macshim
