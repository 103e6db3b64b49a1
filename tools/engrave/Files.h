// Files: how every engrave subcommand reads its inputs and writes its outputs.
//
// Inputs are read in bounded pieces: an engraving through Stream(), which the loader reads
// record by record only as far as the counts say; JSON and pictures whole, but refused past a
// stated size; bytes after the last record counted without being kept, up to a bound.
//
// Outputs lose no file. An output that is the same file as an input (same device and inode,
// whatever the spelling), or as another output, is refused before any work. "-" is standard
// output. An existing output that is not a regular file (a FIFO, a device) is written in place.
// Any other output is written to a temporary file of this process's own, created exclusively in
// the output's folder, and renamed over the output once complete, so that the last complete
// writer wins and nobody's file is mixed with another's. On an error, SIGINT, SIGTERM or SIGHUP
// that temporary file, and nothing else, is removed. Every failure raises a std::runtime_error
// naming the file and the reason.
#pragma once

#include <cstdint>
#include <istream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "export/Export.h"

namespace engrave {

// How far trailing bytes of a pipe or a device are counted: such an input may never end, and
// 64 MiB covers any appendix a real file carries while counting takes a fraction of a second.
// A regular file's trailing bytes are known from its size and never read.
inline constexpr std::uint64_t MaxCountedTrailingBytes = std::uint64_t{1} << 26;

// The identity of a file: two names of one file share it, two files never do.
struct FileId {
  std::uint64_t Device = 0, Inode = 0;
  bool operator==(const FileId&) const = default;
};

// An input file open for reading; owns the descriptor.
class InputFile {
 public:
  // Raises "Cannot open file PATH" or "Cannot open file PATH: it is a directory".
  explicit InputFile(std::string path);
  ~InputFile();
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  const std::string& Name() const { return Name_; }
  FileId Id() const { return Id_; }

  // The file from the start, for a reader that takes what it needs; a failed read raises
  // "PATH: read error: REASON" through it.
  std::istream& Stream();

  // The whole file; one larger than maxBytes is refused (a regular file unread) with
  // "PATH: larger than N bytes, the most engrave reads as WHAT". When signatures are given, a
  // file that starts with none of them is read no further than its first bytes, which are
  // returned for the caller's reader to refuse.
  std::vector<std::uint8_t> ReadAll(std::uint64_t maxBytes, const std::string& what,
                                    const std::vector<std::string_view>& signatures = {});

  // The bytes after what Stream() has handed out, counted without being kept. When More is
  // set, counting stopped and there are more than Bytes (= MaxCountedTrailingBytes).
  struct Rest {
    std::uint64_t Bytes = 0;
    bool More = false;
  };
  Rest CountRest();

 private:
  class Buffer;

  std::string Name_;
  int Fd_ = -1;
  FileId Id_;
  bool Regular_ = false;
  std::uint64_t Size_ = 0;  // of a regular file
  std::unique_ptr<Buffer> Buffer_;
  std::unique_ptr<std::istream> Stream_;
};

// Refuses, before any work, an output that is the same file as one of the inputs or as another
// output: "OUT is the same file as the input IN; nothing was written". Empty names are skipped.
void CheckOutputs(const std::vector<std::string>& outputs,
                  const std::vector<const InputFile*>& inputs);

// Writing an output ("-" for standard output) as described above is the export library's.
using exporting::FlushStandardOutput;
using exporting::WriteOutput;
using exporting::WriteStandardOutput;

// At most a short excerpt of outside text, for quoting in a message: the text itself when it
// is short, else its start, "..." and its length.
std::string Excerpt(std::string_view text);

}  // namespace engrave
