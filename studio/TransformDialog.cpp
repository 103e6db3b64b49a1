/*
 * Edits a whole-figure transform in six spin boxes and lets the dialog close only on values that
 * CheckFigureTransform() takes. OK runs accept(), which asks Problem(), which in turn checks what
 * Transform() reads from the fields at that moment. SetTransform() fills the same fields from a
 * given transform. TransformName() needs no dialog and words a transform from its values alone.
 */
#include "studio/TransformDialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QMessageBox>
#include <QStringList>

#include <stdexcept>

namespace studio {

namespace {

// Field ranges: far beyond any figure's use, and wide enough that a negative scale can be typed
// (and refused with its reason rather than silently clamped).
constexpr double FieldLimit = 1e6;
// A value set from outside is rounded to this too: 1.23456 is read back as 1.2346.
constexpr int Decimals = 4;

QDoubleSpinBox* Field(QWidget* parent, double value, double step, const QString& tip) {
  auto* box = new QDoubleSpinBox(parent);
  // Range and decimals come before the value, since a new box spans 0 to 99.99 with two decimals
  // and would clamp or round it.
  box->setRange(-FieldLimit, FieldLimit);
  box->setDecimals(Decimals);
  box->setSingleStep(step);
  box->setValue(value);
  box->setToolTip(tip);
  return box;
}

// Six significant digits without trailing zeros: 1.3 gives "1.3", 1000000 gives "1e+06".
QString Number(double v) { return QString::number(v, 'g', 6); }

}  // namespace

// The starting values, 1 for both factors and 0 for the rest, are the transform that
// TransformName() calls "Transform (nothing)".
TransformDialog::TransformDialog(const QString& what, QWidget* parent)
    : QDialog(parent),
      RadiusScale_(Field(this, 1, 0.1, tr("Every radius is multiplied by this…"))),
      RadiusAdd_(Field(this, 0, 1, tr("…and this is added (model units); below 0 gives 0"))),
      Scale_(Field(this, 1, 0.1, tr("Centres and radii scale about the centre"))),
      Rotate_(Field(this, 0, 15, tr("Degrees counter-clockwise about the centre"))),
      MoveX_(Field(this, 0, 1, tr("Model units to the right"))),
      MoveY_(Field(this, 0, 1, tr("Model units up"))) {
  setWindowTitle(tr("Transform"));
  RadiusScale_->setObjectName(QStringLiteral("radiusScale"));
  RadiusAdd_->setObjectName(QStringLiteral("radiusAdd"));
  Scale_->setObjectName(QStringLiteral("scale"));
  Rotate_->setObjectName(QStringLiteral("rotate"));
  MoveX_->setObjectName(QStringLiteral("moveX"));
  MoveY_->setObjectName(QStringLiteral("moveY"));
  Rotate_->setSuffix(tr("°"));
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  // accept() is virtual, so the connection to QDialog's reaches the checking override below.
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  auto* form = new QFormLayout(this);
  form->addRow(new QLabel(tr("Applies to %1, its film with it.").arg(what), this));
  form->addRow(tr("Radius ×:"), RadiusScale_);
  form->addRow(tr("Radius +:"), RadiusAdd_);
  form->addRow(tr("Scale:"), Scale_);
  form->addRow(tr("Rotate:"), Rotate_);
  form->addRow(tr("Move X:"), MoveX_);
  form->addRow(tr("Move Y:"), MoveY_);
  form->addRow(buttons);
}

engraving::FigureTransform TransformDialog::Transform() const {
  engraving::FigureTransform t;
  t.RadiusScale = RadiusScale_->value();
  t.RadiusAdd = RadiusAdd_->value();
  t.Scale = Scale_->value();
  t.RotateDegrees = Rotate_->value();
  t.MoveX = MoveX_->value();
  t.MoveY = MoveY_->value();
  return t;
}

void TransformDialog::SetTransform(const engraving::FigureTransform& t) {
  RadiusScale_->setValue(t.RadiusScale);
  RadiusAdd_->setValue(t.RadiusAdd);
  Scale_->setValue(t.Scale);
  Rotate_->setValue(t.RotateDegrees);
  MoveX_->setValue(t.MoveX);
  MoveY_->setValue(t.MoveY);
}

QString TransformDialog::Problem() const {
  try {
    engraving::CheckFigureTransform(Transform());
  } catch (const std::invalid_argument& e) {
    return QString::fromStdString(e.what());
  }
  return {};
}

void TransformDialog::accept() {
  const QString problem = Problem();
  // Only the base accept() closes the dialog; after a warning it stays open with the values as
  // typed.
  if (problem.isEmpty()) return QDialog::accept();
  QMessageBox::warning(this, windowTitle(), problem);
}

QString TransformName(const engraving::FigureTransform& t) {
  QStringList parts;
  if (t.RadiusScale != 1) parts << QObject::tr("Radius × %1").arg(Number(t.RadiusScale));
  // The sign goes into the wording and the number is shown positive: -2 gives "Radius − 2".
  if (t.RadiusAdd != 0)
    parts << (t.RadiusAdd > 0 ? QObject::tr("Radius + %1").arg(Number(t.RadiusAdd))
                              : QObject::tr("Radius − %1").arg(Number(-t.RadiusAdd)));
  if (t.Scale != 1) parts << QObject::tr("Scale × %1").arg(Number(t.Scale));
  if (t.RotateDegrees != 0) parts << QObject::tr("Rotate %1°").arg(Number(t.RotateDegrees));
  // One nonzero coordinate is enough to name both: 10 and 0 give "Move 10, 0".
  if (t.MoveX != 0 || t.MoveY != 0)
    parts << QObject::tr("Move %1, %2").arg(Number(t.MoveX), Number(t.MoveY));
  if (parts.isEmpty()) return QObject::tr("Transform (nothing)");
  return parts.join(QStringLiteral(", "));
}

}  // namespace studio
