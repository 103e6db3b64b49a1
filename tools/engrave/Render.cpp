// engrave render: an engraving file painted into a PNG picture, as the window paints it.
#include <cstdint>
#include <iostream>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "Command.h"
#include "Files.h"
#include "PictureOptions.h"
#include "canvas/Bitmap.h"
#include "canvas/BitmapFile.h"
#include "canvas/TraceCanvas.h"
#include "lib/Animator.h"
#include "lib/InpOutp.h"

namespace engrave {

namespace {

// Curves times layers from which a paint shows a progress bar: fewer take well under a second.
constexpr std::size_t LongPaint = 100000;

// The order of work is options, loading, playing, painting, writing. Usage errors therefore come
// before the file is opened, and neither output file is written until the painting is done.
int Render(const std::vector<std::string>& args) {
  ArgParser parser("render", args);
  parser.Value("output", "-o");
  DeclarePictureOptions(parser);
  parser.Flag("outline");
  parser.Flag("axis");
  DeclareStepsOption(parser);
  parser.Value("trace");
  parser.Flag("antialias");
  parser.Parse();
  parser.ExpectPositional(1, "one engraving file");
  const std::string& path = parser.Positional()[0];
  const auto output = parser.Get("output");
  if (!output) throw UsageError("'render' needs -o OUT.png");
  PictureOptions picture = ReadPictureOptions(parser);
  // ReadPictureOptions returns a fresh PictureOptions without looking at --outline and --axis,
  // which are not among the shared options, so these two are set after it.
  picture.Outline = parser.Has("outline");
  picture.Axis = parser.Has("axis");
  const std::optional<long> steps = ReadStepsOption(parser);
  const auto tracePath = parser.Get("trace");

  // Declared outside the block below because they outlive the input file, which is released once
  // loading is done. The film is declared second and so is destroyed before the engraving.
  std::unique_ptr<engraving::TEngrave> engraving;
  std::unique_ptr<engraving::TFilm> film;
  {
    InputFile input(path);
    CheckOutputs({*output, tracePath.value_or("")}, {&input});
    engraving::LoadEngraving(input.Stream(), engraving, film, path);
  }
  // Has to come before PaintModel, which paints the engraving as the played steps have left it.
  PlaySteps(film.get(), steps, path);

  canvas::Bitmap bitmap(picture.Width, picture.Height, picture.Background);
  const std::unique_ptr<canvas::Canvas> surface =
      exporting::FrameCanvas(bitmap, parser.Has("antialias"));
  const bool traceToStdout = tracePath && *tracePath == "-";
  // Built in either case, but it receives drawing calls only when --trace is given; otherwise
  // PaintModel draws on the surface directly. For standard output it gets the stream, and for a
  // file its text is taken from Text() after painting.
  canvas::TraceCanvas trace(surface.get(), traceToStdout ? &std::cout : nullptr);
  {
    std::unique_ptr<Progress> progress;
    const exporting::Progress report{.Report = [&](std::int64_t done, std::int64_t total) {
      // The bar is made at the first report of a long paint: 100 curves at 1000 layers reach
      // 100000 and show it, 99 curves do not. It lives in this block, so it is gone before the
      // outputs are written.
      if (std::size_t(total) < LongPaint) return;
      if (!progress) progress = std::make_unique<Progress>("painting", std::size_t(total));
      progress->Update(std::size_t(done));
    }};
    exporting::PaintModel(*engraving, picture,
                          tracePath ? static_cast<canvas::Canvas&>(trace) : *surface, report);
  }

  // A trace that did not reach standard output fails the run before anything is written.
  if (traceToStdout) FlushStandardOutput();
  const std::vector<std::uint8_t> png = canvas::EncodePng(bitmap);
  // PNG data holds zero bytes, so the view is given its size explicitly. It points into png, which
  // must stay alive until the call returns. The picture goes out before the trace file, so an
  // exception here leaves the trace file unwritten.
  WriteOutput(*output, std::string_view(reinterpret_cast<const char*>(png.data()), png.size()));
  if (tracePath && !traceToStdout) WriteOutput(*tracePath, trace.Text());
  return 0;
}

// The size, scale and layer defaults are plain text here, while the code takes them from
// PictureOptions; a change there has to be repeated in this help, and in that of svg and web.
const RegisterCommand registration({
    "render",
    "paint an engraving file into a PNG picture",
    "Usage: engrave render FILE.enr -o OUT.png [OPTIONS]\n"
    "\n"
    "Paints every fat curve of FILE.enr as the demonstration window does: the shaded layers,\n"
    "then the control discs and polygons, then the outline and axis when asked for. Model y\n"
    "points up, and model y = 0 is the row just below the picture.\n"
    "\n"
    "Options:\n"
    "  -o, --output OUT.png  the picture to write (required), or - for standard output\n"
    "  --size WxH            picture size in pixels (default 816x490)\n"
    "  --scale S             zoom of the figure (default 1; the control marks keep their size)\n"
    "  --layers N            shading layers, 1 for flat colour (default 1, at most 1000)\n"
    "  --marks               draw the control discs and the control polygons\n"
    "  --outline             draw the boundary lines and end arcs of every curve\n"
    "  --axis                draw the line through the centres of every curve\n"
    "  --steps K             for a file with key frames: start its film and play K steps\n"
    "                        before painting\n"
    "  --background RRGGBB   colour of the picture before painting (default ffffff)\n"
    "  --antialias           smooth edges: each curve at each layer is painted once with\n"
    "                        its exact coverage of every pixel (default: the window's\n"
    "                        aliased pixels)\n"
    "  --trace FILE          also write every drawing call as a line of text to FILE, or to\n"
    "                        standard output when FILE is -; with --antialias the calls are\n"
    "                        the unrounded ones\n",
    Render,
});

}  // namespace

}  // namespace engrave
