/*
 * Checks the text that a tracing canvas writes for drawing calls, and that those calls also take
 * effect on a second canvas behind it. The drawing code sits in lambdas that take a Canvas&, so
 * one routine can run on a trace or straight on a real canvas. Pen and brush setters add no line
 * of their own; their values appear at the end of the lines of shapes that use them. The
 * forwarding tests draw on two equal bitmaps, once directly and once through the trace, then
 * compare the pixels and the recorded text.
 */
#include "canvas/TraceCanvas.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <sstream>
#include <vector>

#include "canvas/AntialiasedCanvas.h"
#include "canvas/Bitmap.h"
#include "canvas/RasterCanvas.h"
#include "tests/canvas/PixelGrid.h"

namespace engraving::testing {
namespace {

using namespace ::canvas;

TEST(TraceCanvas, OneLinePerCall) {
  struct Case {
    std::function<void(Canvas&)> Call;
    const char* Line;
  };
  // Unequal sides fix the order in the expected "7 3": width first, then height.
  const Bitmap tile(7, 3);
  const std::vector<Point> triangle = {{1, 2}, {-3, 4}, {5, -6}};
  const Case cases[] = {
      {[](Canvas& c) { c.MoveTo(-5, 7); }, "moveto -5 7\n"},
      {[](Canvas& c) { c.LineTo(3, 4); }, "lineto 3 4 pen 000000\n"},
      {[](Canvas& c) {
         // 255 is 0x0000FF, which must come out padded to six lowercase hex digits. The extreme
         // coordinates show that the full 32-bit range prints with its sign.
         c.SetPenColor(255);
         c.LineTo(INT32_MIN, INT32_MAX);
       },
       "lineto -2147483648 2147483647 pen 0000ff\n"},
      {[](Canvas& c) { c.Rectangle(1, 2, 3, 4); }, "rectangle 1 2 3 4 pen 000000 brush ffffff\n"},
      {[](Canvas& c) {
         c.SetPenColor(0x8000);
         c.SetBrushColor(0xFFFF);
         // The second corner lies before the first, and the trace must keep the order given
         // instead of sorting the corners.
         c.Ellipse(4, 3, 2, 1);
       },
       "ellipse 4 3 2 1 pen 008000 brush 00ffff\n"},
      {[](Canvas& c) {
         c.SetBrushStyle(BrushStyle::Clear);
         c.Ellipse(0, 0, 10, 10);
       },
       "ellipse 0 0 10 10 pen 000000 brush clear\n"},
      {[&](Canvas& c) {
         c.SetPenColor(0xABCDEF);
         c.SetBrushColor(0x010203);
         c.Polygon(triangle);
       },
       "polygon 3 1 2 -3 4 5 -6 pen abcdef brush 010203\n"},
      {[](Canvas& c) { c.Polygon({}); }, "polygon 0 pen 000000 brush ffffff\n"},
      {[](Canvas& c) { c.Arc(1, 2, 3, 4, 5, 6, 7, 8); }, "arc 1 2 3 4 5 6 7 8 pen 000000\n"},
      {[&](Canvas& c) { c.Draw(-1, 2, tile); }, "draw -1 2 7 3\n"},
      {[](Canvas& c) {
         c.SetPenColor(0xFF123456);  // the high byte is not part of the colour
         c.SetBrushStyle(BrushStyle::Clear);
         c.Rectangle(0, 0, 1, 1);
       },
       "rectangle 0 0 1 1 pen 123456 brush clear\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Line);
    // A fresh trace for each case keeps colours and styles set by one from reaching the next, so
    // the defaults (pen 000000, brush ffffff) hold wherever a case sets nothing.
    TraceCanvas trace;
    c.Call(trace);
    EXPECT_EQ(trace.Text(), c.Line);
  }
}

TEST(TraceCanvas, AccumulatesClearsAndCopiesToAStream) {
  std::ostringstream out;
  // With no canvas to forward to, the trace only records, and still tracks the pen position
  // itself.
  TraceCanvas trace(nullptr, &out);
  trace.MoveTo(1, 1);
  trace.LineTo(2, 2);
  EXPECT_EQ(trace.Text(), "moveto 1 1\nlineto 2 2 pen 000000\n");
  EXPECT_EQ(trace.PenPos(), (Point{2, 2}));
  trace.Clear();
  EXPECT_EQ(trace.Text(), "");
  trace.Rectangle(0, 0, 1, 1);
  EXPECT_EQ(trace.Text(), "rectangle 0 0 1 1 pen 000000 brush ffffff\n");
  // Clear() empties only the trace's own text; the stream keeps the lines written before it.
  EXPECT_EQ(out.str(),
            "moveto 1 1\nlineto 2 2 pen 000000\nrectangle 0 0 1 1 pen 000000 brush ffffff\n");
  trace.SetOutput(nullptr);
  const std::string before = out.str();
  trace.MoveTo(0, 0);
  EXPECT_EQ(out.str(), before);
}

// A render through the trace gives the same pixels as one straight onto a raster canvas.
TEST(TraceCanvas, ForwardsEveryCallWithItsState) {
  auto render = [](Canvas& c) {
    c.SetPenColor(0x0000FF);
    c.SetBrushColor(0x00FF00);
    c.Rectangle(1, 1, 9, 7);
    c.SetPenStyle(PenStyle::Clear);
    // The pen style is not part of the text: this ellipse is still recorded with pen 0000ff. Only
    // the pixel comparison can tell whether the clear style reached the raster canvas.
    c.Ellipse(3, 2, 12, 11);
    c.SetPenStyle(PenStyle::Solid);
    c.SetBrushStyle(BrushStyle::Clear);
    const Point p[] = {{0, 9}, {11, 0}, {11, 11}};
    c.Polygon(p);
    c.MoveTo(0, 0);
    c.LineTo(11, 5);
    // Starts where the previous line ended, at (11, 5), so the position must advance after each
    // line.
    c.LineTo(0, 11);
    c.Arc(0, 0, 12, 12, 12, 6, 6, 0);
    Bitmap tile(2, 2, 0xFF0000);
    c.Draw(5, 5, tile);
  };
  Bitmap direct(12, 12);
  RasterCanvas directCanvas(direct);
  render(directCanvas);

  Bitmap teed(12, 12);
  RasterCanvas teedCanvas(teed);
  // State already on the raster canvas must not leak into the render.
  teedCanvas.SetPenStyle(PenStyle::Clear);
  // The routine draws its first rectangle without setting a pen style, so the trace has to impose
  // its own solid default over the clear one set here.
  teedCanvas.MoveTo(7, 7);
  TraceCanvas trace(&teedCanvas);
  render(trace);
  EXPECT_EQ(Grid(teed), Grid(direct));
  EXPECT_TRUE(teed == direct);
  EXPECT_EQ(trace.Text(),
            "rectangle 1 1 9 7 pen 0000ff brush 00ff00\n"
            "ellipse 3 2 12 11 pen 0000ff brush 00ff00\n"
            "polygon 3 0 9 11 0 11 11 pen 0000ff brush clear\n"
            "moveto 0 0\n"
            "lineto 11 5 pen 0000ff\n"
            "lineto 0 11 pen 0000ff\n"
            "arc 0 0 12 12 12 6 6 0 pen 0000ff\n"
            "draw 5 5 2 2\n");
}

TEST(TraceCanvas, ForwardedLineStartsAtTheTracedPosition) {
  Bitmap b(4, 1);
  RasterCanvas raster(b);
  TraceCanvas trace(&raster);
  raster.MoveTo(3, 0);  // moved behind the trace's back
  trace.LineTo(2, 0);   // from the trace's (0, 0)
  // The line from 0 to 2 marks pixels 0 and 1, leaving out its end point. Starting from the raster
  // canvas's own position, 3, would leave the left pixels blank.
  EXPECT_EQ(Grid(b), "??..");
}

// The precise calls are asked for only of a canvas that takes them; the trace then records
// them and passes them on, so the pixels match those drawn straight onto that canvas.
TEST(TraceCanvas, RecordsAndForwardsThePreciseCalls) {
  EXPECT_FALSE(TraceCanvas().TakesPrecise());
  Bitmap raster(4, 4);
  RasterCanvas rasterCanvas(raster);
  // Having a target is not enough: the answer depends on whether that target takes precise calls.
  EXPECT_FALSE(TraceCanvas(&rasterCanvas).TakesPrecise());

  auto render = [](Canvas& c) {
    c.SetPenColor(0x0000FF);
    c.SetBrushColor(0x00FF00);
    c.BeginGroup();
    const PointF p[] = {{0.5, 1}, {11.25, 0}, {11, 11.125}};
    c.PrecisePolygon(p);
    // The negative radius is recorded as given, as -2.
    c.PreciseEllipse(6, 6, 3.5, -2);
    c.EndGroup();
    // 0.1 has no exact binary form, yet must be written as 0.1 without trailing digits.
    c.PreciseLine({0, 0.1}, {11, 5});
    c.PreciseArc(6, 6, 5, 5, {12, 6}, {6, 0});
  };
  Bitmap direct(12, 12);
  AntialiasedCanvas directCanvas(direct);
  render(directCanvas);
  Bitmap teed(12, 12);
  AntialiasedCanvas teedCanvas(teed);
  TraceCanvas trace(&teedCanvas);
  EXPECT_TRUE(trace.TakesPrecise());
  render(trace);
  EXPECT_TRUE(teed == direct);
  EXPECT_EQ(trace.Text(),
            "begingroup\n"
            "ppolygon 3 0.5 1 11.25 0 11 11.125 brush 00ff00\n"
            "pellipse 6 6 3.5 -2 brush 00ff00\n"
            "endgroup brush 00ff00\n"
            "pline 0 0.1 11 5 pen 0000ff\n"
            "parc 6 6 5 5 12 6 6 0 pen 0000ff\n");
}

}  // namespace
}  // namespace engraving::testing
