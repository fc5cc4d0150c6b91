/*
 * Runs the reset call of one host service after another in a single pass, so that state kept in
 * their globals does not carry over. ResetLayer keeps nothing itself; state added to a service has
 * to be reachable from here.
 */
#include "services/layer_reset.h"

#include "services/dns_sd.h"
#include "services/drag_handlers.h"
#include "services/drawing_switches.h"
#include "services/file_dialogs.h"
#include "services/host_utilities.h"
#include "services/http_transfers.h"
#include "services/list_control.h"
#include "services/menu_definitions.h"
#include "services/movies.h"
#include "services/pending_calls.h"
#include "services/quicktime_images.h"
#include "services/raster_images.h"
#include "services/smtp_mail.h"

namespace services {
void ResetLayer() {
  ResetHostUtilities();
  ResetFileDialogs();
  ResetShellOpen();
  ResetMovies();
  ResetQuickTimeImages();
  ResetRasterImages();
  ResetPendingCalls();
  ResetDnsServiceDiscovery();
  ResetHttpTransfers();
  ResetSmtpMail();
  ResetDragHandlers();
  ResetListControls();
  // A plain variable, so it is assigned directly.
  PicturesDisabled = 0;
  ForgetTextMenuWidths();
}
}  // namespace services
