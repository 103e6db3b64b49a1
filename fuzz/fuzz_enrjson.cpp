// Feeds arbitrary text to the JSON-to-records reader. Whatever it accepts must be writable,
// and must come back the same through the file and the JSON text the decompiler writes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <string_view>

#include "lib/EnrJson.h"
#include "lib/InpOutp.h"

namespace {

std::string FileBytes(const engraving::EngravingRecords& records) {
  std::ostringstream out;
  engraving::WriteEngravingRecords(out, records, "fuzz.json");
  return std::move(out).str();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  engraving::EngravingRecords records;
  try {
    records = engraving::RecordsFromJson(text, "fuzz.json");
  } catch (const engraving::EnrJsonError&) {
    return 0;
  }
  // Accepted records fit the format, so neither writing nor reading back may fail.
  const std::string bytes = FileBytes(records);
  std::istringstream in(bytes);
  const engraving::EngravingRecords read = engraving::ReadEngravingRecords(in, "fuzz.enr");
  const std::string json = engraving::RecordsToJson(read);
  if (FileBytes(engraving::RecordsFromJson(json, "decompiled.json")) != bytes) std::abort();
  return 0;
}
