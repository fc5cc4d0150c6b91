// The SMTP engine over libcurl: a session keeps the parameters and addresses; connect reaches the server
// once (greeting, TLS, login) so that a bad server or login shows at once, and send makes the whole
// delivery on a connection of its own, the message built with libcurl's MIME parts.
#include "see32/smtp_engine.h"

#include <arpa/inet.h>
#include <curl/curl.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Delivers mail over SMTP for a single session, kept in one global record. The order of calls is
// attach, set parameters, connect, send, then close or release. Connect and send each build a
// fresh libcurl handle from the record, so no connection stays open between calls; `connected`
// only remembers that the last connect succeeded. Failures met after the session check pass
// through Fail, which keeps the code and its detail for SmtpEngineErrorText.
constexpr long kConnectSeconds = 30;
constexpr long kLowSpeedSeconds = 60;
constexpr size_t kPasswordCapacity = 256;

struct SmtpSession {
  bool attached = false;
  bool connected = false;
  int32_t port = 25;
  bool authenticate = false;
  int32_t mode = 0;
  bool allowCleartextAuth = false;
  std::string user, caFile, server, sender, replyTo;
  // A fixed array, so that no copy of the password is left behind in freed memory.
  char password[kPasswordCapacity] = {};
  // The last failure and what the server or libcurl said about it.
  int32_t lastCode = 0;
  std::string lastDetail;
};
SmtpSession session;

bool recording = false;
std::vector<std::string> recordedCalls;
void Note(std::string call) {
  if (recording) recordedCalls.push_back(std::move(call));
}

// explicit_bzero is used because a compiler may drop an ordinary clearing of memory that is about
// to be overwritten. The assignment then restores the defaults, such as port 25 and no login.
void WipeSession() {
  explicit_bzero(session.password, sizeof session.password);
  session = SmtpSession{};
}

// Code and detail are replaced together; without a detail the old one is emptied, so a text never
// stays paired with a later failure's code.
int32_t Fail(int32_t code, std::string_view detail = {}) {
  session.lastCode = code;
  session.lastDetail = detail;
  return code;
}

// A line break inside a header value would start a header line of its own, so callers refuse such
// values instead of trimming them. A null pointer counts as having none.
bool HoldsLineBreak(const char* text) { return text && std::strpbrk(text, "\r\n") != nullptr; }

std::string Trimmed(std::string_view text) {
  const size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  const size_t last = text.find_last_not_of(" \t");
  return std::string(text.substr(first, last - first + 1));
}

// The non-empty items of a list, trimmed of blanks.
std::vector<std::string> SplitList(const char* text, const char* separators) {
  // "a; b,,c" split at commas and semicolons gives a, b and c: the empty item between the commas
  // is dropped.
  std::vector<std::string> items;
  std::string_view rest = text ? text : "";
  while (!rest.empty()) {
    const size_t end = rest.find_first_of(separators);
    std::string item = Trimmed(rest.substr(0, end));
    if (!item.empty()) items.push_back(std::move(item));
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end + 1);
  }
  return items;
}

// The mailbox of an address as the envelope names it: the part in angle brackets when there is one.
std::string EnvelopeAddress(const std::string& address) {
  // The last brackets are taken, so a bracket earlier in the display name does not matter. The
  // result keeps its brackets, and an address without them gets a pair.
  const size_t open = address.rfind('<');
  const size_t close = address.rfind('>');
  if (open != std::string::npos && close != std::string::npos && close > open) {
    return address.substr(open, close - open + 1);
  }
  return "<" + address + ">";
}

bool IsLoopbackServer(const std::string& server) {
  if (server == "localhost") return true;
  in_addr v4;
  if (inet_pton(AF_INET, server.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
  std::string bare = server;
  // inet_pton takes no brackets, so an IPv6 literal written as in a URL is stripped of them first.
  if (bare.size() > 2 && bare.front() == '[' && bare.back() == ']') bare = bare.substr(1, bare.size() - 2);
  in6_addr v6;
  return inet_pton(AF_INET6, bare.c_str(), &v6) == 1 && IN6_IS_ADDR_LOOPBACK(&v6);
}

// A server name or address literal: nothing that could change the URL it goes into.
bool IsServerName(const std::string& server) {
  if (server.empty()) return false;
  // The characters are read as unsigned because isalnum is undefined for negative values other
  // than EOF.
  for (unsigned char c : server)
    if (!(std::isalnum(c) || c == '.' || c == '-' || c == ':' || c == '[' || c == ']')) return false;
  return true;
}

const char* LoginOptions(int32_t mode) {
  switch (mode) {
    case kSmtpAuthLogin: return "AUTH=LOGIN";
    case kSmtpAuthPlain: return "AUTH=PLAIN";
    case kSmtpAuthCramMd5: return "AUTH=CRAM-MD5";
    // Lets libcurl choose among the mechanisms that the server offers.
    default: return "AUTH=*";
  }
}

// A handle for the session's server with its security: TLS from the start on port 465, else STARTTLS
// when offered, required when credentials would otherwise cross a network in clear.
CURL* NewSessionHandle(char* errorText) {
  CURL* handle = curl_easy_init();
  if (!handle) return nullptr;
  const bool implicitTls = session.port == 465;
  char url[600];
  std::snprintf(url, sizeof url, "%s://%s:%d", implicitTls ? "smtps" : "smtp", session.server.c_str(),
                int(session.port));
  curl_easy_setopt(handle, CURLOPT_URL, url);
  curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
  // Keeps libcurl from using signals for its timeouts, which would disturb a host that has other
  // threads.
  curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT, kConnectSeconds);
  // Less than 1 byte a second for 60 seconds ends the transfer as timed out. There is no limit on
  // the total time, so a large attachment may take as long as it keeps moving.
  curl_easy_setopt(handle, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(handle, CURLOPT_LOW_SPEED_TIME, kLowSpeedSeconds);
  curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, errorText);
  if (!session.caFile.empty()) curl_easy_setopt(handle, CURLOPT_CAINFO, session.caFile.c_str());
  // Authentication switched on without a user name counts as no login, and then TLS is not
  // insisted on either.
  const bool credentials = session.authenticate && !session.user.empty();
  if (credentials) {
    curl_easy_setopt(handle, CURLOPT_USERNAME, session.user.c_str());
    curl_easy_setopt(handle, CURLOPT_PASSWORD, session.password);
    curl_easy_setopt(handle, CURLOPT_LOGIN_OPTIONS, LoginOptions(session.mode));
  }
  const bool clearAllowed = !credentials || session.allowCleartextAuth || IsLoopbackServer(session.server);
  // With TRY the session goes on in clear when the server offers no STARTTLS; with ALL it fails,
  // which CodeFor reports as kSmtpTlsRequired.
  if (!implicitTls) curl_easy_setopt(handle, CURLOPT_USE_SSL, long(clearAllowed ? CURLUSESSL_TRY : CURLUSESSL_ALL));
  return handle;
}

// The engine's code for libcurl's outcome; `sending` tells the refusals of a delivery from those of a login.
int32_t CodeFor(CURLcode result, const char* errorText, bool sending) {
  switch (result) {
    case CURLE_OK: return 0;
    case CURLE_COULDNT_RESOLVE_HOST: return kSmtpCannotResolve;
    case CURLE_COULDNT_CONNECT: return kSmtpCannotConnect;
    case CURLE_OPERATION_TIMEDOUT: return kSmtpTimedOut;
    case CURLE_USE_SSL_FAILED: return kSmtpTlsRequired;
    case CURLE_LOGIN_DENIED: return kSmtpLoginRefused;
    case CURLE_OUT_OF_MEMORY: return kSmtpNoMemory;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR: return kSmtpTlsFailed;
    case CURLE_SEND_ERROR:
      // libcurl uses the same code for a refused sender and a refused recipient, so only the start
      // of its error text tells them apart. This depends on libcurl's wording; a text that matches
      // neither falls through to the general answer.
      if (std::strncmp(errorText, "MAIL failed", 11) == 0) return kSmtpSenderRefused;
      if (std::strncmp(errorText, "RCPT failed", 11) == 0) return kSmtpRecipientRefused;
      return sending ? kSmtpMessageRefused : kSmtpProtocolError;
    case CURLE_WEIRD_SERVER_REPLY: return sending ? kSmtpMessageRefused : kSmtpProtocolError;
    default: return kSmtpProtocolError;
  }
}

int32_t Perform(CURL* handle, char* errorText, bool sending) {
  const CURLcode result = curl_easy_perform(handle);
  if (result == CURLE_OK) return 0;
  // libcurl may leave the buffer empty, and its general text for the code then serves as the
  // detail. The text is copied into the session, so it outlasts the caller's buffer.
  std::string detail = errorText[0] ? errorText : curl_easy_strerror(result);
  return Fail(CodeFor(result, errorText, sending), detail);
}

// The subject as a header value: ASCII as it stands, anything else as encoded words of the
// application's character set (each under the 75-character limit).
std::string SubjectHeader(const std::string& subject) {
  bool plain = true;
  for (unsigned char c : subject) plain = plain && c < 0x80;
  if (plain) return "Subject: " + subject;
  static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string header = "Subject:";
  // 36 bytes become 48 base64 characters; with the 17 before them and the 2 after, a word is 67
  // long. A multiple of 3 also keeps the '=' padding out of all words but the last.
  constexpr size_t kBytesPerWord = 36;
  for (size_t at = 0; at < subject.size(); at += kBytesPerWord) {
    const std::string_view piece = std::string_view(subject).substr(at, kBytesPerWord);
    // Each further word goes on a folded line: the line break is followed by the space that opens
    // the word, which marks it as a continuation of the same header.
    if (at > 0) header += "\r\n";
    header += " =?windows-1252?B?";
    for (size_t i = 0; i < piece.size(); i += 3) {
      // Three bytes fill 24 bits, read out as four groups of 6. A lone last byte 0xE9 gives the
      // indexes 58 and 16, so "6Q", and two '=' stand for the missing bytes.
      uint32_t bits = uint32_t(uint8_t(piece[i])) << 16;
      if (i + 1 < piece.size()) bits |= uint32_t(uint8_t(piece[i + 1])) << 8;
      if (i + 2 < piece.size()) bits |= uint8_t(piece[i + 2]);
      header += alphabet[(bits >> 18) & 63];
      header += alphabet[(bits >> 12) & 63];
      header += i + 1 < piece.size() ? alphabet[(bits >> 6) & 63] : '=';
      header += i + 2 < piece.size() ? alphabet[bits & 63] : '=';
    }
    header += "?=";
  }
  return header;
}

// The message text with every line end (CR, LF or CR LF) as CR LF.
std::string WithNetworkLineEnds(const char* message) {
  std::string text;
  for (const char* p = message ? message : ""; *p; ++p) {
    if (*p == '\r' || *p == '\n') {
      text += "\r\n";
      // Skips the LF of a CR LF pair, so the pair counts as one line end. LF followed by CR is not
      // a pair and gives two.
      if (*p == '\r' && p[1] == '\n') ++p;
    } else {
      text += *p;
    }
  }
  return text;
}

// The whole of a regular file under the size limit, read through one descriptor so that what is checked
// is what is sent (a FIFO or device is refused without blocking on it).
int32_t ReadAttachment(const std::string& path, std::string* contents) {
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return kSmtpAttachmentUnreadable;
  struct stat info;
  int32_t code = 0;
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    code = kSmtpAttachmentUnreadable;
  } else if (info.st_size >= kSmtpLargestAttachment) {
    // A file of exactly the limit is already refused.
    code = kSmtpAttachmentTooLarge;
  } else {
    contents->resize(size_t(info.st_size));
    size_t done = 0;
    // One read may bring fewer bytes than asked for, so reading goes on from where the last one
    // ended. Bytes added to the file after its size was taken are not read.
    while (done < contents->size()) {
      const ssize_t n = read(fd, contents->data() + done, contents->size() - done);
      if (n <= 0) break;
      done += size_t(n);
    }
    contents->resize(done);
  }
  close(fd);
  return code;
}

std::string DateHeader() {
  char date[64];
  const time_t now = time(nullptr);
  tm local;
  localtime_r(&now, &local);
  std::strftime(date, sizeof date, "Date: %a, %d %b %Y %H:%M:%S %z", &local);
  return date;
}

std::string Joined(const std::vector<std::string>& items) {
  std::string text;
  // The separator depends on the text so far being empty, which works because SplitList never
  // passes on an empty item: a and b give "a, b".
  for (const std::string& item : items) text += (text.empty() ? "" : ", ") + item;
  return text;
}

// Only one session exists, so 0 is the only valid number. Callers answer a failed check directly
// rather than through Fail, which leaves the last recorded failure as it was.
bool CheckSession(int32_t number) { return session.attached && number == 0; }

// Owners of libcurl's lists and MIME parts for one delivery.
struct Delivery {
  curl_slist* recipients = nullptr;
  curl_slist* headers = nullptr;
  curl_mime* mime = nullptr;
  CURL* handle = nullptr;
  // The handle goes first because it still refers to the MIME parts and the lists. The freeing
  // calls accept null, so a delivery given up halfway is cleaned up in the same way.
  ~Delivery() {
    if (handle) curl_easy_cleanup(handle);
    curl_mime_free(mime);
    curl_slist_free_all(headers);
    curl_slist_free_all(recipients);
  }
};

}  // namespace

void SmtpEngineRecordCalls(bool on) {
  // Switching either way empties the list, so recorded calls have to be read before recording is
  // turned off.
  recording = on;
  recordedCalls.clear();
}

const std::vector<std::string>& SmtpEngineRecordedCalls() { return recordedCalls; }

int32_t SmtpEngineAttach(int32_t sessions) {
  Note("Attach");
  if (sessions != 1) return kSmtpBadSession;
  if (session.attached) return kSmtpAlreadyAttached;
  WipeSession();
  session.attached = true;
  return 0;
}

int32_t SmtpEngineSetString(int32_t number, int32_t parameter, const char* value) {
  // Only the parameter's number is noted, so a password never gets into the recorded calls.
  Note("SetString " + std::to_string(parameter));
  if (!CheckSession(number)) return session.attached ? kSmtpBadSession : kSmtpNotAttached;
  const char* text = value ? value : "";
  switch (parameter) {
    case kSmtpUserName:
      if (HoldsLineBreak(text)) return Fail(kSmtpBadParameter);
      session.user = text;
      return 0;
    case kSmtpPassword:
      // At most 255 characters fit, because the last byte must stay zero to end the string that
      // libcurl reads.
      if (std::strlen(text) >= kPasswordCapacity || HoldsLineBreak(text)) return Fail(kSmtpBadParameter);
      // The whole array is cleared first, since the copy brings no terminator: without this, a
      // shorter password would keep the tail of a longer one.
      explicit_bzero(session.password, sizeof session.password);
      std::memcpy(session.password, text, std::strlen(text));
      return 0;
    case kSmtpCaFile:
      session.caFile = text;
      return 0;
    default:
      return Fail(kSmtpBadParameter);
  }
}

// Settings take effect when the next handle is built. Changing one does not reset `connected`, so
// a send after a successful connect uses the new value without connecting again.
int32_t SmtpEngineSetInteger(int32_t number, int32_t parameter, int32_t value) {
  Note("SetInteger " + std::to_string(parameter) + " " + std::to_string(value));
  if (!CheckSession(number)) return session.attached ? kSmtpBadSession : kSmtpNotAttached;
  switch (parameter) {
    case kSmtpPort:
      if (value < 1 || value > 65535) return Fail(kSmtpBadParameter);
      session.port = value;
      return 0;
    case kSmtpAuthenticate:
      session.authenticate = value != 0;
      return 0;
    case kSmtpAuthenticationMode:
      if (value < 0 || value > kSmtpAuthStrongest) return Fail(kSmtpBadParameter);
      session.mode = value;
      return 0;
    case kSmtpAllowCleartextAuth:
      session.allowCleartextAuth = value != 0;
      return 0;
    default:
      return Fail(kSmtpBadParameter);
  }
}

int32_t SmtpEngineConnect(int32_t number, const char* server, const char* sender, const char* replyTo) {
  Note("Connect");
  if (!CheckSession(number)) return session.attached ? kSmtpBadSession : kSmtpNotAttached;
  // Cleared before any check, so a connect that fails for whatever reason also bars sending until
  // a later one succeeds.
  session.connected = false;
  const std::string name = Trimmed(server ? server : "");
  if (name.empty()) return Fail(kSmtpNoServer);
  if (!IsServerName(name)) return Fail(kSmtpBadParameter, "The server name holds characters no host name has");
  if (HoldsLineBreak(sender) || HoldsLineBreak(replyTo)) return Fail(kSmtpLineBreakInField);
  const std::string from = Trimmed(sender ? sender : "");
  if (from.empty()) return Fail(kSmtpNoSender);
  // Stored only once all the arguments have passed, so a refused call leaves the earlier server,
  // sender and reply address in place.
  session.server = name;
  session.sender = from;
  session.replyTo = Trimmed(replyTo ? replyTo : "");

  char errorText[CURL_ERROR_SIZE] = {};
  CURL* handle = NewSessionHandle(errorText);
  if (!handle) return Fail(kSmtpNoMemory);
  // libcurl stops after connecting and logging in, so no mail command is sent; the cleanup below
  // then closes the connection.
  curl_easy_setopt(handle, CURLOPT_CONNECT_ONLY, 1L);
  const int32_t code = Perform(handle, errorText, false);
  curl_easy_cleanup(handle);
  if (code == 0) session.connected = true;
  return code;
}

int32_t SmtpEngineSendMail(int32_t number, const char* to, const char* cc, const char* bcc, const char* subject,
                           const char* message, const char* attachments) {
  Note("SendMail");
  if (!CheckSession(number)) return session.attached ? kSmtpBadSession : kSmtpNotAttached;
  if (!session.connected) return Fail(kSmtpNotConnected);
  if (HoldsLineBreak(to) || HoldsLineBreak(cc) || HoldsLineBreak(bcc) || HoldsLineBreak(subject)) {
    return Fail(kSmtpLineBreakInField);
  }
  // Address lists may use commas or semicolons, while attachments are split at semicolons only, so
  // a path may contain a comma.
  const std::vector<std::string> toList = SplitList(to, ",;"), ccList = SplitList(cc, ",;"),
                                 bccList = SplitList(bcc, ",;");
  if (toList.empty() && ccList.empty() && bccList.empty()) return Fail(kSmtpNoRecipient);

  // Read every attachment first: a bad one stops the send before the server hears of it.
  struct Attachment {
    std::string path, contents;
  };
  std::vector<Attachment> files;
  for (std::string& path : SplitList(attachments, ";")) {
    Attachment file{std::move(path), {}};
    // The path was moved into `file`, so the detail must come from there; it tells the user which
    // attachment failed.
    if (int32_t code = ReadAttachment(file.path, &file.contents); code != 0) return Fail(code, file.path);
    files.push_back(std::move(file));
  }

  // Declared before the delivery so that it is destroyed after it: the handle keeps a pointer to
  // this buffer until its cleanup.
  char errorText[CURL_ERROR_SIZE] = {};
  Delivery delivery;
  delivery.handle = NewSessionHandle(errorText);
  delivery.mime = delivery.handle ? curl_mime_init(delivery.handle) : nullptr;
  if (!delivery.mime) return Fail(kSmtpNoMemory);
  // The envelope takes the addresses of all three lists. The headers below name only To and Cc, so
  // the blind copies appear nowhere in the message.
  for (const auto* list : {&toList, &ccList, &bccList})
    for (const std::string& address : *list)
      delivery.recipients = curl_slist_append(delivery.recipients, EnvelopeAddress(address).c_str());

  std::vector<std::string> headers = {DateHeader(), "From: " + session.sender};
  if (!toList.empty()) headers.push_back("To: " + Joined(toList));
  if (!ccList.empty()) headers.push_back("Cc: " + Joined(ccList));
  if (!session.replyTo.empty()) headers.push_back("Reply-To: " + session.replyTo);
  headers.push_back(SubjectHeader(subject ? subject : ""));
  for (const std::string& header : headers) delivery.headers = curl_slist_append(delivery.headers, header.c_str());

  const std::string body = WithNetworkLineEnds(message);
  curl_mimepart* text = curl_mime_addpart(delivery.mime);
  // libcurl copies the bytes, here and for the attachments, so an attachment is in memory twice
  // during the send.
  curl_mime_data(text, body.data(), body.size());
  curl_mime_type(text, "text/plain; charset=windows-1252");
  // One byte above ASCII is enough to have the whole text encoded; plain ASCII goes without an
  // encoder. The bytes are labelled windows-1252 and not converted.
  for (unsigned char c : body)
    if (c >= 0x80) {
      curl_mime_encoder(text, "quoted-printable");
      break;
    }
  for (const Attachment& file : files) {
    curl_mimepart* part = curl_mime_addpart(delivery.mime);
    curl_mime_data(part, file.contents.data(), file.contents.size());
    // Only the name after the last slash is sent, so the recipient does not see the sender's
    // folders: "out/a.txt" becomes "a.txt".
    const size_t slash = file.path.find_last_of('/');
    curl_mime_filename(part, file.path.substr(slash == std::string::npos ? 0 : slash + 1).c_str());
    curl_mime_type(part, "application/octet-stream");
    curl_mime_encoder(part, "base64");
  }

  CURL* handle = delivery.handle;
  // libcurl copies string options, so this temporary may end here. The two lists and the MIME
  // parts are not copied and must last until the transfer returns, which `delivery` ensures.
  curl_easy_setopt(handle, CURLOPT_MAIL_FROM, EnvelopeAddress(session.sender).c_str());
  curl_easy_setopt(handle, CURLOPT_MAIL_RCPT, delivery.recipients);
  curl_easy_setopt(handle, CURLOPT_HTTPHEADER, delivery.headers);
  curl_easy_setopt(handle, CURLOPT_MIMEPOST, delivery.mime);
  return Perform(handle, errorText, true);
}

int32_t SmtpEngineErrorText(int32_t number, int32_t code, char* buffer, int32_t size) {
  if (!buffer || size <= 0) return 0;
  std::string text = "Unknown mail engine code";
  switch (code) {
// Each entry of the code table becomes one case, so two entries with the same value would not
// compile.
#define SMTP_ENGINE_CODE_TEXT(name, value, words) \
  case value: text = words; break;
    SMTP_ENGINE_CODES(SMTP_ENGINE_CODE_TEXT)
#undef SMTP_ENGINE_CODE_TEXT
  }
  // The detail belongs to the last failure only; asking for any other code gives just its general
  // words.
  if (code == session.lastCode && !session.lastDetail.empty()) text += " (" + session.lastDetail + ")";
  // One byte is kept for the closing zero and the text is cut to fit: size 1 gives an empty string
  // and the answer 0. The length returned leaves out the zero.
  const size_t length = std::min(text.size(), size_t(size - 1));
  std::memcpy(buffer, text.data(), length);
  buffer[length] = 0;
  return int32_t(length);
}

// Nothing is sent, as no connection is open by now. The parameters and the password stay, so
// connect may follow directly; only release wipes them.
int32_t SmtpEngineClose(int32_t number) {
  Note("Close");
  if (!CheckSession(number)) return session.attached ? kSmtpBadSession : kSmtpNotAttached;
  session.connected = false;
  return 0;
}

int32_t SmtpEngineRelease() {
  Note("Release");
  if (!session.attached) return kSmtpNotAttached;
  WipeSession();
  return 0;
}
