// Mail for the object code: one message sent through an SMTP relay by the mail engine
// (platform/see32/smtp_engine.h), and the text of the last failure.
#pragma once
#include <cstdint>

// Texts are NUL-terminated; the reply-to address may be empty; authentication 0 is none, port 0 is 25;
// to, cc and bcc hold addresses separated by commas or semicolons, attachments paths separated by
// semicolons. 0 when the mail was sent, else the engine's negative code. The password is handed to the
// engine, never traced or kept.
int32_t SendSmtpMail(const char* server, const char* sender, const char* replyTo, const char* user,
                     const char* password, int32_t authentication, int32_t port, const char* to, const char* cc,
                     const char* bcc, const char* subject, const char* message, uint32_t unused,
                     const char* attachments);
// The last failure's text as a length-prefixed string (at most 100 characters; empty after a success).
const unsigned char* GetSmtpErrorText();
// The console's test mail; its server, sender, recipient, user name and password come from the
// environment (TEMBREL_MAIL_TEST_SERVER, _SENDER, _RECIPIENT, _USER, _PASSWORD; port 2525 unless
// TEMBREL_MAIL_TEST_PORT). Results go to the debug trace.
void TestSendMail();

namespace services {
void ResetSmtpMail();
}
