/*
 * Copies each circle's centre and radius beside its pointer; Restore writes through those
 * pointers, so the same circles must still exist.
 */
#include "studio/CircleSnapshot.h"

namespace studio {

CircleSnapshot::CircleSnapshot(engraving::TEngrave& engraving) {
  for (engraving::TCircle* c = engraving.FirstCircle(); c != nullptr;
       c = engraving::TEngrave::NextCircle(c))
    Saved_.push_back({c, c->X, c->Y, c->R});
}

void CircleSnapshot::Restore() const {
  for (const Values& v : Saved_) {
    v.Circle->X = v.X;
    v.Circle->Y = v.Y;
    v.Circle->R = v.R;
  }
}

}  // namespace studio
