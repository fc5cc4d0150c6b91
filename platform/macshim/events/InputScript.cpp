// The input script: timed mouse and key events read from text, played through the raw-input calls as the
// clock reaches them. The text comes from a file someone hands the program, so every number is checked
// and a bad line refuses the whole script.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

#include "macshim/events/EventsInternal.h"
#include "macshim/osutils/OSUtils.h"

namespace macshim {
namespace {

constexpr std::streamsize kMaxScriptBytes = 1 << 20;
// Bounds one delay and also the sum of them all. Within half the 32-bit tick range, the signed
// comparison in PlayDueInput can still tell a later tick from an earlier one.
constexpr long kMaxDelayTicks = 0x7FFFFFFF;
constexpr int kMaxModifiers = 5;

enum class Action { Move, Down, Up, Key, KeyDown, KeyUp };

struct Key {
  UInt8 keyCode;
  UInt8 charCode;
};

struct Step {
  UInt32 due;  // tick
  Action action;
  bool moves;  // a mouse position comes with it
  Point where;
  Key key;
  int modifierCount;
  Key modifiers[kMaxModifiers];
};

// In script order, which is also time order because the offset never shrinks. Steps before
// nextStep have been played.
std::vector<Step> steps;
size_t nextStep = 0;
void (*inputPoll)() = nullptr;
bool polling = false;

// Key codes by the character their key types unshifted (code 0 types "a"); DEL marks codes without one.
constexpr char kUnshiftedByKeyCode[] = "asdfhgzxcv" "\x7f" "bqweryt123465=97-80]ou[ip" "\x7f" "lj'k;\\,/nm."
                                       "\x7f\x7f" "`";
// The index is the key code, so codes 0 to 0x32 need 0x33 characters, plus the terminator. A
// dropped or extra character would shift the codes after it.
static_assert(sizeof kUnshiftedByKeyCode == 0x33 + 1);
// Paired by position with kShiftedBase: "?" and "/" both stand at index 19.
constexpr char kShifted[] = "!@#$%^&*()_+{}|:\"<>?~";
constexpr char kShiftedBase[] = "1234567890-=[]\\;',./`";
static_assert(sizeof kShifted == sizeof kShiftedBase);

struct NamedKey {
  const char* name;
  Key key;
};
// Names match in lower case only. Space needs one because lines are split at white space.
constexpr NamedKey kNamedKeys[] = {
    {"return", {kReturnKeyCode, 13}},     {"enter", {kEnterKeyCode, 3}},        {"tab", {kTabKeyCode, 9}},
    {"space", {kSpaceKeyCode, 32}},       {"delete", {kDeleteKeyCode, 8}},      {"escape", {kEscapeKeyCode, 27}},
    {"left", {kLeftArrowKeyCode, 28}},    {"right", {kRightArrowKeyCode, 29}},  {"up", {kUpArrowKeyCode, 30}},
    {"down", {kDownArrowKeyCode, 31}},    {"command", {kCommandKeyCode, 0}},    {"shift", {kShiftKeyCode, 0}},
    {"option", {kOptionKeyCode, 0}},      {"control", {kControlKeyCode, 0}},    {"capslock", {kCapsLockKeyCode, 0}},
};

// Names are tried first, then a single character. "A" is looked up as "a" and gives key code 0,
// but keeps 65 as its character; no Shift is added. "?" becomes "/", code 0x2C, with character 63.
bool ParseKey(const std::string& word, Key* key) {
  for (const NamedKey& named : kNamedKeys) {
    if (word == named.name) {
      *key = named.key;
      return true;
    }
  }
  // Leaving out DEL matters: it would match a gap in kUnshiftedByKeyCode and pass for a key.
  if (word.size() != 1 || word[0] < 33 || word[0] > 126) return false;
  char base = char(std::tolower(uint8_t(word[0])));
  if (const char* shifted = std::strchr(kShifted, base)) base = kShiftedBase[shifted - kShifted];
  const char* found = std::strchr(kUnshiftedByKeyCode, base);
  if (!found) return false;
  *key = {UInt8(found - kUnshiftedByKeyCode), UInt8(word[0])};
  return true;
}

// The whole word must be a number in the range: "12x" stops at the "x" and fails. On failure
// `value` is left alone.
bool ParseNumber(const std::string& word, long low, long high, long* value) {
  if (word.empty() || word.size() > 10) return false;
  char* end = nullptr;
  long number = std::strtol(word.c_str(), &end, 10);
  if (*end != 0 || number < low || number > high) return false;
  *value = number;
  return true;
}

// The script gives h before v, while Point holds v first. The caller makes sure that both words
// exist.
bool ParsePoint(const std::vector<std::string>& words, size_t at, Point* where) {
  long h, v;
  if (!ParseNumber(words[at], -32768, 32767, &h) || !ParseNumber(words[at + 1], -32768, 32767, &v)) return false;
  *where = {SInt16(v), SInt16(h)};
  return true;
}

// One line's action and arguments (the words after the delay) into `step`; an error text when they are bad.
std::string ParseAction(const std::vector<std::string>& words, Step* step) {
  const std::string& verb = words[1];
  // Needs at least two words, or the subtraction would wrap; SetInputScript refuses shorter lines
  // first.
  const size_t arguments = words.size() - 2;
  if (verb == "move" || verb == "down" || verb == "up") {
    step->action = verb == "move" ? Action::Move : verb == "down" ? Action::Down : Action::Up;
    // A press or release may leave out the position and then happens where the mouse already is; a
    // move may not.
    step->moves = arguments == 2;
    if (arguments != 2 && !(arguments == 0 && step->action != Action::Move)) return verb + ": expected <h> <v>";
    if (step->moves && !ParsePoint(words, 2, &step->where)) return verb + ": coordinates out of range";
    return "";
  }
  if (verb == "key" || verb == "keydown" || verb == "keyup") {
    step->action = verb == "key" ? Action::Key : verb == "keydown" ? Action::KeyDown : Action::KeyUp;
    if (arguments < 1 || (step->action != Action::Key && arguments != 1)) return verb + ": expected one key";
    if (!ParseKey(words[2], &step->key)) return "unknown key \"" + words[2] + "\"";
    // Must come before the loop, which writes into a fixed array. In "0 key s command shift" there
    // are three arguments, two of them modifiers.
    if (arguments - 1 > size_t(kMaxModifiers)) return "too many modifiers";
    for (size_t i = 3; i < words.size(); ++i) {
      Key& modifier = step->modifiers[step->modifierCount++];
      if (!ParseKey(words[i], &modifier) || !events::IsModifierKey(modifier.keyCode))
        return "not a modifier: \"" + words[i] + "\"";
    }
    return "";
  }
  return "unknown action \"" + verb + "\"";
}

// The mouse moves before the button changes, so that the button's event gets the new place.
void Play(const Step& step) {
  if (step.moves) MoveMouseTo(step.where);
  switch (step.action) {
    case Action::Move: break;
    case Action::Down: PressButton(); break;
    case Action::Up: ReleaseButton(); break;
    case Action::KeyDown: PressKey(step.key.keyCode, step.key.charCode); break;
    case Action::KeyUp: ReleaseKey(step.key.keyCode, step.key.charCode); break;
    case Action::Key:
      // Modifiers go down first and come up last, in reverse order, so both the keyDown and the
      // keyUp carry them. Releasing the key at once also ends the repeat that PressKey started.
      for (int i = 0; i < step.modifierCount; ++i) PressKey(step.modifiers[i].keyCode, 0);
      PressKey(step.key.keyCode, step.key.charCode);
      ReleaseKey(step.key.keyCode, step.key.charCode);
      for (int i = step.modifierCount; i-- > 0;) ReleaseKey(step.modifiers[i].keyCode, 0);
      break;
  }
}

}  // namespace

// Parses into a local list and replaces the running script only when every line is good, so a
// refused text leaves the old one playing. Delays add up from the tick of this call: at tick 100,
// delays of 10 and 5 fall due at 110 and 115.
bool SetInputScript(const std::string& text, std::string* error) {
  std::vector<Step> parsed;
  std::istringstream lines(text);
  std::string line;
  const UInt32 start = TickCount();
  // 64 bits wide, so the sum cannot wrap before it is compared with the limit.
  uint64_t offset = 0;  // ticks from the start
  for (int number = 1; std::getline(lines, line); ++number) {
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string word; in >> word;) words.push_back(word);
    // Skipped lines still count in `number`, so errors name the line as an editor shows it.
    if (words.empty() || words[0][0] == '#') continue;
    long delay = 0;
    std::string problem;
    Step step{};
    if (!ParseNumber(words[0], 0, kMaxDelayTicks, &delay))
      problem = "expected a delay in ticks, found \"" + words[0] + "\"";
    else if (words.size() < 2)
      problem = "no action";
    else if ((offset += uint64_t(delay)) > uint64_t(kMaxDelayTicks))
      problem = "the script runs past its longest time";
    else
      problem = ParseAction(words, &step);
    if (!problem.empty()) {
      if (error) *error = "line " + std::to_string(number) + ": " + problem;
      return false;
    }
    // May wrap past the top of the tick counter; PlayDueInput's signed difference allows for it.
    step.due = start + UInt32(offset);
    parsed.push_back(step);
  }
  steps = std::move(parsed);
  nextStep = 0;
  return true;
}

bool LoadInputScript(const char* path, std::string* error) {
  std::ifstream file(path ? path : "", std::ios::binary);
  if (!file) {
    if (error) *error = std::string("cannot read ") + (path ? path : "(no name)");
    return false;
  }
  // One byte more than the limit, so that a file of exactly 1 MiB can be told from a larger one.
  std::string text(size_t(kMaxScriptBytes) + 1, '\0');
  file.read(text.data(), kMaxScriptBytes + 1);
  if (file.gcount() > kMaxScriptBytes) {
    if (error) *error = std::string(path) + " is larger than 1 MiB";
    return false;
  }
  text.resize(size_t(file.gcount()));
  return SetInputScript(text, error);
}

void SetInputPoll(void (*poll)()) { inputPoll = poll; }

bool InputScriptPending() { return nextStep < steps.size(); }

// An installed poll counts as a possible source even when it has nothing to report. The mouse
// tracking loops give up when this is false, rather than wait for a release that cannot come.
bool InputMayArrive() { return InputScriptPending() || inputPoll != nullptr; }

namespace events {

// A key still waiting for its character is typed first, ahead of newer input from the poll and the
// script. A nested call skips the poll but still plays due steps; nextStep advances before each
// Play, so none is played twice. With a step due at 0xFFFFFFFB and the clock at 5, the signed
// difference is 10, so it plays.
void PlayDueInput() {
  TypeWaitingKey();
  if (inputPoll && !polling) {
    polling = true;  // what the poll reports may reach code that reads input again
    inputPoll();
    polling = false;
  }
  while (nextStep < steps.size() && SInt32(TickCount() - steps[nextStep].due) >= 0) Play(steps[nextStep++]);
}

// The tick may already have passed if PlayDueInput has not run since.
bool NextInputDue(UInt32* tick) {
  if (nextStep >= steps.size()) return false;
  *tick = steps[nextStep].due;
  return true;
}

// Drops the script only; the poll function stays installed.
void ResetInputScript() {
  steps.clear();
  nextStep = 0;
}

}  // namespace events
}  // namespace macshim
