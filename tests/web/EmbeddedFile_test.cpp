// The player's reader of an embedded file against the library's ReadEngravingRecords, the
// reference: the same records from every file, and the same refusal, word for word, of every
// truncated file and every file with a byte changed.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <span>
#include <sstream>
#include <string>

#include "lib/InpOutp.h"
#include "tests/support/RandomRecords.h"
#include "web/EmbeddedFile.h"

namespace engraving::testing {
namespace {

// What the reference makes of the bytes: the records written back, or its message.
std::string Reference(const std::string& bytes) {
  std::istringstream in(bytes);
  try {
    return "records " + FileBytes(ReadEngravingRecords(in, "f.enr"));
  } catch (const EngravingFileError& error) {
    return std::string("error ") + error.what();
  }
}

std::string Embedded(const std::string& bytes) {
  const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
  const web::ReadResult result = web::ReadEmbeddedFile(std::span(data, bytes.size()), "f.enr");
  return result.Error.empty() ? "records " + FileBytes(result.Records) : "error " + result.Error;
}

TEST(EmbeddedFile, ReadsTheDemoFilesAsTheLoaderDoes) {
  for (const auto& entry : std::filesystem::directory_iterator(ENGRAVING_DEMO_DIR)) {
    if (entry.path().extension() != ".enr") continue;
    std::ifstream file(entry.path(), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(file)), {});
    const std::string embedded = Embedded(bytes);
    EXPECT_EQ(embedded.substr(0, 8), "records ") << entry.path() << ": " << embedded;
    EXPECT_EQ(embedded, Reference(bytes)) << entry.path();
  }
}

TEST(EmbeddedFile, AgreesWithTheLoaderOnSeededRandomFiles) {
  for (std::uint32_t seed = 1; seed <= 300; ++seed) {
    std::string bytes = FileBytes(RandomRecords(seed));
    bytes += "trailing bytes are not read";
    ASSERT_EQ(Embedded(bytes), Reference(bytes)) << "seed " << seed;
    // Every length short of the records: the file ends inside one of them.
    const std::size_t records = bytes.size() - 27;
    for (std::size_t n = 0; n < records; ++n)
      ASSERT_EQ(Embedded(bytes.substr(0, n)), Reference(bytes.substr(0, n)))
          << "seed " << seed << ", first " << n << " bytes";
    // One byte changed: counts and circle indexes go out of range, or nothing notices.
    std::mt19937 rng(seed);
    for (int k = 0; k < 20 && records > 0; ++k) {
      std::string changed = bytes;
      changed[rng() % records] = char(rng());
      ASSERT_EQ(Embedded(changed), Reference(changed)) << "seed " << seed << ", change " << k;
    }
  }
}

}  // namespace
}  // namespace engraving::testing
