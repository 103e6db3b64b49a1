// Slide 7: a small looping cartoon — a dachshund trotting on the spot while the meadow slides
// past under its feet.
#include <algorithm>
#include <array>
#include <cmath>

#include "tools/demodata/DemoData.h"
#include "tools/demodata/Sketch.h"

namespace demodata {

namespace {

constexpr Color Coat = Rgb(170, 96, 46);
// Thinner, brighter copies of the body, neck and head inside them: how much thinner and how
// much brighter. Each layer of a copy shows in an inner part of the same layer's ring of the
// part, so the dog shades in four times as many rings. A copy's brightness cannot suit every
// ring, since each layer darkens it by its own factor; these were chosen by laying the copies'
// rings side by side along a radius and making the largest step between neighbouring rings
// small (0.06 of the coat's brightness against the single curve's 0.12).
struct Sheen {
  double Thinner, Brighter;
};
constexpr Sheen Sheens[] = {{0.953, 1.059}, {0.901, 1.118}, {0.876, 1.082}};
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

// A tuft's blades, three discs each, cut off where they pass an end of the strip: a disc past
// the end moves onto it and loses as much radius as it lay beyond, so the tuft scrolls out of
// sight at the end instead of shrinking on the strip. A blade whose discs are all gone meets in
// one point with no radius, which paints nothing, where discs of no radius apart would still
// paint a hairline.
void ClipToStrip(std::array<Disc, 9>& blades) {
  for (Disc& d : blades) {
    const double end = d.X < StripLeft ? StripLeft : StripRight;
    const double beyond = std::abs(d.X - end);
    if ((d.X < StripLeft || d.X > StripRight) && beyond > 0)
      d = Disc(end, d.Y, std::max(0.0, d.R - beyond));
  }
  for (std::size_t b = 0; b < blades.size(); b += 3) {
    Disc* d = &blades[b];
    if (d[0].R > 0 || d[1].R > 0 || d[2].R > 0) continue;
    d[1] = d[2] = d[0];
  }
}

// A part of the dog's coat with its sheens inside it, each raised by 0.4 of what it loses in
// girth, so that the coat is lit from above; the thinnest comes last, so that it shows where the
// rings of the same layer overlap.
void Shaded(Sketch& s, const Disc& a, const Disc& m, const Disc& b) {
  s.Bend(Coat, a, m, b);
  for (const Sheen& copy : Sheens) {
    auto sheen = [&](const Disc& d) {
      return Disc(d.X, d.Y + d.R * (1 - copy.Thinner) * 0.4, d.R * copy.Thinner);
    };
    s.Bend(Brightened(Coat, copy.Brighter), sheen(a), sheen(m), sheen(b));
  }
}

// A smooth run of coat through a row of control discs, with its sheens, each a run through the
// same controls made thinner and brighter: neighbouring pieces meet in one disc along one
// direction, so their rings run on into each other instead of crossing.
void ShadedRun(Sketch& s, const std::vector<Disc>& controls) {
  s.Spline(Coat, controls);
  for (const Sheen& copy : Sheens) {
    std::vector<Disc> thinner;
    for (const Disc& d : controls)
      thinner.emplace_back(d.X, d.Y + d.R * (1 - copy.Thinner) * 0.4, d.R * copy.Thinner);
    s.Spline(Brightened(Coat, copy.Brighter), thinner);
  }
}

// The legs' coats, plain curves without sheens: a leg's top lies in the belly's outer rings,
// which the body's first sheen lightens by about this much, so the near legs take that shade and
// their tops blend into the belly instead of standing out as round lumps. The far legs are a
// little darker, in the body's shadow.
constexpr Color NearLegCoat = Brightened(Coat, 1.06), FarLegCoat = Brightened(Coat, 0.95);

// A leg in `coat` that starts at the body's lower edge below the disc `top` of the body's axis. In
// gradient layers every curve shows its brightest layer along its whole axis, so a leg whose
// axis ran up inside the body would draw a light seam across the body's darker rings; from the
// edge, with a thick thigh sunk into the body, the leg's rings close round its top where the
// body's rings of the same layers lie, and it reads as a limb swelling out of a round body.
// The thigh tapers to the knee, bowing by `bow` (forwards when positive) as a thigh swells
// forwards from the hip and a forearm backwards from the shoulder; the shin bends forwards into
// the paw. Radii are times girth. The leg is as long as it takes a straight leg at this swing
// to stand its paw on the ground strip, a little sunk into it; the body's bob and the swing
// nearly cancel, so the length changes by about a hundredth over a stride, while a fixed length
// would leave the paws hovering over the strip.
void Leg(Sketch& s, Color coat, std::size_t top, double swing, double flex, double girth,
         double bow) {
  constexpr double Thigh = 98, Shin = 56;
  constexpr double Sink = 5;  // how deep a standing paw presses into the strip
  const Vec hip = s.Circles[top].Centre();
  const double pawY = GroundY - Sink + 13 * girth;
  const double stretch = (hip.Y - pawY) / ((Thigh + Shin) * std::cos(swing));
  const Vec knee = hip + Polar(-Pi / 2 + swing, Thigh * stretch);
  const Vec paw = knee + Polar(-Pi / 2 + swing - flex, Shin * stretch);
  const Disc k(knee, 18 * girth);
  // The thigh's top sinks into the body by less than half its radius, so that little of it
  // shows over the belly's rings, and turns with the swing about the hip, so that it slides
  // along the body's edge.
  const double thigh = 36 * girth, depth = s.Circles[top].R - 0.4 * thigh;
  const Vec joint = hip + Polar(-Pi / 2 + swing, depth);
  s.Bend(coat, Disc(joint, thigh), Disc(Lerp(joint, knee, 0.5) + Polar(swing, bow), 26 * girth), k);
  s.Bend(coat, k, Disc(paw, 13 * girth), Disc(paw + Polar(-flex * 0.5, 22), 12 * girth));
}

// The dog at one moment of its trot; phase runs from 0 to 2 pi over one stride.
Sketch Dog(double phase) {
  Sketch s;
  // The meadow: a strip of ground and grass tufts that slide left and fade in and out at the
  // ends of the strip, so that the loop shows no jump.
  s.Line(Rgb(150, 190, 90), Disc{StripLeft, GroundY - 12, 12}, Disc{StripRight, GroundY - 12, 12});
  const double slide = 2 * TuftSpacing * phase / (2 * Pi);
  for (int i = 0; i < Tufts; ++i) {
    const double x = MeadowRight - std::fmod(i * TuftSpacing + slide, TuftSpacing * Tufts);
    std::array<Disc, 9> blades;
    for (int blade = -1; blade <= 1; ++blade) {
      const Vec foot{x + blade * 7.0, GroundY - 8};
      Disc* d = &blades[std::size_t(3 * (blade + 1))];
      d[0] = Disc(foot, 5);
      d[1] = Disc(foot + Vec{blade * 6.0, 18}, 3.5);
      d[2] = Disc(foot + Vec{blade * 14.0, 30 + 4.0 * (blade == 0)}, 0.5);
    }
    ClipToStrip(blades);
    for (std::size_t b = 0; b < blades.size(); b += 3)
      s.Bend(Rgb(90, 150, 60), blades[b], blades[b + 1], blades[b + 2]);
  }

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
  constexpr double FarGirth = 0.9, FarBack = 34;
  Leg(s, FarLegCoat, along(shoulder.X - FarBack), Reach * std::sin(phase + Pi),
      flex(phase + Pi + Pi / 2), FarGirth, -12);
  Leg(s, FarLegCoat, along(hip.X - FarBack), Reach * std::sin(phase), flex(phase + Pi / 2),
      FarGirth, 20);
  // Tail, wagging twice a stride, from the top of the rump.
  const double wag = 0.35 * std::sin(2 * phase);
  const Vec root = hip + Vec{-46, 80};
  s.Bend(Coat, Disc(root, 16), Disc(root + Polar(2.2 + wag * 0.5, 56), 11),
         Disc(root + Polar(1.9 + wag, 112), 4));
  // Neck, head and snout, nodding with the trot, each growing out of the disc before it.
  const double nod = 0.05 * std::sin(2 * phase + 0.6);
  const Vec neck = shoulder + Vec{60, 90}, skull = neck + Rotated({70, 75}, nod);
  // The floppy ear streams back from the skull as the dog trots, swinging a little behind the
  // head's nod. In gradient layers a curve shows over another only where it is shaded deeper,
  // so an ear lying on the head would be nibbled at its edge by the head's bright core; this
  // one meets the head only at its root and shows whole against the sky.
  const double flop = 0.12 * std::sin(2 * phase - 0.5);
  const Vec earRoot = skull + Rotated({-40, 14}, nod);
  // Broad at the root, so that it grows out of the skull, and hanging back and down to a narrow
  // tip, so that it reads as a flap of skin rather than a tube.
  s.Bend(EarColour, Disc(earRoot, 24), Disc(earRoot + Polar(Pi + 0.3 + flop * 0.5, 44), 19),
         Disc(earRoot + Polar(Pi + 0.65 + flop, 80), 8));
  // The near legs come before the body: at every layer the body's ring covers the top of the
  // leg's, so a leg comes out from under the belly instead of laying its rounded top, with a
  // dark rim of its own, over the body's rings.
  Leg(s, NearLegCoat, along(shoulder.X), Reach * std::sin(phase), flex(phase + Pi / 2), 1, -12);
  Leg(s, NearLegCoat, along(hip.X), Reach * std::sin(phase + Pi), flex(phase + Pi + Pi / 2), 1, 20);
  Shaded(s, rump, middle, chest);
  const Vec muzzle = skull + Rotated({95, -38}, nod), nose = skull + Rotated({122, -40}, nod);
  // Neck and head are one run from the chest to the muzzle, so that the rings of the neck turn
  // into the head's without a seam where two curves would cross.
  ShadedRun(s, {chest, Disc(neck, 50), Disc(skull + Rotated({4, 26}, nod), 50),
                Disc(skull + Rotated({44, -8}, nod), 38), Disc(muzzle, 20)});
  s.Bend(Black, Disc(nose - Vec{1, 0}, 11), Disc(nose, 12), Disc(nose + Vec{1, 0}, 11));
  const Vec eye = skull + Rotated({34, 32}, nod);
  s.Bend(Black, Disc(eye - Vec{1, 0}, 10), Disc(eye, 10.5), Disc(eye + Vec{1, 0}, 10));
  s.Bend(Rgb(255, 255, 255), Disc(eye + Vec{2, 3}, 2.4), Disc(eye + Vec{3, 3.5}, 2.6),
         Disc(eye + Vec{4, 3}, 2.4));
  s.Bend(Rgb(200, 60, 70), Disc(muzzle + Vec{-18, -16}, 6), Disc(muzzle + Vec{-8, -26}, 7),
         Disc(muzzle + Vec{0, -38}, 5));
  // Collar with its tag.
  const Vec collar = shoulder + Vec{66, 96}, across = Vec{-0.85, 0.53} * 46;
  // Its upper end stops short of the neck's top edge, which lies nearer the collar's middle.
  s.Bend(Rgb(220, 40, 50), Disc(collar + across * 0.8, 8), Disc(collar + Vec{14, 8}, 9),
         Disc(collar - across, 8));
  const Vec tag = collar - across + Vec{0, -20};
  s.Bend(Rgb(250, 200, 50), Disc(tag + Vec{0, 4}, 9), Disc(tag, 10), Disc(tag - Vec{0, 4}, 9));
  // Drawn at a comfortable size, then enlarged about the middle of the ground to fill the slide.
  constexpr double Enlarge = 1.4;
  for (std::size_t i = firstDogCircle; i < s.Circles.size(); ++i) {
    Disc& d = s.Circles[i];
    d = Disc(560 + (d.X - 560) * Enlarge, GroundY + (d.Y - GroundY) * Enlarge, d.R * Enlarge);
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
  std::vector<KeyFrame> frames;
  for (int k = 0; k < KeysPerStride * StridesPerLoop; ++k)
    frames.push_back({Dog(FirstPhase + 2 * Pi * k / KeysPerStride).Circles, Steps});
  out.push_back({"Film2.enr", EngravingBytes(ToRecords(Dog(FirstPhase), frames), "Film2.enr")});
}

}  // namespace demodata
