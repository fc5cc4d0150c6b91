// The Dialog Manager stand-in. Headless: alerts print their text to standard error, are recorded for
// tests, and answer from a scripted queue (or their default item), never waiting for a person.
//
// What it does not do: it reads no ALRT or DITL resource (an alert's text comes from a template that a
// caller registers with macshim::SetAlertText, else from the parameter texts themselves) and it never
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
