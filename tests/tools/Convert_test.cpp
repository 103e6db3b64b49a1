// engrave decompile and engrave compile, run as programs: byte-exact round trips, and JSON
// that must be refused without writing anything.
#include <gtest/gtest.h>

#include <bit>
#include <filesystem>
#include <string>

#include "tests/support/EngraveRun.h"
#include "tests/support/EnrBuilder.h"
#include "tests/support/RandomRecords.h"

namespace engraving::testing {
namespace {

// Builds engravings and JSON in memory, runs the real program on them and compares exit status,
// messages and output bytes. The accepting tests mostly go through RoundTrip, which leads from
// in.enr by way of in.json to out.enr; the refusing tests pass faulty JSON or arguments and then
// check what is in the folder. Special floats are made from bit patterns and compared as bytes,
// because a NaN never equals itself and 0.0 equals -0.0. File names are fixed, so a later run
// within a test can find what an earlier one left.
float Bits(std::uint32_t bits) { return std::bit_cast<float>(bits); }

class ConvertTest : public EngraveTest {
 protected:
  // Decompiles Input and compiles the text again; returns the compiled bytes.
  std::string RoundTrip(const std::string& input) {
    Put("in.enr", input);
    const RunResult decompiled = Engrave({"decompile", "in.enr", "-o", "in.json"});
    // EXPECT, not ASSERT: GoogleTest's ASSERT macros return without a value, which does not
    // compile in a function returning a string. After a failure here the compile still runs.
    EXPECT_EQ(decompiled.Status, 0) << decompiled.Err;
    const RunResult compiled = Engrave({"compile", "in.json", "-o", "out.enr"});
    // Needed when a test calls RoundTrip more than once: a failed compile leaves an existing
    // out.enr alone, so the preceding call's bytes could still compare equal.
    EXPECT_EQ(compiled.Status, 0) << compiled.Err;
    EXPECT_EQ(compiled.Out + compiled.Err, "");
    return ReadBytes(Path("out.enr"));
  }
};

TEST_F(ConvertTest, RoundTripsEveryKindOfRealAndDropsReservedAndTrailingBytes) {
  // IEEE 754 edge patterns: both zeros, the smallest and largest subnormals, the smallest normal,
  // the largest finite values, infinities, and NaNs with differing signs and payloads. Ordinary
  // values such as 0x3DCCCCCD, the f32 nearest 0.1, end the list.
  const std::uint32_t reals[] = {
      0x00000000, 0x80000000, 0x00000001, 0x007FFFFF, 0x807FFFFF, 0x00800000,
      0x7F7FFFFF, 0xFF7FFFFF, 0x7F800000, 0xFF800000, 0x7FC00000, 0xFFC00000,
      0x7FC00001, 0x7F800001, 0xFFFFFFFF, 0x3DCCCCCD, 0x3EAAAAAB, 0x4B800001,
  };
  constexpr std::uint16_t N = std::size(reals);
  // Written with the reserved fields set, then as the compiler must write it: zeros there.
  auto build = [&](std::uint16_t reserved) {
    EnrBuilder b;
    // These counts must match the calls below: 18 circles, one 2-disc curve, two 3-disc curves and
    // two key frames.
    b.Header(N, 1, 2, 2);
    // Neighbouring reals, wrapping at the end, put every pattern once in x, once in y and once in
    // r. For i = 17 they are reals[17], reals[0] and reals[1].
    for (std::uint16_t i = 0; i < N; ++i)
      b.Circle(Bits(reals[i]), Bits(reals[(i + 1) % N]), Bits(reals[(i + 2) % N]));
    // Two colours have the top bit set and would turn negative in a signed 32-bit integer. The
    // discs include the first and last valid index, 0 and 17.
    b.Curve2(0xFFFFFFFF, 0, N - 1)
        .Curve3(0x80000000, 1, 2, 3, reserved)
        .Curve3(7, 3, 2, 1, reserved);
    // The number of changes comes first, then the steps; 65535 is the largest step count compile
    // accepts.
    b.Frame(N, 65535);
    // The circles run backwards from 17 to 0, so a converter that sorted the changes would break
    // the round trip.
    for (std::uint16_t i = 0; i < N; ++i)
      b.Change(N - 1 - i, Bits(reals[(i + 3) % N]), Bits(reals[(i + 4) % N]),
               Bits(reals[(i + 5) % N]), reserved);
    // A key frame with no changes and no steps must survive as a record of its own.
    b.Frame(0, 0);
    return b.Bytes;
  };
  const std::string clean = build(0);
  EXPECT_EQ(RoundTrip(clean), clean);
  // The JSON has no key for the reserved fields, so 0xBEEF is lost on the way and the result is
  // compared with the zeroed file, not with the input.
  EXPECT_EQ(RoundTrip(build(0xBEEF)), clean);
  EXPECT_EQ(RoundTrip(clean + "trailing"), clean);
}

TEST_F(ConvertTest, RoundTripsFilesWithoutCurvesOrFrames) {
  // The last file has key frames but no circles, which is valid because neither frame changes one.
  for (const std::string& bytes : {EnrBuilder().Header(0, 0, 0, 0).Bytes,
                                   EnrBuilder().Header(1, 0, 0, 0).Circle(1, 2, 3).Bytes,
                                   EnrBuilder().Header(0, 0, 0, 2).Frame(0, 1).Frame(0, 2).Bytes}) {
    // The bytes are binary; PrintToString escapes them so that a failure stays readable.
    SCOPED_TRACE(::testing::PrintToString(bytes));
    EXPECT_EQ(RoundTrip(bytes), bytes);
  }
}

TEST_F(ConvertTest, RoundTripsRandomFiles) {
  // Each seed starts the program twice, 40 runs in all; EnrJson_test.cpp converts 500 seeds
  // in-process.
  for (std::uint32_t seed = 1; seed <= 20; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    const std::string bytes = FileBytes(RandomRecords(seed));
    EXPECT_EQ(RoundTrip(bytes), bytes);
  }
}

TEST_F(ConvertTest, DecompileWritesOneRecordPerLineToStandardOutput) {
  // The + applies to the Bytes of the finished chain, so "xy" lands after the last record the
  // header counts.
  Put("small.enr", EnrBuilder()
                           .Header(2, 1, 0, 1)
                           .Circle(1.5f, -0.0f, 2)
                           .Circle(Bits(0x7FC00000), Bits(0xFF800000), 1e-45f)
                           .Curve2(255, 0, 1)
                           .Frame(1, 10)
                           .Change(1, 0.1f, 3, 4)
                           .Bytes +
                       "xy");
  const RunResult r = Engrave({"decompile", "small.enr"});
  EXPECT_EQ(r.Status, 0);
  // Comparing the whole text also fixes layout, key order and the final newline. Whole reals keep
  // a point, so 2 becomes 2.0, and NaN and infinity become strings because JSON has no numbers for
  // them.
  EXPECT_EQ(r.Out,
            "{\n"
            "  \"circles\": [\n"
            "    {\"x\": 1.5, \"y\": -0.0, \"r\": 2.0},\n"
            "    {\"x\": \"nan\", \"y\": \"-inf\", \"r\": 1e-45}\n"
            "  ],\n"
            "  \"curves\": [\n"
            "    {\"color\": 255, \"discs\": [0, 1]}\n"
            "  ],\n"
            "  \"frames\": [\n"
            "    {\"steps\": 10, \"changes\": [\n"
            "      {\"circle\": 1, \"x\": 0.1, \"y\": 3.0, \"r\": 4.0}\n"
            "    ]}\n"
            "  ]\n"
            "}\n");
  // The note goes to standard error, so standard output stays valid JSON and the status stays 0.
  EXPECT_EQ(r.Err,
            "engrave decompile: small.enr: 2 trailing bytes not read; the JSON leaves them out\n");
}

// A document with `circles` circles and the given curve and frame lists.
std::string Doc(int circles, const std::string& curves = "", const std::string& frames = "") {
  // The circle count sets the valid indices, 0 to 11 for 12 circles. Curves and frames are pasted
  // in as given, so callers supply the commas between items.
  std::string list;
  for (int i = 0; i < circles; ++i)
    list += std::string(i ? ", " : "") + "{\"x\": 0, \"y\": 0, \"r\": 1}";
  return "{\"circles\": [" + list + "], \"curves\": [" + curves + "], \"frames\": [" + frames +
         "]}";
}

// The argument is pasted in as JSON text, so a string value must bring its own quotes. The rest of
// the document is valid, which leaves x as the only fault.
std::string Circle(const std::string& x) {
  return "{\"circles\": [{\"x\": " + x + ", \"y\": 0, \"r\": 1}], \"curves\": [], \"frames\": []}";
}

TEST_F(ConvertTest, CompileRefusesBadJsonAndWritesNothing) {
  // Valid curves that move the faulty one to a later index: c2, c2 and c3 in front make it
  // curves[3]. Naming a disc twice, as c3 does, is allowed.
  const std::string c2 = "{\"color\": 1, \"discs\": [0, 1]}";
  const std::string c3 = "{\"color\": 1, \"discs\": [0, 1, 1]}";
  // Several values lie just past a limit, such as 65536, 4294967296 and 3.4028236e38. Columns
  // count from 1: Doc(0) is 43 characters long and a space follows, so the stray bracket is at
  // column 45.
  const struct {
    std::string Json, Message;
  } cases[] = {
      {"", "invalid JSON: parse error at line 1, column 1"},
      {"{\n  \"circles\": [\n    {\"x\": 1,, \"y\": 2}\n",
       "invalid JSON: parse error at line 3, column 13"},
      {Doc(0) + " []",
       "invalid JSON: parse error at line 1, column 45: syntax error while parsing value - "
       "unexpected '['; expected end of input"},
      {"{\"circles\": [{\"x\": \"\xff\"}]}", "invalid JSON: parse error"},
      {"[1e400]", "invalid JSON: number overflow parsing '1e400'"},
      {"[]",
       "top level: expected an engraving (an object with the keys circles, curves, frames), "
       "found an array"},
      {"{\"circles\": [], \"curves\": []}", "top level: missing key \"frames\""},
      {"{\"circles\": [], \"curves\": [], \"frames\": [], \"film\": 1}",
       "top level: unknown key \"film\""},
      {"{\"circles\": [], \"curves\": [], \"frames\": [], \"curves\": []}",
       "top level: key \"curves\" appears twice"},
      {"{\"circles\": {}, \"curves\": [], \"frames\": []}",
       "circles: expected an array, found an object"},
      {"{\"circles\": [{\"x\": 0, \"y\": 0, \"x\": 0}], \"curves\": [], \"frames\": []}",
       "circles[0]: key \"x\" appears twice"},
      {"{\"circles\": [{\"x\": 0, \"y\": 0, \"r\": 1}, {\"x\": 0, \"y\": 0}], \"curves\": [], "
       "\"frames\": []}",
       "circles[1]: missing key \"r\""},
      {"{\"circles\": [{\"x\": 0, \"y\": 0, \"R\": 1}], \"curves\": [], \"frames\": []}",
       "circles[0]: unknown key \"R\"; a circle has the keys x, y, r"},
      {"{\"circles\": [7], \"curves\": [], \"frames\": []}", "circles[0]: expected a circle"},
      {Circle("\"abc\""),
       "circles[0].x: expected a real number, \"inf\", \"-inf\", \"nan\" or "
       "\"-nan\", found the string \"abc\""},
      {Circle("\"NaN\""), "circles[0].x: expected a real number"},
      {Circle("true"), "circles[0].x: expected a real number, found a boolean"},
      {Circle("null"), "circles[0].x: expected a real number, found null"},
      {Circle("[1]"), "circles[0].x: expected a real number, found an array"},
      {Circle("1e39"), "circles[0].x: 1e+39 is beyond the f32 range"},
      {Circle("-3.5e38"), "circles[0].x: -3.5e+38 is beyond the f32 range"},
      {Circle("3.4028236e38"), "circles[0].x: 3.4028236e+38 is beyond the f32 range"},
      {Circle("{\"f32bits\": 4294967296}"),
       "circles[0].x.f32bits: 4294967296 is out of range (0 to 4294967295)"},
      {Circle("{\"f32bits\": -1}"), "circles[0].x.f32bits: -1 is out of range"},
      {Circle("{\"f32bits\": 1.0}"), "circles[0].x.f32bits: expected a whole number"},
      {Circle("{\"f32bits\": 0, \"x\": 1}"), "circles[0].x: unknown key \"x\""},
      {Doc(2, "{\"color\": -1, \"discs\": [0, 1]}"),
       "curves[0].color: -1 is out of range (0 to 4294967295)"},
      {Doc(2, "{\"color\": 4294967296, \"discs\": [0, 1]}"),
       "curves[0].color: 4294967296 is out of range"},
      {Doc(2, "{\"color\": 1.5, \"discs\": [0, 1]}"),
       "curves[0].color: expected a whole number from 0 to 4294967295, found a real number"},
      {Doc(2, "{\"color\": \"red\", \"discs\": [0, 1]}"),
       "curves[0].color: expected a whole number"},
      {Doc(2, "{\"discs\": [0, 1]}"), "curves[0]: missing key \"color\""},
      {Doc(12, c2 + "," + c2 + "," + c3 + ", {\"color\": 1, \"discs\": [0, 70, 1]}"),
       "curves[3].discs[1]: circle 70 out of range (12 circles)"},
      {Doc(1, "{\"color\": 1, \"discs\": [0, 1]}"),
       "curves[0].discs[1]: circle 1 out of range (1 circle)"},
      {Doc(2, "{\"color\": 1, \"discs\": [0, -1]}"), "curves[0].discs[1]: circle -1 out of range"},
      {Doc(2, "{\"color\": 1, \"discs\": [0, 65536]}"),
       "curves[0].discs[1]: circle 65536 out of range"},
      {Doc(2, "{\"color\": 1, \"discs\": [0, 1.0]}"),
       "curves[0].discs[1]: expected a circle index"},
      {Doc(2, "{\"color\": 1, \"discs\": 0}"),
       "curves[0].discs: expected an array, found a whole number"},
      {Doc(2, "{\"color\": 1, \"discs\": [0]}"), "curves[0].discs: 1 disc; a curve has 2 or 3"},
      {Doc(2, "{\"color\": 1, \"discs\": [0, 1, 0, 1]}"),
       "curves[0].discs: 4 discs; a curve has 2 or 3"},
      {Doc(2, c2 + "," + c3 + "," + c3 + "," + c2),
       "curves[3]: a 2-disc curve after the 3-disc curve curves[1]; the file stores every 2-disc "
       "curve first"},
      {Doc(2, "", "{\"steps\": 65536, \"changes\": []}"),
       "frames[0].steps: 65536 is out of range (0 to 65535)"},
      {Doc(2, "", "{\"changes\": []}"), "frames[0]: missing key \"steps\""},
      {Doc(2, "", "{\"steps\": 1, \"changes\": [{\"circle\": 2, \"x\": 0, \"y\": 0, \"r\": 0}]}"),
       "frames[0].changes[0].circle: circle 2 out of range (2 circles)"},
      {Doc(2, "",
           "{\"steps\": 1, \"changes\": []}, {\"steps\": 1, \"changes\": [{\"circle\": 0, \"x\": "
           "0, \"r\": 0}]}"),
       "frames[1].changes[0]: missing key \"y\""},
      {Doc(2, "",
           "{\"steps\": 1, \"changes\": [{\"circle\": 0, \"x\": 0, \"y\": 1e50, \"r\": 0}]}"),
       "frames[0].changes[0].y: 1e+50 is beyond the f32 range"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Json);
    Put("bad.json", c.Json);
    const RunResult r = Engrave({"compile", "bad.json", "-o", "out.enr"});
    EXPECT_EQ(r.Status, 1);
    // Searching backwards from position 0 can match only at position 0, so this tests how the
    // error starts. A Message may therefore stop before the full text does.
    EXPECT_EQ(r.Err.rfind("engrave compile: bad.json: " + c.Message, 0), 0u) << r.Err;
    EXPECT_EQ(r.Out, "");
    // Nothing is deleted between cases, so one wrongly written file also fails the cases after it;
    // the first failure is the one to look at.
    EXPECT_FALSE(std::filesystem::exists(Path("out.enr")));
    EXPECT_FALSE(std::filesystem::exists(Path("out.enr.part")));
  }
}

TEST_F(ConvertTest, FailedCompileLeavesAnExistingOutputAlone) {
  Put("out.enr", "old contents");
  // With one circle the only valid index is 0, so disc 5 is refused.
  Put("bad.json", Doc(1, "{\"color\": 1, \"discs\": [0, 5]}"));
  EXPECT_EQ(Engrave({"compile", "bad.json", "-o", "out.enr"}).Status, 1);
  // If compile emptied the output before it had checked the document, this would read back empty.
  EXPECT_EQ(ReadBytes(Path("out.enr")), "old contents");
}

TEST_F(ConvertTest, MissingFilesAndArgumentsAreErrors) {
  // No file named here exists. The compile case without -o still expects the complaint about -o,
  // so the arguments are checked before the input is opened.
  const struct {
    std::vector<std::string> Args;
    std::string Message;
  } cases[] = {
      {{"compile", "absent.json", "-o", "out.enr"},
       "engrave compile: Cannot open file absent.json\n"},
      {{"decompile", "absent.enr"}, "engrave decompile: Cannot open file absent.enr\n"},
      {{"compile", "absent.json"}, "engrave compile: 'compile' needs -o OUT.enr\n"},
      {{"decompile"}, "engrave decompile: 'decompile' needs one engraving file\n"},
      {{"decompile", "a.enr", "b.enr"},
       "engrave decompile: 'decompile' takes one engraving file, not also 'b.enr'\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Message);
    const RunResult r = Engrave(c.Args);
    EXPECT_EQ(r.Status, 1);
    // More text may follow the message, but its closing newline fixes where the first line ends.
    // If Err is shorter, substr returns what there is and the failure shows it.
    EXPECT_EQ(r.Err.substr(0, c.Message.size()), c.Message);
    EXPECT_FALSE(std::filesystem::exists(Path("out.enr")));
  }
}

}  // namespace
}  // namespace engraving::testing
