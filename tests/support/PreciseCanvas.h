// A canvas for tests and benchmarks that look only at what the renderer sends in precise calls:
// it asks for them, and for outlines unless told not to, and its integer calls draw nothing.
#pragma once

#include <cstdint>
#include <span>

#include "canvas/Bitmap.h"
#include "canvas/Canvas.h"

namespace engraving::testing {

class PreciseOnlyCanvas : public canvas::Canvas {
 public:
  explicit PreciseOnlyCanvas(bool outlines = true) : Outlines_(outlines) {}
  bool TakesPrecise() const override { return true; }
  bool TakesOutlines() const override { return Outlines_; }
  void LineTo(std::int32_t, std::int32_t) override {}
  void Rectangle(std::int32_t, std::int32_t, std::int32_t, std::int32_t) override {}
  void Ellipse(std::int32_t, std::int32_t, std::int32_t, std::int32_t) override {}
  void Polygon(std::span<const canvas::Point>) override {}
  void Arc(std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
           std::int32_t, std::int32_t) override {}
  void Draw(std::int32_t, std::int32_t, const canvas::Bitmap&) override {}

 private:
  bool Outlines_;
};

}  // namespace engraving::testing
