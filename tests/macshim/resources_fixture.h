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

// An 8 by 8 'cicn' of 8-bit pixels: even columns colour 0 (red unless `firstColour` gives the red, green
// and blue words), odd ones colour 1 (blue); its mask covers the left four columns of every row and, on
// the last row, the right four as well. `trailer` goes between the colour table and the pixels.
inline std::string ColorIconSource(int id, const char* trailer = "",
                                   const char* firstColour = "0xFFFF int16 0 int16 0") {
  std::string pixels;
  for (int v = 0; v < 8; ++v) pixels += "00 01 00 01 00 01 00 01 ";
  return "resource 'cicn' " + std::to_string(id) + " {\n"
         "  int32 0 int16 0x8008 rect 0 0 8 8 int16 0 int16 0 int32 0 int32 0x480000 int32 0x480000\n"
         "  int16 0 int16 8 int16 1 int16 8 int32 0 int32 0 int32 0\n"
         "  int32 0 int16 2 rect 0 0 8 8\n"
         "  int32 0 int16 2 rect 0 0 8 8\n"
         "  int32 0\n"
         "  hex \"F0 00 F0 00 F0 00 F0 00 F0 00 F0 00 F0 00 FF 00\"\n"
         "  hex \"00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00\"\n"
         "  int32 0 int16 0 int16 1\n"
         "  int16 0 int16 " + std::string(firstColour) + "\n"
         "  int16 1 int16 0 int16 0 int16 0xFFFF\n" +
         std::string(trailer) + "  hex \"" + pixels + "\"\n}\n";
}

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
