// The resource compiler: a tokenizer, one function per body item, and the image writer.
#include "macshim/resources/ResourceCompiler.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "macshim/MacTypes.h"
#include "macshim/textutils/MacRoman.h"
#include "macshim/resources/ResourceFormat.h"
#include "macshim/resources/Resources.h"

namespace macshim {
namespace {

enum class Kind { Word, Number, String, Code, Open, Close, End };

// The default kind is End, so a token left untouched at the end of the source already means that.
struct Token {
  Kind kind = Kind::End;
  std::string text;  // words; strings and codes already in Mac Roman
  SInt64 value = 0;  // numbers and codes
  int line = 0;
};

struct Failure {
  std::string message;
};

// The largest file a `file` item takes: a resource file's data offsets have 24 bits.
constexpr std::uintmax_t kMaxFileItem = 0xFFFFFF;

// Leaves the whole compilation by exception; CompileResources turns the message into its error
// text. Since it never returns, functions with a result may end in a call to it.
[[noreturn]] void Fail(int line, const std::string& what) {
  throw Failure{"line " + std::to_string(line) + ": " + what};
}

// Splits the source into tokens with one token of lookahead. It refers to the source string
// without copying it, so that string must outlive it.
class Tokens {
 public:
  explicit Tokens(const std::string& s) : s_(s) {}

  Token Next() {
    if (peeked_) {
      peeked_ = false;
      return peek_;
    }
    return Scan();
  }
  // The reference points at the single lookahead slot, so it holds only until a later Peek scans
  // another token.
  const Token& Peek() {
    if (!peeked_) {
      peek_ = Scan();
      peeked_ = true;
    }
    return peek_;
  }

 private:
  Token Scan() {
    for (;;) {
      while (at_ < s_.size() && isspace(UInt8(s_[at_]))) line_ += s_[at_++] == '\n';
      // The comment's line end is left in place for the blank-skipping loop, which counts it;
      // eating it here would put later error messages on the wrong line.
      if (at_ < s_.size() && s_[at_] == '#') {
        while (at_ < s_.size() && s_[at_] != '\n') ++at_;
        continue;
      }
      break;
    }
    Token t;
    t.line = line_;
    if (at_ >= s_.size()) return t;
    char c = s_[at_];
    if (c == '{' || c == '}') {
      ++at_;
      t.kind = c == '{' ? Kind::Open : Kind::Close;
      return t;
    }
    if (c == '"' || c == '\'') {
      t.kind = c == '"' ? Kind::String : Kind::Code;
      std::string utf8 = Quoted(c);
      // Conversion comes before the length check, so an accented letter that takes two bytes in
      // UTF-8 counts as one character of a code.
      if (!Utf8ToMacRoman(utf8, &t.text)) Fail(t.line, "text without a Mac Roman form");
      if (t.kind == Kind::Code) {
        if (t.text.empty() || t.text.size() > 4) Fail(t.line, "a code has one to four characters");
        // The first character ends up highest: 'ABCD' gives 0x41424344. Shorter codes are not
        // padded, so 'A' is just 65.
        for (char ch : t.text) t.value = (t.value << 8) | UInt8(ch);
      }
      return t;
    }
    size_t start = at_;
    while (at_ < s_.size() && !isspace(UInt8(s_[at_])) && !strchr("{}\"'#", s_[at_])) ++at_;
    t.text = s_.substr(start, at_ - start);
    // A minus sign starts a number only when a digit follows; alone it is a word.
    if (isdigit(UInt8(c)) || (c == '-' && t.text.size() > 1 && isdigit(UInt8(t.text[1])))) {
      char* end;
      errno = 0;
      // Base 0 lets the prefix choose: 0x10 is 16 and 010 is 8. Afterwards `end` shows trailing
      // rubbish, as in 12ab, and errno shows a value too large for 64 bits.
      t.value = strtoll(t.text.c_str(), &end, 0);
      if (*end || errno) Fail(t.line, "bad number \"" + t.text + "\"");
      t.kind = Kind::Number;
    } else {
      t.kind = Kind::Word;
    }
    return t;
  }

  // Starts on the opening quote and stops after the closing one. The result is still UTF-8,
  // because Scan converts the whole text afterwards.
  std::string Quoted(char quote) {
    std::string out;
    ++at_;
    for (;;) {
      if (at_ >= s_.size() || s_[at_] == '\n') Fail(line_, "unclosed quote");
      char c = s_[at_++];
      if (c == quote) return out;
      if (c != '\\') {
        out += c;
        continue;
      }
      if (at_ >= s_.size()) Fail(line_, "unclosed quote");
      char e = s_[at_++];
      switch (e) {
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'x': {
          if (at_ + 2 > s_.size() || !isxdigit(UInt8(s_[at_])) || !isxdigit(UInt8(s_[at_ + 1])))
            Fail(line_, "\\x needs two hexadecimal digits");
          // A byte given in hexadecimal is meant as Mac Roman; pass it through the UTF-8 form.
          uint32_t code = MacRomanToUnicode(UInt8(strtol(s_.substr(at_, 2).c_str(), nullptr, 16)));
          at_ += 2;
          if (code < 0x80) {
            out += char(code);
          } else if (code < 0x800) {
            // Two-byte form: \x8A is U+00E4, which becomes C3 A4 here and turns back into 8A when
            // Scan converts the text.
            out += char(0xC0 | (code >> 6));
            out += char(0x80 | (code & 0x3F));
          } else {
            out += char(0xE0 | (code >> 12));
            out += char(0x80 | ((code >> 6) & 0x3F));
            out += char(0x80 | (code & 0x3F));
          }
          break;
        }
        default: out += e;
      }
    }
  }

  const std::string& s_;
  size_t at_ = 0;
  int line_ = 1;
  Token peek_;
  bool peeked_ = false;
};

// A recursive-descent parser that writes bytes as it reads. Run handles the resource headings and
// Item the bodies; both the Put functions and the item functions append to whatever string out_
// points at.
class Compiler {
 public:
  Compiler(const std::string& source, const std::string& folder) : tokens_(source), folder_(folder) {}

  // Fills two parallel lists, where bodies[i] belongs to sources[i]. The data pointers stay null
  // here and are set by CompileResources.
  void Run(std::vector<ResourceSource>* sources, std::vector<std::string>* bodies) {
    for (;;) {
      Token t = tokens_.Next();
      if (t.kind == Kind::End) return;
      if (t.kind != Kind::Word || t.text != "resource") Fail(t.line, "expected `resource`");
      ResourceSource r;
      r.type = ResType(Expect(Kind::Code, "a type such as 'STR#'").value);
      r.id = Int(16, "an id");
      // The order is fixed: an optional name, then attributes, then the body. A string after an
      // attribute would fail at the expected brace.
      if (tokens_.Peek().kind == Kind::String) {
        r.hasName = true;
        r.name = tokens_.Next().text;
        if (r.name.size() > 255) Fail(t.line, "a name has at most 255 characters");
      }
      while (tokens_.Peek().kind == Kind::Word) r.attrs |= Attribute(tokens_.Next());
      // Type and id together identify a resource, so the same id under two types is allowed. The
      // error names the line of the second `resource` word.
      for (const ResourceSource& other : *sources)
        if (other.type == r.type && other.id == r.id) Fail(t.line, "duplicate resource");
      Expect(Kind::Open, "{");
      std::string body;
      // Everything the items write goes to this local string until the closing brace.
      out_ = &body;
      while (tokens_.Peek().kind != Kind::Close) Item();
      tokens_.Next();
      sources->push_back(r);
      bodies->push_back(std::move(body));
    }
  }

 private:
  Token Expect(Kind kind, const char* what) {
    Token t = tokens_.Next();
    if (t.kind != kind) Fail(t.line, std::string("expected ") + what);
    return t;
  }

  // A number that must fit `bits` bits, signed or unsigned; codes count as numbers.
  SInt64 Int(int bits, const char* what) {
    Token t = tokens_.Next();
    if (t.kind != Kind::Number && t.kind != Kind::Code) Fail(t.line, std::string("expected ") + what);
    // For 16 bits the range is -32768 to 65535, so -1 and 0xFFFF both pass and store the same
    // bytes.
    SInt64 low = -(SInt64(1) << (bits - 1)), high = (SInt64(1) << bits) - 1;
    if (t.value < low || t.value > high) Fail(t.line, t.text + " does not fit " + std::to_string(bits) + " bits");
    return t.value;
  }

  void Word(const char* word) {
    Token t = tokens_.Next();
    if (t.kind != Kind::Word || t.text != word) Fail(t.line, std::string("expected `") + word + "`");
  }

  // Gives one bit for one word; Run combines them with OR, so repeating an attribute changes
  // nothing.
  UInt8 Attribute(const Token& t) {
    static const struct {
      const char* name;
      UInt8 bit;
    } names[] = {{"sysheap", resSysHeap}, {"purgeable", resPurgeable}, {"locked", resLocked},
                 {"protected", resProtected}, {"preload", resPreload}};
    for (const auto& n : names)
      if (t.text == n.name) return n.bit;
    Fail(t.line, "unknown attribute `" + t.text + "`");
  }

  // Appends the value's memory as it is, hence host byte order. The argument's type decides how
  // many bytes are written, so callers cast to the exact width.
  template <typename T>
  void Put(T v) {
    out_->append(reinterpret_cast<const char*>(&v), sizeof v);
  }
  // Handles widths of 8, 16 and 32 only; another width would read the number and write nothing.
  void PutInt(int bits, const char* what) {
    SInt64 v = Int(bits, what);
    if (bits == 8) Put(UInt8(v));
    if (bits == 16) Put(UInt16(v));
    if (bits == 32) Put(UInt32(v));
  }
  // The limit is there because the length must fit the single byte in front; it counts Mac Roman
  // bytes, not UTF-8 ones.
  void PString(const Token& t) {
    if (t.text.size() > 255) Fail(t.line, "a length-prefixed string has at most 255 bytes");
    Put(UInt8(t.text.size()));
    *out_ += t.text;
  }
  // Evenness is measured from the start of the string out_ points at, not from the start of the
  // current item.
  void PadEven() {
    if (out_->size() & 1) out_->push_back('\0');
  }
  void Rect() {
    for (int i = 0; i < 4; ++i) PutInt(16, "a rectangle coordinate");
  }

  void Item() {
    Token t = tokens_.Next();
    if (t.kind != Kind::Word) Fail(t.line, "expected an item such as int16 or pstring");
    const std::string& w = t.text;
    if (w == "int8") return PutInt(8, "a number");
    if (w == "int16") return PutInt(16, "a number");
    if (w == "int32" || w == "type") return PutInt(32, "a number");
    if (w == "pstring") return PString(Expect(Kind::String, "a string"));
    if (w == "text") return (void)(*out_ += Expect(Kind::String, "a string").text);
    if (w == "cstring") {
      *out_ += Expect(Kind::String, "a string").text;
      return out_->push_back('\0');
    }
    if (w == "rect") return Rect();
    // The comma operator guarantees that v is read and written before h.
    if (w == "point") return PutInt(16, "v"), PutInt(16, "h");
    if (w == "align") {
      SInt64 n = Int(16, "an alignment");
      // Also keeps the remainder below from dividing by zero. The padding counts from the start of
      // the body: with 5 bytes written, align 4 adds 3.
      if (n < 1) Fail(t.line, "alignment must be positive");
      while (out_->size() % n) out_->push_back('\0');
      return;
    }
    if (w == "hex") return Hex(Expect(Kind::String, "hexadecimal digits in quotes"));
    if (w == "file") return File(Expect(Kind::String, "a file name"));
    if (w == "strings") return Strings();
    if (w == "alert") return Alert();
    if (w == "dialog") return Dialog();
    if (w == "items") return Items();
    if (w == "menu") return Menu();
    Fail(t.line, "unknown item `" + w + "`");
  }

  // Blanks are dropped before the digits are paired, so a blank may even split a byte: "0 01f"
  // gives 00 and 1F.
  void Hex(const Token& t) {
    std::string digits;
    for (char c : t.text) {
      if (isspace(UInt8(c))) continue;
      if (!isxdigit(UInt8(c))) Fail(t.line, "not a hexadecimal digit");
      digits += c;
    }
    if (digits.size() % 2) Fail(t.line, "odd number of hexadecimal digits");
    for (size_t i = 0; i < digits.size(); i += 2) out_->push_back(char(strtol(digits.substr(i, 2).c_str(), nullptr, 16)));
  }

  void File(const Token& t) {
    std::string utf8 = MacRomanToUtf8(t.text);
    // The name went through Mac Roman as a string token and is UTF-8 again here. An empty name
    // with a folder given leads to the folder itself, which the regular-file test refuses.
    std::string path = utf8[0] == '/' || folder_.empty() ? utf8 : folder_ + "/" + utf8;
    // Only a regular file, and no larger than a resource file's data area (24-bit offsets): a device or a
    // pipe named by mistake would never end.
    std::error_code error;
    const auto status = std::filesystem::status(path, error);
    if (error || !std::filesystem::is_regular_file(status)) Fail(t.line, "cannot read " + path + " (not a file)");
    if (std::filesystem::file_size(path, error) > kMaxFileItem || error) Fail(t.line, "file too large: " + path);
    std::ifstream in(path, std::ios::binary);
    if (!in) Fail(t.line, "cannot read " + path);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    *out_ += bytes.str();
  }

  void Strings() {
    Expect(Kind::Open, "{");
    // The strings are collected first because their count is written ahead of them.
    std::vector<Token> list;
    while (tokens_.Peek().kind == Kind::String) list.push_back(tokens_.Next());
    Expect(Kind::Close, "}");
    // Keeps the count positive for a reader that takes it as a signed 16-bit number.
    if (list.size() > 0x7FFF) Fail(list.back().line, "too many strings");
    Put(UInt16(list.size()));
    for (const Token& s : list) PString(s);
  }

  // Twelve bytes: the rectangle's eight, then two each for the list id and the stages. The words
  // between the numbers are required in the source but write nothing.
  void Alert() {
    Rect();
    Word("ditl");
    PutInt(16, "an item list id");
    Word("stages");
    PutInt(16, "the alert stages");
  }

  void Dialog() {
    Rect();
    Word("proc");
    PutInt(16, "a definition id");
    Word("visible");
    PutInt(8, "0 or 1");
    // Each flag is one byte followed by a zero byte, so the fields after it stay on even offsets.
    Put(UInt8(0));
    Word("goaway");
    PutInt(8, "0 or 1");
    Put(UInt8(0));
    Word("refcon");
    PutInt(32, "a reference value");
    Word("ditl");
    PutInt(16, "an item list id");
    Word("title");
    PString(Expect(Kind::String, "a title"));
    // The fields before the title take 20 bytes, so the title alone decides: "Hi" takes 3 bytes
    // and gets one more.
    PadEven();
  }

  // An item is four zero bytes, a rectangle, a type byte, a length byte and that many data bytes,
  // padded to even. A button "Yes" takes 4 + 8 + 1 + 4 = 17 bytes, so 18.
  void Items() {
    static const struct {
      const char* name;
      UInt8 type;
      char data;  // t text, i id, n nothing
    } kinds[] = {{"user", 0, 'n'},       {"button", 4, 't'},    {"checkbox", 5, 't'}, {"radio", 6, 't'},
                 {"control", 7, 'i'},    {"statictext", 8, 't'}, {"edittext", 16, 't'}, {"icon", 32, 'i'},
                 {"picture", 64, 'i'}};
    Expect(Kind::Open, "{");
    // The count comes first in the output but is known last, so the items go to a separate string.
    // Its padding stays right after joining because the count takes two bytes.
    std::string* outer = out_;
    std::string list;
    out_ = &list;
    int count = 0;
    while (tokens_.Peek().kind != Kind::Close) {
      Token k = Expect(Kind::Word, "an item kind");
      const auto* kind = std::find_if(std::begin(kinds), std::end(kinds),
                                      [&](const auto& x) { return k.text == x.name; });
      if (kind == std::end(kinds)) Fail(k.line, "unknown item kind `" + k.text + "`");
      Put(UInt32(0));
      Rect();
      UInt8 type = kind->type;
      if (tokens_.Peek().kind == Kind::Word && tokens_.Peek().text == "disabled") {
        tokens_.Next();
        // The high bit marks a disabled item: a disabled button is 4 + 128 = 132.
        type |= 128;
      }
      Put(type);
      if (kind->data == 't') {
        PString(Expect(Kind::String, "the item's text"));
      } else if (kind->data == 'i') {
        // The length byte, for the two-byte id that follows.
        Put(UInt8(2));
        PutInt(16, "a resource id");
      } else {
        Put(UInt8(0));
      }
      PadEven();
      ++count;
    }
    tokens_.Next();
    // Must be restored before the count is written and before `list` goes out of scope.
    out_ = outer;
    // The stored value is the count less one, so two items store 1 and none would wrap to 0xFFFF.
    if (count == 0) Fail(tokens_.Peek().line, "an item list needs at least one item");
    Put(UInt16(count - 1));
    *out_ += list;
  }

  void Menu() {
    PutInt(16, "a menu id");
    // The title stands right after the id in the source but after the fixed fields in the output,
    // so it is held back until those are written.
    Token title = Expect(Kind::String, "the menu's title");
    Put(UInt16(0));
    Put(UInt16(0));
    Put(UInt16(0));
    Put(UInt16(0));
    Put(UInt32(0xFFFFFFFF));
    PString(title);
    Expect(Kind::Open, "{");
    while (tokens_.Peek().kind != Kind::Close) {
      Word("item");
      Token text = Expect(Kind::String, "the item's text");
      // A zero length byte ends the item list, so an item with empty text would cut the menu
      // short.
      if (text.text.empty()) Fail(text.line, "a menu item needs text");
      PString(text);
      // Collected in an array so the source may give the fields in any order. Omitted ones stay
      // zero, and a repeated one takes its last value.
      UInt8 fields[4] = {0, 0, 0, 0};  // icon, key, mark, style
      static const char* names[] = {"icon", "key", "mark", "style"};
      while (tokens_.Peek().kind == Kind::Word && tokens_.Peek().text != "item") {
        Token f = tokens_.Next();
        auto* n = std::find_if(std::begin(names), std::end(names), [&](const char* x) { return f.text == x; });
        if (n == std::end(names)) Fail(f.line, "unknown menu item field `" + f.text + "`");
        fields[n - std::begin(names)] = UInt8(Int(8, "a byte"));
      }
      out_->append(reinterpret_cast<char*>(fields), 4);
    }
    tokens_.Next();
    // The zero length byte that ends the item list.
    out_->push_back('\0');
  }

  Tokens tokens_;
  std::string folder_;
  std::string* out_ = nullptr;
};

}  // namespace

// No Failure gets out of here, and `image` is written only on success.
bool CompileResources(const std::string& source, const std::string& folder, std::string* image,
                      std::string* error) {
  std::vector<ResourceSource> sources;
  std::vector<std::string> bodies;
  try {
    Compiler(source, folder).Run(&sources, &bodies);
  } catch (const Failure& f) {
    *error = f.message;
    return false;
  }
  // Pointers are taken only now that `bodies` has stopped growing: growth moves the strings, and a
  // short string's bytes may move with it.
  for (size_t i = 0; i < sources.size(); ++i) {
    sources[i].data = bodies[i].data();
    sources[i].length = UInt32(bodies[i].size());
  }
  if (BuildResourceImage(sources, 0, image) != noErr) {
    *error = "the resources do not fit one resource file";
    return false;
  }
  return true;
}

}  // namespace macshim
