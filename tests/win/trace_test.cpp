/*
 * Sends formatted lines through the trace calls and reads them back from the recorded debug
 * output, to check how line ends, long text and switched-off channels are handled.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "win/debug_output.h"
#include "win/trace.h"

namespace {
// Starts each test with an empty record and stops recording when the scope ends, even after a
// failed assertion. Last needs at least one recorded line, since it calls back() on the list.
struct TraceCapture {
  TraceCapture() {
    win::ClearRecordedDebugOutput();
    win::RecordDebugOutput(true);
  }
  ~TraceCapture() { win::RecordDebugOutput(false); }
  std::string Last() const { return win::RecordedDebugOutput().back(); }
};
}  // namespace

TEST(DebugTrace, TrailingWhiteSpaceBecomesOneLineEnd) {
  TraceCapture capture;
  DebugTrace("abc  \n");
  EXPECT_EQ(capture.Last(), "abc\r\n");
  DebugTrace("value %d\t\r\n\v\f", 42);
  EXPECT_EQ(capture.Last(), "value 42\r\n");
  DebugTrace("%s", "");
  EXPECT_EQ(capture.Last(), "\r\n");
}

TEST(DebugTrace, LongTextKeepsFirst4093Characters) {
  TraceCapture capture;
  // 4093 characters plus CR and LF make 4095, so with a terminator the line fills 4096 bytes.
  std::string text(5000, 'x');
  DebugTrace("%s", text.c_str());
  EXPECT_EQ(capture.Last(), std::string(4093, 'x') + "\r\n");
}

// A channel turned off drops its lines and only its own; names it does not know change nothing.
TEST(DebugTrace, ChannelsTurnOffByName) {
  TraceCapture capture;
  ASSERT_TRUE(win::SetTraceChannel("memory", false));
  Trace(TraceChannel::memory, "dropped");
  Trace(TraceChannel::files, "kept");
  EXPECT_EQ(win::RecordedDebugOutput(), std::vector<std::string>{"kept\r\n"});
  EXPECT_FALSE(win::SetTraceChannel("no such manager", false));
  EXPECT_STREQ(win::TraceChannelName(TraceChannel::memory), "memory");
  win::ResetTrace();
  Trace(TraceChannel::memory, "back");
  EXPECT_EQ(capture.Last(), "back\r\n");
}
