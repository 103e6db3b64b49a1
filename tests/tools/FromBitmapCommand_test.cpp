// `engrave from-bitmap` run as a user runs it.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "canvas/BitmapFile.h"
#include "lib/InpOutp.h"
#include "tests/support/BmpBuilder.h"
#include "tests/support/EngraveRun.h"

namespace engraving::testing {
namespace {

// Drives the command through Engrave and judges it by its exit status, the text it prints and the
// files it leaves in the test's directory. PutDisc or Put places the input there first, since the
// command is given bare names such as disc.png, and Path turns the same names into paths for the
// test's own checks. Load reads a written engraving back through the library's reader, so a
// conversion is judged by its records and not by status alone.
class FromBitmapCommand : public EngraveTest {
 protected:
  // A PNG of a black disc on white (or of nothing).
  std::string PutDisc(const std::string& name, bool withDisc = true) {
    canvas::Bitmap b(40, 30, 0xFFFFFF);
    // The disc spans columns 11 to 29 and rows 6 to 24, clear of every edge: at x = 10 the sum is
    // already 100, which the strict comparison leaves out.
    if (withDisc)
      for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x)
          if ((x - 20) * (x - 20) + (y - 15) * (y - 15) < 100) b.SetPixel(x, y, 0);
    canvas::WritePng(b, Path(name));
    return Path(name);
  }
  EngravingRecords Load(const std::string& name) {
    std::istringstream in(ReadBytes(Path(name)));
    return ReadEngravingRecords(in, name);
  }
};

TEST_F(FromBitmapCommand, ConvertsAPngInColourOfInk) {
  PutDisc("disc.png");
  const RunResult r = Engrave({"from-bitmap", "disc.png", "-o", "disc.enr", "--ink", "FF8000"});
  ASSERT_EQ(r.Status, 0) << r.Err;
  EXPECT_NE(r.Out.find(" curve"), std::string::npos);
  const auto records = Load("disc.enr");
  // Fatal, because Curves[0] on an empty vector is undefined.
  ASSERT_FALSE(records.Curves.empty());
  EXPECT_EQ(records.Curves[0].Color, 0x0080FFu);  // stored as $00BBGGRR
}

TEST_F(FromBitmapCommand, ErrorsNameTheFileAndWriteNothing) {
  struct Case {
    std::vector<std::string> Args;
    const char* Expect;
  };
  Put("junk.png", "not a picture at all");
  // The last three cases pair a bad option with an unreadable picture and expect the option's
  // name, so the option has to be reported even though junk.png could not be decoded either.
  const std::vector<Case> cases{
      {{"from-bitmap", "missing.png", "-o", "out.enr"}, "missing.png"},
      {{"from-bitmap", "junk.png", "-o", "out.enr"}, "junk.png"},
      {{"from-bitmap", "junk.png"}, "-o"},
      {{"from-bitmap", "junk.png", "-o", "out.enr", "--tolerance", "0"}, "--tolerance"},
      {{"from-bitmap", "junk.png", "-o", "out.enr", "--ink", "red"}, "--ink"},
      {{"from-bitmap", "junk.png", "-o", "out.enr", "--threshold", "150%"}, "--threshold"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Args[1] + " " + c.Expect);
    const RunResult r = Engrave(c.Args);
    EXPECT_EQ(r.Status, 1);
    EXPECT_NE(r.Err.find(c.Expect), std::string::npos) << r.Err;
    // The cases share one directory and nothing is deleted between them, so a file left by one
    // case also fails those after it.
    EXPECT_FALSE(std::filesystem::exists(Path("out.enr")));
  }
}

TEST_F(FromBitmapCommand, EnormousPicturesAreRefusedBeforeDecoding) {
  // A BMP header claiming 60000 x 60000 pixels, with no pixels behind it.
  const std::vector<std::uint8_t> bmp = BuildBmp({.Width = 60000, .Height = 60000});
  // The iterator pair keeps the header's zero bytes; building the string from a char pointer would
  // stop at the first one.
  Put("huge.bmp", std::string(bmp.begin(), bmp.end()));
  const RunResult r = Engrave({"from-bitmap", "huge.bmp", "-o", "out.enr"});
  EXPECT_EQ(r.Status, 1);
  EXPECT_NE(r.Err.find("huge.bmp"), std::string::npos) << r.Err;
}

TEST_F(FromBitmapCommand, APictureWithoutFigureWarnsAndWritesAnEmptyEngraving) {
  PutDisc("white.png", false);
  const RunResult r = Engrave({"from-bitmap", "white.png", "-o", "white.enr"});
  ASSERT_EQ(r.Status, 0) << r.Err;
  EXPECT_NE(r.Err.find("warning"), std::string::npos);
  EXPECT_NE(r.Err.find("white.png"), std::string::npos);
  EXPECT_TRUE(Load("white.enr").Curves.empty());
}

// The converter reports an engraving too large for the format; the command says what to change.
TEST_F(FromBitmapCommand, AnEngravingTooLargeForTheFormatFailsNamingTheOptionsToChange) {
  canvas::Bitmap dots(512, 512, 0xFFFFFF);  // 65536 isolated pixels: one curve each
  // Steps of 2 give 256 dots on each axis, and 256 * 256 = 65536 is one more than the 65535 the
  // message quotes. The white pixel between neighbours keeps the dots from joining into fewer
  // shapes.
  for (int y = 0; y < 512; y += 2)
    for (int x = 0; x < 512; x += 2) dots.SetPixel(x, y, 0);
  canvas::WritePng(dots, Path("dots.png"));
  const RunResult r = Engrave({"from-bitmap", "dots.png", "-o", "dots.enr"});
  EXPECT_EQ(r.Status, 1);
  EXPECT_NE(r.Err.find("more than the file format holds (65535 of each); raise --tolerance, use "
                       "fewer --colours or --despeckle"),
            std::string::npos)
      << r.Err;
}

TEST_F(FromBitmapCommand, HelpDescribesTheOptions) {
  const RunResult r = Engrave({"from-bitmap", "--help"});
  ASSERT_EQ(r.Status, 0);
  for (const char* option :
       {"--tolerance", "--threshold", "--colour", "--colours", "--ink", "--despeckle"})
    EXPECT_NE(r.Out.find(option), std::string::npos) << option;
}

}  // namespace
}  // namespace engraving::testing
