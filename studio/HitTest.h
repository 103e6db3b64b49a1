// HitTest: which circle and which fat curve of a document lie under a model point.
#pragma once

#include <QPointF>

#include "studio/Document.h"

namespace studio {

// What lies under a point: indexes into the document's Circles() and Curves(), -1 for none.
struct Hit {
  int Circle = -1;
  int Curve = -1;
  friend bool operator==(const Hit&, const Hit&) = default;
};

// The smallest pool circle whose disc holds the point, and the topmost curve (the last painted)
// whose figure holds it, at the circles' current values. `slack` (model units) widens every
// disc, so that a point within a pixel of the edge still counts.
Hit HitAt(const Document& document, QPointF point, double slack);

}  // namespace studio
