// Slides 5 and 6: a tree as a union of fat curves, and the same tree in the wind.
#include <cmath>

#include "tools/demodata/DemoData.h"
#include "tools/demodata/Sketch.h"

namespace demodata {

namespace {

constexpr int TreeDepth = 5;  // branchings from the trunk to the twigs that carry the leaves
constexpr Color Bark = Rgb(105, 72, 44);
constexpr Color Twig = Rgb(128, 92, 58);
constexpr Color Leaves[] = {Rgb(52, 128, 48), Rgb(84, 160, 56), Rgb(38, 108, 44),
                            Rgb(118, 178, 66)};

// The wind as the tree feels it at one moment of its loop: every limb leans by an angle that
// grows towards the twigs and lags behind the trunk, and the leaves flutter.
struct Wind {
  double Phase = 0;  // 0 to 2 pi over one loop; 0 with Strength 0 is the calm tree
  double Strength = 0;

  double Lean(int depth, double seed) const {
    if (Strength == 0) return 0;
    const double lag = Phase - 0.55 * depth;
    const double gust = 0.6 * std::sin(lag) + 0.25 * std::sin(2 * lag + seed);
    return Strength * (0.012 + 0.022 * depth) * (gust - 0.35);
  }
  double Flutter(double seed) const {
    return Strength == 0 ? 0 : Strength * 0.35 * std::sin(2 * Phase + seed);
  }
};

class TreeBuilder {
 public:
  explicit TreeBuilder(const Wind& wind) : Wind_(wind) {}

  Sketch Build() {
    // The ground's lower edge lies a clear strip above the picture's bottom edge.
    const Vec root{408, 42};
    Sketch_.Line(Rgb(120, 150, 70), Disc{40, 22, 10}, Disc{776, 22, 10});  // the ground
    // Root flares spread the foot of the trunk over the ground; their middles lie low enough
    // that between them and the trunk's foot no notch of sky shows above the ground.
    for (int side : {-1, 1}) {
      Sketch_.Bend(Bark, Disc(root + Vec{0, 30}, 20), Disc(root + Vec{side * 16.0, -10}, 12),
                   Disc(root + Vec{side * 46.0, -14}, 4));
    }
    // The trunk's foot stands a little into the ground between the flares, its round end
    // hidden in them and in the ground.
    const Vec foot = root + Vec{0, 9};
    const std::size_t base = Sketch_.AddCircle(Disc(foot, 22));
    Limb(base, foot, Pi / 2, 112, 25, 0, 1.0);
    return std::move(Sketch_);
  }

 private:
  void Limb(std::size_t baseCircle, Vec base, double angle, double length, double radius, int depth,
            double seed) {
    const double bend = Random_.Uniform(-0.12, 0.12);
    angle += Wind_.Lean(depth, seed);
    const Vec dir = Polar(angle);
    const Vec tip = base + dir * length;
    const double tipRadius = radius * 0.68;
    // The wind also bows each limb a little along its length.
    const Vec middle = base + dir * (length * 0.5) +
                       Perp(dir) * (length * (bend + Wind_.Lean(depth + 1, seed) * 0.5));
    const std::size_t tipCircle = Sketch_.AddCircle(Disc(tip, tipRadius));
    const std::size_t middleCircle = Sketch_.AddCircle(Disc(middle, (radius + tipRadius) * 0.5));
    Sketch_.Bend(depth < 3 ? Bark : Twig, baseCircle, middleCircle, tipCircle);
    if (depth == TreeDepth) {
      Foliage(tip, angle, seed);
      return;
    }
    const int children = depth == 0 ? 3 : Random_.Unit() < 0.45 ? 3 : 2;
    const double spread = Random_.Uniform(0.42, 0.62) + (depth == 0 ? 0.12 : 0);
    for (int c = 0; c < children; ++c) {
      double a = children == 2 ? angle + (c == 0 ? -spread : spread)
                               : angle + (c - 1) * spread * 1.25 + Random_.Uniform(-0.1, 0.1);
      // Thin limbs droop outwards, thick ones reach up.
      a += (Pi / 2 - a) * (depth < 2 ? 0.25 : -0.05);
      const double childLength = length * Random_.Uniform(0.68, 0.8);
      Limb(tipCircle, tip, a, childLength, tipRadius, depth + 1, seed * 1.7 + c + 0.3);
    }
  }

  // A cluster of leaf blobs around a twig's end: lenses of different greens and directions.
  void Foliage(Vec tip, double angle, double seed) {
    const int blobs = 3 + int(Random_.Unit() * 2);
    for (int b = 0; b < blobs; ++b) {
      const Vec centre = tip + Polar(Random_.Uniform(0, 2 * Pi), Random_.Uniform(4, 22));
      const double turn = angle + Random_.Uniform(-1.4, 1.4) + Wind_.Flutter(seed + b);
      const double half = Random_.Uniform(13, 20);
      const Vec d = Polar(turn, half);
      const Color colour = Leaves[int(Random_.Unit() * 4) % 4];
      Sketch_.Bend(colour, Disc(centre - d, 5), Disc(centre, Random_.Uniform(17, 24)),
                   Disc(centre + d, 5));
    }
    // Some twigs carry an apple, which hangs below the leaves and sways with them.
    const bool apple = Random_.Unit() < 0.22;
    const Vec at = tip + Polar(Random_.Uniform(0, 2 * Pi), 14) - Vec{0, 6};
    if (apple)
      Sketch_.Bend(Rgb(210, 40, 36), Disc(at - Vec{1, 0}, 7), Disc(at, 7), Disc(at + Vec{1, 0}, 7));
  }

  Wind Wind_;
  Random Random_{20240518};  // the one tree of the demonstration
  Sketch Sketch_;
};

}  // namespace

void MakeTrees(std::vector<DemoFile>& out) {
  const Sketch calm = TreeBuilder(Wind{}).Build();
  out.push_back({"Tree.enr", EngravingBytes(ToRecords(calm), "Tree.enr")});

  // Sixteen key frames per gust keep the swinging arcs round; three in-between steps at the
  // slide's 100 ms timer make a gust last six and a half seconds.
  constexpr int Keys = 16;
  constexpr std::uint16_t Steps = 3;
  std::vector<KeyFrame> frames;
  for (int k = 0; k < Keys; ++k)
    frames.push_back({TreeBuilder(Wind{2 * Pi * k / Keys, 1.0}).Build().Circles, Steps});
  const Sketch windy = TreeBuilder(Wind{0, 1.0}).Build();
  out.push_back({"Tree1.enr", EngravingBytes(ToRecords(windy, frames), "Tree1.enr")});
}

}  // namespace demodata
