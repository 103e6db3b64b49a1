/*
 * Builds the slide window and runs its script. A click on the first button advances SlideIndex and
 * calls ShowSlide, which loads engravings and pictures, sets the renderer's global drawing
 * parameters, and then either repaints a paint box or starts a film that the timer plays. Slide 1
 * must run before a film can show, because it captures the background and makes the work bitmap on
 * which frames are composed. Drawing settings carry over from slide to slide until another slide
 * changes them. Exceptions from event handlers are caught at the edge to Qt and passed to
 * ReportError.
 */
#include "app/Demo.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPixmap>
#include <QResizeEvent>
#include <QScreen>
#include <QStyle>

#include <algorithm>
#include <exception>
#include <fstream>

#include "lib/DrawFC.h"
#include "lib/InpOutp.h"

namespace engraving {

namespace {

const char* const Caption = "Engraving: planar figures as unions of fat curves";

// One line per slide, each starting with its number in parentheses.
const char* const SlideTexts[SlideCount] = {
    "(0) This demo program presents a new approach to planar shape representation based on the "
    "so-called engraving form. The method was designed by the Engraving project in 2026; "
    "questions and comments are welcome on the project's issue tracker.",
    "(1) The fundamental unit of proposed approach is so-called Fat Bezier Curve. Shape and "
    "fattness of fat curve is controlled by control discs. Examples of fat curves of the second "
    "degree are presented.",
    "(2) The shape of fat curve may be changed by moving and scaling of control discs.",
    "(3) There are color fat curves. We can use them as \"a vector brush tool\" in graphics "
    "editors.",
    "(4) It is possible to set gradient painting for fat curves.",
    "(5) Engraving is a union of finit number of fat curves.",
    "(6) We can design animation using engraving transformation. Every frame of movie is created "
    "as the intermediate location of fat curves.",
    "(7) We can create simple movie on-line for web animation.",
    "(8) It is possible to create automaticaly engraving representation (bottom) for bitmap (top) "
    "trough middle axes transformation (skeleton).",
    "(9) \"3D\" visualisation of binary bitmaps now is available by gradient painting.",
    "(10) We can change the fatness of the bull by transforms of engraving representation.",
    "(11) We can create movie from this bitmap using engraving representation. The bull becomes "
    "alive.",
    "(12) The bull can transform to the giraffe or to the horse (may be donkey?)",
    "(13) We can paint engraving created from bitmap.",
    "(14) Proposed method presents opportunity for transformations of color bitmaps. The engraving "
    "(bottom left) of the sourse bitmap image (top left) is transformed (top right) and "
    "scan-converted (bottom right).",
    "(15) Engraving representation allows to create \"3D effects\" for color bitmaps.",
    "(16) The proposed tool may be included in the vector graphics editors of well-known "
    "software makers.",
    "(17) The method is described in the design notes of the Engraving project (2026); questions "
    "and comments are welcome on the project's issue tracker.",
};

const char* const AboutText =
    "Planar figures are represented in computer graphics in two ways. A discrete representation, "
    "such as a bitmap, stores a figure as a grid of pixels. It is easy to make and to show, but "
    "it is bound to one resolution, and bending or thickening the figure means drawing it anew, "
    "pixel by pixel.\n"
    "\n"
    "A continuous representation describes a figure by its boundary curves, or by a membership "
    "function that tells for every point of the plane whether it belongs to the figure. Such a "
    "description can be scaled and transformed freely, but changing the width or the shape of "
    "the figure easily makes its boundary cross itself or breaks the figure into pieces.\n"
    "\n"
    "This program shows another way: the engraving. An engraving is a union of fat curves. A fat "
    "curve is a one-parameter family of circles whose centres and radii follow a Bezier curve of "
    "degree 1 or 2 over a few control discs; the figure it covers is the union of all these "
    "circles, bounded by their envelope. Neighbouring fat curves share their control circles, so "
    "moving or scaling one circle reshapes every curve built on it, and the figure changes its "
    "width and its shape without falling apart.\n"
    "\n"
    "Engravings can be painted flat or as stacks of shrinking, brightening layers that give them "
    "a raised look; they can be made from bitmaps through their middle axis; and since a key "
    "frame only has to store circles, they are cheap to animate.\n"
    "\n"
    "Press \"Next slide\" to step through the examples. This demonstration is part of the "
    "Engraving project (2026); questions and comments are welcome on the project's issue "
    "tracker.";

// A timer's period until a slide sets one, as desktop form timers have it.
constexpr int DefaultTimerInterval = 1000;

// Blocks its caller until the box is closed, while exec() runs an event loop of its own, so timer
// ticks can still arrive. With no active window the box simply has no parent.
void ShowErrorBox(const std::string& message) {
  QMessageBox box(QMessageBox::Critical, QString::fromUtf8(Caption),
                  QString::fromStdString(message), QMessageBox::Ok, QApplication::activeWindow());
  box.exec();
}

// Red goes in the lowest byte, the reverse of Qt's 0xRRGGBB order: red 255, green 128, blue 0
// becomes 0x0080FF.
canvas::Color ToCanvasColor(const QColor& c) {
  return canvas::Color(c.red()) | (canvas::Color(c.green()) << 8) | (canvas::Color(c.blue()) << 16);
}

}  // namespace

// Handlers call through this variable at the moment of reporting, so a replacement also receives
// paint errors that were queued before it was set.
std::function<void(const std::string& message)> ReportError = ShowErrorBox;

// The range test comes first because n indexes the table directly. Timer1Timer plays nothing
// unless this is true, so the table's film flags must agree with the ShowSlide cases that call
// StartPlayback.
bool IsAnimatedSlide(std::int32_t n) {
  return n >= 0 && n < SlideCount && slides::Table()[std::size_t(n)].PlaysFilm();
}

void OpenEngraving(const std::string& fileName, std::unique_ptr<TEngrave>& engraving,
                   std::unique_ptr<TFilm>& film) {
  if (engraving != nullptr) {
    engraving.reset();
    film.reset();
  }
  CheckReadableFile(fileName);
  std::ifstream stream(fileName, std::ios::binary);
  // The check above opened and closed its own stream; this test catches a file that became
  // unreadable in between.
  if (!stream.is_open()) throw FileOpenError(fileName);
  LoadEngraving(stream, engraving, film, fileName);
}

// Tries three sources in turn: the screen's pixels, a rendering of one of the program's own
// windows, and finally the plain black bitmap. An inverted rectangle is clamped to zero size and
// returns early, before any grab.
std::unique_ptr<canvas::Bitmap> CaptureScreenRect(const TRect& rect) {
  const int width = std::max(0, rect.Right - rect.Left);
  const int height = std::max(0, rect.Bottom - rect.Top);
  // Black where neither the screen nor the window has anything to give.
  auto bitmap = std::make_unique<canvas::Bitmap>(width, height, 0x000000);
  if (width == 0 || height == 0) return bitmap;
  const QPoint topLeft(rect.Left, rect.Top);
  const QSize size(width, height);

  QPixmap shot;
  // The screen is the one holding the top-left corner, or the centre if that corner lies off every
  // screen, or else the primary one.
  QScreen* screen = QGuiApplication::screenAt(topLeft);
  if (screen == nullptr) screen = QGuiApplication::screenAt(QRect(topLeft, size).center());
  if (screen == nullptr) screen = QGuiApplication::primaryScreen();
  if (screen != nullptr) {
    // The grab takes coordinates relative to its screen: on a screen that starts at x = 1920, a
    // corner at x = 2000 becomes 80.
    const QPoint onScreen = topLeft - screen->geometry().topLeft();
    shot = screen->grabWindow(0, onScreen.x(), onScreen.y(), width, height);
  }
  if (shot.isNull()) {
    // No screen pixels here (a platform without screen capture): take the program's own window
    // that lies under the rectangle, rendered as it stands.
    for (QWidget* window : QApplication::topLevelWidgets()) {
      // The first visible window that touches the rectangle is used and the search stops there;
      // pixels from several windows are not combined.
      if (!window->isVisible() || !window->geometry().intersects(QRect(topLeft, size))) continue;
      shot = window->grab(QRect(window->mapFromGlobal(topLeft), size));
      break;
    }
  }
  if (shot.isNull()) return bitmap;
  // At a scale factor of 2, a 100 by 50 rectangle arrives as 200 by 100 pixels and is shrunk back,
  // so the result has the size that was asked for.
  QImage image = shot.toImage();
  // A screen of more than one device pixel per pixel gives a larger picture.
  if (image.size() != size)
    image = image.scaled(size, Qt::IgnoreAspectRatio, Qt::FastTransformation);
  canvas::Bitmap copied = BitmapFromImage(image);
  canvas::RasterCanvas(*bitmap).Draw(0, 0, copied);
  return bitmap;
}

// Takes what is on the screen at the control's place, including anything lying over it, rather
// than the control's own content. As right and bottom are excluded, adding width and height to the
// origin gives exactly the control's size.
std::unique_ptr<canvas::Bitmap> CaptureControl(const QWidget* control) {
  const QPoint origin = control->mapToGlobal(QPoint(0, 0));
  return CaptureScreenRect(
      {origin.x(), origin.y(), origin.x() + control->width(), origin.y() + control->height()});
}

// Builds a one-curve engraving in memory and paints it with the same renderer as the slides, so it
// needs no icon file. The circles and the fat curve are made with new and handed to the local
// engraving's lists; nothing is deleted here.
QIcon MakeIcon() {
  // The icon's side in pixels.
  constexpr int Side = 32;
  TEngrave curve;
  // One bent stroke across the icon, thick at its ends and thin in the middle.
  const double circles[3][3] = {{6, 8, 5}, {16, 30, 2.5}, {26, 8, 5}};
  auto* fat = new TFatCurve();
  for (const auto& c : circles) {
    auto* circle = new TCircle();
    circle->X = c[0];
    circle->Y = c[1];
    circle->R = c[2];
    circle->Precede(&curve.Circles);
    fat->AddDisc(new TDisc(circle));
  }
  fat->Color = 0xC06000;  // a dark blue as $00BBGGRR
  fat->Precede(&curve.Curves);

  canvas::Bitmap pixels(Side, Side);
  // Transparent where the curve does not paint.
  std::fill_n(pixels.Data(), std::size_t(Side) * Side, 0u);
  canvas::RasterCanvas target(pixels);

  {
    // The drawing context belongs to the window; the icon borrows it and gives it back.
    // Few enough layers to keep the shading within a small palette.
    const DrawingContext context({.Canvas = &target, .Height = Side, .Layers = 4});
    PaintEngraving(&curve);
  }

  const QImage view(reinterpret_cast<const uchar*>(pixels.Data()), Side, Side, pixels.Stride(),
                    QImage::Format_ARGB32_Premultiplied);
  // The view only borrows the memory of pixels, which goes at return, so the pixmap is made from a
  // copy.
  return QIcon(QPixmap::fromImage(view.copy()));
}

// Creates the components as children of the window, so QWidget's destructor deletes them. The
// order of creation is also the stacking order, so moving a block changes what covers what.
// Nothing is loaded here: the engravings stay null, and the paint handlers draw nothing until a
// slide fills them.
TForm1::TForm1() {
  setWindowTitle(QString::fromUtf8(Caption));
  setWindowIcon(MakeIcon());
  // The form's background is the button-face colour, as dialog-like desktop windows have it.
  QPalette formPalette = palette();
  formPalette.setColor(QPalette::Window, formPalette.color(QPalette::Button));
  setPalette(formPalette);
  setAutoFillBackground(true);
  QFont formFont(QStringLiteral("MS Sans Serif"));
  formFont.setPixelSize(10);
  setFont(formFont);
  // The text area's height; the drawing area below it is PaintBox1, as wide as the window.
  constexpr int TextHeight = 98;
  constexpr slides::BoxSize Area = slides::PaintBox1;
  resize(Area.Width, TextHeight + Area.Height);

  PaintBox1 = new TPaintBox(this);
  PaintBox1->setGeometry(0, TextHeight, Area.Width, Area.Height);
  PaintBox1->Color = 0xFFFFFF;
  // The handler goes through HandlePaint because an exception must not travel up through Qt's
  // painting code.
  PaintBox1->OnPaint = [this] { HandlePaint(&TForm1::PaintBox1Paint); };

  Image1 = new TImage(this);
  // Image1 has the same rectangle as PaintBox1 and lies over it. Without a picture it draws
  // nothing and PaintBox1 shows fully; with one, PaintBox1 shows only where the unscaled picture
  // does not reach.
  Image1->setGeometry(0, TextHeight, Area.Width, Area.Height);

  Image2 = new TImage(this);
  Image2->setGeometry(338, 293, 353, 282);

  PaintBox2 = new TPaintBox(this);
  PaintBox2->setGeometry(338, 104, slides::PaintBox2.Width, slides::PaintBox2.Height);
  // Matches the window's background, so this box's brush starts with the colour around it, unlike
  // the white of PaintBox1.
  PaintBox2->Color = ToCanvasColor(formPalette.color(QPalette::Window));
  PaintBox2->OnPaint = [this] { HandlePaint(&TForm1::PaintBox2Paint); };

  // Made after the graphic components and before the memos, so that a frame lies between them.
  FrameView = new TFrameView(this);

  Memo1 = new TMemo(this);
  Memo1->setGeometry(0, 0, Area.Width, TextHeight);
  Memo1->setReadOnly(true);
  Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  Memo1->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  Memo1->MaxLength = 255;
  QFont textFont(QStringLiteral("Times New Roman"));
  textFont.setPixelSize(16);
  Memo1->setFont(textFont);
  QPalette textPalette = Memo1->palette();
  textPalette.setColor(QPalette::Text, textPalette.color(QPalette::WindowText));
  Memo1->setPalette(textPalette);
  Memo1->setPlainText(QString());  // one empty line

  Button1 = new QPushButton(QStringLiteral("Next slide"), this);
  Button1->setGeometry(52, 78, 92, 20);
  connect(Button1, &QPushButton::clicked, this, [this] { Handle(&TForm1::Button1Click); });

  Button2 = new QPushButton(QStringLiteral("About"), this);
  Button2->setGeometry(156, 78, 85, 20);
  connect(Button2, &QPushButton::clicked, this, [this] { Handle(&TForm1::Button2Click); });

  Memo2 = new TMemo(this);
  Memo2->setGeometry(104, 215, 540, 247);
  Memo2->setMaximumWidth(1000);
  Memo2->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  Memo2->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  Memo2->setLineWrapMode(QPlainTextEdit::NoWrap);
  // The limit applies to typing and pasting only; setPlainText below puts in the whole script,
  // which is far longer.
  Memo2->MaxLength = 255;
  // Memo2 serves as the script's store: each slide text becomes one text block, and Line(n)
  // fetches slide n by block number. A newline inside a slide text would shift every slide after
  // it.
  QStringList lines;
  for (const char* text : SlideTexts) lines << QString::fromUtf8(text);
  Memo2->setPlainText(lines.join(QLatin1Char('\n')));
  Memo2->hide();

  Memo3 = new TMemo(this);
  Memo3->setGeometry(157, 97, 638, 254);
  Memo3->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  Memo3->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  Memo3->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  QFont aboutFont(QStringLiteral("MS Sans Serif"));
  aboutFont.setPixelSize(16);
  Memo3->setFont(aboutFont);
  Memo3->setPlainText(QString::fromUtf8(AboutText));
  Memo3->hide();

  QWidget::setTabOrder(Button1, Button2);
  QWidget::setTabOrder(Button2, Memo1);
  QWidget::setTabOrder(Memo1, Memo2);
  QWidget::setTabOrder(Memo2, Memo3);

  Timer1 = new QTimer(this);
  // Only the period is set here; the timer stays stopped until a slide with a film calls TimerOn.
  Timer1->setInterval(DefaultTimerInterval);
  connect(Timer1, &QTimer::timeout, this, [this] { Handle(&TForm1::Timer1Timer); });

  // Centred on the screen it opens on.
  if (QScreen* screen = QGuiApplication::primaryScreen())
    setGeometry(
        QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size(), screen->availableGeometry()));
}

// This body runs before the members are destroyed, and the child widgets go later still, in
// QWidget's destructor, so the timer and both paint boxes can still be used here. CurrentCanvas is
// shared with the renderer and must not keep pointing at a canvas that dies with the window.
TForm1::~TForm1() {
  // Stop drawing before the engravings go.
  Timer1->stop();
  if (CurrentCanvas == WorkCanvas_.get() || CurrentCanvas == PaintBox1->Canvas() ||
      CurrentCanvas == PaintBox2->Canvas())
    CurrentCanvas = nullptr;
}

// Runs the handler to its end or to its first exception. The steps after a throw are skipped and
// those before it stay done, so a slide whose file fails to load keeps the settings made up to
// that point.
void TForm1::Handle(void (TForm1::*handler)()) {
  try {
    (this->*handler)();
  } catch (const std::exception& error) {
    ReportError(error.what());
  }
}

// The message is copied into the lambda because the exception is gone by the time it runs. The
// lambda does not capture the window, so the report does not depend on the window still existing.
void TForm1::HandlePaint(void (TForm1::*handler)()) {
  try {
    (this->*handler)();
  } catch (const std::exception& error) {
    // A dialog must not open inside a paint; it opens as soon as the paint is over.
    QTimer::singleShot(0, [message = std::string(error.what())] { ReportError(message); });
  }
}

bool TForm1::event(QEvent* event) {
  // The window becomes the program's active window once, when it is first shown; focus coming
  // back from a message box is not a new activation.
  if (event->type() == QEvent::WindowActivate && !Activated_) {
    // Set before the handler runs, because an error box opened by the handler would activate the
    // window again on closing.
    Activated_ = true;
    Handle(&TForm1::FormActivate);
  }
  return QWidget::event(event);
}

void TForm1::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  AlignComponents();
}

// Memo1 keeps its height and takes the full width; the rest goes to the drawing area. With Memo1
// 98 high, a window of 1000 by 700 leaves a rectangle at (0, 98) of 1000 by 602.
void TForm1::AlignComponents() {
  if (Memo1 == nullptr) return;  // a resize while the components are being made
  Memo1->setGeometry(0, 0, width(), Memo1->height());
  const QRect rest(0, Memo1->height(), width(), std::max(0, height() - Memo1->height()));
  // Hidden components keep their place; they are aligned again when shown.
  for (QWidget* filler : {static_cast<QWidget*>(PaintBox1), static_cast<QWidget*>(Image1)}) {
    if (filler->isHidden() || filler->geometry() == rest) continue;
    // Both the old and the new rectangle are wiped, since the component repaints in each. An
    // unchanged one is skipped above, which leaves the current frame alone.
    FrameView->Erase(filler->geometry());
    filler->setGeometry(rest);
    FrameView->Erase(rest);
  }
}

// Shows the text of slide 0 without going through ShowSlide. SlideIndex is still 0, so the first
// click leads to slide 1, where the background is captured.
void TForm1::FormActivate() {
  ClearText();
  AddTextLine(Memo2->Line(0));
  TimerOff();
}

// The index moves before the slide is shown, so after a failed load the next click goes on to the
// following slide instead of repeating the failure. From 17 the increment gives 18, which wraps to
// 0.
void TForm1::Button1Click() {
  ++SlideIndex;
  if (SlideIndex > SlideCount - 1) SlideIndex = 0;
  ShowSlide(SlideIndex);
}

void TForm1::Button2Click() { Memo3->setVisible(Memo3->isHidden()); }

void TForm1::PaintBox1Paint() {
  if (MainEngraving == nullptr) return;
  // Aims the renderer at this box for the length of the handler. It must be a named local: an
  // unnamed temporary would end before PaintAllPasses runs.
  const DrawingContext context(*PaintBox1->Canvas(), PaintBox1->height());
  PaintAllPasses(MainEngraving.get());
}

void TForm1::PaintBox2Paint() {
  if (SecondEngraving == nullptr) return;
  const DrawingContext context(*PaintBox2->Canvas(), PaintBox2->height());
  PaintAllPasses(SecondEngraving.get());
}

// Composes one frame off-screen and shows it whole, so no half-drawn state reaches the window. The
// film step comes first, then the background, then the curves, then the copy to FrameView.
void TForm1::Timer1Timer() {
  // A timer left running on a slide without a film ticks here with no effect.
  if (!IsAnimatedSlide(SlideIndex)) return;
  // Slides run in order and slide 1 makes the bitmaps, so this only guards a broken order.
  if (WorkBitmap == nullptr || BackgroundBitmap == nullptr) return;
  PlaybackStep();
  // Covers the previous frame; without it, the figures of successive steps would pile up on the
  // work bitmap.
  WorkCanvas_->Draw(0, 0, *BackgroundBitmap);
  // Set for good rather than through a DrawingContext: the tick leaves the context on the work
  // bitmap at the height it painted with, and every paint handler aims it again before it draws.
  CurrentCanvas = WorkCanvas_.get();
  ViewHeight = PaintBox1->height();
  if (CurrentFilm == nullptr) return;
  if (CurrentFilm->Engraving != nullptr) PaintEngraving(CurrentFilm->Engraving);
  // Drawn after the curves so that it lies over them; among the film slides only slide 2 gets this
  // pass.
  if (SlideIndex == 2) ControlSkeletonPass(MainEngraving.get());
  // Puts the frame just below the text, at the corner where the background was captured. The frame
  // keeps the size the drawing area had on slide 1, even if the window has been resized since.
  FrameView->ShowFrame(*WorkBitmap, QPoint(0, Memo1->height()));
}

void TForm1::ClearText() { Memo1->clear(); }

void TForm1::AddTextLine(const QString& text) {
  // An empty memo holds one empty line, which the first added line fills.
  if (Memo1->document()->isEmpty()) {
    Memo1->setPlainText(text);
  } else {
    Memo1->appendPlainText(text);
  }
}

// The frame view lies over the paint boxes, so the old frame is wiped first; otherwise it would
// cover the fresh painting.
void TForm1::Refresh(TPaintBox* box) {
  FrameView->Erase(box->geometry());
  box->Refresh();
}

void TForm1::Hide(QWidget* component) {
  // A component that is already hidden must not wipe the frame. When slide 12 follows slide 11,
  // Image1 is hidden already and the last frame stays until the next tick.
  if (component->isHidden()) return;
  FrameView->Erase(component->geometry());
  component->hide();
}

void TForm1::Show(QWidget* component) {
  if (!component->isHidden()) return;
  // Must come before AlignComponents, which skips hidden components. Only then is the geometry
  // final, including any resize made while the component was hidden, and the right area is wiped.
  component->show();
  AlignComponents();
  FrameView->Erase(component->geometry());
}

void TForm1::LoadPicture(TImage* image, const char* fileName) {
  // If loading throws, the wipe below is skipped, so the frame stays along with the old picture.
  image->LoadPicture(QString::fromUtf8(fileName));
  FrameView->Erase(image->geometry());
}

void TForm1::TimerOn() {
  // Calling start() on a running timer would begin its period anew.
  if (!Timer1->isActive()) Timer1->start();
}

void TForm1::TimerOff() { Timer1->stop(); }

void TForm1::SetInterval(int milliseconds) {
  // A new period restarts a running timer; the same period leaves it alone.
  if (Timer1->interval() != milliseconds) Timer1->setInterval(milliseconds);
}

// The two flags are global and keep their values, so every slide except 0 sets them for itself.
void TForm1::Marks(bool on) {
  ShowControlDiscs = on;
  ShowControlPolygon = on;
}

// This also releases the film of the earlier slide, so a slide that plays one must call
// StartPlayback after this, never before.
void TForm1::OpenMain(const char* fileName) { OpenEngraving(fileName, MainEngraving, CurrentFilm); }

void TForm1::OpenSecond(const char* fileName) {
  OpenEngraving(fileName, SecondEngraving, SecondFilm);
}

// Each case changes only what differs, and parameters it leaves out keep the values of the slide
// before. Refresh paints at once, so whatever affects the picture must be set before it. Ticks
// arrive only after the handler returns to the event loop, so for film slides the order of the
// timer calls and the settings does not matter. A number out of range gets an empty text line and
// nothing else.
void TForm1::ShowSlide(std::int32_t n) {
  ClearText();
  AddTextLine(Memo2->Line(n));
  if (n < 0 || n >= SlideCount) return;
  switch (n) {
    case 0: break;
    case 1:
      // Captured before anything is loaded or refreshed, or the first figure would become part of
      // the background of every film.
      BackgroundBitmap = CaptureControl(Image1);
      WorkBitmap = std::make_unique<canvas::Bitmap>(*BackgroundBitmap);
      // The canvas draws on this particular bitmap, so it has to be remade together with it.
      WorkCanvas_ = std::make_unique<canvas::RasterCanvas>(*WorkBitmap);
      TimerOff();
      Marks(true);
      OpenMain("Demo1.enr");
      Refresh(PaintBox1);
      break;
    case 2:
      Marks(true);
      TimerOn();
      // A period of 100 ms gives about ten film steps a second; the slides that set 50 ms run at
      // about twenty.
      SetInterval(100);
      ViewScale = 1.0;
      OpenMain("Demo2h.enr");
      // No Refresh is needed here, as the first tick puts a frame over the drawing area.
      StartPlayback(CurrentFilm.get());
      break;
    case 3:
      TimerOff();
      Marks(false);
      ViewScale = 1.0;
      OpenMain("Demo3.enr");
      Refresh(PaintBox1);
      break;
    case 4:
      TimerOff();
      // Loads the same file as slide 3; the 20 gradient steps are what this slide changes.
      GradientSteps = 20;
      Marks(false);
      OpenMain("Demo3.enr");
      Refresh(PaintBox1);
      break;
    case 5:
      TimerOff();
      GradientSteps = 1;
      Marks(false);
      OpenMain("Tree.enr");
      ViewScale = 1.0;
      Refresh(PaintBox1);
      break;
    case 6:
      GradientSteps = 1;
      Marks(false);
      OpenMain("Tree1.enr");
      StartPlayback(CurrentFilm.get());
      SetInterval(100);
      TimerOn();
      ViewScale = 1.0;
      break;
    case 7:
      GradientSteps = 8;
      Marks(false);
      OpenMain("Film2.enr");
      StartPlayback(CurrentFilm.get());
      SetInterval(100);
      TimerOn();
      ViewScale = 0.7;
      break;
    case 8:
      TimerOff();
      // Loading the picture also wipes the last frame of slide 7 from Image1's area, which would
      // otherwise cover both the picture and the engraving.
      LoadPicture(Image1, "Bull.bmp");
      OpenMain("Bull.enr");
      GradientSteps = 1;
      ViewScale = 1.0;
      Marks(true);
      Refresh(PaintBox1);
      break;
    case 9:
      TimerOff();
      LoadPicture(Image1, "Bull.bmp");
      OpenMain("Bull.enr");
      GradientSteps = 20;
      // Shows the same picture and engraving as slide 8, but with 20 steps, a larger scale and no
      // marks.
      ViewScale = 1.6;
      Marks(false);
      Refresh(PaintBox1);
      break;
    case 10:
      TimerOff();
      LoadPicture(Image1, "Bull.bmp");
      OpenMain("Bull1.enr");
      GradientSteps = 20;
      ViewScale = 1.6;
      Marks(false);
      Refresh(PaintBox1);
      break;
    case 11:
      TimerOff();
      // Image1 stays hidden until slide 13 shows it again. The bull picture does not appear in the
      // film, because the background was captured on slide 1, before any picture was loaded.
      Hide(Image1);
      OpenMain("Bull2.enr");
      GradientSteps = 5;
      StartPlayback(CurrentFilm.get());
      SetInterval(50);
      TimerOn();
      ViewScale = 1.0;
      Marks(false);
      break;
    case 12:
      TimerOff();
      Hide(Image1);
      OpenMain("Giraf1.enr");
      GradientSteps = 1;
      StartPlayback(CurrentFilm.get());
      SetInterval(50);
      TimerOn();
      ViewScale = 0.7;
      Marks(false);
      break;
    case 13:
      TimerOff();
      LoadPicture(Image1, "Man.bmp");
      // Shown only after the new picture is in place, so the bull from the earlier slides does not
      // flash up.
      Show(Image1);
      OpenMain("Man1.enr");
      GradientSteps = 20;
      ViewScale = 1.0;
      Marks(false);
      Refresh(PaintBox1);
      break;
    case 14:
      TimerOff();
      LoadPicture(Image1, "Shark.bmp");
      LoadPicture(Image2, "SharkTr.bmp");
      OpenMain("Shark.enr");
      // PaintBox2 has nothing to draw until SecondEngraving is filled here.
      OpenSecond("SharkTr.enr");
      GradientSteps = 1;
      ViewScale = 1.0;
      Marks(true);
      Refresh(PaintBox1);
      Refresh(PaintBox2);
      break;
    case 15:
      TimerOff();
      // Only the two pictures differ from slide 14; the engravings and settings are the same, but
      // are set again so the slide does not rely on it.
      LoadPicture(Image1, "Shark3d.bmp");
      LoadPicture(Image2, "SharkTr3d.bmp");
      OpenMain("Shark.enr");
      OpenSecond("SharkTr.enr");
      GradientSteps = 1;
      ViewScale = 1.0;
      Marks(true);
      Refresh(PaintBox1);
      Refresh(PaintBox2);
      break;
    case 16:
      Hide(Image1);
      Hide(Image2);
      // SecondEngraving stays loaded, so this box would go on painting it if it were left visible.
      Hide(PaintBox2);
      TimerOff();
      Marks(true);
      OpenMain("Chiken.enr");
      GradientSteps = 1;
      // There is no Refresh in this case: hiding Image1 makes Qt repaint PaintBox1 below it once
      // the handler returns, when the scale and the engraving are already set.
      ViewScale = 0.4;
      break;
    case 17:
      Hide(Image1);
      Hide(Image2);
      // With both buttons gone no click can change the slide, and the film plays on until the
      // window closes.
      Hide(Button1);
      Hide(Button2);
      TimerOff();
      OpenMain("Chiken2.enr");
      GradientSteps = 1;
      StartPlayback(CurrentFilm.get());
      SetInterval(50);
      TimerOn();
      ViewScale = 1.0;
      Marks(false);
      break;
  }
}

}  // namespace engraving
