// DNS-SD discovery against a scripted library: the exact lines of browse and resolve replies, the error
// lines, the TXT walk cut at the record's end, peer text that tries to forge lines, and the wait's bounds.
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "services/dns_sd.h"
#include "services/dns_sd_library.h"
#include "services/host_utilities.h"
#include "services/layer_reset.h"
#include "win/debug_output.h"

namespace {

// A scripted library: each reply waits as one byte in a pipe, so the reply loop's wait sees the request's
// socket readable once per reply and times out when the script is done.
struct ScriptedLibrary {
  int pipe[2] = {-1, -1};
  std::vector<std::function<void()>> replies;
  size_t next = 0;
  DNSServiceErrorType startResult = kDNSServiceErr_NoError;
  DNSServiceErrorType processResult = kDNSServiceErr_NoError;
  DNSServiceBrowseReply browseReply = nullptr;
  DNSServiceResolveReply resolveReply = nullptr;
  std::vector<std::string> started;  // what each start was asked, as text
  int deallocated = 0;
};
ScriptedLibrary* script = nullptr;
DNSServiceRef const kRequest = reinterpret_cast<DNSServiceRef>(0x1234);

DNSServiceErrorType Browse(DNSServiceRef* request, DNSServiceFlags flags, uint32_t interfaceIndex, const char* type,
                           const char* domain, DNSServiceBrowseReply reply, void*) {
  script->started.push_back("browse " + std::to_string(flags) + " " + std::to_string(interfaceIndex) + " [" + type +
                            "] [" + domain + "]");
  script->browseReply = reply;
  *request = kRequest;
  return script->startResult;
}
DNSServiceErrorType Resolve(DNSServiceRef* request, DNSServiceFlags flags, uint32_t interfaceIndex, const char* name,
                            const char* type, const char* domain, DNSServiceResolveReply reply, void*) {
  script->started.push_back("resolve " + std::to_string(flags) + " " + std::to_string(interfaceIndex) + " [" + name +
                            "] [" + type + "] [" + domain + "]");
  script->resolveReply = reply;
  *request = kRequest;
  return script->startResult;
}
int SocketOf(DNSServiceRef) { return script->pipe[0]; }
DNSServiceErrorType ProcessResult(DNSServiceRef) {
  char byte;
  EXPECT_EQ(read(script->pipe[0], &byte, 1), 1);
  if (script->next < script->replies.size()) script->replies[script->next++]();
  return script->processResult;
}
void Deallocate(DNSServiceRef request) {
  EXPECT_EQ(request, kRequest);
  ++script->deallocated;
}
const services::DnsServiceLibrary kScripted = {Browse, Resolve, SocketOf, ProcessResult, Deallocate};

class DnsDiscovery : public ::testing::Test {
 protected:
  void SetUp() override {
    services::ResetLayer();
    ASSERT_EQ(::pipe(library.pipe), 0);
    script = &library;
    services::UseDnsServiceLibrary(&kScripted);
  }
  void TearDown() override {
    services::ResetLayer();
    close(library.pipe[0]);
    close(library.pipe[1]);
    script = nullptr;
  }
  // Queues replies; each wakes the wait once.
  void Queue(std::function<void()> reply) {
    library.replies.push_back(std::move(reply));
    ASSERT_EQ(write(library.pipe[1], "r", 1), 1);
  }
  void QueueBrowse(DNSServiceFlags flags, uint32_t interfaceIndex, DNSServiceErrorType error, const char* name,
                   const char* type = "_dvxserver._tcp.", const char* domain = "local.") {
    Queue([=, this] { library.browseReply(kRequest, flags, interfaceIndex, error, name, type, domain, nullptr); });
  }
  void QueueResolve(DNSServiceErrorType error, const char* fullName, const char* host, uint16_t port,
                    std::string txt) {
    Queue([=, this] {
      library.resolveReply(kRequest, 0, 2, error, fullName, host, htons(port), uint16_t(txt.size()),
                           reinterpret_cast<const unsigned char*>(txt.data()), nullptr);
    });
  }
  static std::string Buffer() { return std::string(GetHostMessageText(), size_t(GetHostMessageSize())); }

  ScriptedLibrary library;
};

const char kTimeOut[] = "select() returned 0 errno 0 Success\n";

TEST_F(DnsDiscovery, BrowseWritesOneLinePerReplyThenTheTimeOut) {
  QueueBrowse(kDNSServiceFlagsAdd | kDNSServiceFlagsMoreComing, 3, 0, "Alpha");
  QueueBrowse(kDNSServiceFlagsAdd, 3, 0, "Beta");
  QueueBrowse(kDNSServiceFlagsMoreComing, 12, 0, "Alpha");
  QueueBrowse(0, 3, 0, "Beta");
  QueueBrowse(0, 0, kDNSServiceErr_NoSuchName, nullptr, nullptr, nullptr);
  AppendHostMessage("left from before\n");
  BrowseDnsServices("_dvxserver._tcp", 0);
  EXPECT_EQ(Buffer(),
            "ADD    MORE  3 <URL>Alpha._dvxserver._tcp.local.</URL>\n"
            "ADD          3 <URL>Beta._dvxserver._tcp.local.</URL>\n"
            "REMOVE MORE  12 <URL>Alpha._dvxserver._tcp.local.</URL>\n"
            "REMOVE       3 <URL>Beta._dvxserver._tcp.local.</URL>\n"
            "MyBrowseCallBack returned -65538\n" +
                std::string(kTimeOut));
  EXPECT_EQ(library.started, std::vector<std::string>{"browse 0 0 [_dvxserver._tcp] []"});
  EXPECT_EQ(library.deallocated, 1);
}

TEST_F(DnsDiscovery, ResolveWritesTheHostPortAndEachTxtString) {
  // Three strings; the last one's length byte claims more than the record holds: it is cut at the end.
  QueueResolve(0, "Probe\\032One._dvxserver._tcp.local.", "vm.local.", 4242, std::string("\3a=1\0\3b=2\x0A" "cut", 13));
  QueueResolve(kDNSServiceErr_BadTime, "", "", 0, "");
  ResolveDnsService("_dvxserver._tcp", "Probe One", 0);
  EXPECT_EQ(Buffer(), std::string("RESOLVE: Probe\\032One._dvxserver._tcp.local. is at vm.local.:4242\n"
                                  "a=1\n\nb=2\ncut\n"
                                  "MyResolveCallBack returned -65559\n") +
                          kTimeOut);
  // The type first, as the callback passes them; the name and type go to the library in its own order.
  EXPECT_EQ(library.started, std::vector<std::string>{"resolve 0 0 [Probe One] [_dvxserver._tcp] [local]"});
}

TEST_F(DnsDiscovery, AFailedStartWritesOnlyItsLine) {
  library.startResult = kDNSServiceErr_Unsupported;
  BrowseDnsServices("bad type", 2);
  EXPECT_EQ(Buffer(), "DNSServiceDiscovery returned -65544\n");
  library.startResult = kDNSServiceErr_BadParam;
  ResolveDnsService("_dvxserver._tcp", "x", 2);
  EXPECT_EQ(Buffer(), "DNSServiceResolve returned -65540\n");
  EXPECT_EQ(library.deallocated, 0);

  // The console's browse keeps the buffer and traces the failure instead.
  win::ClearRecordedDebugOutput();
  win::RecordDebugOutput(true);
  library.startResult = kDNSServiceErr_Unknown;
  TestBrowseDnsServices();
  win::RecordDebugOutput(false);
  EXPECT_EQ(Buffer(), "DNSServiceResolve returned -65540\n");
  ASSERT_EQ(win::RecordedDebugOutput().size(), 1u);
  EXPECT_EQ(win::RecordedDebugOutput()[0], "DNSServiceDiscovery returned -65537\r\n");
}

TEST_F(DnsDiscovery, PeerTextCannotForgeLinesOrTheUrlEnd) {
  QueueBrowse(kDNSServiceFlagsAdd, 3, 0, "Evil</URL>\r\nADD          3 <URL>%s%n", "_t._tcp.", "loc\x7F" "al.");
  BrowseDnsServices("_t._tcp", 0);
  EXPECT_EQ(Buffer(),
            "ADD          3 <URL>Evil\\x3C/URL\\x3E\\x0D\\x0AADD          3 \\x3CURL\\x3E%s%n._t._tcp.loc\\x7Fal.</URL>\n" +
                std::string(kTimeOut));
  QueueResolve(0, "x\n", "h<\x01>", 1, std::string("\x0Cq\r\nRESOLVE:\0", 13));
  ResolveDnsService("_t._tcp", "x", 0);
  EXPECT_EQ(Buffer(), "RESOLVE: x\\x0A is at h\\x3C\\x01\\x3E:1\nq\\x0D\\x0ARESOLVE:\\x00\n" + std::string(kTimeOut));
}

TEST_F(DnsDiscovery, TheWaitIsClampedAndALibraryErrorEndsTheLoop) {
  library.processResult = kDNSServiceErr_Unknown;  // ends the loop at the first reply: no wait is needed
  QueueBrowse(kDNSServiceFlagsAdd, 1, 0, "A");
  BrowseDnsServices("_t._tcp", 1000000);
  EXPECT_EQ(DnsWaitSeconds, 3600);
  EXPECT_EQ(Buffer(), "ADD          1 <URL>A._dvxserver._tcp.local.</URL>\n");  // no time-out line
  EXPECT_EQ(library.deallocated, 1);

  library.processResult = kDNSServiceErr_NoError;
  BrowseDnsServices("_t._tcp", -5);
  EXPECT_EQ(DnsWaitSeconds, 0);
  EXPECT_EQ(Buffer(), kTimeOut);
}

TEST_F(DnsDiscovery, AFullBufferKeepsItsLimit) {
  std::string longName(250, 'n');
  for (int i = 0; i < 60; ++i) QueueBrowse(kDNSServiceFlagsAdd, 1, 0, longName.c_str());
  BrowseDnsServices("_t._tcp", 0);
  EXPECT_LE(GetHostMessageSize(), 9996);
  EXPECT_EQ(GetHostMessageText()[GetHostMessageSize()], 0);
}

}  // namespace
