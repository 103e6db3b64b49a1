// InfoPanel: the side panel — the document's counts and bounding box, where the film stands, and
// lists of its curves, circles and key frames that follow and make the selection.
#pragma once

#include <QLabel>
#include <QListWidget>
#include <QTabWidget>
#include <QWidget>

#include "studio/Document.h"
#include "studio/HitTest.h"

namespace studio {

class InfoPanel : public QWidget {
  Q_OBJECT

 public:
  explicit InfoPanel(QWidget* parent = nullptr);

  // Fills the lists for a document (nil for none).
  void SetDocument(const Document* document);
  // The film's current step, and the bounding box at it.
  void ShowStep(qint64 step);
  void SetSelected(Hit hit);

  QString Summary() const { return Summary_->text(); }
  QListWidget* Curves() const { return Curves_; }
  QListWidget* Circles() const { return Circles_; }
  QListWidget* KeyFrames() const { return KeyFrames_; }

 signals:
  void selected(studio::Hit hit);
  void keyFrameChosen(qint64 step);

 private:
  void UpdateSummary();

  const Document* Document_ = nullptr;
  QLabel* Summary_;
  QTabWidget* Tabs_;
  QListWidget* Curves_;
  QListWidget* Circles_;
  QListWidget* KeyFrames_;
  Hit Selected_;
};

}  // namespace studio
