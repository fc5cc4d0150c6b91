/*
 * Looks settings up by section and key with the profile calls, keeping only the file's path
 * between calls; the path must be set first, or lookups answer their default or an empty string.
 */
#include "services/network_settings.h"

#include "win/profile.h"

namespace services {

namespace {
std::string settingsFile;
}

void SetNetworkSettingsFile(const char* path) { settingsFile = path ? path : ""; }

int32_t NetworkSettingNumber(const char* section, const char* key, int32_t fallback) {
  if (settingsFile.empty()) return fallback;
  return int32_t(GetPrivateProfileIntA(section, key, fallback, settingsFile.c_str()));
}

std::string NetworkSettingText(const char* section, const char* key) {
  if (settingsFile.empty()) return {};
  // The profile call cuts a longer value to 1023 characters.
  char value[1024];
  GetPrivateProfileStringA(section, key, "", value, sizeof value, settingsFile.c_str());
  return value;
}

}  // namespace services
