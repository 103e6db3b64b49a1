// Timeline: a film's steps from 0 to its length as a bar, the key frames marked on it and a
// playhead that the mouse drags; a key frame's mark (all but the first) dragged to another step
// asks for the steps between key frames to change.
#pragma once

#include <QWidget>

#include <vector>

namespace studio {

class Timeline : public QWidget {
  Q_OBJECT

 public:
  explicit Timeline(QWidget* parent = nullptr);

  // A new film: its length in steps (0 for none) and the steps of its key frames.
  void SetFilm(qint64 length, std::vector<qint64> marks);
  void SetStep(qint64 step);
  const std::vector<qint64>& Marks() const { return Marks_; }
  // The column of a step, and the step nearest to a column.
  int StepX(qint64 step) const;
  qint64 StepAt(int x) const;

  // How near (pixels) a press must be to a mark to drag it rather than the playhead.
  static constexpr int MarkGrabPixels = 4;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 signals:
  void scrubbed(qint64 step);
  // Mark `mark` (an index into Marks()) was dragged to `step`.
  void markMoved(int mark, qint64 step);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  qint64 Length_ = 0;
  qint64 Step_ = 0;
  std::vector<qint64> Marks_;
  int DraggedMark_ = -1;
  qint64 DragStep_ = 0;
};

}  // namespace studio
