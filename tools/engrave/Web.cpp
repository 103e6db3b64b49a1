// engrave web: one self-contained HTML page that plays an engraving's film with the renderer
// compiled to WebAssembly: the file's records and the player are both inside the page.
#include <stdexcept>
#include <string>
#include <vector>

#include "Command.h"
#include "Files.h"
#include "PictureOptions.h"
#include "export/Export.h"
#include "lib/InpOutp.h"

namespace engrave {

namespace {

// The demonstration's fastest animation timer.
constexpr long DefaultTickMs = 50;
// A minute per step; slower is surely a mistyped value.
constexpr long MaxTickMs = 60000;

// Unlike render and svg, this does not load an engraving or play steps: it reads the plain
// records, which go into the page for the player there to load.
int Web(const std::vector<std::string>& args) {
  ArgParser parser("web", args);
  parser.Value("output", "-o");
  DeclarePictureOptions(parser);
  parser.Value("tick");
  parser.Parse();
  parser.ExpectPositional(1, "one engraving file");
  const std::string& path = parser.Positional()[0];
  const auto output = parser.Get("output");
  if (!output) throw UsageError("'web' needs -o PAGE.html");
  // Outline and axis are not declared for this subcommand, so they keep the values PictureOptions
  // starts with.
  const PictureOptions picture = ReadPictureOptions(parser);
  const long tickMs = parser.GetInt("tick", DefaultTickMs, 1, MaxTickMs);
  // Asked after the options and before the file is opened, so a usage error is reported first and
  // a build without the player does not read the input.
  if (!exporting::WebPlayerAvailable())
    throw std::runtime_error(
        "this engrave was built without the web player: install emscripten (Debian's package "
        "'emscripten', or scripts/install-deps.sh test) and build engrave again");

  // Declared outside the block so that the records outlive the input file, which is released
  // before the page is written.
  engraving::EngravingRecords records;
  {
    InputFile input(path);
    CheckOutputs({*output}, {&input});
    records = engraving::ReadEngravingRecords(input.Stream(), path);
  }
  // The page writer gets the output name and does the writing itself, so there is no WriteOutput
  // here; CheckOutputs has to have run by this point.
  exporting::WriteWebPage(records, path, {.Picture = picture, .TickMs = tickMs}, *output);
  return 0;
}

// The default of 50 ms is plain text here and repeats DefaultTickMs, so the two must be changed
// together. The upper bound, MaxTickMs, is not mentioned in the help.
const RegisterCommand registration({
    "web",
    "make one HTML page that plays an engraving's film",
    "Usage: engrave web FILE.enr -o PAGE.html [OPTIONS]\n"
    "\n"
    "Writes one self-contained page: FILE.enr's records and the player (this program's own\n"
    "loader, playback and renderer compiled to WebAssembly) are inside it, so it needs no\n"
    "network and no other file. Opened in a browser it starts playing the film in a loop, with\n"
    "play/pause (also the space key), a scrubber over the loop, the number of layers, marks\n"
    "on/off, anti-aliased or aliased, and speed. A file without key frames shows its picture.\n"
    "\n"
    "Options:\n"
    "  -o, --output PAGE.html  the page to write (required), or - for standard output\n"
    "  --size WxH            picture size in pixels (default 816x490)\n"
    "  --scale S             zoom of the figure (default 1; the control marks keep their size)\n"
    "  --layers N            shading layers the page starts with (default 1, at most 1000)\n"
    "  --marks               start with the control discs and polygons drawn\n"
    "  --background RRGGBB   colour of the picture before painting (default ffffff)\n"
    "  --tick MS             time per step in milliseconds at speed 1 (default 50)\n",
    Web,
});

}  // namespace

}  // namespace engrave
