// Apple events: the handler table, the dispatch of an event to its handler, sending to the program
// itself, the queue of events from outside, suspended events, and the attributes.
//
// Each dispatch hands its handler an event and a reply record from the arena (the object code's
// handlers read them through their trampolines) and keeps, while the handler runs, the parameters it
// has read, which keyMissedKeywordAttr answers from. A suspended event keeps its records until it is
// resumed.
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <deque>

#include "macshim/appleevents/AEData.h"
#include "macshim/files/Files.h"
#include "macshim/memory/Arena.h"
#include "macshim/memory/Memory.h"
#include "macshim/processes/Processes.h"
#include "win/trace.h"

using namespace macshim;
using namespace macshim::ae;

namespace {

// One place in the fixed table. A default-made entry has used false, which marks the place as
// free; the system flag keeps the two tables apart within the one array.
struct HandlerEntry {
  bool used;
  bool system;
  AEEventClass eventClass;
  AEEventID eventID;
  AEEventHandlerUPP handler;
  SRefCon refcon;
};

// What becomes of the reply once the handler is done.
enum class ReplyTo { Nobody, Caller, Queue };

// The records a handler sees, in the arena.
struct EventRecords {
  // Both descriptors belong to the dispatch: Finish disposes of them, except for a reply it has
  // handed to the caller.
  AppleEvent event;
  AppleEvent reply;
};

// The state of one event from the start of its handler until Finish. It lives on the heap because
// a suspended event outlasts the call that started it, and it is in either running or suspended,
// not both.
struct Dispatch {
  EventRecords* records;
  ReplyTo replyTo;
  // Keywords in the order they were read, with repeats; only membership matters. They stay through
  // a suspension, so a resumed event remembers what was read before.
  std::vector<AEKeyword> read;
  bool suspended;
};

// The places do not move, so a pointer from FindEntry stays valid, though its contents can change
// when a handler installs or removes others.
HandlerEntry handlers[kAEMaxHandlers];
std::deque<AppleEvent> waiting;       // events from outside, oldest first; their handles are ours
std::vector<Dispatch*> running;       // the dispatches under way, innermost last
std::vector<Dispatch*> suspended;
SInt16 lastReturnID = 0;

// Compares literally: typeWildCard matches only an entry installed under typeWildCard. The trying
// of wild cards is left to DispatchThroughTables.
HandlerEntry* FindEntry(AEEventClass eventClass, AEEventID eventID, bool system) {
  for (HandlerEntry& entry : handlers)
    if (entry.used && entry.system == system && entry.eventClass == eventClass && entry.eventID == eventID)
      return &entry;
  return nullptr;
}

// Events are the same when they share a data handle, not when their contents are equal. A handler
// may thus pass its own copy of the AEDesc record, but a duplicate made with AEDuplicateDesc is
// another event.
bool SameEvent(const AEDesc* a, const AEDesc* b) { return a && b && a->dataHandle.bits() == b->dataHandle.bits(); }

Dispatch* RunningDispatchOf(const AEDesc* event) {
  // Searches from the innermost dispatch outwards, since handlers can send events and so nest.
  for (auto it = running.rbegin(); it != running.rend(); ++it)
    if (SameEvent(&(*it)->records->event, event)) return *it;
  return nullptr;
}

// Gives the attribute as stored, with no coercion. Lists and records decode without error in
// ReadItems, so the type is checked separately.
OSErr ReadAttribute(const AppleEvent* event, AEKeyword key, DescType* type, std::string* bytes) {
  Items items;
  if (OSErr status = ReadItems(event, &items)) return status;
  if (event->descriptorType != typeAppleEvent) return errAEWrongDataType;
  for (const Item& item : items.attributes)
    if (item.key == key) {
      *type = item.type;
      *bytes = item.bytes;
      return noErr;
    }
  return errAEDescNotFound;
}

// Answers 0 for an attribute that is missing or not 4 bytes long, so callers cannot tell that from
// a stored 0. The copy avoids reading a UInt32 from string storage through a cast pointer.
UInt32 CodeAttribute(const AppleEvent* event, AEKeyword key) {
  DescType type;
  std::string bytes;
  if (ReadAttribute(event, key, &type, &bytes) != noErr || bytes.size() != 4) return 0;
  UInt32 code;
  std::memcpy(&code, bytes.data(), 4);
  return code;
}

// The handler of the table for the event's class and id, the exact pair first, then the wild cards;
// the application's table before the system's. A handler that answers errAEEventNotHandled passes the
// event on to the system table.
OSErr DispatchThroughTables(const AppleEvent* event, AppleEvent* reply) {
  const AEEventClass eventClass = CodeAttribute(event, keyEventClassAttr);
  const AEEventID eventID = CodeAttribute(event, keyEventIDAttr);
  for (bool system : {false, true}) {
    const HandlerEntry* entry = nullptr;
    // Only the first match in a table is called. If the handler for the exact pair answers
    // errAEEventNotHandled, the wild cards of the same table are not tried; the search goes on in
    // the system table.
    for (auto [c, i] : {std::pair{eventClass, eventID}, std::pair{eventClass, UInt32(typeWildCard)},
                        std::pair{UInt32(typeWildCard), eventID}, std::pair{UInt32(typeWildCard), UInt32(typeWildCard)}})
      if ((entry = FindEntry(c, i, system))) break;
    if (!entry) continue;
    // The handler may change the table while it runs.
    const AEEventHandlerUPP handler = entry->handler;
    // Copied together with the handler, so the call uses a matching pair even if the entry is
    // replaced or removed meanwhile.
    const SRefCon refcon = entry->refcon;
    const OSErr status = handler(event, reply, refcon);
    if (status != errAEEventNotHandled) return status;
  }
  return errAEEventNotHandled;
}

// Both descriptors start out null, so a dispatch that gets no reply record can go through the same
// disposal as one that does.
EventRecords* NewRecords() {
  auto* records = static_cast<EventRecords*>(ArenaAllocClear(sizeof(EventRecords)));
  if (!records) ArenaExhausted(sizeof(EventRecords));
  records->event = records->reply = AEDesc{typeNull, nullptr};
  return records;
}

// The reply to an event: 'aevt'/'ansr' with the event's return and transaction ids.
OSErr MakeReply(const AppleEvent* event, AppleEvent* reply) {
  // The zeros stand when an attribute is missing or has another size. The sizes tested, 2 and 4,
  // are those AECreateAppleEvent writes.
  SInt16 returnID = 0;
  SInt32 transactionID = 0;
  DescType type;
  std::string bytes;
  if (ReadAttribute(event, keyReturnIDAttr, &type, &bytes) == noErr && bytes.size() == 2)
    std::memcpy(&returnID, bytes.data(), 2);
  if (ReadAttribute(event, keyTransactionIDAttr, &type, &bytes) == noErr && bytes.size() == 4)
    std::memcpy(&transactionID, bytes.data(), 4);
  return AECreateAppleEvent(kCoreEventClass, kAEAnswer, nullptr, returnID, transactionID, reply);
}

// After the handler: a failure goes into the reply as its error number (unless the handler put one
// there), and the reply goes where the sender wanted it.
void Finish(Dispatch& dispatch, OSErr status, AppleEvent* callerReply) {
  // Ends the dispatch for good: the records are freed here, and callers delete the Dispatch right
  // after. It must not run for an event that is still suspended.
  EventRecords* records = dispatch.records;
  if (status != noErr && records->reply.descriptorType == typeAppleEvent) {
    SInt32 error = status;
    Size size = 0;
    // Only asks whether the parameter exists: the wild card accepts whatever type the handler
    // stored, and no buffer is given. A handler's own error number is therefore kept.
    if (AEGetParamPtr(&records->reply, keyErrorNumber, typeWildCard, nullptr, nullptr, 0, &size) != noErr)
      AEPutParamPtr(&records->reply, keyErrorNumber, typeSInt32, &error, sizeof error);
  }
  if (dispatch.replyTo == ReplyTo::Caller && callerReply) {
    *callerReply = records->reply;
    // The handle now belongs to the caller. Clearing the record keeps the disposal below from
    // freeing the data the caller has just received.
    records->reply = AEDesc{typeNull, nullptr};
  } else if (dispatch.replyTo == ReplyTo::Queue && records->reply.descriptorType == typeAppleEvent) {
    // PostAppleEvent queues a copy, so the reply is still disposed of below like the event.
    PostAppleEvent(&records->reply);
  }
  AEDisposeDesc(&records->event);
  AEDisposeDesc(&records->reply);
  ArenaFree(records);
}

// Runs the event's handler; the records stay with a suspended event, else they are finished here.
OSErr Run(EventRecords* records, ReplyTo replyTo, AppleEvent* callerReply) {
  // Takes over the records: whichever way this goes, the caller must not free or use them
  // afterwards.
  auto* dispatch = new Dispatch{records, replyTo, {}, false};
  // Pushed before the handler is called, because parameter tracking, keyMissedKeywordAttr and
  // AESuspendTheCurrentEvent all find the event through this stack.
  running.push_back(dispatch);
  const OSErr status = DispatchThroughTables(&records->event, &records->reply);
  running.pop_back();
  // The flag is looked at only after the handler has returned, so a handler can suspend its event
  // and go on using the records until it ends.
  if (dispatch->suspended) {
    suspended.push_back(dispatch);
    return status;
  }
  Finish(*dispatch, status, callerReply);
  delete dispatch;
  return status;
}

// Lets AEResumeTheCurrentEvent call a dispatcher directly only when the same pointer is installed,
// under any class and id and in either table.
bool IsHandlerInTable(AEEventHandlerUPP handler) {
  return std::any_of(std::begin(handlers), std::end(handlers),
                     [&](const HandlerEntry& entry) { return entry.used && entry.handler == handler; });
}

// Whether the target address names this program.
OSErr CheckTarget(const AppleEvent* event) {
  DescType type;
  std::string bytes;
  // The target is required: an event made without one has no address attribute and is refused with
  // errAEUnknownAddressType.
  if (ReadAttribute(event, keyAddressAttr, &type, &bytes) != noErr) return errAEUnknownAddressType;
  if (type != typeProcessSerialNumber || bytes.size() != sizeof(ProcessSerialNumber)) return errAEUnknownAddressType;
  ProcessSerialNumber target, self;
  std::memcpy(&target, bytes.data(), sizeof target);
  // The kCurrentProcess form names the caller without its real serial number, so it is accepted
  // before any comparison. Other serial numbers are compared with this process's own.
  if (target.highLongOfPSN == 0 && target.lowLongOfPSN == kCurrentProcess) return noErr;
  MacGetCurrentProcess(&self);
  Boolean same = false;
  return SameProcess(&target, &self, &same) == noErr && same ? OSErr(noErr) : OSErr(procNotFound);
}

}  // namespace

namespace macshim::ae {
// Reads of events that are not being dispatched, such as a reply or an event still being built,
// find no dispatch and are not recorded.
void NoteParameterRead(const AEDesc* event, AEKeyword key) {
  if (Dispatch* dispatch = RunningDispatchOf(event)) dispatch->read.push_back(key);
}
}  // namespace macshim::ae

// ---- The handler table --------------------------------------------------------------------------------------

OSErr AEInstallEventHandler(AEEventClass theAEEventClass, AEEventID theAEEventID, AEEventHandlerUPP handler,
                            SRefCon handlerRefcon, Boolean isSysHandler) {
  if (!handler) return paramErr;
  // An entry for the same class, id and table is overwritten in place, so reinstalling needs no
  // free place and works even when the table is full.
  HandlerEntry* entry = FindEntry(theAEEventClass, theAEEventID, isSysHandler != 0);
  if (!entry) {
    entry = std::find_if(std::begin(handlers), std::end(handlers), [](const HandlerEntry& e) { return !e.used; });
    if (entry == std::end(handlers)) {
      Trace(TraceChannel::appleevents, "AEInstallEventHandler: all %d places taken", kAEMaxHandlers);
      return memFullErr;
    }
  }
  *entry = HandlerEntry{true, isSysHandler != 0, theAEEventClass, theAEEventID, handler, handlerRefcon};
  return noErr;
}

OSErr AERemoveEventHandler(AEEventClass theAEEventClass, AEEventID theAEEventID, AEEventHandlerUPP handler,
                           Boolean isSysHandler) {
  HandlerEntry* entry = FindEntry(theAEEventClass, theAEEventID, isSysHandler != 0);
  // A nil handler removes whatever is installed for the pair; otherwise the handler must be the
  // installed one, which keeps a caller from removing another's replacement.
  if (!entry || (handler && entry->handler != handler)) return errAEHandlerNotFound;
  *entry = HandlerEntry{};
  return noErr;
}

OSErr AEGetEventHandler(AEEventClass theAEEventClass, AEEventID theAEEventID, AEEventHandlerUPP* handler,
                        SRefCon* handlerRefcon, Boolean isSysHandler) {
  const HandlerEntry* entry = FindEntry(theAEEventClass, theAEEventID, isSysHandler != 0);
  if (!entry) return errAEHandlerNotFound;
  if (handler) *handler = entry->handler;
  if (handlerRefcon) *handlerRefcon = entry->refcon;
  return noErr;
}

// ---- Apple events --------------------------------------------------------------------------------------------

OSErr AECreateAppleEvent(AEEventClass theAEEventClass, AEEventID theAEEventID, const AEAddressDesc* target,
                         AEReturnID returnID, AETransactionID transactionID, AppleEvent* result) {
  if (!result) return paramErr;
  if (returnID == kAutoGenerateReturnID) {
    // Generated ids run from 1 to 32767: the step after 32767 wraps to a negative SInt16 and the
    // count starts again at 1.
    if (++lastReturnID <= 0) lastReturnID = 1;
    returnID = lastReturnID;
  }
  // Stores the value's own bytes in host order, the form in which CodeAttribute and MakeReply copy
  // them back.
  auto raw = [](const auto& value) { return std::string(reinterpret_cast<const char*>(&value), sizeof value); };
  Items items;
  items.attributes.push_back(Item{keyEventClassAttr, typeType, raw(theAEEventClass)});
  items.attributes.push_back(Item{keyEventIDAttr, typeType, raw(theAEEventID)});
  // With no target the address is left out altogether, as in the replies made by MakeReply; such
  // an event can be posted but not sent.
  if (target && target->descriptorType != typeNull)
    items.attributes.push_back(Item{keyAddressAttr, target->descriptorType, Bytes(target)});
  items.attributes.push_back(Item{keyReturnIDAttr, typeSInt16, raw(returnID)});
  items.attributes.push_back(Item{keyTransactionIDAttr, typeSInt32, raw(transactionID)});
  return MakeDesc(typeAppleEvent, EncodeItems(items), result);
}

OSErr AEGetAttributePtr(const AppleEvent* theAppleEvent, AEKeyword theAEKeyword, DescType desiredType,
                        DescType* typeCode, void* dataPtr, Size maximumSize, Size* actualSize) {
  DescType type;
  std::string bytes;
  // This attribute is not stored but worked out: it is the keyword of the first parameter, in
  // stored order, that the handler has not read. With parameters A, B and C and A and C read, it
  // gives B. Once all are read, or outside a dispatch, the answer is errAEDescNotFound.
  if (theAEKeyword == keyMissedKeywordAttr) {
    Dispatch* dispatch = RunningDispatchOf(theAppleEvent);
    Items items;
    if (!dispatch || ReadItems(theAppleEvent, &items) != noErr) return errAEDescNotFound;
    auto missed = std::find_if(items.parameters.begin(), items.parameters.end(), [&](const Item& item) {
      return std::find(dispatch->read.begin(), dispatch->read.end(), item.key) == dispatch->read.end();
    });
    if (missed == items.parameters.end()) return errAEDescNotFound;
    type = typeKeyword;
    bytes.assign(reinterpret_cast<const char*>(&missed->key), 4);
  } else if (OSErr status = ReadAttribute(theAppleEvent, theAEKeyword, &type, &bytes)) {
    return status;
  }
  std::string out;
  if (OSErr status = Coerce(type, bytes, desiredType, &type, &out)) return status;
  CopyOut(type, out, typeCode, dataPtr, maximumSize, actualSize);
  return noErr;
}

OSErr AESend(const AppleEvent* theAppleEvent, AppleEvent* reply, AESendMode sendMode, AESendPriority, SInt32,
             AEIdleUPP, AEFilterUPP) {
  // Cleared before any check, so the early errors leave the caller a null reply that can be
  // disposed of.
  if (reply) *reply = AEDesc{typeNull, nullptr};
  if (!theAppleEvent || theAppleEvent->descriptorType != typeAppleEvent || !DataHandle(theAppleEvent))
    return errAENotAEDesc;
  // The low two bits hold the reply mode and the rest are other options, which are ignored here: a
  // mode of 0x13 gives 3, kAEWaitReply.
  const AESendMode replyMode = sendMode & 3;
  if (replyMode == 0) return errAEUnknownSendMode;
  if (OSErr status = CheckTarget(theAppleEvent)) return status;
  EventRecords* records = NewRecords();
  // The handler works on a copy, so its changes do not reach the sender's event, and the sender
  // still has to dispose of its own.
  OSErr status = AEDuplicateDesc(theAppleEvent, &records->event);
  if (status == noErr && replyMode != kAENoReply) status = MakeReply(theAppleEvent, &records->reply);
  if (status != noErr) {
    AEDisposeDesc(&records->event);
    ArenaFree(records);
    return status;
  }
  const ReplyTo replyTo = replyMode == kAEWaitReply ? ReplyTo::Caller
                          : replyMode == kAEQueueReply ? ReplyTo::Queue
                                                       : ReplyTo::Nobody;
  // Run returns the handler's status for a suspended event too, so growth of the list is how this
  // call learns of a suspension.
  const size_t suspendedBefore = suspended.size();
  status = Run(records, replyTo, reply);
  // A handler that suspended the event has not answered yet: nothing waits for it here.
  if (replyTo == ReplyTo::Caller && suspended.size() > suspendedBefore) return errAEReplyNotArrived;
  return status;
}

OSErr AEProcessAppleEvent(const EventRecord* theEventRecord) {
  if (!theEventRecord || theEventRecord->what != kHighLevelEvent) return errAENotAppleEvent;
  UInt32 eventID;
  // A high-level event carries its class in message and its id in the four bytes of where, so the
  // point is reread as a number. The copy needs no cast between the two types.
  std::memcpy(&eventID, &theEventRecord->where, sizeof eventID);
  auto found = std::find_if(waiting.begin(), waiting.end(), [&](const AppleEvent& event) {
    return CodeAttribute(&event, keyEventClassAttr) == theEventRecord->message &&
           CodeAttribute(&event, keyEventIDAttr) == eventID;
  });
  // The search runs from the front, so of several waiting events with the same class and id the
  // oldest is taken.
  if (found == waiting.end()) return errAENotAppleEvent;
  EventRecords* records = NewRecords();
  // The data handle moves from the queue to the records without a copy; erasing the queue entry
  // frees nothing, and Finish disposes of the handle later.
  records->event = *found;
  waiting.erase(found);
  return Run(records, ReplyTo::Nobody, nullptr);
}

// Only sets a mark; Run or AEResumeTheCurrentEvent parks the dispatch once the handler returns.
// The event must be under way, so asking from outside its handler gives paramErr.
OSErr AESuspendTheCurrentEvent(const AppleEvent* theAppleEvent) {
  Dispatch* dispatch = RunningDispatchOf(theAppleEvent);
  if (!dispatch) return paramErr;
  dispatch->suspended = true;
  return noErr;
}

OSErr AEResumeTheCurrentEvent(const AppleEvent* theAppleEvent, const AppleEvent*, AEEventHandlerUPP dispatcher,
                              SRefCon handlerRefcon) {
  auto found = std::find_if(suspended.begin(), suspended.end(),
                            [&](Dispatch* d) { return SameEvent(&d->records->event, theAppleEvent); });
  if (found == suspended.end()) return paramErr;
  Dispatch* dispatch = *found;
  // Taken off the list and unmarked before the handler runs, so that a fresh suspension can be
  // told from the old one.
  suspended.erase(found);
  dispatch->suspended = false;
  const UInt32 bits = UInt32(reinterpret_cast<uintptr_t>(dispatcher));
  OSErr status = noErr;
  running.push_back(dispatch);
  // The handler's work was finished elsewhere: nothing is called, and the reply goes out as it
  // stands with no error added.
  if (bits == kAENoDispatch) {
    status = noErr;
  } else if (bits != kAEUseStandardDispatch && IsHandlerInTable(dispatcher)) {
    // Gets the refcon passed to this call, not the one installed with the handler.
    status = dispatcher(&dispatch->records->event, &dispatch->records->reply, handlerRefcon);
  } else {
    if (bits != kAEUseStandardDispatch)
      Trace(TraceChannel::appleevents, "AEResumeTheCurrentEvent: dispatcher 0x%08X is not native; dispatching "
            "through the handler table", bits);
    status = DispatchThroughTables(&dispatch->records->event, &dispatch->records->reply);
  }
  running.pop_back();
  if (dispatch->suspended) {
    // Suspended again while resumed: it waits once more.
    suspended.push_back(dispatch);
    return status;
  }
  // The sender's call has long returned, so there is no caller reply: a reply meant for the caller
  // is disposed of, while one meant for the queue is still posted.
  Finish(*dispatch, status, nullptr);
  delete dispatch;
  return status;
}

namespace macshim {

OSErr PostAppleEvent(const AppleEvent* theAppleEvent) {
  if (!theAppleEvent || theAppleEvent->descriptorType != typeAppleEvent) return errAENotAEDesc;
  AppleEvent copy;
  if (OSErr status = AEDuplicateDesc(theAppleEvent, &copy)) return status;
  Items items;
  // Proves that the data decodes before it enters the queue, since AEProcessAppleEvent later picks
  // events by their attributes.
  if (OSErr status = ReadItems(&copy, &items)) {
    AEDisposeDesc(&copy);
    return status;
  }
  if (waiting.size() == size_t(kAEQueueCapacity)) {
    Trace(TraceChannel::appleevents, "Apple-event queue full: the oldest event is dropped");
    AEDisposeDesc(&waiting.front());
    waiting.pop_front();
  }
  // The queue keeps the copy's handle, so the caller goes on owning theAppleEvent. The high-level
  // event posted next carries only class and id, by which AEProcessAppleEvent finds the copy
  // again.
  waiting.push_back(copy);
  return PostHighLevelEvent(CodeAttribute(&copy, keyEventClassAttr), CodeAttribute(&copy, keyEventIDAttr));
}

// An event to the program itself, made, posted and let go.
static OSErr PostOwnEvent(AEEventID eventID, const AEDescList* directObject) {
  const ProcessSerialNumber self = {0, kCurrentProcess};
  AEAddressDesc target;
  AppleEvent event;
  if (OSErr status = AECreateDesc(typeProcessSerialNumber, &self, sizeof self, &target)) return status;
  OSErr status = AECreateAppleEvent(kCoreEventClass, eventID, &target, kAutoGenerateReturnID, kAnyTransactionID, &event);
  // Both the parameter and the posting copy their data, so the event, the target and the caller's
  // list can each be disposed of separately.
  if (status == noErr && directObject) status = AEPutParamDesc(&event, keyDirectObject, directObject);
  if (status == noErr) status = PostAppleEvent(&event);
  AEDisposeDesc(&event);
  AEDisposeDesc(&target);
  return status;
}

OSErr PostOpenDocumentsEvent(const std::vector<std::string>& paths) {
  AEDescList files;
  if (OSErr status = AECreateList(nullptr, 0, false, &files)) return status;
  SInt32 count = 0;
  for (const std::string& path : paths) {
    struct stat info;
    FSSpec spec;
    // A path that does not exist or cannot be turned into an FSSpec is traced and skipped; the
    // other documents are still opened.
    if (stat(path.c_str(), &info) != 0 || PathToFSSpec(path, &spec) != noErr) {
      Trace(TraceChannel::appleevents, "open documents: no file at %s", path.c_str());
      continue;
    }
    // Index 0 appends, so the files keep the order of the paths.
    if (AEPutPtr(&files, 0, typeFSS, &spec, sizeof spec) == noErr) ++count;
  }
  // No event is posted for an empty list: with no usable path, or no paths at all, the answer is
  // fnfErr.
  OSErr status = count > 0 ? PostOwnEvent(kAEOpenDocuments, &files) : OSErr(fnfErr);
  AEDisposeDesc(&files);
  return status;
}

OSErr PostQuitEvent() { return PostOwnEvent(kAEQuitApplication, nullptr); }

int QueuedAppleEventCount() { return int(waiting.size()); }

void ResetAppleEvents() {
  std::fill(std::begin(handlers), std::end(handlers), HandlerEntry{});
  // Queued events own their handles, so these are disposed of before the queue is emptied.
  // Suspended dispatches below also own their arena records, and no replies are sent for them.
  for (AppleEvent& event : waiting) AEDisposeDesc(&event);
  waiting.clear();
  for (Dispatch* dispatch : suspended) {
    AEDisposeDesc(&dispatch->records->event);
    AEDisposeDesc(&dispatch->records->reply);
    ArenaFree(dispatch->records);
    delete dispatch;
  }
  suspended.clear();
  running.clear();
  lastReturnID = 0;
}

}  // namespace macshim
