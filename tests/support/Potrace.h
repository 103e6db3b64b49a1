// potrace as a peer of the converter: a mask written as a PBM, the program run on it, its SVG path
// read back (segments counted, curves flattened) and its PGM read as a mask.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "frombitmap/Outline.h"

namespace engraving::testing {

// Writes the mask as a binary PBM: figure pixels black.
inline void WritePbm(const frombitmap::BitMask& m, const std::filesystem::path& path) {
  std::ofstream out(path, std::ios::binary);
  out << "P4\n" << m.Width << ' ' << m.Height << '\n';
  std::vector<char> row(std::size_t((m.Width + 7) / 8));
  for (int y = 0; y < m.Height; ++y) {
    std::fill(row.begin(), row.end(), 0);
    for (int x = 0; x < m.Width; ++x)
      if (m(x, y)) row[std::size_t(x / 8)] = char(row[std::size_t(x / 8)] | (0x80 >> (x % 8)));
    out.write(row.data(), std::streamsize(row.size()));
  }
}

// Runs exe with the arguments and waits for it; false when it cannot start or fails.
inline bool RunProgram(const std::string& exe, const std::vector<std::string>& args) {
  std::vector<char*> argv;
  std::vector<std::string> all{exe};
  all.insert(all.end(), args.begin(), args.end());
  for (std::string& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  const pid_t pid = fork();
  if (pid < 0) return false;
  if (pid == 0) {
    execv(exe.c_str(), argv.data());
    _exit(127);
  }
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Runs potrace to write the outline of In into Out as one SVG path; false when it fails. The
// output unit is 1/100 pixel, so that rounding the coordinates costs potrace no agreement.
inline bool RunPotraceSvg(const std::string& exe, const std::string& in, const std::string& out) {
  return RunProgram(exe, {"-b", "svg", "--flat", "-u", "100", "-o", out, in});
}

struct SvgPoint {
  double X, Y;
};

// potrace's outline: closed rings (its curves flattened) in its SVG coordinates divided by the
// unit, and the number of segments (curves and lines) it is made of.
struct PotraceOutline {
  std::vector<std::vector<SvgPoint>> Rings;
  std::size_t Segments = 0;
};

// The path of potrace's SVG: its moveto / lineto / curveto commands (absolute or relative), the
// curves flattened.
inline PotraceOutline ParseSvgPath(const std::string& svg, double unit) {
  PotraceOutline outline;
  const std::size_t d = svg.find(" d=\"");
  if (d == std::string::npos) return outline;
  const std::size_t end = svg.find('"', d + 4);
  const std::string path = svg.substr(d + 4, end - d - 4);
  std::size_t i = 0;
  char command = 0;
  SvgPoint current{0, 0}, start{0, 0};
  auto number = [&](double& v) {
    while (i < path.size() && (std::isspace(static_cast<unsigned char>(path[i])) || path[i] == ','))
      ++i;
    if (i >= path.size() || !(std::isdigit(static_cast<unsigned char>(path[i])) || path[i] == '-' ||
                              path[i] == '+' || path[i] == '.'))
      return false;
    std::size_t used = 0;
    v = std::stod(path.substr(i, 32), &used);
    i += used;
    return true;
  };
  constexpr int Flatten = 16;  // chords per cubic: within a hundredth of a pixel on these sizes
  while (i < path.size()) {
    const char ch = path[i];
    if (std::isalpha(static_cast<unsigned char>(ch))) {
      command = ch;
      ++i;
      if (ch == 'z' || ch == 'Z') current = start;
      continue;
    }
    if (std::isspace(static_cast<unsigned char>(ch)) || ch == ',') {
      ++i;
      continue;
    }
    const bool relative = std::islower(static_cast<unsigned char>(command)) != 0;
    const SvgPoint base = relative ? current : SvgPoint{0, 0};
    if (command == 'M' || command == 'm') {
      double x, y;
      if (!number(x) || !number(y)) break;
      current = start = {base.X + x, base.Y + y};
      outline.Rings.push_back({current});
      command = relative ? 'l' : 'L';  // pairs after a moveto are linetos
    } else if (command == 'L' || command == 'l') {
      double x, y;
      if (!number(x) || !number(y)) break;
      current = {base.X + x, base.Y + y};
      outline.Rings.back().push_back(current);
      ++outline.Segments;
    } else if (command == 'C' || command == 'c') {
      double v[6];
      for (double& x : v)
        if (!number(x)) return outline;
      const SvgPoint p0 = current, p1{base.X + v[0], base.Y + v[1]},
                     p2{base.X + v[2], base.Y + v[3]}, p3{base.X + v[4], base.Y + v[5]};
      for (int k = 1; k <= Flatten; ++k) {
        const double t = double(k) / Flatten, u = 1 - t;
        const double a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, e = t * t * t;
        outline.Rings.back().push_back(
            {a * p0.X + b * p1.X + c * p2.X + e * p3.X, a * p0.Y + b * p1.Y + c * p2.Y + e * p3.Y});
      }
      current = p3;
      ++outline.Segments;
    } else {
      break;  // a command potrace does not write
    }
  }
  for (auto& ring : outline.Rings)
    for (SvgPoint& p : ring) p = {p.X / unit, p.Y / unit};
  return outline;
}

// The pixels whose centres lie inside the rings (y up, as potrace writes them) by the even-odd
// rule, as our canvas fills a polygon's interior, but at the outline's exact coordinates rather
// than whole device pixels.
inline frombitmap::BitMask FillEvenOdd(const PotraceOutline& outline, int w, int h) {
  frombitmap::BitMask m(w, h);
  std::vector<double> crossings;
  for (int row = 0; row < h; ++row) {
    const double y = h - row - 0.5;
    crossings.clear();
    for (const auto& ring : outline.Rings)
      for (std::size_t k = 0, n = ring.size(); k < n; ++k) {
        const SvgPoint a = ring[k], b = ring[(k + 1) % n];
        if ((a.Y > y) != (b.Y > y))
          crossings.push_back(a.X + (y - a.Y) * (b.X - a.X) / (b.Y - a.Y));
      }
    std::sort(crossings.begin(), crossings.end());
    for (std::size_t k = 0; k + 1 < crossings.size(); k += 2)
      for (int x = std::max(0, int(std::ceil(crossings[k] - 0.5)));
           x < w && x + 0.5 < crossings[k + 1]; ++x)
        m.At(x, row) = 1;
  }
  return m;
}

// The pixels of a binary PGM (P5, 8-bit) darker than `threshold`; an empty mask when the file
// is not one.
inline frombitmap::BitMask ReadPgmDark(const std::filesystem::path& path, int threshold) {
  std::ifstream in(path, std::ios::binary);
  std::string magic;
  in >> magic;
  if (magic != "P5") return {};
  int fields[3] = {0, 0, 0};
  for (int& f : fields) {
    while (in >> std::ws && in.peek() == '#') in.ignore(1 << 20, '\n');
    in >> f;
  }
  in.get();  // the one whitespace byte before the samples
  if (!in || fields[0] <= 0 || fields[1] <= 0 || fields[2] != 255) return {};
  frombitmap::BitMask m(fields[0], fields[1]);
  std::vector<char> row(std::size_t(m.Width));
  for (int y = 0; y < m.Height; ++y) {
    if (!in.read(row.data(), std::streamsize(row.size()))) return {};
    for (int x = 0; x < m.Width; ++x) m.At(x, y) = static_cast<unsigned char>(row[x]) < threshold;
  }
  return m;
}

}  // namespace engraving::testing
