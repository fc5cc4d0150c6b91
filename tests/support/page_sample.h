// A sample page of the text engine for people to look at: two columns, a rectangle the text flows
// round, tabs with dot leaders, the underline kinds, a boxed word, invisibles shown and a selection, in
// a window on the Toolbox screen. The tool textengine-page writes it in DejaVu Sans as the README's
// picture; a test paints it in the built-in bitmap font and checks where its ink lies.
#pragma once
#include <cstdint>
#include <vector>

#include "macshim/windows/Windows.h"
#include "textengine/core/records.h"

namespace testsupport {

struct PageSample {
  WindowPtr window = nullptr;
  textengine::StylerRef ref = nullptr;
};

// Makes the sample document in font `family` at `size` pixels in a new window and paints it, the
// selection highlighted.
PageSample ShowPageSample(textengine::StylerGlobals* globals, int16_t family, int32_t size);

// Every laid-out line piece; their rectangles are in the window's coordinates.
std::vector<textengine::LineStart> PageSampleLines(const PageSample& sample);

// The window's size, and the area of the first column the text flows round.
constexpr int16_t kPageSampleWidth = 460, kPageSampleHeight = 180;
constexpr textengine::Rectangle kPageSampleExclusion{70, 130, 110, 220};

}  // namespace testsupport
