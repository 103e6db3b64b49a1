// The picture options that the painting subcommands (render, svg, film, web) share: --size,
// --scale, --layers, --marks and --background, and the --steps of render and svg, declared,
// parsed and checked in one place.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "Command.h"
#include "canvas/Canvas.h"
#include "lib/Animator.h"
#include "lib/DrawFC.h"

namespace engrave {

// What the options ask for; the defaults are the demonstration window's paint box.
struct PictureOptions {
  std::int32_t Width = 816, Height = 490;
  double Scale = 1.0;
  std::int32_t Layers = 1;
  bool Marks = false;
  canvas::Color Background = 0xFFFFFF;

  // The drawing context for painting on `canvas`, with the outline and the axis off.
  engraving::DrawingSettings Settings(canvas::Canvas* canvas) const {
    return {.Canvas = canvas,
            .Height = Height,
            .Scale = Scale,
            .Layers = Layers,
            .ControlDiscs = Marks,
            .ControlPolygon = Marks};
  }
};

// Declares the five options on the parser.
void DeclarePictureOptions(ArgParser& parser);
// Reads them after Parse(); a value out of range raises a UsageError naming the option.
PictureOptions ReadPictureOptions(const ArgParser& parser);

// Declares --steps K: play the film K steps before painting.
void DeclareStepsOption(ArgParser& parser);
// Reads --steps after Parse(), none when it is not given; a value out of range raises a
// UsageError.
std::optional<long> ReadStepsOption(const ArgParser& parser);
// Starts the film and plays `steps` steps, when asked for. Raises an error naming `path` when
// steps are asked for and the file has no key frames.
void PlaySteps(engraving::TFilm* film, std::optional<long> steps, const std::string& path);

}  // namespace engrave
