// What the text engine's benchmarks share: a started engine with one document (support/engine_document.h)
// and generated text.
#pragma once
#include <chrono>
#include <cstdint>
#include <string>

#include "support/engine_document.h"

// Words of several kinds (punctuation, digits, a tab, a hyphen), blank-separated, with a paragraph
// break about once in `paragraph_every` words.
inline std::string GeneratedText(size_t size, uint32_t paragraph_every) {
  static const char* words[] = {"the", "quick", "brown", "fox", "jumps", "over", "lazy", "dogs", "Measuring,",
                                "text:", "1996", "tab\t", "well-known", "(quoted)", "engine."};
  std::string text;
  uint32_t seed = 12345;
  while (text.size() < size) {
    seed = seed * 1103515245 + 12345;
    text += words[(seed >> 16) % 15];
    text += (seed >> 8) % paragraph_every == 0 ? '\r' : ' ';
  }
  text.resize(size);
  return text;
}

inline double SecondsSince(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}
