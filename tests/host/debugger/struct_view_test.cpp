/*
 * Checks how a debugger view lays a text template over raw memory. The fixture writes the template
 * "Rec" as a resource in a temporary folder, mounts it and opens the file, so BuildStructView can
 * find it by name. That call fills ListLines with field offsets; the formatting calls then read
 * memory at DataCursor, leave their text in TypeLine and move the cursor past the field.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host/debugger/list_view.h"
#include "host/debugger/struct_view.h"
#include "host/text_kit.h"
#include "macshim/LayerReset.h"
#include "macshim/files/Files.h"
#include "macshim/resources/ResourceFormat.h"
#include "macshim/resources/Resources.h"
#include "support/temporary_folder.h"
#include "vm/machine_state.h"

using namespace host;

namespace {

class StructViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    macshim::ResetLayer();
    const std::string fields = "FLAGS: BYTE 4\rNAME: PSTRING [20]\rPTR: *PSTRING\rCOUNT: WORD 2.\rLABEL\rTAIL: LONG\r";
    macshim::ResourceSource source;
    source.type = FourCharCode("STRC");
    source.id = 128;
    source.hasName = true;
    source.name = "Rec";
    source.data = fields.data();
    source.length = uint32_t(fields.size());
    std::string image;
    ASSERT_EQ(macshim::BuildResourceImage({source}, 0, &image), noErr);
    folder.Write("app.rsrc", image);
    SInt16 volume = macshim::MountFolder(folder.path().string());
    const unsigned char name[] = "\x08" "app.rsrc";
    ASSERT_GT(HOpenResFile(volume, 0, name, fsRdPerm), 0);
  }
  void TearDown() override { macshim::ResetLayer(); }
  // A fixture member, so the mounted folder still exists while TearDown resets the layer.
  testsupport::TemporaryFolder folder;
};

TEST_F(StructViewTest, FieldsShowMemoryAndAdvanceByTheirSizes) {
  ASSERT_EQ(BuildStructView("Rec"), 6);
  // Counts are hex unless they end in a point: [20] takes 32 bytes, so PTR is at 4 + 0x20 = 0x24,
  // while "2." is two words. LABEL has no size and shares 0x2C with TAIL.
  const uint32_t offsets[] = {0, 4, 0x24, 0x28, 0x2C, 0x2C};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(ListLines[i], offsets[i]) << i;

  alignas(4) static uint8_t record[0x40];
  static const unsigned char title[] = "\x05Hello";
  const unsigned char* titlePtr = title;
  std::memset(record, 0, sizeof record);
  std::memcpy(record, "\x01\x02\xAB\xFF", 4);
  std::memcpy(record + 4, "\x03" "abc", 4);
  // Only four bytes of the pointer are stored, so title must lie at an address that fits in 32
  // bits.
  std::memcpy(record + 0x24, &titlePtr, 4);
  uint16_t counts[2] = {0x1234, 0xBEEF};
  std::memcpy(record + 0x28, counts, 4);
  uint32_t tail = 0xCAFEF00D;
  std::memcpy(record + 0x2C, &tail, 4);
  ListBase = vm::HostAddress(record);
  const char* expected[] = {"FLAGS: 01 02 AB FF ", "NAME:  abc",         "PTR:   Hello",
                            "COUNT: 1234 BEEF ",   "LABEL",              "TAIL:  CAFEF00D "};
  for (int i = 0; i < 6; ++i) {
    FormatStructListLine(i);
    EXPECT_STREQ(TypeLine.text, expected[i]) << i;
  }
  EXPECT_EQ(DataCursor, ListBase + 0x30);
}

TEST_F(StructViewTest, LowAndUnreadableAddressesShowNothingOrQuestionMarks) {
  ASSERT_EQ(BuildStructView("Rec"), 6);
  DataCursor = 1000;  // pointer fields at or below 1024 are not followed
  FormatStructLine("PTR: *PSTRING");
  EXPECT_STREQ(TypeLine.text, "PTR:   ");
  EXPECT_EQ(DataCursor, 1004u);
  DataCursor = 0x2000;  // nothing is mapped there
  FormatStructLine("FLAGS: BYTE 2");
  EXPECT_STREQ(TypeLine.text, "FLAGS: ?? ?? ");
  EXPECT_EQ(DataCursor, 0x2002u);
  // An unknown template gives -1, which can't be taken for a line count.
  EXPECT_EQ(BuildStructView("Missing"), -1);
}

}  // namespace
