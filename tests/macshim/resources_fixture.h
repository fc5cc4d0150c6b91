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

#include "macshim/LayerReset.h"
#include "macshim/files/Files.h"
#include "macshim/memory/Memory.h"
#include "macshim/resources/ResourceCompiler.h"
#include "macshim/resources/Resources.h"
#include "support/temporary_folder.h"

namespace restest {

inline std::string Pascal(const std::string& s) { return std::string(1, char(s.size())) + s; }
inline ConstStr255Param P(const std::string& pascal) { return reinterpret_cast<ConstStr255Param>(pascal.c_str()); }
inline std::string Bytes(Handle h) { return std::string(*h, GetHandleSize(h)); }

struct ResourceVolume : ::testing::Test {
  testsupport::TemporaryFolder temporary;
  std::string folder = temporary.path().string();
  SInt16 vRefNum = 0;

  void SetUp() override {
    macshim::ResetLayer();
    vRefNum = macshim::MountFolder(folder);
    ASSERT_NE(vRefNum, 0);
  }
  void TearDown() override { macshim::ResetLayer(); }

  std::string PathOf(const std::string& file) const { return temporary.File(file); }
  void WriteFile(const std::string& file, const std::string& bytes) const { temporary.Write(file, bytes); }
  std::string ReadFile(const std::string& file) const { return temporary.Read(file); }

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
