// The network services' settings, read from the program's settings file at each use so that a changed
// file counts at the next transfer: [NETWORK] AllowInsecureTLS and CAFile, [MAIL] AllowCleartextAuth.
#pragma once
#include <cstdint>
#include <string>

namespace services {

// The settings file (the host's, named at start-up; tests name their own). Empty: every setting is its default.
void SetNetworkSettingsFile(const char* path);
int32_t NetworkSettingNumber(const char* section, const char* key, int32_t fallback);
std::string NetworkSettingText(const char* section, const char* key);

}  // namespace services
