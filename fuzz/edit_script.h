// Edit scripts: the input of the edit_script_fuzz target, a list of steps that drive a document through
// its editing calls, and our writer of them (the seed writer uses it).
//   'I' position(2) length(1) bytes      data inserted at position (0xFFFF: the selection)
//   'K' mode(1) modifiers(1) length(1) bytes    typed keys at the selection in an insertion mode
//   'D' begin(2) end(2)                  sxDelete of the pair, in either order, anywhere
//   'S' count(1) offsets(2 each, 2 a range)     the selection list set as given (up to 8 ranges)
//   'A' attributes(4) attributes2(4)     document attribute bits switched (the editing ones only)
// Numbers are little-endian, offsets signed 16-bit. A step cut short ends the script.
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace fuzz {

enum : uint8_t { kStepData = 'I', kStepKeys = 'K', kStepDelete = 'D', kStepSelect = 'S', kStepAttributes = 'A' };

class EditScriptWriter {
 public:
  EditScriptWriter& Data(int16_t position, const std::string& bytes) {
    out_ += char(kStepData);
    Short(position);
    Counted(bytes);
    return *this;
  }
  EditScriptWriter& Keys(uint8_t mode, uint8_t modifiers, const std::string& keys) {
    out_ += char(kStepKeys);
    out_ += char(mode);
    out_ += char(modifiers);
    Counted(keys);
    return *this;
  }
  EditScriptWriter& Delete(int16_t begin, int16_t end) {
    out_ += char(kStepDelete);
    Short(begin);
    Short(end);
    return *this;
  }
  EditScriptWriter& Select(const std::vector<std::pair<int16_t, int16_t>>& ranges) {
    out_ += char(kStepSelect);
    out_ += char(ranges.size());
    for (auto& r : ranges) {
      Short(r.first);
      Short(r.second);
    }
    return *this;
  }
  EditScriptWriter& Attributes(uint32_t attributes, uint32_t attributes2) {
    out_ += char(kStepAttributes);
    Long(attributes);
    Long(attributes2);
    return *this;
  }
  const std::string& Bytes() const { return out_; }

 private:
  void Short(int16_t v) {
    out_ += char(uint16_t(v) & 0xFF);
    out_ += char(uint16_t(v) >> 8);
  }
  void Long(uint32_t v) {
    for (int i = 0; i < 4; i++) out_ += char((v >> (8 * i)) & 0xFF);
  }
  void Counted(const std::string& bytes) {
    out_ += char(bytes.size() > 255 ? 255 : bytes.size());
    out_ += bytes.substr(0, 255);
  }
  std::string out_;
};

}  // namespace fuzz
