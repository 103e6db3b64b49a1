// engrave from-bitmap: converts a BMP or PNG picture into an engraving.
#include <cmath>
#include <iostream>
#include <memory>
#include <sstream>
#include <stdexcept>

#include "Command.h"
#include "canvas/BitmapFile.h"
#include "frombitmap/FromBitmap.h"
#include "lib/InpOutp.h"

namespace engrave {

namespace {

// Pictures beyond this many pixels are refused before they are decoded: the conversion keeps
// several bytes per pixel, and 64 megapixels is far beyond any figure worth converting.
constexpr std::int64_t MaxPixels = std::int64_t{1} << 26;

// Reads all options before opening the picture, so a usage error costs no reading or conversion.
// The picture is then read, decoded, converted and serialised in memory, and WriteOutput comes
// last, so a failure in an earlier step leaves an existing output as it was. Failures leave as
// exceptions, and 0 is the only value returned.
int FromBitmap(const std::vector<std::string>& args) {
  ArgParser parser("from-bitmap", args);
  parser.Value("output", "-o");
  parser.Value("threshold");
  parser.Value("tolerance");
  parser.Value("ink");
  parser.Flag("colour");
  parser.Flag("color");
  parser.Value("colours");
  parser.Value("colors");
  parser.Value("despeckle");
  parser.Flag("pen-compensation");
  parser.Parse();
  parser.ExpectPositional(1, "one picture (BMP or PNG)");
  const auto output = parser.Get("output");
  if (!output) throw UsageError("'from-bitmap' needs -o OUT.enr");
  const std::string& path = parser.Positional()[0];

  engraving::frombitmap::ConvertOptions options;
  // The default is text as well, so a given value and the default go through the same steps below.
  std::string threshold = parser.Get("threshold").value_or("50");
  // Drops one trailing percent sign, so 50% and 50 mean the same.
  if (!threshold.empty() && threshold.back() == '%') threshold.pop_back();
  {
    // A second parser is fed the stripped text as if it had been typed, so that GetDouble can do
    // the number parsing and the check for 0 to 100 under the option's own name.
    ArgParser percent("from-bitmap", {"--threshold", threshold});
    percent.Value("threshold");
    percent.Parse();
    // Turns percent into a level from 0 to 255: 50 gives 127.5 and so 128. Rounding up keeps
    // "below P percent" exact for whole levels, because those below 127.5 are the same as those
    // below 128.
    options.Threshold = int(std::ceil(percent.GetDouble("threshold", 50, 0, 100) * 255 / 100));
  }
  // The fallbacks here and for the ink are the values ConvertOptions starts with, so those
  // defaults are set in one place for the code.
  options.Tolerance = parser.GetDouble("tolerance", options.Tolerance, 0.05, 50);
  options.InkColor = parser.GetColour("ink", options.InkColor);
  // Giving a number of colours turns colour mode on by itself, without --colour.
  options.Colour =
      parser.Has("colour") || parser.Has("color") || parser.Has("colours") || parser.Has("colors");
  // The default 0 lies outside the accepted 1 to 256, so it marks that no number was given and the
  // exact colours are kept. If both spellings are present, --colors is the one read.
  options.Colours = int(parser.GetInt(parser.Has("colors") ? "colors" : "colours", 0, 1, 256));
  options.Despeckle = parser.GetInt("despeckle", 0, 0, 1000000);
  options.PenCompensation = parser.Has("pen-compensation");

  // The pixel limit is needed besides the byte limit below, since a small compressed file can
  // describe a huge picture.
  canvas::ImageLimits limits;
  limits.MaxPixels = MaxPixels;
  InputFile input(path);
  // Needs the input already open, as it compares file identities, and comes before the reading and
  // the conversion so that naming the picture itself as the output is refused early.
  CheckOutputs({*output}, {&input});
  // Larger files are refused unread: the largest picture converted, as a 16-bit RGBA PNG stored
  // without compression, takes 8 bytes a pixel, and twice that leaves room for its chunks.
  constexpr std::uint64_t MaxPictureBytes = 16 * std::uint64_t(MaxPixels);
  // The byte limit comes to 16 * 2^26, which is 1 GiB. A file with neither signature is read only
  // at its start, and ReadImage is left to refuse those bytes.
  const canvas::Image picture = canvas::ReadImage(
      input.ReadAll(MaxPictureBytes, "a picture", {"\x89PNG\r\n\x1a\n", "BM"}), path, limits);

  // The converter's total grows when it raises the tolerance; the bar shows the share done of
  // the total known at the time, so it steps back when another round of work joins it.
  constexpr std::size_t BarSteps = 1000;
  // Created at the first progress report, so a conversion that fails before reporting shows no
  // bar. Holding it by pointer lets each path below end it before printing or throwing.
  std::unique_ptr<Progress> bar;
  engraving::frombitmap::ConvertResult result;
  // The converter's messages do not know the file; every one is given its name here.
  try {
    result = engraving::frombitmap::ConvertImage(
        picture, options, [&](std::size_t done, std::size_t total) {
          if (!bar) bar = std::make_unique<Progress>("from-bitmap", BarSteps);
          // Scales the work to the bar's fixed 1000 steps: 500 done of 2000 gives 250. A total of
          // 0 counts as finished, which also avoids dividing by zero.
          bar->Update(total == 0 ? BarSteps : done * BarSteps / total);
        });
  } catch (const engraving::frombitmap::TooLargeError& e) {
    bar.reset();
    // No result was returned to hold the warnings, so the exception carries them, and they are
    // printed before the error passes on.
    for (const std::string& warning : e.Warnings)
      std::cerr << "engrave from-bitmap: warning: " << path << ": " << warning << "\n";
    throw std::runtime_error(path + ": " + e.what() +
                             "; raise --tolerance, use fewer --colours or --despeckle");
  } catch (const engraving::frombitmap::TooIntricateError& e) {
    bar.reset();
    throw std::runtime_error(path + ": " + e.what() +
                             "; use --despeckle to drop small pieces and holes, or another "
                             "--threshold");
  } catch (const std::exception& e) {
    bar.reset();
    // Rethrown as a plain runtime_error with the file's name in front; the original exception type
    // is not kept.
    throw std::runtime_error(path + ": " + e.what());
  }
  bar.reset();
  for (const std::string& warning : result.Warnings)
    std::cerr << "engrave from-bitmap: warning: " << path << ": " << warning << "\n";

  // Serialising into memory first means that an exception from the record writer is raised before
  // the output is touched.
  std::ostringstream bytes;
  engraving::WriteEngravingRecords(bytes, result.Records, *output);
  WriteOutput(*output, bytes.str());
  // Adds an "s" for every count but one: "1 curve", "0 curves", "2 curves".
  auto plural = [](std::size_t n, const char* noun) {
    return std::to_string(n) + " " + noun + (n == 1 ? "" : "s");
  };
  const auto& stats = result.Stats;
  // With the engraving on standard output, the summary goes to standard error.
  (*output == "-" ? std::cerr : std::cout)
      << path << ": " << picture.Width << "x" << picture.Height << ", "
      << plural(stats.Shapes, "shape") << " -> " << plural(result.Records.Curves.size(), "curve")
      << ", " << plural(result.Records.Circles.size(), "circle") << "\n";
  return 0;
}

// Being at namespace scope, this object is constructed during program start-up and hands over the
// name, summary, help text and function. The help text is written by hand: a change to an option,
// a range or a ConvertOptions default, such as the tolerance of 0.75, has to be repeated in it.
const RegisterCommand registration({
    "from-bitmap",
    "convert a BMP or PNG picture into an engraving",
    "Usage: engrave from-bitmap IN.png|IN.bmp -o OUT.enr [OPTIONS]\n"
    "\n"
    "Converts the figure of a picture into fat curves: the outline is traced along the pixel\n"
    "edges and simplified, its medial axis (the centres and radii of the largest discs inside)\n"
    "is found, small branches are pruned and the rest is fitted with Bezier fat curves of\n"
    "degree 1 and 2 whose ends share circles.\n"
    "\n"
    "Model coordinates are the picture's pixels with y up (x = column, y = height - row), so\n"
    "'engrave render OUT.enr --size WxH' at scale 1 lays the engraving over the picture.\n"
    "The circles hold the figure's true geometry: drawn exactly (--antialias, svg, a zoom) the\n"
    "union of discs follows the picture's outline. The aliased renderer's one-pixel pen paints\n"
    "half a pixel outside every edge, so for pictures meant to be painted aliased at scale 1\n"
    "use --pen-compensation, which writes the circles for that renderer instead.\n"
    "\n"
    "Binary mode (the default): the figure is the pixels darker than the threshold; fully\n"
    "transparent pixels are background. Colour mode (--colour or --colours N): each connected\n"
    "region of one colour is converted on its own in its colour, enclosing regions first so that\n"
    "painting in file order rebuilds the picture. The background (transparent pixels, or else\n"
    "the colour most common along the border) is left out.\n"
    "\n"
    "A picture with no figure gives an empty engraving and a warning. When the result would\n"
    "exceed the file format (65535 circles, 65535 curves of each degree) the tolerance is raised\n"
    "with a warning, and the command fails if that is not enough. A figure whose shapes and\n"
    "holes alone need more curves than that, or with one shape too intricate for the converter\n"
    "(noise), is refused before the costly steps.\n"
    "\n"
    "Options:\n"
    "  -o, --output OUT.enr  the engraving file to write (required), or - for standard output\n"
    "  --threshold P         binary mode: luminance below P percent is figure (default 50)\n"
    "  --tolerance PX        how far the engraving may stray from the outline (default 0.75)\n"
    "  --ink RRGGBB          binary mode: the figure's colour in hexadecimal (default 000000)\n"
    "  --colour, --color     colour mode with the picture's exact colours\n"
    "  --colours N           colour mode with the colours reduced to N clusters (k-means)\n"
    "  --despeckle N         drop figure pieces and holes of at most N pixels (colour mode:\n"
    "                        merge them into their neighbour; default 0)\n"
    "  --pen-compensation    write the circles for the aliased renderer at scale 1 (thinner\n"
    "                        when drawn exactly; default off)\n",
    FromBitmap,
});

}  // namespace

}  // namespace engrave
