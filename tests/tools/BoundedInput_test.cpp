// What engrave reads of outside input, and what its messages quote of it: endless inputs under
// a memory limit, files beyond the stated sizes, directories, huge numbers and plurals.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "canvas/BitmapFile.h"
#include "lib/InpOutp.h"
#include "tests/support/EngraveRun.h"
#include "tests/support/EnrBuilder.h"

namespace engraving::testing {
namespace {

namespace fs = std::filesystem;

// The limits the program states in its messages.
constexpr std::uint64_t CountedTrailingBytes = std::uint64_t{1} << 26;
// This is 67108864, a number the refusal test below also spells out in its expected message, so a
// new value has to be entered in both places.
constexpr std::uint64_t MaxJsonBytes = std::uint64_t{1} << 26;
// Twice MemoryLimit, and used only to size a sparse file in a test that runs without that limit.
// The expected message there holds the same number in digits, 1073741824.
constexpr std::uint64_t MaxPictureBytes = std::uint64_t{1} << 30;

// Far below what reading any of the endless inputs whole would take, and several times what
// the program needs for what it keeps.
constexpr std::uint64_t MemoryLimit = std::uint64_t{512} << 20;

// Adds nothing to the shared fixture; it only gives these tests a suite name of their own.
class BoundedInputTest : public EngraveTest {};

// Each command meets an input that never ends, so it can reach the expected status and text only
// by stopping on its own. Reading on would run into the memory limit instead.
TEST_F(BoundedInputTest, EndlessInputIsReadInBoundedPieces) {
  if (!fs::exists("/dev/zero")) GTEST_SKIP() << "this machine has no /dev/zero";
  RunOptions limited;
  limited.MemoryLimit = MemoryLimit;
  // The header of an empty engraving takes 8 bytes, so the size that info reports is 8 + 67108864
  // = 67108872, while this text counts the trailing bytes alone.
  const std::string more = "more than " + std::to_string(CountedTrailingBytes) + " trailing bytes";
  const struct {
    std::vector<std::string> Args;
    int Status;
    std::string Out, Err;  // expected to be found in standard output and error
  } cases[] = {
      // Zeros make the header of an empty engraving, then trailing bytes without end.
      {{"info", "/dev/zero"},
       0,
       "Size           more than 67108872 bytes, " + more + " not read\n",
       ""},
      {{"decompile", "/dev/zero"},
       0,
       "\"circles\": []",
       "engrave decompile: /dev/zero: " + more + " not read; the JSON leaves them out\n"},
      {{"render", "/dev/zero", "--size", "30x20", "-o", "out.png"}, 0, "", ""},
      {{"compile", "/dev/zero", "-o", "out.enr"},
       1,
       "",
       "engrave compile: /dev/zero: larger than " + std::to_string(MaxJsonBytes) +
           " bytes, the most engrave reads as JSON\n"},
      {{"from-bitmap", "/dev/zero", "-o", "out.enr"},
       1,
       "",
       "engrave from-bitmap: /dev/zero: not a PNG or BMP file\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.Args));
    const RunResult r = Engrave(c.Args, limited);
    EXPECT_EQ(r.Status, c.Status) << r.Err;
    EXPECT_NE(r.Out.find(c.Out), std::string::npos) << r.Out;
    // An empty expectation is found at position 0 of whatever was written, so this check alone
    // cannot show that a command stayed silent. The check after it does that.
    EXPECT_NE(r.Err.find(c.Err), std::string::npos) << r.Err;
    if (c.Err.empty()) {
      EXPECT_EQ(r.Err, "");
    }
    // Holds for all the cases: the two that name out.enr must fail without leaving it behind, and
    // the others never name it.
    EXPECT_EQ(fs::exists(Path("out.enr")), false);
  }
}

// Each file is one byte over its limit, the smallest size that must be refused. Its content is
// zeros, which from-bitmap would reject with a different message, so the exact text shows that the
// size was judged first.
TEST_F(BoundedInputTest, FilesBeyondTheStatedSizesAreRefusedUnread) {
  // Sparse files: their size is all that is looked at.
  const struct {
    // The second argument must be the input's name, because the loop creates and resizes the file
    // under it.
    std::vector<std::string> Args;
    std::uint64_t Size;
    std::string Err;
  } cases[] = {
      {{"compile", "big.json", "-o", "out.enr"},
       MaxJsonBytes + 1,
       "engrave compile: big.json: larger than 67108864 bytes, the most engrave reads as JSON\n"},
      {{"from-bitmap", "big.png", "-o", "out.enr"},
       MaxPictureBytes + 1,
       "engrave from-bitmap: big.png: larger than 1073741824 bytes, the most engrave reads as a "
       "picture\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Args[1]);
    // The file has to exist before resize_file can extend it.
    Put(c.Args[1], "");
    fs::resize_file(Path(c.Args[1]), c.Size);
    const RunResult r = Engrave(c.Args);
    EXPECT_EQ(r.Status, 1);
    EXPECT_EQ(r.Err, c.Err);
    EXPECT_FALSE(fs::exists(Path("out.enr")));
  }
}

TEST_F(BoundedInputTest, TrailingBytesOfARegularFileAreCountedFromItsSize) {
  Put("x.enr", EnrBuilder().Header(0, 0, 0, 0).Bytes);
  // Three times the counted limit: 8 + 3 * 67108864 = 201326600 bytes. An exact count this far
  // past the limit, rather than "more than", shows that it comes from the file's size.
  fs::resize_file(Path("x.enr"), 8 + 3 * CountedTrailingBytes);
  const RunResult r = Engrave({"info", "x.enr"});
  EXPECT_EQ(r.Status, 0);
  EXPECT_NE(r.Out.find("Size           201326600 bytes, 201326592 trailing bytes not read\n"),
            std::string::npos)
      << r.Out;
}

TEST_F(BoundedInputTest, ADirectoryAsInputIsNamedAsADirectory) {
  fs::create_directory(Path("folder"));
  for (const std::vector<std::string>& args : {
           // One element must name its type so that the loop can deduce what the braced list
           // holds; the bare lists after it then convert to that type.
           std::vector<std::string>{"info", "folder"},
           {"decompile", "folder"},
           {"compile", "folder", "-o", "out.enr"},
           {"render", "folder", "-o", "out.png"},
           {"from-bitmap", "folder", "-o", "out.enr"},
       }) {
    SCOPED_TRACE(args[0]);
    const RunResult r = Engrave(args);
    EXPECT_EQ(r.Status, 1);
    // The whole of the error output is compared, so the five commands must word this alike, apart
    // from their own name.
    EXPECT_EQ(r.Err, "engrave " + args[0] + ": Cannot open file folder: it is a directory\n");
  }
}

TEST_F(BoundedInputTest, MessagesQuoteOnlyAnExcerptOfTheInput) {
  // A one and ten million zeros, 10000001 characters. The value starts after the 19 characters of
  // doc, which puts its last digit at byte 10000020.
  const std::string digits = "1" + std::string(10'000'000, '0');
  // Quoted in full this makes 1000002 characters, counting both quotes; the case that lacks its
  // closing quote reports 1000001.
  const std::string letters(1'000'000, 'a');
  const std::string doc = "{\"circles\": [{\"x\": ";
  const struct {
    std::string Json, Err;
  } cases[] = {
      {doc + digits + ", \"y\": 0, \"r\": 1}], \"curves\": [], \"frames\": []}",
       "invalid JSON: number overflow parsing '1000000000000000000000000000000000000000... "
       "(10000001 characters)' at byte 10000020\n"},
      {doc + "\"" + letters + "\", \"y\": 0, \"r\": 1}], \"curves\": [], \"frames\": []}",
       "circles[0].x: expected a real number, \"inf\", \"-inf\", \"nan\" or \"-nan\", found the "
       "string \"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa... (1000002 characters)\n"},
      {"{\"circles\": [], \"curves\": [], \"frames\": [], \"" + letters + "\": 1}",
       "top level: unknown key \"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa... (1000002 characters)"},
      {"[\"" + letters,
       "invalid JSON: parse error at line 1, column 1000003: syntax error while "
       "parsing value - invalid string: missing closing quote; last read: "
       "'\"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa... (1000001 characters)'\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Err);
    Put("long.json", c.Json);
    const RunResult r = Engrave({"compile", "long.json", "-o", "out.enr"});
    EXPECT_EQ(r.Status, 1);
    // Even the shortest of these inputs is about a million characters, so a message that quoted
    // one whole would be far over this bound.
    EXPECT_LT(r.Err.size(), 400u);
    // Searching backwards from position 0 tests for a prefix. The unknown-key case needs this, as
    // its message goes on after the expected part.
    EXPECT_EQ(r.Err.rfind("engrave compile: long.json: " + c.Err, 0), 0u) << r.Err;
  }
  // One argument may be at most 128 KiB.
  const RunResult option =
      Engrave({"render", "x.enr", "-o", "x.png", "--scale", letters.substr(0, 100000)});
  EXPECT_EQ(option.Status, 1);
  EXPECT_LT(option.Err.size(), 400u);
}

TEST_F(BoundedInputTest, WholeNumbersBeyondSixtyFourBitsAreOutOfRangeNotReal) {
  // Two circles make 0 and 1 the valid indices, and give the "(2 circles)" in the messages.
  const std::string two = "{\"x\": 0, \"y\": 0, \"r\": 1}, {\"x\": 0, \"y\": 0, \"r\": 1}";
  // Wraps one piece in an otherwise valid document, so that the piece is the only thing to
  // complain about.
  auto doc = [&](const std::string& curves, const std::string& frames) {
    return "{\"circles\": [" + two + "], \"curves\": [" + curves + "], \"frames\": [" + frames +
           "]}";
  };
  // 18446744073709551616 is 2^64, one more than an unsigned 64-bit integer holds, and
  // -9223372036854775809 is one less than the signed minimum. The messages must still quote them
  // digit for digit, not rounded as a real would be.
  const struct {
    std::string Json, Err;
  } cases[] = {
      {doc("{\"color\": 1, \"discs\": [0, 18446744073709551616]}", ""),
       "curves[0].discs[1]: circle 18446744073709551616 out of range (2 circles)\n"},
      {doc("{\"color\": 18446744073709551616, \"discs\": [0, 1]}", ""),
       "curves[0].color: 18446744073709551616 is out of range (0 to 4294967295)\n"},
      {doc("", "{\"steps\": -9223372036854775809, \"changes\": []}"),
       "frames[0].steps: -9223372036854775809 is out of range (0 to 65535)\n"},
      {doc("", "{\"steps\": 1, \"changes\": [{\"circle\": 1" + std::string(30, '0') +
                   ", \"x\": 0, \"y\": 0, \"r\": 0}]}"),
       "frames[0].changes[0].circle: circle 1" + std::string(30, '0') +
           " out of range (2 circles)\n"},
      {"{\"circles\": 18446744073709551616, \"curves\": [], \"frames\": []}",
       "circles: expected an array, found a whole number\n"},
      {"{\"circles\": [{\"x\": 0, \"y\": 1" + std::string(39, '0') +
           ", \"r\": 1}], \"curves\": [], \"frames\": []}",
       "circles[0].y: 1" + std::string(39, '0') +
           " is beyond the f32 range (at most "
           "3.4028235e+38 either side of zero)\n"},
      // A real written with an exponent stays a real.
      {doc("{\"color\": 1e19, \"discs\": [0, 1]}", ""),
       "curves[0].color: expected a whole number from 0 to 4294967295, found a real number\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Err);
    Put("huge.json", c.Json);
    const RunResult r = Engrave({"compile", "huge.json", "-o", "out.enr"});
    EXPECT_EQ(r.Status, 1);
    EXPECT_EQ(r.Err, "engrave compile: huge.json: " + c.Err);
  }
  // Where a real belongs, such a number is a real like any other.
  Put("real.json",
      "{\"circles\": [{\"x\": 18446744073709551616, \"y\": 0, \"r\": 1}], "
      "\"curves\": [], \"frames\": []}");
  const RunResult r = Engrave({"compile", "real.json", "-o", "out.enr"});
  EXPECT_EQ(r.Status, 0) << r.Err;
  // Reads back the file just compiled. 2^64 is a power of two and so exact as a 32-bit float,
  // which prints as 1.8446744e+19.
  const RunResult back = Engrave({"decompile", "out.enr"});
  EXPECT_NE(back.Out.find("{\"x\": 1.8446744e+19, \"y\": 0.0, \"r\": 1.0}"), std::string::npos)
      << back.Out;
}

TEST_F(BoundedInputTest, CountsOfOneAreSingular) {
  // An 8-byte header, a circle of three 4-byte reals and the one extra byte make the 21 bytes
  // reported.
  Put("one.enr", EnrBuilder().Header(1, 0, 0, 0).Circle(0, 0, 1).Bytes + "z");
  const RunResult info = Engrave({"info", "one.enr"});
  EXPECT_NE(info.Out.find("Size           21 bytes, 1 trailing byte not read\n"), std::string::npos)
      << info.Out;
  const RunResult decompiled = Engrave({"decompile", "one.enr", "-o", "one.json"});
  EXPECT_EQ(decompiled.Err,
            "engrave decompile: one.enr: 1 trailing byte not read; the JSON leaves it out\n");

  // A bar converts to one shape, today one curve between two circles; whatever the counts,
  // each noun agrees with its number.
  canvas::Bitmap picture(40, 12, 0xFFFFFF);
  // The bar is 30 by 4 pixels and keeps clear of the picture's edges, a single connected figure.
  for (int y = 4; y < 8; ++y)
    for (int x = 5; x < 35; ++x) picture.SetPixel(x, y, 0);
  canvas::WritePng(picture, Path("bar.png"));
  const RunResult converted = Engrave({"from-bitmap", "bar.png", "-o", "bar.enr"});
  // Stops here on failure, since what follows reads the file that the conversion should have
  // written.
  ASSERT_EQ(converted.Status, 0) << converted.Err;
  std::istringstream in(ReadBytes(Path("bar.enr")));
  // The counts are taken from the written file rather than fixed here, so a change in how the bar
  // is fitted does not break a test about wording.
  const auto records = engraving::ReadEngravingRecords(in, "bar.enr");
  auto plural = [](std::size_t n, const std::string& noun) {
    return std::to_string(n) + " " + noun + (n == 1 ? "" : "s");
  };
  // Only the shape count is fixed. One curve and two circles would read "1 shape -> 1 curve, 2
  // circles".
  EXPECT_EQ(converted.Out, "bar.png: 40x12, 1 shape -> " + plural(records.Curves.size(), "curve") +
                               ", " + plural(records.Circles.size(), "circle") + "\n");
}

}  // namespace
}  // namespace engraving::testing
