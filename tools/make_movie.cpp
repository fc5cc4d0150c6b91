// make-movie [--silent] PATH [WIDTH HEIGHT FRAMES-PER-SECOND FRAMES [CODEC [CONTAINER]]]: writes a
// generated movie (with a tone unless silent) as the movie tests make theirs; `make-movie --header-only PATH`
// writes a movie header with no media (time scale 600, duration 1,200). The reader's fuzz corpus is made so.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "movie_writer.h"

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--header-only") == 0) {
    const std::vector<uint8_t> bytes = moviewriter::MovieHeaderOnly(600, 1200);
    std::ofstream out(argv[2], std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return out ? 0 : 1;
  }
  moviewriter::MovieSpec spec;
  if (argc > 1 && std::strcmp(argv[1], "--silent") == 0) {
    spec.tone = false;
    --argc, ++argv;
  }
  if (argc != 2 && (argc < 6 || argc > 8)) {
    std::fprintf(stderr, "usage: make-movie [--silent] PATH [WIDTH HEIGHT FRAMES-PER-SECOND FRAMES [CODEC [CONTAINER]]]\n"
                         "       make-movie --header-only PATH\n");
    return 2;
  }
  if (argc >= 6) {
    spec.width = std::atoi(argv[2]);
    spec.height = std::atoi(argv[3]);
    spec.framesPerSecond = std::atoi(argv[4]);
    spec.frames = std::atoi(argv[5]);
  }
  if (argc >= 7) spec.codec = argv[6];
  if (argc >= 8) spec.container = argv[7];
  std::string error;
  if (!moviewriter::WriteMovie(argv[1], spec, &error)) {
    std::fprintf(stderr, "make-movie: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
