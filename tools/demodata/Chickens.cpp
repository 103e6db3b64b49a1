// Slides 16 and 17: a detailed hen, and the hen walking to and fro and pecking at grains.
#include <algorithm>
#include <cmath>

#include "tools/demodata/DemoData.h"
#include "tools/demodata/Sketch.h"

namespace demodata {

namespace {

constexpr Color Plumage = Rgb(206, 128, 56), Wing = Rgb(168, 92, 38), WingTip = Rgb(120, 64, 28),
                Hackle = Rgb(236, 178, 80), TailDark = Rgb(62, 48, 40), TailSheen = Rgb(46, 96, 78),
                Comb = Rgb(222, 34, 44), Horn = Rgb(246, 184, 44), FarHorn = Rgb(214, 150, 30),
                White = Rgb(255, 255, 255), Pupil = Rgb(24, 20, 20), Cream = Rgb(250, 226, 180),
                Covert = Rgb(188, 108, 46);

// The hen's posture at one moment; the design faces right with its feet on y = 0.
struct HenPose {
  double Tilt = 0;    // body pitch about the hip, radians, negative leaning forward
  double Bend = 0;    // neck pitch about its base, added to the tilt
  double Step = 0;    // walking phase, radians; each foot lifts once a cycle
  double Stride = 0;  // how far a foot reaches forwards and back
  double Bob = 0;     // the body's rise
  double Yaw = 0;     // turn about the upright axis: 0 faces right, Pi/2 the viewer, Pi left
  double Flap = 0;    // wing lift, radians
};

// A point of the hen in depth: Z is towards the viewer when she faces right, so it only
// shows while she turns.
struct Pt {
  Vec P;
  double Z = 0;
  Pt(Vec p, double z = 0) : P(p), Z(z) {}
};

class HenBuilder {
 public:
  // A hen that never turns (the still one) leaves out the parts that show only from the front.
  HenBuilder(const HenPose& pose, double scale, Vec place, bool turns = true)
      : Pose_(pose), Scale_(scale), Place_(place), Turns_(turns) {}

  // Where the tip of the beak is, in the world.
  Vec BeakTip() const {
    const Vec hip{300, 190 + Pose_.Bob};
    return World(OnHead(hip, {528, 386}), 0).Centre();
  }

  Sketch Build() {
    const Vec hip{300, 190 + Pose_.Bob};
    // The far leg first, then the tail fan, the body, the near leg's toes lie in front.
    Leg(hip + Vec{-34, 0}, Pose_.Step + Pi, FarHorn, -LegApart);
    Tail(hip);
    Body(hip);
    Leg(hip, Pose_.Step, Horn, LegApart);
    WingFeathers(hip, WingDepth, Facing(WingDepth));
    if (Turns_) WingFeathers(hip, -WingDepth, Facing(-WingDepth));
    NeckAndHead(hip);
    return std::move(Sketch_);
  }

 private:
  // A body point: turned with the body about the hip.
  Vec OnBody(Vec hip, Vec p) const { return hip + Rotated(p - Vec{300, 190}, Pose_.Tilt); }
  // A head point: turned about the neck's base, which itself moves with the body.
  Vec OnHead(Vec hip, Vec p) const {
    const Vec base{400, 280};
    return OnBody(hip, base) + Rotated(p - base, Pose_.Tilt + Pose_.Bend);
  }
  // How far the legs and the wings stand from the hen's middle plane, seen from the front.
  static constexpr double LegApart = 30, WingDepth = 70;

  // Every how many of a row of feathers or points the hen has: the still hen is shown with her
  // control discs and polygons, which a full row of small feathers would tangle, and at a size
  // where every other one is enough.
  int Every() const { return Turns_ ? 1 : 2; }

  // How much of the parts seen only from the front shows: nothing until she has turned well
  // past a three-quarter view, all of it face on.
  double FrontOnly() const { return SmoothStep((std::abs(std::sin(Pose_.Yaw)) - 0.75) / 0.25); }

  // How much of a wing at depth z shows: all of it while its side of the hen faces the viewer
  // and face on, when the two wings stand alike at her sides, nothing once that side has turned
  // a little further away, behind the body.
  double Facing(double z) const {
    const double towards = (z > 0 ? 1 : -1) * std::cos(Pose_.Yaw);
    return SmoothStep((towards + 0.4) / 0.4);
  }

  // Into the world: the turn about the hen's upright middle line (x = 300), then her size and
  // her place, which is where that middle stands on the ground.
  Disc World(Pt p, double r) const {
    const double x = (p.P.X - 300) * std::cos(Pose_.Yaw) - p.Z * std::sin(Pose_.Yaw);
    return Disc(Place_ + Vec{x, p.P.Y} * Scale_, r * Scale_);
  }
  void Bend(Color c, Pt a, double ra, Pt m, double rm, Pt b, double rb) {
    Sketch_.Bend(c, World(a, ra), World(m, rm), World(b, rb));
  }
  // A curve at this fraction of its size, shrunk about a pivot at depth z: at 0 its discs meet
  // in one point with no radius and paint nothing, where discs of no radius apart would still
  // paint a hairline between them.
  void Shrunk(double size, Vec pivot, double z, Color c, Vec a, double ra, Vec m, double rm, Vec b,
              double rb) {
    auto at = [&](Vec p) { return Pt(pivot + (p - pivot) * size, z); };
    Bend(c, at(a), ra * size, at(m), rm * size, at(b), rb * size);
  }

  // A leg from under the body to a foot with three toes fanned forward and one back; z is the
  // leg's distance from the middle plane.
  void Leg(Vec hip, double phase, Color c, double z) {
    const double lift = 26 * std::max(0.0, std::sin(phase));
    const Vec knee = hip + Vec{8 + Pose_.Stride * 0.5 * std::cos(phase), -70};
    const Vec ankle{hip.X - 6 + Pose_.Stride * std::cos(phase), 22 + lift};
    Bend(Plumage, {hip + Vec{0, -10}, z * 0.6}, 30, {Lerp(hip, knee, 0.6), z * 0.8}, 24, {knee, z},
         14);
    Bend(c, {knee, z}, 9, {Lerp(knee, ankle, 0.5), z}, 7.5, {ankle, z}, 7);
    const double curl = lift * 0.012;  // toes curl as the foot lifts
    // From the side the toes fan out in the picture's plane; face on that fan would stand
    // across the foot as one slanted bar, so it folds as she turns, and the toes, which lie
    // on the ground, slope down to it: the side toes splay outwards and down, the middle one
    // points at the viewer, a short stroke down.
    const double faceOn = std::sin(Pose_.Yaw) * std::sin(Pose_.Yaw);
    for (double toe : {-1.0, 0.0, 1.0}) {
      const double side = toe * 0.32 - 0.08 - (toe == 0.0 ? 0.1 : 0), front = -0.5;
      const Vec tip = ankle + Polar(Lerp(side, front, faceOn) - curl, 46);
      const double splay = toe * 34;
      Bend(c, {ankle, z}, 6, {Lerp(ankle, tip, 0.5) + Vec{0, 3}, z + splay * 0.5}, 5,
           {tip, z + splay}, 2.5);
    }
    Bend(c, {ankle, z}, 5.5, {ankle + Vec{-14, -4}, z}, 4.5, {ankle + Vec{-26, -10 + curl * 10}, z},
         2.5);
  }

  // The tail: a fan of sickle feathers, dark with a green sheen, rising behind the body and
  // spreading sideways, so that it shows beside her head when she faces the viewer.
  void Tail(Vec hip) {
    // Deep inside the body, low enough that a folding feather stays under the body's outline
    // at every size on its way there.
    const Vec fold = OnBody(hip, {260, 190});
    for (int i = 0; i < 7; ++i) {
      // The lowest feathers rise steeply enough to clear the back, so that face on no tip
      // pokes out beside the body.
      const double a = 1.55 + i * 0.15, z = (i - 3) * 24.0;
      const Vec root = OnBody(hip, {204 - i * 5.0, 276 - i * 11.0});
      const Vec tip = OnBody(hip, Vec{196, 262} + Polar(a, 150 + 18 * std::sin(i * 1.3)));
      const Vec middle = Lerp(root, tip, 0.5) + Rotated(tip - root, -Pi / 2) * 0.12;
      // Face on, the upper feathers stand straight up behind the neck and head, where only their
      // tips would peek out beside them as loose scraps; they fold down into the body, which is
      // painted over them, and leave the lower feathers as a fan at her side.
      const double size = i < 4 ? 1 - FrontOnly() : 1;
      auto at = [&](Vec p, double depth) { return Pt(fold + (p - fold) * size, depth * size); };
      Bend(i % 2 ? TailSheen : TailDark, at(root, z * 0.2), 20 * size, at(middle, z * 0.6),
           15 * size, at(tip, z), 4 * size);
    }
  }

  void Body(Vec hip) {
    // Fluffy feathers under the tail, which the hen hides as she turns to face the viewer, and
    // tucks in as she leans forward to peck: leaning, her underside turns up behind the back,
    // where the fluff would stand out as a pale crescent. They lie behind the body and shrink
    // towards a point inside it, so that what is left of them while they shrink stays hidden.
    const double turned = SmoothStep((std::abs(std::cos(Pose_.Yaw)) - 0.75) / 0.25);
    const double leaning = SmoothStep((-Pose_.Tilt - 0.45) / 0.3);
    const Vec inside = OnBody(hip, {210, 215});
    Shrunk(turned * (1 - leaning), inside, 0, Cream, OnBody(hip, {166, 190}), 26,
           OnBody(hip, {194, 160}), 36, OnBody(hip, {232, 140}), 26);
    // Back and belly as one egg, the breast pushed forwards under the neck.
    const Vec rump = OnBody(hip, {190, 232}), middle = OnBody(hip, {280, 214}),
              front = OnBody(hip, {372, 236});
    Bend(Plumage, rump, 62, middle, 112, front, 88);
    Bend(Plumage, OnBody(hip, {330, 200}), 70, OnBody(hip, {395, 232}), 64, OnBody(hip, {410, 282}),
         52);
  }

  // A folded wing at depth z, its radii times size: a covert patch and the flight feathers
  // behind it.
  void WingFeathers(Vec hip, double z, double size) {
    const Vec shoulder = OnBody(hip, {340, 250});
    auto bend = [&](Color c, Vec a, double ra, Vec m, double rm, Vec b, double rb) {
      Shrunk(size, shoulder, z, c, a, ra, m, rm, b, rb);
    };
    for (int i = 0; i < 5; i += Every()) {
      const Vec root = shoulder + Rotated(Vec{-40.0 - i * 16, -10.0 - i * 6}, Pose_.Tilt);
      const Vec tip = root + Polar(Pi + 0.22 + Pose_.Tilt + i * 0.1 + Pose_.Flap * (0.6 + 0.1 * i),
                                   132 - i * 10);
      bend(WingTip, root, 20, Lerp(root, tip, 0.55) + Vec{0, -6}, 15, tip, 6);
    }
    const Vec tipOfPatch = shoulder + Polar(Pi + 0.3 + Pose_.Tilt + Pose_.Flap, 130);
    bend(Wing, shoulder, 46, Lerp(shoulder, tipOfPatch, 0.45), 48, tipOfPatch, 20);
    // Coverts over the patch, a shade between patch and body and well inside the patch, so that
    // no sliver of the patch is left between them and the body; left out of the still hen with
    // the rows thinned.
    const int coverts = Every() == 1 ? 3 : 0;
    for (int i = 0; i < coverts; ++i) {
      const Vec a =
          shoulder + Rotated(Vec{-24.0 - 28 * i, 4.0 - 8 * i}, Pose_.Tilt + Pose_.Flap * 0.5);
      bend(Covert, a, 11, a + Rotated(Vec{-24, -10}, Pose_.Tilt), 12,
           a + Rotated(Vec{-46, -24}, Pose_.Tilt), 5);
    }
  }

  void NeckAndHead(Vec hip) {
    auto h = [&](double x, double y) { return OnHead(hip, {x, y}); };
    Bend(Plumage, OnBody(hip, {392, 270}), 60, h(426, 340), 44, h(446, 388), 38);
    // Golden hackles falling over the neck and shoulders.
    for (int i = 0; i < 6; i += Every()) {
      const Vec root = h(412 + i * 9.0, 392 - i * 14.0);
      Bend(Hackle, root, 15, root + Rotated(Vec{-26, -34}, Pose_.Tilt + Pose_.Bend * 0.6), 12,
           root + Rotated(Vec{-38, -76}, Pose_.Tilt + Pose_.Bend * 0.4), 3);
    }
    Bend(Plumage, h(448, 396), 38, h(462, 404), 40, h(474, 402), 36);
    // The comb: a row of rounded points along the crown.
    for (int i = 0; i < 5; i += Every()) {
      const Vec base = h(430 + i * 14.0, 428 + 4 * std::sin(i * 0.8));
      Bend(Comb, base, 12, base + Vec{0, 12}, 10,
           h(426 + i * 15.0, 452 + 10 * std::sin(0.3 + i * 0.7)), 7);
    }
    // Wattle and ear lobe, then the beak, which face on lies over the top of the wattle.
    Bend(Comb, h(486, 372), 9, h(486, 356), 13, h(480, 340), 9);
    Bend(Comb, h(448, 386), 7, h(446, 380), 8, h(446, 374), 6);
    // Beak, upper and lower halves.
    Bend(Horn, h(488, 404), 12, h(508, 398), 8, h(528, 386), 1.5);
    Bend(FarHorn, h(486, 392), 9, h(504, 386), 5.5, h(516, 380), 1.2);
    Eye(h, EyeDepth, 1);
    if (Turns_) Eye(h, -EyeDepth, FrontOnly());
  }

  // How far each eye lies from the middle plane of the head.
  static constexpr double EyeDepth = 22;

  // An eye at depth z, its radii times size: white, a dark pupil and a glint.
  template <class Head>
  void Eye(Head h, double z, double size) {
    auto dot = [&](Color c, double x, double y, double r, double spread) {
      Shrunk(size, h(x, y), z, c, h(x - spread, y), r, h(x, y + spread / 4), r + r / 18,
             h(x + spread, y), r);
    };
    dot(White, 470, 410, 9, 2);
    // The still hen is shown so small that a glint would only notch the pupil, and a pupil of
    // the walking hen's size would be a ragged cluster of a few pixels.
    dot(Pupil, Turns_ ? 472 : 471, 410, Turns_ ? 5 : 6, 1);
    if (Turns_) dot(White, 473.5, 413, 1.4, 0.5);
  }

  HenPose Pose_;
  double Scale_;
  Vec Place_;
  bool Turns_;
  Sketch Sketch_;
};

// A hen's walk there and back: steps to the right, two pecks, a turn, steps back, two pecks and a
// turn again. Each entry is one key frame: the pose and where the hen stands.
struct Moment {
  HenPose Pose;
  double X = 0;
};

// The yaw of a hen facing right (1) or left (-1).
double YawOf(double facing) { return facing > 0 ? 0 : Pi; }

std::vector<Moment> Stroll(double size) {
  constexpr double Start = 285;
  const double stepLength = 84 * size;
  constexpr int Steps = 4;
  std::vector<Moment> m;
  auto walk = [&](double& x, double facing) {
    for (int s = 0; s < Steps; ++s)
      for (int half = 0; half < 2; ++half) {
        HenPose p;
        p.Yaw = YawOf(facing);
        p.Stride = 40;
        p.Step = Pi * (2 * s + half + 1) / 2;
        p.Bob = 6 * std::abs(std::sin(p.Step));
        p.Bend = 0.12 * std::sin(p.Step * 2);  // the head bobs with each step
        x += facing * stepLength / 2;
        m.push_back({p, x});
      }
  };
  // She lowers her head, pecks at the grain under her beak, raises it halfway, pecks again and
  // raises it halfway with a shake of the wings; between these the head travels at most about
  // 160 px, a calm pace at five in-between steps. Each peck stays at the grain for a key frame,
  // the body rocking a little further down while the beak's tip holds its place: a beak seen
  // only on its way down reads as a hen looking at the ground, not as one pecking.
  auto peck = [&](double x, double facing) {
    auto pose = [&](double tilt, double bend, double flap) {
      HenPose p;
      p.Yaw = YawOf(facing);
      p.Tilt = tilt;
      p.Bend = bend;
      p.Flap = flap;
      m.push_back({p, x});
    };
    // Down, the body leans forward and the neck bends until the beak's tip touches the grain.
    constexpr double DownTilt = -0.87, DownBend = -1.1;
    // The same tip, within a unit: the body leans further and the neck straightens to match.
    constexpr double PickTilt = -0.885, PickBend = -1.085;
    pose(-0.4, -0.45, 0);
    pose(DownTilt, DownBend, 0);
    pose(PickTilt, PickBend, 0);
    pose(-0.45, -0.3, 0);
    pose(DownTilt, DownBend, 0);
    pose(PickTilt, PickBend, 0);
    pose(-0.45, -0.3, 0.25);
  };
  // She turns an eighth of a turn a key frame, so that no part of her sweeps across the
  // picture in one step, and halfway she faces the viewer. The turn back goes on round the
  // same way, to a whole turn, which is where the film starts.
  auto turn = [&](double x, double facing, bool end) {
    for (int eighth = 1; eighth <= 3; ++eighth) {
      HenPose turning;
      turning.Yaw = YawOf(facing) + eighth * Pi / 4;
      m.push_back({turning, x});
    }
    if (end) return;
    HenPose turned;
    turned.Yaw = YawOf(-facing);
    m.push_back({turned, x});
  };
  // The film ends on the hen standing where she starts, facing right: the window shows the last
  // key frame until the first tick, and a hen seen from the side reads as a hen.
  double x = Start;
  walk(x, 1);
  peck(x, 1);
  turn(x, 1, false);
  walk(x, -1);
  peck(x, -1);
  turn(x, -1, true);
  m.push_back({HenPose{}, x});
  return m;
}

}  // namespace

void MakeChickens(std::vector<DemoFile>& out) {
  // The big hen of slide 16 stands at the left of the area; its skeleton, drawn at full size,
  // fills the area with a margin while the figure itself is shown at 0.4.
  const Sketch hen = HenBuilder(HenPose{}, 0.9, {440, 44}, false).Build();
  out.push_back({"Chiken.enr", EngravingBytes(ToRecords(hen), "Chiken.enr")});

  // The strolling hen at a little over half that size, with the ground and grains around it.
  // The ground's lower edge lies a clear strip above the picture's bottom edge, and the hen stands
  // on its middle.
  constexpr double Size = 0.74, Ground = 24;
  const std::vector<Moment> stroll = Stroll(Size);
  // Grains lie where the beak comes down, and a few more between.
  std::vector<double> grains;
  for (const Moment& m : stroll)
    if (m.Pose.Bend < -0.5)
      grains.push_back(HenBuilder(m.Pose, Size, {m.X, Ground + 8}).BeakTip().X);
  std::sort(grains.begin(), grains.end());
  // Both poses of one peck hold the tip within a unit: one grain for them.
  grains.erase(std::unique(grains.begin(), grains.end(),
                           [](double a, double b) { return std::abs(a - b) < 2; }),
               grains.end());
  for (double gx : {120.0, 420.0, 640.0, 720.0}) grains.push_back(gx);
  auto frame = [&](const Moment& m) {
    Sketch s;
    s.Line(Rgb(170, 140, 90), Disc{28, Ground, 12}, Disc{788, Ground, 12});
    for (double gx : grains)
      s.Bend(Rgb(240, 200, 80), Disc{gx - 2, Ground + 11, 4}, Disc{gx, Ground + 12, 4.5},
             Disc{gx + 2, Ground + 11, 4});
    const Sketch h = HenBuilder(m.Pose, Size, {m.X, Ground + 8}).Build();
    const std::size_t offset = s.Circles.size();
    for (const Disc& d : h.Circles) s.AddCircle(d);
    for (const Curve& c : h.Curves) {
      Curve moved = c;
      for (std::size_t& i : moved.Circles) i += offset;
      s.Curves.push_back(moved);
    }
    return s;
  };
  // Five in-between steps at the slide's 50 ms timer: 0.3 seconds from key frame to key frame,
  // an unhurried walk.
  constexpr std::uint16_t Steps = 5;
  std::vector<KeyFrame> frames;
  for (const Moment& m : stroll) frames.push_back({frame(m).Circles, Steps});
  out.push_back(
      {"Chiken2.enr", EngravingBytes(ToRecords(frame(stroll[0]), frames), "Chiken2.enr")});
}

}  // namespace demodata
