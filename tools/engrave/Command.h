// The engrave program's subcommands: registration, argument parsing and error reporting.
//
// Each subcommand lives in its own source file and registers itself with a static
// RegisterCommand. A subcommand reports a failure by throwing: UsageError for a bad command
// line, anything derived from std::exception for a failure of the work (its message names the
// file). The program prints the message to stderr and exits with status 1. Files are read and
// written through Files.h; the program checks that standard output took everything it was given.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "Files.h"

namespace engrave {

class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Raised by ArgParser::Parse for --help or -h in an option's place; the program prints the
// subcommand's help and exits with status 0.
struct HelpRequested {};

struct Command {
  std::string Name;
  std::string Summary;  // one line for the command list
  std::string Help;     // the whole --help text of the subcommand
  int (*Run)(const std::vector<std::string>& args);
};

struct RegisterCommand {
  explicit RegisterCommand(Command command);
};

// A small getopt-like parser: options may come before or after the positional arguments;
// "--name=value" and "--name value" are both accepted; "--" ends the options.
class ArgParser {
 public:
  ArgParser(std::string command, const std::vector<std::string>& args);

  // Declares an option; Value options take an argument. Short is e.g. "-o" or "".
  void Flag(const std::string& name, const std::string& shortName = "");
  void Value(const std::string& name, const std::string& shortName = "");
  // Parses the arguments; raises UsageError for an unknown option or a missing value, and
  // HelpRequested for --help or -h.
  void Parse();

  bool Has(const std::string& name) const;
  std::optional<std::string> Get(const std::string& name) const;
  const std::vector<std::string>& Positional() const { return Positional_; }
  // Exactly n positional arguments, or a UsageError naming what is expected.
  void ExpectPositional(std::size_t n, const std::string& what) const;

  // Numeric option values, checked for range; a UsageError names the option.
  double GetDouble(const std::string& name, double fallback, double lo, double hi) const;
  long GetInt(const std::string& name, long fallback, long lo, long hi) const;
  // A colour written RRGGBB in hexadecimal (a leading '#' allowed), as the engraving stores
  // colours: $00BBGGRR, red in the low byte.
  std::uint32_t GetColour(const std::string& name, std::uint32_t fallback) const;

 private:
  struct Option {
    std::string Name, Short;
    bool TakesValue;
  };
  const Option* Find(const std::string& token) const;

  std::string Command_;
  std::vector<std::string> Args_;
  std::vector<Option> Options_;
  std::vector<std::pair<std::string, std::string>> Values_;
  std::vector<std::string> Positional_;
};

// A progress bar on stderr for long work; draws only when stderr is a terminal.
class Progress {
 public:
  Progress(std::string label, std::size_t total);
  ~Progress();
  void Update(std::size_t done);

 private:
  std::string Label_;
  std::size_t Total_;
  int LastPercent_ = -1;
  bool Enabled_;
};

}  // namespace engrave
