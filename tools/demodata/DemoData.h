// DemoData: every engraving and picture that the demonstration's slides name, made from
// nothing but this code and a fixed seed.
#pragma once

#include <string>
#include <vector>

namespace demodata {

struct DemoFile {
  std::string Name;   // as the slides name it, without a directory
  std::string Bytes;  // the whole file
};

// All files, in a fixed order. The same build gives the same bytes on every run.
std::vector<DemoFile> MakeDemoData();

// The scenes, each making its own files.
void MakeFatCurveExamples(std::vector<DemoFile>& out);  // Demo1, Demo2h, Demo3
void MakeTrees(std::vector<DemoFile>& out);             // Tree, Tree1
void MakeWalkingDog(std::vector<DemoFile>& out);        // Film2
void MakeBulls(std::vector<DemoFile>& out);             // Bull.bmp and its engravings and films
void MakeMan(std::vector<DemoFile>& out);               // Man.bmp, Man1
void MakeSharks(std::vector<DemoFile>& out);            // Shark pictures and engravings
void MakeChickens(std::vector<DemoFile>& out);          // Chiken, Chiken2

}  // namespace demodata
