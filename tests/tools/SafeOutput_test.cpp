// How every engrave subcommand writes its output: never over its own input, in place into a
// FIFO, to standard output for "-", through a temporary file of its own that a user's files,
// a second writer and a signal cannot mix with, and with every failure of standard output
// reported.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "canvas/BitmapFile.h"
#include "tests/support/EngraveRun.h"
#include "tests/support/EnrBuilder.h"

namespace engraving::testing {
namespace {

namespace fs = std::filesystem;

// The environment variable of the program's test hook that stops a write halfway.
constexpr const char* PauseHook = "ENGRAVE_TEST_PAUSE_IN_WRITE";

// Drives the engrave program as a child process inside the test's own folder and judges it by what
// it leaves there: file names, file bytes, exit status and captured streams. Tests put small
// inputs in place, run a command, then compare the folder with what they recorded or expect. To
// catch a run in the middle of a write, a test passes the options from PauseAt to Start, gets a
// descriptor from WaitForPause, lets the run go on with Release or kills it, and collects it with
// Finish. ReadFifo likewise belongs between Start and Finish, since both waiting helpers leave the
// ended child for Finish to reap.
class SafeOutputTest : public EngraveTest {
 protected:
  // A small engraving: Circles circles and one curve.
  std::string PutEngraving(const std::string& name, std::uint16_t circles = 2) {
    EnrBuilder b;
    b.Header(circles, 1, 0, 0);
    // The centres step right by one, so 300 circles run from x = 10 to x = 309 and give a much
    // longer output than the default two.
    for (std::uint16_t i = 0; i < circles; ++i) b.Circle(10.0f + i, 20, 5);
    b.Curve2(0xFF, 0, 1);
    return Put(name, b.Bytes);
  }

  std::string PutPicture(const std::string& name) {
    canvas::Bitmap picture(20, 20, 0xFFFFFF);
    // A black square over pixels 5 to 14 both ways, in the middle of a white 20x20 picture: the
    // one shape that from-bitmap's summary is expected to count.
    for (int y = 5; y < 15; ++y)
      for (int x = 5; x < 15; ++x) picture.SetPixel(x, y, 0);
    canvas::WritePng(picture, Path(name));
    return Path(name);
  }

  // The names in the test's folder, leaving out the captured output (names starting '.').
  std::set<std::string> Names() const {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(Dir)) {
      const std::string name = entry.path().filename().string();
      if (name[0] != '.') names.insert(name);
    }
    return names;
  }

  // Makes a FIFO for the pause hook; the option to give a run that should stop there.
  RunOptions PauseAt(const std::string& name) {
    // mkfifo fails when the name exists, so a test that pauses more than once must remove the FIFO
    // between runs.
    EXPECT_EQ(mkfifo(Path(name).c_str(), 0600), 0);
    RunOptions options;
    options.Env.push_back(std::string(PauseHook) + "=" + Path(name));
    return options;
  }

  // Waits until the run Pid stops at the pause FIFO; the FIFO's write end, which releases the
  // run when a byte is written to it, or -1 when the run ended first or never arrived.
  int WaitForPause(const std::string& name, pid_t pid) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline) {
      // Opening a FIFO for writing without blocking fails until some process has it open for
      // reading. Success therefore proves that the run has reached the hook, with no guess about
      // timing.
      const int fd = open(Path(name).c_str(), O_WRONLY | O_NONBLOCK);
      if (fd >= 0) return fd;
      // With WNOHANG, waitid also returns 0 when the child is still running, and then si_pid stays
      // 0. The zeroed struct and the pid comparison tell that apart from an exit. WNOWAIT leaves
      // the child unreaped, so Finish can still collect its status.
      siginfo_t info{};
      if (waitid(P_PID, id_t(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid)
        return -1;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return -1;
  }

  // Everything the run Pid writes into the FIFO Name until it ends. The read end is opened
  // without waiting, so that a run that never opens the FIFO fails the test instead of hanging.
  std::string ReadFifo(const std::string& name, pid_t pid) {
    const int fd = open(Path(name).c_str(), O_RDONLY | O_NONBLOCK);
    EXPECT_GE(fd, 0);
    std::string bytes;
    // Both an empty FIFO and one without a writer give n <= 0, so only the child's exit ends the
    // loop. Once the exit is seen, reading goes on until nothing is left, because the run may have
    // written between the last empty read and its end.
    for (bool ended = false;;) {
      char buffer[4096];
      const ssize_t n = read(fd, buffer, sizeof buffer);
      if (n > 0) {
        bytes.append(buffer, std::size_t(n));
        continue;
      }
      if (ended) break;
      siginfo_t info{};
      ended =
          waitid(P_PID, id_t(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid;
      if (!ended) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    close(fd);
    return bytes;
  }

  static void Release(int fd) {
    EXPECT_EQ(write(fd, "x", 1), 1);
    close(fd);
  }
};

TEST_F(SafeOutputTest, OutputThatIsAnInputIsRefusedAndNothingIsWritten) {
  PutEngraving("x.enr");
  PutPicture("x.png");
  Put("x.json", "{\"circles\": [], \"curves\": [], \"frames\": []}");
  fs::create_directory(Path("p"));
  PutEngraving("p/y.enr");
  // A hard link and a symbolic link give the one file other names, so comparing path texts would
  // not find these clashes. The link's target is relative to the folder that holds it.
  ASSERT_EQ(link(Path("x.enr").c_str(), Path("hard.enr").c_str()), 0);
  ASSERT_EQ(symlink("x.enr", Path("soft.enr").c_str()), 0);
  const std::string message = " is the same file as the input ";
  // Err is a fragment searched for in standard error, output first and input second. The t.txt
  // case names a file that does not exist yet, so two outputs must be recognised as the same
  // without a file to look at.
  const struct {
    std::vector<std::string> Args;
    std::string Err;
  } cases[] = {
      {{"decompile", "x.enr", "-o", "x.enr"}, "x.enr" + message + "x.enr"},
      {{"decompile", "x.enr", "-o", "hard.enr"}, "hard.enr" + message + "x.enr"},
      {{"decompile", "x.enr", "-o", "soft.enr"}, "soft.enr" + message + "x.enr"},
      {{"decompile", "soft.enr", "-o", "x.enr"}, "x.enr" + message + "soft.enr"},
      {{"decompile", "p/y.enr", "-o", "./p/../p/y.enr"}, "./p/../p/y.enr" + message + "p/y.enr"},
      {{"decompile", "./p/../p/y.enr", "-o", Path("p/y.enr")}, Path("p/y.enr") + message},
      {{"compile", "x.json", "-o", "x.json"}, "x.json" + message + "x.json"},
      {{"render", "x.enr", "-o", "x.enr"}, "x.enr" + message + "x.enr"},
      {{"render", "x.enr", "-o", "out.png", "--trace", "hard.enr"}, "hard.enr" + message},
      {{"render", "x.enr", "-o", "t.txt", "--trace", "./t.txt"}, "t.txt and ./t.txt are the same"},
      {{"render", "x.enr", "-o", "-", "--trace", "-"}, "- and - are the same output"},
      {{"from-bitmap", "x.png", "-o", "x.png"}, "x.png" + message + "x.png"},
  };
  // Taken after all the set-up, links and folder included, so a stray out.png, t.txt or temporary
  // file from a refused run shows up as a difference.
  const std::set<std::string> before = Names();
  const std::string enr = ReadBytes(Path("x.enr")), png = ReadBytes(Path("x.png"));
  const std::string json = ReadBytes(Path("x.json")), inner = ReadBytes(Path("p/y.enr"));
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.Args));
    const RunResult r = Engrave(c.Args);
    EXPECT_EQ(r.Status, 1);
    EXPECT_NE(r.Err.find(c.Err), std::string::npos) << r.Err;
    EXPECT_EQ(r.Out, "");
    EXPECT_EQ(Names(), before);
    EXPECT_EQ(ReadBytes(Path("x.enr")), enr);
    EXPECT_EQ(ReadBytes(Path("x.png")), png);
    EXPECT_EQ(ReadBytes(Path("x.json")), json);
    EXPECT_EQ(ReadBytes(Path("p/y.enr")), inner);
  }
}

TEST_F(SafeOutputTest, AFifoGivenAsOutputIsWrittenInPlaceAndStaysAFifo) {
  PutEngraving("x.enr");
  const std::string json = Engrave({"decompile", "x.enr"}).Out;
  ASSERT_FALSE(json.empty());
  ASSERT_EQ(mkfifo(Path("pipe").c_str(), 0600), 0);
  // Started without waiting: opening a FIFO for writing normally blocks until a reader comes, so
  // the test has to be reading while the run is still going.
  const pid_t pid = Start({"decompile", "x.enr", "-o", "pipe"});
  const std::string got = ReadFifo("pipe", pid);
  const RunResult r = Finish(pid);
  EXPECT_EQ(r.Status, 0) << r.Err;
  EXPECT_EQ(got, json);
  // lstat looks at the name itself. Renaming a finished temporary file over it would have left a
  // regular file here.
  struct stat st {};
  ASSERT_EQ(lstat(Path("pipe").c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
  EXPECT_EQ(Names(), (std::set<std::string>{"pipe", "x.enr"}));
}

TEST_F(SafeOutputTest, DashAsOutputIsStandardOutput) {
  PutEngraving("x.enr");
  PutPicture("x.png");
  Put("x.json", Engrave({"decompile", "x.enr"}).Out);
  const struct {
    std::vector<std::string> Args;  // the output is the last argument
  } cases[] = {
      {{"decompile", "x.enr", "-o"}},
      {{"compile", "x.json", "-o"}},
      {{"render", "x.enr", "--size", "30x20", "-o"}},
      {{"render", "x.enr", "--size", "30x20", "-o", "out.png", "--trace"}},
      {{"from-bitmap", "x.png", "-o"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.Args));
    // Each case runs twice with only the last argument changed, and the file's bytes are the
    // expected standard output.
    std::vector<std::string> toFile = c.Args, toStdout = c.Args;
    toFile.push_back("file");
    toStdout.push_back("-");
    const RunResult file = Engrave(toFile);
    ASSERT_EQ(file.Status, 0) << file.Err;
    const RunResult out = Engrave(toStdout);
    EXPECT_EQ(out.Status, 0) << out.Err;
    EXPECT_EQ(out.Out, ReadBytes(Path("file")));
    // A run that took the dash for a file name would have created a file called "-".
    EXPECT_FALSE(fs::exists(Path("-")));
    // Removed so that the next case cannot be compared with this one's bytes.
    fs::remove(Path("file"));
  }
  // from-bitmap's summary moves to standard error, out of the engraving's way.
  const RunResult r = Engrave({"from-bitmap", "x.png", "-o", "-"});
  // rfind with position 0 matches only at the start, so this is a prefix test.
  EXPECT_EQ(r.Err.rfind("x.png: 20x20, 1 shape -> ", 0), 0u) << r.Err;
}

TEST_F(SafeOutputTest, AUsersOwnPartFileAndALinkAtThatNameAreLeftAlone) {
  PutEngraving("x.enr");
  Put("out.json.part", "the user's own file");
  Put("victim.txt", "a file outside the output's name");
  // Writing through this link would change victim.txt, and renaming over it would destroy the
  // link; both are checked below.
  ASSERT_EQ(symlink("victim.txt", Path("out.enr.part").c_str()), 0);
  const RunResult decompiled = Engrave({"decompile", "x.enr", "-o", "out.json"});
  EXPECT_EQ(decompiled.Status, 0) << decompiled.Err;
  const RunResult compiled = Engrave({"compile", "out.json", "-o", "out.enr"});
  EXPECT_EQ(compiled.Status, 0) << compiled.Err;
  EXPECT_EQ(ReadBytes(Path("out.enr")), ReadBytes(Path("x.enr")));
  EXPECT_EQ(ReadBytes(Path("out.json.part")), "the user's own file");
  EXPECT_EQ(ReadBytes(Path("victim.txt")), "a file outside the output's name");
  EXPECT_TRUE(fs::is_symlink(Path("out.enr.part")));
  EXPECT_EQ(fs::read_symlink(Path("out.enr.part")), "victim.txt");
  EXPECT_EQ(Names(), (std::set<std::string>{"out.enr", "out.enr.part", "out.json", "out.json.part",
                                            "victim.txt", "x.enr"}));
}

TEST_F(SafeOutputTest, ALinkAsOutputIsFollowedAndStaysALink) {
  PutEngraving("x.enr");
  Put("real.json", "old");
  ASSERT_EQ(symlink("real.json", Path("link.json").c_str()), 0);
  const RunResult r = Engrave({"decompile", "x.enr", "-o", "link.json"});
  EXPECT_EQ(r.Status, 0) << r.Err;
  EXPECT_TRUE(fs::is_symlink(Path("link.json")));
  EXPECT_EQ(ReadBytes(Path("real.json")), Engrave({"decompile", "x.enr"}).Out);
}

TEST_F(SafeOutputTest, TwoWritersOfOneOutputEachWriteWholeFilesAndTheLastWins) {
  // The lengths differ widely, so a mixture of the two outputs, or a long one's tail behind a
  // short one, could not equal either expected text.
  PutEngraving("first.enr", 300);
  PutEngraving("second.enr", 2);
  const std::string first = Engrave({"decompile", "first.enr"}).Out;
  const std::string second = Engrave({"decompile", "second.enr"}).Out;
  const pid_t stalled = Start({"decompile", "first.enr", "-o", "out.json"}, PauseAt("pause"));
  const int release = WaitForPause("pause", stalled);
  ASSERT_GE(release, 0) << Finish(stalled).Err;

  // This run gets no pause option, so it starts and finishes while the first is still halfway
  // through its write.
  const RunResult r2 = Engrave({"decompile", "second.enr", "-o", "out.json"});
  EXPECT_EQ(r2.Status, 0) << r2.Err;
  EXPECT_EQ(ReadBytes(Path("out.json")), second);

  Release(release);
  const RunResult r1 = Finish(stalled);
  EXPECT_EQ(r1.Status, 0) << r1.Err;
  // The run that finishes last wins, although it started first.
  EXPECT_EQ(ReadBytes(Path("out.json")), first);
  EXPECT_EQ(Names(), (std::set<std::string>{"first.enr", "out.json", "pause", "second.enr"}));
}

TEST_F(SafeOutputTest, ASignalDuringTheWriteRemovesOnlyTheProcesssOwnTemporaryFile) {
  PutEngraving("x.enr", 300);
  Put("out.json", "the old output");
  Put("out.json.part", "the user's own file");
  for (const int signal : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(strsignal(signal));
    // A new FIFO for each signal; the one from the previous round is removed at the end of the
    // loop.
    const RunOptions pause = PauseAt("pause");
    const pid_t pid = Start({"decompile", "x.enr", "-o", "out.json"}, pause);
    const int release = WaitForPause("pause", pid);
    ASSERT_GE(release, 0) << Finish(pid).Err;
    // The four names listed after the kill plus one more. Names skips names with a leading dot, so
    // the temporary file's name must not start with one.
    EXPECT_EQ(Names().size(), 5u);  // its temporary file is there
    ASSERT_EQ(kill(pid, signal), 0);
    // The write end stays open until the run is over. Closing it earlier would give the paused
    // read an end of file, and the run might go on before the signal took effect.
    const RunResult r = Finish(pid);
    close(release);
    EXPECT_EQ(r.Signal, signal);
    EXPECT_EQ(ReadBytes(Path("out.json")), "the old output");
    EXPECT_EQ(ReadBytes(Path("out.json.part")), "the user's own file");
    EXPECT_EQ(Names(), (std::set<std::string>{"out.json", "out.json.part", "pause", "x.enr"}));
    fs::remove(Path("pause"));
  }
}

TEST_F(SafeOutputTest, FailuresOfStandardOutputAreReported) {
  // Every write to /dev/full fails with "No space left on device", which makes the failure
  // repeatable without filling a disk.
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "this machine has no /dev/full";
  PutEngraving("x.enr");
  RunOptions full;
  full.Stdout = "/dev/full";
  const struct {
    std::vector<std::string> Args;
  } cases[] = {
      {{"decompile", "x.enr"}},
      {{"decompile", "x.enr", "-o", "-"}},
      {{"info", "x.enr"}},
      {{"render", "x.enr", "--size", "30x20", "-o", "out.png", "--trace", "-"}},
      {{"info", "--help"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.Args));
    const RunResult r = Engrave(c.Args, full);
    EXPECT_EQ(r.Status, 1);
    // The whole of standard error is compared, so the failure must be reported once and with
    // nothing else around it.
    EXPECT_EQ(r.Err,
              "engrave " + c.Args[0] + ": standard output: write error: No space left on device\n");
    // In the trace case this also means that out.png must not remain when the trace cannot be
    // written.
    EXPECT_EQ(Names(), (std::set<std::string>{"x.enr"}));
  }
}

TEST_F(SafeOutputTest, AFileThatCannotBeCreatedSaysWhy) {
  PutEngraving("x.enr");
  fs::create_directory(Path("folder"));
  // Three different causes: a missing parent folder, a folder at the output's own name, and a
  // regular file used as a parent.
  const struct {
    std::string Output, Err;
  } cases[] = {
      {"absent/out.json", "Cannot create file absent/out.json: No such file or directory\n"},
      {"folder", "Cannot create file folder: it is a directory\n"},
      {"x.enr/out.json", "Cannot create file x.enr/out.json: Not a directory\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Output);
    const RunResult r = Engrave({"decompile", "x.enr", "-o", c.Output});
    EXPECT_EQ(r.Status, 1);
    EXPECT_EQ(r.Err, "engrave decompile: " + c.Err);
    // A failed run leaves neither a temporary file nor a newly made "absent" folder.
    EXPECT_EQ(Names(), (std::set<std::string>{"folder", "x.enr"}));
  }
}

}  // namespace
}  // namespace engraving::testing
