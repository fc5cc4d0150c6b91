// The object code's HTTP transfer against loopback servers of the test's own (plain and TLS with an
// authority made at test time): headers only, the overflow rule and its early stop, a fresh handle per
// transfer, nothing on standard output, and the refusals that keep the transfer to http and https.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "guest/GuestPtr.h"
#include "macshim/memory/Arena.h"
#include "services/http_transfers.h"
#include "services/layer_reset.h"
#include "services/loopback_servers.h"
#include "services/network_settings.h"
#include "support/temporary_folder.h"
#include "win/debug_output.h"

namespace {

using servicetest::ChildServer;

class HttpTransfer : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder = new testsupport::TemporaryFolder;
    haveCertificates = servicetest::MakeTestCertificates(folder->path().string(), &certificateTrouble);
    plain = new ChildServer("http_server.py", {"--log", folder->File("plain.log")});
    if (haveCertificates)
      secure = new ChildServer("http_server.py", {"--log", folder->File("secure.log"), "--cert",
                                                  folder->File("server.pem"), "--key", folder->File("server.key")});
  }
  static void TearDownTestSuite() {
    delete secure;
    delete plain;
    delete folder;
    secure = plain = nullptr;
    folder = nullptr;
  }
  void SetUp() override {
    ASSERT_NE(plain->port(), 0) << plain->why();
    services::ResetLayer();
    win::ClearRecordedDebugOutput();
    win::RecordDebugOutput(true);
  }
  void TearDown() override {
    win::RecordDebugOutput(false);
    services::SetNetworkSettingsFile("");
    services::ResetLayer();
    for (char* text : texts) macshim::ArenaFree(text);
  }

  std::string Url(const std::string& path, bool tls = false) const {
    return (tls ? "https://127.0.0.1:" + std::to_string(secure->port()) : "http://127.0.0.1:" + std::to_string(plain->port())) +
           path;
  }
  // A text option's value: the guest address of a copy in the arena, as the object code passes it.
  uint32_t Text(const std::string& text) {
    texts.push_back(macshim::ArenaCopyText(text.c_str()));
    return GuestAddress(texts.back());
  }
  void UseSettings(const std::string& lines) {
    folder->Write("settings.ini", lines);
    services::SetNetworkSettingsFile(folder->File("settings.ini").c_str());
  }
  static std::string Traces() {
    std::string all;
    for (const std::string& line : win::RecordedDebugOutput()) all += line;
    return all;
  }
  static std::string Expected(size_t n) {
    std::string bytes(n, 0);
    for (size_t i = 0; i < n; ++i) bytes[i] = char(i % 251);
    return bytes;
  }

  static inline testsupport::TemporaryFolder* folder = nullptr;
  static inline bool haveCertificates = false;
  static inline std::string certificateTrouble;
  static inline ChildServer* plain = nullptr;
  static inline ChildServer* secure = nullptr;
  std::vector<char*> texts;
  std::vector<uint8_t> buffer = std::vector<uint8_t>(20000, 0xEE);
};

TEST_F(HttpTransfer, HeaderOnlyStoresTheHeadersAndTheNextTransferStartsAfresh) {
  SetCurlOption(10002, Text(Url("/hello")));
  SetCurlOption(44, 1);
  const int32_t n = PerformCurlTransfer(buffer.data(), 4096);
  ASSERT_GT(n, 0);
  const std::string stored(reinterpret_cast<char*>(buffer.data()), size_t(n));
  EXPECT_EQ(stored.rfind("HTTP/1.", 0), 0u) << stored;
  EXPECT_NE(stored.find("Content-Length: 12"), std::string::npos);
  EXPECT_EQ(stored.find("hello world"), std::string::npos);
  EXPECT_NE(Traces().find("HTTP transfer: 0 (No error), HTTP status 200"), std::string::npos) << Traces();

  // No option since: nothing to do.
  EXPECT_EQ(PerformCurlTransfer(buffer.data(), 4096), 0);
  // A fresh handle: option 44 does not linger.
  SetCurlOption(10002, Text(Url("/hello")));
  EXPECT_EQ(PerformCurlTransfer(buffer.data(), 4096), 12);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer.data()), 12), "hello world\n");
}

TEST_F(HttpTransfer, NoBodyZeroFillsTheBufferAndWritesNothingToStandardOutput) {
  const std::string out = folder->File("stdout.txt");
  fflush(stdout);
  const int saved = dup(1);
  const int file = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  dup2(file, 1);
  SetCurlOption(10002, Text(Url("/bytes/3000")));
  SetCurlOption(44, 0);
  const int32_t n = PerformCurlTransfer(buffer.data(), 4096);
  fflush(stdout);
  dup2(saved, 1);
  close(saved);
  close(file);
  EXPECT_EQ(n, 3000);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer.data()), 3000), Expected(3000));
  EXPECT_EQ(folder->Read("stdout.txt"), "");
}

TEST_F(HttpTransfer, AnOverflowReturnsTheStoredCountNegatedAndStopsTheTransfer) {
  SetCurlOption(10002, Text(Url("/bytes/10000")));
  const int32_t n = PerformCurlTransfer(buffer.data(), 4096);
  ASSERT_LT(n, 0);
  EXPECT_LE(-n, 4096);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer.data()), size_t(-n)), Expected(size_t(-n)));
  EXPECT_EQ(buffer[size_t(-n)], 0xEE);  // nothing past the stored bytes
  // The server saw the connection go before it could send everything.
  const std::string log = servicetest::WaitForFileText(folder->File("plain.log"), "bytes 10000 ", 5);
  EXPECT_NE(log.find("bytes 10000 dropped after"), std::string::npos) << log;
  EXPECT_EQ(PerformCurlTransfer(buffer.data(), 4096), 0);

  // The console's test keeps the same rule with a handle of its own.
  const int32_t m = TestCurlDownload(Url("/bytes/3000").c_str(), buffer.data(), 1000);
  EXPECT_LT(m, 0);
  EXPECT_LE(-m, 1000);
  EXPECT_EQ(TestCurlDownload(Url("/hello").c_str(), buffer.data(), 100), 12);
}

TEST_F(HttpTransfer, OptionsOutsideTheListAndOtherProtocolsAreRefused) {
  // Function, list and debug options never reach libcurl; nothing is configured by them.
  for (int32_t option : {20011, 10023, 10001, 41, 10318, 40000 + 291}) SetCurlOption(option, 0x1000);
  EXPECT_EQ(PerformCurlTransfer(buffer.data(), 4096), 0);
  for (const char* refused : {"option 20011 refused", "option 10023 refused", "option 41 refused", "option 10318 refused"})
    EXPECT_NE(Traces().find(refused), std::string::npos) << refused;

  // A redirect to a local file is not followed.
  SetCurlOption(10002, Text(Url("/redirect?to=file:///etc/passwd")));
  SetCurlOption(52, 1);
  const int32_t n = PerformCurlTransfer(buffer.data(), 4096);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer.data()), size_t(std::max(n, 0))).find("root:"), std::string::npos);
  EXPECT_NE(Traces().find("HTTP transfer: 1 ("), std::string::npos) << Traces();  // unsupported protocol
  // Nor is a file URL given directly.
  SetCurlOption(10002, Text("file:///etc/passwd"));
  EXPECT_EQ(PerformCurlTransfer(buffer.data(), 4096), 0);

  // A 64-bit option takes the 32-bit value widened: a 100-byte limit stops a 3,000-byte body.
  win::ClearRecordedDebugOutput();
  SetCurlOption(10002, Text(Url("/bytes/3000")));
  SetCurlOption(30117, 100);
  EXPECT_EQ(PerformCurlTransfer(buffer.data(), 4096), 0);
  EXPECT_NE(Traces().find("HTTP transfer: 63 ("), std::string::npos) << Traces();  // maximum file size exceeded

  // Credentials are never traced.
  win::ClearRecordedDebugOutput();
  SetCurlOption(10002, Text(Url("/hello")));
  SetCurlOption(10005, Text("someone:SecretWord42"));
  EXPECT_EQ(PerformCurlTransfer(buffer.data(), 4096), 12);
  EXPECT_EQ(Traces().find("SecretWord42"), std::string::npos);
}

TEST_F(HttpTransfer, TlsPeersAreVerifiedAgainstTheSystemAndTheSettingsAuthority) {
  if (!haveCertificates) GTEST_SKIP() << certificateTrouble;
  ASSERT_NE(secure->port(), 0) << secure->why();
  // Without the test's authority the server cannot be verified, and the object code cannot turn that off.
  SetCurlOption(64, 0);
  SetCurlOption(81, 0);
  SetCurlOption(10002, Text(Url("/hello", true)));
  EXPECT_EQ(PerformCurlTransfer(buffer.data(), 4096), 0);
  EXPECT_NE(Traces().find("option 64 refused"), std::string::npos);
  EXPECT_NE(Traces().find("HTTP transfer: 60 ("), std::string::npos) << Traces();  // peer certificate

  UseSettings("[NETWORK]\nCAFile=" + folder->File("ca.pem") + "\n");
  SetCurlOption(10002, Text(Url("/hello", true)));
  EXPECT_EQ(PerformCurlTransfer(buffer.data(), 4096), 12);

  // The settings may let the object code skip verification.
  UseSettings("[NETWORK]\nAllowInsecureTLS=1\n");
  SetCurlOption(64, 0);
  SetCurlOption(81, 0);
  SetCurlOption(10002, Text(Url("/hello", true)));
  EXPECT_EQ(PerformCurlTransfer(buffer.data(), 4096), 12);
}

}  // namespace
