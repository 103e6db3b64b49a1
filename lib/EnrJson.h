// EnrJson: an engraving file's records as JSON text and back, for `engrave decompile` and
// `engrave compile`.
//
// The text is one object {"circles": [...], "curves": [...], "frames": [...]} holding every
// record in file order, so that compiling decompiled text gives back the file's bytes (with
// reserved bytes zero and nothing after the last record).
//
// Reals are f32. A finite value is a JSON number written as the shortest decimal that reads
// back to the same f32, always with a '.' or an exponent, so negative zero is "-0.0" (a bare
// -0 is a JSON integer and reads as +0). Values JSON has no number for are strings: "inf",
// "-inf", "nan" (bits 0x7FC00000) and "-nan" (0xFFC00000); every other NaN is written as its
// bit pattern, {"f32bits": N}, which the reader accepts for any value. On reading, a number is
// rounded to the nearest f32 (one that underflows becomes a signed zero) and one beyond the
// f32 range is an error.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

#include "lib/InpOutp.h"

namespace engraving {

// A JSON text that is not valid JSON or does not describe an engraving file. The message is
// "SOURCE: PATH: what is wrong", PATH like curves[3].discs[1], or the parser's line and column.
class EnrJsonError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// One f32 as a JSON value: a number, one of the strings above, or an f32bits object.
std::string F32ToJson(float value);

// The whole file as JSON text: one circle, curve or change per line.
std::string RecordsToJson(const engraving::EngravingRecords& records);

// Parses and checks JSON text; every record fits the file format (counts, u16 and u32 fields,
// circle indexes, 2-disc curves before 3-disc ones). Raises EnrJsonError naming SourceName.
engraving::EngravingRecords RecordsFromJson(std::string_view text, const std::string& sourceName);

}  // namespace engraving
