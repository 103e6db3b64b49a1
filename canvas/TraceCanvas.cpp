/*
 * Turns each drawing call into a line of text and repeats the call on a forward canvas when there
 * is one. A call marks where its line starts, appends words and numbers to Text_, and lets
 * Finish() end the line and write it to the stream. Only then does Synced() copy pen and brush to
 * the forward canvas for the call to be made there, so the line is recorded even if that call
 * throws.
 */
#include "canvas/TraceCanvas.h"

#include <charconv>
#include <ostream>

#include "canvas/Bitmap.h"

namespace canvas {

// Adds a space unless the word opens the line. Number(), Real() and Colour() add theirs
// unconditionally, so a line has to begin with a Word().
void TraceCanvas::Word(const char* word) {
  if (Text_.size() != LineStart_) Text_ += ' ';
  Text_ += word;
}

void TraceCanvas::Number(std::int64_t value) {
  // The longest value, -9223372036854775808, takes 20 characters, so the conversion cannot run out
  // of room.
  char buffer[24];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  Text_ += ' ';
  Text_.append(buffer, result.ptr);
}

void TraceCanvas::Real(double value) {
  // The shortest form of a double takes at most 24 characters, as in -2.2250738585072014e-308.
  char buffer[32];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  Text_ += ' ';
  Text_.append(buffer, result.ptr);
}

void TraceCanvas::Colour(Color c) {
  static constexpr char kHex[] = "0123456789abcdef";
  char buffer[7] = {' '};
  // Goes from the top nibble down: for 0x0080ff the shifts 20, 16, 12, 8, 4, 0 give 0, 0, 8, 0, f,
  // f.
  for (int i = 0; i < 6; ++i) buffer[1 + i] = kHex[(c >> (20 - 4 * i)) & 0xF];
  Text_.append(buffer, sizeof buffer);
}

void TraceCanvas::PenWords() {
  Word("pen");
  Colour(PenColor());
}

void TraceCanvas::BrushWords() {
  Word("brush");
  if (GetBrushStyle() == BrushStyle::Clear) {
    Word("clear");
  } else {
    Colour(BrushColor());
  }
}

void TraceCanvas::Finish() {
  Text_ += '\n';
  if (Out_ != nullptr)
    Out_->write(Text_.data() + LineStart_, std::streamsize(Text_.size() - LineStart_));
  LineStart_ = Text_.size();
}

// The pen and brush setters are not overridden, so a change reaches the forward canvas only
// through this copy before a call. The position is left to LineTo().
Canvas* TraceCanvas::Synced() {
  if (Forward_ == nullptr) return nullptr;
  Forward_->SetPenColor(PenColor());
  Forward_->SetPenMode(GetPenMode());
  Forward_->SetPenStyle(GetPenStyle());
  Forward_->SetBrushColor(BrushColor());
  Forward_->SetBrushStyle(GetBrushStyle());
  return Forward_;
}

void TraceCanvas::MoveTo(std::int32_t x, std::int32_t y) {
  // Set again here although Finish() has set it, because Clear() empties Text_ without touching
  // LineStart_; a stale start would give a leading space and a wrong offset in Finish(). The other
  // calls do the same.
  LineStart_ = Text_.size();
  Word("moveto");
  Number(x);
  Number(y);
  Finish();
  Canvas::MoveTo(x, y);
  if (Canvas* f = Synced()) f->MoveTo(x, y);
}

void TraceCanvas::LineTo(std::int32_t x, std::int32_t y) {
  LineStart_ = Text_.size();
  Word("lineto");
  Number(x);
  Number(y);
  PenWords();
  Finish();
  if (Canvas* f = Synced()) {
    // PenPos() is still the start of this line here, so SetPenPos() has to come after the
    // forwarding. A polyline whose position already agrees gets no extra MoveTo.
    if (f->PenPos() != PenPos()) f->MoveTo(PenPos().X, PenPos().Y);
    f->LineTo(x, y);
  }
  SetPenPos({x, y});
}

void TraceCanvas::BoxLine(const char* word, std::int32_t x1, std::int32_t y1, std::int32_t x2,
                          std::int32_t y2) {
  LineStart_ = Text_.size();
  Word(word);
  Number(x1);
  Number(y1);
  Number(x2);
  Number(y2);
  PenWords();
  BrushWords();
  Finish();
}

void TraceCanvas::Rectangle(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) {
  BoxLine("rectangle", x1, y1, x2, y2);
  if (Canvas* f = Synced()) f->Rectangle(x1, y1, x2, y2);
}

void TraceCanvas::Ellipse(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) {
  BoxLine("ellipse", x1, y1, x2, y2);
  if (Canvas* f = Synced()) f->Ellipse(x1, y1, x2, y2);
}

void TraceCanvas::Polygon(std::span<const Point> points) {
  LineStart_ = Text_.size();
  Word("polygon");
  Number(std::int64_t(points.size()));
  for (const Point& p : points) {
    Number(p.X);
    Number(p.Y);
  }
  PenWords();
  BrushWords();
  Finish();
  if (Canvas* f = Synced()) f->Polygon(points);
}

void TraceCanvas::Arc(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2,
                      std::int32_t x3, std::int32_t y3, std::int32_t x4, std::int32_t y4) {
  LineStart_ = Text_.size();
  Word("arc");
  for (std::int32_t v : {x1, y1, x2, y2, x3, y3, x4, y4}) Number(v);
  PenWords();
  Finish();
  if (Canvas* f = Synced()) f->Arc(x1, y1, x2, y2, x3, y3, x4, y4);
}

void TraceCanvas::Draw(std::int32_t x, std::int32_t y, const Bitmap& bitmap) {
  LineStart_ = Text_.size();
  Word("draw");
  Number(x);
  Number(y);
  // Only the size is recorded, so different bitmaps of equal size leave the same line.
  Number(bitmap.Width());
  Number(bitmap.Height());
  Finish();
  if (Canvas* f = Synced()) f->Draw(x, y, bitmap);
}

void TraceCanvas::BeginGroup() {
  LineStart_ = Text_.size();
  Word("begingroup");
  Finish();
  if (Canvas* f = Synced()) f->BeginGroup();
}

void TraceCanvas::EndGroup() {
  LineStart_ = Text_.size();
  Word("endgroup");
  BrushWords();
  Finish();
  if (Canvas* f = Synced()) f->EndGroup();
}

void TraceCanvas::PrecisePolygon(std::span<const PointF> points) {
  LineStart_ = Text_.size();
  Word("ppolygon");
  Number(std::int64_t(points.size()));
  for (const PointF& p : points) {
    Real(p.X);
    Real(p.Y);
  }
  BrushWords();
  Finish();
  if (Canvas* f = Synced()) f->PrecisePolygon(points);
}

void TraceCanvas::PreciseEllipse(double cx, double cy, double rx, double ry) {
  LineStart_ = Text_.size();
  Word("pellipse");
  for (double v : {cx, cy, rx, ry}) Real(v);
  BrushWords();
  Finish();
  if (Canvas* f = Synced()) f->PreciseEllipse(cx, cy, rx, ry);
}

void TraceCanvas::PreciseLine(PointF from, PointF to) {
  LineStart_ = Text_.size();
  Word("pline");
  for (double v : {from.X, from.Y, to.X, to.Y}) Real(v);
  PenWords();
  Finish();
  if (Canvas* f = Synced()) f->PreciseLine(from, to);
}

void TraceCanvas::PreciseArc(double cx, double cy, double rx, double ry, PointF from, PointF to) {
  LineStart_ = Text_.size();
  Word("parc");
  for (double v : {cx, cy, rx, ry, from.X, from.Y, to.X, to.Y}) Real(v);
  PenWords();
  Finish();
  if (Canvas* f = Synced()) f->PreciseArc(cx, cy, rx, ry, from, to);
}

}  // namespace canvas
