// The TextEdit traps: edit records, their text, keys, clicks and selection, the clipboard operations
// and the TextEdit scrap, alignment, scrolling and drawing. All wrappers; TEGetText is a no-op and
// TEInit a report (their rows say so).
#include "bridge/traps/trap_table.h"
#include "macshim/textedit/TextEdit.h"

DEFINE_WRAPPER_TRAP(TENew, ::TENew)
DEFINE_WRAPPER_TRAP(TESetText, ::TESetText)
DEFINE_WRAPPER_TRAP(TEDispose, ::TEDispose)
DEFINE_WRAPPER_TRAP(TEKey, ::TEKey)
DEFINE_WRAPPER_TRAP(TECut, ::TECut)
DEFINE_WRAPPER_TRAP(TECopy, ::TECopy)
DEFINE_WRAPPER_TRAP(TEPaste, ::TEPaste)
DEFINE_WRAPPER_TRAP(TEDelete, ::TEDelete)
DEFINE_WRAPPER_TRAP(TEInsert, ::TEInsert)
DEFINE_WRAPPER_TRAP(TESetSelect, ::TESetSelect)
DEFINE_WRAPPER_TRAP(TESetAlignment, ::TESetAlignment)
DEFINE_WRAPPER_TRAP(TEClick, ::TEClick)
DEFINE_WRAPPER_TRAP(TEIdle, ::TEIdle)
DEFINE_WRAPPER_TRAP(TEActivate, ::TEActivate)
DEFINE_WRAPPER_TRAP(TEDeactivate, ::TEDeactivate)
DEFINE_WRAPPER_TRAP(TEUpdate, ::TEUpdate)
DEFINE_WRAPPER_TRAP(TETextBox, ::TETextBox)
DEFINE_WRAPPER_TRAP(TEScroll, ::TEScroll)
DEFINE_WRAPPER_TRAP(TEAutoView, ::TEAutoView)
DEFINE_WRAPPER_TRAP(TESelView, ::TESelView)
DEFINE_WRAPPER_TRAP(TECalText, ::TECalText)
DEFINE_WRAPPER_TRAP(TEFromScrap, ::TEFromScrap)
DEFINE_WRAPPER_TRAP(TEToScrap, ::TEToScrap)
DEFINE_WRAPPER_TRAP(TEScrapHandle, ::TEScrapHandle)
DEFINE_WRAPPER_TRAP(TEGetScrapLength, ::TEGetScrapLength)
