// make-demo-data OUTDIR [--look DIR]: writes every file the demonstration's slides name into
// OUTDIR; with --look it also paints each engraving as its slide shows it into DIR as PNG.
#include <algorithm>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

#include "canvas/BitmapFile.h"
#include "tools/demodata/DemoData.h"
#include "tools/demodata/Render.h"
#include "tools/demodata/Sketch.h"
#include "tools/demodata/Slides.h"

namespace {

namespace fs = std::filesystem;
using namespace demodata;

void WriteFile(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), std::streamsize(bytes.size()));
  if (!out) throw std::runtime_error(path.string() + ": cannot write");
}

const DemoFile& Find(const std::vector<DemoFile>& files, const std::string& name) {
  for (const DemoFile& f : files)
    if (f.Name == name) return f;
  throw std::logic_error(name + " was not made");
}

// For each slide's engraving: how far its discs reach at the slide's scale, a picture of it as
// the window first paints it, and for films every key frame in a sheet of half-size tiles. The
// window's own screenshots show the slides whole, with their pictures.
void Look(const std::vector<DemoFile>& files, const fs::path& dir) {
  fs::create_directories(dir);
  for (const SlideView& v : SlideViews()) {
    std::istringstream in(Find(files, v.File).Bytes);
    const engraving::EngravingRecords records = engraving::ReadEngravingRecords(in, v.File);
    const auto states = KeyStates(records);
    double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
    for (const auto& state : states)
      for (const Disc& d : state) {
        x0 = std::min(x0, (d.X - d.R) * v.Scale), x1 = std::max(x1, (d.X + d.R) * v.Scale);
        y0 = std::min(y0, (d.Y - d.R) * v.Scale), y1 = std::max(y1, (d.Y + d.R) * v.Scale);
      }
    std::printf(
        "slide %2d %-12s %zu circles %zu curves %zu keys; discs span x %.1f..%.1f y %.1f..%.1f%s\n",
        v.Slide, v.File.c_str(), records.Circles.size(), records.Curves.size(),
        records.Frames.size(), x0, x1, y0, y1,
        x0 < 0 || y0 < 0 || x1 > v.Width || y1 > v.Height ? "  OUTSIDE" : "");
    const View view{v.Width, v.Height, v.Scale, v.Layers, v.Marks, {}};
    const std::string stem =
        (v.Slide < 10 ? "slide-0" : "slide-") + std::to_string(v.Slide) + "-" + v.File;
    canvas::Bitmap picture(v.Width, v.Height, 0xF0F0F0);
    PaintRecords(picture, records, states.back(), view);
    canvas::WritePng(picture, dir / (stem + ".png"));
    if (states.size() < 2) continue;
    const int columns = 4, rows = int(states.size() + columns - 1) / columns;
    canvas::Bitmap sheet(columns * v.Width / 2, rows * v.Height / 2, 0x808080);
    for (std::size_t k = 0; k < states.size(); ++k) {
      canvas::Bitmap frame(v.Width, v.Height, 0xF0F0F0);
      PaintRecords(frame, records, states[k], view);
      const int ox = int(k % columns) * v.Width / 2, oy = int(k / columns) * v.Height / 2;
      for (int y = 0; y + 1 < v.Height; y += 2)
        for (int x = 0; x + 1 < v.Width; x += 2)
          sheet.SetPixel(ox + x / 2, oy + y / 2, frame.Pixel(x, y));
    }
    canvas::WritePng(sheet, dir / (stem + "-keys.png"));
  }
}

}  // namespace

constexpr const char* Usage =
    "usage: make-demo-data OUTDIR [--look DIR]\n"
    "Writes every engraving and picture of the demonstration's slides into OUTDIR; with --look,\n"
    "also paints each engraving as its slide shows it into DIR as PNG pictures.\n";

int main(int argc, char** argv) {
  const std::string first = argc > 1 ? argv[1] : "";
  if (first == "--help" || first == "-h") {
    std::fputs(Usage, stdout);
    return 0;
  }
  // An OUTDIR that looks like an option is a mistyped option, not a folder to fill.
  if ((argc != 2 && !(argc == 4 && std::string(argv[2]) == "--look")) || first.starts_with("-")) {
    std::fputs(Usage, stderr);
    return 2;
  }
  try {
    const std::vector<DemoFile> files = MakeDemoData();
    fs::create_directories(argv[1]);
    for (const DemoFile& f : files) WriteFile(fs::path(argv[1]) / f.Name, f.Bytes);
    if (argc == 4) Look(files, argv[3]);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "make-demo-data: %s\n", e.what());
    return 1;
  }
  return 0;
}
