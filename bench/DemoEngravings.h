// The demonstration's engravings that the anti-aliased benchmarks paint, loaded once, and the
// window's drawing surface they are painted on.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "lib/Basis.h"
#include "lib/InpOutp.h"

namespace bench {

constexpr std::int32_t WindowWidth = 816, WindowHeight = 490;
// The still tree and the film's tree (611 curves each), the bouquet, the bull.
inline const char* const DemoFiles[] = {"Tree.enr", "Tree1.enr", "Demo3.enr", "Bull.enr"};

// DemoFiles in their order; a file that cannot be opened leaves an empty engraving.
inline const std::vector<std::unique_ptr<engraving::TEngrave>>& Engravings() {
  static const auto engravings = [] {
    std::vector<std::unique_ptr<engraving::TEngrave>> v;
    for (const char* name : DemoFiles) {
      const std::filesystem::path path = std::filesystem::path(ENGRAVING_DEMO_DIR) / name;
      std::ifstream in(path, std::ios::binary);
      std::unique_ptr<engraving::TFilm> film;
      v.emplace_back();
      if (in) engraving::LoadEngraving(in, v.back(), film, path.string());
    }
    return v;
  }();
  return engravings;
}

}  // namespace bench
