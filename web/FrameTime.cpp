// web-frame-time: the player's own code, compiled natively, timed as the page runs it: load a
// file, then for steps 1..N play one step and paint. Prints milliseconds per frame, to set
// beside the same loop timed in the browser.
// Usage: web-frame-time FILE.enr FRAMES LAYERS ANTIALIAS(0|1) [WIDTHxHEIGHT]
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "web/Player.h"

int main(int argc, char** argv) {
  if (argc < 5) {
    std::fprintf(stderr, "usage: web-frame-time FILE.enr FRAMES LAYERS ANTIALIAS [WxH]\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), {});
  std::copy(bytes.begin(), bytes.end(), PlayerInput(std::int32_t(bytes.size())));
  if (!PlayerLoad()) {
    std::fprintf(stderr, "%s\n", PlayerMessage());
    return 1;
  }
  int width = 816, height = 490;  // the demonstration's paint box
  if (argc > 5) std::sscanf(argv[5], "%dx%d", &width, &height);
  const int frames = std::atoi(argv[2]);
  PlayerView(width, height, 1.0, std::atoi(argv[3]), 0, std::atoi(argv[4]), 0xFFFFFF);
  const auto start = std::chrono::steady_clock::now();
  for (int k = 1; k <= frames; ++k) {
    PlayerSeek(k);
    PlayerPaint();
  }
  const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
  std::printf("%.3f\n", took.count() / frames);
  return 0;
}
