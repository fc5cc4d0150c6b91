// Mail through the engine against an aiosmtpd server of the test's own on 127.0.0.1 (STARTTLS with an
// authority made at test time, AUTH only after TLS): the engine's calls in order, authentication and
// its secrecy, the envelope and headers, refusals, attachments and the failure text.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "see32/smtp_engine.h"
#include "services/layer_reset.h"
#include "services/loopback_servers.h"
#include "services/network_settings.h"
#include "services/smtp_mail.h"
#include "support/temporary_folder.h"
#include "win/debug_output.h"

namespace {

using servicetest::ChildServer;

constexpr char kUser[] = "tester";
constexpr char kPassword[] = "Pw-7f3e9c1d";

// A loopback port that nothing listens on.
int ClosedPort() {
  const int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address);
  socklen_t length = sizeof address;
  getsockname(s, reinterpret_cast<sockaddr*>(&address), &length);
  close(s);
  return ntohs(address.sin_port);
}

class SmtpMail : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder = new testsupport::TemporaryFolder;
    std::string why;
    if (!servicetest::MakeTestCertificates(folder->path().string(), &why)) return;
    server = new ChildServer("smtp_server.py", {"--folder", folder->path().string(), "--cert", folder->File("server.pem"),
                                                "--key", folder->File("server.key"), "--user", kUser, "--password",
                                                kPassword});
  }
  static void TearDownTestSuite() {
    delete server;
    delete folder;
    server = nullptr;
    folder = nullptr;
  }
  void SetUp() override {
    ASSERT_TRUE(server) << "openssl could not make the test certificates";
    ASSERT_NE(server->port(), 0) << server->why();
    services::ResetLayer();
    folder->Write("settings.ini", "[NETWORK]\nCAFile=" + folder->File("ca.pem") + "\n");
    services::SetNetworkSettingsFile(folder->File("settings.ini").c_str());
    win::ClearRecordedDebugOutput();
    win::RecordDebugOutput(true);
    SmtpEngineRecordCalls(true);
  }
  void TearDown() override {
    SmtpEngineRecordCalls(false);
    win::RecordDebugOutput(false);
    services::SetNetworkSettingsFile("");
    services::ResetLayer();
  }

  // A send with the defaults of a plain message; each test changes what it is about.
  struct Mail {
    std::string server = "127.0.0.1", sender = "from@example.test", replyTo, user, password;
    int32_t authentication = 0, port = 0;
    std::string to = "to@example.test", cc, bcc, subject = "Hello", message = "Body\r", attachments;
  };
  int32_t Send(const Mail& m) {
    return SendSmtpMail(m.server.c_str(), m.sender.c_str(), m.replyTo.c_str(), m.user.c_str(), m.password.c_str(),
                        m.authentication, m.port ? m.port : server->port(), m.to.c_str(), m.cc.c_str(), m.bcc.c_str(),
                        m.subject.c_str(), m.message.c_str(), 0, m.attachments.c_str());
  }
  // The files of the n-th message the server took (counted over the whole suite).
  std::string Delivered(const std::string& suffix) {
    return servicetest::WaitForFileText(folder->File("mail-" + std::to_string(delivered) + suffix), "", 0);
  }
  // The next message; false when none came. The server writes a message's files before it answers the
  // end of its data, so a send that returned has left them or none.
  bool NextDelivery() {
    const std::string next = folder->File("mail-" + std::to_string(delivered + 1) + ".env");
    if (servicetest::WaitForFileText(next, "tls ", 0).empty()) return false;
    ++delivered;
    return true;
  }
  static std::string Traces() {
    std::string all;
    for (const std::string& line : win::RecordedDebugOutput()) all += line;
    return all;
  }
  static std::string ErrorText() {
    const unsigned char* text = GetSmtpErrorText();
    return std::string(reinterpret_cast<const char*>(text + 1), text[0]);
  }

  static inline testsupport::TemporaryFolder* folder = nullptr;
  static inline ChildServer* server = nullptr;
  static inline int delivered = 0;
};

TEST_F(SmtpMail, WithoutCredentialsNoAuthenticationIsAskedOrSet) {
  EXPECT_EQ(Send(Mail{}), 0);
  ASSERT_TRUE(NextDelivery());
  EXPECT_NE(Delivered(".env").find("auth none"), std::string::npos) << Delivered(".env");
  const std::vector<std::string> expected = {"Attach",  "SetInteger 91 0", "SetInteger 15 " + std::to_string(server->port()),
                                             "Connect", "SendMail",        "Close",
                                             "Release"};
  std::vector<std::string> calls = SmtpEngineRecordedCalls();
  // The CA file of the settings is handed over first.
  ASSERT_FALSE(calls.empty());
  ASSERT_EQ(calls[1], "SetString 90");
  calls.erase(calls.begin() + 1);
  EXPECT_EQ(calls, expected);
  EXPECT_EQ(Traces(), "Email sent!\r\n");
  EXPECT_EQ(ErrorText(), "");

  // Port 0 is 25.
  SmtpEngineRecordCalls(true);
  Mail m;
  m.port = 0;
  SendSmtpMail(m.server.c_str(), m.sender.c_str(), "", "", "", 0, 0, m.to.c_str(), "", "", "s", "b", 0, "");
  const auto& calls25 = SmtpEngineRecordedCalls();
  EXPECT_NE(std::find(calls25.begin(), calls25.end(), "SetInteger 15 25"), calls25.end());
}

TEST_F(SmtpMail, CredentialsAuthenticateOverTlsAndThePasswordIsNeverTraced) {
  Mail m;
  m.user = kUser;
  m.password = kPassword;
  m.authentication = 4;
  EXPECT_EQ(Send(m), 0) << Traces();
  ASSERT_TRUE(NextDelivery());
  EXPECT_NE(Delivered(".env").find(std::string("auth ") + kUser), std::string::npos) << Delivered(".env");
  EXPECT_NE(Delivered(".env").find("tls yes"), std::string::npos);
  const auto& calls = SmtpEngineRecordedCalls();
  for (const char* call : {"SetString 58", "SetString 57", "SetInteger 29 1", "SetInteger 62 4"})
    EXPECT_NE(std::find(calls.begin(), calls.end(), call), calls.end()) << call;

  // A wrong password: the login is refused at connect and described.
  win::ClearRecordedDebugOutput();
  m.password = "wrong-" + std::string(kPassword);
  EXPECT_EQ(Send(m), kSmtpLoginRefused);
  EXPECT_NE(Traces().find("Connect failed (-15)"), std::string::npos) << Traces();
  EXPECT_NE(ErrorText().find("refused the user name or password"), std::string::npos) << ErrorText();
  EXPECT_EQ(Traces().find(kPassword), std::string::npos);
  EXPECT_EQ(ErrorText().find(kPassword), std::string::npos);
}

TEST_F(SmtpMail, RecipientsHeadersBodyAndAttachmentsArriveAsSent) {
  std::string bytes;
  for (int i = 0; i < 5000; ++i) bytes += char((i * 7 + i / 256) & 0xFF);
  folder->Write("data.bin", bytes);
  Mail m;
  m.to = "a@example.test; B Person <b@example.test>";
  m.cc = "c@example.test";
  m.bcc = "hidden@example.test,";
  m.replyTo = "reply@example.test";
  m.subject = "Caf\xE9 au lait";
  m.message = "line one\rline two\nline three\r\n";
  m.attachments = folder->File("data.bin");
  EXPECT_EQ(Send(m), 0) << Traces();
  ASSERT_TRUE(NextDelivery());
  const std::string envelope = Delivered(".env"), message = Delivered(".eml");
  for (const char* rcpt : {"rcpt a@example.test", "rcpt b@example.test", "rcpt c@example.test", "rcpt hidden@example.test"})
    EXPECT_NE(envelope.find(rcpt), std::string::npos) << rcpt << "\n" << envelope;
  EXPECT_EQ(message.find("hidden@example.test"), std::string::npos);  // bcc only in the envelope
  EXPECT_NE(message.find("To: a@example.test, B Person <b@example.test>\r\n"), std::string::npos) << message;
  EXPECT_NE(message.find("Cc: c@example.test\r\n"), std::string::npos);
  EXPECT_NE(message.find("Reply-To: reply@example.test\r\n"), std::string::npos);
  EXPECT_NE(message.find("Subject: =?windows-1252?B?Q2Fm6SBhdSBsYWl0?=\r\n"), std::string::npos) << message;
  EXPECT_NE(message.find("line one\r\nline two\r\nline three\r\n"), std::string::npos);
  EXPECT_EQ(Delivered(".part-data.bin"), bytes);
}

TEST_F(SmtpMail, RefusalsReturnTheEngineCodeAndDescribeIt) {
  // A recipient the server refuses.
  Mail m;
  m.to = "refused@example.test";
  EXPECT_EQ(Send(m), kSmtpRecipientRefused);
  EXPECT_NE(Traces().find("email NOT sent (-17)"), std::string::npos) << Traces();
  EXPECT_NE(ErrorText().find("refused a recipient"), std::string::npos) << ErrorText();
  EXPECT_LE(ErrorText().size(), 100u);
  // A success empties the text again.
  EXPECT_EQ(Send(Mail{}), 0);
  ASSERT_TRUE(NextDelivery());
  EXPECT_EQ(ErrorText(), "");

  // Line breaks in a header field never reach the server.
  for (auto change : {+[](Mail& x) { x.subject = "Hi\r\nBcc: victim@example.test"; },
                      +[](Mail& x) { x.to = "a@example.test\r\nRCPT TO:<b@example.test>"; },
                      +[](Mail& x) { x.sender = "a@example.test\n"; }}) {
    Mail bad;
    change(bad);
    EXPECT_EQ(Send(bad), kSmtpLineBreakInField);
    EXPECT_FALSE(ErrorText().empty());
  }
  // Parameters the engine refuses end the send before any connection, the engine released.
  win::ClearRecordedDebugOutput();
  Mail badUser;
  badUser.user = "someone\r\nAUTH";
  EXPECT_EQ(Send(badUser), kSmtpBadParameter);
  Mail longPassword;
  longPassword.user = kUser;
  longPassword.password = std::string(300, 'p');
  EXPECT_EQ(Send(longPassword), kSmtpBadParameter);
  EXPECT_EQ(Traces(), "Cannot set USER (-4)\r\nCannot set SECRET (-4)\r\n");
  EXPECT_EQ(SmtpEngineRecordedCalls().back(), "Release");
  EXPECT_FALSE(ErrorText().empty());

  // An attachment that is not a regular file.
  Mail withDirectory;
  withDirectory.attachments = folder->path().string();
  EXPECT_EQ(Send(withDirectory), kSmtpAttachmentUnreadable);
  EXPECT_FALSE(NextDelivery());

  // A closed port: the connect code and its text.
  win::ClearRecordedDebugOutput();
  Mail closed;
  closed.port = ClosedPort();
  EXPECT_EQ(Send(closed), kSmtpCannotConnect);
  EXPECT_NE(Traces().find("Connect failed (-12)"), std::string::npos) << Traces();
  EXPECT_NE(ErrorText().find("Cannot connect"), std::string::npos) << ErrorText();
}

TEST_F(SmtpMail, TheConsoleTestTakesItsSettingsFromTheEnvironment) {
  const std::string port = std::to_string(server->port());
  setenv("TEMBREL_MAIL_TEST_SERVER", "127.0.0.1", 1);
  setenv("TEMBREL_MAIL_TEST_PORT", port.c_str(), 1);
  setenv("TEMBREL_MAIL_TEST_SENDER", "console@example.test", 1);
  setenv("TEMBREL_MAIL_TEST_RECIPIENT", "admin@example.test", 1);
  setenv("TEMBREL_MAIL_TEST_USER", kUser, 1);
  setenv("TEMBREL_MAIL_TEST_PASSWORD", kPassword, 1);
  TestSendMail();
  for (const char* name : {"SERVER", "PORT", "SENDER", "RECIPIENT", "USER", "PASSWORD"})
    unsetenv((std::string("TEMBREL_MAIL_TEST_") + name).c_str());
  EXPECT_EQ(Traces(), "Email sent!\r\n");
  ASSERT_TRUE(NextDelivery());
  EXPECT_NE(Delivered(".eml").find("Subject: SEE Test 2\r\n"), std::string::npos);
  EXPECT_NE(Delivered(".env").find("rcpt admin@example.test"), std::string::npos);
  EXPECT_NE(Delivered(".env").find(std::string("auth ") + kUser), std::string::npos);

  // Without a server in the environment the test says what it needs.
  win::ClearRecordedDebugOutput();
  TestSendMail();
  EXPECT_NE(Traces().find("TEMBREL_MAIL_TEST_SERVER"), std::string::npos);
}

}  // namespace
