// The Apple Event Manager: descriptors and their coercions, lists and records with truncated reads, the
// checks on damaged data, the handler table and its limit, and the dispatch of events posted from outside
// (through the event queue and AEProcessAppleEvent) and sent by the program to itself.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "macshim/appleevents/AppleEvents.h"
#include "macshim/files/Files.h"
#include "macshim/memory/Memory.h"
#include "macshim/processes/Processes.h"
#include "support/event_input.h"
#include "support/temporary_folder.h"

namespace {

// Every test runs against freshly reset Apple Event state. The fixture builds descriptors and
// events, and Text reads a descriptor's bytes back for comparison. Data takes two routes to a
// handler: a posted event is announced by GetNextEvent and then dispatched by AEProcessAppleEvent,
// while AESend runs the handler before it returns. The handlers are plain functions, so they
// report through the namespace-level calls, openedFiles and kept. The fixture does not reset those
// three, so a test that compares calls or openedFiles must clear it first.
class AppleEvents : public ::testing::Test {
 protected:
  void SetUp() override { macshim::ResetAppleEvents(); }
  void TearDown() override { macshim::ResetAppleEvents(); }

  // A helper that returns a value can't use ASSERT_EQ, so a failed creation is recorded and the
  // descriptor is still handed back. The caller owns the result and disposes it.
  static AEDesc Desc(DescType type, const void* data, Size size) {
    AEDesc desc;
    EXPECT_EQ(AECreateDesc(type, data, size, &desc), noErr);
    return desc;
  }
  // Takes the length from the handle, so embedded zero bytes survive. The descriptor must have a
  // data handle: a null one would be dereferenced here.
  static std::string Text(const AEDesc& desc) {
    return std::string(desc.dataHandle.get()->get(), size_t(GetHandleSize(desc.dataHandle.get())));
  }
  // Builds an event addressed to this process. The target is disposed before the event is
  // returned, so the event must hold its own copy of the address.
  static AppleEvent NewEvent(AEEventID id) {
    const ProcessSerialNumber self = {0, kCurrentProcess};
    AEAddressDesc target = Desc(typeProcessSerialNumber, &self, sizeof self);
    AppleEvent event;
    EXPECT_EQ(AECreateAppleEvent(kCoreEventClass, id, &target, kAutoGenerateReturnID, kAnyTransactionID, &event), noErr);
    AEDisposeDesc(&target);
    return event;
  }
  // As a member it is constructed before SetUp runs and destroyed after TearDown, so it covers the
  // whole test.
  test::VirtualEventClock clock{100};
};

// ---- Descriptors and coercions -----------------------------------------------------------------------------

template <class T>
std::string Raw(T value) {
  // Takes the value's bytes in the machine's own order, the same way AECreateDesc receives them,
  // so the expected strings hold on either byte order.
  return std::string(reinterpret_cast<const char*>(&value), sizeof value);
}

TEST_F(AppleEvents, CoercionsBetweenTheBasicTypes) {
  struct Case {
    DescType from;
    // A std::string carries its length, so zero bytes and odd sizes such as the three-byte short
    // can be table entries.
    std::string bytes;
    DescType to;
    OSErr status;
    std::string result;
  };
  // A number must fit its new type exactly or the coercion fails: 40000 is above the SInt16 limit
  // of 32767, and -1 has no unsigned form. Text may have spaces around the number, but not letters
  // after it or no digits at all. Four-character codes turn into text and back, and five
  // characters are refused. A Boolean takes 0 from an integer but refuses 2.
  const Case cases[] = {
      {typeSInt16, Raw(SInt16(-7)), typeSInt32, noErr, Raw(SInt32(-7))},
      {typeSInt32, Raw(SInt32(40000)), typeSInt16, errAECoercionFail, ""},  // does not fit
      {typeSInt32, Raw(SInt32(-1)), typeUInt32, errAECoercionFail, ""},
      {typeIEEE64BitFloatingPoint, Raw(2.5), typeIEEE32BitFloatingPoint, noErr, Raw(2.5f)},
      {typeIEEE64BitFloatingPoint, Raw(3.0), typeSInt16, noErr, Raw(SInt16(3))},
      {typeChar, " 42 ", typeSInt32, noErr, Raw(SInt32(42))},
      {typeChar, "42x", typeSInt32, errAECoercionFail, ""},
      {typeChar, "", typeSInt32, errAECoercionFail, ""},
      {typeSInt32, Raw(SInt32(-12)), typeChar, noErr, "-12"},
      {typeIEEE64BitFloatingPoint, Raw(0.25), typeChar, noErr, "0.25"},
      {typeTrue, "", typeBoolean, noErr, std::string(1, '\1')},
      {typeSInt16, Raw(SInt16(0)), typeBoolean, noErr, std::string(1, '\0')},
      {typeSInt16, Raw(SInt16(2)), typeBoolean, errAECoercionFail, ""},
      {typeBoolean, std::string(1, '\1'), typeChar, noErr, "true"},
      {typeChar, "false", typeBoolean, noErr, std::string(1, '\0')},
      {typeEnumerated, Raw(FourCharCode("odoc")), typeChar, noErr, "odoc"},
      {typeChar, "quit", typeType, noErr, Raw(FourCharCode("quit"))},
      {typeChar, "quit!", typeType, errAECoercionFail, ""},
      {typeSInt16, Raw(SInt16(5)), typeWildCard, noErr, Raw(SInt16(5))},
      {typeSInt16, std::string(3, '\0'), typeSInt32, errAECoercionFail, ""},  // a short of three bytes
      {typeFSS, std::string(262, 'x'), typeChar, errAECoercionFail, ""},
  };
  for (const Case& c : cases) {
    AEDesc from = Desc(c.from, c.bytes.data(), Size(c.bytes.size()));
    // Starts as null, so the failure branch below detects a coercion that reports an error yet
    // still writes a result.
    AEDesc to{typeNull, nullptr};
    EXPECT_EQ(AECoerceDesc(&from, c.to, &to), c.status) << c.bytes << " to " << std::hex << c.to;
    if (c.status == noErr) {
      // The wildcard accepts whatever is there, so the result keeps the source type.
      EXPECT_EQ(to.descriptorType, c.to == typeWildCard ? c.from : c.to);
      EXPECT_EQ(Text(to), c.result);
    } else {
      // A failed coercion must leave a null descriptor, which lets callers dispose the output
      // without looking at the status.
      EXPECT_EQ(to.descriptorType, typeNull);
      EXPECT_EQ(to.dataHandle.get(), nullptr);
    }
    AEDisposeDesc(&from);
    AEDisposeDesc(&to);
  }
}

TEST_F(AppleEvents, DescriptorsOwnTheirDataAndDisposeToNull) {
  AEDesc text = Desc(typeChar, "hello", 5);
  EXPECT_EQ(Text(text), "hello") << "a simple descriptor's handle holds its bytes";
  AEDesc copy;
  ASSERT_EQ(AEDuplicateDesc(&text, &copy), noErr);
  // Separate handles are what let the copy outlive the original, which is disposed next.
  EXPECT_NE(copy.dataHandle.get(), text.dataHandle.get());
  AEDisposeDesc(&text);
  EXPECT_EQ(text.descriptorType, typeNull);
  EXPECT_EQ(text.dataHandle.get(), nullptr);
  EXPECT_EQ(Text(copy), "hello");
  AEDisposeDesc(&copy);

  // For typeNull the data and size are ignored: seven bytes go in and no handle is made.
  AEDesc null = Desc(typeNull, "ignored", 7);
  EXPECT_EQ(null.dataHandle.get(), nullptr);
  AEDesc bad;
  // A null pointer with a nonzero size and a negative size are both parameter errors.
  EXPECT_EQ(AECreateDesc(typeChar, nullptr, 4, &bad), paramErr);
  EXPECT_EQ(AECreateDesc(typeChar, "x", -1, &bad), paramErr);
}

// ---- Lists and records -----------------------------------------------------------------------------------

TEST_F(AppleEvents, ListsCountGetReplaceAndTruncateAtTheMaximumSize) {
  AEDescList list;
  // The last argument chooses between a plain list (false) and a record with keywords (true).
  ASSERT_EQ(AECreateList(nullptr, 0, false, &list), noErr);
  // Index 0 means append when putting, whatever the current count.
  EXPECT_EQ(AEPutPtr(&list, 0, typeChar, "first", 5), noErr);
  SInt32 two = 2;
  EXPECT_EQ(AEPutPtr(&list, 2, typeSInt32, &two, 4), noErr);  // one past the end appends
  // The list holds two items here, so 3 would still append but 9 would leave a gap and is refused.
  EXPECT_EQ(AEPutPtr(&list, 9, typeSInt32, &two, 4), errAEIllegalIndex);
  AEDesc nested;
  ASSERT_EQ(AECreateList(nullptr, 0, false, &nested), noErr);
  EXPECT_EQ(AEPutPtr(&nested, 0, typeChar, "inner", 5), noErr);
  // The whole inner list becomes one item, which brings the count to 3. nested still belongs to
  // the test and is disposed at the end.
  EXPECT_EQ(AEPutDesc(&list, 0, &nested), noErr);
  SInt32 count = 0;
  ASSERT_EQ(AECountItems(&list, &count), noErr);
  EXPECT_EQ(count, 3);

  char buffer[8];
  // The filler makes any byte written past the requested maximum visible.
  std::memset(buffer, '#', sizeof buffer);
  // Begins nonzero so the check below shows that the call really writes 0, the keyword of an item
  // in a plain list.
  AEKeyword key = 1;
  DescType type = 0;
  Size actual = 0;
  // The maximum of 3 cuts the five bytes of "first" to "fir". The call still succeeds and reports
  // the full size of 5, so a caller detects truncation by comparing the two.
  ASSERT_EQ(AEGetNthPtr(&list, 1, typeChar, &key, &type, buffer, 3, &actual), noErr);
  EXPECT_EQ(std::string(buffer, 4), "fir#") << "three bytes copied, no more";
  EXPECT_EQ(actual, 5);
  EXPECT_EQ(key, 0u);
  EXPECT_EQ(type, typeChar);
  ASSERT_EQ(AEGetNthPtr(&list, 2, typeChar, nullptr, &type, buffer, sizeof buffer, &actual), noErr);
  EXPECT_EQ(std::string(buffer, size_t(actual)), "2") << "coerced on the way out";
  // Reading accepts 1 to 3 here. Index 0 has its append meaning only for puts, so both ends are
  // errors.
  EXPECT_EQ(AEGetNthPtr(&list, 4, typeWildCard, nullptr, nullptr, buffer, 8, nullptr), errAEIllegalIndex);
  EXPECT_EQ(AEGetNthPtr(&list, 0, typeWildCard, nullptr, nullptr, buffer, 8, nullptr), errAEIllegalIndex);

  AEDesc inner;
  ASSERT_EQ(AEGetNthDesc(&list, 3, typeAEList, nullptr, &inner), noErr);
  ASSERT_EQ(AEGetNthPtr(&inner, 1, typeChar, nullptr, nullptr, buffer, sizeof buffer, &actual), noErr);
  EXPECT_EQ(std::string(buffer, size_t(actual)), "inner");

  // Putting at an existing index keeps the count at 3, so the deletion that follows leaves 2. Had
  // the put inserted an item, 3 would remain.
  EXPECT_EQ(AEPutPtr(&list, 1, typeChar, "one", 3), noErr);  // replaces
  EXPECT_EQ(AEDeleteItem(&list, 2), noErr);
  ASSERT_EQ(AECountItems(&list, &count), noErr);
  EXPECT_EQ(count, 2);
  ASSERT_EQ(AEGetNthPtr(&list, 1, typeChar, nullptr, nullptr, buffer, sizeof buffer, &actual), noErr);
  EXPECT_EQ(std::string(buffer, size_t(actual)), "one");
  for (AEDesc* d : {&list, &nested, &inner}) AEDisposeDesc(d);
}

TEST_F(AppleEvents, ParametersOfRecordsAndEventsAndTheKeyCalls) {
  AERecord record;
  // Passing true makes a record, whose items are found by keyword rather than by position.
  ASSERT_EQ(AECreateList(nullptr, 0, true, &record), noErr);
  SInt16 size = 12;
  EXPECT_EQ(AEPutParamPtr(&record, FourCharCode("ptsz"), typeSInt16, &size, 2), noErr);
  EXPECT_EQ(AEPutParamPtr(&record, keyDirectObject, typeChar, "document", 8), noErr);
  EXPECT_EQ(AEPutParamPtr(&record, keyDirectObject, typeChar, "doc", 3), noErr) << "a key is replaced";

  char buffer[16];
  DescType type;
  Size actual;
  // Reads "doc" with room for two bytes: "do" is copied and the size reported is 3, the same
  // truncation rule as for lists.
  ASSERT_EQ(AEGetParamPtr(&record, keyDirectObject, typeChar, &type, buffer, 2, &actual), noErr);
  EXPECT_EQ(actual, 3);
  EXPECT_EQ(std::string(buffer, 2), "do");
  SInt32 wide = 0;
  // The value was stored as two bytes. The type returned is the one delivered after coercion, not
  // the one stored.
  ASSERT_EQ(AEGetParamPtr(&record, FourCharCode("ptsz"), typeSInt32, &type, &wide, 4, &actual), noErr);
  EXPECT_EQ(wide, 12);
  EXPECT_EQ(type, typeSInt32);
  EXPECT_EQ(AEGetParamPtr(&record, FourCharCode("none"), typeWildCard, &type, buffer, 16, &actual), errAEDescNotFound);
  SInt32 count;
  ASSERT_EQ(AECountItems(&record, &count), noErr);
  // Three puts used two keywords, so a count of 3 would mean the second direct object was added
  // beside the first.
  EXPECT_EQ(count, 2);

  AEDesc viaDesc;
  // Asking for the wildcard returns the parameter in its stored type, uncoerced.
  ASSERT_EQ(AEGetParamDesc(&record, keyDirectObject, typeWildCard, &viaDesc), noErr);
  EXPECT_EQ(viaDesc.descriptorType, typeChar);
  EXPECT_EQ(Text(viaDesc), "doc");
  EXPECT_EQ(AEDeleteParam(&record, keyDirectObject), noErr);
  EXPECT_EQ(AEGetParamDesc(&record, keyDirectObject, typeWildCard, &viaDesc), errAEDescNotFound);

  // A simple descriptor has no parameters; a null one is no descriptor.
  AEDesc text = Desc(typeChar, "x", 1);
  // The two errors are distinct: a valid descriptor of the wrong kind gives errAEWrongDataType,
  // while one without data gives errAENotAEDesc.
  EXPECT_EQ(AEPutParamPtr(&text, keyDirectObject, typeChar, "y", 1), errAEWrongDataType);
  AEDesc null{typeNull, nullptr};
  EXPECT_EQ(AEGetParamPtr(&null, keyDirectObject, typeChar, &type, buffer, 1, &actual), errAENotAEDesc);
  EXPECT_EQ(AECountItems(&text, &count), errAEWrongDataType);

  // The attributes of a new event.
  AppleEvent event = NewEvent(kAEOpenDocuments);
  AEEventID id = 0;
  // The event ID given at creation is stored as an attribute and can be read back as a four-byte
  // type code.
  ASSERT_EQ(AEGetAttributePtr(&event, keyEventIDAttr, typeType, &type, &id, 4, &actual), noErr);
  EXPECT_EQ(id, kAEOpenDocuments);
  // Attributes belong to events. A record takes parameters but refuses this put.
  EXPECT_EQ(AEPutAttributePtr(&record, keyEventIDAttr, typeType, &id, 4), errAEWrongDataType);
  for (AEDesc* d : {&record, &viaDesc, &text, &event}) AEDisposeDesc(d);
}

TEST_F(AppleEvents, DamagedListDataIsRefusedNotRead) {
  // A list's handle as the object code could make it: counts and sizes that run past the block.
  struct Case {
    const char* what;
    std::vector<UInt32> words;
  };
  // Each entry breaks one rule of the layout. The item size 0xFFFFFFF0 also tests overflow: added
  // to the 20 bytes before it in 32-bit arithmetic it wraps round to 4, which would look like an
  // offset inside the block.
  const Case cases[] = {
      {"too short for its header", {0}},
      {"a count larger than the block", {0, 1000000}},
      {"an item size past the end", {0, 1, 0, FourCharCode("TEXT"), 0xFFFFFFF0u}},
      {"bytes left over", {0, 0, 7}},
      {"attributes in a plain list", {1, 0, 1, 2, 0}},
  };
  for (const Case& c : cases) {
    // Creating the descriptor succeeds because AECreateDesc takes the bytes as they are. The
    // damage is noticed when a list call walks them.
    AEDesc list = Desc(typeAEList, c.words.data(), Size(c.words.size() * 4));
    // A value no count can have, so the check after the calls proves that a refused count leaves
    // the output alone.
    SInt32 count = -1;
    char buffer[4];
    EXPECT_EQ(AECountItems(&list, &count), errAECorruptData) << c.what;
    EXPECT_EQ(AEGetNthPtr(&list, 1, typeWildCard, nullptr, nullptr, buffer, 4, nullptr), errAECorruptData) << c.what;
    // Putting must validate too, since it would otherwise edit a block whose items it can't
    // locate.
    EXPECT_EQ(AEPutPtr(&list, 0, typeChar, "x", 1), errAECorruptData) << c.what;
    EXPECT_EQ(count, -1);
    AEDisposeDesc(&list);
  }
  // A data handle that is no handle at all is no descriptor.
  static UInt32 notAHandle[2] = {0, 0};
  // The address is readable memory but not a handle from the Memory Manager, so the error is
  // errAENotAEDesc and not errAECorruptData: the handle is judged before its contents.
  AEDesc forged{typeAEList, GuestHandle(reinterpret_cast<GuestPtr<char>*>(notAHandle))};
  SInt32 count;
  EXPECT_EQ(AECountItems(&forged, &count), errAENotAEDesc);
}

// ---- The handler table --------------------------------------------------------------------------------------

std::vector<std::string> calls;
// Logs its refcon, so a test can tell which installation was called. Returning noErr ends the
// dispatch.
OSErr First(const AppleEvent*, AppleEvent*, SRefCon refcon) {
  calls.push_back("first " + std::to_string(refcon));
  return noErr;
}
// Logs like First but declines the event, which makes the dispatcher go on to the system table.
OSErr Second(const AppleEvent*, AppleEvent*, SRefCon refcon) {
  calls.push_back("second " + std::to_string(refcon));
  return errAEEventNotHandled;
}

TEST_F(AppleEvents, TheTableHoldsThirtyInstallationsAndTheThirtyFirstStoresNothing) {
  // Fills the table to its limit under one class, with IDs counting from 0, so later steps can
  // pick single entries by ID.
  for (UInt32 i = 0; i < UInt32(macshim::kAEMaxHandlers); ++i)
    ASSERT_EQ(AEInstallEventHandler(FourCharCode("test"), i, First, SRefCon(i), false), noErr) << i;
  // Replacing one takes no new place.
  EXPECT_EQ(AEInstallEventHandler(FourCharCode("test"), 3, Second, 33, false), noErr);
  EXPECT_EQ(AEInstallEventHandler(FourCharCode("test"), 99, First, 0, false), memFullErr);
  // The system table is refused as well, although it is empty: both tables draw on one common
  // limit.
  EXPECT_EQ(AEInstallEventHandler(FourCharCode("test"), 99, First, 0, true), memFullErr);
  AEEventHandlerUPP handler = nullptr;
  SRefCon refcon = 0;
  // The refused installations must not have left a partial entry behind.
  EXPECT_EQ(AEGetEventHandler(FourCharCode("test"), 99, &handler, &refcon, false), errAEHandlerNotFound);
  ASSERT_EQ(AEGetEventHandler(FourCharCode("test"), 3, &handler, &refcon, false), noErr);
  EXPECT_EQ(handler, Second);
  EXPECT_EQ(refcon, 33);

  // Removing frees a place; the wrong handler removes nothing.
  EXPECT_EQ(AERemoveEventHandler(FourCharCode("test"), 5, Second, false), errAEHandlerNotFound);
  EXPECT_EQ(AERemoveEventHandler(FourCharCode("test"), 5, First, false), noErr);
  // Takes the place just freed, this time in the system table, which fills the limit again.
  EXPECT_EQ(AEInstallEventHandler(FourCharCode("test"), 99, First, 0, true), noErr);
  EXPECT_EQ(AEGetEventHandler(FourCharCode("test"), 99, &handler, &refcon, false), errAEHandlerNotFound)
      << "the system table is a table of its own";
  // There is no free place at this point, so paramErr instead of memFullErr shows that the null
  // handler is rejected before the limit is considered.
  EXPECT_EQ(AEInstallEventHandler(FourCharCode("test"), 100, nullptr, 0, false), paramErr);
}

// ---- Dispatch ----------------------------------------------------------------------------------------------

std::vector<std::string> openedFiles;
// Turns the direct object into a list of file specifications and records their paths. Without a
// direct object it returns that error, which becomes the status of the dispatch.
OSErr OpenDocuments(const AppleEvent* event, AppleEvent*, SRefCon) {
  AEDescList files;
  if (OSErr status = AEGetParamDesc(event, keyDirectObject, typeAEList, &files)) return status;
  SInt32 count = 0;
  AECountItems(&files, &count);
  // Apple Event lists count from 1, so the loop includes count itself.
  for (SInt32 i = 1; i <= count; ++i) {
    FSSpec spec;
    DescType type;
    Size size;
    // Asks for each item as a file specification and skips an item that can't be delivered as one,
    // so one bad entry doesn't stop the others.
    if (AEGetNthPtr(&files, i, typeFSS, nullptr, &type, &spec, sizeof spec, &size) == noErr) {
      std::string path;
      macshim::FSSpecToPath(&spec, &path);
      openedFiles.push_back(path);
    }
  }
  AEDisposeDesc(&files);
  return noErr;
}

TEST_F(AppleEvents, OpenDocumentsFromOutsideReachTheHandlerThroughTheEventQueue) {
  testsupport::TemporaryFolder folder;
  folder.Write("a.dvx", "A");
  folder.Write("b.dvx", "B");
  openedFiles.clear();
  ASSERT_EQ(AEInstallEventHandler(kCoreEventClass, kAEOpenDocuments, OpenDocuments, 0, false), noErr);
  // The missing file is dropped and the two others are posted, so the call still succeeds.
  ASSERT_EQ(macshim::PostOpenDocumentsEvent({folder.File("a.dvx"), folder.File("missing.dvx"), folder.File("b.dvx")}),
            noErr);
  EXPECT_EQ(macshim::PostOpenDocumentsEvent({folder.File("missing.dvx")}), fnfErr) << "nothing to open, nothing posted";

  EventRecord record;
  ASSERT_TRUE(GetNextEvent(everyEvent, &record));
  ASSERT_EQ(record.what, kHighLevelEvent);
  // The record only identifies the Apple Event: the class is in message and the ID occupies the
  // four bytes of where. That is why the ID is copied out with memcpy instead of read as a point.
  EXPECT_EQ(UInt32(record.message), kCoreEventClass);
  UInt32 id;
  std::memcpy(&id, &record.where, 4);
  EXPECT_EQ(id, kAEOpenDocuments);
  EXPECT_FALSE(GetNextEvent(everyEvent, &record)) << "one event";

  // GetNextEvent consumed the announcement, but the Apple Event itself stays queued until
  // AEProcessAppleEvent takes it.
  ASSERT_TRUE(macshim::QueuedAppleEventCount() == 1);
  // The second GetNextEvent was given the same record, so the fields that identify the event are
  // set again before processing.
  std::memcpy(&record.where, &id, 4);
  record.what = kHighLevelEvent;
  record.message = kCoreEventClass;
  EXPECT_EQ(AEProcessAppleEvent(&record), noErr);
  // The order of the posted paths is kept, with the missing one left out.
  EXPECT_EQ(openedFiles, (std::vector<std::string>{folder.File("a.dvx"), folder.File("b.dvx")}));
  EXPECT_EQ(macshim::QueuedAppleEventCount(), 0);
  // The record is unchanged, but its Apple Event has been consumed, so there is nothing left to
  // match.
  EXPECT_EQ(AEProcessAppleEvent(&record), errAENotAppleEvent) << "taken once";
  record.what = keyDown;
  EXPECT_EQ(AEProcessAppleEvent(&record), errAENotAppleEvent);
}

TEST_F(AppleEvents, TheHandlersStatusComesBackAndAnUnhandledEventFallsToTheSystemTable) {
  calls.clear();
  ASSERT_EQ(AEInstallEventHandler(kCoreEventClass, kAEQuitApplication, Second, 1, false), noErr);
  ASSERT_EQ(macshim::PostQuitEvent(), noErr);
  EventRecord record;
  ASSERT_TRUE(GetNextEvent(highLevelEventMask, &record));
  // With no system handler to fall back on, the refusal by Second is the final status.
  EXPECT_EQ(AEProcessAppleEvent(&record), errAEEventNotHandled);
  EXPECT_EQ(calls, (std::vector<std::string>{"second 1"}));

  calls.clear();
  // Wildcards for both class and ID match any event, here in the system table.
  ASSERT_EQ(AEInstallEventHandler(typeWildCard, typeWildCard, First, 2, true), noErr);
  ASSERT_EQ(macshim::PostQuitEvent(), noErr);
  ASSERT_TRUE(GetNextEvent(highLevelEventMask, &record));
  EXPECT_EQ(AEProcessAppleEvent(&record), noErr);
  // The application's handler is asked first and the system's only after it declines. The status
  // returned is that of the last one called.
  EXPECT_EQ(calls, (std::vector<std::string>{"second 1", "first 2"}));
}

// Echoes the direct object into the reply and reports one parameter it did not read. Text longer
// than three bytes makes it fail with -5 after the reply is filled, so one handler serves both
// outcomes.
OSErr Answer(const AppleEvent* event, AppleEvent* reply, SRefCon) {
  char text[32];
  Size size = 0;
  if (OSErr status = AEGetParamPtr(event, keyDirectObject, typeChar, nullptr, text, sizeof text, &size)) return status;
  // The parameter that was not read is the missed keyword.
  AEKeyword missed = 0;
  // This must follow the read of the direct object, otherwise that parameter would itself count as
  // missed. When nothing was missed the attribute can't be read and the reply gets no 'miss'
  // entry.
  if (AEGetAttributePtr(event, keyMissedKeywordAttr, typeWildCard, nullptr, &missed, 4, nullptr) == noErr)
    AEPutParamPtr(reply, FourCharCode("miss"), typeType, &missed, 4);
  AEPutParamPtr(reply, keyDirectObject, typeChar, text, size);
  return size > 3 ? OSErr(-5) : OSErr(noErr);
}

TEST_F(AppleEvents, SendingToItselfDispatchesAtOnceWithTheReplyAsAsked) {
  ASSERT_EQ(AEInstallEventHandler(FourCharCode("test"), FourCharCode("echo"), Answer, 0, false), noErr);
  const ProcessSerialNumber self = {0, kCurrentProcess};
  AEAddressDesc target = Desc(typeProcessSerialNumber, &self, sizeof self);
  AppleEvent event, reply;
  ASSERT_EQ(AECreateAppleEvent(FourCharCode("test"), FourCharCode("echo"), &target, kAutoGenerateReturnID, 0, &event),
            noErr);
  // Answer reads the first of these two parameters and ignores the second, so 'xtra' is the
  // keyword expected under 'miss'.
  AEPutParamPtr(&event, keyDirectObject, typeChar, "hey", 3);
  AEPutParamPtr(&event, FourCharCode("xtra"), typeChar, "!", 1);

  // The handler has finished when this returns, so the reply can be read at once without going
  // through the event queue.
  ASSERT_EQ(AESend(&event, &reply, kAEWaitReply | kAENeverInteract, 0, -1, nullptr, nullptr), noErr);
  char text[8];
  Size size;
  ASSERT_EQ(AEGetParamPtr(&reply, keyDirectObject, typeChar, nullptr, text, sizeof text, &size), noErr);
  EXPECT_EQ(std::string(text, size_t(size)), "hey");
  AEKeyword missed = 0;
  ASSERT_EQ(AEGetParamPtr(&reply, FourCharCode("miss"), typeType, nullptr, &missed, 4, nullptr), noErr);
  EXPECT_EQ(missed, FourCharCode("xtra"));
  // The reply is the caller's to dispose, and the variable is reused by the next send.
  AEDisposeDesc(&reply);

  // A failing handler: its status, and the error number in the reply.
  AEPutParamPtr(&event, keyDirectObject, typeChar, "long", 4);
  // "long" has four bytes, which exceeds the handler's limit of three. The handler's error is the
  // result of the send as well.
  EXPECT_EQ(AESend(&event, &reply, kAEWaitReply, 0, -1, nullptr, nullptr), -5);
  SInt32 error = 0;
  ASSERT_EQ(AEGetParamPtr(&reply, keyErrorNumber, typeSInt32, nullptr, &error, 4, nullptr), noErr);
  EXPECT_EQ(error, -5);
  AEDisposeDesc(&reply);

  // No reply wanted; a queued reply arrives as an 'ansr' event.
  EXPECT_EQ(AESend(&event, &reply, kAENoReply, 0, -1, nullptr, nullptr), -5);
  // Even with no reply requested the output is set, to null, so it doesn't keep an older
  // descriptor.
  EXPECT_EQ(reply.descriptorType, typeNull);
  // The status comes back at once here too, and only the reply takes the way through the queue.
  EXPECT_EQ(AESend(&event, &reply, kAEQueueReply, 0, -1, nullptr, nullptr), -5);
  EventRecord record;
  ASSERT_TRUE(GetNextEvent(highLevelEventMask, &record));
  UInt32 id;
  std::memcpy(&id, &record.where, 4);
  EXPECT_EQ(id, kAEAnswer);

  // Other processes and other modes.
  const ProcessSerialNumber other = {0, 77};
  AEAddressDesc elsewhere = Desc(typeProcessSerialNumber, &other, sizeof other);
  AppleEvent away;
  ASSERT_EQ(AECreateAppleEvent(FourCharCode("test"), FourCharCode("echo"), &elsewhere, 1, 0, &away), noErr);
  // Only this process can be reached, so an event for another serial number is refused.
  EXPECT_EQ(AESend(&away, &reply, kAEWaitReply, 0, -1, nullptr, nullptr), procNotFound);
  // Mode 0 names none of the three reply choices, and one is required.
  EXPECT_EQ(AESend(&event, &reply, 0, 0, -1, nullptr, nullptr), errAEUnknownSendMode);
  for (AEDesc* d : {&target, &event, &elsewhere, &away}) AEDisposeDesc(d);
}

// Shared between Suspend and its test, because the event must be reachable after the handler has
// returned.
AppleEvent kept;
OSErr Suspend(const AppleEvent* event, AppleEvent*, SRefCon) {
  // Copies the descriptor, not its data, so kept refers to the same handle as the dispatcher's
  // event and shows when that handle is released.
  kept = *event;
  return AESuspendTheCurrentEvent(event);
}

TEST_F(AppleEvents, ASuspendedEventWaitsUntilResumed) {
  calls.clear();
  ASSERT_EQ(AEInstallEventHandler(kCoreEventClass, kAEQuitApplication, Suspend, 0, false), noErr);
  ASSERT_EQ(macshim::PostQuitEvent(), noErr);
  EventRecord record;
  ASSERT_TRUE(GetNextEvent(highLevelEventMask, &record));
  // A suspended event counts as handled so far: the dispatch ends with noErr and no reply is
  // completed yet.
  ASSERT_EQ(AEProcessAppleEvent(&record), noErr);
  EXPECT_TRUE(macshim::IsValidHandle(kept.dataHandle.get())) << "the suspended event is kept";
  // Only the event being dispatched can be suspended, and that dispatch is over.
  EXPECT_EQ(AESuspendTheCurrentEvent(&kept), paramErr) << "no longer current";

  // Replaces Suspend, so dispatching the event again through the table reaches a handler that
  // finishes it.
  ASSERT_EQ(AEInstallEventHandler(kCoreEventClass, kAEQuitApplication, First, 9, false), noErr);
  // An address that is no handler of the table is not called: the table dispatches instead.
  auto foreign = reinterpret_cast<AEEventHandlerUPP>(uintptr_t(0x1234));
  EXPECT_EQ(AEResumeTheCurrentEvent(&kept, nullptr, foreign, 0), noErr);
  // The refcon 9 comes from the table entry. The 0 passed to the resume call would have been
  // logged as "first 0".
  EXPECT_EQ(calls, (std::vector<std::string>{"first 9"}));
  EXPECT_FALSE(macshim::IsValidHandle(kept.dataHandle.get())) << "finished and let go";
  // Resuming ends the suspension, so a second resume finds nothing to continue.
  EXPECT_EQ(AEResumeTheCurrentEvent(&kept, nullptr, nullptr, 0), paramErr);
}

TEST_F(AppleEvents, ObjectSpecifiersAreRecordsAndNothingResolves) {
  AEDesc index;
  ASSERT_EQ(CreateOffsetDescriptor(3, &index), noErr);
  AEDesc specifier, token;
  // The argument true hands the input descriptors over to the call, which disposes them, so index
  // must not be used or disposed by the test afterwards.
  ASSERT_EQ(CreateObjSpecifier(FourCharCode("cwin"), nullptr, FourCharCode("indx"), &index, true, &specifier), noErr);
  EXPECT_EQ(index.descriptorType, typeNull) << "disposed with the inputs";
  SInt32 offset = 0;
  // The specifier carries the offset as a parameter, so it is read with the ordinary record calls.
  ASSERT_EQ(AEGetParamPtr(&specifier, keyAEKeyData, typeSInt32, nullptr, &offset, 4, nullptr), noErr);
  EXPECT_EQ(offset, 3);
  // Resolving fails in an orderly way: a definite error, and a token set to null.
  EXPECT_EQ(AEResolve(&specifier, 0, &token), errAENoSuchObject);
  EXPECT_EQ(token.descriptorType, typeNull);
  EXPECT_EQ(AEObjectInit(), noErr);
  EXPECT_EQ(OSADispose(nullptr, 1), 0);
  AEDisposeDesc(&specifier);
}

}  // namespace
