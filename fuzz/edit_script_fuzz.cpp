// Edit scripts (edit_script.h): data and typed keys of any bytes, deletions of pairs in any order,
// selection lists of reversed and overlapping ranges and attribute switches, run on a document through
// its editing calls. After every step the document is checked against a byte-string model: its text,
// blocks that cover it without gaps and within the largest block, ordered runs with true use counts,
// and the selection points. Steps the model does not follow (up and down arrows, extending, the caret
// rules of attributes 2 and 0x40, soft hyphens) only have the structure checked, and the model takes the text over.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "edit_script.h"
#include "target_support.h"
#include "textengine/document/document.h"
#include "textengine/document/document_access.h"
#include "textengine/document/text_blocks.h"
#include "textengine/editing/insertion.h"
#include "textengine/editing/selection.h"
#include "textengine/layout/shapes.h"

using namespace textengine;

namespace {

#define CHECK(condition) FUZZ_CHECK("edit_script_fuzz", condition)

constexpr uint8_t kBackspace = 8, kForwardDelete = 127, kLeft = 28, kRight = 29, kUp = 30, kDown = 31;
// The attribute step XORs its numbers in through these masks, so a script flips these bits and
// leaves the others as they were.
constexpr int32_t kEditingAttributes = 0x2 | 0x8 | 0x40 | 0x800 | 0x10000 | 0x20000;
constexpr int32_t kEditingAttributes2 = 0x1000 | 0x40000;

// What the document should hold after the steps so far. Check compares the two, or refills this
// from the document after a step that is not followed.
struct Model {
  std::string text;
  std::vector<int32_t> points{0};  // the selection points in use: 2n for n ranges, or the caret
  int32_t ranges = 0;

  int32_t Size() const { return int32_t(text.size()); }
  // -1 stands for the selection and gives its first point. With points {4, 9} and 12 bytes, -1
  // gives 4, -2 gives 0 and 50 gives 12.
  int32_t Clamp(int32_t v) const {
    if (v == -1) return std::clamp(points[0], 0, Size());
    return std::clamp(v, 0, Size());
  }
  // Compares the outermost points of the whole list, so two empty ranges apart, {3, 3, 7, 7},
  // count as a range, though DeleteSelection finds nothing in them to remove.
  bool HasRange() const {
    if (ranges == 0) return false;
    auto [lo, hi] = std::minmax_element(points.begin(), points.end());
    return *lo != *hi;
  }
  void Caret(int32_t at) {
    points = {at};
    ranges = 0;
  }
  // The selected ranges, ordered, sorted and merged, empty ones dropped.
  std::vector<std::pair<int32_t, int32_t>> Ranges() const {
    std::vector<std::pair<int32_t, int32_t>> r, out;
    for (int32_t k = 0; k < ranges; k++) {
      const int32_t a = std::clamp(points[size_t(2 * k)], 0, Size()), b = std::clamp(points[size_t(2 * k + 1)], 0, Size());
      r.push_back({std::min(a, b), std::max(a, b)});
    }
    std::stable_sort(r.begin(), r.end(), [](auto& x, auto& y) { return x.first < y.first; });
    for (auto& p : r) {
      if (p.first == p.second) continue;
      // Touching ranges join too: {2, 5} and {5, 8} become {2, 8}. The max keeps the outer end
      // when a later range lies inside, as {4, 6} in {2, 9}.
      if (!out.empty() && p.first <= out.back().second) out.back().second = std::max(out.back().second, p.second);
      else out.push_back(p);
    }
    return out;
  }
  // sxDelete of the selection: false when nothing was selected.
  bool DeleteSelection() {
    const auto r = Ranges();
    if (r.empty()) return false;
    // Erased from the last range back, so the offsets of earlier ones stay true: {1, 3} and {5, 6}
    // of abcdefgh leave adegh, caret at 1.
    for (auto it = r.rbegin(); it != r.rend(); ++it) text.erase(size_t(it->first), size_t(it->second - it->first));
    Caret(r.front().first);
    return true;
  }
  void Insert(int32_t at, const std::string& bytes) {
    text.insert(size_t(at), bytes);
    // A point at the insertion itself moves too, which puts the caret behind the new text: caret 3
    // and two bytes at 3 give 5.
    for (int32_t& p : points)
      if (p >= at) p += int32_t(bytes.size());
  }
  void Erase(int32_t b, int32_t e) {
    text.erase(size_t(b), size_t(e - b));
    // Points inside the erased bytes fall to their start and later ones move down: after Erase(2,
    // 5) a point at 4 becomes 2, and 7 becomes 4.
    for (int32_t& p : points)
      if (p > b) p = std::max(p - (e - b), b);
  }
};

// A piece led by the null character loses its null bytes.
std::string Kept(const std::string& bytes) {
  if (bytes.empty() || bytes[0] != '\0') return bytes;
  std::string out;
  for (char c : bytes)
    if (c) out += c;
  return out;
}

bool IsEditKey(uint8_t c) {
  return c == kBackspace || c == kForwardDelete || c == kLeft || c == kRight || c == kUp || c == kDown;
}

// Typed keys as the engine carries them out; false when they hold a step the model does not follow.
bool TypeKeys(Model& m, const std::string& keys, int32_t attributes) {
  // All refusals come before the first change to the model, so a false return leaves it as it was
  // before the keys.
  for (unsigned char c : keys) {
    if (c == kUp || c == kDown || ((c == kLeft || c == kRight) && (attributes & 0x2))) return false;
    // Smart characters are runs of their own, which the null-character rule sees apart.
    const bool quote = c == 34 || c == 39 || (c >= 210 && c <= 213);
    if (quote && (attributes & 0x800)) return false;
  }
  // The caret steps over soft hyphens (the control character 31) by rules of its own.
  // So it does over line breaks under attribute 2.
  const bool moves = keys.find_first_of("\x08\x7F\x1C\x1D") != std::string::npos;
  // Looking at the text before typing is enough: the keys cannot add a soft hyphen, as 31 is also
  // kDown and was refused above.
  if (moves && (m.text.find('\x1F') != std::string::npos || (attributes & 0x2))) return false;
  size_t start = 0;
  // Types the plain bytes between two editing keys as one piece, the unit Kept works on. In an
  // empty document a, b, backspace, c inserts ab, erases b, then inserts c: ac.
  auto run = [&](size_t end) {
    if (end <= start) return;
    if (m.HasRange()) m.DeleteSelection();
    const int32_t at = m.Clamp(m.points[0]);
    m.Insert(at, Kept(keys.substr(start, end - start)));
  };
  for (size_t i = 0; i < keys.size(); i++) {
    const uint8_t c = uint8_t(keys[i]);
    if (!IsEditKey(c)) continue;
    run(i);
    start = i + 1;
    if (c == kBackspace || c == kForwardDelete) {
      // Deleting a selection uses up the key; no neighbouring byte goes with it.
      if (m.HasRange()) {
        m.DeleteSelection();
        continue;
      }
      const int32_t s = m.Clamp(m.points[0]);
      if (c == kBackspace && s > 0) {
        m.Erase(s - 1, s);
        m.Caret(s - 1);
      }
      if (c == kForwardDelete && s < m.Size()) {
        m.Erase(s, s + 1);
        m.Caret(s);
      }
      continue;
    }
    // Arrows start from the outer ends of the whole selection and go one byte beyond: from {4, 9}
    // left gives 3 and right gives 10. At the edge of the text a range collapses there and a caret
    // stays.
    int32_t lo = m.Clamp(m.points[0]), hi = lo;
    if (m.ranges > 0)
      for (int32_t p : m.points) lo = std::min(lo, m.Clamp(p)), hi = std::max(hi, m.Clamp(p));
    if (c == kLeft) {
      if (lo <= 0) {
        if (m.HasRange()) m.Caret(0);
      } else {
        m.Caret(lo - 1);
      }
    } else {
      if (hi >= m.Size()) {
        if (m.HasRange()) m.Caret(m.Size());
      } else {
        m.Caret(hi + 1);
      }
    }
  }
  run(keys.size());
  return true;
}

std::string DocumentText(StylerDocument* doc) {
  std::string out;
  for (int32_t i = 0, n = GetMemorySize(doc->textblocks.get()); i < n; i++) {
    Textblock b;
    GetMemoryRecord(doc->textblocks.get(), i, &b);
    out.append(reinterpret_cast<const char*>(UseMemory(b.text.get())), size_t(GetMemorySize(b.text.get())));
    UnuseMemory(b.text.get());
  }
  return out;
}

void CheckRuns(StylerDocument* doc, MemoryRef table, MemoryRef records, bool styles) {
  const int32_t n = GetMemorySize(table);
  // The table ends with a closing run at text_size + 2, so even an empty document has two runs.
  // The closing run counts as a use of its record as well.
  CHECK(n >= 2);
  std::map<uint16_t, int32_t> uses;
  for (int32_t i = 0; i < n; i++) {
    StyleRun r;
    GetMemoryRecord(table, i, &r);
    uses[r.index]++;
    if (i == 0) CHECK(r.offset == 0);
    if (i == n - 1) CHECK(r.offset == doc->text_size + 2);
    if (i > 0 && i < n - 1) {
      StyleRun previous;
      GetMemoryRecord(table, i - 1, &previous);
      CHECK(r.offset > previous.offset);
      // A paragraph run may start right at the end of the text, a style run may not: with 5 bytes
      // the last starts are 5 and 4, and the closing run is at 7.
      CHECK(r.offset < doc->text_size + (styles ? 0 : 1));
    }
  }
  for (int32_t k = 0, count = GetMemorySize(records); k < count; k++) {
    const int32_t use = styles ? static_cast<const StyleInfo*>(UseMemory(records))[k].use_count
                               : static_cast<const ParInfo*>(UseMemory(records))[k].use_count;
    UnuseMemory(records);
    // A record that no run names reads as 0 in the map, so its count must be 0 too.
    CHECK(use == uses[uint16_t(k)]);
  }
}

void Check(StylerDocument* doc, Model& m, bool followed) {
  const std::string text = DocumentText(doc);
  CHECK(doc->text_size == int32_t(text.size()));
  // Printed before the CHECK below, so that a failure shows both texts, with unprintable bytes as
  // decimal numbers.
  if (followed && text != m.text) {
    auto show = [](const std::string& t) {
      std::string o;
      for (unsigned char c : t) o += c >= 32 && c < 127 ? std::string(1, char(c)) : "\\" + std::to_string(c);
      return o;
    };
    std::fprintf(stderr, "document: %s\nmodel:    %s\n", show(text).c_str(), show(m.text).c_str());
  }
  if (followed) CHECK(text == m.text);
  else m.text = text;
  int32_t at = 0;
  for (int32_t i = 0, n = GetMemorySize(doc->textblocks.get()); i < n; i++) {
    Textblock b;
    GetMemoryRecord(doc->textblocks.get(), i, &b);
    CHECK(b.begin == at && b.end >= b.begin && b.end - b.begin <= kMaxTextblockBytes);
    at = b.end;
  }
  CHECK(at == doc->text_size);
  CheckRuns(doc, doc->style_runs.get(), doc->styles.get(), true);
  CheckRuns(doc, doc->par_runs.get(), doc->pars.get(), false);
  // With no ranges the list still holds one point, the caret. It may be longer than the part in
  // use.
  const int32_t used = doc->num_selections ? 2 * doc->num_selections : 1;
  CHECK(GetMemorySize(doc->select_list.get()) >= used);
  std::vector<int32_t> points;
  for (int32_t i = 0; i < used; i++) {
    SelectPoint p;
    GetMemoryRecord(doc->select_list.get(), i, &p);
    CHECK(p.offset >= 0 && p.offset <= doc->text_size);
    points.push_back(p.offset);
  }
  if (followed) {
    CHECK(doc->num_selections == m.ranges);
    CHECK(points == m.points);
  } else {
    m.points = points;
    m.ranges = doc->num_selections;
  }
}

uint16_t U16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
uint32_t U32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::StartInput();
  (void)fuzz::DocumentWindow();
  StylerGlobals* globals = fuzz::StartEngine();
  StylerRef ref = fuzz::NewDocument(globals, 2000);
  if (!ref) {
    fuzz::StopEngine(globals);
    return 0;
  }
  Model m;
  size_t i = 0;
  for (int steps = 0; steps < 256 && i < size; steps++) {
    const uint8_t op = data[i++];
    bool followed = true;
    StylerDocument* doc = UseDocument(ref);
    if (op == fuzz::kStepData && i + 3 <= size) {
      const int16_t position = int16_t(U16(data + i));
      // A length beyond the input is cut to what is left: 200 with 12 bytes left inserts 12. The
      // test above keeps the subtraction from wrapping.
      const size_t n = std::min<size_t>(data[i + 2], size - i - 3);
      const std::string bytes(reinterpret_cast<const char*>(data + i + 3), n);
      i += 3 + n;
      UnuseDocument(ref);
      sxInsert(ref, bytes.data(), int32_t(n), position, kInsertData, 0, 0);
      doc = UseDocument(ref);
      if (n > 0) {
        // Only position -1 replaces the selection; at a given offset the selection stays and its
        // points shift with the text.
        if (position == -1 && m.HasRange()) m.DeleteSelection();
        const int32_t at = position == -1 ? std::clamp(m.points[0], 0, m.Size()) : m.Clamp(position);
        m.Insert(at, Kept(bytes));
      }
    } else if (op == fuzz::kStepKeys && i + 3 <= size) {
      const uint8_t mode = data[i] & 3, modifiers = data[i + 1];
      const size_t n = std::min<size_t>(data[i + 2], size - i - 3);
      const std::string keys(reinterpret_cast<const char*>(data + i + 3), n);
      i += 3 + n;
      // Refused keys leave the model alone but still count as followed, so Check proves that the
      // document did not change either.
      const bool refused = (doc->attributes & (kAttrReadOnly | 0x30000)) || (doc->attributes2 & kAttr2NoTyping);
      const int32_t attributes = doc->attributes;
      UnuseDocument(ref);
      sxInsert(ref, keys.data(), int32_t(n), -1, int16_t(mode), int16_t(modifiers), 0);
      doc = UseDocument(ref);
      if (mode == kInsertData && n > 0) {  // mode 2 is data, whatever the bytes
        if (m.HasRange()) m.DeleteSelection();
        m.Insert(std::clamp(m.points[0], 0, m.Size()), Kept(keys));
      } else if (!refused && n > 0) {
        followed = !(modifiers & EXTEND_SELECTION) && TypeKeys(m, keys, attributes);
      }
    } else if (op == fuzz::kStepDelete && i + 4 <= size) {
      const SelectPair pair{int16_t(U16(data + i)), int16_t(U16(data + i + 2))};
      i += 4;
      UnuseDocument(ref);
      sxDelete(ref, &pair, 0);
      doc = UseDocument(ref);
      // Here -1 is an offset like the others, not the selection: -1 to 4 deletes 0 to 4. An empty
      // pair leaves the selection as it was.
      const int32_t a = std::clamp<int32_t>(std::min(pair.begin, pair.end), 0, m.Size());
      const int32_t b = std::clamp<int32_t>(std::max(pair.begin, pair.end), 0, m.Size());
      if (a < b) {
        m.text.erase(size_t(a), size_t(b - a));
        m.Caret(a);
      }
    } else if (op == fuzz::kStepSelect && i + 1 <= size) {
      // The count is 0 to 8 and no more than the whole pairs left: a byte of 20 gives 2. With
      // none, the loop runs once and sets the caret at 0.
      const size_t count = std::min<size_t>(data[i] % 9, (size - i - 1) / 4);
      i++;
      for (size_t k = 0; k < std::max<size_t>(count, 1) && (count > 0 || k == 0); k++) {
        const int32_t b = count ? int16_t(U16(data + i + 4 * k)) : 0, e = count ? int16_t(U16(data + i + 4 * k + 2)) : 0;
        const int16_t modifiers = k > 0 ? ADD_SELECTION : 0;
        sxSetSelectionOf(doc, b, e, modifiers);
        // Both ends are worked out before the points change, since -1 reads the first of them.
        const int32_t cb = m.Clamp(b), ce = m.Clamp(e);
        if (k == 0) {
          if (cb != ce) m.points = {cb, ce}, m.ranges = 1;
          else m.Caret(cb);
        } else {
          // With no ranges yet this drops the lone caret: caret 3 and an added 5 to 8 give {5, 8},
          // one range.
          m.points.resize(size_t(2 * m.ranges));
          m.points.push_back(cb);
          m.points.push_back(ce);
          m.ranges++;
        }
      }
      i += 4 * count;
    } else if (op == fuzz::kStepAttributes && i + 8 <= size) {
      doc->attributes ^= int32_t(U32(data + i)) & kEditingAttributes;
      doc->attributes2 ^= int32_t(U32(data + i + 4)) & kEditingAttributes2;
      i += 8;
    } else {
      UnuseDocument(ref);
      break;
    }
    Check(doc, m, followed);
    UnuseDocument(ref);
    if (doc->text_size > 60000) break;
  }
  sxDispose(ref);
  fuzz::StopEngine(globals);
  return 0;
}
