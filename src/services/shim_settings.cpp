/*
 * Each event mode writes both system values outright, so the last call decides and nothing is
 * saved.
 */
#include "services/shim_settings.h"

#include "macshim/extensions/ShimExtensions.h"
#include "macshim/session/Session.h"

void SetFastEventMode() {
  Shim_SystemValue(1, 6, 1);
  Shim_SystemValue(1, 87, 0);
}

void SetNormalEventMode() {
  Shim_SystemValue(1, 6, 64);
  Shim_SystemValue(1, 87, 16);
}

void RefreshFontList() { Shim_UpdateFontList(1); }
