// engrave morph: a film that turns one engraving into another.
#include <sstream>
#include <string>
#include <vector>

#include "Command.h"
#include "lib/InpOutp.h"
#include "lib/Morph.h"

namespace engrave {

namespace {

// The arguments are settled before a file is opened, and the film is made and encoded in memory
// before the single WriteOutput, so an exception in reading, matching or encoding comes before the
// output is written.
int Morph(const std::vector<std::string>& args) {
  ArgParser parser("morph", args);
  parser.Value("output", "-o");
  parser.Value("steps");
  parser.Flag("no-loop");
  parser.Parse();
  parser.ExpectPositional(2, "two engraving files, A and B");
  const auto output = parser.Get("output");
  if (!output) throw UsageError("'morph' needs -o OUT.enr");
  engraving::MorphOptions options;
  // The bounds are the whole range of std::uint16_t, so the cast loses nothing: 65536 is out of
  // range instead of wrapping to 0. Without --steps the value that MorphOptions starts with stays.
  options.Steps = std::uint16_t(parser.GetInt("steps", options.Steps, 0, 65535));
  options.Loop = !parser.Has("no-loop");
  const std::string& pathA = parser.Positional()[0];
  const std::string& pathB = parser.Positional()[1];

  InputFile inputA(pathA), inputB(pathB);
  // Runs while both inputs are open but before either is read, so a refused output costs no work.
  CheckOutputs({*output}, {&inputA, &inputB});
  const engraving::EngravingRecords a = engraving::ReadEngravingRecords(inputA.Stream(), pathA);
  const engraving::EngravingRecords b = engraving::ReadEngravingRecords(inputB.Stream(), pathB);
  // The order matters: a is the figure the film starts from and b the one it turns into, and the
  // two paths follow in the same order.
  const engraving::EngravingRecords film = engraving::MorphFilm(a, b, options, pathA, pathB);
  std::ostringstream bytes;
  engraving::WriteEngravingRecords(bytes, film, *output);
  WriteOutput(*output, bytes.str());
  return 0;
}

// The default of 30 steps is plain text here, while the code takes it from MorphOptions, and the
// range repeats the bounds of the GetInt call; change them together.
const RegisterCommand registration({
    "morph",
    "make a film that turns one engraving into another",
    "Usage: engrave morph A.enr B.enr -o OUT.enr [--steps N] [--no-loop]\n"
    "\n"
    "Writes OUT.enr, a film of key frames A, B, A (A, B with --no-loop; playback runs\n"
    "from the last key frame back to the first either way, so the film loops smoothly).\n"
    "Each figure is its file's circles; key frames already in A.enr or B.enr are not used.\n"
    "\n"
    "With the same number of circles, circle i of A goes to circle i of B, and OUT.enr has\n"
    "A's curves. With different numbers, both figures' bounding boxes are stretched to a\n"
    "unit square and each circle is matched to the nearest circle of the other figure by\n"
    "centre. OUT.enr then holds A's circles and curves and B's: at A, each of B's circles\n"
    "sits on its match in A with radius zero; at B, each of A's circles sits on its match\n"
    "in B with radius zero. A's figure flows into B's place and shrinks away while B's\n"
    "grows out of it. The two together may hold at most 65535 circles.\n"
    "\n"
    "Options:\n"
    "  -o, --output OUT.enr  the engraving file to write (required), or - for standard output\n"
    "  --steps N             in-between steps of each key frame, 0 to 65535 (default 30,\n"
    "                        a second and a half at the demonstration's 50 ms timer)\n"
    "  --no-loop             key frames A, B instead of A, B, A\n",
    Morph,
});

}  // namespace

}  // namespace engrave
