/*
 * Flattens the slide table into one list of views, built on the first request and shared by later
 * callers.
 */
#include "tools/demodata/Slides.h"

#include "slides/SlideTable.h"

namespace demodata {

namespace {

std::vector<SlideView> ViewsFromTable() {
  namespace slides = engraving::slides;
  std::vector<SlideView> views;
  for (int n = 0; n < slides::SlideCount; ++n) {
    const slides::Slide& s = slides::Table()[n];
    // An empty name adds no view; a slide with both names gives two neighbouring views with the
    // same slide number, the main one first.
    if (!s.Main.empty())
      views.push_back({n, std::string(s.Main), slides::PaintBox1.Width, slides::PaintBox1.Height,
                       s.Scale, s.Layers, s.Marks, s.TimerMs});
    // Nothing plays the second engraving's film.
    if (!s.Second.empty())
      views.push_back({n, std::string(s.Second), slides::PaintBox2.Width, slides::PaintBox2.Height,
                       s.Scale, s.Layers, s.Marks, 0});
  }
  return views;
}

}  // namespace

const std::vector<SlideView>& SlideViews() {
  static const std::vector<SlideView> views = ViewsFromTable();
  return views;
}

}  // namespace demodata
