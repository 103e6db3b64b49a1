// The picture options that the painting subcommands (render, svg, film, web) share: --size,
// --scale, --layers, --marks and --background, and the --steps of render and svg, declared,
// parsed and checked in one place.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "Command.h"
#include "export/Export.h"
#include "lib/Animator.h"

namespace engrave {

// What the options ask for: the export library's picture, the demonstration window's paint box
// by default.
using PictureOptions = exporting::PictureOptions;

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
