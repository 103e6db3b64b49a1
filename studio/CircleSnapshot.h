// CircleSnapshot: the centres and radii of an engraving's pool at one moment, to write back
// after the circles were moved for a picture (a key frame behind the current one, a zoomed view).
#pragma once

#include <vector>

#include "lib/Basis.h"

namespace studio {

// Holds the values of every circle of the engraving, in pool order; the engraving must keep its
// circles (not their values) until Restore.
class CircleSnapshot {
 public:
  explicit CircleSnapshot(engraving::TEngrave& engraving);

  // Writes the saved values back into the circles.
  void Restore() const;

 private:
  struct Values {
    engraving::TCircle* Circle;
    double X, Y, R;
  };
  std::vector<Values> Saved_;
};

}  // namespace studio
