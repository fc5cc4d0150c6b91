// A temporary volume holding resource files for the Resource Manager tests.
#pragma once
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "macshim/files/Files.h"
#include "macshim/memory/Memory.h"
#include "macshim/resources/ResourceCompiler.h"
#include "macshim/resources/Resources.h"

namespace restest {

inline std::string Pascal(const std::string& s) { return std::string(1, char(s.size())) + s; }
inline ConstStr255Param P(const std::string& pascal) { return reinterpret_cast<ConstStr255Param>(pascal.c_str()); }
inline std::string Bytes(Handle h) { return std::string(*h, GetHandleSize(h)); }

struct ResourceVolume : ::testing::Test {
  std::string folder;
  SInt16 vRefNum = 0;

  void SetUp() override {
    char name[] = "/tmp/tembrel-res-XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    folder = name;
    macshim::ResetResourceManager();
    macshim::ResetFileManager();
    vRefNum = macshim::MountFolder(folder);
    ASSERT_NE(vRefNum, 0);
  }
  void TearDown() override {
    macshim::ResetResourceManager();
    macshim::ResetFileManager();
    std::filesystem::remove_all(folder);
  }

  std::string PathOf(const std::string& file) const { return folder + "/" + file; }

  void WriteFile(const std::string& file, const std::string& bytes) const {
    std::ofstream out(PathOf(file), std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
  }

  std::string ReadFile(const std::string& file) const {
    std::ifstream in(PathOf(file), std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }

  // Compiles `source` and stores it under `file`.
  void Compile(const std::string& file, const std::string& source) const {
    std::string image, error;
    ASSERT_TRUE(macshim::CompileResources(source, folder, &image, &error)) << error;
    WriteFile(file, image);
  }

  SInt16 Open(const std::string& file, SInt8 permission = fsRdWrPerm) const {
    std::string name = Pascal(file);
    return OpenRFPerm(P(name), vRefNum, permission);
  }
};

}  // namespace restest
