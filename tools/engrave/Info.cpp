// engrave info: what an engraving file holds, as a short report.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <sstream>

#include "Command.h"
#include "lib/InpOutp.h"

namespace engrave {

namespace {

constexpr std::size_t LabelWidth = 15;  // the longest label, "3-disc curves", and a gap
// Films longer than this many table rows are shown by their first and last rows only.
constexpr std::size_t MaxRows = 40;
// The two parts add up to MaxRows, so a cut table, which has at least 41 rows, leaves out at least
// one row and prints none twice.
constexpr std::size_t HeadRows = 30;
constexpr std::size_t TailRows = 10;

std::string Real(float value) {
  char buffer[32];
  // With no format argument to_chars gives the shortest text that reads back as the same float, so
  // 0.1f prints as 0.1. It writes no terminating zero, hence the string ends at result.ptr.
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

std::string Plural(std::size_t n, const char* noun) {
  return std::to_string(n) + " " + noun + (n == 1 ? "" : "s");
}

void Line(std::ostream& out, const std::string& label, const std::string& value) {
  // A label must not be longer than LabelWidth: the subtraction is unsigned, so at 16 characters
  // the count would wrap to a huge number and std::string would throw.
  out << label << std::string(LabelWidth - label.size(), ' ') << value << "\n";
}

std::string Right(const std::string& text, std::size_t width) {
  return std::string(width > text.size() ? width - text.size() : 0, ' ') + text;
}

struct Range {
  // The ends start inverted, so the first value added sets both. Text called before that would
  // read "inf to -inf", which PrintExtent avoids by counting the measured circles.
  float Lo = std::numeric_limits<float>::infinity(), Hi = -std::numeric_limits<float>::infinity();
  void Add(float v) {
    Lo = std::min(Lo, v);
    Hi = std::max(Hi, v);
  }
  std::string Text() const { return Real(Lo) + " to " + Real(Hi); }
};

// The extent of every disc, and the radii. A circle with a NaN in its extent (a NaN field, or
// an infinite centre and radius) would make every comparison false, so it is counted instead.
void PrintExtent(std::ostream& out, const std::vector<engraving::CircleRecord>& circles) {
  Range x, y, r;
  std::size_t measured = 0, withNan = 0;
  for (const auto& c : circles) {
    // An infinite radius about a finite centre is still measured and widens the box to -inf and
    // inf. A NaN radius shows up in these sums, so r needs no test of its own.
    const float left = c.X - c.R, right = c.X + c.R, bottom = c.Y - c.R, top = c.Y + c.R;
    if (std::isnan(left) || std::isnan(right) || std::isnan(bottom) || std::isnan(top)) {
      ++withNan;
      continue;
    }
    ++measured;
    x.Add(left);
    x.Add(right);
    y.Add(bottom);
    y.Add(top);
    r.Add(c.R);
  }
  const std::string left =
      withNan == 0 ? "" : " (" + Plural(withNan, "circle") + " with NaN left out)";
  if (measured == 0) {
    Line(out, "Bounding box", "none" + left);
    Line(out, "Radii", "none" + left);
    return;
  }
  Line(out, "Bounding box", "x " + x.Text() + ", y " + y.Text() + left);
  Line(out, "Radii", r.Text() + left);
}

// One row per run of consecutive frames with the same change count and steps.
void PrintFrames(std::ostream& out, const std::vector<engraving::FrameRecord>& frames, bool all) {
  struct Row {
    std::size_t First, Last, Changes, Steps;
  };
  std::vector<Row> rows;
  std::size_t changes = 0, steps = 0;
  for (std::size_t f = 0; f < frames.size(); ++f) {
    const std::size_t k = frames[f].Changes.size(), s = frames[f].Steps;
    changes += k;
    steps += s;
    // Three frames of 4 changes and 30 steps, then one of 2 and 30, give the rows 1-3 and 4. A row
    // shows the figures of a single frame, not the run's sum; the total line adds up to 14 changes
    // and 120 steps.
    if (!rows.empty() && rows.back().Changes == k && rows.back().Steps == s)
      rows.back().Last = f + 1;
    else
      rows.push_back({f + 1, f + 1, k, s});
  }
  // The widest label is a run of two numbers and a dash, each number with at most the digits of
  // the frame count: 12000 frames give 5 * 2 + 1 = 11.
  const std::size_t width = std::max<std::size_t>(7, std::to_string(frames.size()).size() * 2 + 1);
  auto print = [&](const std::string& frame, const std::string& k, const std::string& s) {
    out << "  " << Right(frame, width) << "  " << Right(k, 7) << "  " << Right(s, 7) << "\n";
  };
  out << "\n";
  print("frame", "changes", "steps");
  const bool cut = !all && rows.size() > MaxRows;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (cut && i == HeadRows) {
      out << "  " << Right("...", width) << "  (" << rows.size() - HeadRows - TailRows
          << " rows left out; --all lists every one)\n";
      // There is no continue after the jump, so the row at the new i is printed in this same pass.
      // With 41 rows, i goes from 30 to 31 and rows[31] to rows[40] follow; being past HeadRows, i
      // cannot bring up the note again.
      i = rows.size() - TailRows;
    }
    const Row& row = rows[i];
    const std::string frame = row.First == row.Last
                                  ? std::to_string(row.First)
                                  : std::to_string(row.First) + "-" + std::to_string(row.Last);
    print(frame, std::to_string(row.Changes), std::to_string(row.Steps));
  }
  print("total", std::to_string(changes), std::to_string(steps));
}

int Info(const std::vector<std::string>& args) {
  ArgParser parser("info", args);
  parser.Flag("all");
  parser.Parse();
  parser.ExpectPositional(1, "one engraving file");
  const std::string& path = parser.Positional()[0];

  InputFile input(path);
  const engraving::EngravingRecords records = engraving::ReadEngravingRecords(input.Stream(), path);
  const std::size_t used = RecordsSize(records);
  // Must follow the reading of the records, since it counts what the stream still holds. When More
  // is set the count is a lower bound, and the report words it as "more than".
  const InputFile::Rest rest = input.CountRest();
  std::size_t n2 = 0;
  for (const auto& c : records.Curves) n2 += c.Discs.size() == 2;

  const std::string more = rest.More ? "more than " : "";
  // The report is gathered in memory and written in one go at the end, so an exception on the way
  // leaves no partial report.
  std::ostringstream out;
  Line(out, "File", path);
  Line(out, "Size",
       more + Plural(used + rest.Bytes, "byte") +
           (rest.Bytes == 0 ? ", all read"
                            : ", " + more + Plural(rest.Bytes, "trailing byte") + " not read"));
  Line(out, "Circles", std::to_string(records.Circles.size()));
  Line(out, "2-disc curves", std::to_string(n2));
  Line(out, "3-disc curves", std::to_string(records.Curves.size() - n2));
  Line(out, "Key frames", std::to_string(records.Frames.size()));
  PrintExtent(out, records.Circles);
  if (!records.Frames.empty()) PrintFrames(out, records.Frames, parser.Has("all"));
  WriteStandardOutput(out.str());
  return 0;
}

// This constructor runs at program start-up. The row counts in the help come from the constexpr
// constants above, which have their values by then, so text and table stay in step.
const RegisterCommand registration({
    "info",
    "show what an engraving file holds",
    "Usage: engrave info FILE.enr [--all]\n"
    "\n"
    "Shows the file's size and whether bytes follow the last record, the number of circles,\n"
    "of 2-disc and 3-disc curves and of key frames, the bounding box of all the discs (the\n"
    "circle records' x-r to x+r and y-r to y+r; circles where these are NaN are left out and\n"
    "counted) and the range of their radii. Then a table of the key frames: each row is a\n"
    "frame, or a run of frames with the same change count and steps, and a last row gives the\n"
    "totals.\n"
    "\n"
    "Options:\n"
    "  --all  list every row of a long key frame table (otherwise only the first " +
        std::to_string(HeadRows) +
        "\n"
        "         and last " +
        std::to_string(TailRows) + " rows of a table of more than " + std::to_string(MaxRows) +
        ")\n",
    Info,
});

}  // namespace

}  // namespace engrave
