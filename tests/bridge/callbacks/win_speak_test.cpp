// The object code's speech: callback 153, WinSpeak, reads its text through the callback frame and speaks
// it with the espeak-ng engine of the Speech Manager stand-in (here into a WAV file), returning once the
// text is spoken; an empty text speaks nothing and answers -1.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "bridge/callbacks/callback_fixture.h"
#include "macshim/speech/Speech.h"
#include "support/event_input.h"
#include "support/temporary_folder.h"

namespace {

constexpr int kWinSpeak = 153;

// Seconds of 16-bit mono sound in a WAV file; 0 when there is none.
double WaveSeconds(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  if (bytes.size() < 44 || bytes.compare(0, 4, "RIFF") != 0) return 0;
  uint32_t rate, dataBytes;
  std::memcpy(&rate, &bytes[24], 4);
  std::memcpy(&dataBytes, &bytes[40], 4);
  return rate ? dataBytes / 2.0 / rate : 0;
}

char sentence[] = "The order has been saved";
char nothing[] = "";

class WinSpeak : public bridge_test::CallbackTest {};

TEST_F(WinSpeak, SpeaksTheTextThroughTheEngineAndReturnsWhenDone) {
  testsupport::TemporaryFolder folder;
  const std::string wav = folder.File("speech.wav");
  macshim::SetSpeechOutputFile(wav);
  test::VirtualEventClock clock{1000};

  EXPECT_EQ(Call(kWinSpeak, {bridge_test::Pointer(sentence)}), 0u);
  EXPECT_GT(WaveSeconds(wav), 0.5) << "the engine wrote the utterance";
  EXPECT_EQ(SpeechBusy(), 0) << "the callback returns once the text is spoken";

  EXPECT_EQ(int32_t(Call(kWinSpeak, {bridge_test::Pointer(nothing)})), -1);
  macshim::ResetSpeech();
}

}  // namespace
