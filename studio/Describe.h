// Describe: the texts the studio shows for a circle, a curve and a colour.
#pragma once

#include <QString>

#include "lib/Basis.h"
#include "studio/Document.h"

namespace studio {

// "#rrggbb" of a colour $00BBGGRR.
QString ColourText(engraving::TColor color);
// "circle 3: centre (12.5, 40), radius 6".
QString CircleText(int index, const engraving::TCircle& circle);
// "curve 7: degree 2, colour #ff0000, circles 3, 4, 5".
QString CurveText(int index, const engraving::TFatCurve& curve, const Document& document);

}  // namespace studio
