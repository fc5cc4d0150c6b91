// The speech traps: wrappers of the Speech Manager, which speaks through espeak-ng.
#include "bridge/traps/trap_table.h"
#include "macshim/speech/Speech.h"

// Binds each speech trap to the global function of the same name, so the object code's calls reach
// the Speech Manager with no logic or state kept here. A channel from NewSpeechChannel is what the
// rate, pitch, pause and dictionary calls work on, until DisposeSpeechChannel ends it; SpeakString
// and the two busy queries take no channel.
DEFINE_WRAPPER_TRAP(NewSpeechChannel, ::NewSpeechChannel)
DEFINE_WRAPPER_TRAP(DisposeSpeechChannel, ::DisposeSpeechChannel)
DEFINE_WRAPPER_TRAP(SpeakString, ::SpeakString)
DEFINE_WRAPPER_TRAP(SpeakText, ::SpeakText)
DEFINE_WRAPPER_TRAP(SpeakBuffer, ::SpeakBuffer)
DEFINE_WRAPPER_TRAP(StopSpeech, ::StopSpeech)
DEFINE_WRAPPER_TRAP(StopSpeechAt, ::StopSpeechAt)
DEFINE_WRAPPER_TRAP(PauseSpeechAt, ::PauseSpeechAt)
DEFINE_WRAPPER_TRAP(ContinueSpeech, ::ContinueSpeech)
DEFINE_WRAPPER_TRAP(SpeechBusy, ::SpeechBusy)
DEFINE_WRAPPER_TRAP(SpeechBusySystemWide, ::SpeechBusySystemWide)
DEFINE_WRAPPER_TRAP(SetSpeechRate, ::SetSpeechRate)
DEFINE_WRAPPER_TRAP(GetSpeechRate, ::GetSpeechRate)
DEFINE_WRAPPER_TRAP(SetSpeechPitch, ::SetSpeechPitch)
DEFINE_WRAPPER_TRAP(GetSpeechPitch, ::GetSpeechPitch)
DEFINE_WRAPPER_TRAP(UseDictionary, ::UseDictionary)
