// The control traps: wrappers of the Control Manager stand-in, its controls, windows, rectangles, titles
// and points passed through unchanged (it checks them). TrackControl's action procedure travels as its
// 32-bit value; the Control Manager calls it only when it is a registered native procedure, such as the
// trampoline that runs an object-code procedure.
#include "bridge/traps/trap_table.h"
#include "macshim/controls/Controls.h"

DEFINE_WRAPPER_TRAP(NewControl, ::NewControl)
DEFINE_WRAPPER_TRAP(DisposeControl, ::DisposeControl)
DEFINE_WRAPPER_TRAP(SetControlTitle, ::SetControlTitle)
DEFINE_WRAPPER_TRAP(GetControlTitle, ::GetControlTitle)
DEFINE_WRAPPER_TRAP(HideControl, ::HideControl)
DEFINE_WRAPPER_TRAP(ShowControl, ::ShowControl)
DEFINE_WRAPPER_TRAP(DrawControls, ::DrawControls)
DEFINE_WRAPPER_TRAP(HiliteControl, ::HiliteControl)
DEFINE_WRAPPER_TRAP(FindControl, ::FindControl)
DEFINE_WRAPPER_TRAP(TrackControl, ::TrackControl)
DEFINE_WRAPPER_TRAP(MoveControl, ::MoveControl)
DEFINE_WRAPPER_TRAP(SizeControl, ::SizeControl)
DEFINE_WRAPPER_TRAP(SetControlValue, ::SetControlValue)
DEFINE_WRAPPER_TRAP(GetControlValue, ::GetControlValue)
DEFINE_WRAPPER_TRAP(SetControlMinimum, ::SetControlMinimum)
DEFINE_WRAPPER_TRAP(GetControlMinimum, ::GetControlMinimum)
DEFINE_WRAPPER_TRAP(SetControlMaximum, ::SetControlMaximum)
DEFINE_WRAPPER_TRAP(GetControlMaximum, ::GetControlMaximum)
DEFINE_WRAPPER_TRAP(GetControlBounds, ::GetControlBounds)
DEFINE_WRAPPER_TRAP(SetControlBounds, ::SetControlBounds)
DEFINE_WRAPPER_TRAP(IsControlVisible, ::IsControlVisible)
DEFINE_WRAPPER_TRAP(SetControlVisibility, ::SetControlVisibility)
DEFINE_WRAPPER_TRAP(GetControlHilite, ::GetControlHilite)
DEFINE_WRAPPER_TRAP(GetControl32BitValue, ::GetControl32BitValue)
DEFINE_WRAPPER_TRAP(SetControl32BitValue, ::SetControl32BitValue)
DEFINE_WRAPPER_TRAP(GetControl32BitMaximum, ::GetControl32BitMaximum)
DEFINE_WRAPPER_TRAP(SetControl32BitMaximum, ::SetControl32BitMaximum)
DEFINE_WRAPPER_TRAP(GetControl32BitMinimum, ::GetControl32BitMinimum)
DEFINE_WRAPPER_TRAP(SetControl32BitMinimum, ::SetControl32BitMinimum)
DEFINE_WRAPPER_TRAP(Draw1Control, ::Draw1Control)
