// Sketch: an engraving under construction — a pool of circles and the fat curves on them — and
// its key frames, turned into the records of an engraving file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "lib/InpOutp.h"
#include "tools/demodata/Geometry.h"

namespace demodata {

// $00BBGGRR, red in the low byte, as the engraving file stores it.
using Color = std::uint32_t;
constexpr Color Rgb(int r, int g, int b) {
  return Color(r & 0xFF) | Color(g & 0xFF) << 8 | Color(b & 0xFF) << 16;
}
// The colour with every channel times k, rounded and kept within a byte.
constexpr Color Brightened(Color c, double k) {
  auto channel = [&](int shift) {
    const double v = double((c >> shift) & 0xFF) * k + 0.5;
    return v >= 255 ? 255 : int(v);
  };
  return Rgb(channel(0), channel(8), channel(16));
}

struct Curve {
  Color Colour = 0;
  std::vector<std::size_t> Circles;  // 2 or 3 indexes into the pool
};

class Sketch {
 public:
  std::size_t AddCircle(const Disc& d);

  // A fat curve over circles already in the pool.
  void Line(Color c, std::size_t a, std::size_t b);
  void Bend(Color c, std::size_t a, std::size_t m, std::size_t b);
  // A fat curve over new circles.
  void Line(Color c, const Disc& a, const Disc& b) { Line(c, AddCircle(a), AddCircle(b)); }
  void Bend(Color c, const Disc& a, const Disc& m, const Disc& b) {
    Bend(c, AddCircle(a), AddCircle(m), AddCircle(b));
  }

  // A smooth stroke through a row of control discs: degree-2 pieces that join at the midpoints
  // between neighbouring controls (a quadratic B-spline), so the stroke starts at the first
  // disc, ends at the last and bends smoothly past the others. Two discs give one line.
  // Returns the pool index of every joint, the ends included.
  std::vector<std::size_t> Spline(Color c, const std::vector<Disc>& controls);

  std::vector<Disc> Circles;
  std::vector<Curve> Curves;
};

// One key frame: the whole pool as it stands in that frame, and its in-between step count.
struct KeyFrame {
  std::vector<Disc> Circles;
  std::uint16_t Steps = 0;
};

// The file records: the sketch's circles, its curves in order with every 2-disc curve moved in
// front of the 3-disc ones (the file keeps them apart), and each key frame as the changes from
// the frame before it (the first from the circle records). Values are rounded to f32 here.
engraving::EngravingRecords ToRecords(const Sketch& sketch,
                                      const std::vector<KeyFrame>& frames = {});

// The circles of a file's records as they stand after each key frame (Frames.size() states), or
// the circle records alone when the file has no key frames.
std::vector<std::vector<Disc>> KeyStates(const engraving::EngravingRecords& records);

// The bytes of an engraving file.
std::string EngravingBytes(const engraving::EngravingRecords& records, const std::string& name);

}  // namespace demodata
