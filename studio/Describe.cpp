/*
 * Builds display strings from the model's current values.
 */
#include "studio/Describe.h"

#include <QStringList>

namespace studio {

// Swaps the outer bytes and drops anything above the low 24 bits: 0x123456 becomes #563412, and
// zero padding keeps six digits.
QString ColourText(engraving::TColor color) {
  const unsigned rgb = ((color & 0xFFu) << 16) | (color & 0xFF00u) | ((color >> 16) & 0xFFu);
  return QStringLiteral("#%1").arg(rgb, 6, 16, QLatin1Char('0'));
}

QString CircleText(int index, const engraving::TCircle& circle) {
  return QStringLiteral("circle %1: centre (%2, %3), radius %4")
      .arg(index)
      .arg(circle.X, 0, 'g', 6)
      .arg(circle.Y, 0, 'g', 6)
      .arg(circle.R, 0, 'g', 6);
}

QString CurveText(int index, const engraving::TFatCurve& curve, const Document& document) {
  QStringList discs;
  for (const engraving::TDisc* d = curve.FirstDisc(); d != nullptr; d = d->NextDisc()) {
    // Discs are named by their circle's pool index, so curves sharing a circle show the same
    // number.
    discs << QString::number(document.IndexOf(d->Circle));
  }
  return QStringLiteral("curve %1: degree %2, colour %3, circles %4")
      .arg(index)
      .arg(curve.Degree)
      .arg(ColourText(curve.Color), discs.join(QStringLiteral(", ")));
}

}  // namespace studio
