// engrave decompile: an engraving file as JSON text.
#include <iostream>

#include "Command.h"
#include "lib/EnrJson.h"

namespace engrave {

namespace {

// Turns the one engraving file named on the command line into JSON, and afterwards tells the user
// about any bytes that followed its last record. Failures leave as exceptions, so the only status
// returned here is 0.
int Decompile(const std::vector<std::string>& args) {
  ArgParser parser("decompile", args);
  parser.Value("output", "-o");
  parser.Parse();
  parser.ExpectPositional(1, "one engraving file");
  const std::string& path = parser.Positional()[0];

  InputFile input(path);
  const auto output = parser.Get("output");
  // Comes before the reading and the writing, so that an exception raised here leaves nothing
  // written.
  CheckOutputs({output.value_or("")}, {&input});
  const engraving::EngravingRecords records = engraving::ReadEngravingRecords(input.Stream(), path);
  // Has to follow ReadEngravingRecords, which takes the records from the same input: what is
  // counted here is what that call left over.
  const InputFile::Rest rest = input.CountRest();
  WriteOutput(output.value_or("-"), engraving::RecordsToJson(records));
  // With More set, the count is only a lower bound, so a count of 1 then reads "more than 1
  // trailing bytes", in the plural.
  const bool one = rest.Bytes == 1 && !rest.More;
  // Leftover bytes are a notice, not a failure. It goes to standard error because standard output
  // may be carrying the JSON.
  if (rest.Bytes > 0)
    std::cerr << "engrave decompile: " << path << ": " << (rest.More ? "more than " : "")
              << rest.Bytes << (one ? " trailing byte" : " trailing bytes") << " not read; the JSON"
              << (one ? " leaves it out\n" : " leaves them out\n");
  return 0;
}

const RegisterCommand registration({
    "decompile",
    "write an engraving file as JSON text",
    "Usage: engrave decompile FILE.enr [-o OUT.json]\n"
    "\n"
    "Writes every record of FILE.enr as JSON, to standard output or to OUT.json:\n"
    "  {\"circles\": [{\"x\": X, \"y\": Y, \"r\": R}, ...],\n"
    "   \"curves\": [{\"color\": C, \"discs\": [I, J] or [I, J, K]}, ...],\n"
    "   \"frames\": [{\"steps\": S, \"changes\": [{\"circle\": I, \"x\": X, \"y\": Y, \"r\": R}, "
    "...]}, ...]}\n"
    "Curves are in file order (every 2-disc curve first); C is the 32-bit colour $00BBGGRR as\n"
    "an integer; I, J, K index the circles from 0.\n"
    "\n"
    "Each real is the shortest decimal that reads back to the same 32-bit float, always with\n"
    "a point or an exponent (negative zero is -0.0). Values JSON cannot hold as numbers are\n"
    "strings: \"inf\", \"-inf\", \"nan\" (bits 0x7FC00000) and \"-nan\" (0xFFC00000); any\n"
    "other NaN is its bit pattern as {\"f32bits\": N}. 'engrave compile' turns the text back\n"
    "into the same bytes, except that reserved bytes become zero and bytes after the last\n"
    "record (reported on standard error) are left out.\n"
    "\n"
    "Options:\n"
    "  -o, --output OUT.json  write to OUT.json instead of standard output (- is standard\n"
    "                        output too)\n",
    Decompile,
});

}  // namespace

}  // namespace engrave
