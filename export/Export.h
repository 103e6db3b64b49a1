// Export: an engraving taken out of the program — a still frame as a PNG picture (aliased or
// anti-aliased) or an SVG document, one loop of its film as an animation file (GIF, WebP, MP4,
// WebM, a folder of PNGs) painted on several threads, and a self-contained web page that plays
// the film with the renderer compiled to WebAssembly. `engrave` and the studio both export
// through this library, so a picture made by one is the picture made by the other.
//
// What it owns and guarantees:
// - The picture: how a model is placed on the surface (the renderer's zoom, or the studio's
//   placement of every circle), the canvas a frame is painted on, and the standard paint.
// - Still frames and films from a file's records: each job builds its own model, so the
//   caller's model, playback and drawing state are left alone and a job may run on any thread.
// - Films: one loop of the playback, frame for frame, the same bytes whatever the number of
//   threads (see LoopOf and PaintFilm).
// - Outputs appear whole or not at all: written to a temporary file of this process's own
//   beside the output and renamed over it once complete (WriteOutput; the animation writers do
//   the same). An error or a cancel through the stop token removes the temporary file and
//   nothing else; so do SIGINT, SIGTERM and SIGHUP while WriteOutput writes, and while a film
//   is made when the caller turns the signal into an exception from its Progress calls.
// - Errors are std::runtime_error whose message starts with the file's name (the output's, or
//   the engraving's when the engraving is at fault) and says what is wrong; a stop request ends
//   the work with Cancelled. Messages never name a command-line flag.
// Knows nothing of any GUI library.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "canvas/Bitmap.h"
#include "canvas/Canvas.h"
#include "encode/AnimationFile.h"
#include "lib/Animator.h"
#include "lib/Basis.h"
#include "lib/DrawFC.h"
#include "lib/InpOutp.h"

namespace exporting {

// ---- Progress and cancelling ----------------------------------------------------------------

// Raised when the stop token asks the work to end; whatever was being written is removed.
class Cancelled : public std::runtime_error {
 public:
  Cancelled() : std::runtime_error("the export was cancelled") {}
};

// How long work reports back. Both calls come on the calling thread and may throw, which ends
// the work as an error of theirs would (the output is removed).
struct Progress {
  // Units done of the total: frames of a film, curves times layers of a still paint.
  std::function<void(std::int64_t done, std::int64_t total)> Report = nullptr;
  // Called every few tens of milliseconds while a film waits for its next frame.
  std::function<void()> Idle = nullptr;
  // Asked between units of work; once stop is requested the work raises Cancelled.
  std::stop_token Stop = {};

  // Raises Cancelled once stop has been requested.
  void CheckStop() const;
};

// ---- The picture ----------------------------------------------------------------------------

// The studio's placement: model point (x, y) at pixel (x · Scale + OffsetX, height − (y · Scale +
// OffsetY)), every circle moved and scaled before painting and the renderer's own zoom 1.
struct Placement {
  double Scale = 1.0;
  double OffsetX = 0.0, OffsetY = 0.0;
};

// Where and how a frame is painted; the defaults are the demonstration window's paint box.
struct PictureOptions {
  std::int32_t Width = 816, Height = 490;
  double Scale = 1.0;  // the renderer's zoom (the control marks keep their size)
  // When set, replaces Scale and puts model (0, 0) where it says.
  std::optional<Placement> Place = std::nullopt;
  std::int32_t Layers = 1;  // shading layers, 1 for flat colour
  bool Marks = false;       // control discs and control polygons
  bool Outline = false;
  bool Axis = false;
  canvas::Color Background = 0xFFFFFF;

  // The drawing settings for painting on `canvas`.
  engraving::DrawingSettings Settings(canvas::Canvas* canvas) const;
};

// The surface a bitmap frame is painted on: smooth edges, or the demonstration's aliased pixels.
std::unique_ptr<canvas::Canvas> FrameCanvas(canvas::Bitmap& bitmap, bool antialias);

// Paints `model` on `surface` with the standard passes (fill, control skeleton, outline and axis
// as asked). Under a Placement the circles get their values back before this returns. The
// progress reports curves times layers of the fill and is asked to stop after each curve.
void PaintModel(engraving::TEngrave& model, const PictureOptions& picture, canvas::Canvas& surface,
                const Progress& progress = {});

// ---- Still frames ---------------------------------------------------------------------------

// A model built from records, its film started and played when steps are asked for.
struct Model {
  std::unique_ptr<engraving::TEngrave> Engraving;
  std::unique_ptr<engraving::TFilm> Film;  // nil for a file without key frames
};

// Builds the model (errors name `sourceName`) and plays `steps` steps of its film, when given;
// steps asked of a file without key frames raise an error naming it.
Model BuildModel(const engraving::EngravingRecords& records, const std::string& sourceName,
                 std::optional<std::int64_t> steps = std::nullopt);
// Starts the model's film and plays `steps` steps; raises an error naming `sourceName` when
// the model has no film.
void PlaySteps(engraving::TFilm* film, std::int64_t steps, const std::string& sourceName);

// One frame of the figure, as a picture and as a vector document.
struct FrameOptions {
  PictureOptions Picture = {};
  std::optional<std::int64_t> Steps = std::nullopt;  // play the film this many steps first
  bool Antialias = false;
  bool Transparent = false;  // SVG only: no background rectangle
};

// The frame painted into a bitmap of the picture's size.
canvas::Bitmap RenderFrame(const engraving::EngravingRecords& records,
                           const std::string& sourceName, const FrameOptions& frame,
                           const Progress& progress = {});
// The frame as PNG bytes, and written as the PNG file `output`.
std::vector<std::uint8_t> FramePng(const engraving::EngravingRecords& records,
                                   const std::string& sourceName, const FrameOptions& frame,
                                   const Progress& progress = {});
void WritePng(const engraving::EngravingRecords& records, const std::string& sourceName,
              const FrameOptions& frame, const std::string& output, const Progress& progress = {});

// The SVG document of `model` as it stands: each curve at each layer one path. A drawing past
// the SVG writer's size limit raises an error naming `output`.
std::string SvgOfModel(engraving::TEngrave& model, const FrameOptions& frame,
                       const std::string& output, const Progress& progress = {});
// The same of a frame built from records, written as the file `output`.
void WriteSvg(const engraving::EngravingRecords& records, const std::string& sourceName,
              const FrameOptions& frame, const std::string& output, const Progress& progress = {});

// ---- Films ----------------------------------------------------------------------------------

// One loop is the part of the playback that repeats forever. The playback's first pass over the
// first segment takes the first key frame's step count; every segment after it, later passes
// over the first segment included, takes the last key frame's. The loop therefore starts where
// the playback comes back to the first key frame at the end of its first pass, and holds one
// frame per step: N · S frames for N key frames and S = the last key frame's steps + 1, the
// first of them the first key frame exactly and the last the step just before it comes round
// again. A file that repeats the loop shows what the playback shows from then on, without a jump.
//
// Frame i shows the circles after First + i calls of PlaybackStep following StartPlayback.
struct FilmLoop {
  std::int64_t First = 0;
  std::int64_t Length = 0;
};

// The loop of a film of at least one key frame.
FilmLoop LoopOf(const engraving::EngravingRecords& records);

// The work of painting one loop; Records outlives the call. Each worker thread builds its own
// engraving from the records, starts the same playback on it and steps it forward to each of its
// frames, so a frame does not depend on the thread that painted it or on how many there are. At
// most a window of frames is painted and not yet taken.
struct FilmJob {
  const engraving::EngravingRecords* Records = nullptr;
  std::string SourceName;  // the file, for messages
  PictureOptions Picture = {};
  bool Antialias = true;
  FilmLoop Loop;
  int Jobs = 1;  // worker threads, at least 1
};

// What the calling thread does with the frames.
struct FrameSink {
  // Takes frame `index`; frames come in order. May throw, which stops the workers.
  std::function<void(const canvas::Bitmap& frame, std::int64_t index)> Take;
  // Called every few tens of milliseconds while the next frame is not ready; may throw.
  std::function<void()> Idle = nullptr;
};

// Paints every frame of the loop and hands it to the sink. An exception of a worker or of the
// sink passes on after every worker has stopped.
void PaintFilm(const FilmJob& job, const FrameSink& sink);

// A film file: the frames of FilmJob, their time and the encoder's choices.
struct FilmOptions {
  PictureOptions Picture = {};
  bool Antialias = true;  // a film made to be shown is smooth
  int TickMs = 50;        // time per step: the demonstration's fastest timer
  encode::EncodeOptions Encoding = {};
  int Jobs = 1;  // worker threads painting frames
};

// The longest loop a film file holds: 14 hours at the default tick, surely a mistake in a file.
inline constexpr std::int64_t MaxLoopFrames = 1000000;

// Writes one loop of the film as `output`, in the format its name asks for (see
// encode::FormatForPath). The progress reports frames; a file without key frames, or with a
// loop longer than MaxLoopFrames, raises an error naming `sourceName` before anything is made.
void WriteFilm(const engraving::EngravingRecords& records, const std::string& sourceName,
               const FilmOptions& film, const std::filesystem::path& output,
               const Progress& progress = {});

// ---- Web pages ------------------------------------------------------------------------------

// What the page starts with; the page's own controls change the layers, marks, smoothing and
// speed later.
struct WebOptions {
  PictureOptions Picture = {};  // size, scale, layers, marks and background (no outline or axis)
  long TickMs = 50;             // time per step at speed 1
};

// Whether this build carries the compiled player (it needs emcc at build time).
bool WebPlayerAvailable();
// The page: the records written as an engraving file inside it, named on the page by
// `sourceName`'s file name. Raises an error when the build has no player.
std::string WebPage(const engraving::EngravingRecords& records, const std::string& sourceName,
                    const WebOptions& web);
// The page written as `output`.
void WriteWebPage(const engraving::EngravingRecords& records, const std::string& sourceName,
                  const WebOptions& web, const std::string& output);

// ---- Files ----------------------------------------------------------------------------------

// Writes `bytes` as the file `path` ("-" for standard output). An existing output that is not a
// regular file (a FIFO, a device) is written in place; a link to a file is followed, so that the
// new file takes the linked file's place. Any other output is written to a temporary file of
// this process's own, created exclusively beside it, and renamed over it once complete, so that
// the last complete writer wins; on an error, SIGINT, SIGTERM or SIGHUP that temporary file, and
// nothing else, is removed. Writers on several threads take turns. Failures raise "Cannot create file PATH: REASON" or
// "PATH: write error: REASON".
void WriteOutput(const std::string& path, std::string_view bytes);

// Writes to standard output and flushes it; raises "standard output: write error: REASON".
void WriteStandardOutput(std::string_view bytes);
void FlushStandardOutput();

}  // namespace exporting
