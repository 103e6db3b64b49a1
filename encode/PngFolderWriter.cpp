// A folder of numbered PNG files, one per frame.
#include <algorithm>
#include <cstdio>
#include <string>
#include <system_error>

#include "canvas/BitmapFile.h"
#include "encode/Writer.h"

namespace encode::detail {
namespace {

// Frames are numbered from 1 with at least four digits, so that a listing sorts them.
constexpr int MinDigits = 4;

std::string FrameName(int number, int digits) {
  char name[40];
  std::snprintf(name, sizeof name, "frame-%0*d.png", digits, number);
  return name;
}

// The frames are written with four digits and renamed at the end when there are more than 9999,
// since the count is not known before then.
class PngFolderWriter final : public Writer {
 public:
  explicit PngFolderWriter(const Setup& setup) : Setup_(setup), Temp_(setup.Output, true) {}

  void Add(const canvas::Bitmap& frame) override {
    ++Count_;
    try {
      canvas::WritePng(frame, Temp_.Path() / FrameName(Count_, MinDigits));
    } catch (const std::runtime_error& e) {
      Fail(Setup_.Output, std::string("frame ") + std::to_string(Count_) + ": " + e.what());
    }
  }

  void Finish() override {
    const int digits = std::max(MinDigits, int(std::to_string(Count_).size()));
    for (int n = Count_; digits > MinDigits && n >= 1; --n) {
      std::error_code ec;
      std::filesystem::rename(Temp_.Path() / FrameName(n, MinDigits),
                              Temp_.Path() / FrameName(n, digits), ec);
      if (ec) Fail(Setup_.Output, "cannot number the frames: " + ec.message());
    }
    Temp_.Commit();
  }

 private:
  Setup Setup_;
  Temporary Temp_;
  int Count_ = 0;
};

}  // namespace

std::unique_ptr<Writer> MakePngFolderWriter(const Setup& setup) {
  return std::make_unique<PngFolderWriter>(setup);
}

}  // namespace encode::detail
