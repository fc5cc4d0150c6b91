// The object support and scripting calls: object specifiers are built as records; no accessor and no
// scripting component exists behind them.
#include "macshim/appleevents/AEData.h"

OSErr AEObjectInit() { return noErr; }

OSErr AEResolve(const AEDesc* objectSpecifier, SInt16, AEDesc* theToken) {
  // The token becomes null before the arguments are checked, so a caller that disposes of it after
  // either error finds an empty descriptor.
  if (theToken) *theToken = AEDesc{typeNull, nullptr};
  if (!objectSpecifier || !theToken) return paramErr;
  return errAENoSuchObject;
}

OSErr CreateObjSpecifier(DescType desiredClass, AEDesc* theContainer, DescType keyForm, AEDesc* keyData,
                         Boolean disposeInputs, AEDesc* objSpecifier) {
  if (!keyData || !objSpecifier) return paramErr;
  using macshim::ae::Item;
  // Takes the code's four bytes as they lie in memory, the same form AECreateDesc stores when
  // given the address of a UInt32.
  auto code = [](UInt32 value) { return std::string(reinterpret_cast<const char*>(&value), 4); };
  macshim::ae::Items items;
  items.parameters.push_back(Item{keyAEDesiredClass, typeType, code(desiredClass)});
  // A nil container and a null one both end as an explicit null item, so the record has the same
  // four keywords in either case.
  if (theContainer && theContainer->descriptorType != typeNull)
    items.parameters.push_back(Item{keyAEContainer, theContainer->descriptorType, macshim::ae::Bytes(theContainer)});
  else
    items.parameters.push_back(Item{keyAEContainer, typeNull, {}});
  items.parameters.push_back(Item{keyAEKeyForm, typeEnumerated, code(keyForm)});
  items.parameters.push_back(Item{keyAEKeyData, keyData->descriptorType, macshim::ae::Bytes(keyData)});
  const OSErr status = macshim::ae::MakeDesc(typeObjectSpecifier, macshim::ae::EncodeItems(items), objSpecifier);
  // After a failure the caller still owns both inputs. Since disposal follows the writing of the
  // result, objSpecifier must not be one of the inputs when disposeInputs is set.
  if (status == noErr && disposeInputs) {
    AEDisposeDesc(theContainer);
    AEDisposeDesc(keyData);
  }
  return status;
}

OSErr CreateOffsetDescriptor(SInt32 theOffset, AEDesc* theDescriptor) {
  return AECreateDesc(typeSInt32, &theOffset, sizeof theOffset, theDescriptor);
}

OSAError OSADispose(ComponentInstance, OSAID) { return noErr; }
