// The demonstration window, headless: the slide script, the paint handlers, the timer and the
// error reports, with data files that the tests write into a temporary working directory.
#include <QApplication>
#include <QFontInfo>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <string>
#include <vector>

#include "app/Demo.h"
#include "app/Screenshots.h"
#include "lib/DrawFC.h"
#include "tests/app/Fixtures.h"

namespace engraving::testing {

namespace {

// Counts the paints a widget receives.
class PaintCounter : public QObject {
 public:
  // The counter filters the events of the watched widget. Qt drops a filter that is destroyed, so
  // a counter on a test's stack may end before the widget does.
  explicit PaintCounter(QWidget* watched) { watched->installEventFilter(this); }
  int Count = 0;

 protected:
  // Counts the event before the widget gets it; returning false passes it on, so the widget still
  // paints as usual.
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++Count;
    return false;
  }
};

// The canvas colour holds red in its lowest byte, then green, then blue, the reverse of QRgb:
// 0xFF8040 becomes red 0x40, green 0x80, blue 0xFF.
QRgb Rgb(canvas::Color c) {
  return qRgb(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

// The texts of slides 1 to 15 exactly as they must read.
const char* const QuotedTexts[] = {
    nullptr,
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
    "(14) Proposed method presents opportunity for transformations of color bitmaps. The "
    "engraving (bottom left) of the sourse bitmap image (top left) is transformed (top right) "
    "and scan-converted (bottom right).",
    "(15) Engraving representation allows to create \"3D effects\" for color bitmaps.",
};

// What each slide leaves visible and whether it repainted PaintBox1 itself: the steps of the
// script that the slide table does not hold (SlideTable_test compares the window with the rest).
struct SlideState {
  int Slide;
  bool Image1Shown, Image2Shown, PaintBox2Shown;
  // True when PaintBox1 is painted before the click returns, not merely scheduled for the event
  // loop.
  bool Refresh;
};

// The rows run from slide 0 on without a gap, because the walk clicks once for each row after the
// first. Row 0 describes the window as opened, with no click and so no refresh.
const SlideState Walk[] = {
    {0, true, true, true, false},     {1, true, true, true, true},
    {2, true, true, true, false},     {3, true, true, true, true},
    {4, true, true, true, true},      {5, true, true, true, true},
    {6, true, true, true, false},     {7, true, true, true, false},
    {8, true, true, true, true},      {9, true, true, true, true},
    {10, true, true, true, true},     {11, false, true, true, false},
    {12, false, true, true, false},   {13, true, true, true, true},
    {14, true, true, true, true},     {15, true, true, true, true},
    {16, false, false, false, false}, {17, false, false, false, false},
};

}  // namespace

// Drives one TForm1 through clicks and direct timer calls. Qt Test runs initTestCase() once, then
// init() and cleanup() around each test and each data row, so a test starts on slide 0 in a new
// window. A slot whose name ends in _data supplies the rows for the slot of the same name without
// it.
class DemoWindowTest : public QObject {
  Q_OBJECT

 private:
  QTemporaryDir DataDir_;
  QString StartDir_;
  std::unique_ptr<TForm1> Form_;
  // The messages that the program passed to ReportError since init(); a test that expects no error
  // checks that it is empty.
  std::vector<std::string> Reports_;

  // A new window over the data files in dir, shown and activated as at program start.
  void Open(const QString& dir) {
    // The old window goes first, before the global state is reset and the directory changes under
    // it. Engravings are opened by bare names such as "Demo2h.enr", so the directory must be
    // current before a slide loads one.
    Form_.reset();
    ResetProgramState();
    QVERIFY(QDir::setCurrent(dir));
    Form_ = std::make_unique<TForm1>();
    Form_->show();
    QVERIFY(QTest::qWaitForWindowExposed(Form_.get()));
    Form_->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(Form_.get()));
  }

  // The click is delivered directly: its handler has finished when this returns, while repaints
  // that were only scheduled still wait for the event loop.
  void Next() { QTest::mouseClick(Form_->Button1, Qt::LeftButton); }

  // The window's pixels over the drawing area, below Memo1.
  QImage DrawingArea() {
    const int top = Form_->Memo1->height();
    // One fixed pixel format, because whole images are compared with QCOMPARE and images of
    // different formats count as unequal.
    return Form_->grab(QRect(0, top, Form_->width(), Form_->height() - top))
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
  }

  QRgb WindowColour() const { return Form_->palette().color(QPalette::Window).rgb(); }

 private slots:
  void initTestCase() {
    QVERIFY(DataDir_.isValid());
    WriteDataFiles(QDir(DataDir_.path()));
    StartDir_ = QDir::currentPath();
  }

  void init() {
    Reports_.clear();
    // Set before Open(), so that errors reported while the window is built are collected too.
    ReportError = [this](const std::string& message) { Reports_.push_back(message); };
    Open(DataDir_.path());
  }

  void cleanup() {
    // The window goes while its data directory is still current; afterwards the start directory is
    // restored, also for tests that opened another one.
    Form_.reset();
    QDir::setCurrent(StartDir_);
  }

  void startState() {
    TForm1& f = *Form_;
    QCOMPARE(f.SlideIndex, 0);
    QCOMPARE(f.Memo1->toPlainText(), f.Memo2->Line(0));
    QVERIFY(
        f.Memo1->toPlainText().startsWith(QStringLiteral("(0) This demo program presents a "
                                                         "new approach to planar shape "
                                                         "representation based on the "
                                                         "so-called engraving form. ")));
    QVERIFY(f.MainEngraving == nullptr && f.CurrentFilm == nullptr);
    QVERIFY(f.SecondEngraving == nullptr && f.SecondFilm == nullptr);
    QVERIFY(f.BackgroundBitmap == nullptr && f.WorkBitmap == nullptr);
    QVERIFY(!f.Timer1->isActive());
    QVERIFY(f.Memo2->isHidden() && f.Memo3->isHidden());
    QVERIFY(f.Image1->Picture().isNull() && f.Image2->Picture().isNull());
    QVERIFY(Reports_.empty());
    // Memo2 holds the slide texts, one block of text to a slide, which is why Line(n) can serve as
    // the expected text of slide n.
    QCOMPARE(f.Memo2->document()->blockCount(), SlideCount);
    QCOMPARE(f.Button1->text(), QStringLiteral("Next slide"));
    QCOMPARE(f.Button2->text(), QStringLiteral("About"));
    QVERIFY(!f.windowTitle().isEmpty());
    // value(0) gives an invalid size when the icon has none, so the comparison fails instead of
    // reading past an empty list.
    QCOMPARE(f.windowIcon().availableSizes().value(0), QSize(32, 32));
    QVERIFY(f.Memo1->isReadOnly() && !f.Memo3->isReadOnly());
    QCOMPARE(f.Memo1->font().family(), QStringLiteral("Times New Roman"));
    QCOMPARE(f.Memo1->font().pixelSize(), 16);
    QCOMPARE(f.Memo3->font().family(), QStringLiteral("MS Sans Serif"));
    QCOMPARE(f.Memo3->font().pixelSize(), 16);
    QCOMPARE(f.font().pixelSize(), 10);
    // The drawing area is empty: the window's own colour.
    const QImage area = DrawingArea();
    // Every seventh pixel each way: 117 by 70 samples stand for the 816 by 490 pixels of the area.
    for (int y = 0; y < area.height(); y += 7)
      for (int x = 0; x < area.width(); x += 7) QCOMPARE(area.pixel(x, y), WindowColour());
  }

  void layout_data() {
    QTest::addColumn<QString>("component");
    QTest::addColumn<QRect>("atStart");
    QTest::addColumn<QRect>("afterResize");  // the window grown to 1000 x 700
    // PaintBox1 and Image1 take what the 98 pixels of Memo1 leave: 588 - 98 = 490 at the start,
    // 700 - 98 = 602 after the resize. Memo1 grows in width only, and the remaining components
    // keep their places and sizes.
    QTest::newRow("PaintBox1") << "PaintBox1" << QRect(0, 98, 816, 490) << QRect(0, 98, 1000, 602);
    QTest::newRow("Image1") << "Image1" << QRect(0, 98, 816, 490) << QRect(0, 98, 1000, 602);
    QTest::newRow("Image2") << "Image2" << QRect(338, 293, 353, 282) << QRect(338, 293, 353, 282);
    QTest::newRow("PaintBox2") << "PaintBox2" << QRect(338, 104, 356, 189)
                               << QRect(338, 104, 356, 189);
    QTest::newRow("Memo1") << "Memo1" << QRect(0, 0, 816, 98) << QRect(0, 0, 1000, 98);
    QTest::newRow("Button1") << "Button1" << QRect(52, 78, 92, 20) << QRect(52, 78, 92, 20);
    QTest::newRow("Button2") << "Button2" << QRect(156, 78, 85, 20) << QRect(156, 78, 85, 20);
    QTest::newRow("Memo2") << "Memo2" << QRect(104, 215, 540, 247) << QRect(104, 215, 540, 247);
    QTest::newRow("Memo3") << "Memo3" << QRect(157, 97, 638, 254) << QRect(157, 97, 638, 254);
  }

  void layout() {
    QFETCH(QString, component);
    QFETCH(QRect, atStart);
    QFETCH(QRect, afterResize);
    TForm1& f = *Form_;
    const std::vector<std::pair<QString, QWidget*>> parts = {
        {"PaintBox1", f.PaintBox1}, {"Image1", f.Image1}, {"Image2", f.Image2},
        {"PaintBox2", f.PaintBox2}, {"Memo1", f.Memo1},   {"Button1", f.Button1},
        {"Button2", f.Button2},     {"Memo2", f.Memo2},   {"Memo3", f.Memo3}};
    // Stays null when a row names a component missing from the list, and the check after the loop
    // then stops the test before the pointer is used.
    QWidget* widget = nullptr;
    for (const auto& [name, w] : parts)
      if (name == component) widget = w;
    QVERIFY(widget != nullptr);
    QCOMPARE(f.size(), QSize(816, 588));
    QCOMPARE(widget->geometry(), atStart);
    f.resize(1000, 700);
    // A window system may apply the resize later, so this waits for the new size before the
    // component's geometry is read.
    QTRY_COMPARE(f.size(), QSize(1000, 700));
    QCOMPARE(widget->geometry(), afterResize);
  }

  void stackingOrder() {
    // Later graphic components lie over earlier ones; the frame of the animation over all of
    // them; memos and buttons over everything in the drawing area.
    TForm1& f = *Form_;
    // Qt stacks sibling widgets in the order of their parent's child list, later ones on top, so
    // the index in this list tells which of two lies higher.
    const QObjectList& order = f.children();
    const QObject* bottomToTop[] = {f.PaintBox1, f.Image1,  f.Image2,  f.PaintBox2, f.FrameView,
                                    f.Memo1,     f.Button1, f.Button2, f.Memo2,     f.Memo3};
    for (std::size_t i = 1; i < std::size(bottomToTop); ++i)
      QVERIFY2(order.indexOf(bottomToTop[i - 1]) < order.indexOf(bottomToTop[i]),
               qPrintable(QStringLiteral("component %1 of the stacking order").arg(i)));
    // Both points also lie within Memo1, which is 98 pixels high, and childAt() returns the
    // topmost child: it finds the buttons only if they are above the memo.
    QCOMPARE(f.childAt(60, 85), static_cast<QWidget*>(f.Button1));
    QCOMPARE(f.childAt(160, 85), static_cast<QWidget*>(f.Button2));
  }

  // One window goes through the whole script, so each slide starts from what the slide before left
  // behind; a failure may have its cause in an earlier row.
  void walkThroughAllSlides() {
    TForm1& f = *Form_;
    PaintCounter paints(f.PaintBox1);
    for (const SlideState& s : Walk) {
      const QByteArray where = QStringLiteral("slide %1").arg(s.Slide).toUtf8();
      const char* at = where.constData();
      // The order matters: pending repaints are flushed first and the count is cleared after that,
      // so what is counted later comes from this row's click.
      QApplication::processEvents();  // repaints left over from the slide before
      paints.Count = 0;
      if (s.Slide > 0) Next();
      // The message may be evaluated even when the check passes, so the choice keeps front() away
      // from an empty vector.
      QVERIFY2(Reports_.empty(), Reports_.empty() ? at : Reports_.front().c_str());
      QCOMPARE(f.SlideIndex, s.Slide);

      const QString text = f.Memo1->toPlainText();
      QVERIFY2(f.Memo1->document()->blockCount() == 1, at);
      // Slides 1 to 15 are held to the literal texts, whose array has a null entry at 0 so that
      // the index is the slide number. Slides 0, 16 and 17 are compared with Memo2's own line,
      // after a check of the "(n) " prefix and of some length behind it.
      if (s.Slide >= 1 && s.Slide <= 15) {
        QCOMPARE(text, QString::fromUtf8(QuotedTexts[s.Slide]));
      } else {
        QVERIFY2(text.startsWith(QStringLiteral("(%1) ").arg(s.Slide)) && text.size() > 10, at);
        QCOMPARE(text, f.Memo2->Line(s.Slide));
      }

      // Passes when hidden and shown are opposites, as they must be; likewise for the next two.
      QVERIFY2(f.Image1->isHidden() != s.Image1Shown, at);
      QVERIFY2(f.Image2->isHidden() != s.Image2Shown, at);
      QVERIFY2(f.PaintBox2->isHidden() != s.PaintBox2Shown, at);
      QVERIFY2(!ShowOutline && !ShowAxis, at);

      // A slide's refresh repaints before the click returns; other repaints wait for the loop.
      QVERIFY2((paints.Count > 0) == s.Refresh, at);
      if (s.Slide >= 1) {
        QVERIFY2(f.BackgroundBitmap != nullptr && f.WorkBitmap != nullptr, at);
      }
    }
    QVERIFY(f.Button1->isHidden() && f.Button2->isHidden());
    QVERIFY(f.Memo3->isHidden());
  }

  void slideOneCapturesTheEmptyDrawingArea() {
    TForm1& f = *Form_;
    Next();
    QVERIFY(f.BackgroundBitmap != nullptr);
    QCOMPARE(f.BackgroundBitmap->Width(), f.Image1->width());
    QCOMPARE(f.BackgroundBitmap->Height(), f.Image1->height());
    // The same pixels in two separate objects: frames are drawn into WorkBitmap, and
    // BackgroundBitmap must keep the captured area to start later frames from.
    QVERIFY(*f.WorkBitmap == *f.BackgroundBitmap);
    QVERIFY(f.WorkBitmap.get() != f.BackgroundBitmap.get());
    const QImage captured = WrapBitmap(*f.BackgroundBitmap);
    for (int y = 0; y < captured.height(); y += 5)
      for (int x = 0; x < captured.width(); x += 5) QCOMPARE(captured.pixel(x, y), WindowColour());
  }

  void slideOneCapturesTheOpenAboutText() {
    TForm1& f = *Form_;
    QTest::mouseClick(f.Button2, Qt::LeftButton);
    // Lets the opened text be painted before the slide captures the area.
    QApplication::processEvents();
    Next();
    // Memo3 covers the area from its left edge on; its page is the text-base colour.
    const QPoint inAbout = f.Memo3->geometry().center() - f.Image1->pos();
    // The capture has its origin at Image1's corner, (0, 98) in the window. Memo3's centre at
    // (475, 223) is therefore pixel (475, 125) of the capture.
    const QImage captured = WrapBitmap(*f.BackgroundBitmap);
    QCOMPARE(captured.pixel(inAbout), f.Memo3->palette().color(QPalette::Base).rgb());
    // Column 20 is left of Memo3, which starts at 157, so here the capture must show the bare
    // window.
    QCOMPARE(captured.pixel(20, captured.height() - 20), WindowColour());
  }

  void aboutTogglesOnlyTheAboutText() {
    TForm1& f = *Form_;
    Next();
    const QString text = f.Memo1->toPlainText();
    const TEngrave* engraving = f.MainEngraving.get();
    // The first click must show the text and the second hide it again. The engraving is compared
    // by address, so loading the same file anew would also be noticed.
    for (const bool shown : {true, false}) {
      QTest::mouseClick(f.Button2, Qt::LeftButton);
      QCOMPARE(f.Memo3->isHidden(), !shown);
      QCOMPARE(f.SlideIndex, 1);
      QCOMPARE(f.Memo1->toPlainText(), text);
      QCOMPARE(f.MainEngraving.get(), engraving);
      QVERIFY(!f.Timer1->isActive());
    }
    QVERIFY(Reports_.empty());
  }

  void wrapFromTheLastSlideShowsOnlyTheFirstText() {
    TForm1& f = *Form_;
    // SlideCount - 1 clicks lead from slide 0 to the last one, slide 17.
    for (int i = 1; i < SlideCount; ++i) Next();
    QCOMPARE(f.SlideIndex, 17);
    // The buttons are hidden now; the handler itself still wraps.
    f.Button1Click();
    QCOMPARE(f.SlideIndex, 0);
    QCOMPARE(f.Memo1->toPlainText(), f.Memo2->Line(0));
    // Slide 0 changes nothing else: the film's engraving stays and the timer goes on.
    const slides::Slide& last = slides::Table()[SlideCount - 1];
    QCOMPARE(EngravingName(f.MainEngraving.get()), std::string(last.Main));
    QVERIFY(f.Timer1->isActive());
    QCOMPARE(f.Timer1->interval(), last.TimerMs);
    QCOMPARE(ViewScale, last.Scale);
  }

  // The wrap to slide 0 leaves the film loaded and the timer running, so ticks do arrive on a
  // slide without animation. They must leave the circles, the step, the canvas, the bitmap and the
  // frame on the window as they are.
  void tickOnStillSlidesDoesNothing() {
    TForm1& f = *Form_;
    for (int i = 1; i < SlideCount; ++i) Next();
    f.Timer1Timer();   // one frame of slide 17 on the window
    f.Button1Click();  // the wrap to slide 0, timer still running
    QVERIFY(f.FrameView->isVisible());
    // Copies of the picture and of the bitmap, not references: a tick that drew into the originals
    // would otherwise change both sides of the comparison.
    const QImage shown = f.FrameView->Shown().copy();
    const canvas::Bitmap work = *f.WorkBitmap;
    const TCircle* middle = TEngrave::NextCircle(f.MainEngraving->FirstCircle());
    const double x = middle->X, y = middle->Y, r = middle->R;
    const std::int32_t step = StepIndex;
    canvas::Canvas* const canvasBefore = CurrentCanvas;
    for (int tick = 0; tick < 3; ++tick) f.Timer1Timer();
    QCOMPARE(middle->X, x);
    QCOMPARE(middle->Y, y);
    QCOMPARE(middle->R, r);
    QCOMPARE(StepIndex, step);
    QCOMPARE(CurrentCanvas, canvasBefore);
    QVERIFY(*f.WorkBitmap == work);
    QCOMPARE(f.FrameView->Shown(), shown);
  }

  void firstTickOnSlideTwoShowsTheFirstKeyFrame() {
    TForm1& f = *Form_;
    Next();
    Next();
    QCOMPARE(f.SlideIndex, 2);
    f.Timer1Timer();

    // The circles stand exactly where the first key frame has them.
    const TCircle* c = f.MainEngraving->FirstCircle();
    // The key frame differs from the file's circles in the middle one only; the two outer ones
    // must stand where the file has them.
    const Circle expected[3] = {FixtureCircles[0], FirstKeyFrame, FixtureCircles[2]};
    for (const Circle& e : expected) {
      QVERIFY(c != nullptr);
      QCOMPARE(c->X, double(e.X));
      QCOMPARE(c->Y, double(e.Y));
      QCOMPARE(c->R, double(e.R));
      c = TEngrave::NextCircle(c);
    }

    // The frame: the captured background, the engraving in that shape, and its control marks.
    std::unique_ptr<TEngrave> reference;
    std::unique_ptr<TFilm> referenceFilm;
    // A second copy of the engraving is loaded and its middle circle set by hand, so the expected
    // picture does not depend on the film code under test.
    OpenEngraving("Demo2h.enr", reference, referenceFilm);
    TCircle* moved = TEngrave::NextCircle(reference->FirstCircle());
    moved->X = FirstKeyFrame.X;
    moved->Y = FirstKeyFrame.Y;
    moved->R = FirstKeyFrame.R;
    canvas::Bitmap expectedFrame = *f.BackgroundBitmap;
    canvas::RasterCanvas target(expectedFrame);
    {
      // The two painting calls take no canvas; they draw on the one that the context names, with
      // PaintBox1's height for the view. The braces end the context before the bitmaps are
      // compared.
      const DrawingContext context(target, f.PaintBox1->height());
      PaintEngraving(reference.get());
      ControlSkeletonPass(reference.get());
    }
    QVERIFY(*f.WorkBitmap == expectedFrame);
    // Guards the comparison above, which would also hold if neither side had drawn anything on the
    // background.
    QVERIFY(!(expectedFrame == *f.BackgroundBitmap));

    // It reached the window in one piece, over the drawing area.
    QVERIFY(f.FrameView->isVisible());
    QCOMPARE(f.FrameView->geometry(), QRect(0, 98, 816, 490));
    QCOMPARE(DrawingArea(), WrapBitmap(expectedFrame));
  }

  void refreshWipesTheAnimationFrame() {
    TForm1& f = *Form_;
    Next();
    Next();
    f.Timer1Timer();
    QVERIFY(f.FrameView->isVisible());
    Next();  // slide 3 repaints PaintBox1 over the whole drawing area
    // The frame lies over PaintBox1, so left visible it would cover the still slide that was just
    // painted.
    QVERIFY(!f.FrameView->isVisible());
    QVERIFY(!f.Timer1->isActive());
  }

  void slideOneMarksTheControlDiscs() {
    TForm1& f = *Form_;
    Next();
    const QImage area = DrawingArea();
    const int h = f.PaintBox1->height();
    const QRgb red = qRgb(255, 0, 0), green = qRgb(0, 128, 0);
    // Looks for the colour in a square around the point, 3 by 3 pixels for a reach of 1, to allow
    // for coordinates cut to whole pixels. Points outside the image are skipped.
    auto near = [&](int x, int y, QRgb colour, int reach) {
      for (int dy = -reach; dy <= reach; ++dy)
        for (int dx = -reach; dx <= reach; ++dx)
          if (area.valid(x + dx, y + dy) && area.pixel(x + dx, y + dy) == colour) return true;
      return false;
    };
    for (const Circle& c : FixtureCircles) {
      // The model's y runs up and the image's down, hence the subtraction: in an area 490 high, y
      // = 250 lies in row 240.
      const int x = int(c.X), y = h - int(c.Y);
      QVERIFY2(near(x, y, red, 1), "the small square at the disc's centre");
      QVERIFY2(near(x + int(c.R), y, red, 1) && near(x, y - int(c.R), red, 1), "the disc's circle");
      // Half the radius both ways is about 0.71 R from the centre, clear of the centre's square
      // and of the rim for a disc that is not tiny. Red there would mean a filled disc instead of
      // an outline.
      QVERIFY2(!near(x + int(c.R) / 2, y + int(c.R) / 2, red, 1), "inside the circle");
    }
    // The control polygon runs through the centres, in order.
    for (int i = 0; i < 2; ++i) {
      const Circle& a = FixtureCircles[i];
      const Circle& b = FixtureCircles[i + 1];
      QVERIFY2(near(int((a.X + b.X) / 2), h - int((a.Y + b.Y) / 2), green, 1), "polygon side");
    }
    // The search for a colour that must be absent reaches wider, 7 by 7 pixels, so that a side
    // drawn slightly off this point would still be found.
    QVERIFY2(!near(300, h - 100, green, 3), "no side closes the polygon");
    // The fat curve itself, at its middle (t = 1/2), in the file's colour.
    QCOMPARE(area.pixel(300, h - 250), Rgb(CurveColor("Demo1.enr")));

    Next();
    Next();  // slide 3: marks off
    const QImage still = DrawingArea();
    // Reads every pixel, not a sample, since a thin mark could slip between samples.
    for (int y = 0; y < still.height(); ++y)
      for (int x = 0; x < still.width(); ++x)
        QVERIFY(still.pixel(x, y) != red && still.pixel(x, y) != green);
  }

  void laterActivationChangesNothing() {
    // Focus that comes back to the window, from a message box for instance, is no new start:
    // the slide's text and the running timer stay.
    TForm1& f = *Form_;
    Next();
    Next();
    // The events are made by hand and sent straight to the window, so the test does not depend on
    // how a window system moves the focus.
    QEvent deactivate(QEvent::WindowDeactivate), activate(QEvent::WindowActivate);
    QApplication::sendEvent(&f, &deactivate);
    QApplication::sendEvent(&f, &activate);
    QCOMPARE(f.Memo1->toPlainText(), f.Memo2->Line(2));
    QVERIFY(f.Timer1->isActive());
  }

  void resizeKeepsTheFrameBitmaps() {
    TForm1& f = *Form_;
    Next();
    Next();
    f.resize(1000, 700);
    QTRY_COMPARE(f.PaintBox1->height(), 602);
    f.Timer1Timer();
    // The bitmaps keep the 816 by 490 of the capture on slide 1, and so does the frame over the
    // window, while ViewHeight follows the grown paint box to 602.
    QCOMPARE(f.WorkBitmap->Width(), 816);
    QCOMPARE(f.WorkBitmap->Height(), 490);
    QCOMPARE(ViewHeight, 602);
    QCOMPARE(f.FrameView->geometry(), QRect(0, 98, 816, 490));
  }

  void memoRefusesTypingBeyondItsLimit() {
    TMemo memo(nullptr);
    memo.MaxLength = 5;
    memo.show();
    QVERIFY(QTest::qWaitForWindowExposed(&memo));
    // The limit holds for typing: of seven characters the first five stay. Typing over a selection
    // frees its room first, so "xyz" replaces all five, and text set by the program, 41 characters
    // here, is taken whole.
    QTest::keyClicks(&memo, QStringLiteral("abcdefg"));
    QCOMPARE(memo.toPlainText(), QStringLiteral("abcde"));
    memo.selectAll();
    QTest::keyClicks(&memo, QStringLiteral("xyz"));
    QCOMPARE(memo.toPlainText(), QStringLiteral("xyz"));
    memo.setPlainText(QStringLiteral("set by the program, longer than the limit"));
    QCOMPARE(memo.toPlainText().size(), 41);
  }

  void screenshotsOfEverySlideAndFrames() {
    // WriteScreenshots() is given only a folder, so the test's own window and the global state it
    // left are cleared away beforehand. The data files are found through the directory that init()
    // made current.
    Form_.reset();
    QTemporaryDir out;
    QVERIFY(out.isValid());
    ResetProgramState();
    QCOMPARE(WriteScreenshots(out.path()), 0);
    const QDir dir(out.path());
    for (int n = 0; n < SlideCount; ++n) {
      const QString stem = QStringLiteral("slide-%1").arg(n, 2, 10, QLatin1Char('0'));
      QVERIFY2(dir.exists(stem + QStringLiteral(".png")), qPrintable(stem));
      // The three question marks stand for a step number of fixed width, so sorting by name puts
      // the pictures in the order of the steps.
      const QStringList steps =
          dir.entryList({stem + QStringLiteral("-step-???.png")}, QDir::Files, QDir::Name);
      // An animated slide has six step pictures beside its own, a still slide none. The indexing
      // of the film's pictures below relies on this count.
      QCOMPARE(steps.size(), IsAnimatedSlide(n) ? 6 : 0);
    }
    const QStringList film =
        dir.entryList({QStringLiteral("slide-02-step-*")}, QDir::Files, QDir::Name);
    QImage frames[6];
    for (int k = 0; k < 6; ++k) frames[k].load(dir.filePath(film[k]));
    QCOMPARE(frames[0].size(), QSize(816, 588));
    for (int k = 1; k < 6; ++k) QVERIFY2(frames[k - 1] != frames[k], "the film moves");
    // Regression: the picture of an animated slide was taken before its first tick and showed
    // the film of the slide before it.
    const QStringList before =
        dir.entryList({QStringLiteral("slide-06-step-*")}, QDir::Files, QDir::Name);
    // Starts at row 100, just below the 98 rows of Memo1. With the memo included, the two slides'
    // different texts would make the pictures differ even if the drawing were the same.
    const QRect area(0, 100, 816, 488);
    const QImage last = QImage(dir.filePath(before.back())).copy(area);
    QVERIFY(QImage(dir.filePath(QStringLiteral("slide-07.png"))).copy(area) != last);
  }

  // Each row spoils one data file and names the slide that first needs it, the start of the
  // expected message, and the engraving and timer that the broken-off slide leaves.
  void missingOrBrokenFileEndsTheSlide_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("truncated");  // cut short instead of missing
    QTest::addColumn<bool>("folder");     // a folder of that name instead of the file
    QTest::addColumn<int>("slide");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("mainAfter");  // "" for none
    QTest::addColumn<bool>("timerAfter");
    QTest::newRow("engraving missing")
        << "Tree.enr" << false << false << 5 << "Cannot open file Tree.enr"
        << "" << false;
    // The cut falls behind the fat curve, so the engraving is kept although its file ends early; a
    // file that cannot be opened leaves none.
    QTest::newRow("engraving cut short")
        << "Tree.enr" << true << false << 5 << "Tree.enr: file ends"
        << "Tree.enr" << false;
    // Slide 7 turns the timer on only after its file has loaded, so slide 6's stays on.
    QTest::newRow("film missing") << "Film2.enr" << false << false << 7
                                  << "Cannot open file Film2.enr"
                                  << "" << true;
    // The picture comes first on slide 8: the engraving of slide 7 stays.
    QTest::newRow("bitmap missing")
        << "Bull.bmp" << false << false << 8 << "Cannot open file Bull.bmp"
        << "Film2.enr" << false;
    // Slide 14 loads two engravings, and the first is already in place when the second fails.
    QTest::newRow("second engraving missing")
        << "SharkTr.enr" << false << false << 14 << "Cannot open file SharkTr.enr"
        << "Shark.enr" << false;
    QTest::newRow("engraving is a folder")
        << "Tree.enr" << false << true << 5 << "Cannot open file Tree.enr: it is a directory"
        << "" << false;
    QTest::newRow("bitmap is a folder")
        << "Bull.bmp" << false << true << 8 << "Cannot open file Bull.bmp: it is a directory"
        << "Film2.enr" << false;
  }

  void missingOrBrokenFileEndsTheSlide() {
    QFETCH(QString, file);
    QFETCH(bool, truncated);
    QFETCH(bool, folder);
    QFETCH(int, slide);
    QFETCH(QString, message);
    QFETCH(QString, mainAfter);
    QFETCH(bool, timerAfter);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // Writes the data files except the one named in the row. It stays missing, or is put back
    // below cut short or as a folder.
    WriteDataFiles(QDir(dir.path()), {file.toStdString()});
    if (truncated) {
      // Cut inside the key frames, after the fat curve.
      const std::string bytes = EngravingBytes(file.toStdString(), true);
      WriteFile(QDir(dir.path()), file.toStdString(), bytes.substr(0, bytes.size() - 5));
    }
    if (folder) QVERIFY(QDir(dir.path()).mkdir(file));
    // Replaces the window that init() opened on the complete files.
    Open(dir.path());
    TForm1& f = *Form_;
    // Stops one slide short: for slide 5 these are four clicks, and none of them may report an
    // error, so the single report checked later belongs to the failing slide.
    for (int i = 1; i < slide; ++i) Next();
    QVERIFY(Reports_.empty());
    const double scaleBefore = ViewScale = 0.5;  // to see whether the slide got to its scale

    // No events are processed between here and the check of the count, so a paint counted there
    // comes from the click itself.
    PaintCounter paints(f.PaintBox1);
    Next();
    QCOMPARE(Reports_.size(), std::size_t(1));
    // Only the start is compared, which leaves room for a further reason after the file's name.
    QVERIFY2(QString::fromStdString(Reports_[0]).startsWith(message), Reports_[0].c_str());
    QCOMPARE(f.SlideIndex, slide);
    QCOMPARE(f.Memo1->toPlainText(), f.Memo2->Line(slide));
    QCOMPARE(EngravingName(f.MainEngraving.get()), mainAfter.toStdString());
    QCOMPARE(f.Timer1->isActive(), timerAfter);
    // The steps after the failing one did not run: no scale and no repaint.
    QCOMPARE(ViewScale, scaleBefore);
    QCOMPARE(paints.Count, 0);
    if (slide == 5) {
      QCOMPARE(GradientSteps, 1);
      QVERIFY(!ShowControlDiscs && !ShowControlPolygon);
    }
    // Without an engraving there must be no film either, and the paint handler has to cope with
    // having nothing to draw.
    if (f.MainEngraving == nullptr) {
      QVERIFY(f.CurrentFilm == nullptr);
      // A later paint draws nothing.
      f.PaintBox1->repaint();
      const QImage area = DrawingArea();
      for (int y = 0; y < area.height(); y += 3)
        for (int x = 0; x < area.width(); x += 3) QCOMPARE(area.pixel(x, y), WindowColour());
    }
    // A tick with no film draws nothing on the window.
    f.Timer1Timer();
    // Asked only when no film is left; in the other rows a film may remain and the tick may show a
    // frame of it.
    if (f.CurrentFilm == nullptr) QVERIFY(!f.FrameView->isVisible());
  }
};

}  // namespace engraving::testing

// Supplies main() with the application object and runs the class's test slots. The moc file is
// included below because a class with Q_OBJECT that is defined in a .cpp file needs its generated
// code in the same file.
QTEST_MAIN(engraving::testing::DemoWindowTest)
#include "Demo_test.moc"
