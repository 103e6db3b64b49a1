// Test helpers: an SVG document rasterised by a real renderer (librsvg's rsvg-convert, or
// headless Chromium), and its filled area compared with a figure's exact membership test.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <numbers>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "canvas/BitmapFile.h"
#include "tests/support/Files.h"

namespace engraving::testing {

// The program's path when it is on PATH.
inline std::optional<std::filesystem::path> FindProgram(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path ? path : "");
  for (std::string dir; std::getline(dirs, dir, ':');) {
    const std::filesystem::path candidate = std::filesystem::path(dir) / name;
    if (!dir.empty() && access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return std::nullopt;
}

// The document drawn by rsvg-convert at `zoom` times its size; fails the test (and returns an
// empty image) when the program is missing or refuses the document.
inline canvas::Image RasteriseWithRsvg(const std::string& svg, int zoom) {
  const auto rsvg = FindProgram("rsvg-convert");
  if (!rsvg) {
    ADD_FAILURE() << "rsvg-convert is missing: run scripts/install-deps.sh test";
    return {};
  }
  TempFolder dir("svg-raster");
  std::ofstream(dir.Path() / "in.svg", std::ios::binary) << svg;
  const std::string command = rsvg->string() + " --zoom=" + std::to_string(zoom) + " '" +
                              (dir.Path() / "in.svg").string() + "' -o '" +
                              (dir.Path() / "out.png").string() + "' 2>&1";
  if (std::system(command.c_str()) != 0) {
    ADD_FAILURE() << "rsvg-convert refused the document:\n" << svg.substr(0, 2000);
    return {};
  }
  return canvas::ReadImage(dir.Path() / "out.png");
}

// How a picture's painted area agrees with a figure.
struct Agreement {
  double IoU = 0;            // intersection over union of the two sample sets
  double WorstDistance = 0;  // the farthest wrong sample from the figure's boundary, in 1× px
  double WorstX = 0, WorstY = 0;
  std::int64_t Samples = 0;  // samples in the figure or in the picture
};

// Compares the picture (zoom times the figure's size) sample by sample: a sample is the centre of
// one of its pixels, painted when `painted` says so, and in the figure when `inside` (in 1×
// coordinates) says so. A wrong sample's distance from the figure's boundary is bounded by
// probing discs around it for a point where the figure agrees with the picture; one with no such
// point within 0.5 px counts as 0.5 px away.
// When `samples` is given, it holds the figure's answer for every sample (row by row), and
// `inside` is only asked about the probes.
inline Agreement Compare(const canvas::Image& picture, int zoom,
                         const std::function<bool(const std::uint8_t* rgba)>& painted,
                         const std::function<bool(double x, double y)>& inside,
                         const std::vector<char>* samples = nullptr) {
  Agreement a;
  std::int64_t both = 0, either = 0;
  constexpr double kProbe = 0.5;
  constexpr int kRings = 25, kDirections = 64;
  for (std::int32_t j = 0; j < picture.Height; ++j) {
    for (std::int32_t i = 0; i < picture.Width; ++i) {
      const double x = (i + 0.5) / zoom, y = (j + 0.5) / zoom;
      const bool p = painted(picture.At(i, j));
      const std::size_t at = std::size_t(j) * std::size_t(picture.Width) + std::size_t(i);
      const bool f = samples ? (*samples)[at] != 0 : inside(x, y);
      both += p && f;
      either += p || f;
      if (p == f) continue;
      double distance = kProbe;
      for (int ring = 1; ring <= kRings && distance == kProbe; ++ring) {
        const double r = kProbe * ring / kRings;
        for (int k = 0; k < kDirections; ++k) {
          const double angle = 2 * std::numbers::pi * k / kDirections;
          if (inside(x + r * std::cos(angle), y + r * std::sin(angle)) == p) {
            distance = r;
            break;
          }
        }
      }
      if (distance > a.WorstDistance) {
        a.WorstDistance = distance;
        a.WorstX = x;
        a.WorstY = y;
      }
    }
  }
  a.Samples = either;
  a.IoU = either > 0 ? double(both) / double(either) : 1;
  return a;
}

// A sample of a picture painted black on white is painted when it is darker than mid-grey.
inline bool Dark(const std::uint8_t* rgba) { return int(rgba[0]) + rgba[1] + rgba[2] < 3 * 128; }

}  // namespace engraving::testing
