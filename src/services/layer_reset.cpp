#include "services/layer_reset.h"

#include "services/dns_sd.h"
#include "services/drag_handlers.h"
#include "services/drawing_switches.h"
#include "services/file_dialogs.h"
#include "services/host_utilities.h"
#include "services/http_transfers.h"
#include "services/pending_calls.h"
#include "services/smtp_mail.h"

namespace services {
void ResetLayer() {
  ResetHostUtilities();
  ResetFileDialogs();
  ResetShellOpen();
  ResetPendingCalls();
  ResetDnsServiceDiscovery();
  ResetHttpTransfers();
  ResetSmtpMail();
  ResetDragHandlers();
  PicturesDisabled = 0;
}
}  // namespace services
