/*
 * Passes one list through the scene makers in turn, so the call order sets the file order.
 */
#include "tools/demodata/DemoData.h"

namespace demodata {

std::vector<DemoFile> MakeDemoData() {
  std::vector<DemoFile> files;
  MakeFatCurveExamples(files);
  MakeTrees(files);
  MakeWalkingDog(files);
  MakeBulls(files);
  MakeMan(files);
  MakeSharks(files);
  MakeChickens(files);
  return files;
}

}  // namespace demodata
