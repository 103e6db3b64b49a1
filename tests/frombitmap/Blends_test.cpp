// Anti-aliased pixels between two regions, clustered to a third colour, given back to one of the
// two: small grids of colours, the clusters before and after.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "frombitmap/Blends.h"

namespace engraving::testing {
namespace {

using frombitmap::detail::ColourKeys;
using frombitmap::detail::NoRegion;

constexpr std::uint32_t Blue = 0xC04020, White = 0xFFFFFF, Lilac = 0xE08080;
// Three fifths and two fifths blue over white: both nearer to lilac than to blue or white.
constexpr std::uint32_t MostlyBlue = 0xD98C79, MostlyWhite = 0xE6B3A6;

// Keys from rows of letters: b blue, w white, l lilac, m three fifths blue, s two fifths, . clear.
ColourKeys Keys(std::initializer_list<std::string> rows) {
  const std::map<char, std::uint32_t> legend = {{'b', Blue},        {'w', White},
                                                {'l', Lilac},       {'m', MostlyBlue},
                                                {'s', MostlyWhite}, {'.', NoRegion}};
  ColourKeys keys;
  keys.Width = int(rows.begin()->size());
  keys.Height = int(rows.size());
  for (const std::string& row : rows)
    for (const char c : row) keys.Keys.push_back(legend.at(c));
  return keys;
}

TEST(FromBitmapBlends, MixedEdgePixelsGoBackToTheColoursTheyMix) {
  struct Case {
    const char* Name;
    ColourKeys Original, Clustered, Expected;
  };
  const std::vector<Case> cases = {
      // The edge column is clustered lilac; it is a mix of its neighbours, mostly blue.
      {"a sliver along an edge", Keys({"bbmww", "bbmww"}), Keys({"bblww", "bblww"}),
       Keys({"bbbww", "bbbww"})},
      {"a mix mostly of white", Keys({"bsw"}), Keys({"blw"}), Keys({"bww"})},
      // A lilac region of its own colour is no mix: it keeps its cluster, even at its edges.
      {"a region of the third colour", Keys({"bblww", "bblww"}), Keys({"bblww", "bblww"}),
       Keys({"bblww", "bblww"})},
      // With only its own cluster and one other around, a pixel has no pair to be a mix of.
      {"one neighbouring colour", Keys({"mmww"}), Keys({"llww"}), Keys({"llww"})},
      // Clear pixels stay clear and are no colour to mix.
      {"clear pixels", Keys({"b.m.w"}), Keys({"b.l.w"}), Keys({"b.l.w"})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    ColourKeys keys = c.Clustered;
    frombitmap::detail::UnmixBlends(keys, c.Original);
    EXPECT_EQ(keys.Keys, c.Expected.Keys);
  }
}

}  // namespace
}  // namespace engraving::testing
