// engrave web: one self-contained HTML page that plays an engraving's film with the renderer
// compiled to WebAssembly: the file's records and the player are both inside the page.
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "Command.h"
#include "Files.h"
#include "FilmFrames.h"
#include "PictureOptions.h"
#include "lib/InpOutp.h"
#include "web/PlayerText.h"

namespace engrave {

namespace {

// The demonstration's fastest animation timer.
constexpr long DefaultTickMs = 50;
// A minute per step; slower is surely a mistyped value.
constexpr long MaxTickMs = 60000;

std::string Base64(std::string_view bytes) {
  static constexpr char Digits[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    const std::size_t n = std::min<std::size_t>(3, bytes.size() - i);
    std::uint32_t v = 0;
    for (std::size_t k = 0; k < 3; ++k) v = (v << 8) | (k < n ? std::uint8_t(bytes[i + k]) : 0u);
    for (std::size_t k = 0; k < 4; ++k)
      out.push_back(k <= n ? Digits[(v >> (18 - 6 * k)) & 63] : '=');
  }
  return out;
}

// A JSON string that is also safe inside an HTML script element.
std::string JsonString(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    const auto u = std::uint8_t(c);
    if (c == '"' || c == '\\' || c == '<' || c == '>' || c == '&' || u < 0x20) {
      static constexpr char Hex[] = "0123456789abcdef";
      out += "\\u00";
      out.push_back(Hex[u >> 4]);
      out.push_back(Hex[u & 15]);
    } else {
      out.push_back(c);
    }
  }
  return out + "\"";
}

// The settings the page starts with, as a JavaScript object literal.
std::string PageConfig(const std::string& name, const PictureOptions& picture, long tickMs,
                       const FilmLoop& loop) {
  std::ostringstream config;
  config.precision(17);
  config << "{\"name\": " << JsonString(name) << ", \"width\": " << picture.Width
         << ", \"height\": " << picture.Height << ", \"scale\": " << picture.Scale
         << ", \"layers\": " << picture.Layers
         << ", \"marks\": " << (picture.Marks ? "true" : "false") << ", \"antialias\": true"
         << ", \"background\": " << picture.Background << ", \"tick\": " << tickMs
         << ", \"first\": " << loop.First << ", \"length\": " << loop.Length << "}";
  return config.str();
}

// Puts `value` in the place of the one `placeholder` of the page.
void Fill(std::string& page, std::string_view placeholder, const std::string& value) {
  const std::size_t at = page.find(placeholder);
  if (at == std::string::npos || page.find(placeholder, at + 1) != std::string::npos)
    throw std::logic_error("the page template lacks a single " + std::string(placeholder));
  page.replace(at, placeholder.size(), value);
}

int Web(const std::vector<std::string>& args) {
  ArgParser parser("web", args);
  parser.Value("output", "-o");
  DeclarePictureOptions(parser);
  parser.Value("tick");
  parser.Parse();
  parser.ExpectPositional(1, "one engraving file");
  const std::string& path = parser.Positional()[0];
  const auto output = parser.Get("output");
  if (!output) throw UsageError("'web' needs -o PAGE.html");
  const PictureOptions picture = ReadPictureOptions(parser);
  const long tickMs = parser.GetInt("tick", DefaultTickMs, 1, MaxTickMs);
  if (web::PlayerScript().empty())
    throw std::runtime_error(
        "this engrave was built without the web player: install emscripten (Debian's package "
        "'emscripten', or scripts/install-deps.sh test) and build engrave again");

  engraving::EngravingRecords records;
  {
    InputFile input(path);
    CheckOutputs({*output}, {&input});
    records = engraving::ReadEngravingRecords(input.Stream(), path);
  }
  const FilmLoop loop = records.Frames.empty() ? FilmLoop{} : LoopOf(records);
  std::ostringstream file;
  engraving::WriteEngravingRecords(file, records, path);

  const std::string_view script = web::PlayerScript();
  if (script.find("</script") != std::string_view::npos)
    throw std::logic_error("the web player's script would end its HTML element");
  std::string page(web::PageTemplate());
  Fill(page, "@ENGRAVING@", Base64(file.str()));
  Fill(page, "/*@CONFIG@*/",
       PageConfig(std::filesystem::path(path).filename().string(), picture, tickMs, loop));
  Fill(page, "/*@PLAYER@*/", std::string(script));
  WriteOutput(*output, page);
  return 0;
}

const RegisterCommand registration({
    "web",
    "make one HTML page that plays an engraving's film",
    "Usage: engrave web FILE.enr -o PAGE.html [OPTIONS]\n"
    "\n"
    "Writes one self-contained page: FILE.enr's records and the player (this program's own\n"
    "loader, playback and renderer compiled to WebAssembly) are inside it, so it needs no\n"
    "network and no other file. Opened in a browser it starts playing the film in a loop, with\n"
    "play/pause (also the space key), a scrubber over the loop, the number of layers, marks\n"
    "on/off, anti-aliased or aliased, and speed. A file without key frames shows its picture.\n"
    "\n"
    "Options:\n"
    "  -o, --output PAGE.html  the page to write (required), or - for standard output\n"
    "  --size WxH            picture size in pixels (default 816x490)\n"
    "  --scale S             zoom of the figure (default 1; the control marks keep their size)\n"
    "  --layers N            shading layers the page starts with (default 1, at most 1000)\n"
    "  --marks               start with the control discs and polygons drawn\n"
    "  --background RRGGBB   colour of the picture before painting (default ffffff)\n"
    "  --tick MS             time per step in milliseconds at speed 1 (default 50)\n",
    Web,
});

}  // namespace

}  // namespace engrave
