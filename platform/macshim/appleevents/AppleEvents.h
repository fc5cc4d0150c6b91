// The Apple Event Manager stand-in: descriptors, lists, records and Apple events with real data, the
// coercions between the basic types, the handler table and the dispatch of events to its handlers, with
// the little of the object support and scripting calls the application uses.
//
// Descriptors keep their data in a Memory Manager handle. A simple descriptor's handle holds its bytes
// as they are (a 'TEXT' descriptor's handle is the text), so the object code can read it directly. A
// list, a record or an Apple event keeps its items in its handle in a form of this stand-in's own (see
// AEData.h); every read checks that form first, so a damaged or made-up handle gives errAECorruptData,
// never a read outside the block.
//
// Where events come from: an event the application sends itself (AESend) is dispatched at once; an event
// from outside (a second start handing over its files, the host asking the program to quit, files
// dropped on the desktop window) waits in this manager's queue and a high-level event (kind 23: its
// class in the message, its id in the where field) goes into the Event Manager's queue; the application
// hands that event record to AEProcessAppleEvent, which takes the waiting event and dispatches it.
//
// Handlers are native procedures. The object code's handlers reach the table through native
// trampolines of the bridge; an address that comes from the object code is never called as native code
// here (see AEResumeTheCurrentEvent).
//
// Honest limits: there are no other processes, so an event can only be sent to the program itself;
// lists are never stored factored; records coerced to another type are not supported; there are no
// object accessors, so AEResolve finds no object; no scripting component exists.
#pragma once
#include <string>
#include <vector>

#include "macshim/MacTypes.h"
#include "macshim/events/Events.h"

typedef ResType DescType;
typedef UInt32 AEKeyword;
typedef UInt32 AEEventClass;
typedef UInt32 AEEventID;
typedef SInt32 SRefCon;
typedef SInt32 AESendMode;
typedef SInt16 AESendPriority;
typedef SInt16 AEReturnID;
typedef SInt32 AETransactionID;

#pragma pack(push, 2)
struct AEDesc {
  DescType descriptorType;
  GuestHandle dataHandle;  // nil for a null descriptor
};
struct AEKeyDesc {
  AEKeyword descKey;
  AEDesc descContent;
};
#pragma pack(pop)
static_assert(sizeof(AEDesc) == 8 && offsetof(AEDesc, dataHandle) == 4);
static_assert(sizeof(AEKeyDesc) == 12);

typedef AEDesc AEAddressDesc;
typedef AEDesc AEDescList;
typedef AEDesc AERecord;
typedef AEDesc AppleEvent;

typedef OSErr (*AEEventHandlerProcPtr)(const AppleEvent* theAppleEvent, AppleEvent* reply, SRefCon handlerRefcon);
typedef AEEventHandlerProcPtr AEEventHandlerUPP;
// Kept and never called: AESend to the program itself never waits.
typedef Boolean (*AEIdleProcPtr)(EventRecord* theEvent, SInt32* sleepTime, RgnHandle* mouseRgn);
typedef AEIdleProcPtr AEIdleUPP;
typedef Boolean (*AEFilterProcPtr)(EventRecord* event, SInt32 returnID, SInt32 transactionID,
                                   const AEAddressDesc* sender);
typedef AEFilterProcPtr AEFilterUPP;

enum : OSErr {
  errAECoercionFail = -1700,
  errAEDescNotFound = -1701,
  errAECorruptData = -1702,
  errAEWrongDataType = -1703,
  errAENotAEDesc = -1704,
  errAEBadListItem = -1705,
  errAENotAppleEvent = -1707,
  errAEEventNotHandled = -1708,
  errAEUnknownSendMode = -1710,
  errAEParamMissed = -1715,
  errAEUnknownAddressType = -1716,
  errAEHandlerNotFound = -1717,
  errAEReplyNotArrived = -1718,
  errAEIllegalIndex = -1719,
  errAENoSuchObject = -1728,
};

// Descriptor types
enum : DescType {
  typeNull = FourCharCode("null"),
  typeWildCard = FourCharCode("****"),
  typeAEList = FourCharCode("list"),
  typeAERecord = FourCharCode("reco"),
  typeAppleEvent = FourCharCode("aevt"),
  typeChar = FourCharCode("TEXT"),
  typeSInt16 = FourCharCode("shor"),
  typeSInt32 = FourCharCode("long"),
  typeUInt32 = FourCharCode("magn"),
  typeIEEE32BitFloatingPoint = FourCharCode("sing"),
  typeIEEE64BitFloatingPoint = FourCharCode("doub"),
  typeBoolean = FourCharCode("bool"),
  typeTrue = FourCharCode("true"),
  typeFalse = FourCharCode("fals"),
  typeEnumerated = FourCharCode("enum"),
  typeType = FourCharCode("type"),
  typeKeyword = FourCharCode("keyw"),
  typeFSS = FourCharCode("fss "),
  typeProcessSerialNumber = FourCharCode("psn "),
  typeObjectSpecifier = FourCharCode("obj "),
  typeAbsoluteOrdinal = FourCharCode("abso"),
};

// Keywords
enum : AEKeyword {
  keyDirectObject = FourCharCode("----"),
  keyErrorNumber = FourCharCode("errn"),
  keyErrorString = FourCharCode("errs"),
  keyEventClassAttr = FourCharCode("evcl"),
  keyEventIDAttr = FourCharCode("evid"),
  keyAddressAttr = FourCharCode("addr"),
  keyReturnIDAttr = FourCharCode("rtid"),
  keyTransactionIDAttr = FourCharCode("tran"),
  keyMissedKeywordAttr = FourCharCode("miss"),
  keyAEDesiredClass = FourCharCode("want"),
  keyAEContainer = FourCharCode("from"),
  keyAEKeyForm = FourCharCode("form"),
  keyAEKeyData = FourCharCode("seld"),
};

// The required events
enum : UInt32 {
  kCoreEventClass = FourCharCode("aevt"),
  kAEOpenApplication = FourCharCode("oapp"),
  kAEOpenDocuments = FourCharCode("odoc"),
  kAEPrintDocuments = FourCharCode("pdoc"),
  kAEQuitApplication = FourCharCode("quit"),
  kAEAnswer = FourCharCode("ansr"),
};

enum : AESendMode {
  kAENoReply = 0x00000001,
  kAEQueueReply = 0x00000002,
  kAEWaitReply = 0x00000003,
  kAENeverInteract = 0x00000010,
  kAECanInteract = 0x00000020,
  kAEAlwaysInteract = 0x00000030,
};
enum : AEReturnID { kAutoGenerateReturnID = -1 };
enum : AETransactionID { kAnyTransactionID = 0 };
// The dispatchers AEResumeTheCurrentEvent knows besides a handler.
constexpr UInt32 kAENoDispatch = 0;
constexpr UInt32 kAEUseStandardDispatch = 0xFFFFFFFF;

// ---- Descriptors -------------------------------------------------------------------------------------------
// A null descriptor for typeNull, whatever the data; paramErr for a negative size or missing data.
OSErr AECreateDesc(DescType typeCode, const void* dataPtr, Size dataSize, AEDesc* result);
OSErr AEDisposeDesc(AEDesc* theAEDesc);  // leaves a null descriptor
OSErr AEDuplicateDesc(const AEDesc* theAEDesc, AEDesc* result);
// The coercions between the basic types: the integer and floating-point types, Booleans, four-character
// codes and text (numbers and codes written out, text read back), anything into a list of one item, and
// any type into typeWildCard (unchanged). errAECoercionFail for anything else, and for a number that
// does not fit the type asked for.
OSErr AECoerceDesc(const AEDesc* theAEDesc, DescType toType, AEDesc* result);
OSErr AECoercePtr(DescType typeCode, const void* dataPtr, Size dataSize, DescType toType, AEDesc* result);

// ---- Lists and records -------------------------------------------------------------------------------------
// The factoring is accepted and ignored: items are stored whole.
OSErr AECreateList(const void* factoringPtr, Size factoredSize, Boolean isRecord, AEDescList* resultList);
// Lists and records (the parameters of an Apple event count as its items).
OSErr AECountItems(const AEDescList* theAEDescList, SInt32* theCount);
// Index 0 or one past the last item appends; a smaller index replaces the item there.
OSErr AEPutPtr(AEDescList* theAEDescList, SInt32 index, DescType typeCode, const void* dataPtr, Size dataSize);
OSErr AEPutDesc(AEDescList* theAEDescList, SInt32 index, const AEDesc* theAEDesc);
// Item `index` (from 1), coerced to the desired type; at most maximumSize bytes are copied and
// actualSize says how many the item has. A nil out-pointer is left alone.
OSErr AEGetNthPtr(const AEDescList* theAEDescList, SInt32 index, DescType desiredType, AEKeyword* theAEKeyword,
                  DescType* typeCode, void* dataPtr, Size maximumSize, Size* actualSize);
OSErr AEGetNthDesc(const AEDescList* theAEDescList, SInt32 index, DescType desiredType, AEKeyword* theAEKeyword,
                   AEDesc* result);
OSErr AEDeleteItem(AEDescList* theAEDescList, SInt32 index);

// ---- Parameters and attributes (records and Apple events; the key-named calls are the same) ---------------
OSErr AEPutParamPtr(AppleEvent* theAppleEvent, AEKeyword theAEKeyword, DescType typeCode, const void* dataPtr,
                    Size dataSize);
OSErr AEPutParamDesc(AppleEvent* theAppleEvent, AEKeyword theAEKeyword, const AEDesc* theAEDesc);
OSErr AEGetParamPtr(const AppleEvent* theAppleEvent, AEKeyword theAEKeyword, DescType desiredType,
                    DescType* typeCode, void* dataPtr, Size maximumSize, Size* actualSize);
OSErr AEGetParamDesc(const AppleEvent* theAppleEvent, AEKeyword theAEKeyword, DescType desiredType, AEDesc* result);
OSErr AEDeleteParam(AppleEvent* theAppleEvent, AEKeyword theAEKeyword);
// The attributes: the event's class and id, target address, return and transaction ids, and, while its
// handler runs, keyMissedKeywordAttr: the first parameter the handler has not read yet.
OSErr AEPutAttributePtr(AppleEvent* theAppleEvent, AEKeyword theAEKeyword, DescType typeCode, const void* dataPtr,
                        Size dataSize);
OSErr AEGetAttributePtr(const AppleEvent* theAppleEvent, AEKeyword theAEKeyword, DescType desiredType,
                        DescType* typeCode, void* dataPtr, Size maximumSize, Size* actualSize);

// ---- Apple events --------------------------------------------------------------------------------------------
// kAutoGenerateReturnID gives each new event a return id of its own.
OSErr AECreateAppleEvent(AEEventClass theAEEventClass, AEEventID theAEEventID, const AEAddressDesc* target,
                         AEReturnID returnID, AETransactionID transactionID, AppleEvent* result);
// Sends to the program itself (the target is its process serial number or kCurrentProcess; any other
// process is procNotFound): the event is dispatched at once. kAEWaitReply fills the reply; kAEQueueReply
// queues the reply as an 'aevt'/'ansr' event; kAENoReply gives a null reply. The result is the
// handler's status. The idle and filter procedures are never called: nothing waits.
OSErr AESend(const AppleEvent* theAppleEvent, AppleEvent* reply, AESendMode sendMode, AESendPriority sendPriority,
             SInt32 timeOutInTicks, AEIdleUPP idleProc, AEFilterUPP filterProc);
// The high-level event's Apple event, taken from the queue and dispatched: the handler's status, or
// errAEEventNotHandled when no handler took it; errAENotAppleEvent for a record that is not a
// high-level event or whose event no longer waits.
OSErr AEProcessAppleEvent(const EventRecord* theEventRecord);
// Inside a handler: the event (and its reply) outlive the handler until AEResumeTheCurrentEvent.
OSErr AESuspendTheCurrentEvent(const AppleEvent* theAppleEvent);
// Finishes a suspended event: kAENoDispatch only finishes it; kAEUseStandardDispatch dispatches it
// through the handler table; a handler of the table is called with the reference constant. Any other
// dispatcher (the object code's own address) is not native code: the event goes through the table.
OSErr AEResumeTheCurrentEvent(const AppleEvent* theAppleEvent, const AppleEvent* reply, AEEventHandlerUPP dispatcher,
                              SRefCon handlerRefcon);

// ---- The handler table ---------------------------------------------------------------------------------------
// The application's table and the system table hold kAEMaxHandlers installations between them, one per
// class, id and table (typeWildCard matches any class or id). Installing over an existing one replaces
// it; a new installation beyond the limit is memFullErr and changes nothing. paramErr for a nil handler.
OSErr AEInstallEventHandler(AEEventClass theAEEventClass, AEEventID theAEEventID, AEEventHandlerUPP handler,
                            SRefCon handlerRefcon, Boolean isSysHandler);
// A nil handler removes whatever is installed; errAEHandlerNotFound when nothing (or another handler) is.
OSErr AERemoveEventHandler(AEEventClass theAEEventClass, AEEventID theAEEventID, AEEventHandlerUPP handler,
                           Boolean isSysHandler);
OSErr AEGetEventHandler(AEEventClass theAEEventClass, AEEventID theAEEventID, AEEventHandlerUPP* handler,
                        SRefCon* handlerRefcon, Boolean isSysHandler);

// ---- Object support and scripting ----------------------------------------------------------------------------
OSErr AEObjectInit();
// No object accessor exists: errAENoSuchObject, with a null token.
OSErr AEResolve(const AEDesc* objectSpecifier, SInt16 callbackFlags, AEDesc* theToken);
// An object specifier record (want, from, form, seld); a nil container stands for the application.
OSErr CreateObjSpecifier(DescType desiredClass, AEDesc* theContainer, DescType keyForm, AEDesc* keyData,
                         Boolean disposeInputs, AEDesc* objSpecifier);
OSErr CreateOffsetDescriptor(SInt32 theOffset, AEDesc* theDescriptor);  // a typeSInt32 descriptor
typedef struct ComponentInstanceRecord* ComponentInstance;
typedef UInt32 OSAID;
typedef SInt32 OSAError;
OSAError OSADispose(ComponentInstance scriptingComponent, OSAID scriptID);  // no script exists: noErr

namespace macshim {

constexpr int kAEMaxHandlers = 30;
// Events from outside that wait for AEProcessAppleEvent; the oldest goes when a newer one finds it full.
constexpr int kAEQueueCapacity = 32;

// Queues a copy of an event from outside and posts its high-level event.
OSErr PostAppleEvent(const AppleEvent* theAppleEvent);
// 'aevt'/'odoc' for the files at these paths, as file specifications in a list, the direct object.
// A path that names no file is left out; with none left nothing is posted and the result is fnfErr.
OSErr PostOpenDocumentsEvent(const std::vector<std::string>& paths);
// 'aevt'/'quit'.
OSErr PostQuitEvent();
// Events from outside still waiting.
int QueuedAppleEventCount();

// Back to the start: no handler, no waiting or suspended event.
void ResetAppleEvents();

}  // namespace macshim
