// engrave film: one loop of an engraving's film written as an animation file (GIF, WebP, MP4,
// WebM) or a folder of PNGs, painted on every core.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "Command.h"
#include "Files.h"
#include "PictureOptions.h"
#include "encode/AnimationFile.h"
#include "export/Export.h"
#include "lib/InpOutp.h"

namespace engrave {

namespace {

// The demonstration's fastest animation timer.
constexpr long DefaultTickMs = 50;
// The longest frame time every format stores exactly (GIF's 16-bit centiseconds hold more, but
// WebP and the encoder take at most this).
constexpr long MaxTickMs = 65535;
// More threads than this only queue for the same cores.
constexpr long MaxJobs = 1024;

// ---- Interrupts -----------------------------------------------------------------------------

constexpr int InterruptSignals[] = {SIGINT, SIGTERM, SIGHUP};
volatile std::sig_atomic_t PendingSignal = 0;

extern "C" void NoteSignal(int signal) { PendingSignal = signal; }

// Raised between frames once a signal has arrived, so that the encoder's temporary file is
// removed as the stack unwinds.
struct Interrupted {
  int Signal;
};

// Catches the interrupting signals for its lifetime (except one ignored from the start, as
// under nohup); a handler only notes the signal, the export looks for it between frames.
class InterruptCatcher {
 public:
  InterruptCatcher() {
    for (std::size_t i = 0; i < std::size(InterruptSignals); ++i) {
      struct sigaction action {};
      action.sa_handler = NoteSignal;
      action.sa_flags = SA_RESTART;
      sigemptyset(&action.sa_mask);
      ::sigaction(InterruptSignals[i], nullptr, &Old_[i]);
      Installed_[i] =
          Old_[i].sa_handler != SIG_IGN && ::sigaction(InterruptSignals[i], &action, nullptr) == 0;
    }
  }
  ~InterruptCatcher() {
    for (std::size_t i = 0; i < std::size(InterruptSignals); ++i)
      if (Installed_[i]) ::sigaction(InterruptSignals[i], &Old_[i], nullptr);
  }
  InterruptCatcher(const InterruptCatcher&) = delete;
  InterruptCatcher& operator=(const InterruptCatcher&) = delete;

  static void Check() {
    if (PendingSignal != 0) throw Interrupted{PendingSignal};
  }

 private:
  struct sigaction Old_[std::size(InterruptSignals)]{};
  bool Installed_[std::size(InterruptSignals)]{};
};

// Ends the process by the signal that interrupted it, as if nothing had caught it.
[[noreturn]] void DieOf(int signal) {
  ::signal(signal, SIG_DFL);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, signal);
  ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
  ::raise(signal);
  std::_Exit(128 + signal);
}

// A hook for the tests only: when ENGRAVE_TEST_PAUSE_IN_WRITE names a FIFO, the export stops
// once half of its frames are in the encoder, until the test writes a byte to that FIFO, so
// that the tests can send a signal at that moment. Unset, it does nothing.
void PauseForTests() {
  const char* fifo = std::getenv("ENGRAVE_TEST_PAUSE_IN_WRITE");
  if (fifo == nullptr) return;
  const int fd = ::open(fifo, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return;
  char byte;
  while (::read(fd, &byte, 1) < 0 && errno == EINTR) {}
  ::close(fd);
}

// ---- Progress -------------------------------------------------------------------------------

// Frames done, frames per second and time left, on one line of stderr when it is a terminal.
class FilmProgress {
 public:
  FilmProgress(std::int64_t total, bool quiet)
      : Total_(total), Enabled_(!quiet && ::isatty(STDERR_FILENO) != 0) {}
  ~FilmProgress() {
    if (Enabled_ && Drawn_) std::cerr << "\n";
  }
  FilmProgress(const FilmProgress&) = delete;
  FilmProgress& operator=(const FilmProgress&) = delete;

  void Update(std::int64_t done) {
    if (!Enabled_) return;
    const auto now = Clock::now();
    // Redrawn a few times a second, and for the last frame.
    if (Drawn_ && done < Total_ && now - LastDrawn_ < std::chrono::milliseconds(200)) return;
    LastDrawn_ = now;
    Drawn_ = true;
    const double seconds = std::chrono::duration<double>(now - Start_).count();
    const double rate = seconds > 0 ? double(done) / seconds : 0;
    constexpr int Width = 30;  // characters of the bar, short enough for any terminal
    const int filled = int(done * Width / std::max<std::int64_t>(Total_, 1));
    char line[160];
    std::snprintf(line, sizeof line, "\rfilm [%s%s] %lld/%lld frames, %.1f frames/s, %s left ",
                  std::string(std::size_t(filled), '#').c_str(),
                  std::string(std::size_t(Width - filled), ' ').c_str(), (long long)done,
                  (long long)Total_, rate,
                  rate > 0 ? Duration(double(Total_ - done) / rate).c_str() : "?");
    std::cerr << line << std::flush;
  }

 private:
  using Clock = std::chrono::steady_clock;
  static std::string Duration(double seconds) {
    const long s = std::lround(seconds);
    char text[32];
    std::snprintf(text, sizeof text, "%ld:%02ld", s / 60, s % 60);
    return text;
  }

  std::int64_t Total_;
  bool Enabled_;
  bool Drawn_ = false;
  Clock::time_point Start_ = Clock::now();
  Clock::time_point LastDrawn_;
};

// ---- The command ----------------------------------------------------------------------------

// The time per step from --tick or --fps.
int TickMs(const ArgParser& parser) {
  if (parser.Has("tick") && parser.Has("fps")) throw UsageError("give --tick or --fps, not both");
  if (!parser.Has("fps")) return int(parser.GetInt("tick", DefaultTickMs, 1, MaxTickMs));
  const double fps = parser.GetDouble("fps", 20, 1000.0 / MaxTickMs, 1000);
  return int(std::lround(1000 / fps));
}

// The records of the engraving at Path, refused when they hold no film to export.
engraving::EngravingRecords ReadFilm(const std::string& path, const std::string& output) {
  engraving::EngravingRecords records;
  {
    InputFile input(path);
    CheckOutputs({output}, {&input});
    records = engraving::ReadEngravingRecords(input.Stream(), path);
  }
  if (records.Frames.empty())
    throw std::runtime_error(path +
                             ": the file has no key frames, so there is no film to "
                             "export; 'engrave render' paints a still picture of it");
  const std::int64_t length = exporting::LoopOf(records).Length;
  if (length > exporting::MaxLoopFrames)
    throw std::runtime_error(path + ": one loop of the film has " + std::to_string(length) +
                             " frames, more than the " + std::to_string(exporting::MaxLoopFrames) +
                             " engrave exports");
  return records;
}

// Writes one loop of the film into the file; the file appears only once complete, and a signal
// ends the process, by that signal, with nothing written.
void Export(const engraving::EngravingRecords& records, const std::string& path,
            const exporting::FilmOptions& film, const std::string& output, bool quiet) {
  const InterruptCatcher catcher;
  try {
    FilmProgress progress(exporting::LoopOf(records).Length, quiet);
    auto report = [&](std::int64_t done, std::int64_t total) {
      InterruptCatcher::Check();
      progress.Update(done);
      if (done > 0 && done == total / 2) PauseForTests();
      InterruptCatcher::Check();
    };
    exporting::WriteFilm(records, path, film, output,
                         {.Report = report, .Idle = InterruptCatcher::Check});
  } catch (const Interrupted& interrupt) {
    DieOf(interrupt.Signal);
  }
}

int Film(const std::vector<std::string>& args) {
  ArgParser parser("film", args);
  parser.Value("output", "-o");
  DeclarePictureOptions(parser);
  parser.Flag("antialias");
  parser.Flag("no-antialias");
  parser.Value("tick");
  parser.Value("fps");
  parser.Value("jobs", "-j");
  parser.Value("quality");
  parser.Flag("dither");
  parser.Flag("quiet", "-q");
  parser.Parse();
  parser.ExpectPositional(1, "one engraving file");
  const std::string& path = parser.Positional()[0];
  const auto output = parser.Get("output");
  if (!output) throw UsageError("'film' needs -o OUT (.gif, .webp, .mp4, .webm or FOLDER/)");
  if (*output == "-") throw UsageError("'film' writes a file or a folder, not standard output");
  if (parser.Has("antialias") && parser.Has("no-antialias"))
    throw UsageError("give --antialias or --no-antialias, not both");

  exporting::FilmOptions film;
  film.Picture = ReadPictureOptions(parser);
  film.Antialias = !parser.Has("no-antialias");
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  film.Jobs = int(parser.GetInt("jobs", long(std::min<unsigned>(cores, MaxJobs)), 1, MaxJobs));
  film.TickMs = TickMs(parser);
  encode::EncodeOptions& encoding = film.Encoding;
  if (parser.Has("quality")) encoding.WebpQuality = int(parser.GetInt("quality", 75, 0, 100));
  encoding.GifDither = parser.Has("dither");
  const encode::Format format = encode::FormatForPath(*output);
  if (encoding.WebpQuality && format != encode::Format::Webp)
    throw UsageError("--quality is for WebP films only");
  if (encoding.GifDither && format != encode::Format::Gif)
    throw UsageError("--dither is for GIF films only");

  const engraving::EngravingRecords records = ReadFilm(path, *output);
  Export(records, path, film, *output, parser.Has("quiet"));
  return 0;
}

const RegisterCommand registration({
    "film",
    "write one loop of an engraving's film as a GIF, WebP, MP4, WebM or PNG folder",
    "Usage: engrave film FILE.enr -o OUT [OPTIONS]\n"
    "\n"
    "Plays the film of FILE.enr as the demonstration window does and writes one loop of it,\n"
    "one frame per step, starting at the first key frame; played in a loop, the file shows\n"
    "what the window shows, without a jump. The frames are painted on several threads and\n"
    "the output is the same whatever their number. The format follows OUT's extension.\n"
    "\n"
    "Options:\n"
    "  -o, --output OUT      the animation to write: OUT.gif, OUT.webp (lossless unless\n"
    "                        --quality), OUT.mp4 (H.264), OUT.webm (VP9), or FOLDER/ for\n"
    "                        numbered PNGs; written only when complete\n"
    "  --tick MS             time per step in milliseconds (default 50)\n"
    "  --fps F               frames per second, instead of --tick\n"
    "  --size WxH            picture size in pixels (default 816x490)\n"
    "  --scale S             zoom of the figure (default 1; the control marks keep their size)\n"
    "  --layers N            shading layers, 1 for flat colour (default 1, at most 1000)\n"
    "  --marks               draw the control discs and the control polygons\n"
    "  --background RRGGBB   colour of the picture before painting (default ffffff)\n"
    "  --antialias           smooth edges (the default)\n"
    "  --no-antialias        hard edges, pixel for pixel as 'engrave render' paints\n"
    "  --quality Q           WebP only: lossy at quality Q, 0 to 100\n"
    "  --dither              GIF only: dither frames of more than 256 colours\n"
    "  -j, --jobs N          threads painting frames (default: one per core)\n"
    "  -q, --quiet           no progress bar (it is drawn only when stderr is a terminal)\n",
    Film,
});

}  // namespace

}  // namespace engrave
