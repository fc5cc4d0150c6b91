// Registry access through callbacks 42 to 44 (read, write, delete) in a temporary store: the path's
// parts and their limits, listings and value data, the write status, deletes, read-only roots, and the
// store file itself (mode, two processes, a killed writer, a damaged file).
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "bridge/callbacks/callback_fixture.h"
#include "services/registry.h"
#include "support/guest_memory.h"
#include "support/temporary_folder.h"
#include "vm/machine_state.h"

namespace {

using bridge_test::Long;

// Hands guest addresses and lengths to callbacks 42 to 44 and checks their answers, partly against
// registry functions called directly. Read, Write and Delete each wrap one callback, and Status
// fetches the text that the last write left behind. Every test has a store file in its own
// temporary folder, named to the registry through an environment variable that is set before the
// reset. Teardown counts the open keys before it resets the registry again.
class Registry : public bridge_test::CallbackTest {
 protected:
  void SetUp() override {
    CallbackTest::SetUp();
    setenv("TEMBREL_REGISTRY", store.c_str(), 1);
    win::ResetRegistry();
    services::ResetRegistryStatus();
  }
  void TearDown() override {
    EXPECT_EQ(win::OpenRegistryKeyCount(), 0) << "no body keeps a key open";
    win::ResetRegistry();
    unsetenv("TEMBREL_REGISTRY");
    CallbackTest::TearDown();
  }

  // The callbacks take 32-bit guest addresses, so text has to be placed in guest memory first.
  static uint32_t Guest(const std::string& bytes) { return vm::HostAddress(test::GuestBytes(bytes)); }

  struct Answer {
    int32_t result;
    std::string bytes;  // the buffer after the call
  };
  // Callback 42 into a buffer of `capacity` bytes filled with '#'.
  Answer Read(const std::string& path, int32_t capacity = 200) {
    unsigned char* buffer = test::GuestBytes(std::string(size_t(capacity), '#'));
    const int32_t result = int32_t(Call(42, {Long(Guest(path)), Long(uint32_t(path.size())),
                                             Long(vm::HostAddress(buffer)), Long(uint32_t(capacity))}));
    // The whole buffer is returned, not just the answered length, so tests can see the closing NUL
    // and the '#' bytes after it.
    return {result, std::string(reinterpret_cast<char*>(buffer), size_t(capacity))};
  }
  // A length of -2 stands for the path's own size. It cannot be 0 or -1, because tests pass those
  // on purpose: 0 for an empty path and -1 to ask for the status.
  int32_t Write(const std::string& path, const std::string& data, int32_t type, int32_t length = -2) {
    return int32_t(Call(43, {Long(Guest(path)), Long(uint32_t(length == -2 ? int32_t(path.size()) : length)),
                             Long(Guest(data)), Long(uint32_t(data.size())), Long(uint32_t(type))}));
  }
  int32_t WriteText(const std::string& path, const std::string& text) {
    // The stored data includes the NUL, so "hello" is kept as 6 bytes.
    return Write(path, text + std::string(1, '\0'), REG_SZ);
  }
  int32_t Delete(const std::string& path) {
    return int32_t(Call(44, {Long(Guest(path)), Long(uint32_t(path.size()))}));
  }
  // The status text at the address callback 43 answers for length -1.
  std::string Status() {
    // With length -1 the callback's answer is an address rather than a result code, and 0 means
    // that there is no status yet.
    const uint32_t address = uint32_t(Write("", "", 0, -1));
    if (address == 0) return "(nil)";
    const unsigned char* text = vm::HostPtr(address);
    // The status is a length-prefixed string: its first byte holds the length and the text
    // follows.
    return std::string(reinterpret_cast<const char*>(text + 1), text[0]);
  }

  // Members are initialised in the order of their declaration, so folder must stay above store,
  // which is built from it.
  testsupport::TemporaryFolder folder;
  const std::string store = folder.File("registry.db");
};

TEST_F(Registry, ReadsListingsAndValues) {
  EXPECT_EQ(Status(), "(nil)") << "no status before the first write";
  ASSERT_EQ(WriteText("HKCU\\Control Panel\\Desktop:Wallpaper", "hello"), 0);
  EXPECT_EQ(Status(), "Registry Write Sucessful!");
  const uint32_t number = 0x01020304;
  // The long name of the root reaches the same key as HKCU. The number is stored in the host's
  // byte order, so the lowest byte, 4, is read back first.
  ASSERT_EQ(Write("HKEY_CURRENT_USER\\Control Panel\\Desktop:ScreenSaveActive", std::string(reinterpret_cast<const char*>(&number), 4), REG_DWORD), 0);
  ASSERT_EQ(Write("HKCU\\Control Panel\\Desktop:Pattern", "\x01\x02\x03", REG_BINARY), 0);
  ASSERT_EQ(Write("HKCU\\Control Panel\\Colors", "", 0), 0) << "a key alone";

  Answer names = Read("HKCU\\Control Panel\\Desktop:");
  // A path that ends in a colon lists the key's value names, parted by carriage returns: 9 + 1 +
  // 16 + 1 + 7 = 34. The NUL after them is not counted.
  EXPECT_EQ(names.result, 34);
  EXPECT_EQ(names.bytes.substr(0, 36), std::string("Wallpaper\rScreenSaveActive\rPattern\0#", 36));
  EXPECT_EQ(Read("HKCU\\Control Panel\\Desktop:*anything").bytes.substr(0, 9), "Wallpaper") << "a name beginning with *";
  // Without a colon the subkeys are listed. Colors comes first although Desktop was made earlier,
  // while the values above keep the order in which they were written.
  EXPECT_EQ(Read("HKCU\\Control Panel").bytes.substr(0, 15), std::string("Colors\rDesktop\0", 15));

  Answer text = Read("HKCU\\control panel\\DESKTOP:wallpaper");  // names compare without regard to case
  EXPECT_EQ(text.result, 5);
  EXPECT_EQ(text.bytes.substr(0, 7), std::string("hello\0#", 7));
  Answer dword = Read("HKCU\\Control Panel\\Desktop:ScreenSaveActive");
  EXPECT_EQ(dword.result, 4);
  EXPECT_EQ(dword.bytes.substr(0, 6), std::string("\x04\x03\x02\x01\0#", 6));
  // The three bytes fill the buffer exactly. A value may do without the closing NUL, but a listing
  // may not.
  EXPECT_EQ(Read("HKCU\\Control Panel\\Desktop:Pattern", 3).bytes, "\x01\x02\x03") << "no NUL without room";
  // "<DEFAULT>" in a path names the key's unnamed value.
  ASSERT_EQ(Write("HKCU\\Control Panel\\Desktop:<DEFAULT>", std::string("dflt\0", 5), REG_SZ), 0);
  EXPECT_EQ(Read("HKCU\\Control Panel\\Desktop:<DEFAULT>").result, 4);
  // The data is 6 bytes with its NUL, so a buffer of 5 is refused although the text alone would
  // fit.
  EXPECT_EQ(Read("HKCU\\Control Panel\\Desktop:Wallpaper", 5).result, -1) << "a value that does not fit";
  EXPECT_EQ(Read("HKCU\\Control Panel\\Desktop:Missing").result, -1);
  EXPECT_EQ(Read("HKCU\\Control Panel\\Colors:").result, -1) << "a key without values";
  EXPECT_EQ(Read("HKCU\\Control Panel\\Colors").result, -1) << "a key without subkeys";
  EXPECT_EQ(Read("HKCU\\No Such Key:").result, -1);
}

TEST_F(Registry, StringsWithoutTheirNulAndEmptyStrings) {
  ASSERT_EQ(Write("HKCU\\S:Empty", "", REG_SZ), 0);
  ASSERT_EQ(Write("HKCU\\S:Bare", "abc", REG_SZ), 0);
  // A string ends at its first NUL when read, so only "ab" counts here. The list below loses just
  // its last NUL and reads as 4 of its 5 bytes.
  ASSERT_EQ(Write("HKCU\\S:Inner", std::string("ab\0cd", 5), REG_EXPAND_SZ), 0);
  ASSERT_EQ(Write("HKCU\\S:Multi", std::string("a\0b\0\0", 5), REG_MULTI_SZ), 0);
  EXPECT_EQ(Read("HKCU\\S:Empty").result, 0);
  Answer bare = Read("HKCU\\S:Bare");
  EXPECT_EQ(bare.result, 3);
  EXPECT_EQ(bare.bytes.substr(0, 4), std::string("abc\0", 4));
  EXPECT_EQ(Read("HKCU\\S:Inner").result, 2);
  EXPECT_EQ(Read("HKCU\\S:Multi").result, 4);
}

TEST_F(Registry, PathsAreTakenWithinTheirLengthAndFields) {
  ASSERT_EQ(WriteText("HKCU\\K\\Sub:V", "x"), 0);
  // Only the given length is read: without ":V" the path lists K's subkeys.
  const std::string path = "HKCU\\K:V";
  unsigned char* buffer = test::GuestBytes(std::string(50, '#'));
  // The first 6 characters are "HKCU\K", and its one subkey has a name of 3 letters.
  EXPECT_EQ(int32_t(Call(42, {Long(Guest(path)), Long(6), Long(vm::HostAddress(buffer)), Long(50)})), 3);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), 4), std::string("Sub\0", 4));

  // These are the longest value name and key path that are accepted: 71 characters and 131 + 1 +
  // 131 = 263. The refused cases add one character to each. The key path has two parts because a
  // single name of that length would break the 255 limit.
  const std::string root67(67, 'R'), value71(71, 'v');
  const std::string key263 = std::string(131, 'k') + "\\" + std::string(131, 'k');  // key names stop at 255
  struct Case {
    std::string path;
    const char* status;  // of a write
  };
  // The status tells how far a write came: root, key, then value. Roots must match in case, so
  // "hkcu" fails, although key names ignore case. A NUL within the path is a fault and not its
  // end. The forms ":" and ":*" ask for listings, so they cannot name a value to write.
  const Case refused[] = {
      {std::string("HKCU\\K\0x:V", 10), "Registry Write Could Not Create Key!"},
      {std::string("HK\0U\\K:V", 8), "Registry Write No Root!"},
      {"HKCU", "Registry Write No Root!"},
      {"HKCU:V", "Registry Write No Root!"},
      {"hkcu\\K:V", "Registry Write No Root!"},
      {"HKCUX\\K:V", "Registry Write No Root!"},
      {root67 + "R\\K:V", "Registry Write No Root!"},
      {"HKCU\\" + key263 + "k:V", "Registry Write Could Not Create Key!"},
      {"HKCU\\K:" + value71 + "v", "Registry Write Could Not Set Value!"},
      {"HKCU\\K:*", "Registry Write Could Not Set Value!"},
      {"HKCU\\K:", "Registry Write Could Not Set Value!"},
      {"HKLM\\Software\\New:V", "Registry Write Could Not Create Key!"},
  };
  for (const Case& c : refused) {
    SCOPED_TRACE(c.path.substr(0, 20));
    EXPECT_EQ(WriteText(c.path, "x"), -1);
    EXPECT_EQ(Status(), c.status);
    // Reads and deletes are expected to refuse the same path only where its root or key part is at
    // fault. The value cases got as far as an existing key, and HKLM is refused for writing, not
    // for its form.
    if (std::string(c.status) != "Registry Write Could Not Set Value!" && c.path.find("HKLM") == std::string::npos) {
      EXPECT_EQ(Read(c.path).result, -1);
      EXPECT_EQ(Delete(c.path), -1);
    }
  }
  // A length of 0 has a status of its own, different from a missing root.
  EXPECT_EQ(Write("HKCU\\K:V", "x", REG_SZ, 0), -1);
  EXPECT_EQ(Status(), "Empty Registry Path");

  // The fields' full sizes are taken.
  EXPECT_EQ(WriteText("HKCU\\" + key263 + ":" + value71, "y"), 0);
  EXPECT_EQ(Read("HKCU\\" + key263 + ":" + value71).result, 1);
}

TEST_F(Registry, ReadOnlyRootsAndSeeds) {
  const char version[] = "6.1";
  // Seeding can fill a root that the callbacks may not write. The 4 bytes include the NUL, so the
  // value reads as 3.
  ASSERT_EQ(win::SeedRegistryValue(HKEY_LOCAL_MACHINE, "Software\\Tembrel", "Version", REG_SZ, version, 4), 0);
  EXPECT_EQ(Read("HKLM\\Software\\Tembrel:Version").result, 3);
  EXPECT_EQ(Read("HKEY_LOCAL_MACHINE\\Software").bytes.substr(0, 8), std::string("Tembrel\0", 8));
  EXPECT_EQ(WriteText("HKLM\\Software\\Tembrel:Version", "7"), -1);
  // The key exists, so the write fails at its value. A new key under HKLM fails one step earlier,
  // when the key would be created.
  EXPECT_EQ(Status(), "Registry Write Could Not Set Value!");
  EXPECT_EQ(Delete("HKLM\\Software\\Tembrel:Version"), -1);
  EXPECT_EQ(Delete("HKCC\\Software"), -1);
  // A length of 3 shows that the old "6.1" is still there, since the refused "7" would read as 1.
  EXPECT_EQ(Read("HKLM\\Software\\Tembrel:Version").result, 3);
}

TEST_F(Registry, Deletes) {
  ASSERT_EQ(WriteText("HKCU\\D\\Child:V", "x"), 0);
  ASSERT_EQ(WriteText("HKCU\\D:<DEFAULT>", "default"), 0);
  // A value whose name is literally "<DEFAULT>" is not the default value.
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyA(HKEY_CURRENT_USER, "D", &key), ERROR_SUCCESS);
  // The literal name has to be set directly, because a callback path would turn it into the
  // default value.
  ASSERT_EQ(RegSetValueExA(key, "<DEFAULT>", 0, REG_SZ, reinterpret_cast<const BYTE*>("lit"), 4), ERROR_SUCCESS);
  RegCloseKey(key);

  // This removes the unnamed value. The second attempt must fail and not fall back to the value
  // with the literal name.
  EXPECT_EQ(Delete("HKCU\\D:<DEFAULT>"), 0);
  EXPECT_EQ(Read("HKCU\\D:").bytes.substr(0, 10), std::string("<DEFAULT>\0", 10)) << "the literal name stays";
  EXPECT_EQ(Delete("HKCU\\D:<DEFAULT>"), -1) << "the default value is gone";

  EXPECT_EQ(Delete("HKCU\\D"), -1) << "a key with subkeys stays";
  EXPECT_EQ(Read("HKCU\\D\\Child:V").result, 1);
  EXPECT_EQ(Delete("HKCU\\"), -1) << "an empty key path";
  // The subkey has to go first. D can then be deleted although it still holds a value, so only
  // subkeys keep a key in place.
  EXPECT_EQ(Delete("HKCU\\D\\Child"), 0);
  EXPECT_EQ(Delete("HKCU\\D"), 0);
  EXPECT_EQ(Read("HKCU\\D:").result, -1);
  EXPECT_EQ(Delete("HKCU\\D"), -1);

  // A key made under a key deleted meanwhile fails when it would be made: at its handle's close.
  ASSERT_EQ(WriteText("HKCU\\Gone:V", "x"), 0);
  HKEY gone = nullptr, child = nullptr;
  // This handle stays open while the key is deleted by path, so the calls below work on a key that
  // is no longer there.
  ASSERT_EQ(RegOpenKeyA(HKEY_CURRENT_USER, "Gone", &gone), ERROR_SUCCESS);
  EXPECT_EQ(Delete("HKCU\\Gone"), 0);
  // Creation reports success because the work is put off. Callers learn of the failure from
  // RegCloseKey, so its result matters.
  ASSERT_EQ(RegCreateKeyA(gone, "Child", &child), ERROR_SUCCESS);
  EXPECT_EQ(RegCloseKey(child), ERROR_KEY_DELETED);
  EXPECT_EQ(RegSetValueExA(gone, "V", 0, REG_SZ, reinterpret_cast<const BYTE*>("y"), 2), ERROR_KEY_DELETED);
  RegCloseKey(gone);
}

TEST_F(Registry, ListingsSkipLongNamesAndNeverSplitOne) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyA(HKEY_CURRENT_USER, "L", &key), ERROR_SUCCESS);
  // The 300-character name is left out of the listing but must not end it: "second" and "third"
  // still follow. Direct calls are needed, since a callback path takes at most 71 characters for a
  // value's name.
  for (const std::string& name : {std::string("first"), std::string(300, 'n'), std::string("second"), std::string("third")})
    ASSERT_EQ(RegSetValueExA(key, name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>("\0\0\0\0"), 4), ERROR_SUCCESS);
  RegCloseKey(key);
  EXPECT_EQ(Read("HKCU\\L:").bytes.substr(0, 19), std::string("first\rsecond\rthird\0", 19));
  // Room for "first\rsecond" and its closing NUL, not for a part of "third".
  Answer cut = Read("HKCU\\L:", 16);
  // "first", a separator and "second" make 12 bytes, and the NUL is the 13th. Adding "third" would
  // need 18 before the NUL, so the last 3 of the 16 bytes stay '#'.
  EXPECT_EQ(cut.result, 12);
  EXPECT_EQ(cut.bytes, std::string("first\rsecond\0###", 16));
  // The 5 letters alone would fit, but a listing also needs room for its NUL.
  EXPECT_EQ(Read("HKCU\\L:", 5).result, -1) << "not even the first name fits";
}

TEST_F(Registry, TheStoreFileIsPrivateSharedAndSurvivesAKilledWriter) {
  ASSERT_EQ(WriteText("HKCU\\P:Mine", "1"), 0);
  struct stat info {};
  ASSERT_EQ(stat(store.c_str(), &info), 0);
  // The mask drops the file type bits. What remains lets the owner read and write and gives others
  // nothing.
  EXPECT_EQ(info.st_mode & 0777, 0600u);

  // Another process writes; this one reads it. (A store connection is never carried across a fork.)
  win::ResetRegistry();
  pid_t writer = fork();
  if (writer == 0) {
    const char value[] = "theirs";
    HKEY key = nullptr;
    // The key is not closed before the process ends, so the value must be in the store once
    // RegSetValueExA has returned. The 7 bytes are six letters and a NUL.
    const bool ok = RegCreateKeyA(HKEY_CURRENT_USER, "P", &key) == ERROR_SUCCESS &&
                    RegSetValueExA(key, "Theirs", 0, REG_SZ, reinterpret_cast<const BYTE*>(value), 7) == ERROR_SUCCESS;
    // _exit skips the test framework and destructors, which in the child's copy could otherwise
    // remove the parent's temporary folder.
    _exit(ok ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(writer, &status, 0), writer);
  ASSERT_EQ(status, 0);
  EXPECT_EQ(Read("HKCU\\P:Theirs").result, 6);
  win::ResetRegistry();

  // A writer killed in the middle of its writes leaves every finished write and a readable store.
  writer = fork();
  if (writer == 0) {
    HKEY key = nullptr;
    if (RegCreateKeyA(HKEY_CURRENT_USER, "Busy", &key) != ERROR_SUCCESS) _exit(1);
    // The loop has no end, so the kill is certain to find the writer at work.
    for (uint32_t i = 0;; ++i)
      RegSetValueExA(key, ("V" + std::to_string(i)).c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&i), 4);
  }
  // Gives the writer time to finish at least V0, which the checks below rely on.
  usleep(300000);
  kill(writer, SIGKILL);
  // Waiting makes sure that the writer is gone before the store is read, and leaves no zombie.
  waitpid(writer, &status, 0);
  Answer listed = Read("HKCU\\Busy:", 100000);
  EXPECT_GT(listed.result, 0);
  // How many values were finished varies from run to run, so only the start of the listing is
  // fixed.
  EXPECT_EQ(listed.bytes.substr(0, 3), "V0\r");
  EXPECT_EQ(Read("HKCU\\P:Mine").result, 1);
  // The store must also accept new writes, so the killed process may not leave it locked.
  EXPECT_EQ(WriteText("HKCU\\P:After", "ok"), 0);
}

TEST_F(Registry, ADamagedStoreFailsEveryCallAndIsLeftAsItWas) {
  const std::string damage(4096, 'Z');
  // The damage is in place before the test's first callback, so the registry meets it when it
  // opens the store.
  folder.Write("registry.db", damage);
  // Recording has to start before the calls, or the line searched for below would be missed.
  win::RecordDebugOutput(true);
  EXPECT_EQ(Read("HKCU\\A:B").result, -1);
  EXPECT_EQ(WriteText("HKCU\\A:B", "x"), -1);
  // The root is resolved without the store, so the damage shows up when the key is to be created.
  EXPECT_EQ(Status(), "Registry Write Could Not Create Key!");
  EXPECT_EQ(Delete("HKCU\\A"), -1);
  // The file must be byte for byte the same, which rules out a silent repair or a fresh store in
  // its place.
  EXPECT_EQ(folder.Read("registry.db"), damage);
  bool traced = false;
  for (const std::string& line : win::RecordedDebugOutput()) traced |= line.find("registry store") != std::string::npos;
  EXPECT_TRUE(traced) << "the reason goes to the debug output";
}

}  // namespace
