// Runs the real engrave program in a temporary folder of its own, for the subcommand tests.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace engrave::testing {

struct RunResult {
  int Status = -1;  // the exit status, or -1 when the program did not exit normally
  std::string Out, Err;
};

inline std::string ReadBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return std::move(bytes).str();
}

inline void WriteBytes(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

class EngraveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "engrave-test-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    Dir = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(Dir); }

  // A file in the test's folder.
  std::string Path(const std::string& name) const { return (Dir / name).string(); }

  std::string Put(const std::string& name, const std::string& bytes) const {
    WriteBytes(Path(name), bytes);
    return Path(name);
  }

  // Runs engrave with these arguments, in the test's folder so relative names stay short.
  RunResult Engrave(const std::vector<std::string>& args) const {
    std::string command = "cd " + Quote(Dir.string()) + " && " + Quote(ENGRAVE_EXE);
    for (const std::string& a : args) command += " " + Quote(a);
    command += " >" + Quote(Path(".stdout")) + " 2>" + Quote(Path(".stderr"));
    const int status = std::system(command.c_str());
    RunResult result;
    result.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.Out = ReadBytes(Path(".stdout"));
    result.Err = ReadBytes(Path(".stderr"));
    return result;
  }

  std::filesystem::path Dir;

 private:
  static std::string Quote(const std::string& s) {
    std::string quoted = "'";
    for (char c : s) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
  }
};

}  // namespace engrave::testing
