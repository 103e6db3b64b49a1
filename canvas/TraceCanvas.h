// TraceCanvas: records every drawing call as one line of text, optionally passing it on to another
// canvas.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <span>
#include <string>

#include "canvas/Canvas.h"

namespace canvas {

// One line per call, integers in decimal, a colour as six lowercase hex digits of its 24-bit
// value (red 255 is 0000ff), the brush as `clear` when its style is clear:
//   moveto X Y
//   lineto X Y pen C
//   rectangle X1 Y1 X2 Y2 pen C brush B
//   ellipse X1 Y1 X2 Y2 pen C brush B
//   polygon N X1 Y1 ... XN YN pen C brush B
//   arc X1 Y1 X2 Y2 X3 Y3 X4 Y4 pen C
//   draw X Y W H
// The precise calls, which a caller makes only when the forward canvas takes them, with
// coordinates in the shortest decimal form that reads back to the same double:
//   begingroup
//   endgroup brush B
//   ppolygon N X1 Y1 ... XN YN brush B
//   pellipse CX CY RX RY brush B
//   pline X1 Y1 X2 Y2 pen C
//   parc CX CY RX RY X3 Y3 X4 Y4 pen C
// Each call is also made on the forward canvas, if any, with this canvas's pen, brush and
// current position copied to it first, so one render can give pixels and a trace at once.
class TraceCanvas final : public Canvas {
 public:
  TraceCanvas() = default;
  explicit TraceCanvas(Canvas* forward, std::ostream* out = nullptr)
      : Forward_(forward), Out_(out) {}

  // Everything recorded since construction or the last Clear().
  const std::string& Text() const { return Text_; }
  void Clear() { Text_.clear(); }

  // Each line is also written to `out` as it is recorded; nullptr stops that.
  void SetOutput(std::ostream* out) { Out_ = out; }
  // nullptr stops forwarding.
  void SetForward(Canvas* forward) { Forward_ = forward; }

  void MoveTo(std::int32_t x, std::int32_t y) override;
  void LineTo(std::int32_t x, std::int32_t y) override;
  void Rectangle(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) override;
  void Ellipse(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) override;
  void Polygon(std::span<const Point> points) override;
  void Arc(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2, std::int32_t x3,
           std::int32_t y3, std::int32_t x4, std::int32_t y4) override;
  void Draw(std::int32_t x, std::int32_t y, const Bitmap& bitmap) override;

  // As the forward canvas; false without one.
  bool TakesPrecise() const override { return Forward_ != nullptr && Forward_->TakesPrecise(); }
  void BeginGroup() override;
  void EndGroup() override;
  void PrecisePolygon(std::span<const PointF> points) override;
  void PreciseEllipse(double cx, double cy, double rx, double ry) override;
  void PreciseLine(PointF from, PointF to) override;
  void PreciseArc(double cx, double cy, double rx, double ry, PointF from, PointF to) override;

 private:
  // Appends the words of one call; Finish() ends the line and publishes it.
  void Word(const char* word);
  void Number(std::int64_t value);
  void Real(double value);
  void Colour(Color c);
  void PenWords();
  void BrushWords();
  void Finish();
  // A whole rectangle or ellipse line: the word, the box corners, pen and brush.
  void BoxLine(const char* word, std::int32_t x1, std::int32_t y1, std::int32_t x2,
               std::int32_t y2);
  // The forward canvas with this one's state copied to it, or nullptr.
  Canvas* Synced();

  Canvas* Forward_ = nullptr;
  std::ostream* Out_ = nullptr;
  std::string Text_;
  std::size_t LineStart_ = 0;
};

}  // namespace canvas
