// engrave info, and what info and decompile do with files the loader refuses; the --help of
// the three subcommands.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <filesystem>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "lib/InpOutp.h"
#include "tests/support/EngraveRun.h"
#include "tests/support/EnrBuilder.h"

namespace engraving::testing {
namespace {

const float NaN = std::bit_cast<float>(0x7FC00000u);
const float Infinity = std::numeric_limits<float>::infinity();

class InfoTest : public EngraveTest {};

// The lines of Text, each as its words.
std::vector<std::vector<std::string>> Words(const std::string& text) {
  std::vector<std::vector<std::string>> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    // Added before any word is read, so a blank line still yields an entry, an empty one.
    lines.emplace_back();
    for (std::string w; words >> w;) lines.back().push_back(w);
  }
  return lines;
}

TEST_F(InfoTest, ReportsCountsExtentAndFrames) {
  // The size adds up as 8 bytes of header, 5 * 12 of circles, 2 * 8 and 12 of curves and 44 of
  // frames and changes, 140 in all, plus the 3 of "abc". The box comes from the first three
  // circles: x from -3 - 0.5 to 10 + 2.5, y from 0 - 1 to 5 + 2.5. Frames 1 and 2 share a row
  // because their change and step counts agree, though the changes themselves differ. That row
  // shows 10 steps for each frame, while the total counts both: 10 + 10 + 5 = 25.
  Put("small.enr", EnrBuilder()
                           .Header(5, 2, 1, 3)
                           .Circle(0, 0, 1)
                           .Circle(10, 5, 2.5f)
                           .Circle(-3, 4, 0.5f)
                           .Circle(NaN, 100, 100)
                           .Circle(Infinity, 0, Infinity)  // x-r is NaN
                           .Curve2(1, 0, 1)
                           .Curve2(2, 1, 2)
                           .Curve3(3, 0, 1, 2)
                           .Frame(1, 10)
                           .Change(0, 1, 1, 1)
                           .Frame(1, 10)
                           .Change(1, 2, 2, 2)
                           .Frame(0, 5)
                           .Bytes +
                       "abc");
  const RunResult r = Engrave({"info", "small.enr"});
  EXPECT_EQ(r.Status, 0);
  EXPECT_EQ(r.Err, "");
  EXPECT_EQ(r.Out,
            "File           small.enr\n"
            "Size           143 bytes, 3 trailing bytes not read\n"
            "Circles        5\n"
            "2-disc curves  2\n"
            "3-disc curves  1\n"
            "Key frames     3\n"
            "Bounding box   x -3.5 to 12.5, y -1 to 7.5 (2 circles with NaN left out)\n"
            "Radii          0.5 to 2.5 (2 circles with NaN left out)\n"
            "\n"
            "    frame  changes    steps\n"
            "      1-2        1       10\n"
            "        3        0        5\n"
            "    total        2       25\n");
}

TEST_F(InfoTest, SaysNoneWithoutCirclesAndAllReadWithoutTrailingBytes) {
  // A header with four zero counts is a complete file of 8 bytes. The report then ends after the
  // radii, with no table of frames.
  Put("empty.enr", EnrBuilder().Header(0, 0, 0, 0).Bytes);
  const RunResult r = Engrave({"info", "empty.enr"});
  EXPECT_EQ(r.Status, 0);
  EXPECT_EQ(r.Out,
            "File           empty.enr\n"
            "Size           8 bytes, all read\n"
            "Circles        0\n"
            "2-disc curves  0\n"
            "3-disc curves  0\n"
            "Key frames     0\n"
            "Bounding box   none\n"
            "Radii          none\n");
}

TEST_F(InfoTest, ShortensLongFilmsUnlessAskedForAll) {
  EnrBuilder b;
  b.Header(1, 0, 0, 100).Circle(0, 0, 1);
  for (std::uint16_t f = 1; f <= 100; ++f) b.Frame(0, f);  // every frame differs: 100 rows
  Put("long.enr", b.Bytes);
  // Compares a row's words as a whole, so column widths do not matter and frame 3 cannot be
  // mistaken for frame 30. Frame f has no changes and f steps, hence the row {f, 0, f}.
  auto hasRow = [](const std::string& out, int frame) {
    const std::vector<std::string> row = {std::to_string(frame), "0", std::to_string(frame)};
    const auto lines = Words(out);
    return std::find(lines.begin(), lines.end(), row) != lines.end();
  };

  const RunResult shortened = Engrave({"info", "long.enr"});
  EXPECT_EQ(shortened.Status, 0);
  // The first 30 and the last 10 of the 100 rows stay, which leaves out 31 to 90, the 60 rows the
  // note counts.
  EXPECT_TRUE(hasRow(shortened.Out, 30));
  EXPECT_FALSE(hasRow(shortened.Out, 31));
  EXPECT_FALSE(hasRow(shortened.Out, 90));
  EXPECT_TRUE(hasRow(shortened.Out, 91));
  EXPECT_TRUE(hasRow(shortened.Out, 100));
  EXPECT_NE(shortened.Out.find("(60 rows left out; --all lists every one)"), std::string::npos);
  // The total still covers the rows left out: 1 + 2 + ... + 100 = 5050.
  EXPECT_EQ(Words(shortened.Out).back(), (std::vector<std::string>{"total", "0", "5050"}));

  const RunResult all = Engrave({"info", "long.enr", "--all"});
  EXPECT_EQ(all.Status, 0);
  for (int f = 1; f <= 100; ++f) EXPECT_TRUE(hasRow(all.Out, f)) << f;
  EXPECT_EQ(all.Out.find("left out"), std::string::npos);
}

// The loader's own message for a file it refuses.
std::string LoaderMessage(const std::string& bytes, const std::string& name) {
  std::istringstream in(bytes);
  try {
    engraving::ReadEngravingRecords(in, name);
  } catch (const engraving::EngravingFileError& e) {
    return e.what();
  }
  // ASSERT and FAIL return without a value, which a function returning a string cannot do; this
  // records the failure and lets the test go on.
  ADD_FAILURE() << "the loader accepts " << name;
  return "";
}

TEST_F(InfoTest, RefusedFilesGiveTheLoadersMessage) {
  // Offsets for the cuts below: header 0 to 7, circles 8 to 43, the 2-disc curve 44 to 51, the
  // 3-disc curve 52 to 63, then the frame header and its change. A new record here shifts every
  // later cut.
  const std::string whole = EnrBuilder()
                                .Header(3, 1, 1, 1)
                                .Circle(0, 0, 1)
                                .Circle(1, 1, 1)
                                .Circle(2, 2, 1)
                                .Curve2(1, 0, 1)
                                .Curve3(1, 0, 1, 2)
                                .Frame(1, 4)
                                .Change(2, 0, 0, 0)
                                .Bytes;
  // The last case is not cut short: circle numbers start at 0, so with a single circle the number
  // 1 is already out of range.
  const struct {
    std::string Bytes, Where;
  } cases[] = {
      {"", "an empty file"},
      {whole.substr(0, 5), "inside the header"},
      {whole.substr(0, 8 + 12 + 7), "inside the second circle"},
      {whole.substr(0, 8 + 36 + 3), "inside the 2-disc curve"},
      {whole.substr(0, 8 + 36 + 8 + 11), "inside the 3-disc curve"},
      {whole.substr(0, 8 + 36 + 20 + 2), "inside the frame header"},
      {whole.substr(0, whole.size() - 1), "inside the change"},
      {EnrBuilder().Header(1, 1, 0, 0).Circle(0, 0, 1).Curve2(1, 0, 1).Bytes,
       "a curve naming circle 1 of 1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Where);
    Put("cut.enr", c.Bytes);
    // The name given here must be the one the commands get, since the loader's message starts with
    // it.
    const std::string message = LoaderMessage(c.Bytes, "cut.enr");
    for (const std::vector<std::string>& args : {std::vector<std::string>{"info", "cut.enr"},
                                                 {"decompile", "cut.enr"},
                                                 {"decompile", "cut.enr", "-o", "cut.json"}}) {
      SCOPED_TRACE(args.size());
      const RunResult r = Engrave(args);
      EXPECT_EQ(r.Status, 1);
      EXPECT_EQ(r.Out, "");
      // The whole of standard error is compared, so usage text or a second message would fail the
      // test.
      EXPECT_EQ(r.Err, "engrave " + args[0] + ": " + message + "\n");
    }
    EXPECT_FALSE(std::filesystem::exists(Path("cut.json")));
  }
  // The loop only compares the commands with the loader, so a change of wording would pass there;
  // this pins the text itself. Byte 27 is 8 + 12 + 7, within the second circle's bytes 20 to 31.
  EXPECT_EQ(LoaderMessage(whole.substr(0, 27), "cut.enr"),
            "cut.enr: file ends at byte 27 inside circle record 2 of 3");
}

TEST_F(InfoTest, HelpExitsZero) {
  for (const char* command : {"info", "decompile", "compile"}) {
    SCOPED_TRACE(command);
    const RunResult r = Engrave({command, "--help"});
    EXPECT_EQ(r.Status, 0);
    // rfind with position 0 can only match at the very start, so this tests for a prefix.
    EXPECT_EQ(r.Out.rfind("Usage: engrave " + std::string(command) + " ", 0), 0u);
    EXPECT_EQ(r.Err, "");
    EXPECT_NE(Engrave({"--help"}).Out.find("\n  " + std::string(command) + " "), std::string::npos);
  }
}

}  // namespace
}  // namespace engraving::testing
