// ExportDialog: the choices of one export — for an SVG document the area (the view, or the whole
// figure at a scale), the layers and a transparent background; for a film the area, the layers,
// smooth edges and the tick; for a web page the picture's size and scale, the layers and the
// tick.
#pragma once

#include <QDialog>

#include "studio/Exporter.h"

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QSpinBox;

namespace studio {

class ExportDialog : public QDialog {
  Q_OBJECT

 public:
  // Starts from `settings` (what the view shows); `frames` is the film's loop length, 0 for none.
  ExportDialog(ExportKind kind, const ExportSettings& settings, qint64 frames,
               QWidget* parent = nullptr);

  ExportSettings Settings() const;

 private:
  ExportKind Kind_;
  ExportSettings Base_;
  QComboBox* Area_ = nullptr;
  QDoubleSpinBox* Scale_ = nullptr;
  QSpinBox* Width_ = nullptr;
  QSpinBox* Height_ = nullptr;
  QSpinBox* Layers_ = nullptr;
  QCheckBox* Antialias_ = nullptr;
  QCheckBox* Transparent_ = nullptr;
  QSpinBox* Tick_ = nullptr;
};

}  // namespace studio
