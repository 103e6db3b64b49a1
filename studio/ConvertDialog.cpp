/*
 * Fills its controls from the given options and reads them back in Options. The colour check box
 * decides which of threshold and colour count can be edited.
 */
#include "studio/ConvertDialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>

namespace studio {

namespace {

// Colour clusters beyond this make one region per shade of an anti-aliased edge.
constexpr int MaxColours = 256;
// Tolerances (pixels) from a hair's breadth to a rough sketch.
constexpr double MinTolerance = 0.05, MaxTolerance = 50;

}  // namespace

ConvertDialog::ConvertDialog(const QString& pictureName,
                             const engraving::frombitmap::ConvertOptions& options, QWidget* parent)
    : QDialog(parent),
      Base_(options),
      Threshold_(new QSpinBox(this)),
      Colour_(new QCheckBox(tr("one figure per colour region"), this)),
      Colours_(new QSpinBox(this)),
      Tolerance_(new QDoubleSpinBox(this)) {
  setWindowTitle(tr("Convert %1").arg(pictureName));
  // The range comes before the value, since a spin box clamps to its current range: under the
  // default maximum of 99, a threshold of 128 would become 99.
  Threshold_->setRange(0, 255);
  Threshold_->setValue(options.Threshold);
  Threshold_->setToolTip(tr("A pixel darker than this (0..255) belongs to the figure"));
  Colour_->setChecked(options.Colour);
  Colours_->setRange(0, MaxColours);
  Colours_->setValue(options.Colours);
  // Qt shows this text in place of the minimum, here 0.
  Colours_->setSpecialValueText(tr("exact colours"));
  Tolerance_->setRange(MinTolerance, MaxTolerance);
  Tolerance_->setDecimals(2);
  Tolerance_->setSingleStep(0.25);
  // The box clamps and rounds what it is given: 0.01 becomes 0.05, and 0.333 becomes 0.33.
  Tolerance_->setValue(options.Tolerance);
  Tolerance_->setSuffix(tr(" px"));
  Tolerance_->setToolTip(tr("How far the discs may stray from the picture's outline"));
  auto sync = [this] {
    Threshold_->setEnabled(!Colour_->isChecked());
    Colours_->setEnabled(Colour_->isChecked());
  };
  connect(Colour_, &QCheckBox::toggled, this, sync);
  // The check box was set before the connection was made, and toggled fires only on a change, so
  // the first state is applied by hand.
  sync();

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  auto* form = new QFormLayout(this);
  form->addRow(new QLabel(tr("The picture is converted into fat curves."), this));
  form->addRow(tr("Threshold:"), Threshold_);
  form->addRow(tr("Colour mode:"), Colour_);
  form->addRow(tr("Colours:"), Colours_);
  form->addRow(tr("Tolerance:"), Tolerance_);
  form->addRow(buttons);
}

engraving::frombitmap::ConvertOptions ConvertDialog::Options() const {
  // Starting from the base keeps the options that have no control here. A disabled control still
  // hands over its value, so switching the mode loses neither setting.
  engraving::frombitmap::ConvertOptions options = Base_;
  options.Threshold = Threshold_->value();
  options.Colour = Colour_->isChecked();
  options.Colours = Colours_->value();
  options.Tolerance = Tolerance_->value();
  return options;
}

}  // namespace studio
