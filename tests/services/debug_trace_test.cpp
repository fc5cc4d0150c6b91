/*
 * Checks the text DebugTrace sends to the recorded debug output: a TraceCapture empties the record
 * and switches recording on for its scope, and Last needs at least one trace before it.
 */
#include <gtest/gtest.h>

#include <string>

#include "services/host_utilities.h"
#include "win/debug_output.h"

namespace {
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
  // The 4093 characters kept and the added line end make 4095 in all.
  std::string text(5000, 'x');
  DebugTrace("%s", text.c_str());
  EXPECT_EQ(capture.Last(), std::string(4093, 'x') + "\r\n");
}
