/*
 * Turns the shared picture options and the step count from command-line text into checked values.
 * A subcommand declares them on its ArgParser, calls Parse and then reads them; a size, scale,
 * layer count or colour that is not given keeps the value PictureOptions starts with. The step
 * count stays optional until the film is loaded, when PlaySteps applies it.
 */
#include "PictureOptions.h"

#include <charconv>
#include <stdexcept>
#include <string>

#include "canvas/Bitmap.h"

namespace engrave {

namespace {

// Bounds that keep a mistyped option from asking for days of work; the slides use up to 20
// layers and scales from 0.4 to 1.6.
constexpr long MaxLayers = 1000;
constexpr double MinScale = 1e-3, MaxScale = 1e3;

// "WIDTHxHEIGHT" into the options, or a UsageError saying what --size takes.
void ParseSize(const std::string& text, PictureOptions& into) {
  const std::string problem = "--size must be WIDTHxHEIGHT, each side from 1 to " +
                              std::to_string(canvas::Bitmap::MaxSide) + " and at most " +
                              std::to_string(canvas::Bitmap::MaxPixels) + " pixels, not '" + text +
                              "'";
  const auto x = text.find('x');
  if (x == std::string::npos) throw UsageError(problem);
  auto side = [&](std::size_t from, std::size_t to) {
    std::int32_t value = 0;
    const char* first = text.data() + from;
    const char* last = text.data() + to;
    const auto [end, error] = std::from_chars(first, last, value);
    // from_chars stops at the first character that is not part of the number, so end must reach
    // last: 816x490x2 fails on its height, "490x2". An empty side, as in x490, is refused as well.
    if (first == last || error != std::errc() || end != last || value < 1 ||
        value > canvas::Bitmap::MaxSide)
      throw UsageError(problem);
    return value;
  };
  into.Width = side(0, x);
  into.Height = side(x + 1, text.size());
  // Multiplied in 64 bits, so the product of two 32-bit sides cannot overflow before it is
  // compared.
  if (std::int64_t(into.Width) * into.Height > canvas::Bitmap::MaxPixels) throw UsageError(problem);
}

}  // namespace

void DeclarePictureOptions(ArgParser& parser) {
  parser.Value("size");
  parser.Value("scale");
  parser.Value("layers");
  parser.Flag("marks");
  parser.Value("background");
}

PictureOptions ReadPictureOptions(const ArgParser& parser) {
  PictureOptions options;
  if (const auto size = parser.Get("size")) ParseSize(*size, options);
  options.Scale = parser.GetDouble("scale", options.Scale, MinScale, MaxScale);
  options.Layers = std::int32_t(parser.GetInt("layers", options.Layers, 1, MaxLayers));
  options.Marks = parser.Has("marks");
  options.Background = parser.GetColour("background", options.Background);
  return options;
}

void DeclareStepsOption(ArgParser& parser) { parser.Value("steps"); }

std::optional<long> ReadStepsOption(const ArgParser& parser) {
  // The longest playback asked for; a mistyped count would otherwise run for days.
  constexpr long MaxSteps = 1000000;
  // None is not the same as zero: with --steps 0, PlaySteps still insists on key frames and goes
  // on to the export library, while none returns at once.
  if (!parser.Has("steps")) return std::nullopt;
  return parser.GetInt("steps", 0, 0, MaxSteps);
}

void PlaySteps(engraving::TFilm* film, std::optional<long> steps, const std::string& path) {
  if (!steps) return;
  if (film == nullptr)
    throw std::runtime_error(path + ": --steps needs key frames, and the file has none");
  exporting::PlaySteps(film, *steps, path);
}

}  // namespace engrave
