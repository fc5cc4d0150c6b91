// A fresh folder under the system's temporary directory, removed with everything in it when the
// object goes. Tests put their program folders, volumes and scratch files here.
#pragma once
#include <filesystem>
#include <string>

namespace testsupport {

class TemporaryFolder {
 public:
  TemporaryFolder();
  ~TemporaryFolder();
  TemporaryFolder(const TemporaryFolder&) = delete;
  TemporaryFolder& operator=(const TemporaryFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // The path of a file in the folder, as text.
  std::string File(const std::string& name) const { return (path_ / name).string(); }
  // Writes the bytes to the named file of the folder, replacing it.
  void Write(const std::string& name, const std::string& bytes) const;
  std::string Read(const std::string& name) const;

 private:
  std::filesystem::path path_;
};

}  // namespace testsupport
