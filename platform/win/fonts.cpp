// Font resources: the files added, each read once by FreeType for its faces' family names.
#include "win/fonts.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>

namespace {

// One entry per pair of path and privacy flag; repeated adds raise its count instead of making a
// second entry.
std::vector<win::AddedFont> added;

bool IsFile(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// The file a font name stands for, or "" when there is none.
std::string FindFontFile(const std::string& name) {
  if (name.empty()) return "";
  // A name with a slash is taken as a path and is not searched for; a bare name in the current
  // folder wins over the font folders.
  if (name.find('/') != std::string::npos || IsFile(name)) return IsFile(name) ? name : "";
  for (const char* root : {"/usr/share/fonts", "/usr/local/share/fonts"}) {
    const std::string direct = std::string(root) + "/" + name;
    if (IsFile(direct)) return direct;
    for (const char* kind : {"truetype", "opentype", "type1", "X11"}) {
      const std::string folder = std::string(root) + "/" + kind;
      // The families' own folders under each kind (truetype/dejavu/...).
      if (DIR* dir = opendir(folder.c_str())) {
        // The hit is kept until closedir has run, so that returning early does not leak the
        // directory stream.
        std::string found;
        while (dirent* entry = readdir(dir)) {
          if (entry->d_name[0] == '.') continue;
          const std::string candidate = folder + "/" + entry->d_name + "/" + name;
          if (IsFile(candidate)) {
            found = candidate;
            break;
          }
        }
        closedir(dir);
        if (!found.empty()) return found;
      }
    }
  }
  return "";
}

// The family names of the file's faces; empty when FreeType cannot read it.
std::vector<std::string> ReadFamilies(const std::string& path) {
  std::vector<std::string> families;
  FT_Library library;
  if (FT_Init_FreeType(&library) != 0) return families;
  FT_Face face;
  // Face index -1 only asks how many faces the file has; that face is released before the real
  // ones are opened by index.
  if (FT_New_Face(library, path.c_str(), -1, &face) == 0) {
    const FT_Long faces = face->num_faces;
    FT_Done_Face(face);
    for (FT_Long i = 0; i < faces; ++i)
      if (FT_New_Face(library, path.c_str(), i, &face) == 0) {
        // A face without a family name still gets an entry, because the number of entries is what
        // AddFont returns.
        families.push_back(face->family_name ? face->family_name : "");
        FT_Done_Face(face);
      }
  }
  FT_Done_FreeType(library);
  return families;
}

int AddFont(LPCSTR fileName, bool isPrivate) {
  const std::string path = FindFontFile(fileName ? fileName : "");
  if (path.empty()) return 0;
  for (win::AddedFont& font : added)
    if (font.path == path && font.isPrivate == isPrivate) {
      ++font.adds;
      return int(font.families.size());
    }
  std::vector<std::string> families = ReadFamilies(path);
  // A file without a readable face is not recorded, so a later remove of it gives FALSE.
  if (families.empty()) return 0;
  added.push_back({path, families, isPrivate, 1});
  return int(families.size());
}

}  // namespace

int AddFontResourceA(LPCSTR fileName) { return AddFont(fileName, false); }

int AddFontResourceExA(LPCSTR fileName, DWORD flags, PVOID) { return AddFont(fileName, (flags & FR_PRIVATE) != 0); }

BOOL RemoveFontResourceExA(LPCSTR fileName, DWORD flags, PVOID) {
  const std::string path = FindFontFile(fileName ? fileName : "");
  const bool isPrivate = (flags & FR_PRIVATE) != 0;
  auto font = std::find_if(added.begin(), added.end(),
                           [&](const win::AddedFont& f) { return f.path == path && f.isPrivate == isPrivate; });
  if (path.empty() || font == added.end()) return FALSE;
  // After two adds the first remove takes the count from 2 to 1 and keeps the font; the second
  // reaches 0 and erases it.
  if (--font->adds == 0) added.erase(font);
  return TRUE;
}

namespace win {
// This is the live list, so a later add or remove can invalidate references to its elements.
const std::vector<AddedFont>& AddedFonts() { return added; }
void ResetFontResources() { added.clear(); }
}  // namespace win
