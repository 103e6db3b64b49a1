#include "tools/demodata/Slides.h"

namespace demodata {

const std::vector<SlideView>& SlideViews() {
  // PaintBox1 is the whole drawing area; PaintBox2 the small box at the top right.
  constexpr int W1 = 816, H1 = 490, W2 = 356, H2 = 189;
  static const std::vector<SlideView> views = {
      {1, "Demo1.enr", W1, H1, 1.0, 1, true, 0},
      {2, "Demo2h.enr", W1, H1, 1.0, 1, true, 100},
      {3, "Demo3.enr", W1, H1, 1.0, 1, false, 0},
      {4, "Demo3.enr", W1, H1, 1.0, 20, false, 0},
      {5, "Tree.enr", W1, H1, 1.0, 1, false, 0},
      {6, "Tree1.enr", W1, H1, 1.0, 1, false, 100},
      {7, "Film2.enr", W1, H1, 0.7, 8, false, 100},
      {8, "Bull.enr", W1, H1, 1.0, 1, true, 0},
      {9, "Bull.enr", W1, H1, 1.6, 20, false, 0},
      {10, "Bull1.enr", W1, H1, 1.6, 20, false, 0},
      {11, "Bull2.enr", W1, H1, 1.0, 5, false, 50},
      {12, "Giraf1.enr", W1, H1, 0.7, 1, false, 50},
      {13, "Man1.enr", W1, H1, 1.0, 20, false, 0},
      {14, "Shark.enr", W1, H1, 1.0, 1, true, 0},
      {14, "SharkTr.enr", W2, H2, 1.0, 1, true, 0},
      {16, "Chiken.enr", W1, H1, 0.4, 1, true, 0},
      {17, "Chiken2.enr", W1, H1, 1.0, 1, false, 50},
  };
  return views;
}

}  // namespace demodata
