// The Apple-event, data access, drag and speech traps on the VM stack: AEInstallEventHandler's flag byte
// and its hand-over to the procedure bindings, an 'odoc' event from outside through the GetNextEvent and
// AEProcessAppleEvent traps to a native handler, the key-named traps, CreateObjSpecifier's container
// slot, OSALoadExecute, TrackDrag with a scripted drop, and the data access and speech reports.
#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "bridge/traps/trap_table.h"
#include "bridge/traps/traps_appleevents.h"
#include "host/console/console.h"
#include "host/debugger/debug_log.h"
#include "macshim/appleevents/AppleEvents.h"
#include "macshim/dialogs/DialogsTest.h"
#include "macshim/drag/Drag.h"
#include "macshim/files/Files.h"
#include "macshim/windows/Windows.h"
#include "support/event_input.h"
#include "support/temporary_folder.h"
#include "vm/machine_state.h"

namespace {

// Calls the trap handlers as the object code would: reserve a result slot, push the argument
// slots, run the entry in bridge::TrapHandlers, then compare SP and the result. For Apple events
// the tests plug FakeInstaller into the bridge; it records what the trap decoded and registers the
// native Trampoline, so a posted event travels through GetNextEvent and AEProcessAppleEvent into
// Trampoline and its status comes back on the stack. The cells, counters and lists below are
// static and SetUp does not clear them, so a test has to set those whose old contents could
// mislead it.
enum : int {
  kDBInit = 599, kAEInstallEventHandler = 609, kAEProcessAppleEvent = 610, kAEGetParamPtr = 611,
  kAEGetParamDesc = 612, kAEGetKeyPtr = 616, kAEGetKeyDesc = 617, kOSALoadExecute = 631, kCreateObjSpecifier = 633,
  kTrackDrag = 834, kSpeakString = 842, kSpeechBusy = 849, kGetNextEvent = 223,
};

// SP starts 64 bytes below the end, which leaves 960 bytes to push into. A handler that reads a
// little above its arguments still lands inside the array, on the 0xCC fill.
alignas(16) uint8_t stack[1024];
// What the object code hands over lives in its window: static records.
EventRecord record;
AEDesc descriptor, otherDescriptor, recordDesc;
char buffer[16];
DescType typeCell;
Size sizeCell;

// One argument as it is pushed. Call pushes a size of 4 whole and any other size as the low 16
// bits of the value, so a size other than 2 or 4 would make its byte count disagree with the
// stack.
struct Slot {
  int size;  // 2 or 4
  uint32_t value;
};

class AppleEventTraps : public ::testing::Test {
 protected:
  // The installer is cleared along with the managers, so a test starts without procedure bindings;
  // the first install test depends on this for its -4.
  void SetUp() override {
    vm::ResetMachine();
    host::ResetConsole();
    host::ResetDebugLog();
    bridge::ResetBridge();
    bridge::SetVMEventHandlerInstaller(nullptr);
    macshim::ResetAppleEvents();
    macshim::ResetDrag();
    macshim::ResetWindowManager();
    macshim::ResetDialogs();
    macshim::SetAlertEcho(false);
    std::memset(stack, 0xCC, sizeof stack);
    // The resting SP. Call expects to be back here once the result slot is popped, so an
    // unbalanced push in a test shows up at its next Call.
    vm::SP = top = GuestAddress(stack + sizeof stack - 64);
  }
  void TearDown() override {
    bridge::SetVMEventHandlerInstaller(nullptr);
    macshim::ResetAppleEvents();
    macshim::ResetDrag();
    macshim::ResetWindowManager();
    macshim::ResetDialogs();
    host::ResetConsole();
  }

  // Reserves the result slot (filled with 0xA5), pushes the slots first to last, runs the trap and checks
  // that it popped exactly the slots; the result slot's bits, popped by the caller.
  uint32_t Call(int trap, int resultSize, std::initializer_list<Slot> slots) {
    vm::SP -= resultSize;
    // The fill makes a result that was not written, or only half written, visible in the returned
    // bits. A zeroed slot would pass for noErr.
    std::memset(HostPointer(vm::SP), 0xA5, size_t(resultSize));
    uint32_t bytes = 0;
    for (const Slot& slot : slots) {
      // The last slot ends up at SP+0 and the first lies highest, directly below the result slot.
      slot.size == 4 ? vm::Push32(slot.value) : vm::Push16(uint16_t(slot.value));
      bytes += uint32_t(slot.size);
    }
    const uint32_t entry = vm::SP;
    bridge::TrapHandlers[trap]();
    // For AEInstallEventHandler the slots are four of 4 bytes and one of 2, so SP must rise by 18
    // and then point at the 2-byte result.
    EXPECT_EQ(vm::SP, entry + bytes) << "trap " << trap << " pops its slots";
    const uint32_t result = resultSize == 4 ? vm::Read32(vm::SP) : resultSize == 2 ? vm::Read16(vm::SP) : 0;
    vm::SP += uint32_t(resultSize);
    EXPECT_EQ(vm::SP, top);
    return result;
  }
  static uint32_t A(const void* p) { return GuestAddress(p); }
  // OSErr results are signed 16-bit values, so the bits 0xFFFC read back as -4.
  static int16_t Status(uint32_t bits) { return int16_t(bits); }

  uint32_t top = 0;
  test::VirtualEventClock clock{1000};
};

// ---- AEInstallEventHandler and the procedure bindings --------------------------------------------------

struct Installed {
  // The arguments of one FakeInstaller call, as the trap handed them over. The handler stays a
  // plain 32-bit number that is compared but not called.
  uint32_t eventClass, eventID, handler;
  int32_t refcon;
  uint8_t flag;
};
std::vector<Installed> installs;
std::vector<std::string> openedFiles;
// Trampoline writes the refcon it was given here. The answer goes the other way: a test sets it
// before the event is processed, and Trampoline returns it.
int32_t thunkRefcon = 0;
OSErr thunkAnswer = noErr;

// What a trampoline does for the object code's handler, natively: here it reads the file list.
OSErr Trampoline(const AppleEvent* event, AppleEvent*, SRefCon refcon) {
  thunkRefcon = refcon;
  AEDescList files;
  // The direct object is requested as a list, so one file and several files take the same path. If
  // that fails, no names are recorded, but the answer is still returned.
  if (AEGetParamDesc(event, keyDirectObject, typeAEList, &files) == noErr) {
    SInt32 count = 0;
    AECountItems(&files, &count);
    // Apple event lists count from 1, so the loop runs from 1 up to and including count.
    for (SInt32 i = 1; i <= count; ++i) {
      FSSpec spec;
      // The name is a Pascal string: byte 0 holds the length and the text starts at byte 1.
      if (AEGetNthPtr(&files, i, typeFSS, nullptr, nullptr, &spec, sizeof spec, nullptr) == noErr)
        openedFiles.push_back(std::string(reinterpret_cast<char*>(spec.name + 1), spec.name[0]));
    }
    // The descriptor from AEGetParamDesc is the caller's own copy, so it has to be disposed of
    // here.
    AEDisposeDesc(&files);
  }
  return thunkAnswer;
}

// Records the request, then installs Trampoline in place of the handler address, under the same
// class, ID, refcon and flag. A later event therefore arrives with the refcon that went through
// the trap.
OSErr FakeInstaller(uint32_t eventClass, uint32_t eventID, uint32_t handler, int32_t refcon, uint8_t flag) {
  installs.push_back({eventClass, eventID, handler, refcon, flag});
  return AEInstallEventHandler(eventClass, eventID, Trampoline, refcon, flag);
}

TEST_F(AppleEventTraps, InstallReadsTheFlagFromTheUpperByteAndNeverInstallsTheAddress) {
  // Without the procedure bindings nothing is installed.
  EXPECT_EQ(Status(Call(kAEInstallEventHandler, 2,
                        {{4, kCoreEventClass}, {4, kAEOpenDocuments}, {4, 0x1000}, {4, 7}, {2, 0x0100}})),
            -4);
  // The lookup asks for the system table because the slot 0x0100 above has the flag set in its
  // upper byte.
  EXPECT_EQ(AEGetEventHandler(kCoreEventClass, kAEOpenDocuments, nullptr, nullptr, true), errAEHandlerNotFound);

  installs.clear();
  bridge::SetVMEventHandlerInstaller(FakeInstaller);
  struct Case {
    uint16_t slot;  // its lower byte lies at SP+0, its upper byte at SP+1
    uint8_t flag;
  };
  // 0x0001 sets only the lower byte and must give flag 0; 0x0100 sets only the upper byte and must
  // give 1. Reading the wrong byte would swap the two results.
  for (Case c : {Case{0x0001, 0}, Case{0x0100, 1}}) {
    installs.clear();
    EXPECT_EQ(Status(Call(kAEInstallEventHandler, 2,
                          {{4, kCoreEventClass}, {4, kAEOpenDocuments}, {4, 0x1000}, {4, 7}, {2, c.slot}})),
              noErr);
    ASSERT_EQ(installs.size(), 1u);
    EXPECT_EQ(installs[0].eventClass, kCoreEventClass);
    EXPECT_EQ(installs[0].eventID, kAEOpenDocuments);
    EXPECT_EQ(installs[0].handler, 0x1000u);
    EXPECT_EQ(installs[0].refcon, 7);
    EXPECT_EQ(installs[0].flag, c.flag) << std::hex << c.slot;
    AEEventHandlerUPP handler = nullptr;
    // The flag selects the table to search: 0 is the application's, 1 the system's. The handler
    // found there must be Trampoline, not 0x1000.
    EXPECT_EQ(AEGetEventHandler(kCoreEventClass, kAEOpenDocuments, &handler, nullptr, c.flag), noErr);
    EXPECT_EQ(handler, Trampoline);
  }
}

TEST_F(AppleEventTraps, AnOpenDocumentsEventFromOutsideReachesTheHandlerThroughTheTraps) {
  testsupport::TemporaryFolder folder;
  folder.Write("ledger.dvx", "L");
  folder.Write("notes.dvx", "N");
  bridge::SetVMEventHandlerInstaller(FakeInstaller);
  ASSERT_EQ(Status(Call(kAEInstallEventHandler, 2,
                        {{4, kCoreEventClass}, {4, kAEOpenDocuments}, {4, 0x2000}, {4, 42}, {2, 0}})),
            noErr);
  // Two files go into one event, so Trampoline is expected to run once and find both in its list,
  // in the order posted.
  ASSERT_EQ(macshim::PostOpenDocumentsEvent({folder.File("ledger.dvx"), folder.File("notes.dvx")}), noErr);

  // The object code's loop: GetNextEvent, then the high-level event to AEProcessAppleEvent.
  ASSERT_EQ(Call(kGetNextEvent, 2, {{2, everyEvent}, {4, A(&record)}}) & 0xFF, 1u);
  // For a high-level event the message field carries the event class, which is what the next check
  // reads.
  ASSERT_EQ(record.what, kHighLevelEvent);
  EXPECT_EQ(UInt32(record.message), kCoreEventClass);
  openedFiles.clear();
  thunkAnswer = noErr;
  EXPECT_EQ(Status(Call(kAEProcessAppleEvent, 2, {{4, A(&record)}})), noErr);
  EXPECT_EQ(openedFiles, (std::vector<std::string>{"ledger.dvx", "notes.dvx"}));
  EXPECT_EQ(thunkRefcon, 42);

  // The handler's status comes back through the trap.
  thunkAnswer = errAEEventNotHandled;
  ASSERT_EQ(macshim::PostOpenDocumentsEvent({folder.File("ledger.dvx")}), noErr);
  // The mask keeps the lower byte of the result slot, where the Boolean lies; the upper byte may
  // still hold the fill from Call.
  ASSERT_EQ(Call(kGetNextEvent, 2, {{2, everyEvent}, {4, A(&record)}}) & 0xFF, 1u);
  EXPECT_EQ(Status(Call(kAEProcessAppleEvent, 2, {{4, A(&record)}})), errAEEventNotHandled);
}

TEST_F(AppleEventTraps, TheKeyNamedTrapsAreTheParameterCalls) {
  // The true argument asks for a record rather than a plain list, which the keyed calls below
  // need.
  ASSERT_EQ(AECreateList(nullptr, 0, true, &recordDesc), noErr);
  ASSERT_EQ(AEPutParamPtr(&recordDesc, keyDirectObject, typeChar, "a long text", 11), noErr);
  for (int trap : {kAEGetParamDesc, kAEGetKeyDesc}) {
    // Each trap writes to its own descriptor, so one trap's result cannot stand in for the
    // other's.
    AEDesc& out = trap == kAEGetParamDesc ? descriptor : otherDescriptor;
    EXPECT_EQ(Status(Call(trap, 2, {{4, A(&recordDesc)}, {4, keyDirectObject}, {4, typeWildCard}, {4, A(&out)}})),
              noErr);
    EXPECT_EQ(Status(Call(trap, 2, {{4, A(&recordDesc)}, {4, FourCharCode("none")}, {4, typeWildCard}, {4, A(&out)}})),
              errAEDescNotFound);
  }
  // The not-found call left a null descriptor; the found ones were equal.
  for (int trap : {kAEGetParamPtr, kAEGetKeyPtr}) {
    // The '#' fill shows where the copy stops: with a maximum of 4, "a lo" is written and the
    // fifth byte must still be '#'.
    std::memset(buffer, '#', sizeof buffer);
    EXPECT_EQ(Status(Call(trap, 2,
                          {{4, A(&recordDesc)}, {4, keyDirectObject}, {4, typeChar}, {4, A(&typeCell)}, {4, A(buffer)},
                           {4, 4}, {4, A(&sizeCell)}})),
              noErr);
    EXPECT_EQ(std::string(buffer, 5), "a lo#") << "truncated at the maximum size";
    // The size cell gives the full length of 11, not the 4 bytes copied, so a caller can tell that
    // the data was cut.
    EXPECT_EQ(sizeCell, 11);
    EXPECT_EQ(typeCell, typeChar);
  }
  ASSERT_EQ(AEGetParamDesc(&recordDesc, keyDirectObject, typeWildCard, &descriptor), noErr);
  ASSERT_EQ(AEGetParamDesc(&recordDesc, keyDirectObject, typeWildCard, &otherDescriptor), noErr);
  EXPECT_EQ(descriptor.descriptorType, otherDescriptor.descriptorType);
  EXPECT_EQ(GetHandleSize(descriptor.dataHandle.get()), GetHandleSize(otherDescriptor.dataHandle.get()));
  EXPECT_EQ(std::memcmp(descriptor.dataHandle.get()->get(), otherDescriptor.dataHandle.get()->get(), 11), 0);
  for (AEDesc* d : {&descriptor, &otherDescriptor, &recordDesc}) AEDisposeDesc(d);
}

TEST_F(AppleEventTraps, CreateObjSpecifierTakesOnlyTheNilContainer) {
  ASSERT_EQ(CreateOffsetDescriptor(2, &otherDescriptor), noErr);
  descriptor = AEDesc{typeNull, nullptr};
  // The container travels as a 2-byte slot, so the frame is 4+2+4+4+2+4 = 20 bytes. The 0 in the
  // fifth slot tells the call not to dispose of its inputs, which is why the key data can serve
  // both calls and is disposed of at the end.
  auto create = [&](uint16_t container) {
    return Status(Call(kCreateObjSpecifier, 2,
                       {{4, FourCharCode("cwin")}, {2, container}, {4, FourCharCode("indx")}, {4, A(&otherDescriptor)},
                        {2, 0}, {4, A(&descriptor)}}));
  };
  EXPECT_EQ(create(0x1234), paramErr);
  EXPECT_EQ(descriptor.descriptorType, typeNull) << "nothing made";
  EXPECT_EQ(create(0), noErr);
  EXPECT_EQ(descriptor.descriptorType, typeObjectSpecifier);
  AEDisposeDesc(&descriptor);
  AEDisposeDesc(&otherDescriptor);
}

TEST_F(AppleEventTraps, OSALoadExecuteGivesZeroAndPopsTwenty) {
  // The slot held 0xA5A5A5A5 beforehand, so a 0 proves that all four bytes were written.
  EXPECT_EQ(Call(kOSALoadExecute, 4, {{4, 1}, {4, 2}, {4, 3}, {4, 4}, {4, 5}}), 0u);
}

// The data access and speech traps are not built: each shows the unimplemented-trap alert with its own
// name and pops its argument bytes, leaving the caller's stack below them alone.
TEST_F(AppleEventTraps, DataAccessAndSpeechTrapsReportAndPopTheirArguments) {
  struct Case {
    int trap;
    const char* name;
    uint32_t pop;
  };
  for (Case c : {Case{kDBInit, "DBInit", 0}, Case{840, "NewSpeechChannel", 8}, Case{kSpeakString, "SpeakString", 4},
                 Case{844, "SpeakBuffer", 16}, Case{kSpeechBusy, "SpeechBusy", 0}, Case{855, "UseDictionary", 8}}) {
    macshim::ClearRecordedAlerts();
    vm::Push32(0x11111111);
    // Pushes pop / 2 words: eight for the 16 bytes of SpeakBuffer, none for DBInit, where SP must
    // not move at all.
    for (uint32_t i = 0; i < c.pop; i += 2) vm::Push16(0x2222);
    const uint32_t entry = vm::SP;
    bridge::TrapHandlers[c.trap]();
    EXPECT_EQ(vm::SP, entry + c.pop) << c.name;
    EXPECT_EQ(vm::Read32(vm::SP), 0x11111111u) << c.name;
    ASSERT_EQ(macshim::RecordedAlerts().size(), 1u) << c.name;
    EXPECT_EQ(macshim::RecordedAlerts()[0].params[0], c.name);
    // Drops the marker and realigns SP, so a wrong pop count in one case does not shift the next.
    vm::SP = top;
  }
}

// ---- Drag ------------------------------------------------------------------------------------------------

int receivedDrops = 0;
OSErr Receive(WindowPtr, void*, DragRef) {
  ++receivedDrops;
  return noErr;
}

TEST_F(AppleEventTraps, TrackDragWithAScriptedDropReachesTheReceiveHandler) {
  static const unsigned char title[] = "\x01W";
  const Rect bounds{100, 100, 300, 400};
  WindowPtr window = NewCWindow(nullptr, &bounds, title, true, documentProc, reinterpret_cast<WindowPtr>(-1L), true, 0);
  ASSERT_EQ(InstallReceiveHandler(Receive, window, nullptr), noErr);
  DragRef drag = 0;
  ASSERT_EQ(NewDrag(&drag), noErr);
  ASSERT_EQ(AddDragItemFlavor(drag, 1, FourCharCode("TEXT"), "x", 1, 0), noErr);

  // The drag starts at 50,50, outside the window, and the scripted release at 200,200 lies inside
  // its bounds, so the drop has to reach the window's handler.
  macshim::MoveMouseTo(Point{50, 50});
  macshim::PressButton();
  // Clears events left over from the set-up, so that tracking sees the scripted input and not an
  // earlier mouse event.
  FlushEvents(everyEvent, 0);
  std::string error;
  ASSERT_TRUE(macshim::SetInputScript("2 move 150 150\n2 up 200 200\n", &error)) << error;
  record = EventRecord{mouseDown, 0, 0, Point{50, 50}, 0};
  receivedDrops = 0;
  EXPECT_EQ(Status(Call(kTrackDrag, 2, {{4, drag}, {4, A(&record)}, {4, 0}})), noErr)
      << "the status goes into the reserved slot";
  EXPECT_EQ(receivedDrops, 1);

  // Let go already: cancelled, and the caller sees it.
  macshim::ReleaseButton();
  FlushEvents(everyEvent, 0);
  EXPECT_EQ(Status(Call(kTrackDrag, 2, {{4, drag}, {4, A(&record)}, {4, 0}})), userCanceledErr);
  // The count is still 1: the cancelled drag did not call the receive handler.
  EXPECT_EQ(receivedDrops, 1);
}

}  // namespace
