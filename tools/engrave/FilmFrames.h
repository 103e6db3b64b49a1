// FilmFrames: the frames of one loop of an engraving's film, painted on several threads at once
// and handed over one by one, in order, on the calling thread.
//
// One loop is the part of the playback that repeats forever. The playback's first pass over
// the first segment takes the first key frame's step count; every segment after it, later
// passes over the first segment included, takes the last key frame's. The loop therefore starts
// where the playback comes back to the first key frame at the end of its first pass, and holds
// one frame per step: N · S frames for N key frames and S = the last key frame's steps + 1, the
// first of them the first key frame exactly and the last the step just before it comes round
// again. A file that repeats the loop shows what the playback shows from then on, without a jump.
//
// Each worker thread builds its own engraving from the records, starts the same playback on it
// and steps it forward to each of its frames, so a frame does not depend on the thread that
// painted it or on how many there are. At most a window of frames is painted and not yet taken.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "PictureOptions.h"
#include "canvas/Bitmap.h"
#include "lib/InpOutp.h"

namespace engrave {

// Where the loop lies in the playback: frame i shows the circles after First + i calls of
// PlaybackStep following StartPlayback.
struct FilmLoop {
  std::int64_t First = 0;
  std::int64_t Length = 0;
};

// The loop of a film of at least one key frame.
FilmLoop LoopOf(const engraving::EngravingRecords& records);

// How the frames are painted.
struct FrameOptions {
  PictureOptions Picture;
  bool Antialias = true;
};

// The work of painting one loop; Records outlives the call.
struct FilmJob {
  const engraving::EngravingRecords* Records = nullptr;
  std::string SourceName;  // the file, for messages
  FrameOptions Frames;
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

}  // namespace engrave
