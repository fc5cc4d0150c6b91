// The Linux entry point of Tembrel: hands the command line to the program's WinMain.
#include <cstdio>

int main(int argc, char** argv) {
  std::fprintf(stderr, "tembrel: the program's start-up is not built yet\n");
  return 1;
}
