// mkrsrc: compiles a resource description (see macshim/resources/ResourceCompiler.h) into a resource
// file.   mkrsrc SOURCE.r -o OUTPUT.rsrc
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "macshim/resources/ResourceCompiler.h"

int main(int argc, char** argv) {
  const char* input = nullptr;
  const char* output = nullptr;
  for (int i = 1; i < argc; ++i) {
    if (!strcmp(argv[i], "-o") && i + 1 < argc)
      output = argv[++i];
    else if (!input)
      input = argv[i];
    else
      input = nullptr, i = argc;
  }
  if (!input || !output) {
    fprintf(stderr, "usage: mkrsrc SOURCE.r -o OUTPUT.rsrc\n");
    return 2;
  }
  std::ifstream in(input, std::ios::binary);
  if (!in) {
    fprintf(stderr, "mkrsrc: cannot read %s\n", input);
    return 1;
  }
  std::ostringstream text;
  text << in.rdbuf();
  std::string folder = input;
  folder = folder.find('/') == std::string::npos ? "." : folder.substr(0, folder.rfind('/'));
  std::string image, error;
  if (!macshim::CompileResources(text.str(), folder, &image, &error)) {
    fprintf(stderr, "%s: %s\n", input, error.c_str());
    return 1;
  }
  // Written beside the target first, so a failed run never leaves half a file under its name.
  std::string temporary = std::string(output) + ".partial";
  std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
  out.write(image.data(), std::streamsize(image.size()));
  out.close();
  if (!out || rename(temporary.c_str(), output) != 0) {
    fprintf(stderr, "mkrsrc: cannot write %s\n", output);
    remove(temporary.c_str());
    return 1;
  }
  return 0;
}
