// Slides 8 to 12: a bull drawn as a silhouette, its engraving made by the converter, a fatter
// bull, the bull walking, and the bull turning into a giraffe and a horse.
#include <algorithm>
#include <cmath>

#include "canvas/BitmapFile.h"
#include "tools/demodata/DemoData.h"
#include "tools/demodata/Pictures.h"
#include "tools/demodata/Rig.h"
#include "tools/demodata/Silhouette.h"
#include "tools/demodata/Sketch.h"

namespace demodata {

namespace {

constexpr int PictureWidth = 320, PictureHeight = 190;
// A warm brown, light enough that gradient layers shade it.
constexpr Color BullColour = Rgb(170, 110, 70);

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

// The bull's bones at rest, in the picture's model units (x right, y up from its bottom edge):
// the spine carries the barrel, hump and rump; the legs have an upper part and a shin each.
std::vector<Bone> BullBones() {
  std::vector<Bone> b(BoneCount);
  b[Spine] = {-1, {70, 118}, {228, 120}};
  b[Neck] = {Spine, {228, 122}, {262, 110}};
  b[Head] = {Neck, {262, 112}, {290, 66}};
  b[NearHorn] = {Head, {272, 122}, {306, 150}};
  b[FarHorn] = {Head, {262, 126}, {282, 166}};
  b[NearFore] = {Spine, {226, 96}, {230, 46}};
  b[NearForeShin] = {NearFore, {230, 46}, {232, 8}};
  b[FarFore] = {Spine, {204, 96}, {200, 46}};
  b[FarForeShin] = {FarFore, {200, 46}, {196, 8}};
  b[NearHind] = {Spine, {92, 106}, {100, 52}};
  b[NearHindShin] = {NearHind, {100, 52}, {94, 8}};
  b[FarHind] = {Spine, {68, 104}, {72, 52}};
  b[FarHindShin] = {FarHind, {72, 52}, {64, 8}};
  b[Tail] = {Spine, {48, 138}, {30, 50}};
  return b;
}

// The silhouette as strokes, each on the bone that will carry it.
std::vector<Stroke> BullStrokes() {
  return {
      // Barrel, hump, rump and chest.
      {{70, 124, 30}, {140, 116, 42}, {210, 114, 48}, Spine},
      {{140, 140, 22}, {192, 170, 26}, {234, 142, 26}, Spine},
      {{56, 130, 22}, {90, 140, 22}, {140, 140, 22}, Spine},
      {{206, 96, 26}, {228, 84, 22}, {240, 100, 22}, Spine},
      // Neck with its dewlap, the lowered head and an ear.
      {{232, 126, 30}, {250, 114, 26}, {262, 110, 22}, Neck},
      {{236, 88, 12}, {248, 78, 9}, {260, 82, 8}, Neck},
      {{262, 114, 21}, {278, 92, 17}, {290, 66, 13}, Head},
      {{258, 120, 7}, {244, 126, 5}, {236, 126, 2.5}, Head},
      // Horns sweeping forwards and up.
      {{272, 122, 7.5}, {306, 124, 5}, {310, 158, 2}, NearHorn},
      {{262, 126, 6}, {262, 152, 4}, {282, 166, 1.6}, FarHorn},
      // Legs: upper legs and shins, with hooves.
      {{226, 96, 16}, {228, 70, 11}, {230, 46, 8.5}, NearFore},
      {{230, 46, 8.5}, {231, 26, 6.5}, {232, 10, 7.5}, NearForeShin},
      {{204, 96, 15}, {202, 70, 10}, {200, 46, 8}, FarFore},
      {{200, 46, 8}, {198, 26, 6.5}, {196, 10, 7}, FarForeShin},
      {{92, 106, 26}, {100, 76, 15}, {100, 52, 8.5}, NearHind},
      {{100, 52, 8.5}, {94, 30, 6.5}, {94, 10, 7.5}, NearHindShin},
      {{68, 104, 22}, {74, 76, 13}, {72, 52, 8}, FarHind},
      {{72, 52, 8}, {66, 30, 6.5}, {64, 10, 7}, FarHindShin},
      // The tail hangs from the rump and ends in a tuft.
      {{48, 138, 4.5}, {28, 108, 3}, {30, 66, 2.4}, Tail},
      {{30, 70, 3.5}, {28, 58, 6.5}, {30, 48, 3}, Tail},
  };
}

Region BullRegion() { return {BullStrokes(), 5.0, Rgb(0, 0, 0), -1}; }

// The converter's circles bound to the bones of the strokes they lie deepest in; within a few
// pixels of a joint a circle follows both bones.
std::vector<Binding> BindBull(const engraving::EngravingRecords& records) {
  constexpr double Softness = 8;  // pixels over which a joint's circles pass from bone to bone
  const std::vector<Stroke> strokes = BullStrokes();
  std::vector<Binding> bindings;
  for (const engraving::CircleRecord& c : records.Circles) {
    std::vector<double> distance(BoneCount, 1e300);
    for (const Stroke& s : strokes)
      distance[std::size_t(s.Group)] =
          std::min(distance[std::size_t(s.Group)], StrokeDistance(s, {c.X, c.Y}));
    bindings.push_back(Bind(Disc(c.X, c.Y, c.R), distance, Softness));
  }
  return bindings;
}

// The circles in a pose, moved so that the hooves stand where the bull's stand at rest and the
// figure keeps its middle, then enlarged about the origin and moved to their place.
std::vector<Disc> Posed(const std::vector<Binding>& bindings, const std::vector<BonePose>& pose,
                        double enlarge, Vec place) {
  const std::vector<Bone> bones = BullBones();
  const std::vector<PlacedBone> placed = PlaceBones(bones, pose);
  std::vector<Disc> circles;
  double restLow = 1e300, low = 1e300, restX0 = 1e300, restX1 = -1e300, x0 = 1e300, x1 = -1e300;
  for (const Binding& b : bindings) {
    circles.push_back(CarryDisc(bones, placed, b));
    const Disc& d = circles.back();
    restLow = std::min(restLow, b.Rest.Y - b.Rest.R), low = std::min(low, d.Y - d.R);
    restX0 = std::min(restX0, b.Rest.X - b.Rest.R), restX1 = std::max(restX1, b.Rest.X + b.Rest.R);
    x0 = std::min(x0, d.X - d.R), x1 = std::max(x1, d.X + d.R);
  }
  const Vec settle{(restX0 + restX1 - x0 - x1) / 2, restLow - low};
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
  p[Neck].Turn = 0.16 * std::sin(phase);
  p[Head].Turn = 0.14 * std::sin(phase - 0.8);
  p[Tail].Turn = 0.4 * std::sin(2 * phase + 0.5);
  return p;
}

// The bull's bones reshaped: a giraffe (long neck and legs, sloping back, no horns) and a horse
// (longer head and legs, arched neck, small ears where the horns were, a fuller tail).
std::vector<BonePose> Giraffe(double nod) {
  std::vector<BonePose> p = Rest();
  p[Spine] = {0.12, 0.82, 0.75};
  p[Neck] = {0.95 + nod, 2.9, 0.55};
  p[Head] = {-0.42 - nod * 1.5, 1.15, 0.7};
  p[NearHorn] = p[FarHorn] = {0, 0.05, 0.3};
  for (int leg : {NearFore, FarFore, NearHind, FarHind}) p[std::size_t(leg)] = {0, 2.0, 0.62};
  for (int shin : {NearForeShin, FarForeShin, NearHindShin, FarHindShin})
    p[std::size_t(shin)] = {0, 2.2, 0.6};
  p[Tail] = {0.1, 1.0, 0.6};
  return p;
}

std::vector<BonePose> Horse(double graze) {
  std::vector<BonePose> p = Rest();
  p[Spine] = {0, 1.0, 0.8};
  p[Neck] = {0.75 - graze, 1.9, 0.6};
  p[Head] = {-0.68 - graze * 0.6, 1.5, 0.75};
  p[NearHorn] = p[FarHorn] = {0.5, 0.35, 0.9};
  for (int leg : {NearFore, FarFore, NearHind, FarHind}) p[std::size_t(leg)] = {0, 1.35, 0.75};
  for (int shin : {NearForeShin, FarForeShin, NearHindShin, FarHindShin})
    p[std::size_t(shin)] = {0, 1.5, 0.7};
  p[Tail] = {-0.15, 1.2, 1.6};
  return p;
}

engraving::EngravingRecords Film(const engraving::EngravingRecords& bull,
                                 const std::vector<Binding>& bindings,
                                 const std::vector<std::vector<BonePose>>& poses,
                                 std::uint16_t steps, double enlarge, Vec place) {
  engraving::EngravingRecords film = bull;
  film.Frames.clear();
  Sketch pool;
  pool.Circles = Posed(bindings, poses[0], enlarge, place);
  std::vector<KeyFrame> frames;
  for (const auto& pose : poses) frames.push_back({Posed(bindings, pose, enlarge, place), steps});
  const engraving::EngravingRecords keyed = ToRecords(pool, frames);
  film.Circles = keyed.Circles;
  film.Frames = keyed.Frames;
  return film;
}

}  // namespace

void MakeBulls(std::vector<DemoFile>& out) {
  const std::string picture = BmpBytes(PaintRegions({BullRegion()}, PictureWidth, PictureHeight));
  out.push_back({"Bull.bmp", picture});

  // The engraving of the picture, moved from the picture's place to below it.
  engraving::EngravingRecords bull = ConvertPicture(picture, "Bull.bmp", false, BullColour);
  MoveRecords(bull, PlaceOf("Bull.enr"));
  out.push_back({"Bull.enr", EngravingBytes(bull, "Bull.enr")});

  // A fatter bull: every circle of the same engraving grows.
  engraving::EngravingRecords fat = bull;
  for (engraving::CircleRecord& c : fat.Circles) c.R = float(c.R * 1.35 + 1.5);
  out.push_back({"Bull1.enr", EngravingBytes(fat, "Bull1.enr")});

  const engraving::EngravingRecords drawn = ConvertPicture(picture, "Bull.bmp", false, BullColour);
  const std::vector<Binding> bindings = BindBull(drawn);
  {
    // Eight key frames a stride; three in-between steps at the slide's 50 ms timer make a
    // stride last 1.6 seconds, a slow walk.
    constexpr int Keys = 16;
    constexpr std::uint16_t Steps = 3;
    std::vector<std::vector<BonePose>> poses;
    for (int k = 0; k < Keys; ++k) poses.push_back(Walking(2 * Pi * k / Keys));
    // Larger than the picture, in the middle of the drawing area.
    out.push_back({"Bull2.enr", EngravingBytes(Film(drawn, bindings, poses, Steps, 1.8, {110, 40}),
                                               "Bull2.enr")});
  }
  {
    // Thirty in-between steps at 50 ms: a second and a half for each change of shape.
    constexpr std::uint16_t Steps = 30;
    const std::vector<std::vector<BonePose>> poses = {Rest(),        Walking(Pi / 2), Giraffe(0),
                                                      Giraffe(0.18), Horse(0),        Horse(0.55)};
    out.push_back({"Giraf1.enr", EngravingBytes(Film(drawn, bindings, poses, Steps, 1.8, {280, 30}),
                                                "Giraf1.enr")});
  }
}

}  // namespace demodata
