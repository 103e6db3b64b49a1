// engrave transform: fatten or thin a figure, scale, turn and move it, its film with it.
#include <cmath>
#include <cstddef>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "Command.h"
#include "lib/InpOutp.h"
#include "lib/Transform.h"

namespace engrave {

namespace {

// The largest magnitude of a number option: far beyond any figure's use, and small enough that
// no product of two of them overflows a double; results beyond the file's float range are
// refused afterwards anyway.
constexpr double Huge = 1e12;

// A number that is the whole of Text, or nil.
std::optional<double> Number(const std::string& text) {
  std::size_t used = 0;
  double v = 0;
  try {
    // stod stops at the first character that does not fit and reports how many it used: "1.5x"
    // uses 3 of 4 and is refused below. It throws on text with no number and on 1e999, and it
    // accepts "inf" and "nan", which the isfinite test turns away.
    v = std::stod(text, &used);
  } catch (const std::exception&) {
    return std::nullopt;
  }
  if (used != text.size() || !std::isfinite(v)) return std::nullopt;
  return v;
}

// "X,Y", both finite numbers, or a UsageError naming the option.
std::optional<engraving::FigurePoint> Pair(const ArgParser& parser, const std::string& name) {
  const auto text = parser.Get(name);
  if (!text) return std::nullopt;
  // The text is split at the first comma, so "1,2,3" leaves "2,3" as its second part, and Number
  // refuses that because stod stops at the comma. Without a comma both parts are none, which ends
  // in the same error.
  const std::size_t comma = text->find(',');
  const auto x = comma == std::string::npos ? std::nullopt : Number(text->substr(0, comma));
  const auto y = comma == std::string::npos ? std::nullopt : Number(text->substr(comma + 1));
  if (!x || !y || std::fabs(*x) > Huge || std::fabs(*y) > Huge)
    throw UsageError("--" + name + " must be two numbers X,Y (e.g. 10,-2.5), not '" +
                     Excerpt(*text) + "'");
  return engraving::FigurePoint{*x, *y};
}

// A list of circle indexes and ranges, "0-9,15,20-22", each below Count.
std::vector<std::size_t> CircleList(const std::string& text, std::size_t count) {
  // Indexes stay in the order written and repeats are kept: "0-2,1" gives 0, 1, 2, 1.
  std::vector<std::size_t> list;
  std::istringstream in(text);
  // Builds the error without throwing it; the callers throw, so the compiler sees where control
  // leaves.
  auto bad = [&](const std::string& why) {
    return UsageError("--circles " + Excerpt(text) + ": " + why);
  };
  auto index = [&](const std::string& item) {
    std::size_t used = 0;
    unsigned long v = 0;
    try {
      v = std::stoul(item, &used);
    } catch (const std::exception&) {
      // Text without a number and numbers too large for unsigned long both end here, and zero
      // marks them as bad for the test below.
      used = 0;
    }
    // stoul takes a sign and would wrap "-1" to a huge number, so a leading sign is refused here.
    // Comparing used with the size refuses trailing text such as "12a".
    if (used == 0 || used != item.size() || item[0] == '-' || item[0] == '+')
      throw bad("'" + Excerpt(item) + "' is not a circle index");
    // Checked before the list grows, so a mistyped range such as 0-4000000000 fails here instead
    // of filling memory, and the loop below ends because last is less than count.
    if (v >= count)
      throw bad("circle " + item + " is beyond the " + std::to_string(count) + " circles");
    return std::size_t(v);
  };
  for (std::string item; std::getline(in, item, ',');) {
    // The search starts at the second character, so the minus of "-5" is not taken for a range and
    // index refuses the whole item. "20-22" splits at position 2 into 20 and 22 and adds 20, 21
    // and 22. Without a dash, substr takes the whole item.
    const std::size_t dash = item.find('-', 1);
    const std::size_t first = index(item.substr(0, dash));
    const std::size_t last = dash == std::string::npos ? first : index(item.substr(dash + 1));
    if (last < first) throw bad("the range '" + item + "' runs backwards");
    for (std::size_t i = first; i <= last; ++i) list.push_back(i);
  }
  // Reached with an empty text, for which getline yields no item. An empty item between two commas
  // fails earlier, in index.
  if (list.empty()) throw bad("no circles listed");
  return list;
}

// Counts fields, not circles: one circle with a NaN centre and an infinite radius adds 3.
// Key-frame changes are counted along with the pool, since a transform changes both.
std::size_t NonFinite(const engraving::EngravingRecords& records) {
  auto bad = [](float x, float y, float r) {
    return !std::isfinite(x) + !std::isfinite(y) + !std::isfinite(r);
  };
  std::size_t n = 0;
  for (const auto& c : records.Circles) n += std::size_t(bad(c.X, c.Y, c.R));
  for (const auto& f : records.Frames)
    for (const auto& c : f.Changes) n += std::size_t(bad(c.X, c.Y, c.R));
  return n;
}

// The option's number, at least Lo, or Fallback when it is not given.
double Real(const ArgParser& parser, const std::string& name, double fallback, double lo) {
  const auto text = parser.Get(name);
  if (!text) return fallback;
  const auto v = Number(*text);
  if (!v || std::fabs(*v) > Huge)
    throw UsageError("--" + name + " must be a number, not '" + Excerpt(*text) + "'");
  // Callers pass 0 or -Huge as the lower bound. With -Huge this test cannot fail, as the magnitude
  // has been checked already, so the message about negative numbers appears for the two scales
  // only. The fallback is returned unchecked.
  if (*v < lo) throw UsageError("--" + name + " must not be negative, not '" + *text + "'");
  return *v;
}

// The file is changed as records in memory and encoded whole before WriteOutput, so an error at an
// earlier step leaves the output unwritten. Files are opened after the numeric options have been
// checked.
int Transform(const std::vector<std::string>& args) {
  ArgParser parser("transform", args);
  parser.Value("output", "-o");
  for (const char* name :
       {"radius-scale", "radius-add", "scale", "rotate", "translate", "about", "circles"})
    parser.Value(name);
  parser.Parse();
  parser.ExpectPositional(1, "one engraving file");
  const auto output = parser.Get("output");
  if (!output) throw UsageError("'transform' needs -o OUT.enr");
  engraving::FigureTransform t;
  t.RadiusScale = Real(parser, "radius-scale", 1, 0);
  t.RadiusAdd = Real(parser, "radius-add", 0, -Huge);
  t.Scale = Real(parser, "scale", 1, 0);
  t.RotateDegrees = Real(parser, "rotate", 0, -Huge);
  const engraving::FigurePoint move = Pair(parser, "translate").value_or(engraving::FigurePoint{});
  t.MoveX = move.X, t.MoveY = move.Y;
  // Left empty without --about, which tells the library to use the centre of the box of the
  // changed circles.
  t.About = Pair(parser, "about");
  const std::string& path = parser.Positional()[0];

  InputFile input(path);
  CheckOutputs({*output}, {&input});
  engraving::EngravingRecords records = engraving::ReadEngravingRecords(input.Stream(), path);
  // Has to be taken before the transform, because the records are changed in place and the count
  // is compared with a second one afterwards.
  const std::size_t nonFinite = NonFinite(records);
  if (const auto circles = parser.Get("circles"))
    engraving::TransformCircles(records, t, CircleList(*circles, records.Circles.size()));
  else
    engraving::TransformRecords(records, t);
  // Only an increase is an error, because a file may already hold NaN or infinite fields: 2 before
  // and 2 after pass, 2 before and 3 after mean that a finite value left the float range.
  if (NonFinite(records) > nonFinite)
    throw std::runtime_error(path + ": the transform takes centres or radii beyond the range " +
                             "of the file's 32-bit numbers; nothing was written");
  std::ostringstream bytes;
  engraving::WriteEngravingRecords(bytes, records, path);
  WriteOutput(*output, bytes.str());
  return 0;
}

// The order of the four steps in this help is part of what users rely on: with K = 2, D = 1 and S
// = 3, a radius of 5 becomes (5 * 2 + 1) * 3 = 33.
const RegisterCommand registration({
    "transform",
    "fatten or thin a figure, scale, rotate and move it, its film with it",
    "Usage: engrave transform FILE.enr -o OUT.enr [--radius-scale K] [--radius-add D]\n"
    "                         [--scale S] [--rotate DEG] [--translate X,Y] [--about X,Y]\n"
    "                         [--circles LIST]\n"
    "\n"
    "Writes OUT.enr: FILE.enr with its circles changed, in this order:\n"
    "  1. every radius R becomes R * K + D; a result below 0 becomes 0 (a circle of\n"
    "     radius zero, where its curves come to a point);\n"
    "  2. centres and radii are scaled by S about the pivot;\n"
    "  3. centres turn by DEG degrees counter-clockwise (y up) about the pivot;\n"
    "  4. centres move by X,Y.\n"
    "The pivot is the centre of the bounding box of the circles changed (centre +- radius,\n"
    "from the pool, not the key frames) unless --about gives it. Every key-frame change of a\n"
    "changed circle is transformed the same way, so a film follows its figure. Curves,\n"
    "colours and steps stay as they are. Each value is computed from the stored 32-bit\n"
    "float and rounded to the nearest float once; with --scale 1 and no --rotate the pivot\n"
    "plays no part, so --radius-scale 1.35 --radius-add 1.5 changes radii only.\n"
    "\n"
    "A result beyond the range of 32-bit floats is an error, and OUT.enr is not written.\n"
    "\n"
    "Options:\n"
    "  -o, --output OUT.enr   the engraving file to write (required), or - for standard output\n"
    "  --radius-scale K       multiply every radius by K, 0 or more (default 1)\n"
    "  --radius-add D         then add D to every radius (default 0)\n"
    "  --scale S              scale the figure by S, 0 or more (default 1)\n"
    "  --rotate DEG           turn the figure by DEG degrees counter-clockwise (default 0)\n"
    "  --translate X,Y        move the figure by X,Y model units (default 0,0)\n"
    "  --about X,Y            the pivot of --scale and --rotate (default: the box's centre)\n"
    "  --circles LIST         change only these circles, e.g. 0-9,15 (default: all)\n"
    "\n"
    "Example: the fat bull of the demonstration from its bull:\n"
    "  engrave transform demo/Bull.enr -o fat.enr --radius-scale 1.35 --radius-add 1.5\n",
    Transform,
});

}  // namespace

}  // namespace engrave
