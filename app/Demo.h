// Demo: the demonstration window — its components, the script of 18 slides, the paint handlers
// of the two paint boxes and the animation timer.
//
// Each slide replaces the line of text, loads engraving files (and some bitmap pictures) from the
// working directory, sets the drawing parameters of the renderer and has the engravings
// repainted; six slides play the film of their engraving, one interpolated step per timer tick,
// composed off-screen over the background captured on slide 1.
#pragma once

#include <QIcon>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "app/Components.h"
#include "canvas/Bitmap.h"
#include "canvas/RasterCanvas.h"
#include "lib/Animator.h"
#include "lib/Basis.h"
#include "slides/SlideTable.h"

namespace engraving {

// Shows the message of an error that ended an event handler; the program then goes on. Tests
// replace it so that no dialog ever waits for a click.
extern std::function<void(const std::string& message)> ReportError;

// The number of slides; they are numbered 0 to SlideCount - 1.
inline constexpr std::int32_t SlideCount = slides::SlideCount;
// The slides that play their engraving's film.
bool IsAnimatedSlide(std::int32_t n);

// A rectangle in screen coordinates, right and bottom excluded.
struct TRect {
  int Left = 0, Top = 0, Right = 0, Bottom = 0;
};

// Replaces the contents of an engraving slot and its film slot by those of the named file, looked
// up in the working directory. The slot's old contents are released first, so after an error the
// slot holds what the loader had built (nothing when the file could not be opened).
void OpenEngraving(const std::string& fileName, std::unique_ptr<TEngrave>& engraving,
                   std::unique_ptr<TFilm>& film);

// A new bitmap holding the pixels the screen shows in the rectangle. Where the window system
// gives no screen pixels, the program's own rendering of its window under the rectangle stands
// in for them.
std::unique_ptr<canvas::Bitmap> CaptureScreenRect(const TRect& rect);
// CaptureScreenRect of the control's client area.
std::unique_ptr<canvas::Bitmap> CaptureControl(const QWidget* control);

// The window's icon: a fat curve painted by the renderer.
QIcon MakeIcon();

class TForm1 : public QWidget {
 public:
  TForm1();
  ~TForm1() override;

  // The components, in the order they are created; later graphic components lie over earlier
  // ones, and the memos and buttons over all of them.
  TPaintBox* PaintBox1 = nullptr;
  TImage* Image1 = nullptr;
  TImage* Image2 = nullptr;
  TPaintBox* PaintBox2 = nullptr;
  TFrameView* FrameView = nullptr;  // the animation frames put on the window by the timer
  TMemo* Memo1 = nullptr;
  QPushButton* Button1 = nullptr;
  QPushButton* Button2 = nullptr;
  TMemo* Memo2 = nullptr;
  TMemo* Memo3 = nullptr;
  QTimer* Timer1 = nullptr;

  std::int32_t SlideIndex = 0;
  std::unique_ptr<TEngrave> MainEngraving;           // painted in PaintBox1, animated by the timer
  std::unique_ptr<TFilm> CurrentFilm;                // MainEngraving's film; nil without key frames
  std::unique_ptr<TEngrave> SecondEngraving;         // painted in PaintBox2
  std::unique_ptr<TFilm> SecondFilm;                 // nothing plays it
  std::unique_ptr<canvas::Bitmap> BackgroundBitmap;  // the drawing area as slide 1 found it
  std::unique_ptr<canvas::Bitmap> WorkBitmap;        // where each animation frame is composed

  // Event handlers; an error that leaves one goes to ReportError.
  void FormActivate();
  void Button1Click();
  void Button2Click();
  void PaintBox1Paint();
  void PaintBox2Paint();
  void Timer1Timer();

  // Whether FormActivate has run: the window has been the program's active window.
  bool Activated() const { return Activated_; }

  void ClearText();
  void AddTextLine(const QString& text);
  void ShowSlide(std::int32_t n);

 protected:
  bool event(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  // Runs an event handler; an error that leaves it is reported and the program goes on.
  void Handle(void (TForm1::*handler)());
  // The same for a paint handler, whose report waits until the paint is over.
  void HandlePaint(void (TForm1::*handler)());

  // Lays Memo1 along the top edge and PaintBox1 and Image1 over the rest of the client area.
  void AlignComponents();
  // Repaints a paint box at once, wiping the animation frame from its area.
  void Refresh(TPaintBox* box);
  void Hide(QWidget* component);
  void Show(QWidget* component);
  void LoadPicture(TImage* image, const char* fileName);
  void TimerOn();
  void TimerOff();
  void SetInterval(int milliseconds);
  void Marks(bool on);
  void OpenMain(const char* fileName);
  void OpenSecond(const char* fileName);

  bool Activated_ = false;
  // Draws on WorkBitmap; made with it on slide 1.
  std::unique_ptr<canvas::RasterCanvas> WorkCanvas_;
};

}  // namespace engraving
