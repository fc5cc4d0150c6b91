/*
 * Pairs libcurl's global start and clean-up through one flag, so neither is repeated while already
 * done.
 */
#include "services/http_library.h"

#include <curl/curl.h>

#include "services/host_utilities.h"

namespace {
bool started = false;
}

void StartCurl() {
  if (started) return;
  CURLcode code = curl_global_init(CURL_GLOBAL_ALL);
  if (code != CURLE_OK) {
    Trace(TraceChannel::http, "HTTP library start failed: %s", curl_easy_strerror(code));
    return;
  }
  // Set only on success: after a failed start StopCurl does nothing and StartCurl can try again.
  started = true;
}

void StopCurl() {
  if (!started) return;
  curl_global_cleanup();
  started = false;
}
