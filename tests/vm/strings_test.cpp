// Length-prefixed string and rectangle instructions.
#include <string>

#include "machine_fixture.h"
#include "vm/interpreter.h"

namespace test {
namespace {

using namespace vm;

class StringTest : public MachineTest {
 protected:
  uint32_t Str(uint32_t offset, const std::string& s) {
    uint8_t* p = Bytes(Data(offset));
    p[0] = uint8_t(s.size());
    std::memcpy(p + 1, s.data(), s.size());
    return Data(offset);
  }
  std::string StrAt(uint32_t address) {
    const uint8_t* p = Bytes(address);
    return std::string(reinterpret_cast<const char*>(p + 1), p[0]);
  }
  void Exec(const char* mnemonic, Operand a, Operand b) {
    CodeBuilder code;
    code.Emit(mnemonic, a, b);
    code.Load();
    Step();
  }
  void Exec(const char* mnemonic, Operand a) {
    CodeBuilder code;
    code.Emit(mnemonic, a);
    code.Load();
    Step();
  }
};

TEST_F(StringTest, Append) {
  RegisterFile[1] = Str(0, "cde");
  RegisterFile[2] = Str(0x100, "ab");
  Exec("APD255", R(1), R(2));
  EXPECT_EQ(StrAt(Data(0x100)), "abcde");
  EXPECT_EQ(ConditionPtr, HostAddress(&RegisterFile[2]));
  RegisterFile[1] = Str(0, "");
  Exec("APD255", R(1), Ind(2));  // Rn and (Rn) name the same string
  EXPECT_EQ(StrAt(Data(0x100)), "abcde");
  // Appending a string to itself reads its length once.
  RegisterFile[1] = Str(0x200, "xy");
  Exec("APD255", R(1), R(1));
  EXPECT_EQ(StrAt(Data(0x200)), "xyxy");
  // A sum past 255 characters keeps 255 and writes nothing beyond the string.
  RegisterFile[1] = Str(0x300, std::string(200, 'a'));
  RegisterFile[2] = Str(0x400, std::string(100, 'b'));
  Bytes(Data(0x400))[256] = 0x77;
  Exec("APD255", R(1), R(2));
  EXPECT_EQ(StrAt(Data(0x400)), std::string(100, 'b') + std::string(155, 'a'));
  EXPECT_EQ(Bytes(Data(0x400))[256], 0x77);
}

TEST_F(StringTest, CompareByLengthFirstWithAByteDifference) {
  struct Case {
    std::string a, b;
    int8_t result;
  } cases[] = {
      {"abc", "abd", -1},
      {"abc", "ab", 1},
      {"b", "abc", -2},
      {std::string(200, 'x'), std::string(10, 'x'), -66},  // 200 is -56 as a signed byte
      {"z", "\x80", -6},                                   // 0xFA: negative although 'z' < 0x80 unsigned
      {"", "", 0},
      {"same", "same", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.a + " / " + c.b);
    ConditionCell = 0x11223344;
    RegisterFile[1] = Str(0, c.a);
    RegisterFile[2] = Str(0x200, c.b);
    Exec("CMP255", R(1), R(2));
    EXPECT_EQ(ConditionPtr, HostAddress(&ConditionCell));
    EXPECT_EQ(ConditionWidth, 2u);
    EXPECT_EQ(int8_t(ConditionCell & 0xFF), c.result);
    EXPECT_EQ(uint32_t(ConditionCell) >> 8, 0x112233u);
  }
}

TEST_F(StringTest, CopyAdvancesRegisterOperandsOnly) {
  for (size_t length : {size_t(3), size_t(255)}) {
    RegisterFile[1] = Str(0, std::string(length, 'q'));
    RegisterFile[2] = Data(0x400);
    Exec("CPY255", R(1), R(2));
    EXPECT_EQ(StrAt(Data(0x400)), std::string(length, 'q'));
    EXPECT_EQ(RegisterFile[1], Data(length + 1));
    EXPECT_EQ(RegisterFile[2], Data(0x400 + length + 1));
  }
  RegisterFile[1] = Str(0, "abc");
  RegisterFile[2] = Data(0x600);
  Exec("CPY255", Ind(1), Ind(2));
  EXPECT_EQ(StrAt(Data(0x600)), "abc");
  EXPECT_EQ(RegisterFile[1], Data(0));
  EXPECT_EQ(RegisterFile[2], Data(0x600));
}

TEST_F(StringTest, ConversionsBetweenTextForms) {
  RegisterFile[1] = Str(0, "abc");
  Exec("NUL255", R(1));
  EXPECT_EQ(std::string(reinterpret_cast<char*>(Bytes(Data(0))), 4), std::string("abc\0", 4));
  RegisterFile[1] = Str(0x10, "");
  Exec("NUL255", R(1));
  EXPECT_EQ(Bytes(Data(0x10))[0], 0);

  std::memcpy(Bytes(Data(0x20)), "abc\r", 4);
  RegisterFile[1] = Data(0x20);
  Exec("TO255", R(1));
  EXPECT_EQ(std::string(reinterpret_cast<char*>(Bytes(Data(0x20))), 5), "\x03" "abc\r");
  std::memcpy(Bytes(Data(0x30)), "\n", 1);
  RegisterFile[1] = Data(0x30);
  Exec("TO255", R(1));
  EXPECT_EQ(Bytes(Data(0x30))[0], 0);
  EXPECT_EQ(Bytes(Data(0x30))[1], '\n');
  // Bytes from 128 up are characters; text with no terminator in 256 bytes keeps 255 characters and
  // writes no further than a 255-character string does.
  std::memset(Bytes(Data(0x100)), 0xE9, 300);
  Bytes(Data(0x100))[300] = 0;
  RegisterFile[1] = Data(0x100);
  Exec("TO255", R(1));
  EXPECT_EQ(Bytes(Data(0x100))[0], 255);
  EXPECT_EQ(Bytes(Data(0x100))[255], 0xE9);
  EXPECT_EQ(Bytes(Data(0x100))[256], 0xE9);
}

TEST_F(StringTest, Rectangles) {
  RegisterFile[1] = 0x11111111;
  RegisterFile[2] = 0x22222222;
  Exec("MOVRECT", R(1), R(3));
  EXPECT_EQ(RegisterFile[3], 0x11111111u);
  EXPECT_EQ(RegisterFile[4], 0x22222222u);

  Write32(Data(0), 0xAAAA0001);
  Write32(Data(4), 0xBBBB0002);
  RegisterFile[1] = Data(0);
  const uint32_t sp = SP;
  Exec("PUSHRECT", Ind(1));
  EXPECT_EQ(SP, sp - 8);
  EXPECT_EQ(Read32(SP), 0xBBBB0002u);  // the word from offset 4 on top
  EXPECT_EQ(Read32(SP + 4), 0xAAAA0001u);
  Exec("CLRRECT", Ind(1));
  EXPECT_EQ(Read32(Data(0)) | Read32(Data(4)), 0u);
  Exec("POPRECT", Ind(1));
  EXPECT_EQ(SP, sp);
  EXPECT_EQ(Read32(Data(0)), 0xAAAA0001u);
  EXPECT_EQ(Read32(Data(4)), 0xBBBB0002u);
}

}  // namespace
}  // namespace test
