// The web page: the engraving's bytes and the compiled player filled into the page template.
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>

#include "export/Export.h"
#include "web/PlayerText.h"

namespace exporting {

namespace {

// Packs three bytes into 24 bits and cuts those into four digits of six bits. A last group of n
// bytes gives n + 1 digits and is padded with '=': the single byte 0x4D becomes 0x4D0000, whose
// first two digits are 19 and 16, so the result is "TQ==".
std::string Base64(std::string_view bytes) {
  static constexpr char Digits[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    const std::size_t n = std::min<std::size_t>(3, bytes.size() - i);
    std::uint32_t v = 0;
    // The cast to an unsigned byte keeps a char of 0x80 or more from spreading its sign over the
    // bits already in `v`.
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
  // Seventeen significant digits bring a double such as the scale back exactly when it is read.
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
  // None and more than one are both refused, as either means that the template and this code
  // disagree.
  if (at == std::string::npos || page.find(placeholder, at + 1) != std::string::npos)
    throw std::logic_error("the page template lacks a single " + std::string(placeholder));
  page.replace(at, placeholder.size(), value);
}

}  // namespace

bool WebPlayerAvailable() { return !web::PlayerScript().empty(); }

std::string WebPage(const engraving::EngravingRecords& records, const std::string& sourceName,
                    const WebOptions& options) {
  if (!WebPlayerAvailable())
    throw std::runtime_error(
        "this program was built without the web player: install emscripten (Debian's package "
        "'emscripten', or scripts/install-deps.sh test) and build it again");
  // LoopOf is asked only when there are key frames; a still engraving gets the default loop.
  const FilmLoop loop = records.Frames.empty() ? FilmLoop{} : LoopOf(records);
  std::ostringstream file;
  engraving::WriteEngravingRecords(file, records, sourceName);

  const std::string_view script = web::PlayerScript();
  // The script goes in unescaped, unlike the name, so it is checked instead.
  if (script.find("</script") != std::string_view::npos)
    throw std::logic_error("the web player's script would end its HTML element");
  std::string page(web::PageTemplate());
  // Each later Fill also searches what the earlier ones put in. Base64 digits include neither '@'
  // nor '*', so this text cannot be taken for another placeholder.
  Fill(page, "@ENGRAVING@", Base64(file.str()));
  Fill(page, "/*@CONFIG@*/",
       PageConfig(std::filesystem::path(sourceName).filename().string(), options.Picture,
                  options.TickMs, loop));
  // Last, so that nothing inside the script is searched for the other placeholders.
  Fill(page, "/*@PLAYER@*/", std::string(script));
  return page;
}

void WriteWebPage(const engraving::EngravingRecords& records, const std::string& sourceName,
                  const WebOptions& options, const std::string& output) {
  // The page is complete before WriteOutput starts, so an error in building it leaves the output
  // as it was.
  WriteOutput(output, WebPage(records, sourceName, options));
}

}  // namespace exporting
