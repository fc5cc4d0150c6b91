/*
 * Makes a uniquely named folder, resolves file names against its path, and deletes the whole tree
 * in the destructor.
 */
#include "support/temporary_folder.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include "support/files.h"

namespace testsupport {

TemporaryFolder::TemporaryFolder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "tembrel-test-XXXXXX").string();
  // mkdtemp replaces the X's in place and returns the same buffer, so path_ takes its own copy.
  const char* made = mkdtemp(pattern.data());
  EXPECT_NE(made, nullptr) << "no temporary folder";
  if (made) path_ = made;
}

TemporaryFolder::~TemporaryFolder() {
  // With an error code remove_all reports a failure instead of throwing out of the destructor.
  std::error_code ignored;
  if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
}

void TemporaryFolder::Write(const std::string& name, const std::string& bytes) const {
  WriteFileBytes(path_ / name, bytes);
}

std::string TemporaryFolder::Read(const std::string& name) const { return ReadFileBytes(path_ / name); }

}  // namespace testsupport
