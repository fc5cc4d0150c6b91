/*
 * Reads and writes INI settings by treating a file as a list of lines. Nothing is cached: each
 * call loads the file again, finds the section, then looks for the key within that section's
 * lines. A write changes the list and replaces the whole file, so comments, blank lines and other
 * keys keep their text and order. Section and key names compare without regard to case, and the
 * first match wins.
 */
#include "win/profile.h"

#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {
// One line end serves the whole file on writing; an empty or new file gets CRLF.
struct ProfileFile {
  std::vector<std::string> lines;  // without their line ends
  std::string lineEnd = "\r\n";
};

std::string Trim(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
  while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t')) --e;
  return s.substr(b, e - b);
}

bool ReadProfile(LPCSTR fileName, ProfileFile& file) {
  std::ifstream in(fileName, std::ios::binary);
  if (!in) return false;
  std::stringstream buffer;
  buffer << in.rdbuf();
  std::string text = buffer.str();
  // LF is kept only when no CRLF occurs at all; a file that mixes both is written back with CRLF
  // throughout.
  if (!text.empty() && text.find("\r\n") == std::string::npos && text.find('\n') != std::string::npos) {
    file.lineEnd = "\n";
  }
  size_t start = 0;
  // A closing line end adds no extra line: "a\n" gives one line and "a\n\n" gives two. A last line
  // without an end is kept as well.
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    file.lines.push_back(line);
    start = end + 1;
  }
  return true;
}

// The section a line opens ("" when it opens none).
bool SectionName(const std::string& line, std::string& name) {
  std::string t = Trim(line);
  if (t.empty() || t[0] != '[') return false;
  size_t close = t.find(']');
  // Text after the bracket is ignored and a missing bracket is tolerated: "[ Main ] x" and "[Main"
  // both give "Main".
  name = Trim(t.substr(1, close == std::string::npos ? std::string::npos : close - 1));
  return true;
}

// Splits at the first "=", so "a = b=c" gives key "a" and value "b=c".
bool KeyLine(const std::string& line, std::string& key, std::string& value) {
  std::string t = Trim(line);
  if (t.empty() || t[0] == ';' || t[0] == '[') return false;
  size_t eq = t.find('=');
  if (eq == std::string::npos) return false;
  key = Trim(t.substr(0, eq));
  value = Trim(t.substr(eq + 1));
  return true;
}

// The line range [first, end) of a section's body, first = the line after its header.
bool FindSection(const ProfileFile& file, LPCSTR section, size_t& header, size_t& end) {
  std::string name;
  for (size_t i = 0; i < file.lines.size(); ++i) {
    if (!SectionName(file.lines[i], name) || strcasecmp(name.c_str(), section) != 0) continue;
    header = i;
    // The range runs to the next header or the end of the file, blank lines included: for "[A]",
    // "x=1", "", "[B]" header is 0 and end is 3.
    end = i + 1;
    while (end < file.lines.size() && !SectionName(file.lines[end], name)) ++end;
    return true;
  }
  return false;
}

// The value is meaningful only on true; after a failed search it may hold another key's text.
bool FindKey(const ProfileFile& file, size_t header, size_t end, LPCSTR key, size_t& line, std::string& value) {
  std::string k;
  for (size_t i = header + 1; i < end; ++i) {
    if (KeyLine(file.lines[i], k, value) && strcasecmp(k.c_str(), key) == 0) {
      line = i;
      return true;
    }
  }
  return false;
}

bool LookUp(LPCSTR section, LPCSTR key, LPCSTR fileName, std::string& value) {
  if (!section || !key || !fileName) return false;
  ProfileFile file;
  size_t header, end, line;
  if (!ReadProfile(fileName, file) || !FindSection(file, section, header, end)) return false;
  if (!FindKey(file, header, end, key, line, value)) return false;
  // Strips one matching pair of quotes, which lets a value keep outer spaces; a lone quote
  // character stays.
  if (value.size() >= 2 && (value[0] == '"' || value[0] == '\'') && value.back() == value[0]) {
    value = value.substr(1, value.size() - 2);
  }
  return true;
}

// The file a write replaces: a settings file that is a symbolic link is replaced where the link
// points, so that the link stays.
std::string WriteTarget(LPCSTR fileName) {
  char resolved[PATH_MAX];
  struct stat info;
  // A link whose target does not exist cannot be resolved, so the link itself is then replaced.
  if (lstat(fileName, &info) == 0 && S_ISLNK(info.st_mode) && realpath(fileName, resolved)) return resolved;
  return fileName;
}

// The new content goes to a file beside the target, which keeps the rename on one file system.
// Until that rename succeeds the old settings stay whole.
bool WriteWhole(LPCSTR fileName, const ProfileFile& file) {
  const std::string target = WriteTarget(fileName);
  std::string temp = target + ".new";
  FILE* out = std::fopen(temp.c_str(), "wb");
  if (!out) return false;
  bool ok = true;
  for (const auto& line : file.lines) {
    ok = ok && std::fwrite(line.data(), 1, line.size(), out) == line.size();
    ok = ok && std::fwrite(file.lineEnd.data(), 1, file.lineEnd.size(), out) == file.lineEnd.size();
  }
  // Closing comes first in the expression so that it happens even after a failed write; it can
  // also report errors of buffered data.
  ok = (std::fclose(out) == 0) && ok;
  if (!ok || std::rename(temp.c_str(), target.c_str()) != 0) {
    unlink(temp.c_str());
    return false;
  }
  return true;
}
}  // namespace

// The default serves only a missing entry: "12abc" gives 12, while "abc" or an empty value gives
// 0. Arithmetic is unsigned and wraps, so "-1" gives 0xFFFFFFFF.
UINT GetPrivateProfileIntA(LPCSTR section, LPCSTR key, int defaultValue, LPCSTR fileName) {
  std::string value;
  if (!LookUp(section, key, fileName, value)) return UINT(defaultValue);
  const char* p = value.c_str();
  bool negative = *p == '-';
  if (*p == '-' || *p == '+') ++p;
  uint32_t n = 0;
  while (*p >= '0' && *p <= '9') n = n * 10 + uint32_t(*p++ - '0');
  return negative ? UINT(0u - n) : UINT(n);
}

DWORD GetPrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR buffer, DWORD size,
                               LPCSTR fileName) {
  if (!buffer || size == 0) return 0;
  std::string value;
  if (!LookUp(section, key, fileName, value)) {
    value = defaultValue ? defaultValue : "";
    while (!value.empty() && value.back() == ' ') value.pop_back();
  }
  DWORD n = std::min<DWORD>(DWORD(value.size()), size - 1);
  std::memcpy(buffer, value.data(), n);
  buffer[n] = 0;
  return n;
}

BOOL WritePrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR fileName) {
  if (!section || !fileName) return FALSE;
  ProfileFile file;
  // A missing file leaves the list empty, and storing a value then creates it.
  ReadProfile(fileName, file);
  size_t header, end, line;
  std::string old;
  bool haveSection = FindSection(file, section, header, end);
  // A null key drops the header and everything up to the next one, comments included.
  if (!key) {  // remove the section
    if (!haveSection) return TRUE;
    file.lines.erase(file.lines.begin() + long(header), file.lines.begin() + long(end));
    return WriteWhole(fileName, file);
  }
  if (!haveSection) {
    if (!value) return TRUE;
    if (!file.lines.empty() && !Trim(file.lines.back()).empty()) file.lines.push_back("");
    file.lines.push_back(std::string("[") + section + "]");
    file.lines.push_back(std::string(key) + "=" + value);
    return WriteWhole(fileName, file);
  }
  if (FindKey(file, header, end, key, line, old)) {
    if (value) {
      // The whole line is rebuilt, so the caller's spelling of the key replaces the old one and
      // spaces around "=" go.
      file.lines[line] = std::string(key) + "=" + value;
    } else {
      file.lines.erase(file.lines.begin() + long(line));
    }
    return WriteWhole(fileName, file);
  }
  if (!value) return TRUE;
  // Stopping at header + 1 keeps the new key below its header even when the body is all blank.
  size_t at = end;  // after the section's last non-blank line
  while (at > header + 1 && Trim(file.lines[at - 1]).empty()) --at;
  file.lines.insert(file.lines.begin() + long(at), std::string(key) + "=" + value);
  return WriteWhole(fileName, file);
}
