// The dialog that is built: Navigation Services' database open, which shows nothing by design. The others
// are still first forms (pending_services.cpp).
#include "services/file_dialogs.h"

int32_t NavOpenDatabaseDialog(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t) { return 0; }
