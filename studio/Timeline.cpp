#include "studio/Timeline.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace studio {

namespace {

// Room at both ends so that the marks at step 0 and at the end are drawn whole.
constexpr int Inset = 8;

}  // namespace

Timeline::Timeline(QWidget* parent) : QWidget(parent) {
  setMouseTracking(false);
  setToolTip(tr("Film timeline: key frames are marked; drag the playhead to a step"));
}

void Timeline::SetFilm(qint64 length, std::vector<qint64> marks) {
  Length_ = std::max<qint64>(0, length);
  Marks_ = std::move(marks);
  Step_ = 0;
  update();
}

void Timeline::SetStep(qint64 step) {
  if (step == Step_) return;
  Step_ = step;
  update();
}

int Timeline::StepX(qint64 step) const {
  if (Length_ == 0) return Inset;
  const double share = double(step) / double(Length_);
  return Inset + int(std::lround(share * (width() - 2 * Inset - 1)));
}

qint64 Timeline::StepAt(int x) const {
  const int span = std::max(1, width() - 2 * Inset - 1);
  const double share = std::clamp(double(x - Inset) / span, 0.0, 1.0);
  return std::llround(share * double(Length_));
}

QSize Timeline::sizeHint() const { return {400, 28}; }
QSize Timeline::minimumSizeHint() const { return {100, 28}; }

void Timeline::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const int mid = height() / 2;
  p.fillRect(rect(), palette().base());
  p.setPen(palette().mid().color());
  p.drawLine(Inset, mid, width() - Inset - 1, mid);
  if (Length_ == 0) return;
  p.setPen(QPen(QColor(0xE0, 0x60, 0x20), 2));
  for (std::size_t i = 0; i < Marks_.size(); ++i) {
    const int x = StepX(int(i) == DraggedMark_ ? DragStep_ : Marks_[i]);
    p.drawLine(x, mid - 7, x, mid + 7);
  }
  const int x = StepX(Step_);
  p.setPen(Qt::NoPen);
  p.setBrush(palette().highlight());
  const QPoint head[] = {{x - 5, 2}, {x + 5, 2}, {x, 10}};
  p.drawPolygon(head, 3);
  p.setPen(QPen(palette().highlight().color(), 1));
  p.drawLine(x, 2, x, height() - 3);
}

void Timeline::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || Length_ == 0) return;
  DraggedMark_ = -1;
  // The first mark stands at step 1 whatever the steps are; the last one drawn wins a tie.
  for (std::size_t i = 1; i < Marks_.size(); ++i)
    if (std::abs(StepX(Marks_[i]) - event->pos().x()) <= MarkGrabPixels) DraggedMark_ = int(i);
  // A click on a mark moves the playhead there as anywhere else; a drag moves the mark.
  if (DraggedMark_ >= 0) DragStep_ = Marks_[std::size_t(DraggedMark_)];
  emit scrubbed(StepAt(event->pos().x()));
}

void Timeline::mouseMoveEvent(QMouseEvent* event) {
  if (!(event->buttons() & Qt::LeftButton) || Length_ == 0) return;
  if (DraggedMark_ < 0) return emit scrubbed(StepAt(event->pos().x()));
  // Past the end of the bar the mark may go further than the film is long now.
  const int span = std::max(1, width() - 2 * Inset - 1);
  DragStep_ =
      std::max<qint64>(Marks_[std::size_t(DraggedMark_) - 1] + 1,
                       std::llround(double(event->pos().x() - Inset) / span * double(Length_)));
  update();
}

void Timeline::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || DraggedMark_ < 0) return;
  const int mark = DraggedMark_;
  DraggedMark_ = -1;
  update();
  if (DragStep_ != Marks_[std::size_t(mark)]) emit markMoved(mark, DragStep_);
}

}  // namespace studio
