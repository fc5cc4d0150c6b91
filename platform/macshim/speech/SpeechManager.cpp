// Speech through espeak-ng: the channels with their rates and pitches, the one utterance being spoken,
// and the two ways out (a WAV file, timed on the Toolbox clock, or the sound card through espeak-ng's
// audio output, which says itself when it is done).
#include <espeak-ng/espeak_ng.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <map>
#include <vector>

#include "macshim/files/Files.h"
#include "macshim/textutils/MacRoman.h"
#include "macshim/osutils/OSUtils.h"
#include "macshim/speech/Speech.h"
#include "win/trace.h"

namespace {

// FindChannel turns this number away, so the channel calls a program makes cannot reach
// SpeakString's settings or close it.
constexpr SpeechChannel kStringChannel = 0xFFFFFFFFu;  // SpeakString's own
// Fixed holds the whole number in its upper 16 bits, hence the shift.
constexpr Fixed kDefaultRate = 180 << 16;
constexpr Fixed kDefaultPitch = 46 << 16;
constexpr int kDefaultEspeakPitch = 50;

struct Channel {
  Fixed rate = kDefaultRate;
  Fixed pitch = kDefaultPitch;
};

std::map<SpeechChannel, Channel> channels;
Channel stringChannel;
SpeechChannel lastChannel = 0;

// The utterance being spoken.
struct Utterance {
  bool on = false;
  SpeechChannel channel = 0;
  bool timed = false;  // ends at endTick; else when espeak-ng's audio output has played it
  UInt32 endTick = 0;
};
Utterance utterance;

std::string outputFile;

// Both this and engineFailed are lasting results: StartEngine tries once, and later calls get the
// same answer without another attempt.
bool engineStarted = false;
bool engineFailed = false;
bool audioFailed = false;
int outputMode = 0;  // the espeak-ng output mode set, 0 before the first
int sampleRate = 22050;
// Gates CollectSamples, so samples grows only while Speak is synthesizing for a timed utterance.
// Atomic because the callback reads it and may be called from another thread.
std::atomic<bool> collecting{false};
std::vector<short> samples;

// The count is in samples, not bytes, and wav is null when espeak-ng reports the end of synthesis.
// Returning 0 lets synthesis go on; 1 would abort it.
int CollectSamples(short* wav, int count, espeak_EVENT*) {
  if (collecting && wav && count > 0) samples.insert(samples.end(), wav, wav + count);
  return 0;
}

// The pointer is into the map, so it holds only until that channel is erased or the map cleared.
Channel* FindChannel(SpeechChannel chan) {
  if (chan == kStringChannel) return nullptr;
  auto found = channels.find(chan);
  return found == channels.end() ? nullptr : &found->second;
}

bool StartEngine() {
  if (engineStarted) return true;
  if (engineFailed) return false;
  espeak_ng_InitializePath(nullptr);
  espeak_ng_ERROR_CONTEXT context = nullptr;
  const espeak_ng_STATUS status = espeak_ng_Initialize(&context);
  espeak_ng_ClearErrorContext(&context);
  if (status != ENS_OK) {
    char message[256];
    espeak_ng_GetStatusCodeMessage(status, message, sizeof message);
    Trace(TraceChannel::speech, "espeak-ng does not start: %s", message);
    engineFailed = true;
    return false;
  }
  espeak_SetSynthCallback(CollectSamples);
  espeak_ng_SetVoiceByName("en");
  engineStarted = true;
  return true;
}

// The output for the next utterance: the sound card unless a file is named or no device opens.
OSErr ChooseOutput() {
  // Worked out afresh for each utterance, so a change of outputFile takes effect at the next one.
  int mode = outputFile.empty() && !audioFailed ? ENOUTPUT_MODE_SPEAK_AUDIO : ENOUTPUT_MODE_SYNCHRONOUS;
  if (mode == outputMode) return noErr;
  espeak_ng_STATUS status = espeak_ng_InitializeOutput(espeak_ng_OUTPUT_MODE(mode), 0, nullptr);
  if (status != ENS_OK && mode == ENOUTPUT_MODE_SPEAK_AUDIO) {
    Trace(TraceChannel::speech, "no sound device: speech is synthesized and not heard");
    // Stays set, so later utterances go straight to synchronous mode without trying the device
    // again.
    audioFailed = true;
    mode = ENOUTPUT_MODE_SYNCHRONOUS;
    status = espeak_ng_InitializeOutput(espeak_ng_OUTPUT_MODE(mode), 0, nullptr);
  }
  if (status != ENS_OK) return synthOpenFailed;
  outputMode = mode;
  // Both the WAV header and the utterance's length in ticks depend on this rate, so it is read
  // again after each change of output.
  sampleRate = espeak_ng_GetSampleRate();
  return noErr;
}

// Appends the low byte first: 0x1234 in 2 bytes gives 34 12.
void PutLE(std::string& out, UInt32 value, int bytes) {
  for (int i = 0; i < bytes; ++i) out += char(value >> (8 * i));
}

// 16-bit mono PCM; written beside the file and moved over it once complete.
bool WriteWave(const std::string& path) {
  const UInt32 dataBytes = UInt32(samples.size() * 2);
  std::string header = "RIFF";
  // The RIFF size leaves out its own first 8 bytes, so it is the 44-byte header less 8, plus the
  // data: 22050 samples make 44100 data bytes and a size of 44136.
  PutLE(header, 36 + dataBytes, 4);
  header += "WAVEfmt ";
  PutLE(header, 16, 4);
  PutLE(header, 1, 2);  // PCM
  PutLE(header, 1, 2);  // mono
  PutLE(header, UInt32(sampleRate), 4);
  PutLE(header, UInt32(sampleRate) * 2, 4);
  PutLE(header, 2, 2);
  PutLE(header, 16, 2);
  header += "data";
  PutLE(header, dataBytes, 4);
  const std::string temporary = path + ".part";
  FILE* file = std::fopen(temporary.c_str(), "wb");
  if (!file) return false;
  bool ok = std::fwrite(header.data(), 1, header.size(), file) == header.size();
  for (short sample : samples) {
    unsigned char bytes[2] = {static_cast<unsigned char>(sample & 0xFF), static_cast<unsigned char>((sample >> 8) & 0xFF)};
    ok = ok && std::fwrite(bytes, 1, 2, file) == 2;
  }
  // fclose comes first in the expression so that the file is closed even after a failed write; its
  // result counts too, since buffered bytes may fail only here.
  ok = std::fclose(file) == 0 && ok;
  if (ok && std::rename(temporary.c_str(), path.c_str()) == 0) return true;
  std::remove(temporary.c_str());
  return false;
}

// A timed utterance was synthesized in full before Speak returned, so forgetting it is enough;
// only sound card output has something to cancel.
void StopUtterance() {
  if (utterance.on && !utterance.timed && engineStarted) espeak_ng_Cancel();
  utterance = Utterance{};
}

// The old utterance ends before anything can fail, so an error return leaves nothing speaking.
// Empty text therefore acts as a stop, whichever channel was speaking.
OSErr Speak(SpeechChannel chan, const Channel& settings, const char* text, size_t length) {
  StopUtterance();
  if (length == 0) return noErr;
  if (!StartEngine()) return noSynthFound;
  if (OSErr status = ChooseOutput()) return status;
  const int rate = std::clamp(int(settings.rate >> 16), int(espeakRATE_MINIMUM), int(espeakRATE_MAXIMUM));
  // Two espeak-ng steps per note around the default: note 46 gives 50, note 60 gives 50 + 2 * 14 =
  // 78, and notes from 71 up reach the limit of 100.
  const int pitch = std::clamp(kDefaultEspeakPitch + 2 * ((settings.pitch - kDefaultPitch) >> 16), 0, 100);
  espeak_ng_SetParameter(espeakRATE, rate, 0);
  espeak_ng_SetParameter(espeakPITCH, pitch, 0);
  const std::string utf8 = macshim::MacRomanToUtf8(std::string_view(text, length));
  // Taken from the mode really in use, so it covers both a named file and a sound device that did
  // not open.
  const bool timed = outputMode == ENOUTPUT_MODE_SYNCHRONOUS;
  samples.clear();
  collecting = timed;
  // The size passed includes the terminating zero. In synchronous mode the call returns after the
  // callback has received every sample, so samples is complete below.
  const espeak_ng_STATUS status = espeak_ng_Synthesize(utf8.c_str(), utf8.size() + 1, 0, POS_CHARACTER, 0,
                                                       espeakCHARS_UTF8, nullptr, nullptr);
  collecting = false;
  if (status != ENS_OK) return synthNotReady;
  utterance = Utterance{true, chan, timed, 0};
  if (timed) {
    // 60 ticks a second, rounded up so that a short utterance still lasts a tick: at 22050 Hz,
    // 22050 samples take 60 ticks and 22051 take 61.
    utterance.endTick = TickCount() + UInt32((samples.size() * 60 + size_t(sampleRate) - 1) / size_t(sampleRate));
    if (!outputFile.empty() && !WriteWave(outputFile)) {
      Trace(TraceChannel::speech, "speech output file not written: %s", outputFile.c_str());
      utterance = Utterance{};
      return ioErr;
    }
  }
  return noErr;
}

bool Speaking() {
  if (!utterance.on) return false;
  // The signed difference stays right when the tick count wraps: at 0xFFFFFFF0 with an end of 0x10
  // it is -32, still speaking.
  const bool still = utterance.timed ? SInt32(TickCount() - utterance.endTick) < 0 : espeak_IsPlaying() != 0;
  // A finished utterance is cleared here, when someone asks, as nothing signals its end.
  if (!still) utterance = Utterance{};
  return still;
}

OSErr SpeakOn(SpeechChannel chan, const void* textBuf, UInt32 textBytes) {
  Channel* channel = FindChannel(chan);
  // A nil buffer is accepted with zero bytes, which Speak treats as a stop.
  if (!channel || (textBytes > 0 && !textBuf)) return paramErr;
  return Speak(chan, *channel, static_cast<const char*>(textBuf), textBytes);
}

}  // namespace

OSErr NewSpeechChannel(VoiceSpec*, SpeechChannel* chan) {
  if (!chan) return paramErr;
  // Starting the engine here reports a missing synthesizer before a channel number is handed out.
  if (!StartEngine()) return noSynthFound;
  *chan = ++lastChannel;
  channels[*chan] = Channel{};
  return noErr;
}

OSErr DisposeSpeechChannel(SpeechChannel chan) {
  if (!FindChannel(chan)) return paramErr;
  if (utterance.on && utterance.channel == chan) StopUtterance();
  channels.erase(chan);
  return noErr;
}

OSErr SpeakString(ConstStr255Param textToBeSpoken) {
  if (!textToBeSpoken || textToBeSpoken[0] == 0) {
    if (utterance.on && utterance.channel == kStringChannel) StopUtterance();
    return noErr;
  }
  // A Pascal string: byte 0 is the length, at most 255, and the text starts at byte 1.
  return Speak(kStringChannel, stringChannel, reinterpret_cast<const char*>(textToBeSpoken + 1), textToBeSpoken[0]);
}

OSErr SpeakText(SpeechChannel chan, const void* textBuf, UInt32 textBytes) { return SpeakOn(chan, textBuf, textBytes); }

OSErr SpeakBuffer(SpeechChannel chan, const void* textBuf, UInt32 textBytes, SInt32) {
  return SpeakOn(chan, textBuf, textBytes);
}

OSErr StopSpeech(SpeechChannel chan) {
  if (!FindChannel(chan)) return paramErr;
  if (utterance.on && utterance.channel == chan) StopUtterance();
  return noErr;
}

OSErr StopSpeechAt(SpeechChannel chan, SInt32) { return StopSpeech(chan); }
OSErr PauseSpeechAt(SpeechChannel chan, SInt32) { return StopSpeech(chan); }
OSErr ContinueSpeech(SpeechChannel chan) { return FindChannel(chan) ? OSErr(noErr) : OSErr(paramErr); }

// One utterance at a time means the count is 0 or 1, however many channels are open.
SInt16 SpeechBusy() { return Speaking() ? 1 : 0; }
SInt16 SpeechBusySystemWide() { return SpeechBusy(); }

OSErr SetSpeechRate(SpeechChannel chan, Fixed rate) {
  Channel* channel = FindChannel(chan);
  if (!channel || rate <= 0) return paramErr;
  // Stored as given and limited only in Speak, so GetSpeechRate returns what was set. An utterance
  // already started keeps its old rate.
  channel->rate = rate;
  return noErr;
}

OSErr GetSpeechRate(SpeechChannel chan, Fixed* rate) {
  Channel* channel = FindChannel(chan);
  if (!channel || !rate) return paramErr;
  *rate = channel->rate;
  return noErr;
}

OSErr SetSpeechPitch(SpeechChannel chan, Fixed pitch) {
  Channel* channel = FindChannel(chan);
  if (!channel || pitch <= 0) return paramErr;
  channel->pitch = pitch;
  return noErr;
}

OSErr GetSpeechPitch(SpeechChannel chan, Fixed* pitch) {
  Channel* channel = FindChannel(chan);
  if (!channel || !pitch) return paramErr;
  *pitch = channel->pitch;
  return noErr;
}

OSErr UseDictionary(SpeechChannel chan, Handle) { return FindChannel(chan) ? OSErr(noErr) : OSErr(paramErr); }

namespace macshim {

void SetSpeechOutputFile(const std::string& path) {
  // Must precede the change: the current utterance belongs to the old output.
  StopUtterance();
  outputFile = path;
}

// The engine, its output mode and any recorded failure are kept. Numbering starts over, so a
// channel number from before the reset may come to name a new channel.
void ResetSpeech() {
  StopUtterance();
  channels.clear();
  stringChannel = Channel{};
  lastChannel = 0;
  outputFile.clear();
}

}  // namespace macshim
