/*
 * Checks RasterCanvas by painting tiny bitmaps and comparing them with character pictures. Paint
 * makes a paper bitmap, hands a canvas with the red pen and green brush to a lambda, and returns
 * the result; Grid turns it into text and Rows builds the expected text. Most tests walk a table
 * of cases, with SCOPED_TRACE naming the case in a failure. Each Paint call starts from a fresh
 * canvas, so pen style, brush style and pen position do not carry over between cases. Inside a
 * lambda the order of calls matters, since styles and position apply to what is drawn after them.
 */
#include "canvas/RasterCanvas.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "tests/canvas/PixelGrid.h"

namespace engraving::testing {
namespace {

using namespace ::canvas;

// The right and bottom coordinates are excluded: corners 1 and 4 cover columns and rows 1 to 3,
// with the border inside that box.
TEST(RasterRectangle, CoversTheHalfOpenBoxWhicheverCornersComeFirst) {
  const std::string expected = Rows({
      ".....",
      ".###.",
      ".#o#.",
      ".###.",
      ".....",
  });
  // The same two opposite corners in all four orders; the canvas has to sort x and y separately,
  // because the last two cases swap just one axis.
  const int corners[][4] = {{1, 1, 4, 4}, {4, 4, 1, 1}, {4, 1, 1, 4}, {1, 4, 4, 1}};
  for (const auto& c : corners) {
    SCOPED_TRACE(::testing::Message() << c[0] << "," << c[1] << " - " << c[2] << "," << c[3]);
    EXPECT_EQ(Grid(Paint(5, 5, [&](RasterCanvas& cv) { cv.Rectangle(c[0], c[1], c[2], c[3]); })),
              expected);
  }
}

TEST(RasterRectangle, PenAndBrushStyles) {
  struct Case {
    const char* What;
    PenStyle Pen;
    BrushStyle Brush;
    std::string Expected;
  };
  // All cases draw the box 1 to 4, so it covers 3 × 3 pixels: a ring of eight and one inner pixel.
  // With a clear pen the brush fills all nine; with a clear brush the inner pixel stays paper.
  const Case cases[] = {
      {"clear pen: the brush covers the ring too", PenStyle::Clear, BrushStyle::Solid,
       Rows({"....", ".ooo", ".ooo", ".ooo"})},
      {"clear brush: the ring alone", PenStyle::Solid, BrushStyle::Clear,
       Rows({"....", ".###", ".#.#", ".###"})},
      {"both clear: nothing", PenStyle::Clear, BrushStyle::Clear,
       Rows({"....", "....", "....", "...."})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    EXPECT_EQ(Grid(Paint(4, 4,
                         [&](RasterCanvas& cv) {
                           cv.SetPenStyle(c.Pen);
                           cv.SetBrushStyle(c.Brush);
                           cv.Rectangle(1, 1, 4, 4);
                         })),
              c.Expected);
  }
}

TEST(RasterRectangle, ThinAndEmptyBoxes) {
  struct Case {
    int X1, Y1, X2, Y2;
    std::string Expected;
  };
  // A side of one or two pixels leaves no interior, so the brush does not show. From x 1 to 2 is
  // one column, while equal coordinates cover no pixel at all and draw nothing, not even a border.
  const Case cases[] = {
      {1, 0, 2, 3, Rows({".#..", ".#..", ".#.."})},  // one column: all border
      {0, 1, 4, 3, Rows({"....", "####", "####"})},  // two rows: both border
      {1, 0, 1, 3, Rows({"....", "....", "...."})},  // zero width
      {0, 2, 4, 2, Rows({"....", "....", "...."})},  // zero height
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.X1 << "," << c.Y1 << " - " << c.X2 << "," << c.Y2);
    EXPECT_EQ(Grid(Paint(4, 3, [&](RasterCanvas& cv) { cv.Rectangle(c.X1, c.Y1, c.X2, c.Y2); })),
              c.Expected);
  }
}

TEST(RasterRectangle, ClipsAtEveryEdge) {
  // Clipping must not move the border to the canvas edge. The box covers -2 to 2, so its left and
  // top borders lie outside and the brush runs up to column 0 and row 0; only the borders at
  // column 2 and row 2 show.
  EXPECT_EQ(Grid(Paint(5, 5, [](RasterCanvas& cv) { cv.Rectangle(-2, -2, 3, 3); })),
            Rows({"oo#..", "oo#..", "###..", ".....", "....."}));
  EXPECT_EQ(Grid(Paint(5, 5, [](RasterCanvas& cv) { cv.Rectangle(2, 2, 100, 100); })),
            Rows({".....", ".....", "..###", "..#oo", "..#oo"}));
  EXPECT_EQ(Grid(Paint(5, 3, [](RasterCanvas& cv) { cv.Rectangle(10, 0, 20, 3); })),
            Rows({".....", ".....", "....."}));
}

TEST(RasterCanvas, SettingTheBrushColourTurnsAClearBrushSolid) {
  const Bitmap b = Paint(3, 3, [](RasterCanvas& cv) {
    cv.SetBrushStyle(BrushStyle::Clear);
    // This call must come after the clear style, as it is what makes the brush solid again.
    // Without that effect the centre pixel would stay paper.
    cv.SetBrushColor(kBrush);
    cv.Rectangle(0, 0, 3, 3);
  });
  EXPECT_EQ(Grid(b), Rows({"###", "#o#", "###"}));
}

TEST(RasterEllipse, SmallBoxes) {
  struct Case {
    int X1, Y1, X2, Y2, W, H;
    std::string Expected;
  };
  // W and H are the canvas size, the other numbers the bounding box. As with rectangles, the far
  // sides are excluded and the corners may come in any order. A box one pixel wide is all border,
  // and one with a zero side draws nothing.
  const Case cases[] = {
      {0, 0, 5, 5, 5, 5, Rows({".###.", "#ooo#", "#ooo#", "#ooo#", ".###."})},
      {5, 5, 0, 0, 5, 5, Rows({".###.", "#ooo#", "#ooo#", "#ooo#", ".###."})},
      {0, 5, 5, 0, 5, 5, Rows({".###.", "#ooo#", "#ooo#", "#ooo#", ".###."})},
      {0, 0, 7, 7, 7, 7,
       Rows({"..###..", ".#ooo#.", "#ooooo#", "#ooooo#", "#ooooo#", ".#ooo#.", "..###.."})},
      {0, 0, 8, 4, 8, 4, Rows({".######.", "#oooooo#", "#oooooo#", ".######."})},
      {1, 0, 2, 3, 3, 3, Rows({".#.", ".#.", ".#."})},
      {1, 1, 1, 3, 3, 3, Rows({"...", "...", "..."})},
      {0, 2, 3, 2, 3, 3, Rows({"...", "...", "..."})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.X1 << "," << c.Y1 << " - " << c.X2 << "," << c.Y2);
    EXPECT_EQ(Grid(Paint(c.W, c.H, [&](RasterCanvas& cv) { cv.Ellipse(c.X1, c.Y1, c.X2, c.Y2); })),
              c.Expected);
  }
}

TEST(RasterEllipse, PenAndBrushStyles) {
  // The clear pen hands the border pixels to the brush, so the silhouette is the same as with a
  // pen; the clear brush leaves just the ring.
  EXPECT_EQ(Grid(Paint(5, 5,
                       [](RasterCanvas& cv) {
                         cv.SetPenStyle(PenStyle::Clear);
                         cv.Ellipse(0, 0, 5, 5);
                       })),
            Rows({".ooo.", "ooooo", "ooooo", "ooooo", ".ooo."}));
  EXPECT_EQ(Grid(Paint(5, 5,
                       [](RasterCanvas& cv) {
                         cv.SetBrushStyle(BrushStyle::Clear);
                         cv.Ellipse(0, 0, 5, 5);
                       })),
            Rows({".###.", "#...#", "#...#", "#...#", ".###."}));
}

TEST(RasterEllipse, ClipsToTheVisibleQuarter) {
  // The bottom-right quarter of the 8 × 8 circle drawn in full by RasterArc below.
  EXPECT_EQ(Grid(Paint(4, 4, [](RasterCanvas& cv) { cv.Ellipse(-4, -4, 4, 4); })),
            Rows({"ooo#", "ooo#", "oo#.", "##.."}));
}

TEST(RasterLine, BresenhamWithoutTheEndPoint) {
  struct Case {
    const char* What;
    int X0, Y0, X1, Y1, W, H;
    std::string Expected;
  };
  // In the shallow case from (0, 0) to (4, 2), x = 1 has the exact y 0.5 and goes to 1, and x = 3
  // has 1.5 and goes to 2. Drawn the other way, the same halves go to 0 and 1, so a line and its
  // reverse may differ. The clipped case keeps the slope of the whole line: y is x / 3, so columns
  // 0 and 1 are on row 0 and columns 2 to 4 on row 1.
  const Case cases[] = {
      {"horizontal", 1, 1, 5, 1, 7, 3, Rows({".......", ".####..", "......."})},
      {"leftwards", 4, 1, 0, 1, 5, 2, Rows({".....", ".####"})},
      {"vertical", 1, 0, 1, 3, 3, 4, Rows({".#.", ".#.", ".#.", "..."})},
      {"diagonal", 0, 0, 4, 4, 5, 5, Rows({"#....", ".#...", "..#..", "...#.", "....."})},
      {"shallow: halves round away from the start", 0, 0, 4, 2, 5, 3,
       Rows({"#....", ".##..", "...#."})},
      {"shallow, the other way", 4, 2, 0, 0, 5, 3, Rows({".#...", "..##.", "....#"})},
      {"steep", 0, 0, 1, 3, 2, 3, Rows({"#.", "#.", ".#"})},
      {"zero length", 2, 1, 2, 1, 4, 3, Rows({"....", "....", "...."})},
      {"clipped on both sides", -3, -1, 6, 2, 5, 3, Rows({"##...", "..###", "....."})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    EXPECT_EQ(Grid(Paint(c.W, c.H,
                         [&](RasterCanvas& cv) {
                           cv.MoveTo(c.X0, c.Y0);
                           cv.LineTo(c.X1, c.Y1);
                           // The pen position reaches the end point although that pixel is left
                           // unpainted, and it is not clipped: (6, 2) lies outside a 5 × 3 canvas.
                           EXPECT_EQ(cv.PenPos(), (Point{c.X1, c.Y1}));
                         })),
              c.Expected);
  }
}

TEST(RasterLine, ConsecutiveLinesJoinAndAClearPenStillMoves) {
  EXPECT_EQ(Grid(Paint(5, 4,
                       [](RasterCanvas& cv) {
                         cv.MoveTo(1, 1);
                         cv.LineTo(3, 1);
                         // Starts by painting (3, 1), which the line before left out, so joined
                         // lines have no gap and paint no corner twice.
                         cv.LineTo(3, 3);
                         cv.SetPenStyle(PenStyle::Clear);
                         // Paints nothing but moves the pen to (0, 3), where the last line starts.
                         // That line covers (0, 3) and (0, 2) and leaves out its end at (0, 1).
                         cv.LineTo(0, 3);
                         EXPECT_EQ(cv.PenPos(), (Point{0, 3}));
                         cv.SetPenStyle(PenStyle::Solid);
                         cv.LineTo(0, 1);
                       })),
            Rows({".....", ".###.", "#..#.", "#...."}));
}

TEST(RasterPolygon, EvenOddLeavesTheInnerLoopEmpty) {
  // Both loops run the same way round, so a non-zero winding rule would fill the hole.
  const std::vector<Point> points = {{1, 1}, {9, 1}, {9, 9}, {1, 9}, {1, 1},
                                     {3, 3}, {7, 3}, {7, 7}, {3, 7}, {3, 3}};
  EXPECT_EQ(Grid(Paint(10, 10,
                       [&](RasterCanvas& cv) {
                         cv.SetPenStyle(PenStyle::Clear);
                         cv.Polygon(points);
                       })),
            Rows({
                "..........",
                ".oooooooo.",
                ".oooooooo.",
                ".oo....oo.",
                ".oo....oo.",
                ".oo....oo.",
                ".oo....oo.",
                ".oooooooo.",
                ".oooooooo.",
                "..........",
            }));
}

TEST(RasterPolygon, BorderLiesOnTheFilledEdges) {
  // The list does not repeat its first point, so the side from (1, 7) back to (1, 1) is drawn by
  // the polygon itself. The border passes through the vertices, so unlike a rectangle's it
  // includes column 7 and row 7.
  const std::vector<Point> triangle = {{1, 1}, {7, 1}, {1, 7}};
  EXPECT_EQ(Grid(Paint(9, 9, [&](RasterCanvas& cv) { cv.Polygon(triangle); })), Rows({
                                                                                    ".........",
                                                                                    ".#######.",
                                                                                    ".#oooo#..",
                                                                                    ".#ooo#...",
                                                                                    ".#oo#....",
                                                                                    ".#o#.....",
                                                                                    ".##......",
                                                                                    ".#.......",
                                                                                    ".........",
                                                                                }));
  // With a clear brush the border has to be the same pixels as above, with paper in place of the
  // fill.
  EXPECT_EQ(Grid(Paint(9, 9,
                       [&](RasterCanvas& cv) {
                         cv.SetBrushStyle(BrushStyle::Clear);
                         cv.Polygon(triangle);
                       })),
            Rows({
                ".........",
                ".#######.",
                ".#....#..",
                ".#...#...",
                ".#..#....",
                ".#.#.....",
                ".##......",
                ".#.......",
                ".........",
            }));
}

TEST(RasterPolygon, FillsTheSamePixelsAsARectangleOfTheSameCorners) {
  const std::vector<Point> square = {{1, 1}, {4, 1}, {4, 3}, {1, 3}};
  // Clears the pen before drawing, so both shapes are compared by their fill alone; a polygon's
  // border would reach one pixel past the half-open area.
  auto fill = [](auto draw) {
    return Paint(6, 5, [&](RasterCanvas& cv) {
      cv.SetPenStyle(PenStyle::Clear);
      draw(cv);
    });
  };
  const Bitmap polygon = fill([&](RasterCanvas& cv) { cv.Polygon(square); });
  EXPECT_EQ(Grid(polygon), Grid(fill([](RasterCanvas& cv) { cv.Rectangle(1, 1, 4, 3); })));
  // Also fixes the expected picture, since two equally wrong or blank results would pass the
  // comparison above. Corners 1 to 4 and 1 to 3 fill columns 1 to 3 and rows 1 to 2.
  EXPECT_EQ(Grid(polygon), Rows({"......", ".ooo..", ".ooo..", "......", "......"}));
}

TEST(RasterPolygon, FewPoints) {
  struct Case {
    const char* What;
    std::vector<Point> Points;
    std::string Expected;
  };
  const Case cases[] = {
      {"none", {}, Rows({"......", "......", "......", "......"})},
      {"one", {{2, 2}}, Rows({"......", "......", "......", "......"})},
      {"two: the segment with both ends",
       {{1, 1}, {4, 2}},
       Rows({"......", ".##...", "...##.", "......"})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    EXPECT_EQ(Grid(Paint(6, 4,
                         [&](RasterCanvas& cv) {
                           // Parks the pen at a point no case uses, so the check after Polygon
                           // shows that it leaves the position alone, unlike LineTo, even when
                           // there is nothing to draw.
                           cv.MoveTo(5, 3);
                           cv.Polygon(c.Points);
                           EXPECT_EQ(cv.PenPos(), (Point{5, 3}));
                         })),
              c.Expected);
  }
}

TEST(RasterArc, SweepsCounterClockwiseBetweenTheRays) {
  // Box 0..8 on both axes: the centre is the grid point (4, 4).
  struct Case {
    const char* What;
    int X3, Y3, X4, Y4;
    std::string Expected;
  };
  // The last four numbers give two points that only set directions from the centre; they need not
  // lie on the ellipse. The first two cases swap the rays and their pictures add up to the full
  // border with no shared pixel. In the last case the offsets (1, 1) and (46, 46) point the same
  // way, so directions have to be compared, not the points.
  const Case cases[] = {
      {"right to up: the upper right quarter", 100, 4, 4, -100,
       Rows({"....##..", "......#.", ".......#", ".......#", "........", "........", "........",
             "........"})},
      {"up to right: the other three quarters", 4, -100, 100, 4,
       Rows({"..##....", ".#......", "#.......", "#.......", "#......#", "#......#", ".#....#.",
             "..####.."})},
      {"right to left: the upper half", 100, 4, -100, 4,
       Rows({"..####..", ".#....#.", "#......#", "#......#", "........", "........", "........",
             "........"})},
      {"equal rays: the whole ellipse", 100, 4, 100, 4,
       Rows({"..####..", ".#....#.", "#......#", "#......#", "#......#", "#......#", ".#....#.",
             "..####.."})},
      {"different points on one ray: the whole ellipse", 5, 5, 50, 50,
       Rows({"..####..", ".#....#.", "#......#", "#......#", "#......#", "#......#", ".#....#.",
             "..####.."})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    EXPECT_EQ(Grid(Paint(8, 8,
                         [&](RasterCanvas& cv) {
                           cv.MoveTo(1, 1);
                           cv.Arc(0, 0, 8, 8, c.X3, c.Y3, c.X4, c.Y4);
                           // Arc neither starts from the pen position nor moves it.
                           EXPECT_EQ(cv.PenPos(), (Point{1, 1}));
                         })),
              c.Expected);
  }
}

TEST(RasterArc, DrawsTheEllipseBorderAndNothingForAClearPenOrAnEmptyBox) {
  const Bitmap ellipse = Paint(9, 6, [](RasterCanvas& cv) {
    cv.SetBrushStyle(BrushStyle::Clear);
    cv.Ellipse(1, 0, 8, 6);
  });
  // The corners are reversed and both ray points are the same, so this must give the full border
  // of the box (1, 0) to (8, 6), pixel for pixel what Ellipse draws with a clear brush.
  EXPECT_EQ(Grid(Paint(9, 6, [](RasterCanvas& cv) { cv.Arc(8, 6, 1, 0, 0, 0, 0, 0); })),
            Grid(ellipse));
  const std::string blank = Grid(Bitmap(9, 6, kPaper));
  EXPECT_EQ(Grid(Paint(9, 6,
                       [](RasterCanvas& cv) {
                         cv.SetPenStyle(PenStyle::Clear);
                         cv.Arc(1, 0, 8, 6, 0, 0, 0, 0);
                       })),
            blank);
  EXPECT_EQ(Grid(Paint(9, 6, [](RasterCanvas& cv) { cv.Arc(1, 0, 1, 6, 0, 0, 0, 0); })), blank);
}

TEST(RasterDraw, CopiesClipped) {
  Bitmap tile(3, 2, kPen);
  // The single green pixel marks the tile's top left corner, so a picture shows which part of the
  // tile was copied.
  tile.SetPixel(0, 0, kBrush);
  struct Case {
    int X, Y;
    std::string Expected;
  };
  // At (-1, -1) just the tile's bottom row from column 1 on remains, so the green corner is gone;
  // at (3, 3) only that corner fits. In the last case y plus the tile height exceeds the 32-bit
  // range, and a wrapped sum could pass the clipping test.
  const Case cases[] = {
      {1, 1, Rows({"....", ".o##", ".###", "...."})},
      {-1, -1, Rows({"##..", "....", "....", "...."})},
      {3, 3, Rows({"....", "....", "....", "...o"})},
      {4, 0, Rows({"....", "....", "....", "...."})},
      {INT32_MIN, INT32_MAX, Rows({"....", "....", "....", "...."})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.X << "," << c.Y);
    EXPECT_EQ(Grid(Paint(4, 4, [&](RasterCanvas& cv) { cv.Draw(c.X, c.Y, tile); })), c.Expected);
  }
}

TEST(RasterDraw, OntoItselfOverlapping) {
  // Builds a 2 × 2 block with one red pixel, so that a shifted copy can be told from its source.
  const Bitmap start = Paint(4, 4, [](RasterCanvas& cv) {
    cv.SetPenStyle(PenStyle::Clear);
    cv.Rectangle(0, 0, 2, 2);
    cv.SetBrushColor(kPen);
    cv.Rectangle(0, 1, 1, 2);
  });
  ASSERT_EQ(Grid(start), Rows({"oo..", "#o..", "....", "...."}));
  Bitmap down = start;
  // Source and target are the same bitmap, and the result must be as if the source had been read
  // in full first. A plain top-down copy would read (2, 1) after it turned green and carry that
  // green on to (3, 2).
  RasterCanvas(down).Draw(1, 1, down);
  EXPECT_EQ(Grid(down), Rows({"oo..", "#oo.", ".#o.", "...."}));
  Bitmap up = start;
  // Shifting the other way catches a plain bottom-up copy, which would overwrite (1, 1) with paper
  // before moving it to (0, 0).
  RasterCanvas(up).Draw(-1, -1, up);
  EXPECT_EQ(Grid(up), Rows({"o...", "....", "....", "...."}));
}

TEST(RasterCanvas, FollowsTheTargetWhenItIsResized) {
  Bitmap b(2, 2, kPaper);
  RasterCanvas cv(b);
  cv.SetPenStyle(PenStyle::Clear);
  cv.SetBrushColor(kBrush);
  // The canvas was made for a 2 × 2 bitmap. It has to look up size and pixels when it draws, as a
  // size kept from before would miss columns 2 and 3 and reach for a row that is gone.
  b.Resize(4, 1);
  cv.Rectangle(0, 0, 10, 10);
  EXPECT_EQ(Grid(b), "oooo");
}

TEST(RasterCanvas, ExtremeCoordinatesDrawTheirVisiblePart) {
  // The distance from kMin to kMax is 4294967295, which does not fit a signed 32-bit integer, so
  // widths, slopes and centres need wider arithmetic.
  constexpr int kMin = INT32_MIN;
  constexpr int kMax = INT32_MAX;
  struct Case {
    const char* What;
    std::function<void(RasterCanvas&)> Draw;
    std::string Expected;
  };
  const std::string full = Rows({"oooo", "oooo", "oooo"});
  // Every shape is cut to a 4 × 3 window near the middle of the range. The filled shapes have
  // their borders far outside it and show only brush, while a right side at 3 puts the border in
  // column 2. The arc has no fill, so nothing of it is visible. The diagonal must still meet (0,
  // 0), (1, 1) and (2, 2) exactly after more than two billion steps from its start.
  const Case cases[] = {
      {"rectangle over the whole range",
       [](RasterCanvas& cv) { cv.Rectangle(kMin, kMin, kMax, kMax); }, full},
      {"rectangle one row high", [](RasterCanvas& cv) { cv.Rectangle(kMin, 1, kMax, 2); },
       Rows({"....", "####", "...."})},
      {"rectangle whose far edge is just visible",
       [](RasterCanvas& cv) { cv.Rectangle(kMin, kMin, 3, kMax); }, Rows({"oo#.", "oo#.", "oo#."})},
      {"ellipse over the whole range", [](RasterCanvas& cv) { cv.Ellipse(kMin, kMin, kMax, kMax); },
       full},
      {"ellipse far away", [](RasterCanvas& cv) { cv.Ellipse(kMax - 5, kMax - 5, kMax, kMax); },
       Rows({"....", "....", "...."})},
      {"polygon over the whole range",
       [](RasterCanvas& cv) {
         const Point p[] = {{kMin, kMin}, {kMax, kMin}, {kMax, kMax}, {kMin, kMax}};
         cv.Polygon(p);
       },
       full},
      {"horizontal line across the range",
       [](RasterCanvas& cv) {
         cv.MoveTo(kMin, 1);
         cv.LineTo(kMax, 1);
       },
       Rows({"....", "####", "...."})},
      {"diagonal across the range",
       [](RasterCanvas& cv) {
         cv.MoveTo(kMin, kMin);
         cv.LineTo(kMax, kMax);
       },
       Rows({"#...", ".#..", "..#."})},
      {"vertical line from the far end",
       [](RasterCanvas& cv) {
         cv.MoveTo(2, kMax);
         cv.LineTo(2, kMin);
       },
       Rows({"..#.", "..#.", "..#."})},
      {"arc of the whole range, upper half",
       [](RasterCanvas& cv) { cv.Arc(kMin, kMin, kMax, kMax, kMax, 0, kMin, 0); },
       Rows({"....", "....", "...."})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    EXPECT_EQ(Grid(Paint(4, 3, c.Draw)), c.Expected);
  }
}

}  // namespace
}  // namespace engraving::testing
