#include "studio/Document.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <limits>
#include <stdexcept>

#include "studio/CircleSnapshot.h"

namespace studio {

namespace {

// The document whose film playback's shared state was last positioned for.
const Document* PlaybackOwner = nullptr;

}  // namespace

std::unique_ptr<Document> Document::Load(const std::string& path) {
  std::ifstream stream(path, std::ios::binary);
  if (!stream) throw std::runtime_error(path + ": cannot be opened for reading");
  std::unique_ptr<engraving::TEngrave> engraving;
  std::unique_ptr<engraving::TFilm> film;
  engraving::LoadEngraving(stream, engraving, film, path);
  return std::unique_ptr<Document>(new Document(std::move(engraving), std::move(film), path));
}

std::unique_ptr<Document> Document::FromRecords(const engraving::EngravingRecords& records,
                                                const std::string& name) {
  std::unique_ptr<engraving::TEngrave> engraving;
  std::unique_ptr<engraving::TFilm> film;
  engraving::BuildEngraving(records, engraving, film, name);
  return std::unique_ptr<Document>(new Document(std::move(engraving), std::move(film), name));
}

Document::Document(std::unique_ptr<engraving::TEngrave> engraving,
                   std::unique_ptr<engraving::TFilm> film, std::string name)
    : Name_(std::move(name)), Engraving_(std::move(engraving)), Film_(std::move(film)) {
  for (engraving::TCircle* c = Engraving_->FirstCircle(); c != nullptr;
       c = engraving::TEngrave::NextCircle(c)) {
    CircleIndex_.emplace(c, int(Circles_.size()));
    Circles_.push_back(c);
  }
  for (engraving::TFatCurve* c = Engraving_->FirstCurve(); c != nullptr; c = c->NextCurve())
    Curves_.push_back(c);
  if (Film_ == nullptr) return;
  for (engraving::TFrame* f = Film_->FirstFrame(); f != nullptr; f = f->NextFrame())
    Frames_.push_back(f);
  if (Frames_.empty()) {
    Film_.reset();
    return;
  }
  // The first segment shows t = 0 .. 1 over the first frame's steps + 2; every later one
  // t = 1/S .. 1 over S = the last frame's steps + 1.
  const std::int64_t first = std::int64_t(Frames_.front()->Steps) + 2;
  const std::int64_t later = std::int64_t(Frames_.back()->Steps) + 1;
  Marks_.push_back({1, 0});
  for (std::size_t j = 1; j < Frames_.size(); ++j)
    Marks_.push_back({first + std::int64_t(j - 1) * later, j});
  Length_ = first + std::int64_t(Frames_.size() - 1) * later;
  Marks_.push_back({Length_, 0});
  ShowStep(0);
}

Document::~Document() {
  if (PlaybackOwner == this) PlaybackOwner = nullptr;
}

int Document::IndexOf(const engraving::TCircle* circle) const {
  const auto at = CircleIndex_.find(circle);
  return at == CircleIndex_.end() ? -1 : at->second;
}

QRectF Document::Bounds() const {
  double left = std::numeric_limits<double>::infinity(), bottom = left;
  double right = -left, top = -left;
  for (const engraving::TFatCurve* curve : Curves_)
    for (const engraving::TDisc* d = curve->FirstDisc(); d != nullptr; d = d->NextDisc()) {
      const double r = std::abs(d->GetR());
      if (!std::isfinite(d->GetX() + d->GetY() + r)) continue;
      left = std::min(left, d->GetX() - r);
      right = std::max(right, d->GetX() + r);
      bottom = std::min(bottom, d->GetY() - r);
      top = std::max(top, d->GetY() + r);
    }
  if (!(left <= right)) return {};
  return QRectF(left, bottom, right - left, top - bottom);
}

bool Document::OwnsPlayback() const {
  return PlaybackOwner == this && engraving::LastKeyFrame == Frames_.back();
}

void Document::PositionBefore(std::int64_t step) {
  engraving::LastKeyFrame = Frames_.back();
  engraving::StartPlayback(Film_.get());
  PlaybackOwner = this;
  const std::int64_t first = std::int64_t(Frames_.front()->Steps) + 2;
  if (step <= first) {
    engraving::StepIndex = std::int32_t(step - 1);
    return;
  }
  // Steps after the first segment, counted from 0, fall into segments of `later` steps each,
  // numbered 1 .. later; segment s runs from frame s + 1 to frame s + 2, cyclically.
  const std::int64_t later = std::int64_t(Frames_.back()->Steps) + 1;
  const std::int64_t after = step - first - 1;
  const std::size_t from = std::size_t((after / later + 1) % std::int64_t(Frames_.size()));
  engraving::FromFrame = Frames_[from];
  engraving::ToFrame = Frames_[(from + 1) % Frames_.size()];
  engraving::SegmentSteps = std::int32_t(later);
  engraving::StepIndex = std::int32_t(after % later + 1);
}

void Document::ShowStep(std::int64_t step) {
  if (Film_ == nullptr) return;
  step = std::max<std::int64_t>(0, step);
  if (step == Step_ + 1 && OwnsPlayback()) {
    engraving::PlaybackStep();
  } else if (step == 0) {
    engraving::LastKeyFrame = Frames_.back();
    engraving::StartPlayback(Film_.get());
    PlaybackOwner = this;
  } else {
    PositionBefore(step);
    engraving::PlaybackStep();
  }
  Step_ = step;
}

void Document::WithFrame(std::size_t frame, const std::function<void()>& paint) {
  const CircleSnapshot now(*Engraving_);
  for (const engraving::TWanderer* w = Frames_.at(frame)->FirstWanderer(); w != nullptr;
       w = w->NextWanderer()) {
    w->Circle->X = w->X;
    w->Circle->Y = w->Y;
    w->Circle->R = w->R;
  }
  struct RestoreAtEnd {
    const CircleSnapshot& Snapshot;
    ~RestoreAtEnd() { Snapshot.Restore(); }
  } restore{now};
  paint();
}

}  // namespace studio
