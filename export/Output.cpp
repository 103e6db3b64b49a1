// Outputs written whole: a temporary file beside the output and a rename, removed on an error
// or a signal.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <mutex>
#include <stdexcept>

#include "export/Export.h"

namespace exporting {

namespace {

namespace fs = std::filesystem;

std::string Reason(int error) { return std::strerror(error); }

// read(2) without giving up on a signal that a handler returned from.
ssize_t ReadSome(int fd, void* into, std::size_t size) {
  ssize_t n;
  do n = ::read(fd, into, size);
  while (n < 0 && errno == EINTR);
  return n;
}

// Writes all of Bytes to fd; raises "NAME: write error: REASON".
void WriteAll(int fd, std::string_view bytes, const std::string& name) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) throw std::runtime_error(name + ": write error: " + Reason(n < 0 ? errno : EIO));
    bytes.remove_prefix(std::size_t(n));
  }
}

// ---- The temporary file, removed on a signal ------------------------------------------------

// The one temporary file this process has made and not yet renamed into place. A signal
// handler reads it, so it is a fixed buffer and a flag, changed only with the signals blocked.
char TemporaryName[4096];
volatile std::sig_atomic_t TemporaryArmed = 0;
constexpr int CleanupSignals[] = {SIGINT, SIGTERM, SIGHUP};

extern "C" void RemoveTemporaryAndDie(int signal) {
  if (TemporaryArmed) ::unlink(TemporaryName);
  // The handler was installed with SA_RESETHAND: the signal, raised again, now ends the process.
  ::raise(signal);
}

// Installs the handler once, except for a signal ignored from the start (as under nohup).
void InstallCleanupHandlers() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  for (int s : CleanupSignals) {
    struct sigaction old {};
    if (::sigaction(s, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
    struct sigaction action {};
    action.sa_handler = RemoveTemporaryAndDie;
    action.sa_flags = SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    ::sigaction(s, &action, nullptr);
  }
}

// Holds the cleanup signals back for the life of the object.
class SignalsBlocked {
 public:
  SignalsBlocked() {
    sigset_t set;
    sigemptyset(&set);
    for (int s : CleanupSignals) sigaddset(&set, s);
    ::sigprocmask(SIG_BLOCK, &set, &Old_);
  }
  ~SignalsBlocked() { ::sigprocmask(SIG_SETMASK, &Old_, nullptr); }
  SignalsBlocked(const SignalsBlocked&) = delete;
  SignalsBlocked& operator=(const SignalsBlocked&) = delete;

 private:
  sigset_t Old_;
};

// A hook for the tests only: when ENGRAVE_TEST_PAUSE_IN_WRITE names a FIFO, a write stops
// halfway through its temporary file until the test writes a byte to that FIFO, so that the
// tests can run a second writer or send a signal at that moment. Unset, it does nothing.
void PauseForTests() {
  const char* fifo = std::getenv("ENGRAVE_TEST_PAUSE_IN_WRITE");
  if (fifo == nullptr) return;
  const int fd = ::open(fifo, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return;
  char byte;
  ReadSome(fd, &byte, 1);
  ::close(fd);
}

// The permissions a new file gets, or those of the file it replaces.
mode_t ModeFor(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0) return st.st_mode & 07777;
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

// Writes a regular file through a temporary file beside it and a rename.
void WriteReplacing(const std::string& path, std::string_view bytes) {
  // The signal handler knows one temporary file: writers on other threads wait their turn.
  static std::mutex one;
  const std::lock_guard turn(one);
  const fs::path target(path);
  std::string temporary =
      (target.parent_path() / (target.filename().string() + ".XXXXXX.part")).string();
  constexpr int SuffixLength = 5;  // ".part", after the six characters mkostemps fills in
  if (temporary.size() >= sizeof TemporaryName)
    throw std::runtime_error("Cannot create file " + path + ": " + Reason(ENAMETOOLONG));
  const mode_t mode = ModeFor(path);
  InstallCleanupHandlers();
  int fd;
  {
    const SignalsBlocked blocked;
    fd = ::mkostemps(temporary.data(), SuffixLength, O_CLOEXEC);
    if (fd < 0) throw std::runtime_error("Cannot create file " + path + ": " + Reason(errno));
    std::memcpy(TemporaryName, temporary.c_str(), temporary.size() + 1);
    TemporaryArmed = 1;
  }
  auto removeTemporary = [&] {
    const SignalsBlocked blocked;
    ::unlink(TemporaryName);
    TemporaryArmed = 0;
  };
  try {
    WriteAll(fd, bytes.substr(0, bytes.size() / 2), path);
    PauseForTests();
    WriteAll(fd, bytes.substr(bytes.size() / 2), path);
    if (::fchmod(fd, mode) != 0 || ::fsync(fd) != 0)
      throw std::runtime_error(path + ": write error: " + Reason(errno));
    const int closed = ::close(fd);
    fd = -1;
    if (closed != 0) throw std::runtime_error(path + ": write error: " + Reason(errno));
    const SignalsBlocked blocked;
    if (::rename(TemporaryName, path.c_str()) != 0)
      throw std::runtime_error("Cannot create file " + path + ": " + Reason(errno));
    TemporaryArmed = 0;
  } catch (...) {
    if (fd >= 0) ::close(fd);
    removeTemporary();
    throw;
  }
}

// Where a regular output's bytes go: a link to an existing file is followed, so that the new
// file takes the linked file's place and the link stays.
std::string Destination(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
  std::error_code error;
  const fs::path real = fs::canonical(path, error);
  return error ? path : real.string();
}

}  // namespace

void WriteOutput(const std::string& path, std::string_view bytes) {
  if (path == "-") return WriteStandardOutput(bytes);
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
    if (S_ISDIR(st.st_mode))
      throw std::runtime_error("Cannot create file " + path + ": it is a directory");
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) throw std::runtime_error("Cannot create file " + path + ": " + Reason(errno));
    try {
      WriteAll(fd, bytes, path);
    } catch (...) {
      ::close(fd);
      throw;
    }
    if (::close(fd) != 0) throw std::runtime_error(path + ": write error: " + Reason(errno));
    return;
  }
  WriteReplacing(Destination(path), bytes);
}

void WriteStandardOutput(std::string_view bytes) {
  std::cout.write(bytes.data(), std::streamsize(bytes.size()));
  FlushStandardOutput();
}

void FlushStandardOutput() {
  errno = 0;
  std::cout.flush();
  if (std::cout) return;
  const int error = errno;
  throw std::runtime_error("standard output: write error" +
                           (error != 0 ? ": " + Reason(error) : std::string()));
}

}  // namespace exporting
