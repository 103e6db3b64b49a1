// SlideTable: what each of the demonstration's 18 slides loads and sets, and the sizes of the two
// paint boxes the engravings are painted in, written once for the window, the demo-data
// generator and their tests.
//
// A row describes the window once its slide has run, the slides having been shown in order
// from the program's start: the files the slide itself opens, and the drawing parameters and
// timer in force afterwards, whether the slide set them or carried them over from the slide
// before. The window's slide script is the sequence of steps that gets there; its tests walk
// the script and compare every slide with its row.
#pragma once

#include <span>
#include <string_view>

namespace engraving::slides {

// A paint box's client size in pixels.
struct BoxSize {
  int Width = 0;
  int Height = 0;
};

// PaintBox1: the whole drawing area below the text, where the main engraving is painted and
// where the films play.
inline constexpr BoxSize PaintBox1 = {816, 490};
// PaintBox2: the small box at the top right, where the second engraving is painted.
inline constexpr BoxSize PaintBox2 = {356, 189};

// The number of slides; they are numbered 0 to SlideCount - 1.
inline constexpr int SlideCount = 18;

// One slide. File names have no directory: the window looks them up in its working directory.
// An empty name means that the slide opens or loads nothing there, so the slot or image keeps
// what the slides before left in it.
struct Slide {
  std::string_view Main;    // engraving file opened into the main slot, painted in PaintBox1
  std::string_view Second;  // engraving file opened into the second slot, painted in PaintBox2
  std::string_view Image1;  // bitmap file loaded into Image1, over the drawing area
  std::string_view Image2;  // bitmap file loaded into Image2, below PaintBox2
  double Scale = 1.0;       // ViewScale: model units to pixels
  int Layers = 1;           // GradientSteps: the layers of gradient painting, 1 for flat
  bool Marks = false;       // control discs and control polygon drawn (both or neither)
  int TimerMs = 0;          // the animation timer's period; 0 when no film plays and it is off

  // Whether the slide plays the film of its main engraving, one step per timer tick.
  constexpr bool PlaysFilm() const { return TimerMs != 0; }
};

// The slides in order: Table()[n] is slide n.
std::span<const Slide, SlideCount> Table();

}  // namespace engraving::slides
