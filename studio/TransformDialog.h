// TransformDialog: the values of a whole-figure transform — every radius times K plus D, a
// scale and a turn about the figure's centre, a move — for the selected circles or everything.
#pragma once

#include <QDialog>
#include <QDoubleSpinBox>
#include <QString>

#include "lib/Transform.h"

namespace studio {

class TransformDialog : public QDialog {
  Q_OBJECT

 public:
  // `what` names what the transform applies to ("the whole figure", "3 circles").
  explicit TransformDialog(const QString& what, QWidget* parent = nullptr);

  // The transform the fields give; the pivot is the centre of what it applies to.
  engraving::FigureTransform Transform() const;
  void SetTransform(const engraving::FigureTransform& t);

  // The user's check of the values before the dialog closes: a message naming the field when
  // the transform is refused (CheckFigureTransform), else "".
  QString Problem() const;

 protected:
  void accept() override;

 private:
  QDoubleSpinBox* RadiusScale_;
  QDoubleSpinBox* RadiusAdd_;
  QDoubleSpinBox* Scale_;
  QDoubleSpinBox* Rotate_;
  QDoubleSpinBox* MoveX_;
  QDoubleSpinBox* MoveY_;
};

// The undo step's name of a transform: what it changes, as "Radius × 1.3", "Rotate 90°, Move
// 10, 0"; "Transform (nothing)" when it changes nothing.
QString TransformName(const engraving::FigureTransform& t);

}  // namespace studio
