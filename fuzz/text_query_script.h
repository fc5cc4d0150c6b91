// Text-query scripts: the input of the text_queries_fuzz target, steps that fill a document and then
// ask it about its text with offsets, points and lists from outside, and our writer of them.
//   'T' length(1) bytes                   data appended at the text's end
//   'J'                                   the text's font becomes the double-byte one
//   'L' count(1) extra(2) pairs(4 each)   sxSetSelectionList with a list of count pairs (up to 16)
//   'C' offset(2)                         sxCharByte (into a buffer of exactly the limit), sxCharType,
//                                         sxFindCharType and sxCharacterRect at the offset
//   'P' v(2) h(2)                         sxPtToChar and sxPtToStyleInfo of the point
//   'H' begin(2) end(2)                   sxGetHiliteRgn of the range
//   'N' height(2)                         sxNumPages with a page that high (at least 1)
// Numbers are little-endian and signed 16-bit. A step cut short ends the script.
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace fuzz {

enum : uint8_t {
  kQueryText = 'T', kQueryDoubleByte = 'J', kQueryList = 'L', kQueryChar = 'C', kQueryPoint = 'P',
  kQueryHilite = 'H', kQueryPages = 'N'
};

class TextQueryScriptWriter {
 public:
  TextQueryScriptWriter& Text(const std::string& bytes) {
    out_ += char(kQueryText);
    out_ += char(bytes.size() > 255 ? 255 : bytes.size());
    out_ += bytes.substr(0, 255);
    return *this;
  }
  TextQueryScriptWriter& DoubleByte() {
    out_ += char(kQueryDoubleByte);
    return *this;
  }
  TextQueryScriptWriter& List(int16_t extra, const std::vector<std::pair<int16_t, int16_t>>& pairs) {
    out_ += char(kQueryList);
    out_ += char(pairs.size());
    Short(extra);
    for (auto& p : pairs) {
      Short(p.first);
      Short(p.second);
    }
    return *this;
  }
  TextQueryScriptWriter& Char(int16_t offset) { return Op(kQueryChar).Short(offset); }
  TextQueryScriptWriter& Point(int16_t v, int16_t h) { return Op(kQueryPoint).Short(v).Short(h); }
  TextQueryScriptWriter& Hilite(int16_t begin, int16_t end) { return Op(kQueryHilite).Short(begin).Short(end); }
  TextQueryScriptWriter& Pages(int16_t height) { return Op(kQueryPages).Short(height); }
  const std::string& Bytes() const { return out_; }

 private:
  TextQueryScriptWriter& Op(uint8_t op) {
    out_ += char(op);
    return *this;
  }
  TextQueryScriptWriter& Short(int16_t v) {
    out_ += char(uint16_t(v) & 0xFF);
    out_ += char(uint16_t(v) >> 8);
    return *this;
  }
  std::string out_;
};

}  // namespace fuzz
