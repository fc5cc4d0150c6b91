// The Dialog Manager stand-in. Headless: alerts print their text to standard error, are recorded for
// tests, and answer from a scripted queue (or their default item), never waiting for a person.
#pragma once
#include "macshim/MacTypes.h"

typedef void* ModalFilterUPP;

void ParamText(ConstStr255Param param0, ConstStr255Param param1, ConstStr255Param param2,
               ConstStr255Param param3);
SInt16 Alert(SInt16 alertID, ModalFilterUPP filterProc);
SInt16 StopAlert(SInt16 alertID, ModalFilterUPP filterProc);
SInt16 NoteAlert(SInt16 alertID, ModalFilterUPP filterProc);
SInt16 CautionAlert(SInt16 alertID, ModalFilterUPP filterProc);
