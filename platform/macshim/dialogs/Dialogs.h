// The Dialog Manager stand-in. Headless: alerts print their text to standard error, are recorded for
// tests, and answer from a scripted queue (or their default item), never waiting for a person.
//
// An alert's text is the static text of its item list (ALRT and DITL resources from the open resource
// files, ^0..^3 replaced by the parameter texts) and its default item is the one its first stage makes
// bold. Without those resources the text is the parameter texts themselves and the default item 1.
// What it does not do: it draws nothing, counts no stages (every alert is at its first stage) and never
// calls a filter procedure: a filter handed over by the object code is an object-code address, which
// native code must not call.
#pragma once
#include "macshim/MacTypes.h"

typedef void* ModalFilterUPP;

// Sets the four texts that replace ^0..^3 in alert and dialog items. A nil text clears that parameter.
void ParamText(ConstStr255Param param0, ConstStr255Param param1, ConstStr255Param param2,
               ConstStr255Param param3);
SInt16 Alert(SInt16 alertID, ModalFilterUPP filterProc);
SInt16 StopAlert(SInt16 alertID, ModalFilterUPP filterProc);
SInt16 NoteAlert(SInt16 alertID, ModalFilterUPP filterProc);
SInt16 CautionAlert(SInt16 alertID, ModalFilterUPP filterProc);
