// Every wrapper handler, one per WRAPPER row of callbacks.def: the handler reads its row's frame, calls
// the function its row names through the seam (CALLBACK_BODY), writes the result and pops. This file sees
// the declarations of every body; the hand-written handlers stay in callbacks_<family>.cpp.
#include "bridge/callbacks/callback_bodies.h"
#include "bridge/callbacks/callback_table.h"
#include "bridge/procedures/procedure_bindings.h"  // the procedures the object code binds for the Toolbox
#include "host/console/console.h"
#include "host/debugger/debug_log.h"  // the Log family
#include "host/startup/font_menus.h"
#include "host/text_kit.h"  // the Type family, the string alert, base64
#include "macshim/osutils/Debugging.h"
#include "services/combo_box.h"
#include "services/dns_sd.h"
#include "services/file_dialogs.h"
#include "services/host_utilities.h"
#include "services/http_transfers.h"
#include "services/list_control.h"  // the host's one-column list control
#include "services/movies.h"
#include "services/numerics.h"  // the 64-bit arithmetic
#include "services/picture_buttons.h"
#include "services/quicktime_images.h"
#include "services/raster_images.h"
#include "services/registry.h"
#include "services/shim_settings.h"  // the fast and normal event modes
#include "services/smtp_mail.h"
#include "services/system_information.h"

#define WRAPPER(number, name, handler, slots, result, function) NATIVE_WRAPPER(callbacks, handler, function)
#include "bridge/callbacks/callbacks.def"
