// The JSON form of engraving records, converted in-process: how reals are written and read,
// round trips and the format's count limits.
#include "lib/EnrJson.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <string>

#include "tests/support/RandomRecords.h"

namespace engraving::testing {
namespace {

using engraving::EngravingRecords;

std::string Document(const std::string& circles, const std::string& curves = "",
                     const std::string& frames = "") {
  return "{\"circles\": [" + circles + "], \"curves\": [" + curves + "], \"frames\": [" + frames +
         "]}";
}

// The bits of the f32 that JSON text Value reads as, as a circle's x.
std::uint32_t ReadBits(const std::string& value) {
  const EngravingRecords r =
      RecordsFromJson(Document("{\"x\": " + value + ", \"y\": 0, \"r\": 0}"), "real.json");
  return std::bit_cast<std::uint32_t>(r.Circles.at(0).X);
}

TEST(F32ToJson, WritesEachKindOfValue) {
  const struct {
    std::uint32_t Bits;
    const char* Text;
  } cases[] = {
      {0x3F800000, "1.0"},  // whole numbers keep a point so that they stay JSON reals
      {0x80000000, "-0.0"},
      {0x00000000, "0.0"},
      {0x3DCCCCCD, "0.1"},
      {0x4B800000, "16777216.0"},
      {0x501502F9, "1e+10"},
      {0x00000001, "1e-45"},
      {0x7F7FFFFF, "3.4028235e+38"},
      {0x7F800000, "\"inf\""},
      {0xFF800000, "\"-inf\""},
      {0x7FC00000, "\"nan\""},
      {0xFFC00000, "\"-nan\""},
      {0x7FC00001, "{\"f32bits\": 2143289345}"},
      {0x7F800001, "{\"f32bits\": 2139095041}"},
      {0xFFFFFFFF, "{\"f32bits\": 4294967295}"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Text);
    EXPECT_EQ(F32ToJson(std::bit_cast<float>(c.Bits)), c.Text);
    EXPECT_EQ(ReadBits(c.Text), c.Bits);
  }
}

TEST(RecordsFromJson, RoundsRealsToTheNearestF32) {
  const struct {
    const char* Text;
    std::uint32_t Bits;
  } cases[] = {
      {"1", 0x3F800000},
      {"-0", 0x00000000},  // a JSON integer: it has no negative zero
      {"-0.0", 0x80000000},
      {"-0e0", 0x80000000},
      {"0.1", 0x3DCCCCCD},
      {"0.10000000149011612", 0x3DCCCCCD},
      // Just above the midpoint between 1 and the next f32; through a double it would land on
      // the midpoint and round down to 1.
      {"1.0000000596046447753906250000001", 0x3F800001},
      {"1.000000059604644775390625", 0x3F800000},  // the midpoint itself: ties to even
      {"1e-50", 0x00000000},                       // underflow keeps the sign
      {"-1e-50", 0x80000000},
      {"7.1e-46", 0x00000001},  // above half the smallest denormal
      {"3.4028235e38", 0x7F7FFFFF},
      {"3.40282356e38", 0x7F7FFFFF},  // still below the point where f32 rounds to infinity
      {"-3.40282356e38", 0xFF7FFFFF},
      {"16777217", 0x4B800000},  // integers round too
      {"18446744073709551615", 0x5F800000},
      {"-9223372036854775808", 0xDF000000},
      {"{\"f32bits\": 1065353216}", 0x3F800000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Text);
    EXPECT_EQ(ReadBits(c.Text), c.Bits);
  }
}

TEST(RecordsFromJson, RoundTripsRandomRecordsByteForByte) {
  for (std::uint32_t seed = 1; seed <= 500; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    const EngravingRecords records = RandomRecords(seed);
    const std::string text = RecordsToJson(records);
    EXPECT_EQ(FileBytes(RecordsFromJson(text, "random.json")), FileBytes(records)) << text;
  }
}

std::string Repeat(const std::string& item, std::size_t n) {
  std::string out;
  for (std::size_t i = 0; i < n; ++i) out += (i ? "," : "") + item;
  return out;
}

TEST(RecordsFromJson, EnforcesTheFormatsCountLimits) {
  const std::string circle = "{\"x\": 0, \"y\": 0, \"r\": 1}";
  const std::string curve2 = "{\"color\": 0, \"discs\": [0, 0]}";
  const std::string curve3 = "{\"color\": 0, \"discs\": [0, 0, 0]}";
  const std::string frame = "{\"steps\": 0, \"changes\": []}";
  const std::string change = "{\"circle\": 0, \"x\": 0, \"y\": 0, \"r\": 0}";

  // Each kind of curve has a count of its own, so together they may pass 65535.
  const EngravingRecords most = RecordsFromJson(
      Document(
          Repeat(circle, 65535), Repeat(curve2, 65535) + "," + Repeat(curve3, 65535),
          Repeat(frame, 65534) + ",{\"steps\": 0, \"changes\": [" + Repeat(change, 65535) + "]}"),
      "most.json");
  EXPECT_EQ(most.Circles.size(), 65535u);
  EXPECT_EQ(most.Curves.size(), 2 * 65535u);
  EXPECT_EQ(most.Frames.back().Changes.size(), 65535u);

  const struct {
    std::string Text, Message;
  } cases[] = {
      {Document(Repeat(circle, 65536)),
       "many.json: circles: 65536 circles; the format holds at most 65535"},
      {Document(circle, Repeat(curve2, 65536)),
       "many.json: curves[65535]: more than 65535 curves of 2 discs"},
      {Document(circle, Repeat(curve3, 65536)),
       "many.json: curves[65535]: more than 65535 curves of 3 discs"},
      {Document(circle, "", Repeat(frame, 65536)),
       "many.json: frames: 65536 key frames; the format holds at most 65535"},
      {Document(circle, "", "{\"steps\": 0, \"changes\": [" + Repeat(change, 65536) + "]}"),
       "many.json: frames[0].changes: 65536 changes; the format holds at most 65535"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Message);
    try {
      RecordsFromJson(c.Text, "many.json");
      ADD_FAILURE() << "accepted";
    } catch (const EnrJsonError& e) {
      EXPECT_EQ(std::string(e.what()).rfind(c.Message, 0), 0u) << e.what();
    }
  }
}

}  // namespace
}  // namespace engraving::testing
