// Synthetic films drawn straight into bitmaps, small enough to keep the suite fast.
#pragma once

#include <algorithm>
#include <cmath>
#include <vector>

#include "canvas/Bitmap.h"

namespace engraving::testing {

inline canvas::Color Rgb(int r, int g, int b) {
  return canvas::Color(std::clamp(r, 0, 255) | std::clamp(g, 0, 255) << 8 |
                       std::clamp(b, 0, 255) << 16);
}

// Two shaded discs gliding over a vertical gradient, their edges blurred over four pixels:
// thousands of colours in every frame, and smooth, since 4:2:0 chroma alone costs a film of
// one-pixel edges between saturated colours more than 35 dB allows.
inline std::vector<canvas::Bitmap> SmoothFilm(int width, int height, int frames) {
  std::vector<canvas::Bitmap> film;
  for (int f = 0; f < frames; ++f) {
    canvas::Bitmap b(width, height);
    const double t = double(f) / frames;
    const double cx[2] = {width * (0.3 + 0.3 * t), width * (0.7 - 0.25 * t)};
    const double cy[2] = {height * 0.45, height * (0.4 + 0.2 * t)};
    const double radius = 0.3 * std::min(width, height);
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        double r = 40 + 150.0 * y / height, g = 90 + 60.0 * y / height,
               bl = 200 - 80.0 * y / height;
        for (int k = 0; k < 2; ++k) {
          const double d = std::hypot(x + 0.5 - cx[k], y + 0.5 - cy[k]);
          const double cover = std::clamp((radius - d) / 4 + 0.5, 0.0, 1.0);
          const double shade = 1 - 0.6 * d / radius;  // brighter towards the middle
          const double dr = k == 0 ? 250 * shade : 60 * shade,
                       dg = k == 0 ? 120 * shade : 220 * shade;
          const double db = k == 0 ? 30 : 120 * shade;
          r += cover * (dr - r), g += cover * (dg - g), bl += cover * (db - bl);
        }
        b.SetPixel(x, y, Rgb(int(std::lround(r)), int(std::lround(g)), int(std::lround(bl))));
      }
    }
    film.push_back(std::move(b));
  }
  return film;
}

// A flat disc moving over a still band of 64 grey levels, with a two-step edge: fewer than 256
// colours in every frame, and some pixels that never change.
inline std::vector<canvas::Bitmap> FewColourFilm(int width, int height, int frames) {
  std::vector<canvas::Bitmap> film;
  for (int f = 0; f < frames; ++f) {
    canvas::Bitmap b(width, height, Rgb(250, 245, 230));
    for (int y = 0; y < height / 4; ++y) {
      for (int x = 0; x < width; ++x) b.SetPixel(x, y, Rgb(x * 4 % 256, x * 4 % 256, x * 4 % 256));
    }
    const double cx = width * (0.2 + 0.6 * f / frames), cy = height * 0.6, radius = height / 4.0;
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        const double d = std::hypot(x + 0.5 - cx, y + 0.5 - cy);
        if (d < radius - 1) {
          b.SetPixel(x, y, Rgb(200, 30, 40));
        } else if (d < radius) {
          b.SetPixel(x, y, Rgb(225, 140, 135));
        }
      }
    }
    film.push_back(std::move(b));
  }
  return film;
}

}  // namespace engraving::testing
