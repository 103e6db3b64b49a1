/*
 * Shows a document as text and lets the rows of its lists drive the selection. SetDocument fills
 * the lists from scratch, while ShowStep rewrites just what moves as a film plays. A row chosen in
 * the curve or circle list goes out as a signal carrying the pair kept in Selected_, and
 * SetSelected brings a choice made elsewhere back in without a signal. The panel holds a plain
 * pointer to the document and does not own it.
 */
#include "studio/InfoPanel.h"

#include <QVBoxLayout>

#include "studio/Describe.h"

namespace studio {

namespace {

// A box without width or height counts as empty and reads "none". For any other box QRectF's top()
// is the smaller y, so both ranges read from low to high.
QString BoxText(const QRectF& box) {
  if (box.isEmpty()) return QObject::tr("none");
  return QStringLiteral("x %1 .. %2, y %3 .. %4")
      .arg(box.left(), 0, 'g', 6)
      .arg(box.right(), 0, 'g', 6)
      .arg(box.top(), 0, 'g', 6)
      .arg(box.bottom(), 0, 'g', 6);
}

}  // namespace

InfoPanel::InfoPanel(QWidget* parent)
    : QWidget(parent),
      Summary_(new QLabel(this)),
      Tabs_(new QTabWidget(this)),
      Curves_(new QListWidget(this)),
      Circles_(new QListWidget(this)),
      KeyFrames_(new QListWidget(this)) {
  Summary_->setWordWrap(true);
  Summary_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  Tabs_->addTab(Curves_, tr("Curves"));
  Tabs_->addTab(Circles_, tr("Circles"));
  Tabs_->addTab(KeyFrames_, tr("Key frames"));
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(Summary_);
  layout->addWidget(Tabs_, 1);
  // Row -1 means no current row and is not passed on. Setting one half of Selected_ leaves the
  // other alone, so choosing a curve keeps the chosen circle.
  connect(Curves_, &QListWidget::currentRowChanged, this, [this](int row) {
    if (row < 0 || row == Selected_.Curve) return;
    Selected_.Curve = row;
    emit selected(Selected_);
  });
  connect(Circles_, &QListWidget::currentRowChanged, this, [this](int row) {
    if (row < 0 || row == Selected_.Circle) return;
    Selected_.Circle = row;
    emit selected(Selected_);
  });
  connect(KeyFrames_, &QListWidget::itemActivated, this, [this](QListWidgetItem* item) {
    emit keyFrameChosen(item->data(Qt::UserRole).toLongLong());
  });
  SetDocument(nullptr);
}

void InfoPanel::SetDocument(const Document* document) {
  Document_ = document;
  Selected_ = {};
  // Clearing and filling move the current row, which would otherwise go out as selections of the
  // new document. KeyFrames_ needs no blocker, since it reports activation by the user.
  const QSignalBlocker blockCurves(Curves_), blockCircles(Circles_);
  Curves_->clear();
  Circles_->clear();
  KeyFrames_->clear();
  if (document != nullptr) {
    const auto& curves = document->Curves();
    for (std::size_t i = 0; i < curves.size(); ++i)
      Curves_->addItem(CurveText(int(i), *curves[i], *document));
    const auto& circles = document->Circles();
    for (std::size_t i = 0; i < circles.size(); ++i)
      Circles_->addItem(CircleText(int(i), *circles[i]));
    for (const Document::KeyFrameMark& mark : document->Marks()) {
      const engraving::TFrame& frame = *document->Frames()[mark.Frame];
      auto* item = new QListWidgetItem(
          tr("key frame %1%2: step %3 (%4 in-between steps)")
              .arg(mark.Frame + 1)
              .arg(frame.Name.empty()
                       ? QString()
                       : QStringLiteral(" \"%1\"").arg(QString::fromStdString(frame.Name)))
              .arg(mark.Step)
              .arg(frame.Steps));
      // The step travels with the item, so activating a row needs neither its row number nor the
      // document.
      item->setData(Qt::UserRole, qint64(mark.Step));
      KeyFrames_->addItem(item);
    }
  }
  UpdateSummary();
}

// Only the rows of the circle list on screen are written again, so that a playing film over a
// large pool costs no more per step than the list shows.
void InfoPanel::ShowStep(qint64) {
  // The step argument is not read: the texts come from the document, which must already stand at
  // the new step.
  if (Document_ == nullptr) return;
  UpdateSummary();
  const auto& circles = Document_->Circles();
  if (!Circles_->isVisible() || circles.empty()) return;
  // The rows at the top and bottom pixel of the viewport bound the work. When the rows end above
  // the bottom edge there is no row there, so the last row of the list is taken.
  const QModelIndex top = Circles_->indexAt(QPoint(0, 0));
  const QModelIndex bottom = Circles_->indexAt(QPoint(0, Circles_->viewport()->height() - 1));
  const int last = bottom.isValid() ? bottom.row() : Circles_->count() - 1;
  for (int i = top.isValid() ? top.row() : 0; i <= last && std::size_t(i) < circles.size(); ++i)
    Circles_->item(i)->setText(CircleText(i, *circles[i]));
}

void InfoPanel::SetSelected(Hit hit) {
  // Selected_ is set along with the rows, so a later click is compared with what is shown. An
  // index of -1 clears the current row.
  Selected_ = hit;
  const QSignalBlocker blockCurves(Curves_), blockCircles(Circles_);
  Curves_->setCurrentRow(hit.Curve);
  Circles_->setCurrentRow(hit.Circle);
  if (hit.Curve >= 0) Curves_->scrollToItem(Curves_->currentItem());
  if (hit.Circle >= 0) Circles_->scrollToItem(Circles_->currentItem());
}

void InfoPanel::UpdateSummary() {
  if (Document_ == nullptr) {
    Summary_->setText(tr("No engraving open. Open a file with File > Open or drop one here."));
    return;
  }
  QString text = tr("<b>%1</b><br>%2 circles, %3 curves, %4 key frames<br>bounding box: %5")
                     .arg(QString::fromStdString(Document_->Name()).toHtmlEscaped())
                     .arg(Document_->Circles().size())
                     .arg(Document_->Curves().size())
                     .arg(Document_->Frames().size())
                     .arg(BoxText(Document_->Bounds()));
  if (Document_->HasFilm())
    text += tr("<br>film: step %1 of %2").arg(Document_->Step()).arg(Document_->Length());
  Summary_->setText(text);
}

}  // namespace studio
