// Slides: where and how the demonstration paints each engraving file — the paint box, the
// scale, the gradient layers, the control marks and the timer period of its slide — as the
// slide table gives them, one view per engraving a slide opens.
#pragma once

#include <string>
#include <vector>

namespace demodata {

struct SlideView {
  int Slide = 0;
  std::string File;
  int Width = 0, Height = 0;  // the paint box
  double Scale = 1.0;
  int Layers = 1;
  bool Marks = false;
  int TimerMs = 0;  // 0 when the slide plays no film of this file
};

// Every engraving a slide opens, in slide order; a file opened on two slides appears twice.
const std::vector<SlideView>& SlideViews();

}  // namespace demodata
