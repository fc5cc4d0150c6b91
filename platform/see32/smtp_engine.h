// The SMTP engine stand-in: the eight calls the host's mail service makes, over libcurl's smtp and smtps.
// One session (number 0) is attached at a time; it holds the parameters, the connection's addresses and
// the password, which it wipes at release and never traces.
//
// Parameters (SmtpEngineSetString / SmtpEngineSetInteger):
//   15 port (465: TLS from the start; any other: STARTTLS when the server offers it, verified)
//   29 authenticate (1: log in with the user name and password)
//   57 password, 58 user name
//   62 authentication: 1 LOGIN, 2 PLAIN, 3 CRAM-MD5, 4 the strongest the server offers
//   90 a CA file trusted besides the system's authorities (text)
//   91 allow credentials over a connection without TLS to a server that is not a loopback one (1)
// Connect (server, sender, reply-to): the reply-to address may be empty (none).
// Send (to, cc, bcc, subject, message, attachments): addresses are split at commas or semicolons,
// attachment paths at semicolons; bcc addresses go only into the envelope. A CR or LF in an address or
// the subject is refused; a subject with other than ASCII is encoded; the message's lone CR and LF line
// ends become CR LF; attachments are regular files under 25 MB.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// The engine's failure codes and their texts.
#define SMTP_ENGINE_CODES(X)                                                                     \
  X(kSmtpNotAttached, -1, "The mail engine is not attached")                                   \
  X(kSmtpAlreadyAttached, -2, "The mail engine is already attached")                           \
  X(kSmtpBadSession, -3, "No such mail session")                                               \
  X(kSmtpBadParameter, -4, "Unknown parameter or value")                                       \
  X(kSmtpNoMemory, -5, "Out of memory")                                                        \
  X(kSmtpLineBreakInField, -6, "An address or the subject holds a line break")                 \
  X(kSmtpNoServer, -7, "No mail server given")                                                 \
  X(kSmtpNoSender, -8, "No sender address given")                                              \
  X(kSmtpNoRecipient, -9, "No recipient address given")                                        \
  X(kSmtpNotConnected, -10, "Not connected to a mail server")                                  \
  X(kSmtpCannotResolve, -11, "The mail server's name cannot be resolved")                      \
  X(kSmtpCannotConnect, -12, "Cannot connect to the mail server")                              \
  X(kSmtpTlsFailed, -13, "The secure connection to the mail server failed")                    \
  X(kSmtpTlsRequired, -14, "The mail server offers no secure connection for the credentials") \
  X(kSmtpLoginRefused, -15, "The mail server refused the user name or password")               \
  X(kSmtpSenderRefused, -16, "The mail server refused the sender")                             \
  X(kSmtpRecipientRefused, -17, "The mail server refused a recipient")                         \
  X(kSmtpMessageRefused, -18, "The mail server refused the message")                           \
  X(kSmtpAttachmentUnreadable, -19, "An attachment is not a readable regular file")            \
  X(kSmtpAttachmentTooLarge, -20, "An attachment is 25 MB or larger")                          \
  X(kSmtpTimedOut, -21, "The mail server did not answer in time")                              \
  X(kSmtpProtocolError, -22, "The mail server's answer was not understood")

enum SmtpEngineCode : int32_t {
#define SMTP_ENGINE_CODE_ENUM(name, value, text) name = value,
  SMTP_ENGINE_CODES(SMTP_ENGINE_CODE_ENUM)
#undef SMTP_ENGINE_CODE_ENUM
};

enum SmtpEngineParameter : int32_t {
  kSmtpPort = 15,
  kSmtpAuthenticate = 29,
  kSmtpPassword = 57,
  kSmtpUserName = 58,
  kSmtpAuthenticationMode = 62,
  kSmtpCaFile = 90,
  kSmtpAllowCleartextAuth = 91,
};

enum SmtpAuthenticationMode : int32_t {
  kSmtpAuthLogin = 1,
  kSmtpAuthPlain = 2,
  kSmtpAuthCramMd5 = 3,
  kSmtpAuthStrongest = 4,
};

constexpr int64_t kSmtpLargestAttachment = 25 * 1024 * 1024;

// Attaches the engine for `sessions` sessions (only 1 is supported); 0 or a negative code.
int32_t SmtpEngineAttach(int32_t sessions);
int32_t SmtpEngineSetString(int32_t session, int32_t parameter, const char* value);
int32_t SmtpEngineSetInteger(int32_t session, int32_t parameter, int32_t value);
// Reaches the server (greeting, TLS, login) to report a failure now; the mail itself goes at send.
int32_t SmtpEngineConnect(int32_t session, const char* server, const char* sender, const char* replyTo);
int32_t SmtpEngineSendMail(int32_t session, const char* to, const char* cc, const char* bcc, const char* subject,
                           const char* message, const char* attachments);
// The text of a code into the buffer (NUL-terminated, cut to fit); the text's length.
int32_t SmtpEngineErrorText(int32_t session, int32_t code, char* buffer, int32_t size);
int32_t SmtpEngineClose(int32_t session);
// Wipes and frees the session.
int32_t SmtpEngineRelease();

// For tests: while on, each call is noted as "Attach", "SetString 58", "SetInteger 15 25", "Connect", ...
// (numbers with their values, texts never).
void SmtpEngineRecordCalls(bool on);
const std::vector<std::string>& SmtpEngineRecordedCalls();
