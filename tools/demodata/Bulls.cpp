// Slides 8 to 12: a bull drawn as a silhouette, its engraving made by the converter, a fatter
// bull, the bull walking, and the bull turning into a giraffe and a horse.
#include <cmath>

#include "canvas/BitmapFile.h"
#include "tools/demodata/DemoData.h"
#include "tools/demodata/Pictures.h"
#include "tools/demodata/Rig.h"
#include "tools/demodata/Silhouette.h"

namespace demodata {

namespace {

constexpr int PictureWidth = 320, PictureHeight = 190;
// Where the engraving stands in the drawing area, relative to the picture's own frame: a little
// in from the left edge and just above the bottom, below the picture at the top-left corner.
const Vec BullPlace{60, 12};
// A warm brown, light enough that gradient layers shade it.
constexpr Color BullColour = Rgb(170, 110, 70);

enum BullBone {
  Spine, Neck, Head, NearHorn, FarHorn, NearFore, NearForeShin, FarFore, FarForeShin,
  NearHind, NearHindShin, FarHind, FarHindShin, Tail, BoneCount
};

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

}  // namespace

void MakeBulls(std::vector<DemoFile>& out) {
  const std::string picture = BmpBytes(PaintRegions({BullRegion()}, PictureWidth, PictureHeight));
  out.push_back({"Bull.bmp", picture});

  // The engraving of the picture, moved from the picture's place to below it.
  engraving::EngravingRecords bull = ConvertPicture(picture, "Bull.bmp", false, BullColour);
  MoveRecords(bull, BullPlace);
  out.push_back({"Bull.enr", EngravingBytes(bull, "Bull.enr")});

  // A fatter bull: every circle of the same engraving grows.
  engraving::EngravingRecords fat = bull;
  for (engraving::CircleRecord& c : fat.Circles) c.R = float(c.R * 1.35 + 1.5);
  out.push_back({"Bull1.enr", EngravingBytes(fat, "Bull1.enr")});
}

}  // namespace demodata
