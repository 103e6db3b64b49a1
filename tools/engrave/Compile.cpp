// engrave compile: JSON text, as decompile writes it, back into an engraving file.
#include <cstdint>
#include <sstream>
#include <string_view>

#include "Command.h"
#include "lib/EnrJson.h"

namespace engrave {

namespace {

// Larger JSON texts are refused unread. Decompiling a file with the largest pool and curve
// counts gives about 8 MB, and 64 MiB holds films of a million changes besides; the parsed
// document takes about ten times the text's size, so compile stays within about 700 MB.
constexpr std::uint64_t MaxJsonBytes = std::uint64_t{1} << 26;

int Compile(const std::vector<std::string>& args) {
  ArgParser parser("compile", args);
  parser.Value("output", "-o");
  parser.Parse();
  parser.ExpectPositional(1, "one JSON file");
  const auto output = parser.Get("output");
  if (!output) throw UsageError("'compile' needs -o OUT.enr");
  const std::string& path = parser.Positional()[0];

  InputFile input(path);
  CheckOutputs({*output}, {&input});
  const std::vector<std::uint8_t> text = input.ReadAll(MaxJsonBytes, "JSON");
  const engraving::EngravingRecords records = engraving::RecordsFromJson(
      std::string_view(reinterpret_cast<const char*>(text.data()), text.size()), path);
  // The whole file is made in memory first, so that an error leaves no output at all.
  std::ostringstream bytes;
  engraving::WriteEngravingRecords(bytes, records, path);
  WriteOutput(*output, bytes.str());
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
    "  -o, --output OUT.enr  the engraving file to write (required), or - for standard output\n"
    "\n"
    "IN.json may be at most " +
        std::to_string(MaxJsonBytes) + " bytes.\n",
    Compile,
});

}  // namespace

}  // namespace engrave
