// InpOutp: the binary engraving file (".enr") — the loader that builds an engraving and its
// film, and a record-level reader and writer for the tools that convert and make such files.
//
// The file is a sequence of little-endian records without alignment: a header of four u16
// counts (circles, 2-disc curves, 3-disc curves, key frames), 12-byte circle records (three
// f32), 8-byte 2-disc and 12-byte 3-disc curve records (u32 colour, u16 circle indexes, two
// reserved bytes for 3 discs), then per key frame a 4-byte header (u16 change count, u16 steps)
// and 16-byte change records (u16 circle, 2 reserved bytes, three f32). Bytes after the last
// frame are not read: the stream is left right after the last record. Every error is an
// EngravingFileError whose message starts with the file's name and says what is wrong and where.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "lib/Animator.h"
#include "lib/Basis.h"

namespace engraving {

// ---- Facts of the format ------------------------------------------------------------------------

// Every count of the file (circles, curves of each kind, key frames, changes per frame) is a u16.
inline constexpr std::size_t MaxRecordCount = 65535;

// Record sizes in bytes.
inline constexpr std::size_t HeaderBytes = 8;
inline constexpr std::size_t CircleRecordBytes = 12;
inline constexpr std::size_t Curve2RecordBytes = 8;
inline constexpr std::size_t Curve3RecordBytes = 12;
inline constexpr std::size_t FrameHeaderBytes = 4;
inline constexpr std::size_t ChangeRecordBytes = 16;

class EngravingFileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Reads a whole engraving file from Stream (positioned at its start). Engraving receives the
// new engraving before anything is read, so after an error the slot holds what was built so
// far; Film receives the film, or nil when the file has no key frames. SourceName names the
// file in error messages. Truncated files and circle indexes beyond the pool raise an error.
void LoadEngraving(std::istream& Stream, std::unique_ptr<TEngrave>& Engraving,
                   std::unique_ptr<TFilm>& Film, const std::string& SourceName = "engraving");

// The file's records as they stand, for tools that inspect, convert or write files.
struct CircleRecord {
  float X = 0, Y = 0, R = 0;
};
struct CurveRecord {
  std::uint32_t Color = 0;
  std::vector<std::uint16_t> Discs;  // 2 or 3 circle indexes
};
struct ChangeRecord {
  std::uint16_t Circle = 0;
  float X = 0, Y = 0, R = 0;
};
struct FrameRecord {
  std::uint16_t Steps = 0;
  std::vector<ChangeRecord> Changes;
};
struct EngravingRecords {
  std::vector<CircleRecord> Circles;
  std::vector<CurveRecord> Curves;  // in file order: every 2-disc curve, then every 3-disc one
  std::vector<FrameRecord> Frames;
};

// Builds the engraving and its film from records in memory, exactly as LoadEngraving builds them
// from the same records written to a file. The records are validated first (see
// ValidateEngravingRecords); on an error both slots are left empty.
void BuildEngraving(const EngravingRecords& Records, std::unique_ptr<TEngrave>& Engraving,
                    std::unique_ptr<TFilm>& Film, const std::string& SourceName = "engraving");

// The number of bytes the records take in a file, header included.
std::size_t RecordsSize(const EngravingRecords& Records);

// Reads and checks every record (truncation, circle indexes) without building a model.
EngravingRecords ReadEngravingRecords(std::istream& Stream, const std::string& SourceName);

// Checks that the records fit the format: counts at most 65535, 2 or 3 discs per curve with
// every 2-disc curve before every 3-disc one, indexes below the circle count, at most 65535
// changes per frame. Raises an EngravingFileError naming SourceName and the record.
void ValidateEngravingRecords(const EngravingRecords& Records, const std::string& SourceName);

// Validates, then writes the records; reserved bytes are written as zero.
void WriteEngravingRecords(std::ostream& Stream, const EngravingRecords& Records,
                           const std::string& SourceName);

}  // namespace engraving
