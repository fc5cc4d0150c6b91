// Seeded random style, font, insert and delete steps against a per-character model: after every step the
// style of every offset equals the model's, and the runs and use counts hold.
#include <gtest/gtest.h>

#include <map>
#include <random>

#include "style_support.h"

namespace enginetest {
namespace {

using namespace textengine;

struct Attr {
  int16_t bold = 0, italic = 0, underline = 0;
  std::string font;  // the name asked for; "" = the document's first font
  bool operator==(const Attr& o) const {
    return bold == o.bold && italic == o.italic && underline == o.underline && font == o.font;
  }
};

class StyleModel : public StyleTest {};

TEST_F(StyleModel, RandomStepsMatchAPerCharacterModel) {
  std::mt19937 rng(64);
  auto pick = [&](int n) { return int(rng() % uint32_t(n)); };
  const std::string names[3] = {"Alpha", "Beta", "Gamma"};
  std::map<std::string, std::string> resolved;  // a name asked for -> the name the font record holds
  resolved[""] = FontNameOf(*Style(0));
  std::vector<Attr> model;
  std::vector<std::string> recent;

  auto engine_attrs = [&]() {
    std::vector<Attr> out;
    std::map<std::string, std::string> back;
    for (auto& [asked, held] : resolved) back[held] = asked;
    const Runs runs = StyleRuns();
    for (size_t r = 0; r + 1 < runs.size(); r++) {
      const StyleInfo* s = Style(runs[r].second);
      Attr a{s->styles[kBold], s->styles[kItalic], s->styles[kUnderline], FontNameOf(*s)};
      a.font = back.count(a.font) ? back[a.font] : "?" + a.font;
      for (int32_t o = runs[r].first; o < std::min(runs[r + 1].first, doc->text_size); o++) out.push_back(a);
    }
    return out;
  };

  for (int step = 0; step < 5000 && !HasFailure(); step++) {
    const int32_t size = doc->text_size;
    const int op = pick(100);
    std::string what;
    bool cleaned_up = false;  // style and font steps end in a clean-up; typing and deleting may not
    if (op < 35) {
      const int32_t a = pick(size + 1), b = std::min(size, a + pick(30));
      cleaned_up = a < b;  // an insertion point changes the insertion style alone
      const int slot = pick(3);
      const int16_t value = int16_t(pick(2));
      SetSlot(a, b, SlotOf("biu"[slot]), value);
      for (int32_t o = a; o < b; o++) (slot == 0 ? model[o].bold : slot == 1 ? model[o].italic : model[o].underline) = value;
      what = "style " + std::to_string(a) + ".." + std::to_string(b);
    } else if (op < 50) {
      const int32_t a = pick(size + 1), b = std::min(size, a + pick(30));
      cleaned_up = a < b;
      const std::string& name = names[pick(3)];
      SetFontName(a, b, name);
      if (a < b && !resolved.count(name)) resolved[name] = FontNameOf(*sxStyleAtOffset(doc, a));
      if (a < b) UnuseMemory(doc->styles.get());
      for (int32_t o = a; o < b; o++) model[o].font = name;
      what = "font " + std::to_string(a) + ".." + std::to_string(b);
    } else if (op < 75 && size < 400) {
      const int32_t p = pick(size + 1);
      const int n = 1 + pick(5);
      std::string text;
      for (int k = 0; k < n; k++) text += "abc de\rfg"[pick(9)];
      Select(p, p);
      Put(text, p);
      // The inserted text takes one style, the insertion style; the rest keeps its own.
      const std::vector<Attr> now = engine_attrs();
      ASSERT_EQ(now.size(), model.size() + size_t(n));
      for (int k = 1; k < n; k++) ASSERT_EQ(now[size_t(p + k)], now[size_t(p)]) << "step " << step;
      model.insert(model.begin() + p, size_t(n), now[size_t(p)]);
      what = "insert " + std::to_string(n) + " at " + std::to_string(p);
    } else if (op < 95) {
      const int32_t a = pick(size + 1), b = std::min(size, a + pick(25));
      Delete(a, b);
      model.erase(model.begin() + a, model.begin() + b);
      what = "delete " + std::to_string(a) + ".." + std::to_string(b);
    } else {
      const int32_t c = pick(size + 1);
      Select(c, c);
      what = "caret " + std::to_string(c);
    }
    recent.push_back(what);
    if (recent.size() > 6) recent.erase(recent.begin());
    SCOPED_TRACE("step " + std::to_string(step) + ": " + ::testing::PrintToString(recent));
    ASSERT_EQ(doc->text_size, int32_t(model.size()));
    const std::vector<Attr> now = engine_attrs();
    ASSERT_EQ(now.size(), model.size());
    for (size_t o = 0; o < model.size(); o++) {
      ASSERT_EQ(now[o], model[o]) << "offset " << o << " font " << now[o].font << " / " << model[o].font;
    }
    ExpectRunsHold("", cleaned_up);
  }
}

}  // namespace
}  // namespace enginetest
