// Data files for the window's tests, written by the tests themselves: small engravings that tell
// apart by the colour of their fat curve, key frames for the animated slides, and bitmaps of one
// colour each.
#pragma once

#include <QDir>
#include <QImage>
#include <QString>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "canvas/Bitmap.h"
#include "canvas/BitmapFile.h"
#include "lib/Animator.h"
#include "lib/DrawFC.h"
#include "slides/SlideTable.h"
#include "tests/support/EnrBuilder.h"

namespace engraving::testing {

struct EngravingFixture {
  std::string Name;
  bool KeyFrames;  // opened on a slide that plays its film
};

// Every engraving file the slides open, in the order the slides first open them.
inline const std::vector<EngravingFixture> EngravingFiles = [] {
  std::vector<EngravingFixture> files;
  auto add = [&](std::string_view name, bool film) {
    if (name.empty()) return;
    auto known = std::find_if(files.begin(), files.end(), [&](auto& f) { return f.Name == name; });
    if (known == files.end()) {
      files.push_back({std::string(name), film});
    } else {
      known->KeyFrames = known->KeyFrames || film;
    }
  };
  for (const slides::Slide& s : slides::Table()) {
    add(s.Main, s.PlaysFilm());
    add(s.Second, false);  // nothing plays the second slot's film
  }
  return files;
}();

// Every bitmap file the slides load, in the order the slides first load them.
inline const std::vector<std::string> BitmapFiles = [] {
  std::vector<std::string> names;
  for (const slides::Slide& s : slides::Table())
    for (std::string_view name : {s.Image1, s.Image2})
      if (!name.empty() && std::find(names.begin(), names.end(), name) == names.end())
        names.emplace_back(name);
  return names;
}();

// Circles of every fixture engraving: one fat curve of degree 2 over them.
struct Circle {
  float X, Y, R;
};
inline constexpr Circle FixtureCircles[3] = {{100, 100, 20}, {300, 400, 20}, {500, 100, 20}};
// The middle circle in the two key frames of the animated fixtures; the second frame is where
// the loader leaves the circles.
inline constexpr Circle FirstKeyFrame = {300, 350, 25};
inline constexpr Circle LastKeyFrame = {300, 450, 15};

// The fat curve's colour ($00BBGGRR) in the named file: bluish shades, never the pure red and
// green of the control marks.
inline canvas::Color CurveColor(const std::string& fileName) {
  for (std::size_t i = 0; i < EngravingFiles.size(); ++i)
    if (fileName == EngravingFiles[i].Name) return canvas::Color(0xB00010 + 0x000500 * i);
  return 0;
}

// The colour ($00BBGGRR) that fills the named bitmap file.
inline canvas::Color PictureColor(const std::string& fileName) {
  for (std::size_t i = 0; i < BitmapFiles.size(); ++i)
    if (fileName == BitmapFiles[i]) return canvas::Color(0x3070A0 + 0x0A0000 * i);
  return 0;
}

// Which fixture file an engraving came from: "" for none, "?" for none of the fixtures.
inline std::string EngravingName(const TEngrave* engraving) {
  if (engraving == nullptr) return "";
  const TFatCurve* curve = engraving->FirstCurve();
  for (const auto& f : EngravingFiles)
    if (curve != nullptr && curve->Color == CurveColor(f.Name)) return f.Name;
  return "?";
}

// Which fixture bitmap file a picture came from: "" for no picture, "?" for none of them.
inline std::string PictureName(const QImage& picture) {
  if (picture.isNull()) return "";
  const QRgb shown = picture.pixel(0, 0);
  for (const std::string& name : BitmapFiles) {
    const canvas::Color c = PictureColor(name);
    if (shown == qRgb(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF))) return name;
  }
  return "?";
}

// The bytes of a fixture engraving: header, three circles, one 3-disc curve and, with key
// frames, two frames that move the middle circle.
inline std::string EngravingBytes(const std::string& fileName, bool keyFrames) {
  EnrBuilder b;
  b.Header(3, 0, 1, keyFrames ? 2 : 0);
  for (const auto& c : FixtureCircles) b.Circle(c.X, c.Y, c.R);
  b.Curve3(CurveColor(fileName), 0, 1, 2);
  if (keyFrames) {
    b.Frame(1, 3).Change(1, FirstKeyFrame.X, FirstKeyFrame.Y, FirstKeyFrame.R);
    b.Frame(1, 4).Change(1, LastKeyFrame.X, LastKeyFrame.Y, LastKeyFrame.R);
  }
  return b.Bytes;
}

inline void WriteFile(const QDir& dir, const std::string& name, const std::string& bytes) {
  std::ofstream(dir.filePath(QString::fromStdString(name)).toStdString(), std::ios::binary)
      << bytes;
}

// Writes every data file into dir except those named in `missing`.
inline void WriteDataFiles(const QDir& dir, const std::set<std::string>& missing = {}) {
  for (const auto& f : EngravingFiles)
    if (!missing.count(f.Name)) WriteFile(dir, f.Name, EngravingBytes(f.Name, f.KeyFrames));
  for (const std::string& name : BitmapFiles)
    if (!missing.count(name))
      canvas::WriteBmp(canvas::Bitmap(40, 30, PictureColor(name)),
                       dir.filePath(QString::fromStdString(name)).toStdString());
}

// The drawing context and the playback as a freshly started program has them.
inline void ResetProgramState() {
  CurrentCanvas = nullptr;
  ViewHeight = 0;
  ViewScale = 1.0;
  RadiusFactor = 0.0;
  GradientSteps = 1;
  ShowControlDiscs = ShowControlPolygon = ShowOutline = ShowAxis = false;
  StartPlayback(nullptr);
}

}  // namespace engraving::testing
