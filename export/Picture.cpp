// Still frames: the model placed and painted, as a bitmap, a PNG file or an SVG document.
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "canvas/AntialiasedCanvas.h"
#include "canvas/BitmapFile.h"
#include "canvas/RasterCanvas.h"
#include "canvas/SvgCanvas.h"
#include "export/Export.h"

namespace exporting {

namespace {

// The circles of a model moved into a placement for the life of the object.
class PlacedCircles {
 public:
  // Without a placement the list stays empty and the destructor has nothing to put back. Otherwise
  // each circle is scaled first and then shifted: with Scale 2 and OffsetX 5, a circle at X 10
  // with R 3 goes to X 25 with R 6.
  PlacedCircles(engraving::TEngrave& model, const std::optional<Placement>& place) {
    if (!place) return;
    for (engraving::TCircle* c = model.FirstCircle(); c != nullptr;
         c = engraving::TEngrave::NextCircle(c)) {
      // The old values are kept rather than worked out again from the new ones: undoing the sums
      // would round, and a Scale of 0 could not be undone.
      Saved_.push_back({c, c->X, c->Y, c->R});
      c->X = c->X * place->Scale + place->OffsetX;
      c->Y = c->Y * place->Scale + place->OffsetY;
      c->R = c->R * place->Scale;
    }
  }
  ~PlacedCircles() {
    for (const Value& v : Saved_) {
      v.Circle->X = v.X;
      v.Circle->Y = v.Y;
      v.Circle->R = v.R;
    }
  }
  PlacedCircles(const PlacedCircles&) = delete;
  PlacedCircles& operator=(const PlacedCircles&) = delete;

 private:
  struct Value {
    // Not owned: the model has to outlive this object and keep its circles meanwhile.
    engraving::TCircle* Circle;
    double X, Y, R;
  };
  std::vector<Value> Saved_;
};

// Points the renderer's progress at `progress` for the life of the object.
class PaintReports {
 public:
  // The earlier callback is moved aside and put back by the destructor, on an exception too. The
  // new one holds `progress` by reference, so that object must outlive this one.
  explicit PaintReports(const Progress& progress) : Old_(std::move(engraving::PaintProgress)) {
    if (!progress.Report && !progress.Stop.stop_possible()) {
      engraving::PaintProgress = nullptr;
      return;
    }
    engraving::PaintProgress = [&progress](std::size_t done, std::size_t total) {
      // Cancelled thrown here leaves through the renderer, so a stop takes effect at the next
      // report and not only once the picture is done.
      progress.CheckStop();
      if (progress.Report) progress.Report(std::int64_t(done), std::int64_t(total));
    };
  }
  ~PaintReports() { engraving::PaintProgress = std::move(Old_); }
  PaintReports(const PaintReports&) = delete;
  PaintReports& operator=(const PaintReports&) = delete;

 private:
  std::function<void(std::size_t, std::size_t)> Old_;
};

}  // namespace

void Progress::CheckStop() const {
  if (Stop.stop_requested()) throw Cancelled();
}

engraving::DrawingSettings PictureOptions::Settings(canvas::Canvas* canvas) const {
  // A placement's scale is already in the circles that PlacedCircles moved, so the drawing's own
  // scale is then 1; Scale counts only when there is no Place.
  return {.Canvas = canvas,
          .Height = Height,
          .Scale = Place ? 1.0 : Scale,
          .Layers = Layers,
          .ControlDiscs = Marks,
          .ControlPolygon = Marks,
          .Outline = Outline,
          .Axis = Axis};
}

std::unique_ptr<canvas::Canvas> FrameCanvas(canvas::Bitmap& bitmap, bool antialias) {
  if (antialias) return std::make_unique<canvas::AntialiasedCanvas>(bitmap);
  return std::make_unique<canvas::RasterCanvas>(bitmap);
}

void PaintModel(engraving::TEngrave& model, const PictureOptions& picture, canvas::Canvas& surface,
                const Progress& progress) {
  // These three are undone in reverse order, also when a stop throws: the progress callback first,
  // the circles last, so the context never outlives the placed coordinates.
  const PlacedCircles placed(model, picture.Place);
  const engraving::DrawingContext context(picture.Settings(&surface));
  const PaintReports reports(progress);
  engraving::PaintAllPasses(&model);
}

void PlaySteps(engraving::TFilm* film, std::int64_t steps, const std::string& sourceName) {
  if (film == nullptr)
    throw std::runtime_error(sourceName +
                             ": a step of the film is asked for, and the file has no key frames");
  // A count of 0 still needs a film and starts it, but advances nothing. PlaybackStep takes no
  // film, so the start has to come first.
  engraving::StartPlayback(film);
  for (std::int64_t k = 0; k < steps; ++k) engraving::PlaybackStep();
}

Model BuildModel(const engraving::EngravingRecords& records, const std::string& sourceName,
                 std::optional<std::int64_t> steps) {
  Model model;
  engraving::BuildEngraving(records, model.Engraving, model.Film, sourceName);
  // No value and 0 differ: without a value the model stays as built and needs no key frames.
  if (steps) PlaySteps(model.Film.get(), *steps, sourceName);
  return model;
}

canvas::Bitmap RenderFrame(const engraving::EngravingRecords& records,
                           const std::string& sourceName, const FrameOptions& frame,
                           const Progress& progress) {
  const Model model = BuildModel(records, sourceName, frame.Steps);
  const PictureOptions& picture = frame.Picture;
  canvas::Bitmap bitmap(picture.Width, picture.Height, picture.Background);
  // The canvas is a temporary that dies at the end of this statement, before the bitmap it was
  // made for is returned.
  PaintModel(*model.Engraving, picture, *FrameCanvas(bitmap, frame.Antialias), progress);
  return bitmap;
}

std::vector<std::uint8_t> FramePng(const engraving::EngravingRecords& records,
                                   const std::string& sourceName, const FrameOptions& frame,
                                   const Progress& progress) {
  return canvas::EncodePng(RenderFrame(records, sourceName, frame, progress));
}

void WritePng(const engraving::EngravingRecords& records, const std::string& sourceName,
              const FrameOptions& frame, const std::string& output, const Progress& progress) {
  const std::vector<std::uint8_t> png = FramePng(records, sourceName, frame, progress);
  // A stop asked for after the last paint report is caught here, before the output is touched.
  progress.CheckStop();
  WriteOutput(output, std::string_view(reinterpret_cast<const char*>(png.data()), png.size()));
}

std::string SvgOfModel(engraving::TEngrave& model, const FrameOptions& frame,
                       const std::string& output, const Progress& progress) {
  const PictureOptions& picture = frame.Picture;
  canvas::SvgCanvas svg(picture.Width, picture.Height,
                        frame.Transparent ? std::nullopt : std::optional(picture.Background));
  PaintModel(model, picture, svg, progress);
  // Looked at once the painting is done, so that a drawing cut short ends in an error and its text
  // is not returned.
  if (svg.Truncated())
    throw std::runtime_error(output + ": the drawing takes more than " +
                             std::to_string(canvas::SvgCanvas::MaxBytes >> 20) +
                             " MiB, the most the SVG writer takes; nothing was written");
  return svg.Text();
}

void WriteSvg(const engraving::EngravingRecords& records, const std::string& sourceName,
              const FrameOptions& frame, const std::string& output, const Progress& progress) {
  const Model model = BuildModel(records, sourceName, frame.Steps);
  const std::string text = SvgOfModel(*model.Engraving, frame, output, progress);
  progress.CheckStop();
  WriteOutput(output, text);
}

}  // namespace exporting
