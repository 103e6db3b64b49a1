// engrave compile: JSON text, as decompile writes it, back into an engraving file.
#include <sstream>

#include "Command.h"
#include "lib/EnrJson.h"

namespace engrave {

namespace {

int Compile(const std::vector<std::string>& args) {
  ArgParser parser("compile", args);
  parser.Value("output", "-o");
  parser.Parse();
  parser.ExpectPositional(1, "one JSON file");
  const auto output = parser.Get("output");
  if (!output) throw UsageError("'compile' needs -o OUT.enr");
  const std::string& path = parser.Positional()[0];

  const engraving::EngravingRecords records = engraving::RecordsFromJson(ReadFileBytes(path), path);
  // The whole file is made in memory first, so that an error leaves no output at all.
  std::ostringstream bytes;
  engraving::WriteEngravingRecords(bytes, records, path);
  WriteFileBytes(*output, bytes.str());
  return 0;
}

const RegisterCommand registration({
    "compile",
    "make an engraving file from JSON text",
    "Usage: engrave compile IN.json -o OUT.enr\n"
    "\n"
    "Makes OUT.enr from JSON text in the form 'engrave decompile' writes (see its --help):\n"
    "an object with exactly the keys \"circles\", \"curves\" and \"frames\". Reals may be any\n"
    "JSON number, rounded to the nearest 32-bit float (a number beyond the float range is an\n"
    "error; a bare -0 is the integer 0, write -0.0 for negative zero), or \"inf\", \"-inf\",\n"
    "\"nan\", \"-nan\" or {\"f32bits\": N} for the float with the bit pattern N. Colours are\n"
    "whole numbers up to 4294967295, steps up to 65535, and each circle index must name one of\n"
    "the circles. Every 2-disc curve must come before every 3-disc curve, as the file stores\n"
    "them. Reserved bytes are written as zero.\n"
    "\n"
    "On any error the message names IN.json and the place in it (e.g. curves[3].discs[1]),\n"
    "and OUT.enr is not written.\n"
    "\n"
    "Options:\n"
    "  -o, --output OUT.enr  the engraving file to write (required)\n",
    Compile,
});

}  // namespace

}  // namespace engrave
