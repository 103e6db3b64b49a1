/*
 * Decodes the little-endian bytes of an engraving into records. ReadEmbeddedFile takes four counts
 * from the header, then reads circles, curves and key frames in that order, all through one Reader
 * that holds the position and writes an error straight into the result. Curves and changes name
 * circles by index, so the circle count is needed to check them as they are read. Reading stops at
 * the first error and leaves the records read so far, so a caller must look at Error first.
 */
#include "web/EmbeddedFile.h"

#include <cstring>

namespace web {

namespace {

using engraving::ChangeRecordBytes;
using engraving::CircleRecordBytes;
using engraving::Curve2RecordBytes;
using engraving::Curve3RecordBytes;
using engraving::FrameHeaderBytes;
using engraving::HeaderBytes;

// Hands out whole records from the front of the bytes; a record that does not fit leaves the
// reader failed with the place where the file ends.
class Reader {
 public:
  // Keeps references to the name and the error, so both must outlive the reader. The error must
  // start empty, because Take treats any text in it as an earlier failure.
  Reader(std::span<const std::uint8_t> bytes, const std::string& name, std::string& error)
      : Bytes_(bytes), Name_(name), Error_(error) {}

  // The next `size` bytes, or nullptr (and the error set) when the file ends inside them.
  const std::uint8_t* Take(std::size_t size, const std::string& what) {
    if (!Error_.empty()) return nullptr;
    // Next_ never passes the end, so this subtraction cannot wrap, whereas adding size to Next_
    // could. At byte 96 of 100, a request for 12 finds 4 left and fails without moving.
    if (Bytes_.size() - Next_ < size) {
      Error_ = Name_ + ": file ends at byte " + std::to_string(Bytes_.size()) + " inside " + what;
      return nullptr;
    }
    Next_ += size;
    return Bytes_.data() + Next_ - size;
  }

  // Refuses a circle index at or above the circle count; true when it is in the pool.
  bool InPool(std::uint16_t index, std::size_t count, const std::string& what) {
    if (index < count) return true;
    Error_ = Name_ + ": " + what + " names circle " + std::to_string(index) +
             ", but the file has " + std::to_string(count) + (count == 1 ? " circle" : " circles");
    return false;
  }

 private:
  std::span<const std::uint8_t> Bytes_;
  const std::string& Name_;
  std::string& Error_;
  std::size_t Next_ = 0;
};

std::uint16_t U16(const std::uint8_t* p) { return std::uint16_t(p[0] | (p[1] << 8)); }

// Each byte is widened before its shift; as a plain int, a top byte of 0x80 or more would be
// shifted into the sign bit.
std::uint32_t U32(const std::uint8_t* p) {
  return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) |
         (std::uint32_t(p[3]) << 24);
}

// Copying the bits with memcpy avoids reading the buffer through a float pointer, which would
// break the alignment and aliasing rules.
float F32(const std::uint8_t* p) {
  const std::uint32_t bits = U32(p);
  float f;
  std::memcpy(&f, &bits, sizeof f);
  return f;
}

std::string Ordinal(const char* what, std::size_t i, std::size_t n) {
  return std::string(what) + " " + std::to_string(i + 1) + " of " + std::to_string(n);
}

// The curves of both kinds are numbered together, in file order; false on an error.
bool ReadCurves(Reader& in, std::size_t n2, std::size_t n3, std::size_t nc,
                engraving::EngravingRecords& records) {
  for (std::size_t i = 0; i < n2 + n3; ++i) {
    // The n2 two-disc records come first, then the n3 three-disc ones. With n2 = 2 and n3 = 1, i =
    // 2 is a three-disc record, reported as "3 of 3".
    const std::size_t discs = i < n2 ? 2 : 3;
    const std::string what = Ordinal("fat-curve record", i, n2 + n3);
    const std::uint8_t* r = in.Take(discs == 2 ? Curve2RecordBytes : Curve3RecordBytes, what);
    if (r == nullptr) return false;
    engraving::CurveRecord curve{U32(r), {}};
    for (std::size_t d = 0; d < discs; ++d) {
      curve.Discs.push_back(U16(r + 4 + 2 * d));
      if (!in.InPool(curve.Discs.back(), nc, what)) return false;
    }
    records.Curves.push_back(std::move(curve));
  }
  return true;
}

bool ReadFrames(Reader& in, std::size_t f, std::size_t nc, engraving::EngravingRecords& records) {
  for (std::size_t i = 0; i < f; ++i) {
    const std::string frame = Ordinal("key frame", i, f);
    const std::uint8_t* h = in.Take(FrameHeaderBytes, "the header of " + frame);
    if (h == nullptr) return false;
    engraving::FrameRecord record{U16(h + 2), {}};
    // The header's first two bytes give the number of change records that follow it; zero is valid
    // and gives a frame without changes.
    const std::size_t k = U16(h);
    for (std::size_t j = 0; j < k; ++j) {
      const std::string what = Ordinal("change record", j, k) + " of " + frame;
      const std::uint8_t* r = in.Take(ChangeRecordBytes, what);
      if (r == nullptr || !in.InPool(U16(r), nc, what)) return false;
      record.Changes.push_back({U16(r), F32(r + 4), F32(r + 8), F32(r + 12)});
    }
    records.Frames.push_back(std::move(record));
  }
  return true;
}

}  // namespace

ReadResult ReadEmbeddedFile(std::span<const std::uint8_t> bytes, const std::string& name) {
  ReadResult result;
  Reader in(bytes, name, result.Error);
  const std::uint8_t* h = in.Take(HeaderBytes, "the header");
  if (h == nullptr) return result;
  const std::size_t nc = U16(h), n2 = U16(h + 2), n3 = U16(h + 4), f = U16(h + 6);
  for (std::size_t i = 0; i < nc; ++i) {
    const std::uint8_t* r = in.Take(CircleRecordBytes, Ordinal("circle record", i, nc));
    if (r == nullptr) return result;
    result.Records.Circles.push_back({F32(r), F32(r + 4), F32(r + 8)});
  }
  // Frames are read only after the curves succeed. The result of ReadFrames can be ignored because
  // a failure is already in result.Error.
  if (ReadCurves(in, n2, n3, nc, result.Records)) ReadFrames(in, f, nc, result.Records);
  return result;
}

}  // namespace web
