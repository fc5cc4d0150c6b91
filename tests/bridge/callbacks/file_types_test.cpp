// File types and creators from file-name extensions: the last "." counts, case is ignored, and names
// without a known extension (or with one longer than any in the table) are eight blanks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bridge/callbacks/file_types.h"

namespace {

// The name as a length-prefixed string in a buffer exactly as long as it, so that a read past its end
// is caught by the sanitizers.
std::string TypeOf(const std::string& name) {
  std::vector<unsigned char> pascal(name.size() + 1);
  pascal[0] = static_cast<unsigned char>(name.size());
  std::copy(name.begin(), name.end(), pascal.begin() + 1);
  return bridge::TypeCreatorForExtension(pascal.data());
}

TEST(FileTypes, ExtensionsGiveTheirTypeAndCreator) {
  const struct {
    std::string name, expected;
  } cases[] = {
      {"Report.HTM", "TEXT    "},   {"table.dif", "TEXT    "},   {"Notes.ME", "TEXT    "},
      {"Clients.dvx", "WQDBQJVW"},  {"set.DVZ", "WQFSQJVW"},    {"letter.pwp", "stlrsxdm"},
      {"scan.JPEG", "JPEG    "},    {"a.pdf", "PDF     "},     {"song.mid", "M4A     "},
      {"x.readme", "TEXT    "},     {"old.b.c", "TEXT    "},    {"photo.png", "PNGf    "},
      {"x.tar.gz", "        "},     {"README", "        "},     {"", "        "},
      {"trailing.", "        "},    {".txt", "TEXT    "},       {"x.txtt", "        "},
      {"x.tx", "        "},         {std::string("x.t\0xt", 6), "        "},
  };
  for (const auto& c : cases) EXPECT_EQ(TypeOf(c.name), c.expected) << c.name;
}

TEST(FileTypes, AnExtensionLongerThanAnyInTheTableIsUnknown) {
  // The longest name a length byte allows: "." and 254 more characters; clean under the sanitizers.
  EXPECT_EQ(TypeOf("." + std::string(254, 'x')), "        ");
  EXPECT_EQ(TypeOf("a." + std::string(240, 't') + ".txt"), "TEXT    ") << "a later '.' starts afresh";
  EXPECT_EQ(TypeOf("x.readmee"), "        ");
}

TEST(FileTypes, FindExtensionIndexIsOneBasedAndExact) {
  const char* const list[] = {".a", ".bb", ".a", ""};
  EXPECT_EQ(bridge::FindExtensionIndex(".a", list), 1) << "the first match";
  EXPECT_EQ(bridge::FindExtensionIndex(".bb", list), 2);
  EXPECT_EQ(bridge::FindExtensionIndex(".b", list), 0);
  EXPECT_EQ(bridge::FindExtensionIndex(".A", list), 0);
  EXPECT_EQ(bridge::FindExtensionIndex("", list), 0);
}

}  // namespace
