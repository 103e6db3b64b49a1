// ConvertDialog: the converter's options for a picture about to be opened — threshold, colour
// mode and number of colours, tolerance.
#pragma once

#include <QCheckBox>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QSpinBox>

#include "frombitmap/FromBitmap.h"

namespace studio {

class ConvertDialog : public QDialog {
  Q_OBJECT

 public:
  // Starts from `options` (the last ones used).
  ConvertDialog(const QString& pictureName, const engraving::frombitmap::ConvertOptions& options,
                QWidget* parent = nullptr);

  engraving::frombitmap::ConvertOptions Options() const;

 private:
  engraving::frombitmap::ConvertOptions Base_;
  QSpinBox* Threshold_;
  QCheckBox* Colour_;
  QSpinBox* Colours_;
  QDoubleSpinBox* Tolerance_;
};

}  // namespace studio
