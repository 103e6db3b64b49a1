// make-demo-data OUTDIR [--look DIR]: writes every file the demonstration's slides name into
// OUTDIR; with --look it also paints each engraving as its slide shows it into DIR as PNG.
#include <algorithm>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "canvas/BitmapFile.h"
#include "canvas/RasterCanvas.h"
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

// Each slide's engraving as the window first paints it, and for films every key frame in a
// sheet of half-size tiles.
void Look(const std::vector<DemoFile>& files, const fs::path& dir) {
  fs::create_directories(dir);
  for (const DemoFile& f : files) {
    if (f.Name.ends_with(".bmp")) {
      const std::vector<std::uint8_t> bytes(f.Bytes.begin(), f.Bytes.end());
      canvas::WritePng(canvas::ToBitmap(canvas::ReadImage(bytes, f.Name)), dir / (f.Name + ".png"));
    }
  }
  for (const SlideView& v : SlideViews()) {
    const DemoFile* file = nullptr;
    for (const DemoFile& f : files)
      if (f.Name == v.File) file = &f;
    if (!file) continue;
    std::istringstream in(file->Bytes);
    const engraving::EngravingRecords records = engraving::ReadEngravingRecords(in, v.File);
    const auto states = KeyStates(records);
    double x0 = 1e9, y0 = 1e9, x1 = -1e9, y1 = -1e9;
    for (const auto& state : states)
      for (const Disc& d : state) {
        x0 = std::min(x0, (d.X - d.R) * v.Scale), x1 = std::max(x1, (d.X + d.R) * v.Scale);
        y0 = std::min(y0, (d.Y - d.R) * v.Scale), y1 = std::max(y1, (d.Y + d.R) * v.Scale);
      }
    std::printf("slide %2d %-12s %zu circles %zu curves %zu keys; discs span x %.1f..%.1f y %.1f..%.1f%s\n",
                v.Slide, v.File.c_str(), records.Circles.size(), records.Curves.size(),
                records.Frames.size(), x0, x1, y0, y1,
                x0 < 0 || y0 < 0 || x1 > v.Width || y1 > v.Height ? "  OUTSIDE" : "");
    const View view{v.Width, v.Height, v.Scale, v.Layers, v.Marks, {}};
    char name[64];
    std::snprintf(name, sizeof name, "slide-%02d-%s.png", v.Slide, v.File.c_str());
    canvas::Bitmap picture(v.Width, v.Height, 0xF0F0F0);
    PaintRecords(picture, records, states.back(), view);
    // The slide's picture lies over the top-left corner of the drawing area.
    const char* overlay = v.Slide >= 8 && v.Slide <= 10 ? "Bull.bmp"
                          : v.Slide == 13                ? "Man.bmp"
                          : v.Slide == 14 && v.Width > 400 ? "Shark.bmp"
                                                           : nullptr;
    for (const DemoFile& f : files)
      if (overlay && f.Name == overlay) {
        const std::vector<std::uint8_t> bytes(f.Bytes.begin(), f.Bytes.end());
        canvas::RasterCanvas(picture).Draw(0, 0, canvas::ToBitmap(canvas::ReadImage(bytes, f.Name)));
      }
    canvas::WritePng(picture, dir / name);
    if (v.File == "SharkTr.enr") {
      // Slides 14 and 15 whole: the box on the right over the area, the second picture below it.
      auto read = [&](const char* file) {
        for (const DemoFile& f : files)
          if (f.Name == file) {
            const std::vector<std::uint8_t> bytes(f.Bytes.begin(), f.Bytes.end());
            return canvas::ToBitmap(canvas::ReadImage(bytes, f.Name));
          }
        return canvas::Bitmap(1, 1);
      };
      for (int slide : {14, 15}) {
        canvas::Bitmap area(816, 490, 0xF0F0F0);
        for (const DemoFile& f : files)
          if (f.Name == "Shark.enr") {
            std::istringstream in2(f.Bytes);
            const auto r2 = engraving::ReadEngravingRecords(in2, f.Name);
            PaintRecords(area, r2, KeyStates(r2).back(), View{816, 490, 1.0, 1, true, {}});
          }
        canvas::RasterCanvas c(area);
        c.Draw(0, 0, read(slide == 14 ? "Shark.bmp" : "Shark3d.bmp"));
        c.Draw(338, 6, picture);
        c.Draw(338, 195, read(slide == 14 ? "SharkTr.bmp" : "SharkTr3d.bmp"));
        canvas::WritePng(area, dir / ("slide-" + std::to_string(slide) + "-whole.png"));
      }
    }
    if (states.size() < 2) continue;
    const int columns = 4, rows = int(states.size() + columns - 1) / columns;
    canvas::Bitmap sheet(columns * v.Width / 2, rows * v.Height / 2, 0x808080);
    for (std::size_t k = 0; k < states.size(); ++k) {
      canvas::Bitmap frame(v.Width, v.Height, 0xF0F0F0);
      PaintRecords(frame, records, states[k], view);
      const int ox = int(k % columns) * v.Width / 2, oy = int(k / columns) * v.Height / 2;
      for (int y = 0; y + 1 < v.Height; y += 2)
        for (int x = 0; x + 1 < v.Width; x += 2) sheet.SetPixel(ox + x / 2, oy + y / 2, frame.Pixel(x, y));
    }
    std::snprintf(name, sizeof name, "slide-%02d-%s-keys.png", v.Slide, v.File.c_str());
    canvas::WritePng(sheet, dir / name);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 && !(argc == 4 && std::string(argv[2]) == "--look")) {
    std::fprintf(stderr, "usage: make-demo-data OUTDIR [--look DIR]\n");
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
