// Generated styled text for measuring layout: Mac Roman words in paragraphs of 300 to 900 bytes, with style
// runs of 20 to 80 bytes that cycle plain, bold, italic and 14 pixels. The same seed gives the same text.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

enum class SpanStyle : uint8_t { kPlain, kBold, kItalic, kLarge };
constexpr int kSpanStyleCount = 4;

struct StyledSpan {
  int32_t begin;
  int32_t end;
  SpanStyle style;
};

struct StyledText {
  std::string text;                 // Mac Roman; paragraphs end with '\r'
  std::vector<StyledSpan> spans;    // cover the text from 0, in order
  std::vector<int32_t> paragraphs;  // the offset each paragraph begins at
};

StyledText GenerateStyledText(size_t bytes, uint32_t seed = 1);

// The paragraph holding offset (its index in `paragraphs`).
size_t ParagraphAt(const StyledText& text, int32_t offset);

}  // namespace testsupport
