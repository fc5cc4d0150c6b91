// Speech, special folders, the environment, the Windows folder and version, the CD-ROM drive, font files,
// and the frame window's title, rectangle and highlight colours.
#include "services/system_information.h"

#include <unistd.h>

#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "macshim/osutils/OSUtils.h"
#include "macshim/session/CodePages.h"
#include "macshim/session/Session.h"
#include "macshim/speech/Speech.h"
#include "services/shim_settings.h"
#include "win/fonts.h"
#include "win/kernel.h"
#include "win/profile.h"
#include "win/system_colors.h"
#include "win/trace.h"
#include "win/window_manager.h"

extern char** environ;

namespace services {

namespace {

constexpr size_t kMaxPath = 260;

std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

// An XDG base folder: the variable when it holds an absolute path, else the default under HOME.
std::string BaseFolder(const char* variable, const char* underHome) {
  const std::string value = Environment(variable);
  if (!value.empty() && value[0] == '/') return value;
  const std::string home = Environment("HOME");
  return home.empty() ? "" : home + "/" + underHome;
}

// A user folder named in user-dirs.dirs (XDG_DESKTOP_DIR="$HOME/Desktop"); else the desktop's default
// or HOME, as xdg-user-dir answers.
std::string UserFolder(const char* name) {
  const std::string home = Environment("HOME");
  if (home.empty()) return "";
  const std::string key = std::string("XDG_") + name + "_DIR=";
  std::ifstream file(BaseFolder("XDG_CONFIG_HOME", ".config") + "/user-dirs.dirs");
  for (std::string line; std::getline(file, line);) {
    if (line.compare(0, key.size(), key) != 0) continue;
    std::string value = line.substr(key.size());
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
    if (value.compare(0, 5, "$HOME") == 0) return home + value.substr(5);
    if (!value.empty() && value[0] == '/') return value;
  }
  return std::strcmp(name, "DESKTOP") == 0 ? home + "/Desktop" : home;
}

std::string WindowsFolder() {
  char configured[kMaxPath] = "";
  GetPrivateProfileStringA("WINDOWS", "Folder", "", configured, sizeof configured,
                           win::ProgramSettingsFile().c_str());
  return configured[0] ? configured : win::ConfigurationFolder();
}

// The Linux folder standing for a Windows special folder (a CSIDL number, its flag bits ignored); "" for
// one that has none here.
std::string SpecialFolder(int32_t folder) {
  switch (folder & 0xFF) {
    case 0x00:  // desktop
    case 0x10: return UserFolder("DESKTOP");
    case 0x02: return BaseFolder("XDG_DATA_HOME", ".local/share") + "/applications";  // programs
    case 0x05: return UserFolder("DOCUMENTS");
    case 0x07: return BaseFolder("XDG_CONFIG_HOME", ".config") + "/autostart";  // startup
    case 0x0D: return UserFolder("MUSIC");
    case 0x0E: return UserFolder("VIDEOS");
    case 0x14: return BaseFolder("XDG_DATA_HOME", ".local/share") + "/fonts";
    case 0x15: return UserFolder("TEMPLATES");
    case 0x1A: return BaseFolder("XDG_CONFIG_HOME", ".config");  // application data
    case 0x1C: return BaseFolder("XDG_DATA_HOME", ".local/share");  // local application data
    case 0x20: return BaseFolder("XDG_CACHE_HOME", ".cache");  // internet cache
    case 0x23: {  // common application data: the first system configuration folder
      const std::string dirs = Environment("XDG_CONFIG_DIRS");
      const std::string first = dirs.substr(0, dirs.find(':'));
      return !first.empty() && first[0] == '/' ? first : "/etc/xdg";
    }
    case 0x24: return WindowsFolder();
    case 0x27: return UserFolder("PICTURES");
    case 0x28: return Environment("HOME");  // the user's profile
    case 0x2E: return UserFolder("PUBLICSHARE");  // common documents
    default: return "";
  }
}

// Mount points in /proc/self/mountinfo escape blanks and backslashes as octal (\040).
std::string Unescape(const std::string& field) {
  std::string out;
  for (size_t i = 0; i < field.size(); ++i) {
    if (field[i] == '\\' && i + 3 < field.size() && std::isdigit(uint8_t(field[i + 1]))) {
      out += char(std::strtol(field.substr(i + 1, 3).c_str(), nullptr, 8));
      i += 3;
    } else {
      out += field[i];
    }
  }
  return out;
}

}  // namespace

bool IsOpticalMount(const std::string& folder, const std::string& mountInfo) {
  char real[PATH_MAX];
  const std::string wanted = realpath(folder.c_str(), real) ? real : folder;
  std::istringstream lines(mountInfo);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream fields(line);
    std::string id, parent, device, root, mountPoint, word;
    if (!(fields >> id >> parent >> device >> root >> mountPoint)) continue;
    while (fields >> word && word != "-") {
    }
    std::string type;
    fields >> type;
    if ((type == "iso9660" || type == "udf") && Unescape(mountPoint) == wanted) return true;
  }
  return false;
}

void GetHighlightColors(RGBColor* highlight, RGBColor* highlightText) {
  const auto wide = [](COLORREF c) {
    return RGBColor{uint16_t(GetRValue(c) * 256), uint16_t(GetGValue(c) * 256), uint16_t(GetBValue(c) * 256)};
  };
  if (highlight) *highlight = wide(GetSysColor(COLOR_HIGHLIGHT));
  if (highlightText) *highlightText = wide(GetSysColor(COLOR_HIGHLIGHTTEXT));
}

}  // namespace services

// The system voice's normal pace, in words per minute: slower than the Speech Manager's default.
constexpr Fixed kSystemVoiceRate = 150 << 16;

int32_t SpeakWithSystemVoice(const char* text) {
  const size_t length = text ? std::strlen(text) : 0;
  if (length == 0) return -1;
  // The Speech Manager takes Mac Roman; the object code's text is Windows-1252.
  std::vector<char> macText(length);
  macshim::AnsiToMacBytes(text, macText.data(), length);
  SpeechChannel channel = 0;
  if (NewSpeechChannel(nullptr, &channel) != noErr) return -1;
  SetSpeechRate(channel, kSystemVoiceRate);
  const OSErr status = SpeakText(channel, macText.data(), UInt32(length));
  // The call returns once the text has been spoken.
  UInt32 ticks;
  while (status == noErr && SpeechBusy()) Delay(1, &ticks);
  DisposeSpeechChannel(channel);
  return status == noErr ? 0 : -1;
}

int32_t GetSpecialFolderPath(int32_t folder, char* path) {
  const std::string found = services::SpecialFolder(folder);
  if (!path || found.empty() || found.size() >= services::kMaxPath) return 0;
  std::memcpy(path, found.c_str(), found.size() + 1);
  return int32_t(found.size());
}

int32_t GetEnvironmentText(char* buffer, int32_t capacity) {
  if (!buffer || capacity <= 0) return 0;
  // Whole lines only: a line that does not fit ends the text.
  int32_t used = 0;
  for (char** entry = environ; entry && *entry; ++entry) {
    const size_t length = std::strlen(*entry);
    if (int64_t(used) + int64_t(length) + 1 > capacity) break;
    std::memcpy(buffer + used, *entry, length);
    used += int32_t(length);
    buffer[used++] = '\r';
  }
  return used;
}

int32_t GetWindowsFolderPath(char* buffer, int32_t size) {
  const std::string folder = services::WindowsFolder();
  // As GetWindowsDirectoryA: the size needed (with the NUL) when the buffer is too small.
  if (!buffer || size <= 0 || folder.size() >= size_t(size)) return int32_t(folder.size() + 1);
  std::memcpy(buffer, folder.c_str(), folder.size() + 1);
  return int32_t(folder.size());
}

int32_t GetWindowsGestalt(const char* selector, int32_t length, void* destination) {
  constexpr int32_t kSelectorMax = 259;
  if (!selector || length > kSelectorMax || !destination) return 0;
  // The selector's first word, compared whole.
  int32_t wordLength = 0;
  while (wordLength < length && selector[wordLength] != 0 && selector[wordLength] != ' ' &&
         selector[wordLength] != '\t' && selector[wordLength] != '\r' && selector[wordLength] != '\n')
    ++wordLength;
  const std::string word(selector, size_t(wordLength));
  if (word == "wintext") {
    std::memcpy(destination, "abc", 4);
    return 3;
  }
  OSVERSIONINFOA version{};
  version.dwOSVersionInfoSize = sizeof version;
  GetVersionExA(&version);
  int32_t answer = 0;
  if (word == "winnumber") answer = 1;
  else if (word == "WIN_Platform") answer = int32_t(version.dwPlatformId);
  else if (word == "WIN_Version") answer = int32_t(version.dwMajorVersion);
  else if (word == "WIN_MinorVersion") answer = int32_t(version.dwMinorVersion);
  std::memcpy(destination, &answer, 4);
  return 0;
}

uint8_t FindCDROMDriveLetter() {
  char saved[PATH_MAX];
  const bool haveSaved = getcwd(saved, sizeof saved) != nullptr;
  std::ifstream file("/proc/self/mountinfo");
  const std::string mountInfo((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  uint8_t found = 0;
  const std::string settings = win::ProgramSettingsFile();
  for (char letter = 'C'; letter <= 'Z' && !found; ++letter) {
    const char key[2] = {letter, 0};
    char folder[services::kMaxPath] = "";
    GetPrivateProfileStringA("DRIVES", key, "", folder, sizeof folder, settings.c_str());
    if (folder[0] && services::IsOpticalMount(folder, mountInfo)) found = uint8_t(letter);
  }
  if (haveSaved && chdir(saved) != 0) Trace(TraceChannel::services, "current folder %s not restored", saved);
  return found;
}

int32_t ChangeFontResource(const char* path) {
  if (!path) return 0;
  int32_t result;
  switch (path[0]) {
    case '~': result = AddFontResourceExA(path + 1, FR_PRIVATE, nullptr); break;
    case '-': result = RemoveFontResourceExA(path + 1, FR_PRIVATE, nullptr); break;
    default: return AddFontResourceA(path);  // taken in at the next rebuild of the font list
  }
  RefreshFontList();
  return result;
}

void SetFrameWindowTitle(const char* title) {
  const SessionParameters* session = macshim::CurrentSession();
  if (session && session->frameWindow) SetWindowTextA(session->frameWindow, title);
}

void GetFrameWindowRect(Rect* rect) {
  if (!rect) return;
  const SessionParameters* session = macshim::CurrentSession();
  RECT r{};
  if (!session || !session->frameWindow || !GetWindowRect(session->frameWindow, &r)) r = RECT{};
  *rect = Rect{int16_t(r.top), int16_t(r.left), int16_t(r.bottom), int16_t(r.right)};
}
