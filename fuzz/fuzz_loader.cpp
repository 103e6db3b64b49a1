// Feeds arbitrary bytes to the engraving loader and the record reader, then plays the film.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "lib/Animator.h"
#include "lib/InpOutp.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace engraving;
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  std::unique_ptr<TEngrave> engraving;
  std::unique_ptr<TFilm> film;
  try {
    std::istringstream in(bytes);
    LoadEngraving(in, engraving, film, "fuzz.enr");
  } catch (const EngravingFileError&) {}
  if (film) {
    StartPlayback(film.get());
    for (int i = 0; i < 50; ++i) PlaybackStep();
  }
  film.reset();
  PlaybackStep();  // must do nothing now that the film is gone
  try {
    std::istringstream in(bytes);
    const EngravingRecords records = ReadEngravingRecords(in, "fuzz.enr");
    std::ostringstream out;
    WriteEngravingRecords(out, records, "fuzz.enr");
  } catch (const EngravingFileError&) {}
  return 0;
}
