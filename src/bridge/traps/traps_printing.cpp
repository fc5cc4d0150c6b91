// The printing traps: the session, page-format and print-settings calls, each a wrapper that passes
// its slots to the Printing Manager stand-in unchanged (the stand-in refuses references it did not
// make). The classic Printing Manager calls and the paper-size calls are reports and no-ops, generated
// from their rows.
#include "bridge/traps/trap_table.h"
#include "macshim/printing/Printing.h"

// Objects
DEFINE_WRAPPER_TRAP(PMRetain, ::PMRetain)
DEFINE_WRAPPER_TRAP(PMRelease, ::PMRelease)
DEFINE_WRAPPER_TRAP(PMCreateSession, ::PMCreateSession)
DEFINE_WRAPPER_TRAP(PMCreatePageFormat, ::PMCreatePageFormat)
DEFINE_WRAPPER_TRAP(PMSessionDefaultPageFormat, ::PMSessionDefaultPageFormat)
DEFINE_WRAPPER_TRAP(PMSessionValidatePageFormat, ::PMSessionValidatePageFormat)
DEFINE_WRAPPER_TRAP(PMCreatePrintSettings, ::PMCreatePrintSettings)
DEFINE_WRAPPER_TRAP(PMSessionDefaultPrintSettings, ::PMSessionDefaultPrintSettings)
DEFINE_WRAPPER_TRAP(PMSessionValidatePrintSettings, ::PMSessionValidatePrintSettings)
DEFINE_WRAPPER_TRAP(PMSessionConvertOldPrintRecord, ::PMSessionConvertOldPrintRecord)
DEFINE_WRAPPER_TRAP(PMSessionMakeOldPrintRecord, ::PMSessionMakeOldPrintRecord)
DEFINE_WRAPPER_TRAP(PMSessionError, ::PMSessionError)
DEFINE_WRAPPER_TRAP(PMSessionSetError, ::PMSessionSetError)
DEFINE_WRAPPER_TRAP(PMFlattenPageFormat, ::PMFlattenPageFormat)
DEFINE_WRAPPER_TRAP(PMUnflattenPageFormat, ::PMUnflattenPageFormat)
DEFINE_WRAPPER_TRAP(PMFlattenPrintSettings, ::PMFlattenPrintSettings)
DEFINE_WRAPPER_TRAP(PMUnflattenPrintSettings, ::PMUnflattenPrintSettings)

// Page format
DEFINE_WRAPPER_TRAP(PMGetAdjustedPaperRect, ::PMGetAdjustedPaperRect)
DEFINE_WRAPPER_TRAP(PMGetAdjustedPageRect, ::PMGetAdjustedPageRect)
DEFINE_WRAPPER_TRAP(PMGetUnadjustedPaperRect, ::PMGetUnadjustedPaperRect)
DEFINE_WRAPPER_TRAP(PMGetOrientation, ::PMGetOrientation)
DEFINE_WRAPPER_TRAP(PMSetOrientation, ::PMSetOrientation)

// Print settings
DEFINE_WRAPPER_TRAP(PMGetCopies, ::PMGetCopies)
DEFINE_WRAPPER_TRAP(PMSetCopies, ::PMSetCopies)
DEFINE_WRAPPER_TRAP(PMGetFirstPage, ::PMGetFirstPage)
DEFINE_WRAPPER_TRAP(PMSetFirstPage, ::PMSetFirstPage)
DEFINE_WRAPPER_TRAP(PMGetLastPage, ::PMGetLastPage)
DEFINE_WRAPPER_TRAP(PMSetLastPage, ::PMSetLastPage)

// The page loop and the dialogs
DEFINE_WRAPPER_TRAP(PMSessionBeginDocument, ::PMSessionBeginDocument)
DEFINE_WRAPPER_TRAP(PMSessionEndDocument, ::PMSessionEndDocument)
DEFINE_WRAPPER_TRAP(PMSessionBeginPage, ::PMSessionBeginPage)
DEFINE_WRAPPER_TRAP(PMSessionEndPage, ::PMSessionEndPage)
DEFINE_WRAPPER_TRAP(PMSessionPageSetupDialog, ::PMSessionPageSetupDialog)
DEFINE_WRAPPER_TRAP(PMSessionPrintDialog, ::PMSessionPrintDialog)
