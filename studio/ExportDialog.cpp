/*
 * Builds a form with only the rows that one kind of export uses, then turns the answers back into
 * settings. The constructor leaves the pointer of a row it does not make null, and Settings()
 * tests those pointers, so a value without a row keeps what the caller passed in. The scale and
 * layers rows are made for every kind and are read without such a test.
 */
#include "studio/ExportDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QLabel>
#include <QSpinBox>

#include "canvas/Bitmap.h"
#include "studio/ViewTransform.h"

namespace studio {

namespace {

// The layers slider's range in the window: flat colour up to a shading finer than the eye
// separates.
constexpr int MaxLayers = 40;
// A minute per step; slower is surely a mistyped value.
constexpr int MaxTickMs = 60000;

QString Title(ExportKind kind) {
  switch (kind) {
    case ExportKind::Svg: return QObject::tr("Export as SVG");
    case ExportKind::Film: return QObject::tr("Export the film");
    case ExportKind::WebPage: return QObject::tr("Export a web page");
  }
  return {};
}

}  // namespace

ExportDialog::ExportDialog(ExportKind kind, const ExportSettings& settings, qint64 frames,
                           QWidget* parent)
    : QDialog(parent), Kind_(kind), Base_(settings) {
  setWindowTitle(Title(kind));
  auto* form = new QFormLayout(this);
  if (kind == ExportKind::Film)
    form->addRow(
        new QLabel(tr("One loop of the film: %n frame(s), one per step.", "", int(frames)), this));
  if (kind != ExportKind::WebPage) {
    Area_ = new QComboBox(this);
    Area_->addItem(tr("The view as shown"));
    Area_->addItem(tr("The whole figure"));
    Area_->setCurrentIndex(settings.WholeFigure ? 1 : 0);
    form->addRow(tr("Area:"), Area_);
  }
  Scale_ = new QDoubleSpinBox(this);
  // The range and the decimals are set before the value, because a spin box fits a new value to
  // the limits it has at that moment. The defaults stop at 99.99 with two decimals and would turn
  // a scale of 2.346 into 2.35.
  Scale_->setRange(ViewTransform::MinScale, ViewTransform::MaxScale);
  Scale_->setDecimals(3);
  Scale_->setValue(settings.Scale);
  Scale_->setToolTip(tr("Pixels per model unit"));
  form->addRow(tr("Scale:"), Scale_);
  // A web page has no area row, so its scale stays open to editing. For the other kinds the scale
  // counts only with the whole figure, since the view brings its own. The index was set before the
  // connection existed, hence the one direct call to sync().
  if (Area_ != nullptr) {
    auto sync = [this] { Scale_->setEnabled(Area_->currentIndex() == 1); };
    connect(Area_, &QComboBox::currentIndexChanged, this, sync);
    sync();
  }
  if (kind == ExportKind::WebPage) {
    Width_ = new QSpinBox(this);
    Height_ = new QSpinBox(this);
    for (QSpinBox* side : {Width_, Height_}) {
      side->setRange(1, canvas::Bitmap::MaxSide);
      side->setSuffix(tr(" px"));
    }
    Width_->setValue(settings.Width);
    Height_->setValue(settings.Height);
    form->addRow(tr("Width:"), Width_);
    form->addRow(tr("Height:"), Height_);
  }
  Layers_ = new QSpinBox(this);
  Layers_->setRange(1, MaxLayers);
  Layers_->setValue(settings.Layers);
  form->addRow(tr("Layers:"), Layers_);
  if (kind == ExportKind::Film) {
    Antialias_ = new QCheckBox(tr("smooth edges"), this);
    Antialias_->setChecked(settings.Antialias);
    form->addRow(tr("Anti-aliased:"), Antialias_);
  }
  if (kind == ExportKind::Svg) {
    Transparent_ = new QCheckBox(tr("no background rectangle"), this);
    Transparent_->setChecked(settings.Transparent);
    form->addRow(tr("Transparent:"), Transparent_);
  }
  if (kind != ExportKind::Svg) {
    Tick_ = new QSpinBox(this);
    Tick_->setRange(1, MaxTickMs);
    Tick_->setValue(settings.TickMs);
    Tick_->setSuffix(tr(" ms"));
    Tick_->setToolTip(tr("Time per step of the film"));
    form->addRow(tr("Tick:"), Tick_);
  }
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  form->addRow(buttons);
}

// Works on a copy of the base, so that values with no row for any kind, such as the marks and the
// background, pass through. With a base scale of 2.34567 the box shows 2.346; left alone it equals
// the rounded base and 2.34567 is returned, while typing 2.5 returns 2.5.
ExportSettings ExportDialog::Settings() const {
  ExportSettings settings = Base_;
  if (Area_ != nullptr) settings.WholeFigure = Area_->currentIndex() == 1;
  // The box shows the scale rounded: untouched, it stands for the exact one.
  if (Scale_->value() != Scale_->valueFromText(Scale_->textFromValue(Base_.Scale)))
    settings.Scale = Scale_->value();
  if (Width_ != nullptr) settings.Width = Width_->value();
  if (Height_ != nullptr) settings.Height = Height_->value();
  settings.Layers = Layers_->value();
  if (Antialias_ != nullptr) settings.Antialias = Antialias_->isChecked();
  if (Transparent_ != nullptr) settings.Transparent = Transparent_->isChecked();
  if (Tick_ != nullptr) settings.TickMs = Tick_->value();
  return settings;
}

}  // namespace studio
