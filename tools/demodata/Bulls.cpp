// Slides 8 to 12: a bull drawn as a silhouette, its engraving made by the converter, a fatter
// bull, the bull walking, and the bull turning into a giraffe and a horse.
#include <algorithm>
#include <cmath>
#include <functional>

#include "canvas/BitmapFile.h"
#include "lib/Transform.h"
#include "slides/SlideTable.h"
#include "tools/demodata/DemoData.h"
#include "tools/demodata/Pictures.h"
#include "tools/demodata/Rig.h"
#include "tools/demodata/Silhouette.h"
#include "tools/demodata/Sketch.h"
#include "tools/demodata/Strands.h"

namespace demodata {

namespace {

constexpr int PictureWidth = 320, PictureHeight = 200;
// How far the bull stands above the picture's bottom edge, so that it keeps a margin all round.
constexpr double PictureLift = 5;
// A warm brown, light enough that gradient layers shade it.
constexpr Color BullColour = Rgb(170, 110, 70);
// The walking bull's coat, a deep brown.
constexpr Color WalkerCoat = Rgb(128, 84, 56);
// The body, neck, head, legs and ear are shaded by strands laid along them, over thick curves
// in a darker brown that give the silhouette and show only as its dark edge. Strands across the
// thickest part of each: enough that neighbouring strands differ little in shade.
constexpr int StrandCount = 72, LegStrandCount = 28, EarStrandCount = 10, HornStrandCount = 8;
constexpr Color WalkerOutline = Brightened(WalkerCoat, SilhouetteShade);
// The gradient layers of the walking bull's slide.
const int WalkerLayers = engraving::slides::Table()[11].Layers;
// The legs' coats: the far legs are an eighth darker, in the body's shadow, so that they read as
// behind it.
constexpr Color WalkerLeg = WalkerCoat;
constexpr Color WalkerShade = Brightened(WalkerCoat, 0.88);
// The ear a little darker than the head it lies on, so that it shows against it.
constexpr Color WalkerEar = Brightened(WalkerCoat, 0.8);
// The fat bull's radii against the bull's: fatter at a glance, yet clear of the picture beside it
// at the slide's scale.
constexpr double FatBullRadiusScale = 1.3;

// The bones of the walking bull, and the body parts that label the picture's strokes.
enum BullBone {
  Spine,
  Neck,
  Head,
  NearHorn,
  FarHorn,
  NearFore,
  NearForeShin,
  FarFore,
  FarForeShin,
  NearHind,
  NearHindShin,
  FarHind,
  FarHindShin,
  Tail,
  BoneCount
};

// The silhouette as strokes, each on the bone that will carry it.
std::vector<Stroke> BullStrokes() {
  return {
      // One long body from the rump to the hump and the brisket: in gradient layers every
      // curve shows its own ridge where it overlaps another, so the body is a single curve.
      {{64, 128, 30}, {148, 138, 54}, {210, 132, 52}, Spine},
      // Neck with its dewlap, the lowered head and an ear.
      {{232, 126, 30}, {250, 114, 26}, {262, 110, 22}, Neck},
      {{236, 88, 12}, {248, 78, 9}, {260, 82, 8}, Neck},
      {{262, 114, 21}, {278, 92, 17}, {290, 66, 13}, Head},
      {{258, 120, 7}, {244, 126, 5}, {236, 126, 2.5}, Head},
      // Horns sweeping forwards and up.
      {{272, 122, 7.5}, {306, 124, 5}, {310, 158, 2}, NearHorn},
      {{280, 126, 6}, {283, 154, 4}, {300, 170, 1.6}, FarHorn},
      // Legs: upper legs and shins, with hooves.
      {{226, 82, 14}, {228, 64, 11}, {230, 46, 8.5}, NearFore},
      {{230, 46, 8.5}, {231, 26, 6.5}, {232, 10, 7.5}, NearForeShin},
      {{204, 84, 13}, {202, 64, 10}, {200, 46, 8}, FarFore},
      {{200, 46, 8}, {198, 26, 6.5}, {196, 10, 7}, FarForeShin},
      {{96, 94, 18}, {100, 72, 13}, {100, 52, 8.5}, NearHind},
      {{100, 52, 8.5}, {94, 30, 6.5}, {94, 10, 7.5}, NearHindShin},
      {{72, 96, 17}, {74, 72, 12}, {72, 52, 8}, FarHind},
      {{72, 52, 8}, {66, 30, 6.5}, {64, 10, 7}, FarHindShin},
      // The tail hangs from the rump and ends in a tuft. Its root lies well inside the rump, so
      // that no corner of it stands out of the rump's round end, where the converter would
      // give it a curve of its own, a knob.
      {{50, 140, 4.5}, {24, 108, 3}, {28, 66, 2.4}, Tail},
      {{28, 70, 3.5}, {27, 58, 6.5}, {29, 48, 3}, Tail},
  };
}

Region BullRegion() {
  std::vector<Stroke> strokes = BullStrokes();
  for (Stroke& s : strokes)
    for (Disc* d : {&s.A, &s.M, &s.B}) d->Y += PictureLift;
  // Joins rounded wide enough that the converter's curves do not reach into the corners where
  // the neck and the tail meet the body, which in gradient layers would show as creases.
  return {strokes, 7.0, Rgb(0, 0, 0), -1};
}

// The circles in a pose, raised or lowered so that the lowest hoof stands where the hooves stand
// at rest, then enlarged about the origin and moved to their place. The body keeps its place
// along the ground: centring the figure would make it sway with the swing of the legs and tail.
std::vector<Disc> Posed(const std::vector<Bone>& bones, const std::vector<Binding>& bindings,
                        const std::vector<BonePose>& pose, double enlarge, Vec place) {
  const std::vector<PlacedBone> placed = PlaceBones(bones, pose);
  std::vector<Disc> circles;
  double restLow = 1e300, low = 1e300;
  for (const Binding& b : bindings) {
    circles.push_back(CarryDisc(bones, placed, b));
    const Disc& d = circles.back();
    restLow = std::min(restLow, b.Rest.Y - b.Rest.R), low = std::min(low, d.Y - d.R);
  }
  const Vec settle{0, restLow - low};
  for (Disc& d : circles) d = Disc((d.Centre() + settle) * enlarge + place, d.R * enlarge);
  return circles;
}

std::vector<BonePose> Rest() { return std::vector<BonePose>(BoneCount); }

// The bull walking on the spot at one moment of a loop of two strides: diagonal legs swing
// together, knees bend as a leg comes forward, the head swings once and the tail twice a loop.
std::vector<BonePose> Walking(double phase) {
  std::vector<BonePose> p = Rest();
  const double stride = 2 * phase;
  constexpr double Swing = 0.26;  // radians either side of the upright leg
  auto leg = [&](int upper, int shin, double offset) {
    const double a = stride + offset;
    p[std::size_t(upper)].Turn = Swing * std::sin(a);
    p[std::size_t(shin)].Turn = -0.45 * std::max(0.0, std::cos(a));
  };
  leg(NearFore, NearForeShin, 0);
  leg(FarHind, FarHindShin, 0);
  leg(FarFore, FarForeShin, Pi);
  leg(NearHind, NearHindShin, Pi);
  p[Spine].Turn = 0.015 * std::sin(2 * stride);
  p[Neck].Turn = 0.06 * std::sin(phase);
  p[Head].Turn = 0.05 * std::sin(phase - 0.8);
  p[Tail].Turn = -0.15 + 0.22 * std::sin(2 * phase + 0.5);  // swings behind the rump
  return p;
}

// The animals of the bull's changes of shape, each as one stroke per part in the same order, so
// that a film turns one into another by moving the discs of each part. The bull is the
// picture's own strokes with a mane hidden inside its neck; the giraffe and the horse put every
// part where theirs is, in the same model units with the hooves on the same ground.
enum AnimalPart {
  Mane,  // painted first, so that the neck covers it wherever it does not stand out
  Barrel,
  NeckPart,
  Dewlap,
  HeadPart,
  Ear,
  NearHornPart,
  FarHornPart,
  FirstLeg,  // upper legs and shins as in BullStrokes
  TailPart = FirstLeg + 8,
  Tuft,
  PartCount
};

// The parts that a nod turns about the top of the neck, wholly or only towards their far end.
bool OnHead(int part) {
  return part == HeadPart || part == Ear || part == NearHornPart || part == FarHornPart;
}
bool AlongNeck(int part) { return part == NeckPart || part == Mane || part == Dewlap; }

std::vector<Stroke> BullAnimal() {
  std::vector<Stroke> parts{{{236, 124, 10}, {250, 114, 9}, {260, 110, 7}}};
  for (const Stroke& s : BullStrokes()) parts.push_back(s);
  return parts;
}

std::vector<Stroke> GiraffeAnimal() {
  return {
      // A giraffe's short mane would read as a seam along the neck: it lies inside the neck,
      // just under its back edge, so that on the way to the horse it comes out at once as a
      // crest rather than a dark hairline along the neck.
      {{212, 203, 7}, {255, 269, 6}, {289, 339, 5}},
      {{60, 186, 24}, {140, 188, 36}, {216, 198, 40}},
      // The neck rises from low in the shoulders, long and slender.
      {{226, 196, 25}, {262, 266, 15}, {294, 337, 12}},
      // The dewlap becomes the breast, rounding the corner where the neck meets the foreleg.
      {{236, 182, 16}, {262, 266, 8}, {290, 328, 5}},
      {{294, 337, 12}, {318, 331, 9.5}, {338, 317, 6.5}},
      // A short, blunt ear, low behind the ossicones, so that on its way from the bull's it
      // never stands out behind the head as a spike, nor merges with them.
      {{290, 338, 5}, {283, 341, 4.5}, {277, 342, 3}},
      // The horns become ossicones: short upright stalks with knobs.
      {{296, 347, 3.5}, {297, 357, 3}, {298, 368, 4.5}},
      {{288, 347, 3.5}, {287, 357, 3}, {286, 367, 4.5}},
      {{226, 196, 12}, {228, 150, 8}, {230, 100, 6.5}},
      {{230, 100, 6.5}, {231, 54, 5.5}, {232, 10, 6.5}},
      {{204, 196, 11}, {202, 150, 7.5}, {200, 100, 6}},
      {{200, 100, 6}, {198, 54, 5}, {196, 10, 6}},
      {{92, 176, 16}, {98, 140, 9}, {100, 100, 6.5}},
      {{100, 100, 6.5}, {96, 54, 5.5}, {94, 10, 6.5}},
      {{68, 174, 14}, {72, 140, 8}, {72, 100, 6}},
      {{72, 100, 6}, {66, 54, 5}, {64, 10, 6}},
      {{40, 194, 3}, {36, 160, 2.5}, {36, 128, 2}},
      {{36, 132, 3}, {35, 120, 5}, {36, 110, 3}},
  };
}

std::vector<Stroke> HorseAnimal() {
  return {
      // The mane: a crest along the top of the arched neck, growing out of the withers inside
      // the body, fullest halfway up the neck and tapering to the poll behind the ears, which
      // would cut a blunt end off square.
      {{218, 154, 4}, {238, 199, 12}, {266, 230, 3}},
      {{60, 136, 26}, {140, 130, 34}, {220, 128, 34}},
      {{232, 140, 26}, {258, 180, 20}, {280, 212, 15}},
      {{240, 132, 10}, {258, 176, 8}, {276, 206, 6}},
      {{280, 214, 15}, {302, 190, 12}, {320, 162, 9}},
      {{282, 212, 5}, {292, 198, 4}, {300, 188, 2}},
      // The horns become pointed ears.
      {{284, 222, 4.5}, {286, 233, 3}, {287, 244, 1.2}},
      {{276, 224, 4.5}, {276, 235, 3}, {275, 245, 1.2}},
      {{226, 112, 14}, {228, 80, 9}, {230, 52, 7}},
      {{230, 52, 7}, {231, 30, 5.5}, {232, 10, 7}},
      {{204, 112, 13}, {202, 80, 8.5}, {200, 52, 6.5}},
      {{200, 52, 6.5}, {198, 30, 5}, {196, 10, 6.5}},
      {{92, 120, 20}, {100, 90, 11}, {102, 56, 7}},
      {{102, 56, 7}, {96, 32, 5.5}, {94, 10, 7}},
      {{68, 118, 18}, {74, 88, 10}, {74, 56, 6.5}},
      {{74, 56, 6.5}, {68, 32, 5}, {64, 10, 6.5}},
      // A long tail that falls in a sweep from the croup.
      {{40, 146, 7}, {24, 120, 10}, {26, 72, 7}},
      {{26, 76, 8}, {28, 58, 10}, {32, 40, 5}},
  };
}

// The animal with its head lowered by `nod` radians about the top of its neck and its tail
// swung by `swish` about its root: the small movement that keeps a held pose alive.
std::vector<Stroke> Moved(std::vector<Stroke> parts, double nod, double swish) {
  const Vec pivot = parts[NeckPart].A.Centre(), tailRoot = parts[TailPart].A.Centre();
  auto turn = [](Disc& d, Vec about, double angle) {
    d = Disc(about + Rotated(d.Centre() - about, angle), d.R);
  };
  for (int i = 0; i < PartCount; ++i) {
    Stroke& s = parts[std::size_t(i)];
    if (OnHead(i)) {
      for (Disc* d : {&s.A, &s.M, &s.B}) turn(*d, pivot, -nod);
    } else if (AlongNeck(i)) {
      turn(s.M, pivot, -nod / 2), turn(s.B, pivot, -nod);
    } else if (i == TailPart || i == Tuft) {
      if (i == Tuft) turn(s.A, tailRoot, swish);
      turn(s.M, tailRoot, swish), turn(s.B, tailRoot, swish);
    }
  }
  return parts;
}

// The circles of an animal's parts, three a part, enlarged about the origin and moved.
std::vector<Disc> AnimalCircles(const std::vector<Stroke>& parts, double enlarge, Vec place) {
  std::vector<Disc> circles;
  for (const Stroke& s : parts)
    for (const Disc& d : {s.A, s.M, s.B})
      circles.emplace_back(d.Centre() * enlarge + place, d.R * enlarge);
  return circles;
}

// The bull, the giraffe and the horse, each held for a moment with a nod and a swish of its
// tail before it changes into the next; the loop ends where it began.
engraving::EngravingRecords Metamorphosis(std::uint16_t steps) {
  // In the middle of the drawing area at the slide's scale, with room above the giraffe's head
  // and the ground a clear strip above the window's bottom edge.
  constexpr double Enlarge = 1.8;
  const Vec place{250, 24};
  const Color dark = Rgb(90, 56, 36);  // mane, tail and tuft
  Sketch s;
  for (const Disc& d : AnimalCircles(BullAnimal(), Enlarge, place)) s.AddCircle(d);
  for (std::size_t i = 0; i < PartCount; ++i) {
    const bool hair = i == Mane || i == TailPart || i == Tuft;
    s.Bend(hair ? dark : BullColour, 3 * i, 3 * i + 1, 3 * i + 2);
  }
  // The ground the hooves stand on, across the drawing area at the slide's scale.
  const Disc groundLeft{30, place.Y - 1, 8}, groundRight{1130, place.Y - 1, 8};
  s.Line(Rgb(170, 140, 90), groundLeft, groundRight);
  auto pose = [&](const std::vector<Stroke>& animal, double nod, double swish) {
    std::vector<Disc> circles = AnimalCircles(Moved(animal, nod, swish), Enlarge, place);
    circles.push_back(groundLeft), circles.push_back(groundRight);
    return circles;
  };
  std::vector<KeyFrame> frames;
  for (const auto& animal : {BullAnimal(), GiraffeAnimal(), HorseAnimal()}) {
    frames.push_back({pose(animal, 0.0, 0.0), steps});
    frames.push_back({pose(animal, 0.12, 0.25), steps});
  }
  return ToRecords(s, frames);
}

// The walking bull at rest, in the picture's model units: its circles and curves, the bones and
// the one bone that carries each circle.
struct Walker {
  Sketch Figure;
  std::vector<Bone> Bones = std::vector<Bone>(BoneCount);
  std::vector<Binding> Bindings;

  std::size_t Add(const Disc& d, BullBone bone) {
    Bindings.push_back({{d.X, d.Y, d.R}, {bone}, {1.0}});
    return Figure.AddCircle(d);
  }
  std::size_t Bend(Color c, std::size_t a, const Disc& m, BullBone mBone, const Disc& b,
                   BullBone bBone) {
    const std::size_t mi = Add(m, mBone), bi = Add(b, bBone);
    Figure.Bend(c, a, mi, bi);
    return bi;
  }
  std::size_t Bend(Color c, const Disc& a, const Disc& m, const Disc& b, BullBone bone) {
    return Bend(c, Add(a, bone), m, bone, b, bone);
  }
  const Disc& Circle(std::size_t i) const { return Figure.Circles[i]; }
};

// The disc of a degree-2 fat curve at parameter t.
Disc BezierDisc(const Disc& a, const Disc& m, const Disc& b, double t) {
  return Lerp(Lerp(a, m, t), Lerp(m, b, t), t);
}

// A control disc of a chain of thick curves and the bone that carries it.
struct ChainDisc {
  Disc D;
  BullBone Bone;
};

// Strands along a chain of thick curves (see StrandsAlong), in `coat` shaded across the form by
// `shade`, each disc on the bone of the chain's disc it follows. The strands' curves along the
// chain's last `after` thick curves come after `between` paints whatever lies between them.
void AddStrands(Walker& w, Color coat, int count, const std::vector<ChainDisc>& chain,
                double (*shade)(double) = StrandShade, std::size_t after = 0,
                const std::function<void()>& between = {}) {
  std::vector<Disc> discs;
  for (const ChainDisc& c : chain) discs.push_back(c.D);
  struct Piece {
    Color Colour;
    std::size_t A, M, B;
  };
  std::vector<Piece> later;
  for (const Strand& s : StrandsAlong(discs, count, WalkerLayers)) {
    const Color colour = Brightened(coat, shade(s.U));
    std::size_t joint = w.Add(s.Discs[0], chain[0].Bone);
    for (std::size_t i = 1; i + 1 < s.Discs.size(); i += 2) {
      const std::size_t m = w.Add(s.Discs[i], chain[s.Follows[i]].Bone);
      const std::size_t b = w.Add(s.Discs[i + 1], chain[s.Follows[i + 1]].Bone);
      if (s.Follows[i + 1] + 2 * after >= chain.size())
        later.push_back({colour, joint, m, b});
      else
        w.Figure.Bend(colour, joint, m, b);
      joint = b;
    }
  }
  if (between) between();
  for (const Piece& p : later) w.Figure.Bend(p.Colour, p.A, p.M, p.B);
}

// A leg in `coat`, shaded by strands, that starts at the body's lower edge below the disc `top`
// of the body's axis, so that it reads as a limb joined to a round body. The top turns with the leg
// about the body's axis, so it slides along the body's edge as the leg swings. The upper leg
// tapers to the knee, bowing by `thigh` (forwards when positive) as a bull's thigh swells
// forwards from the hip and its forearm backwards from the shoulder, and bends at the knee to
// a shin and hoof.
void AddLeg(Walker& w, Color coat, std::size_t top, BullBone upper, BullBone shin, double lean,
            double thigh, double girth) {
  constexpr double HoofY = 10, KneeY = 54;  // hooves and knees at rest, above the ground
  const Disc& body = w.Circle(top);
  const Vec t = body.Centre();
  const Vec knee{t.X + lean, KneeY}, hoof{t.X + 2 * lean, HoofY};
  w.Bones[upper] = {Spine, {t.X, t.Y}, {knee.X, knee.Y}};
  w.Bones[shin] = {upper, {knee.X, knee.Y}, {hoof.X, hoof.Y}};
  // Centred well inside the body's lower edge, so that the thigh swells out of the belly and the
  // strands' ends on the hip's round end, sparse beside the edge strands, lie under the body's.
  const Vec joint = t - Vec{0, body.R - girth * 0.45};
  auto part = [&](const Disc& a, BullBone aBone, const Disc& m, const Disc& b, BullBone bone) {
    w.Bend(Brightened(coat, SilhouetteShade), w.Add(a, aBone), m, bone, b, bone);
  };
  const Disc hip(joint, girth), thighMid(Lerp(joint, knee, 0.5) + Vec{thigh, 0}, girth * 0.6);
  const Disc kneeDisc(knee, 9), shinMid(Lerp(knee, hoof, 0.5), 6.5), hoofDisc(hoof, 7.5);
  part(hip, upper, thighMid, kneeDisc, upper);
  part(kneeDisc, upper, shinMid, hoofDisc, shin);
  AddStrands(
      w, coat, LegStrandCount,
      {{hip, upper}, {thighMid, upper}, {kneeDisc, upper}, {shinMid, shin}, {hoofDisc, shin}});
}

Walker WalkingBull() {
  const Color ivory = Rgb(232, 216, 184), dark = Rgb(90, 56, 36), eye = Rgb(40, 26, 20);
  const Color hornTip = Rgb(165, 136, 102);  // horn darkening towards its point
  Walker w;
  // The barrel from the rump to the chest, the hump over the shoulder.
  const Disc rump(58, 130, 34), barrel(156, 148, 60), chest(220, 132, 48);
  const Vec neckTop{262, 112}, muzzle{288, 76}, tailRoot{31, 139};
  w.Bones[Spine] = {-1, {rump.X, rump.Y}, {chest.X, chest.Y}};
  w.Bones[Neck] = {Spine, {chest.X, chest.Y}, {neckTop.X, neckTop.Y}};
  w.Bones[Head] = {Neck, {neckTop.X, neckTop.Y}, {muzzle.X, muzzle.Y}};
  w.Bones[NearHorn] = {Head, {272, 134}, {308, 169}};
  w.Bones[FarHorn] = {Head, {266, 135}, {267, 171}};
  w.Bones[Tail] = {Spine, {tailRoot.X, tailRoot.Y}, {18, 68}};

  const std::size_t r = w.Add(rump, Spine), b = w.Add(barrel, Spine), c = w.Add(chest, Spine);
  const std::size_t farHind = w.Add(BezierDisc(rump, barrel, chest, 0.04), Spine);
  const std::size_t nearHind = w.Add(BezierDisc(rump, barrel, chest, 0.25), Spine);
  const std::size_t farFore = w.Add(BezierDisc(rump, barrel, chest, 0.86), Spine);
  AddLeg(w, WalkerShade, farHind, FarHind, FarHindShin, -4, 8, 33);
  AddLeg(w, WalkerShade, farFore, FarFore, FarForeShin, 2, -4, 26.5);
  // The tail's root lies just inside the rump's back end, below the line of the rump, so that
  // its round end is hidden under the rump instead of standing up over the back.
  w.Bend(WalkerCoat, {tailRoot.X, tailRoot.Y, 4.5}, {14, 112, 3}, {18, 68, 2.4}, Tail);
  // The near legs, too, come before the body, whose strands cover their tops: a leg comes out
  // from under the belly instead of laying its rounded top over it.
  AddLeg(w, WalkerLeg, nearHind, NearHind, NearHindShin, -4, 8, 33);
  AddLeg(w, WalkerLeg, c, NearFore, NearForeShin, 2, -4, 26.5);
  w.Bend(dark, {18, 72, 3.5}, {17, 60, 6.5}, {19, 50, 3}, Tail);
  w.Figure.Bend(WalkerOutline, r, b, c);
  // Neck and head bend on from the chest's disc in the same way.
  // The neck is deep, its lower edge the dewlap that fills the throat down to the jaw, so that the
  // head ends in a broad, blunt muzzle as in the picture instead of a snout over a hollow throat.
  // The skull is short and deep, the muzzle nearly as broad as the middle of the head.
  const Disc neckMid(248, 116, 46), headMid(280, 98, 22), muzzleDisc(muzzle, 18);
  // The horns' roots sit on the head's outline, not inside it, painted before the head: its
  // strands cover the root, and the horn grows out of the outline.
  // The near horn sweeps out sideways, towards the viewer and so forwards over the brow, and then
  // curves up and forwards to a darker tip.
  const std::size_t nearTip = w.Bend(ivory, {272, 134, 6}, {294, 141, 5}, {300, 154, 3.4}, Head);
  w.Bend(hornTip, nearTip, {302, 163, 2.6}, Head, {308, 169, 1.6}, Head);
  const std::size_t n = w.Bend(WalkerOutline, c, neckMid, Neck, {neckTop.X, neckTop.Y, 25}, Neck);
  w.Bend(WalkerOutline, n, headMid, Head, muzzleDisc, Head);
  const Disc ear[] = {{256, 119, 9}, {242, 127, 6.5}, {230, 126, 3}};
  w.Bend(Brightened(WalkerEar, SilhouetteShade), ear[0], ear[1], ear[2], Head);
  // The body, neck and head are one run of strands, so that the back runs on into the crest and
  // the brow, and the belly into the dewlap and the jaw.
  // The far horn leaves the poll on the far side, hidden behind the head at its root, and shows
  // as a crescent bending back over the crest and then up and forwards: it comes after the
  // strands of the neck, with strands of its own that show over theirs, and before the head's.
  auto farHorn = [&] {
    const Disc root(266, 135, 4.5), bend(255, 148, 4), tip(259, 158, 2.8);
    const std::size_t farTip = w.Bend(ivory, root, bend, tip, Head);
    w.Bend(hornTip, farTip, {261, 166, 2.2}, Head, {267, 171, 1.4}, Head);
    AddStrands(w, ivory, HornStrandCount, {{root, Head}, {bend, Head}, {tip, Head}});
  };
  AddStrands(w, WalkerCoat, StrandCount,
             {{rump, Spine},
              {barrel, Spine},
              {chest, Spine},
              {neckMid, Neck},
              {w.Circle(n), Neck},
              {headMid, Head},
              {muzzleDisc, Head}},
             StrandShade, 1, farHorn);
  AddStrands(w, WalkerEar, EarStrandCount, {{ear[0], Head}, {ear[1], Head}, {ear[2], Head}},
             FlapShade);
  // The eye on the head: over the head's strands only its innermost layer shows, a round dot of
  // a fifth of its radius.
  const Disc eyeAt = BezierDisc(w.Circle(n), headMid, muzzleDisc, 0.16);
  const double eyeR = eyeAt.R * 0.4;
  w.Bend(eye, {eyeAt.X - 0.5, eyeAt.Y, eyeR}, {eyeAt.X, eyeAt.Y, eyeR},
         {eyeAt.X + 0.5, eyeAt.Y, eyeR}, Head);
  return w;
}

}  // namespace

void MakeBulls(std::vector<DemoFile>& out) {
  const std::string picture = BmpBytes(PaintRegions({BullRegion()}, PictureWidth, PictureHeight));
  out.push_back({"Bull.bmp", picture});

  // The engraving of the picture, moved from the picture's place to below it.
  engraving::EngravingRecords bull = ConvertPicture(picture, "Bull.bmp", false, BullColour);
  MoveRecords(bull, PlaceOf("Bull.enr"));
  out.push_back({"Bull.enr", EngravingBytes(bull, "Bull.enr")});

  // A fatter bull: every radius of the same engraving grows by the same factor, as `engrave
  // transform --radius-scale` grows it, so the body swells most and the thin horns and tail keep
  // their points.
  engraving::EngravingRecords fat = bull;
  engraving::TransformRecords(fat, {.RadiusScale = FatBullRadiusScale});
  out.push_back({"Bull1.enr", EngravingBytes(fat, "Bull1.enr")});

  {
    // The walking bull: the body one long curve, with legs, neck and head growing out of its
    // discs, so that at five layers it reads as one raised body. Sixteen key frames a loop of
    // two strides; three in-between steps at the slide's 50 ms timer make a stride last 1.6
    // seconds, a slow walk.
    constexpr int Keys = 16;
    constexpr std::uint16_t Steps = 3;
    constexpr double Enlarge = 1.8;
    const Vec place{130, 40};
    Walker walker = WalkingBull();
    std::vector<KeyFrame> frames;
    for (int k = 0; k < Keys; ++k)
      frames.push_back(
          {Posed(walker.Bones, walker.Bindings, Walking(2 * Pi * k / Keys), Enlarge, place),
           Steps});
    walker.Figure.Circles = Posed(walker.Bones, walker.Bindings, Rest(), Enlarge, place);
    out.push_back({"Bull2.enr", EngravingBytes(ToRecords(walker.Figure, frames), "Bull2.enr")});
  }
  // Thirty in-between steps at 50 ms: a second and a half for each change and each hold.
  out.push_back({"Giraf1.enr", EngravingBytes(Metamorphosis(30), "Giraf1.enr")});
}

}  // namespace demodata
