// Components: the few kinds of window parts the demonstration window is made of, on Qt Widgets.
//
// They keep the behaviour of classic desktop form components that the window relies on: a paint
// box draws only what its handler paints, over whatever lies below it; an image with no picture
// draws nothing; a memo can limit what is typed; the frame view shows the last animation frame
// that was put on the window directly, until the area is repainted.
#pragma once

#include <QImage>
#include <QPlainTextEdit>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

#include "canvas/Bitmap.h"
#include "canvas/Canvas.h"
#include "canvas/RasterCanvas.h"

namespace engraving {

// A file that cannot be opened for reading: "Cannot open file NAME", followed by the reason when
// one is known (a folder opens as a stream on this system but reads as an empty file).
class FileOpenError : public std::runtime_error {
 public:
  explicit FileOpenError(const std::string& fileName, const std::string& reason = "")
      : std::runtime_error("Cannot open file " + fileName + (reason.empty() ? "" : ": " + reason)) {
  }
};

// Raises FileOpenError unless Name opens for reading as a file.
void CheckReadableFile(const std::string& name);

// A drawing surface whose handler paints through our canvas. The pixels the handler leaves alone
// stay transparent, so the window's background and the components below show through, as they
// do for a paint box drawn on its window's canvas.
class TPaintBox : public QWidget {
 public:
  explicit TPaintBox(QWidget* parent);

  // The canvas the handler draws on; the box's pixels reach the window when the handler returns.
  canvas::Canvas* Canvas() const { return Canvas_.get(); }
  // The box's own colour: the canvas brush holds it when the handler starts.
  canvas::Color Color = 0xFFFFFF;
  std::function<void()> OnPaint;

  // Repaints at once: the area is cleared and the handler has run when this returns.
  void Refresh();

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  canvas::Bitmap Surface_;
  std::unique_ptr<canvas::RasterCanvas> Canvas_;
};

// A picture drawn unscaled with its top-left corner at the component's; nothing without one.
class TImage : public QWidget {
 public:
  explicit TImage(QWidget* parent);

  const QImage& Picture() const { return Picture_; }
  void SetPicture(QImage picture);
  // Replaces the picture by the bitmap file's; on failure throws and keeps the old picture.
  void LoadPicture(const QString& fileName);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QImage Picture_;
};

// A multi-line text box that can refuse typing beyond a number of characters.
class TMemo : public QPlainTextEdit {
 public:
  explicit TMemo(QWidget* parent);

  // Characters the user may type in all; 0 means no limit. Text set by the program is not limited.
  int MaxLength = 0;

  // Line n of the text, counting from 0; empty beyond the last line.
  QString Line(int n) const;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void insertFromMimeData(const QMimeData* source) override;
  void inputMethodEvent(QInputMethodEvent* event) override;

 private:
  bool Accepts(const QString& typed) const;
};

// The last animation frame put on the window: a copy of its pixels drawn unscaled at the view's
// top-left corner, above the paint boxes and images and below the memos and buttons, letting the
// mouse through. Like pixels drawn straight onto a window, the frame stays until the next one or
// until a component below repaints, which wipes the frame from that component's area.
class TFrameView : public QWidget {
 public:
  explicit TFrameView(QWidget* parent);

  // Copies the bitmap's pixels and shows them at once with their top-left corner at `topLeft`.
  void ShowFrame(const canvas::Bitmap& frame, QPoint topLeft);
  // Wipes the frame from `area`, given in the parent's coordinates.
  void Erase(const QRect& area);
  const QImage& Shown() const { return Screen_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QImage Screen_;  // reused from frame to frame while the size stays
};

// A QImage over the bitmap's memory, without copying; valid while the bitmap keeps its size.
QImage WrapBitmap(const canvas::Bitmap& bitmap);
// A new bitmap with the image's pixels.
canvas::Bitmap BitmapFromImage(const QImage& image);

}  // namespace engraving
