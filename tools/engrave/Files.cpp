/*
 * Reads inputs through a descriptor that is opened once, and compares outputs with inputs before
 * work starts. The device, inode, kind and size taken at opening serve the later calls. An input
 * is consumed either by Stream(), with CountRest() afterwards for what the stream did not hand
 * out, or by ReadAll(). These share one file position, so ReadAll() gives the whole file only if
 * nothing was read before it.
 */
#include "Files.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>

namespace engrave {

namespace {

namespace fs = std::filesystem;

// Pieces in which input is read: large enough that reads are few, small beside any limit.
constexpr std::size_t Chunk = std::size_t{1} << 16;

// The longest quote of outside text in a message.
constexpr std::size_t ExcerptChars = 40;

std::string Reason(int error) { return std::strerror(error); }

FileId IdOf(const struct stat& st) { return {std::uint64_t(st.st_dev), std::uint64_t(st.st_ino)}; }

// read(2) without giving up on a signal that a handler returned from.
ssize_t ReadSome(int fd, void* into, std::size_t size) {
  ssize_t n;
  do n = ::read(fd, into, size);
  while (n < 0 && errno == EINTR);
  return n;
}

}  // namespace

// ---- Inputs ---------------------------------------------------------------------------------

// A stream buffer over the input's descriptor.
class InputFile::Buffer : public std::streambuf {
 public:
  Buffer(int fd, const std::string& name) : Fd_(fd), Name_(name) {}
  // Bytes already read from the descriptor but not yet taken by the stream's reader. CountRest()
  // adds them, since the descriptor's position is already past them.
  std::size_t Pending() const { return std::size_t(egptr() - gptr()); }

 protected:
  int_type underflow() override {
    if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
    const ssize_t n = ReadSome(Fd_, Data_, sizeof Data_);
    if (n < 0) throw std::runtime_error(Name_ + ": read error: " + Reason(errno));
    if (n == 0) return traits_type::eof();
    setg(Data_, Data_, Data_ + n);
    return traits_type::to_int_type(*gptr());
  }

 private:
  int Fd_;
  // Refers to the InputFile's own Name_, which is declared before Buffer_ and so outlives this
  // buffer.
  const std::string& Name_;
  char Data_[Chunk];
};

InputFile::InputFile(std::string path) : Name_(std::move(path)) {
  Fd_ = ::open(Name_.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (Fd_ < 0) throw std::runtime_error("Cannot open file " + Name_);
  struct stat st {};
  // A constructor that throws never gets its destructor run, so each failure from here on closes
  // the descriptor itself.
  if (::fstat(Fd_, &st) != 0) {
    ::close(Fd_);
    throw std::runtime_error("Cannot open file " + Name_);
  }
  if (S_ISDIR(st.st_mode)) {
    ::close(Fd_);
    throw std::runtime_error("Cannot open file " + Name_ + ": it is a directory");
  }
  Id_ = IdOf(st);
  Regular_ = S_ISREG(st.st_mode);
  Size_ = Regular_ ? std::uint64_t(st.st_size) : 0;
}

InputFile::~InputFile() { ::close(Fd_); }

std::istream& InputFile::Stream() {
  if (!Stream_) {
    // The stream holds a bare pointer to the buffer. Stream_ is declared after Buffer_, so it is
    // destroyed first.
    Buffer_ = std::make_unique<Buffer>(Fd_, Name_);
    Stream_ = std::make_unique<std::istream>(Buffer_.get());
    // A read error leaves the buffer as an exception; the stream passes it on.
    Stream_->exceptions(std::ios::badbit);
  }
  return *Stream_;
}

std::vector<std::uint8_t> InputFile::ReadAll(std::uint64_t maxBytes, const std::string& what,
                                             const std::vector<std::string_view>& signatures) {
  auto tooLarge = [&] {
    return std::runtime_error(Name_ + ": larger than " + std::to_string(maxBytes) +
                              " bytes, the most engrave reads as " + what);
  };
  if (Regular_ && Size_ > maxBytes) throw tooLarge();
  std::size_t longest = 0;
  for (std::string_view s : signatures) longest = std::max(longest, s.size());
  bool checked = signatures.empty();
  // Capacity grows by doubling up to one byte past the limit, never beyond.
  std::vector<std::uint8_t> bytes;
  std::size_t used = 0;
  // The extra byte leaves room for the read that finds the end: a 10-byte file gets 11 bytes, the
  // first read fills 10 and the next returns 0 without growing the vector. Likewise, filling
  // maxBytes + 1 bytes proves that the input is over the limit.
  std::size_t capacity = std::size_t(
      std::min<std::uint64_t>(Regular_ ? Size_ + 1 : std::uint64_t(Chunk), maxBytes + 1));
  for (;;) {
    // Growing here keeps the read size above zero, so a read of 0 bytes can only mean the end of
    // the input.
    if (used == bytes.size()) {
      if (used > maxBytes) throw tooLarge();
      bytes.reserve(capacity);
      bytes.resize(capacity);
      capacity = std::size_t(std::min<std::uint64_t>(2 * std::uint64_t(capacity), maxBytes + 1));
    }
    const ssize_t n = ReadSome(Fd_, bytes.data() + used, bytes.size() - used);
    if (n < 0) throw std::runtime_error(Name_ + ": read error: " + Reason(errno));
    used += std::size_t(n);
    // A pipe may deliver a few bytes at a time, so the check waits for the longest signature's
    // length or the end of the input.
    if (!checked && (used >= longest || n == 0)) {
      const std::string_view start(reinterpret_cast<const char*>(bytes.data()), used);
      if (std::none_of(signatures.begin(), signatures.end(),
                       [&](std::string_view s) { return start.starts_with(s); }))
        break;
      checked = true;
    }
    if (n == 0) break;
  }
  bytes.resize(used);
  return bytes;
}

InputFile::Rest InputFile::CountRest() {
  std::uint64_t count = Buffer_ ? Buffer_->Pending() : 0;
  if (Regular_) {
    // Seeking by 0 only reports the position. With 100 bytes all read and 30 still pending, the
    // result is 30 + 100 - 100 = 30. A position beyond the size noted at opening falls through to
    // counting by reading.
    const off_t at = ::lseek(Fd_, 0, SEEK_CUR);
    if (at >= 0 && std::uint64_t(at) <= Size_) return {count + Size_ - std::uint64_t(at), false};
  }
  char scratch[Chunk];
  while (count <= MaxCountedTrailingBytes) {
    const ssize_t n = ReadSome(Fd_, scratch, sizeof scratch);
    if (n < 0) throw std::runtime_error(Name_ + ": read error: " + Reason(errno));
    if (n == 0) return {count, false};
    count += std::uint64_t(n);
  }
  // The last read may overshoot the bound by part of a chunk, so the bound itself is returned. An
  // input ending exactly at the bound still gets one more read and is reported as complete.
  return {MaxCountedTrailingBytes, true};
}

// ---- Outputs --------------------------------------------------------------------------------

void CheckOutputs(const std::vector<std::string>& outputs,
                  const std::vector<const InputFile*>& inputs) {
  struct Seen {
    const std::string* Name;
    bool Exists;
    FileId Id;
    fs::path Place;  // for an output that does not exist yet
  };
  std::vector<Seen> seen;
  for (const std::string& output : outputs) {
    if (output.empty()) continue;
    Seen s{&output, false, {}, {}};
    struct stat st {};
    if (output == "-") {
      // Other places are made absolute, so this matches only another "-".
      s.Place = "-";
    } else if (::stat(output.c_str(), &st) == 0) {
      s.Exists = true;
      s.Id = IdOf(st);
    } else {
      std::error_code error;
      // Makes spellings comparable: out.enr and ./out.enr give one path.
      s.Place = fs::weakly_canonical(fs::absolute(output, error), error);
    }
    for (const InputFile* input : inputs)
      if (s.Exists && s.Id == input->Id())
        throw std::runtime_error(output + " is the same file as the input " + input->Name() +
                                 "; nothing was written");
    // Existing outputs are compared by identity, which also catches links, and the others by
    // place.
    for (const Seen& other : seen)
      if (other.Exists == s.Exists && (s.Exists ? other.Id == s.Id : other.Place == s.Place))
        throw std::runtime_error(*other.Name + " and " + output +
                                 " are the same output; nothing was written");
    seen.push_back(std::move(s));
  }
}

std::string Excerpt(std::string_view text) {
  if (text.size() <= ExcerptChars) return std::string(text);
  return std::string(text.substr(0, ExcerptChars)) + "... (" + std::to_string(text.size()) +
         " characters)";
}

}  // namespace engrave
