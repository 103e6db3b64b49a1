// Slide 7: a small looping cartoon — a dachshund trotting on the spot while the meadow slides
// past under its feet.
#include <algorithm>
#include <array>
#include <cmath>

#include "slides/SlideTable.h"
#include "tools/demodata/DemoData.h"
#include "tools/demodata/Sketch.h"
#include "tools/demodata/Strands.h"

namespace demodata {

namespace {

constexpr Color Coat = Rgb(170, 96, 46);
// The dog is shaded by strands laid along its parts (see Strands.h), over thick curves in a
// darker brown that give the silhouette and show only as its dark edge. Strands across the
// thickest part of each: enough that neighbouring strands differ little in shade.
constexpr int BodyStrands = 60, LegStrands = 20, TailStrands = 10, EarStrands = 16;
// The gradient layers of the dog's slide.
const int DogLayers = engraving::slides::Table()[7].Layers;
constexpr Color EarColour = Rgb(122, 62, 30);
constexpr Color Black = Rgb(34, 24, 22);
constexpr double GroundY = 40;
// Each stride moves the meadow by two tuft spacings, matching how far a stance foot travels
// backwards in one stride of the trot; the film's loop of four strides moves it by its whole
// length, so that every tuft is back where it started.
constexpr double TuftSpacing = 118;
constexpr int Tufts = 8;
constexpr int StridesPerLoop = Tufts / 2;
constexpr double MeadowLeft = 110, MeadowRight = MeadowLeft + TuftSpacing * Tufts;
// How far a tuft's blades reach to either side of its middle, radii included.
constexpr double TuftReach = 22;
// The strip's ends, where tufts scroll out of sight. At the key frames every tuft stands a whole
// number of quarter spacings from the meadow's right end; a tuft goes round from the left end
// to the right one between two key frames, so it must lie wholly past the strip's end at the
// key frame before (a quarter spacing in from the left end) and after (at the right end).
constexpr double StripLeft = MeadowLeft + TuftSpacing / 4 + TuftReach;
constexpr double StripRight = MeadowRight - TuftReach;

// A tuft's blades, three discs each, cut off where they pass an end of the strip, so that the
// tuft scrolls out of sight at the end instead of shrinking on the strip. A blade that crosses
// the end keeps its shape up to it, as the part of its curve on the strip, and ends there in a
// point, as a blade does; moving its discs onto the end instead would squash it upright. A blade
// wholly past the end meets in one point with no radius, which paints nothing, where discs of no
// radius apart would still paint a hairline.
void ClipToStrip(std::array<Disc, 9>& blades) {
  for (std::size_t b = 0; b < blades.size(); b += 3) {
    Disc* d = &blades[b];
    const bool left = d[0].X < (StripLeft + StripRight) / 2;
    const double end = left ? StripLeft : StripRight;
    auto on = [&](double x) { return left ? x >= StripLeft : x <= StripRight; };
    auto at = [&](double t) { return Lerp(Lerp(d[0], d[1], t), Lerp(d[1], d[2], t), t); };
    const bool footOn = on(d[0].X), tipOn = on(d[2].X);
    if (footOn && tipOn) continue;
    if (!footOn && !tipOn) {
      d[0] = d[1] = d[2] = Disc(end, d[0].Y, 0);
      continue;
    }
    // A blade's axis runs one way across, so it crosses the end once: found by halving.
    double lo = 0, hi = 1;
    for (int i = 0; i < 40; ++i) (on(at((lo + hi) / 2).X) == footOn ? lo : hi) = (lo + hi) / 2;
    const double t = (lo + hi) / 2;
    const Disc cut(end, at(t).Y, 0);
    if (footOn) {
      d[1] = Lerp(d[0], d[1], t), d[2] = cut;
    } else {
      d[1] = Lerp(d[1], d[2], t), d[0] = cut;
    }
  }
}

// A tuft's three blades at x, three discs each, pressed down by `press`, from 0 (upright) to 1
// (folded into its foot, where it vanishes), and cut off at the strip's ends.
std::array<Disc, 9> Tuft(double x, double press) {
  std::array<Disc, 9> blades;
  for (int blade = -1; blade <= 1; ++blade) {
    const Vec foot{x + blade * 7.0, GroundY - 8};
    Disc* d = &blades[std::size_t(3 * (blade + 1))];
    // Folded, the blades also thin away, so that a flattened tuft leaves no specks on the strip.
    const double thin = 1 - press;
    d[0] = Disc(foot, 5 * thin);
    d[1] = Disc(foot + Vec{blade * 6.0, 18} * thin, 3.5 * thin);
    d[2] = Disc(foot + Vec{blade * 14.0, 30 + 4.0 * (blade == 0)} * thin, 0.5 * thin);
  }
  ClipToStrip(blades);
  return blades;
}

// How far the paws press the tuft at x down. A blade painted before a paw still shows its
// innermost layer over the paw's dark rim, so a tuft that a paw stands on, or passes close over,
// bends down out of its way, and rises again as the paw moves on.
double Pressed(double x, const std::vector<Disc>& paws) {
  constexpr double Fade = 10;    // how far from a paw a tuft begins to bend
  constexpr double Tall = 34;    // the tallest blade's height over its foot
  constexpr double Spread = 12;  // how far the blades' thick lower halves reach to either side
  double press = 0;
  for (const Disc& p : paws) {
    const double across = std::abs(p.X - x) - p.R - Spread;
    const double above = p.Y - p.R - (GroundY - 8 + Tall);
    press = std::max(
        press, std::clamp(1 - across / Fade, 0.0, 1.0) * std::clamp(1 - above / Fade, 0.0, 1.0));
  }
  return press;
}

// Which thick curves each of the dog's chains of strands follows with two curves, in the order
// the chains are made: fixed by the first frame, so that every frame has the same curves.
class StrandFits {
 public:
  const std::vector<bool>& Next(const std::vector<Disc>& chain, int count) {
    if (Next_ == Fits_.size()) Fits_.push_back(StrandHalves(chain, count, DogLayers));
    return Fits_[Next_++];
  }
  void Restart() { Next_ = 0; }

 private:
  std::vector<std::vector<bool>> Fits_;
  std::size_t Next_ = 0;
};

// Strands in `coat` along a chain of thick curves, shaded across the form by `shade`.
void AddStrands(Sketch& s, StrandFits& fits, Color coat, int count, const std::vector<Disc>& chain,
                double (*shade)(double) = StrandShade) {
  for (const Strand& strand : StrandsAlong(chain, count, DogLayers, fits.Next(chain, count))) {
    const Color colour = Brightened(coat, shade(strand.U));
    std::size_t at = s.AddCircle(strand.Discs[0]);
    for (std::size_t i = 1; i + 1 < strand.Discs.size(); i += 2) {
      const std::size_t m = s.AddCircle(strand.Discs[i]), b = s.AddCircle(strand.Discs[i + 1]);
      s.Bend(colour, at, m, b);
      at = b;
    }
  }
}

// A part of the dog in `coat`: its silhouette in a darker brown, and strands over it.
void Shaded(Sketch& s, StrandFits& fits, Color coat, int strands, const Disc& a, const Disc& m,
            const Disc& b, double (*shade)(double) = StrandShade) {
  s.Bend(Brightened(coat, SilhouetteShade), a, m, b);
  AddStrands(s, fits, coat, strands, {a, m, b}, shade);
}

// The chain of thick curves that Sketch::Spline makes through a row of control discs.
std::vector<Disc> SplineChain(const std::vector<Disc>& controls) {
  const std::size_t n = controls.size();
  std::vector<Disc> chain{controls[0]};
  for (std::size_t i = 1; i + 1 < n; ++i) {
    chain.push_back(controls[i]);
    chain.push_back(i + 2 == n ? controls[n - 1] : Lerp(controls[i], controls[i + 1], 0.5));
  }
  return chain;
}

// A spot of flat colour over a shaded part, the size of the discs given, as strands alone: over
// a part only the strands' innermost layers show, so a curve laid on it would show only its own
// innermost layer, an eighth of its size. The spot's strands show theirs side by side, over
// about two thirds of the radius of the discs they lie along, which are enlarged to match.
void Spot(Sketch& s, StrandFits& fits, Color c, const Disc& a, const Disc& m, const Disc& b) {
  constexpr int Strands = 16;
  constexpr double Enlarge = 1.55;
  auto grown = [](const Disc& d) { return Disc(d.X, d.Y, d.R * Enlarge); };
  AddStrands(s, fits, c, Strands, {grown(a), grown(m), grown(b)}, [](double) { return 1.0; });
}

// The legs' coats: the far legs darker, in the body's shadow, so that a far leg passing behind a
// near one reads as a second leg.
constexpr Color NearLegCoat = Coat, FarLegCoat = Brightened(Coat, 0.78);

// A leg in `coat`, shaded by strands, that starts at the body's lower edge below the disc `top`
// of the body's axis: with a thick thigh sunk into the body, it reads as a limb swelling out of a
// round body.
// The thigh tapers to the knee, bowing by `bow` (forwards when positive) as a thigh swells
// forwards from the hip and a forearm backwards from the shoulder; the shin bends forwards into
// the paw. Radii are times girth. The leg is as long as it takes a straight leg at this swing
// to stand its paw on the ground strip, a little sunk into it; the body's bob and the swing
// nearly cancel, so the length changes by about a hundredth over a stride, while a fixed length
// would leave the paws hovering over the strip.
void Leg(Sketch& s, StrandFits& fits, std::vector<Disc>& paws, Color coat, std::size_t top,
         double swing, double flex, double girth, double bow) {
  constexpr double Thigh = 98, Shin = 56;
  constexpr double Sink = 5;  // how deep a standing paw presses into the strip
  const Vec hip = s.Circles[top].Centre();
  const double pawY = GroundY - Sink + 13 * girth;
  const double stretch = (hip.Y - pawY) / ((Thigh + Shin) * std::cos(swing));
  const Vec knee = hip + Polar(-Pi / 2 + swing, Thigh * stretch);
  const Vec paw = knee + Polar(-Pi / 2 + swing - flex, Shin * stretch);
  const Disc k(knee, 18 * girth);
  // The thigh's top sinks into the body by less than half its radius, and turns with the swing
  // about the hip, so that it slides along the body's edge.
  const double thigh = 36 * girth, depth = s.Circles[top].R - 0.4 * thigh;
  const Vec joint = hip + Polar(-Pi / 2 + swing, depth);
  const Disc upper(joint, thigh), middle(Lerp(joint, knee, 0.5) + Polar(swing, bow), 26 * girth);
  const Disc foot(paw, 13 * girth), toes(paw + Polar(-flex * 0.5, 22), 12 * girth);
  paws.insert(paws.end(), {foot, toes});
  s.Bend(Brightened(coat, SilhouetteShade), upper, middle, k);
  s.Bend(Brightened(coat, SilhouetteShade), k, foot, toes);
  AddStrands(s, fits, coat, LegStrands, {upper, middle, k, foot, toes});
}

// The dog at one moment of its trot; phase runs from 0 to 2 pi over one stride.
Sketch Dog(double phase, StrandFits& fits) {
  fits.Restart();
  Sketch s;
  // The meadow: a strip of ground and grass tufts that slide left and fade in and out at the
  // ends of the strip, so that the loop shows no jump.
  s.Line(Rgb(150, 190, 90), Disc{StripLeft, GroundY - 12, 12}, Disc{StripRight, GroundY - 12, 12});
  // The tufts come before the dog; once its paws are placed, those under or beside a paw bend
  // down out of its way.
  const double slide = 2 * TuftSpacing * phase / (2 * Pi);
  std::array<double, Tufts> tuftX;
  const std::size_t firstTuftCircle = s.Circles.size();
  for (int i = 0; i < Tufts; ++i) {
    tuftX[std::size_t(i)] = MeadowRight - std::fmod(i * TuftSpacing + slide, TuftSpacing * Tufts);
    const std::array<Disc, 9> blades = Tuft(tuftX[std::size_t(i)], 0);
    for (std::size_t b = 0; b < blades.size(); b += 3)
      s.Bend(Rgb(90, 150, 60), blades[b], blades[b + 1], blades[b + 2]);
  }
  std::vector<Disc> paws;

  const std::size_t firstDogCircle = s.Circles.size();
  const double bob = 6 * std::cos(2 * phase);
  const Vec shoulder{660, 170 + bob}, hip{395, 174 + bob};
  constexpr double Reach = 0.42;  // the angle a leg swings to either side, in radians
  auto flex = [](double p) {
    return 0.55 * std::max(0.0, std::sin(p));
  };  // knee bends on the way forward
  // Body: a long, low sausage from the rump to the chest, its discs at the hips and shoulders
  // carrying the legs. Every part of the dog is one colour: two curves of different colours
  // that cross meet in a staircase of their layers, where one of a colour shades smoothly.
  const Disc rump(hip + Vec{-40, 36}, 54), chest(shoulder + Vec{30, 42}, 62);
  const Disc middle(Lerp(hip, shoulder, 0.5) + Vec{0, 36}, 58);
  auto along = [&](double x) {
    const double t = (x - rump.X) / (chest.X - rump.X);
    return s.AddCircle(Lerp(Lerp(rump, middle, t), Lerp(middle, chest, t), t));
  };
  // The far legs lie behind the body, set back from the near ones; diagonal pairs move
  // together.
  // The far foreleg is set further back than the far hind leg: it crosses the near foreleg at a
  // wider angle, as an X, instead of lying along it as one leg with a double outline.
  constexpr double FarGirth = 0.9, FarBack = 34, FarForeBack = 58;
  Leg(s, fits, paws, FarLegCoat, along(shoulder.X - FarForeBack), Reach * std::sin(phase + Pi),
      flex(phase + Pi + Pi / 2), FarGirth, -12);
  Leg(s, fits, paws, FarLegCoat, along(hip.X - FarBack), Reach * std::sin(phase),
      flex(phase + Pi / 2), FarGirth, 20);
  // Tail, wagging twice a stride, from the top of the rump.
  const double wag = 0.35 * std::sin(2 * phase);
  const Vec root = hip + Vec{-46, 80};
  Shaded(s, fits, Coat, TailStrands, Disc(root, 16), Disc(root + Polar(2.2 + wag * 0.5, 56), 11),
         Disc(root + Polar(1.9 + wag, 112), 4));
  // Neck, head and snout, nodding with the trot, each growing out of the disc before it.
  const double nod = 0.05 * std::sin(2 * phase + 0.6);
  const Vec neck = shoulder + Vec{60, 90}, skull = neck + Rotated({70, 75}, nod);
  // The near legs come before the body, whose strands cover their tops: a leg comes out from
  // under the belly instead of laying its rounded top over it.
  Leg(s, fits, paws, NearLegCoat, along(shoulder.X), Reach * std::sin(phase), flex(phase + Pi / 2),
      1, -12);
  Leg(s, fits, paws, NearLegCoat, along(hip.X), Reach * std::sin(phase + Pi),
      flex(phase + Pi + Pi / 2), 1, 20);
  const Vec muzzle = skull + Rotated({95, -38}, nod), nose = skull + Rotated({122, -40}, nod);
  // Neck and head are one run from the chest to the muzzle, and the body's strands run on into
  // it, so that the back turns into the neck and the neck into the head without a seam.
  const std::vector<Disc> run{chest, Disc(neck, 50), Disc(skull + Rotated({4, 26}, nod), 50),
                              Disc(skull + Rotated({44, -8}, nod), 38), Disc(muzzle, 20)};
  s.Bend(Brightened(Coat, SilhouetteShade), rump, middle, chest);
  s.Spline(Brightened(Coat, SilhouetteShade), run);
  std::vector<Disc> chain{rump, middle};
  for (const Disc& d : SplineChain(run)) chain.push_back(d);
  AddStrands(s, fits, Coat, BodyStrands, chain);
  // The floppy ear streams back from the skull as the dog trots, swinging a little behind the
  // head's nod. Over the head only its strands' innermost layers show, so it lies on the head
  // only at its root and shows whole against the sky.
  const double flop = 0.12 * std::sin(2 * phase - 0.5);
  const Vec earRoot = skull + Rotated({-40, 14}, nod);
  // Narrower at the root, which lies on the head: strands end sparsely across a round end, which
  // at the root's full breadth read as a squared-off end. Broad in the middle, hanging back and
  // down to a narrow tip, so that it reads as a flap of skin rather than a tube.
  Shaded(s, fits, EarColour, EarStrands, Disc(earRoot + Rotated({4, -6}, nod), 12),
         Disc(earRoot + Polar(Pi + 0.3 + flop * 0.5, 44), 21),
         Disc(earRoot + Polar(Pi + 0.65 + flop, 80), 8), FlapShade);
  s.Bend(Black, Disc(nose - Vec{1, 0}, 11), Disc(nose, 12), Disc(nose + Vec{1, 0}, 11));
  const Vec eye = skull + Rotated({34, 32}, nod);
  Spot(s, fits, Black, Disc(eye - Vec{1, 0}, 10), Disc(eye, 10.5), Disc(eye + Vec{1, 0}, 10));
  Spot(s, fits, Rgb(255, 255, 255), Disc(eye + Vec{2, 3}, 2.4), Disc(eye + Vec{3, 3.5}, 2.6),
       Disc(eye + Vec{4, 3}, 2.4));
  s.Bend(Rgb(200, 60, 70), Disc(muzzle + Vec{-18, -16}, 6), Disc(muzzle + Vec{-8, -26}, 7),
         Disc(muzzle + Vec{0, -38}, 5));
  // Collar with its tag.
  const Vec collar = shoulder + Vec{66, 96}, across = Vec{-0.85, 0.53} * 46;
  // Its upper end stops short of the neck's top edge, which lies nearer the collar's middle.
  Spot(s, fits, Rgb(220, 40, 50), Disc(collar + across * 0.7, 8), Disc(collar + Vec{14, 8}, 9),
       Disc(collar - across, 8));
  const Vec tag = collar - across + Vec{0, -20};
  s.Bend(Rgb(250, 200, 50), Disc(tag + Vec{0, 4}, 9), Disc(tag, 10), Disc(tag - Vec{0, 4}, 9));
  // Drawn at a comfortable size, then enlarged about the middle of the ground to fill the slide.
  constexpr double Enlarge = 1.4;
  for (std::size_t i = firstDogCircle; i < s.Circles.size(); ++i) {
    Disc& d = s.Circles[i];
    d = Disc(560 + (d.X - 560) * Enlarge, GroundY + (d.Y - GroundY) * Enlarge, d.R * Enlarge);
  }
  for (Disc& d : paws)
    d = Disc(560 + (d.X - 560) * Enlarge, GroundY + (d.Y - GroundY) * Enlarge, d.R * Enlarge);
  for (std::size_t i = 0; i < Tufts; ++i) {
    const std::array<Disc, 9> blades = Tuft(tuftX[i], Pressed(tuftX[i], paws));
    std::copy(blades.begin(), blades.end(), s.Circles.begin() + long(firstTuftCircle + 9 * i));
  }
  return s;
}

}  // namespace

void MakeWalkingDog(std::vector<DemoFile>& out) {
  // Eight key frames per stride; two in-between steps at the slide's 100 ms timer make one
  // stride last 2.4 seconds, an easy trot.
  constexpr int KeysPerStride = 8;
  constexpr std::uint16_t Steps = 2;
  // The film starts a quarter of a stride in, where the legs of each pair stand widest apart:
  // the first frame is the picture the slide opens on, and at the stride's start the near
  // foreleg stands over the far one, the two reading as one twisted leg, while a little later
  // the hind legs lie paw on paw.
  constexpr double FirstPhase = 4 * Pi / KeysPerStride;
  StrandFits fits;
  const Sketch first = Dog(FirstPhase, fits);
  std::vector<KeyFrame> frames;
  for (int k = 0; k < KeysPerStride * StridesPerLoop; ++k)
    frames.push_back({Dog(FirstPhase + 2 * Pi * k / KeysPerStride, fits).Circles, Steps});
  out.push_back({"Film2.enr", EngravingBytes(ToRecords(first, frames), "Film2.enr")});
}

}  // namespace demodata
