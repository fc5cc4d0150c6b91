// Mail for the object code: one message sent through an SMTP relay, and the text of the last failure.
// Not built yet: a send answers -1, as a mail engine that cannot be attached does, and the failure text
// is empty.
#pragma once
#include <cstdint>

// Texts are NUL-terminated; authentication 0 is none, port 0 is 25. The password is handed on, never
// traced or kept.
int32_t SendSmtpMail(const char* server, const char* sender, uint32_t connectArgument, const char* user,
                     const char* password, int32_t authentication, int32_t port, const char* to, const char* cc,
                     const char* bcc, const char* subject, const char* message, uint32_t unused,
                     const char* attachments);
// The last failure's text as a length-prefixed string (at most 100 characters).
const unsigned char* GetSmtpErrorText();
