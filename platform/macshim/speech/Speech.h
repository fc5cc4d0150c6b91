// The Speech Manager stand-in, speaking through espeak-ng.
//
// Text is Mac Roman, as in every Toolbox call; it reaches the synthesizer as UTF-8. An utterance is
// spoken as the Toolbox does, asynchronously: the call returns at once and SpeechBusy counts the channels
// still speaking. Where the sound goes:
//   - a WAV file, once macshim::SetSpeechOutputFile names one (tests): each utterance is synthesized
//     whole into the file, replacing what it held, and its channel counts as speaking for the
//     utterance's length on the Toolbox clock (the virtual clock too);
//   - the sound card otherwise, through espeak-ng's own audio output; where no sound device can be
//     opened, speech is synthesized and dropped, timed as for a file (traced once).
//
// Honest limits: espeak-ng has one voice at a time, so a new utterance on any channel ends the one
// being spoken; every voice is espeak-ng's default English voice; pausing ends the utterance (ContinueSpeech
// has nothing to continue); stopping is always immediate; pronunciation dictionaries are accepted and
// not used; SpeakBuffer's control flags are not read.
#pragma once
#include <string>

#include "macshim/MacTypes.h"

typedef UInt32 SpeechChannel;  // a number, as the object code keeps it in 4 bytes

#pragma pack(push, 2)
struct VoiceSpec {
  OSType creator;
  OSType id;
};
#pragma pack(pop)
static_assert(sizeof(VoiceSpec) == 8);

enum : OSErr {
  noSynthFound = -240,
  synthOpenFailed = -241,
  synthNotReady = -242,
};

enum : SInt32 { kImmediate = 0, kEndOfWord = 1, kEndOfSentence = 2 };

// A voice of nil or any voice gives the default voice.
OSErr NewSpeechChannel(VoiceSpec* voice, SpeechChannel* chan);
OSErr DisposeSpeechChannel(SpeechChannel chan);  // stops the channel's speech first
// The program's own channel; an empty string only stops what it was saying.
OSErr SpeakString(ConstStr255Param textToBeSpoken);
OSErr SpeakText(SpeechChannel chan, const void* textBuf, UInt32 textBytes);
OSErr SpeakBuffer(SpeechChannel chan, const void* textBuf, UInt32 textBytes, SInt32 controlFlags);
OSErr StopSpeech(SpeechChannel chan);
OSErr StopSpeechAt(SpeechChannel chan, SInt32 whereToStop);
OSErr PauseSpeechAt(SpeechChannel chan, SInt32 whereToPause);
OSErr ContinueSpeech(SpeechChannel chan);
// The channels speaking (SpeakString's included).
SInt16 SpeechBusy();
SInt16 SpeechBusySystemWide();
// Words per minute, as a fixed-point number; espeak-ng speaks 80 to 450.
OSErr SetSpeechRate(SpeechChannel chan, Fixed rate);
OSErr GetSpeechRate(SpeechChannel chan, Fixed* rate);
// The base pitch as a note number (60 is middle C), as a fixed-point number.
OSErr SetSpeechPitch(SpeechChannel chan, Fixed pitch);
OSErr GetSpeechPitch(SpeechChannel chan, Fixed* pitch);
OSErr UseDictionary(SpeechChannel chan, Handle dictionary);

namespace macshim {
// Speech goes to this WAV file (16-bit mono PCM) instead of the sound card; "" for the sound card.
void SetSpeechOutputFile(const std::string& path);
// Stops all speech and closes every channel; the output goes back to the sound card.
void ResetSpeech();
}  // namespace macshim
