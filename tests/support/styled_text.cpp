/*
 * Builds reproducible text from one seeded generator. GenerateStyledText first fills paragraphs
 * until the text has exactly the requested number of bytes, then draws span lengths from the same
 * generator and lays the styles over the finished text. Changing how often either pass draws a
 * number therefore changes the output for every seed.
 */
#include "support/styled_text.h"

#include <algorithm>

namespace testsupport {

namespace {

// Plain words, punctuation, digits and a few Mac Roman letters above 127 (caf\x8E is "café").
const char* const kWords[] = {
    "the",      "of",     "and",       "a",          "to",      "in",        "is",       "you",    "that",
    "it",       "he",     "was",       "for",        "on",      "are",       "as",       "with",   "his",
    "they",     "at",     "be",        "this",       "have",    "from",      "or",       "one",    "had",
    "by",       "word",   "but",       "not",        "what",    "all",       "were",     "we",     "when",
    "your",     "can",    "said",      "there",      "use",     "an",        "each",     "which",  "she",
    "measure",  "layout", "paragraph", "characters", "engine,", "database.", "records;", "1996",   "42",
    "caf\x8E",  "na\x95ve", "r\x8Esum\x8E", "\x9F" "ber", "well-known", "(quoted)", "style:", "typing", "window",
};
constexpr size_t kWordCount = sizeof kWords / sizeof kWords[0];

struct Random {
  uint32_t state;
  uint32_t Next() {
    state = state * 1103515245u + 12345u;
    // The low bits of such a generator repeat after short periods, so they are dropped.
    return state >> 8;
  }
  // Both ends are included: Between(20, 80) takes Next() modulo 61 and adds 20.
  int32_t Between(int32_t low, int32_t high) { return low + int32_t(Next() % uint32_t(high - low + 1)); }
};

}  // namespace

StyledText GenerateStyledText(size_t bytes, uint32_t seed) {
  StyledText out;
  Random random{seed};
  out.text.reserve(bytes);
  while (out.text.size() < bytes) {
    out.paragraphs.push_back(int32_t(out.text.size()));
    const size_t length = size_t(random.Between(300, 900));
    const size_t end = std::min(bytes, out.text.size() + length);
    std::string paragraph;
    while (out.text.size() + paragraph.size() + 1 < end) {
      if (!paragraph.empty()) paragraph += ' ';
      paragraph += kWords[random.Next() % kWordCount];
    }
    // The last word may run past the end, so the paragraph is cut to leave one byte for the '\r':
    // 300 bytes hold 299 of text. The loop stops only when that much is there, so this never pads.
    paragraph.resize(end - out.text.size() - 1);
    // The cut can fall right after a blank; a letter keeps the paragraph from ending in one.
    if (!paragraph.empty() && paragraph.back() == ' ') paragraph.back() = 'x';
    out.text += paragraph;
    out.text += '\r';
  }
  int32_t at = 0, kind = 0;
  const int32_t size = int32_t(out.text.size());
  while (at < size) {
    const int32_t end = std::min(size, at + random.Between(20, 80));
    out.spans.push_back(StyledSpan{at, end, SpanStyle(kind)});
    kind = (kind + 1) % kSpanStyleCount;
    at = end;
  }
  return out;
}

size_t ParagraphAt(const StyledText& text, int32_t offset) {
  // Finds the first paragraph that begins after the offset and steps back one. With starts 0 and
  // 400, offset 399 gives 0 and 400 gives 1. The offset must not be negative, nor the text empty.
  auto it = std::upper_bound(text.paragraphs.begin(), text.paragraphs.end(), offset);
  return size_t(it - text.paragraphs.begin()) - 1;
}

}  // namespace testsupport
