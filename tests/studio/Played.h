// A saved film played by the library as the demonstration's window plays it: the circles after
// each step, for the tests that check what a studio edit leaves in the file.
#pragma once

#include <QString>

#include <cstdint>
#include <fstream>
#include <memory>
#include <vector>

#include "lib/Animator.h"
#include "lib/InpOutp.h"

namespace engraving::testing {

// The circles (pool order) after 0, 1, … `steps` steps of playback of the file; empty when the
// file has no film.
inline std::vector<std::vector<engraving::CircleRecord>> PlayedSteps(const QString& path,
                                                                     std::int64_t steps) {
  std::ifstream in(path.toStdString(), std::ios::binary);
  std::unique_ptr<engraving::TEngrave> engraving;
  std::unique_ptr<engraving::TFilm> film;
  engraving::LoadEngraving(in, engraving, film, path.toStdString());
  std::vector<std::vector<engraving::CircleRecord>> played;
  if (film == nullptr) return played;
  engraving::StartPlayback(film.get());
  for (std::int64_t k = 0; k <= steps; ++k) {
    if (k > 0) engraving::PlaybackStep();
    std::vector<engraving::CircleRecord> pose;
    for (const engraving::TCircle* c = engraving->FirstCircle(); c != nullptr;
         c = engraving::TEngrave::NextCircle(c))
      pose.push_back({float(c->X), float(c->Y), float(c->R)});
    played.push_back(std::move(pose));
  }
  return played;
}

}  // namespace engraving::testing
