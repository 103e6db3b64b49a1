// engrave web run as a user runs it: the page holds the file and fits the size budget for every
// demo film, and bad input is refused with a message naming the file and nothing written.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/EngraveRun.h"
#include "tests/support/EnrBuilder.h"
#include "tests/support/Files.h"

namespace engraving::testing {
namespace {

class WebCommand : public EngraveTest {
 protected:
  void SetUp() override {
    const RunResult probe = Engrave({"web", Demo("Demo2h.enr"), "-o", Path("probe.html")});
    if (probe.Status != 0 && probe.Err.find("built without the web player") != std::string::npos)
      GTEST_SKIP() << probe.Err;
  }
  static std::string Demo(const std::string& name) {
    return (std::filesystem::path(ENGRAVING_DEMO_DIR) / name).string();
  }
};

TEST_F(WebCommand, DemoFilmPagesFitTheSizeBudget) {
  // The page may take 150 kB for the player and 1.4 times the file, which base64 makes 4/3.
  for (const char* film :
       {"Bull2.enr", "Chiken2.enr", "Demo2h.enr", "Film2.enr", "Giraf1.enr", "Tree1.enr"}) {
    const RunResult run = Engrave({"web", Demo(film), "-o", Path("page.html"), "--layers", "8"});
    ASSERT_EQ(run.Status, 0) << film << ": " << run.Err;
    const auto page = std::filesystem::file_size(Path("page.html"));
    const auto file = std::filesystem::file_size(Demo(film));
    EXPECT_LE(double(page), 150 * 1000 + 1.4 * double(file)) << film;
    const std::string html = ReadBytes(Path("page.html"));
    EXPECT_NE(html.find("\"layers\": 8"), std::string::npos) << film;
    EXPECT_EQ(html.find("@ENGRAVING@"), std::string::npos) << film;
  }
}

TEST_F(WebCommand, RefusesBadInputAndWritesNothing) {
  const std::string truncated = Put("short.enr", EnrBuilder().Header(2, 1, 0, 0).Bytes);
  struct Case {
    std::vector<std::string> Args;
    std::string Says;
  } cases[] = {
      {{"web", truncated, "-o", "out.html"}, "short.enr: file ends at byte 8 inside circle"},
      {{"web", "missing.enr", "-o", "out.html"}, "Cannot open file missing.enr"},
      {{"web", Demo("Demo2h.enr")}, "'web' needs -o PAGE.html"},
      {{"web", Demo("Demo2h.enr"), "-o", "out.html", "--tick", "0"}, "--tick"},
      {{"web", Demo("Demo2h.enr"), "-o", "out.html", "--size", "0x5"}, "--size"},
  };
  for (const Case& c : cases) {
    const RunResult run = Engrave(c.Args);
    EXPECT_NE(run.Status, 0) << c.Says;
    EXPECT_NE(run.Err.find(c.Says), std::string::npos) << run.Err;
    EXPECT_FALSE(std::filesystem::exists(Path("out.html"))) << c.Says;
  }
}

}  // namespace
}  // namespace engraving::testing
