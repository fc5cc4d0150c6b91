// Writes the text engine's sample page (two columns, an area the text flows round, tab leaders, the
// underline kinds, a boxed word, invisibles and a selection) in DejaVu Sans 12 pixels as a PNG:
//   textengine-page [PATH]   (default docs/textengine-page.png)
#include <cstdio>
#include <string>

#include "macshim/fonts/Fonts.h"
#include "macshim/quickdraw/Screen.h"
#include "support/engine_document.h"
#include "support/page_sample.h"

int main(int argc, char** argv) {
  const std::string path = argc > 1 ? argv[1] : "docs/textengine-page.png";
  textengine::StylerGlobals* globals = StartEngine();
  const testsupport::PageSample sample = testsupport::ShowPageSample(globals, systemFont, 12);
  if (!sample.window || !sample.ref) {
    std::fprintf(stderr, "textengine-page: the sample page could not be made\n");
    return 1;
  }
  std::string error;
  if (!macshim::WritePortPng(sample.window, path.c_str(), &error)) {
    std::fprintf(stderr, "textengine-page: %s: %s\n", path.c_str(), error.c_str());
    return 1;
  }
  std::printf("%s\n", path.c_str());
  return 0;
}
