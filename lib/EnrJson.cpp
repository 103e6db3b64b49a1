#include "lib/EnrJson.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace engraving {

namespace {

using engraving::ChangeRecord;
using engraving::CircleRecord;
using engraving::CurveRecord;
using engraving::EngravingRecords;
using engraving::FrameRecord;
using json = nlohmann::json;

constexpr std::uint32_t PositiveInfinityBits = 0x7F800000;
constexpr std::uint32_t NegativeInfinityBits = 0xFF800000;
// The quiet NaN without payload, and its negative twin, which x86 makes for 0/0.
constexpr std::uint32_t NanBits = 0x7FC00000;
constexpr std::uint32_t NegativeNanBits = 0xFFC00000;

constexpr std::uint64_t MaxU16 = 0xFFFF;
constexpr std::uint64_t MaxU32 = 0xFFFFFFFF;

std::string ShortestDecimal(double value) {
  char buffer[32];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

std::string Plural(std::size_t n, const char* noun) {
  return std::to_string(n) + " " + noun + (n == 1 ? "" : "s");
}

// The longest piece of the input quoted in a message: a token or a string may be megabytes.
constexpr std::size_t ExcerptChars = 40;

// Text, or its start, "..." and its length when it is longer than a message should quote.
std::string Excerpt(std::string_view text) {
  if (text.size() <= ExcerptChars) return std::string(text);
  return std::string(text.substr(0, ExcerptChars)) + "... (" + std::to_string(text.size()) +
         " characters)";
}

// The parser's message with every 'quoted' piece of input cut to an excerpt.
std::string ShortenQuotes(const std::string& message) {
  std::string out;
  std::size_t at = 0;
  for (std::size_t open; (open = message.find('\'', at)) != std::string::npos;) {
    const std::size_t close = message.find('\'', open + 1);
    if (close == std::string::npos) break;
    out += message.substr(at, open + 1 - at) +
           Excerpt(std::string_view(message).substr(open + 1, close - open - 1)) + "'";
    at = close + 1;
  }
  out += message.substr(at);
  // Quotes inside the quoted input could pair up wrongly; the message is cut short anyway.
  constexpr std::size_t MaxChars = 8 * ExcerptChars;
  return out.size() <= MaxChars ? out : out.substr(0, MaxChars) + "...";
}

// A JSON number token without a fraction or an exponent.
bool IsWholeToken(const std::string& token) { return token.find_first_of(".eE") == token.npos; }

// Builds a json value from the parser's events as the library's own builder does, except that
// a real token is read straight to the nearest f32 (through a double it could round twice)
// and a repeated key is an error (the library would silently keep the last value).
class DomBuilder {
 public:
  explicit DomBuilder(json& root) : Root_(root) {}

  // The first error, without the source name; empty while parsing succeeds.
  const std::string& Error() const { return Error_; }

  bool null() { return Add(nullptr); }
  bool boolean(bool value) { return Add(value); }
  bool number_integer(json::number_integer_t value) { return Add(value); }
  bool number_unsigned(json::number_unsigned_t value) { return Add(value); }
  // A whole number beyond 64 bits is kept as its token in a binary value, a kind JSON text
  // never makes, so that the reader calls it a whole number and quotes it.
  bool number_float(json::number_float_t value, const json::string_t& token) {
    if (IsWholeToken(token))
      return Add(json::binary(json::binary_t::container_type(token.begin(), token.end())));
    return Add(NearestF32(value, token));
  }
  bool string(json::string_t& value) { return Add(std::move(value)); }
  bool binary(json::binary_t& value) { return Add(json::binary(std::move(value))); }

  bool start_object(std::size_t) { return Open(json::object()); }
  bool key(json::string_t& key) {
    if (Open_.back()->contains(key)) {
      const std::string path = OpenPath();
      Error_ = (path.empty() ? "top level" : path) + ": key " + Excerpt(json(key).dump()) +
               " appears twice";
      return false;
    }
    Key_ = std::move(key);
    return true;
  }
  bool end_object() { return Close(); }
  bool start_array(std::size_t) { return Open(json::array()); }
  bool end_array() { return Close(); }

  bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception& e) {
    // The library's messages start with "[json.exception.NAME.ID] ".
    std::string what = e.what();
    if (const auto end = what.find("] ");
        what.rfind("[json.exception.", 0) == 0 && end != what.npos)
      what.erase(0, end + 2);
    // Parse errors (ids 101 to 199) already give the line and column; the others do not.
    if (e.id < 101 || e.id > 199) what += " at byte " + std::to_string(position);
    Error_ = "invalid JSON: " + ShortenQuotes(what);
    return false;
  }

 private:
  // The nearest f32 as a double, a signed zero when the token underflows, or the token's
  // double when it is beyond the f32 range, for the reader to reject where a real belongs.
  static double NearestF32(double value, const std::string& token) {
    float nearest = 0;
    const char* end = token.data() + token.size();
    const auto [stop, error] = std::from_chars(token.data(), end, nearest);
    if (error == std::errc() && stop == end) return nearest;
    if (error == std::errc::result_out_of_range && std::fabs(value) < 1)
      return token[0] == '-' ? -0.0 : 0.0;
    return value;
  }

  // The path of the innermost open container; each is the last element of its parent.
  std::string OpenPath() const {
    std::string path;
    for (std::size_t level = 1; level < Open_.size(); ++level) {
      const json& parent = *Open_[level - 1];
      if (parent.is_array())
        path += "[" + std::to_string(parent.size() - 1) + "]";
      else
        path += (path.empty() ? "" : ".") + Keys_[level];
    }
    return path;
  }

  // Puts a value at the current place: the root, the end of the open array or the last key.
  json* Place(json value) {
    if (Open_.empty()) {
      Root_ = std::move(value);
      return &Root_;
    }
    json& parent = *Open_.back();
    if (parent.is_array()) {
      parent.push_back(std::move(value));
      return &parent.back();
    }
    return &(parent[Key_] = std::move(value));
  }

  bool Add(json value) {
    Place(std::move(value));
    return true;
  }

  // A container's place in its parent stays put while it is open, since only it grows.
  bool Open(json container) {
    const bool inObject = !Open_.empty() && Open_.back()->is_object();
    Open_.push_back(Place(std::move(container)));
    Keys_.push_back(inObject ? Key_ : std::string());
    return true;
  }

  bool Close() {
    Open_.pop_back();
    Keys_.pop_back();
    return true;
  }

  json& Root_;
  std::vector<json*> Open_;        // the open containers, outermost first
  std::vector<std::string> Keys_;  // the key each open container has in its parent object
  std::string Key_;                // the key whose value comes next
  std::string Error_;
};

std::string TypeName(const json& value) {
  switch (value.type()) {
    case json::value_t::null: return "null";
    case json::value_t::boolean: return "a boolean";
    case json::value_t::string: return "the string " + Excerpt(value.dump());
    case json::value_t::array: return "an array";
    case json::value_t::object: return "an object";
    case json::value_t::number_float: return "a real number";
    default:  // an integer, or one beyond 64 bits held as its token
      return "a whole number";
  }
}

// A place in the document, like curves[3].discs[1], spelt out only for a message. It refers
// to the place it was made from, which must outlive it (so name no chained temporary).
class Where {
 public:
  Where() = default;  // the top level
  Where operator[](const char* key) const { return Where(this, key, 0); }
  Where operator[](std::size_t index) const { return Where(this, nullptr, index); }

  std::string Text() const {
    if (Parent_ == nullptr) return "";
    const std::string parent = Parent_->Text();
    if (Key_ == nullptr) return parent + "[" + std::to_string(Index_) + "]";
    return parent.empty() ? Key_ : parent + "." + Key_;
  }

 private:
  Where(const Where* parent, const char* key, std::size_t index)
      : Parent_(parent), Key_(key), Index_(index) {}

  const Where* Parent_ = nullptr;  // outlives this place: places are made on the way down
  const char* Key_ = nullptr;      // nil for an array element
  std::size_t Index_ = 0;
};

// Turns the checked json value into records, naming the JSON path of whatever is wrong.
class RecordReader {
 public:
  explicit RecordReader(const std::string& source) : Source_(source) {}

  EngravingRecords Read(const json& root) {
    const Where top;
    ExpectKeys(root, top, "an engraving", {"circles", "curves", "frames"});
    EngravingRecords records;
    ReadCircles(root["circles"], top["circles"], records);
    ReadCurves(root["curves"], top["curves"], records);
    ReadFrames(root["frames"], top["frames"], records);
    return records;
  }

 private:
  [[noreturn]] void Fail(const Where& path, const std::string& what) const {
    const std::string place = path.Text();
    throw EnrJsonError(Source_ + ": " + (place.empty() ? "top level" : place) + ": " + what);
  }

  // Value is an object with exactly these keys; What names it in messages ("a circle").
  void ExpectKeys(const json& value, const Where& path, const char* what,
                  std::initializer_list<const char*> keys) const {
    auto list = [&] {
      std::string text;
      for (const char* key : keys) text += (text.empty() ? "" : ", ") + std::string(key);
      return text;
    };
    if (!value.is_object())
      Fail(path, std::string("expected ") + what + " (an object with the keys " + list() +
                     "), found " + TypeName(value));
    for (const auto& [key, member] : value.items()) {
      bool known = false;
      for (const char* k : keys) known = known || key == k;
      if (!known)
        Fail(path,
             "unknown key " + Excerpt(json(key).dump()) + "; " + what + " has the keys " + list());
    }
    for (const char* key : keys)
      if (!value.contains(key))
        Fail(path,
             "missing key \"" + std::string(key) + "\" (" + what + " has the keys " + list() + ")");
  }

  // An array of at most MaxRecordCount elements; Noun names them in the message about the count.
  const json& Array(const json& value, const Where& path, const char* noun) const {
    if (!value.is_array()) Fail(path, "expected an array, found " + TypeName(value));
    if (value.size() > engraving::MaxRecordCount)
      Fail(path, Plural(value.size(), noun) + "; the format holds at most " +
                     std::to_string(engraving::MaxRecordCount));
    return value;
  }

  // The token of a whole number beyond 64 bits (see DomBuilder::number_float).
  static std::string_view HugeWhole(const json& value) {
    const auto& bytes = value.get_binary();
    return std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  }

  std::uint64_t Whole(const json& value, const Where& path, std::uint64_t max) const {
    if (value.is_number_unsigned() && value.get<std::uint64_t>() <= max)
      return value.get<std::uint64_t>();
    const std::string range = "0 to " + std::to_string(max);
    if (value.is_number_integer()) Fail(path, value.dump() + " is out of range (" + range + ")");
    if (value.is_binary())
      Fail(path, Excerpt(HugeWhole(value)) + " is out of range (" + range + ")");
    Fail(path, "expected a whole number from " + range + ", found " + TypeName(value));
  }

  std::uint16_t CircleIndex(const json& value, const Where& path, std::size_t circles) const {
    if (value.is_binary())
      Fail(path, "circle " + Excerpt(HugeWhole(value)) + " out of range (" +
                     Plural(circles, "circle") + ")");
    if (!value.is_number_integer()) Fail(path, "expected a circle index, found " + TypeName(value));
    if (!value.is_number_unsigned() || value.get<std::uint64_t>() >= circles)
      Fail(path, "circle " + value.dump() + " out of range (" + Plural(circles, "circle") + ")");
    return std::uint16_t(value.get<std::uint64_t>());
  }

  float Real(const json& value, const Where& path) const {
    const char* beyond = " is beyond the f32 range (at most 3.4028235e+38 either side of zero)";
    if (value.is_number_float()) {
      // The builder left every real token in range already rounded to an f32.
      const double d = value.get<double>();
      if (!(std::fabs(d) <= std::numeric_limits<float>::max()))
        Fail(path, ShortestDecimal(d) + beyond);
      return float(d);
    }
    if (value.is_binary()) {
      const std::string_view token = HugeWhole(value);
      float nearest = 0;
      const auto [end, error] = std::from_chars(token.data(), token.data() + token.size(), nearest);
      if (error != std::errc()) Fail(path, Excerpt(token) + beyond);
      return nearest;
    }
    if (value.is_number_unsigned()) return float(value.get<std::uint64_t>());
    if (value.is_number_integer()) return float(value.get<std::int64_t>());
    if (value.is_string()) {
      const auto& s = value.get_ref<const std::string&>();
      if (s == "inf") return std::bit_cast<float>(PositiveInfinityBits);
      if (s == "-inf") return std::bit_cast<float>(NegativeInfinityBits);
      if (s == "nan") return std::bit_cast<float>(NanBits);
      if (s == "-nan") return std::bit_cast<float>(NegativeNanBits);
      Fail(path, "expected a real number, \"inf\", \"-inf\", \"nan\" or \"-nan\", found " +
                     TypeName(value));
    }
    if (value.is_object()) {
      ExpectKeys(value, path, "an f32 bit pattern", {"f32bits"});
      return std::bit_cast<float>(std::uint32_t(Whole(value["f32bits"], path["f32bits"], MaxU32)));
    }
    Fail(path, "expected a real number, found " + TypeName(value));
  }

  void ReadCircles(const json& circles, const Where& where, EngravingRecords& records) const {
    Array(circles, where, "circle");
    for (std::size_t i = 0; i < circles.size(); ++i) {
      const Where path = where[i];
      const json& c = circles[i];
      ExpectKeys(c, path, "a circle", {"x", "y", "r"});
      records.Circles.push_back(
          {Real(c["x"], path["x"]), Real(c["y"], path["y"]), Real(c["r"], path["r"])});
    }
  }

  void ReadCurves(const json& curves, const Where& where, EngravingRecords& records) const {
    if (!curves.is_array()) Fail(where, "expected an array, found " + TypeName(curves));
    std::size_t discCounts[4] = {};
    std::size_t first3 = 0;  // the index of the first 3-disc curve, if discCounts[3] > 0
    for (std::size_t i = 0; i < curves.size(); ++i) {
      const Where path = where[i];
      const json& c = curves[i];
      ExpectKeys(c, path, "a curve", {"color", "discs"});
      CurveRecord curve;
      curve.Color = std::uint32_t(Whole(c["color"], path["color"], MaxU32));
      const json& discs = c["discs"];
      if (!discs.is_array()) Fail(path["discs"], "expected an array, found " + TypeName(discs));
      if (discs.size() != 2 && discs.size() != 3)
        Fail(path["discs"], Plural(discs.size(), "disc") + "; a curve has 2 or 3");
      if (discs.size() == 2 && discCounts[3] > 0)
        Fail(path, "a 2-disc curve after the 3-disc curve " + where[first3].Text() +
                       "; the file stores every 2-disc curve first");
      if (discs.size() == 3 && discCounts[3] == 0) first3 = i;
      if (++discCounts[discs.size()] > engraving::MaxRecordCount)
        Fail(path, "more than " + std::to_string(engraving::MaxRecordCount) + " curves of " +
                       std::to_string(discs.size()) + " discs; the format holds at most " +
                       std::to_string(engraving::MaxRecordCount));
      for (std::size_t d = 0; d < discs.size(); ++d)
        curve.Discs.push_back(CircleIndex(discs[d], path["discs"][d], records.Circles.size()));
      records.Curves.push_back(std::move(curve));
    }
  }

  void ReadFrames(const json& frames, const Where& where, EngravingRecords& records) const {
    Array(frames, where, "key frame");
    for (std::size_t f = 0; f < frames.size(); ++f) {
      const Where path = where[f];
      const json& frame = frames[f];
      ExpectKeys(frame, path, "a key frame", {"steps", "changes"});
      FrameRecord record;
      record.Steps = std::uint16_t(Whole(frame["steps"], path["steps"], MaxU16));
      const Where changesPath = path["changes"];
      const json& changes = Array(frame["changes"], changesPath, "change");
      for (std::size_t k = 0; k < changes.size(); ++k) {
        const Where at = changesPath[k];
        const json& c = changes[k];
        ExpectKeys(c, at, "a change", {"circle", "x", "y", "r"});
        ChangeRecord change;
        change.Circle = CircleIndex(c["circle"], at["circle"], records.Circles.size());
        change.X = Real(c["x"], at["x"]);
        change.Y = Real(c["y"], at["y"]);
        change.R = Real(c["r"], at["r"]);
        record.Changes.push_back(change);
      }
      records.Frames.push_back(std::move(record));
    }
  }

  const std::string& Source_;
};

// Items as a JSON array, one per line at Indent, or [] when there are none.
std::string List(const std::vector<std::string>& items, const std::string& indent) {
  if (items.empty()) return "[]";
  std::string out = "[\n";
  for (std::size_t i = 0; i < items.size(); ++i)
    out += indent + "  " + items[i] + (i + 1 < items.size() ? ",\n" : "\n");
  return out + indent + "]";
}

std::string XYR(float x, float y, float r) {
  return "\"x\": " + F32ToJson(x) + ", \"y\": " + F32ToJson(y) + ", \"r\": " + F32ToJson(r);
}

}  // namespace

std::string F32ToJson(float value) {
  const auto bits = std::bit_cast<std::uint32_t>(value);
  switch (bits) {
    case PositiveInfinityBits: return "\"inf\"";
    case NegativeInfinityBits: return "\"-inf\"";
    case NanBits: return "\"nan\"";
    case NegativeNanBits: return "\"-nan\"";
  }
  if (std::isnan(value)) return "{\"f32bits\": " + std::to_string(bits) + "}";
  char buffer[32];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  std::string text(buffer, result.ptr);
  // Without a point or exponent the token is a JSON integer, and -0 would lose its sign.
  if (text.find_first_of(".e") == std::string::npos) text += ".0";
  return text;
}

std::string RecordsToJson(const EngravingRecords& records) {
  std::vector<std::string> circles, curves, frames;
  for (const CircleRecord& c : records.Circles) circles.push_back("{" + XYR(c.X, c.Y, c.R) + "}");
  for (const CurveRecord& c : records.Curves) {
    std::string discs;
    for (std::uint16_t d : c.Discs) discs += (discs.empty() ? "" : ", ") + std::to_string(d);
    curves.push_back("{\"color\": " + std::to_string(c.Color) + ", \"discs\": [" + discs + "]}");
  }
  for (const FrameRecord& f : records.Frames) {
    std::vector<std::string> changes;
    for (const ChangeRecord& c : f.Changes)
      changes.push_back("{\"circle\": " + std::to_string(c.Circle) + ", " + XYR(c.X, c.Y, c.R) +
                        "}");
    frames.push_back("{\"steps\": " + std::to_string(f.Steps) +
                     ", \"changes\": " + List(changes, "    ") + "}");
  }
  return "{\n  \"circles\": " + List(circles, "  ") + ",\n  \"curves\": " + List(curves, "  ") +
         ",\n  \"frames\": " + List(frames, "  ") + "\n}\n";
}

EngravingRecords RecordsFromJson(std::string_view text, const std::string& sourceName) {
  json root;
  DomBuilder builder(root);
  if (!json::sax_parse(text.begin(), text.end(), &builder))
    throw EnrJsonError(sourceName + ": " + builder.Error());
  return RecordReader(sourceName).Read(root);
}

}  // namespace engraving
