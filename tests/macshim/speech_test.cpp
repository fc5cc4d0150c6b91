// The Speech Manager through espeak-ng, written to WAV files: an utterance of plausible length, busy on
// the Toolbox clock for exactly that length, a new utterance or a stop ending the one before, the
// channels' rates (a faster rate makes shorter speech) and the refusals.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>

#include "macshim/files/Files.h"
#include "macshim/osutils/OSUtils.h"
#include "macshim/speech/Speech.h"
#include "support/event_input.h"
#include "support/temporary_folder.h"

namespace {

// Speaks into a WAV file in a temporary folder, then reads the file back to learn how long the
// utterance lasts. That length is compared with the busy state as the virtual clock advances, and
// with the length of the same words at another rate. The tests share one output path, so a
// recording has to be measured before the next utterance replaces it. Speech is reset before and
// after each test, so no channel or utterance carries over.
struct Wave {
  UInt32 sampleRate = 0;
  UInt32 samples = 0;
  // A file that could not be read has rate zero and counts as zero seconds instead of dividing by
  // zero.
  double Seconds() const { return sampleRate ? double(samples) / sampleRate : 0; }
};

// Expects the plain 44-byte header with the data size at byte 40; extra chunks before the data
// would break these offsets. A short or foreign file gives an empty Wave, which the caller notices
// by its zero samples.
Wave ReadWave(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  Wave wave;
  if (bytes.size() < 44 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 8, "WAVEfmt ") != 0) return wave;
  UInt16 channels, bits;
  UInt32 dataBytes;
  std::memcpy(&channels, &bytes[22], 2);
  std::memcpy(&wave.sampleRate, &bytes[24], 4);
  std::memcpy(&bits, &bytes[34], 2);
  std::memcpy(&dataBytes, &bytes[40], 4);
  EXPECT_EQ(channels, 1);
  EXPECT_EQ(bits, 16);
  EXPECT_EQ(bytes.size(), 44 + size_t(dataBytes)) << "the header's size is the data's";
  // One channel of 16 bits makes two bytes a sample.
  wave.samples = dataBytes / 2;
  return wave;
}

class Speech : public ::testing::Test {
 protected:
  void SetUp() override {
    macshim::ResetSpeech();
    macshim::SetSpeechOutputFile(wav);
  }
  void TearDown() override { macshim::ResetSpeech(); }

  // Writes the length byte and then the characters, without a terminator. The length must fit in
  // one byte, so text may have at most 255 characters.
  static void Pascal(const char* text, Str255 out) {
    out[0] = UInt8(std::strlen(text));
    std::memcpy(out + 1, text, out[0]);
  }

  test::VirtualEventClock clock{1000};
  testsupport::TemporaryFolder folder;
  // Declared after folder because its initializer uses it; members are built in declaration order.
  const std::string wav = folder.File("speech.wav");
};

TEST_F(Speech, SpeakStringWritesTheUtteranceAndIsBusyForItsLength) {
  Str255 text;
  Pascal("Hello, this is the database speaking.", text);
  ASSERT_EQ(SpeakString(text), noErr);
  const Wave wave = ReadWave(wav);
  ASSERT_GT(wave.samples, 0u);
  // Six words at about three a second, with pauses: between one and six seconds.
  EXPECT_GT(wave.Seconds(), 1.0);
  EXPECT_LT(wave.Seconds(), 6.0);

  // Rounds up to whole ticks of a sixtieth of a second: 22051 samples at 22050 a second make 61
  // ticks, not 60. The 64-bit product keeps long recordings from overflowing.
  const UInt32 ticks = UInt32((UInt64(wave.samples) * 60 + wave.sampleRate - 1) / wave.sampleRate);
  EXPECT_EQ(SpeechBusy(), 1);
  EXPECT_EQ(SpeechBusySystemWide(), 1);
  macshim::AdvanceVirtualTicks(ticks - 1);
  EXPECT_EQ(SpeechBusy(), 1) << "one tick before its end";
  macshim::AdvanceVirtualTicks(1);
  EXPECT_EQ(SpeechBusy(), 0);

  // An empty string stops what SpeakString was saying.
  ASSERT_EQ(SpeakString(text), noErr);
  EXPECT_EQ(SpeechBusy(), 1);
  Pascal("", text);
  EXPECT_EQ(SpeakString(text), noErr);
  EXPECT_EQ(SpeechBusy(), 0);
}

TEST_F(Speech, ChannelsKeepTheirRateAndStop) {
  SpeechChannel channel = 0;
  ASSERT_EQ(NewSpeechChannel(nullptr, &channel), noErr);
  Fixed rate = 0, pitch = 0;
  ASSERT_EQ(GetSpeechRate(channel, &rate), noErr);
  ASSERT_EQ(GetSpeechPitch(channel, &pitch), noErr);
  EXPECT_GT(rate, 0);
  EXPECT_GT(pitch, 0);

  const char text[] = "one two three four five six seven eight nine ten";
  ASSERT_EQ(SetSpeechRate(channel, 100 << 16), noErr);
  // The size less one leaves out the terminating zero byte.
  ASSERT_EQ(SpeakText(channel, text, sizeof text - 1), noErr);
  // Measured now, because the faster utterance below goes to the same file.
  const double slow = ReadWave(wav).Seconds();
  ASSERT_EQ(SetSpeechRate(channel, 300 << 16), noErr);
  ASSERT_EQ(GetSpeechRate(channel, &rate), noErr);
  EXPECT_EQ(rate, 300 << 16);
  ASSERT_EQ(SpeakBuffer(channel, text, sizeof text - 1, 0), noErr);
  const double fast = ReadWave(wav).Seconds();
  EXPECT_LT(fast * 2, slow) << "three times the rate, well under half the time";

  EXPECT_EQ(SpeechBusy(), 1);
  EXPECT_EQ(StopSpeech(channel), noErr);
  EXPECT_EQ(SpeechBusy(), 0);
  // Speaks again so that the disposal has something to stop.
  ASSERT_EQ(SpeakText(channel, text, sizeof text - 1), noErr);
  EXPECT_EQ(DisposeSpeechChannel(channel), noErr);
  EXPECT_EQ(SpeechBusy(), 0) << "disposing stops the channel";

  struct Case {
    const char* what;
    OSErr status;
  };
  // The calls run here, in the order listed, after the channel was disposed; the loop below merely
  // compares their results.
  const Case refusals[] = {
      {"speak on a disposed channel", SpeakText(channel, text, 3)},
      {"rate of a disposed channel", SetSpeechRate(channel, 1 << 16)},
      {"stop a disposed channel", StopSpeech(channel)},
      {"dispose twice", DisposeSpeechChannel(channel)},
      {"no channel cell", NewSpeechChannel(nullptr, nullptr)},
  };
  for (const Case& c : refusals) EXPECT_EQ(c.status, paramErr) << c.what;
  SpeechChannel other;
  ASSERT_EQ(NewSpeechChannel(nullptr, &other), noErr);
  // A new channel must not reuse the number just given up, or a stale reference would reach it.
  EXPECT_NE(other, channel);
  EXPECT_EQ(SpeakText(other, nullptr, 4), paramErr);
  EXPECT_EQ(SetSpeechRate(other, 0), paramErr);
  // A null dictionary is accepted, unlike null text or a zero rate.
  EXPECT_EQ(UseDictionary(other, nullptr), noErr);
}

TEST_F(Speech, AnUnwritableFileIsAnErrorAndNothingSpeaks) {
  // The missing parent folder makes creating the file fail.
  macshim::SetSpeechOutputFile(folder.File("no-such-folder/speech.wav"));
  Str255 text;
  Pascal("Hello", text);
  EXPECT_EQ(SpeakString(text), ioErr);
  EXPECT_EQ(SpeechBusy(), 0);
}

}  // namespace
