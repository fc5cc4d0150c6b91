// The HTTP library's process-wide start and clean-up.
#pragma once

// Global initialisation of the HTTP library with all its features; once, at start-up.
void StartCurl();
// Global clean-up of the HTTP library, at the host's exit.
void StopCurl();
