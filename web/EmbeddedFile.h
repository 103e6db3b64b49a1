// EmbeddedFile: the player's reader of an engraving file held in memory. It makes the records
// that BuildEngraving takes without iostreams or exceptions, which would more than double the
// size of the compiled player, and says what is wrong with a file the loader would refuse:
// one that ends inside a record or names a circle the file does not have. It reads exactly
// what ReadEngravingRecords reads and refuses what it refuses (the tests compare the two).
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "lib/InpOutp.h"

namespace web {

// The records of `bytes`, or an empty Error (then Records is complete) and a message naming
// `name`, the record and the byte where something is wrong.
struct ReadResult {
  engraving::EngravingRecords Records;
  std::string Error;
};
ReadResult ReadEmbeddedFile(std::span<const std::uint8_t> bytes, const std::string& name);

}  // namespace web
