// Runs the real engrave program (its path comes in as ENGRAVE_EXE) in a temporary folder of the
// test's own, as a user runs it: arguments, environment, a memory limit, and what it printed.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/support/Files.h"

namespace engraving::testing {

struct RunResult {
  int Status = -1;  // the exit status, or -1 when the program did not exit normally
  int Signal = 0;   // the signal that ended the program, if one did
  std::string Out, Err;
};

// How to run the program beyond its arguments.
struct RunOptions {
  std::string Stdout;            // a file for standard output instead of the captured one
  std::vector<std::string> Env;  // NAME=VALUE settings added to the environment
  // A limit on the program's memory in bytes, or 0: its address space, or under
  // AddressSanitizer (whose shadow memory reserves terabytes of address space) its resident size.
  std::uint64_t MemoryLimit = 0;
};

class EngraveTest : public ::testing::Test {
 protected:
  // A file in the test's folder.
  std::string Path(const std::string& name) const { return (Dir / name).string(); }

  std::string Put(const std::string& name, const std::string& bytes) const {
    WriteBytes(Path(name), bytes);
    return Path(name);
  }

  // Runs engrave with these arguments, in the test's folder so relative names stay short.
  RunResult Engrave(const std::vector<std::string>& args, const RunOptions& options = {}) {
    return Finish(Start(args, options));
  }

  // Starts engrave and returns at once; Finish waits for it. Standard input is /dev/null;
  // standard output and error go to files named after the run, which start with a '.'.
  pid_t Start(const std::vector<std::string>& args, const RunOptions& options = {}) {
    const int run = Runs_++;
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) env.emplace_back(*e);
    for (const std::string& e : options.Env) env.push_back(e);
#if defined(__SANITIZE_ADDRESS__)
    if (options.MemoryLimit > 0) {
      const std::string limit = "hard_rss_limit_mb=" + std::to_string(options.MemoryLimit >> 20);
      auto asan = std::find_if(env.begin(), env.end(), [](const std::string& e) {
        return e.rfind("ASAN_OPTIONS=", 0) == 0;
      });
      if (asan == env.end())
        env.push_back("ASAN_OPTIONS=" + limit);
      else
        *asan += ":" + limit;
    }
#endif
    std::vector<std::string> argv{ENGRAVE_EXE};
    argv.insert(argv.end(), args.begin(), args.end());
    const std::string out =
        options.Stdout.empty() ? Path(".stdout" + std::to_string(run)) : options.Stdout;
    const std::string err = Path(".stderr" + std::to_string(run));
    Captured_[run] = {options.Stdout.empty() ? out : "", err};
    // Everything the child needs is made before the fork: after it only system calls run.
    std::vector<char*> argp, envp;
    for (std::string& a : argv) argp.push_back(a.data());
    for (std::string& e : env) envp.push_back(e.data());
    argp.push_back(nullptr);
    envp.push_back(nullptr);
    const std::string dir = Dir.string();
    const pid_t pid = fork();
    if (pid == 0) {
      const int in = open("/dev/null", O_RDONLY);
      const int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      const int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (in < 0 || o < 0 || e < 0 || dup2(in, 0) < 0 || dup2(o, 1) < 0 || dup2(e, 2) < 0 ||
          chdir(dir.c_str()) != 0)
        _exit(127);
      // The test's own signal settings (a runner may ignore SIGINT) are not the program's.
      signal(SIGINT, SIG_DFL);
      signal(SIGTERM, SIG_DFL);
      signal(SIGHUP, SIG_DFL);
#if !defined(__SANITIZE_ADDRESS__)
      if (options.MemoryLimit > 0) {
        const rlimit limit{rlim_t(options.MemoryLimit), rlim_t(options.MemoryLimit)};
        if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(127);
      }
#endif
      execve(argp[0], argp.data(), envp.data());
      _exit(127);
    }
    RunOfPid_[pid] = run;
    return pid;
  }

  RunResult Finish(pid_t pid) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    RunResult result;
    result.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.Signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    const auto& [out, err] = Captured_[RunOfPid_[pid]];
    if (!out.empty()) result.Out = ReadBytes(out);
    result.Err = ReadBytes(err);
    return result;
  }

 private:
  const TempFolder Folder_{"engrave-test"};

 protected:
  const std::filesystem::path Dir = Folder_.Path();  // where the program runs

 private:
  int Runs_ = 0;
  std::map<int, std::pair<std::string, std::string>> Captured_;  // run: stdout, stderr files
  std::map<pid_t, int> RunOfPid_;
};

}  // namespace engraving::testing
