/*
 * Qt widgets for painting and text, with helpers that move pixels between canvas::Bitmap and
 * QImage. The paint box lets a callback draw on an off-screen surface, then blends that onto the
 * window. The image and the frame view keep their own pixels, so later repaints do not need the
 * source. The memo checks keys, pastes and input methods against one limit.
 */
#include "app/Components.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QTextBlock>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "canvas/BitmapFile.h"

namespace engraving {

QImage WrapBitmap(const canvas::Bitmap& bitmap) {
  return QImage(reinterpret_cast<const uchar*>(bitmap.Data()), bitmap.Width(), bitmap.Height(),
                bitmap.Stride(), QImage::Format_RGB32);
}

canvas::Bitmap BitmapFromImage(const QImage& image) {
  const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
  canvas::Bitmap bitmap(rgb.width(), rgb.height());
  for (int y = 0; y < rgb.height(); ++y)
    std::memcpy(bitmap.Row(y), rgb.constScanLine(y), std::size_t(bitmap.Stride()));
  return bitmap;
}

TPaintBox::TPaintBox(QWidget* parent)
    : QWidget(parent), Canvas_(std::make_unique<canvas::RasterCanvas>(Surface_)) {}

void TPaintBox::Refresh() { repaint(); }

void TPaintBox::paintEvent(QPaintEvent*) {
  Surface_.Resize(width(), height());
  // A zero word is a transparent pixel; everything the canvas paints is opaque (0xFF high byte).
  std::fill_n(Surface_.Data(), std::size_t(Surface_.Width()) * std::size_t(Surface_.Height()), 0u);
  Canvas_->SetBrushColor(Color);
  if (OnPaint) OnPaint();
  // The view borrows the surface's memory, and a zero word blends to nothing, so untouched pixels
  // keep what is below.
  const QImage view(reinterpret_cast<const uchar*>(Surface_.Data()), Surface_.Width(),
                    Surface_.Height(), Surface_.Stride(), QImage::Format_ARGB32_Premultiplied);
  QPainter painter(this);
  painter.drawImage(0, 0, view);
}

TImage::TImage(QWidget* parent) : QWidget(parent) {}

void TImage::SetPicture(QImage picture) {
  // A bitmap picture covers its whole rectangle, whatever alpha channel the file had.
  Picture_ = picture.isNull() ? QImage() : picture.convertToFormat(QImage::Format_RGB32);
  update();
}

void CheckReadableFile(const std::string& name) {
  std::error_code error;
  // With an error code a missing path gives false instead of throwing, so it falls through to the
  // stream test.
  if (std::filesystem::is_directory(name, error)) throw FileOpenError(name, "it is a directory");
  if (!std::ifstream(name, std::ios::binary).is_open()) throw FileOpenError(name);
}

void TImage::LoadPicture(const QString& fileName) {
  const std::string name = fileName.toStdString();
  // Tell a file that cannot be opened from one that is not a readable image.
  CheckReadableFile(name);
  const canvas::Bitmap picture = canvas::ToBitmap(canvas::ReadImage(name));
  // WrapBitmap shares memory with the local bitmap, so the deep copy must be taken before that
  // bitmap goes at return.
  SetPicture(WrapBitmap(picture).copy());
}

void TImage::paintEvent(QPaintEvent*) {
  if (Picture_.isNull()) return;
  QPainter painter(this);
  painter.drawImage(0, 0, Picture_);
}

TMemo::TMemo(QWidget* parent) : QPlainTextEdit(parent) {}

QString TMemo::Line(int n) const {
  const QTextBlock block = document()->findBlockByNumber(n);
  return block.isValid() ? block.text() : QString();
}

bool TMemo::Accepts(const QString& typed) const {
  if (MaxLength <= 0 || typed.isEmpty()) return true;
  // Selected text is about to be replaced and does not count: with a limit of 255, 250 characters
  // and 10 selected, 240 are kept and 15 more fit.
  const qsizetype kept = toPlainText().size() - textCursor().selectedText().size();
  return kept + typed.size() <= MaxLength;
}

void TMemo::keyPressEvent(QKeyEvent* event) {
  QString typed = event->text();
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) typed = QStringLiteral("\n");
  // Backspace and similar keys carry no printable text, so they still work when the memo is full.
  const bool inserts = !typed.isEmpty() && (typed.at(0).isPrint() || typed == QStringLiteral("\n"));
  if (!isReadOnly() && inserts && !Accepts(typed)) {
    event->accept();
    QApplication::beep();
    return;
  }
  QPlainTextEdit::keyPressEvent(event);
}

void TMemo::insertFromMimeData(const QMimeData* source) {
  if (MaxLength <= 0 || isReadOnly() || !source->hasText()) {
    QPlainTextEdit::insertFromMimeData(source);
    return;
  }
  const qsizetype kept = toPlainText().size() - textCursor().selectedText().size();
  // Text set by the program may exceed the limit; without the clamp, left() would get a negative
  // count and return the whole string.
  const qsizetype room = std::max<qsizetype>(0, MaxLength - kept);
  const QString text = source->text();
  if (text.size() > room) QApplication::beep();
  insertPlainText(text.left(room));
}

void TMemo::inputMethodEvent(QInputMethodEvent* event) {
  // Text still being composed has an empty commit string and passes.
  if (!isReadOnly() && !Accepts(event->commitString())) {
    event->accept();
    QApplication::beep();
    return;
  }
  QPlainTextEdit::inputMethodEvent(event);
}

TFrameView::TFrameView(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setAttribute(Qt::WA_OpaquePaintEvent);
  hide();
}

void TFrameView::ShowFrame(const canvas::Bitmap& frame, QPoint topLeft) {
  if (frame.Empty()) return;
  if (Screen_.width() != frame.Width() || Screen_.height() != frame.Height())
    Screen_ = QImage(frame.Width(), frame.Height(), QImage::Format_RGB32);
  for (int y = 0; y < frame.Height(); ++y)
    std::memcpy(Screen_.scanLine(y), frame.Row(y), std::size_t(frame.Stride()));
  // Brings back the parts Erase cut from the previous frame.
  clearMask();
  setGeometry(QRect(topLeft, Screen_.size()));
  show();
  repaint();
}

void TFrameView::Erase(const QRect& area) {
  if (isHidden()) return;
  // An empty mask means the whole view shows. With the view at (0, 98), an area at (338, 104)
  // becomes (338, 6).
  QRegion kept = mask().isEmpty() ? QRegion(rect()) : mask();
  kept -= area.translated(-pos());
  // An empty region would read as "no mask" next time, so a fully wiped view is hidden instead.
  if (kept.isEmpty()) {
    hide();
  } else {
    setMask(kept);
  }
}

void TFrameView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.drawImage(0, 0, Screen_);
}

}  // namespace engraving
