// engrave svg: an engraving file written as an SVG document, each curve at each layer one path.
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "Command.h"
#include "Files.h"
#include "PictureOptions.h"
#include "export/Export.h"
#include "lib/Animator.h"
#include "lib/InpOutp.h"

namespace engrave {

namespace {

// The arguments without "--background none" (or "--background=none"), which the shared picture
// options do not take; `none` tells whether it was there.
std::vector<std::string> WithoutNoBackground(const std::vector<std::string>& args, bool& none) {
  // The flag is set to true but not cleared here, so the caller has to start it as false. Other
  // arguments keep their order.
  std::vector<std::string> rest;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--") {
      // After "--" the arguments are operands, so the rest is copied untouched, the "--" included;
      // a file named --background=none can still be given there.
      rest.insert(rest.end(), args.begin() + std::ptrdiff_t(i), args.end());
      break;
    }
    if (args[i] == "--background=none") {
      // With another --background RRGGBB beside it, the colour stays in the list for the parser
      // and the flag remains true, so the frame options carry both.
      none = true;
    } else if (args[i] == "--background" && i + 1 < args.size() && args[i + 1] == "none") {
      none = true;
      // Skips the word none, which would otherwise be left over as a second file name. A
      // --background that ends the list fails the bounds test above and is passed on to the
      // parser.
      ++i;
    } else {
      rest.push_back(args[i]);
    }
  }
  return rest;
}

int Svg(const std::vector<std::string>& args) {
  bool transparent = false;
  // The filter runs while the parser is being constructed, so transparent must be declared before
  // this line and has its final value after it.
  ArgParser parser("svg", WithoutNoBackground(args, transparent));
  parser.Value("output", "-o");
  DeclarePictureOptions(parser);
  parser.Flag("outline");
  parser.Flag("axis");
  DeclareStepsOption(parser);
  parser.Parse();
  parser.ExpectPositional(1, "one engraving file");
  const std::string& path = parser.Positional()[0];
  const auto output = parser.Get("output");
  if (!output) throw UsageError("'svg' needs -o OUT.svg");
  // Read after Parse, as ReadPictureOptions requires. Outline and axis are not shared options, so
  // the next two lines fill them in.
  exporting::FrameOptions frame{.Picture = ReadPictureOptions(parser), .Transparent = transparent};
  frame.Picture.Outline = parser.Has("outline");
  frame.Picture.Axis = parser.Has("axis");
  const std::optional<long> steps = ReadStepsOption(parser);

  std::unique_ptr<engraving::TEngrave> engraving;
  std::unique_ptr<engraving::TFilm> film;
  {
    // The input lives for this block only. The outputs are checked before the load, and the
    // engraving and film outlive the file.
    InputFile input(path);
    CheckOutputs({*output}, {&input});
    engraving::LoadEngraving(input.Stream(), engraving, film, path);
  }
  PlaySteps(film.get(), steps, path);

  // The whole document is made before WriteOutput is entered, so an exception while it is drawn
  // comes before anything is written.
  WriteOutput(*output, exporting::SvgOfModel(*engraving, frame, *output));
  return 0;
}

// The help promises none as a background, which holds because WithoutNoBackground takes it out
// before the shared options, which know colours only, see it.
const RegisterCommand registration({
    "svg",
    "write an engraving file as an SVG document",
    "Usage: engrave svg FILE.enr -o OUT.svg [OPTIONS]\n"
    "\n"
    "Writes what engrave render paints as vector shapes: each fat curve at each shading layer\n"
    "is one filled path, the exact union of its discs, with smooth stretches as arcs and\n"
    "cubic curves within 0.05 pixel of it; the control marks, outline and axis are strokes one\n"
    "pixel wide. Sizes are in pixels, model y points up, and model y = 0 is the bottom edge.\n"
    "\n"
    "Options:\n"
    "  -o, --output OUT.svg  the document to write (required), or - for standard output\n"
    "  --size WxH            document size in pixels (default 816x490)\n"
    "  --scale S             zoom of the figure (default 1; the control marks keep their size)\n"
    "  --layers N            shading layers, 1 for flat colour (default 1, at most 1000)\n"
    "  --marks               draw the control discs and the control polygons\n"
    "  --outline             draw the boundary lines and end arcs of every curve\n"
    "  --axis                draw the line through the centres of every curve\n"
    "  --steps K             for a file with key frames: start its film and play K steps\n"
    "                        before drawing\n"
    "  --background RRGGBB   colour under the drawing (default ffffff), or none for a\n"
    "                        transparent document\n",
    Svg,
});

}  // namespace

}  // namespace engrave
