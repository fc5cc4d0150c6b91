// Mail through the SMTP engine: the engine's calls in their fixed order (attach, parameters, connect,
// send, close, release), each failure traced and described in SmtpErrorText for the object code.
#include "services/smtp_mail.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "see32/smtp_engine.h"
#include "services/host_utilities.h"
#include "services/network_settings.h"

namespace {

// Static: the object code reads it. A length byte, then at most 100 characters.
unsigned char SmtpErrorText[1 + 100 + 1];
// Counted from index 1, this stays within the 100 characters that GetSmtpErrorText looks at.
constexpr int32_t kEngineTextSize = 98;

// Holds borrowed pointers only, so the strings must last until the send returns. A null or empty
// user or password is not passed to the engine; authentication 0 leaves the mode alone and port 0
// means 25.
struct MailRequest {
  const char* server;
  const char* sender;
  const char* replyTo;
  const char* user;
  const char* password;
  int32_t authentication;
  int32_t port;
  const char* to;
  const char* cc;
  const char* bcc;
  const char* subject;
  const char* message;
  const char* attachments;
};

// Writes after the length byte, which GetSmtpErrorText fills in when the text is asked for.
void FillErrorText(int32_t code) {
  SmtpEngineErrorText(0, code, reinterpret_cast<char*>(SmtpErrorText + 1), kEngineTextSize);
}

// A parameter the engine refused ends the send: traced, described, and the engine released.
int32_t ParameterRefused(const char* which, int32_t code) {
  DebugTrace("Cannot set %s (%d)", which, code);
  FillErrorText(code);
  // The connection is not open yet at this point, so there is a release but no close.
  SmtpEngineRelease();
  return code;
}

bool NonEmpty(const char* text) { return text && *text; }

// One session with the engine (the console's test names the engine a little differently when it cannot
// be attached).
int32_t SendThroughEngine(const MailRequest& mail, bool consoleTest) {
  // Clears the text of the previous send, so a success leaves it empty. A failed attach leaves it
  // empty too, as that path only traces.
  std::memset(SmtpErrorText, 0, sizeof SmtpErrorText);
  int32_t code = SmtpEngineAttach(1);
  if (code < 0) {
    DebugTrace(consoleTest ? "Cannot attach SEE (%d)" : "Cannot attach SEE DLL (%d)", code);
    return code;
  }
  const std::string caFile = services::NetworkSettingText("NETWORK", "CAFile");
  if (!caFile.empty()) SmtpEngineSetString(0, kSmtpCaFile, caFile.c_str());
  SmtpEngineSetInteger(0, kSmtpAllowCleartextAuth, services::NetworkSettingNumber("MAIL", "AllowCleartextAuth", 0));

  if (NonEmpty(mail.user)) {
    code = SmtpEngineSetString(0, kSmtpUserName, mail.user);
    if (code < 0) return ParameterRefused("USER", code);
    // A user name alone turns authentication on; a password alone does not.
    SmtpEngineSetInteger(0, kSmtpAuthenticate, 1);
  }
  if (NonEmpty(mail.password)) {
    code = SmtpEngineSetString(0, kSmtpPassword, mail.password);
    if (code < 0) return ParameterRefused("SECRET", code);
  }
  // A nonzero mode turns authentication on even without a user name.
  if (mail.authentication != 0) {
    SmtpEngineSetInteger(0, kSmtpAuthenticate, 1);
    SmtpEngineSetInteger(0, kSmtpAuthenticationMode, mail.authentication);
  }
  SmtpEngineSetInteger(0, kSmtpPort, mail.port != 0 ? mail.port : 25);

  // The settings above are all made before this call. A close follows only a connect that
  // succeeded, whether or not the mail was sent, while the release below serves both outcomes.
  code = SmtpEngineConnect(0, mail.server, mail.sender, mail.replyTo);
  if (code < 0) {
    DebugTrace("Connect failed (%d)", code);
    FillErrorText(code);
  } else {
    code = SmtpEngineSendMail(0, mail.to, mail.cc, mail.bcc, mail.subject, mail.message, mail.attachments);
    if (code < 0) {
      DebugTrace("email NOT sent (%d)", code);
      FillErrorText(code);
    } else {
      DebugTrace("Email sent!");
      // Results of zero or more all become 0, so the caller sees 0 for sent and a negative code
      // for a failure.
      code = 0;
    }
    SmtpEngineClose(0);
  }
  SmtpEngineRelease();
  return code;
}

// The fallback replaces only a variable that is not set. One set to nothing comes back empty: an
// empty test port becomes 0 through atoi, and the send then uses 25 instead of 2525.
const char* Environment(const char* name, const char* fallback = "") {
  const char* value = std::getenv(name);
  return value ? value : fallback;
}

}  // namespace

namespace services {
void ResetSmtpMail() {
  std::memset(SmtpErrorText, 0, sizeof SmtpErrorText);
  SmtpEngineRelease();
}
}  // namespace services

int32_t SendSmtpMail(const char* server, const char* sender, const char* replyTo, const char* user,
                     const char* password, int32_t authentication, int32_t port, const char* to, const char* cc,
                     const char* bcc, const char* subject, const char* message, uint32_t,
                     const char* attachments) {
  // The values are matched to the fields by position, so this order must follow MailRequest. The
  // unnamed parameter before the attachments is ignored.
  const MailRequest mail = {server, sender, replyTo, user, password, authentication, port,
                            to,     cc,     bcc,     subject, message, attachments};
  return SendThroughEngine(mail, false);
}

const unsigned char* GetSmtpErrorText() {
  // The length is measured anew on each call and is 0 after a successful send. The answer points
  // at static storage, which the next send overwrites.
  const size_t length = strnlen(reinterpret_cast<const char*>(SmtpErrorText + 1), 100);
  SmtpErrorText[0] = static_cast<unsigned char>(length);
  return SmtpErrorText;
}

void TestSendMail() {
  const char* server = Environment("TEMBREL_MAIL_TEST_SERVER");
  if (!*server) {
    DebugTrace("Mail test: no relay server (set TEMBREL_MAIL_TEST_SERVER and the other TEMBREL_MAIL_TEST_ variables)");
    return;
  }
  const MailRequest mail = {server,
                            Environment("TEMBREL_MAIL_TEST_SENDER"),
                            "",
                            Environment("TEMBREL_MAIL_TEST_USER"),
                            Environment("TEMBREL_MAIL_TEST_PASSWORD"),
                            kSmtpAuthStrongest,
                            std::atoi(Environment("TEMBREL_MAIL_TEST_PORT", "2525")),
                            Environment("TEMBREL_MAIL_TEST_RECIPIENT"),
                            "",
                            "",
                            "SEE Test 2",
                            "This is a test message from the Tembrel console.\r",
                            ""};
  // The result is dropped; the outcome shows in the trace, and a refused parameter, connect or
  // send also leaves its text in SmtpErrorText.
  SendThroughEngine(mail, true);
}
