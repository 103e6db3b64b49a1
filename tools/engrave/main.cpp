// engrave: inspect, convert and render engraving files.
#include <unistd.h>
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <iostream>
#include <map>
#include <stdexcept>

#include "Command.h"

namespace engrave {

namespace {

// The map is a local static, built on the first call, so a RegisterCommand constructed during
// another file's static initialisation finds it ready whatever the initialisation order.
std::map<std::string, Command>& Registry() {
  static std::map<std::string, Command> commands;
  return commands;
}

void PrintOverview(std::ostream& out) {
  out << "Usage: engrave COMMAND [OPTIONS] [ARGS]\n\n"
         "Inspect, convert and render engraving files (.enr): figures made of fat curves.\n\n"
         "Commands:\n";
  // The first pass finds the longest name and the second pads to it plus two spaces: beside
  // "convert" (7 letters), "web" gets 7 - 3 + 2 = 6 spaces. The map's order lists the commands
  // alphabetically.
  std::size_t width = 0;
  for (const auto& [name, command] : Registry()) width = std::max(width, name.size());
  for (const auto& [name, command] : Registry())
    out << "  " << name << std::string(width - name.size() + 2, ' ') << command.Summary << "\n";
  out << "\nRun 'engrave COMMAND --help' for the options of a command.\n";
}

}  // namespace

// The name is copied out first because the same emplace call moves the command away. When a name
// is registered twice, emplace keeps the first command and drops the second.
RegisterCommand::RegisterCommand(Command command) {
  std::string name = command.Name;
  Registry().emplace(std::move(name), std::move(command));
}

ArgParser::ArgParser(std::string command, const std::vector<std::string>& args)
    : Command_(std::move(command)), Args_(args) {}

void ArgParser::Flag(const std::string& name, const std::string& shortName) {
  Options_.push_back({name, shortName, false});
}

void ArgParser::Value(const std::string& name, const std::string& shortName) {
  Options_.push_back({name, shortName, true});
}

// The long name is declared without its dashes and gets them here, while the short one is compared
// whole and so must be declared with its dash. The result points into Options_, so no option may
// be added while it is in use.
const ArgParser::Option* ArgParser::Find(const std::string& token) const {
  for (const Option& o : Options_)
    if (token == "--" + o.Name || (!o.Short.empty() && token == o.Short)) return &o;
  return nullptr;
}

// Sorts the arguments in one pass into Values_ (options, in the order given) and Positional_. Flag
// and Value must have declared the options before this, because an undeclared one is refused.
void ArgParser::Parse() {
  bool optionsEnded = false;
  for (std::size_t i = 0; i < Args_.size(); ++i) {
    const std::string& a = Args_[i];
    // A lone "-" and an empty argument are too short to be options and count as positional.
    if (optionsEnded || a.size() < 2 || a[0] != '-') {
      Positional_.push_back(a);
      continue;
    }
    if (a == "--") {
      optionsEnded = true;
      continue;
    }
    if (a == "--help" || a == "-h") throw HelpRequested();
    std::string key = a, inlineValue;
    bool hasInline = false;
    // Only long options take a value after "=", split at the first one: "--label=a=b" gives the
    // key "--label" and the value "a=b". A short option written that way is looked up whole.
    if (const auto eq = a.find('='); a.rfind("--", 0) == 0 && eq != std::string::npos) {
      key = a.substr(0, eq);
      inlineValue = a.substr(eq + 1);
      hasInline = true;
    }
    const Option* o = Find(key);
    if (o == nullptr)
      throw UsageError("unknown option '" + Excerpt(key) + "' for '" + Command_ + "'");
    if (!o->TakesValue) {
      if (hasInline) throw UsageError("option --" + o->Name + " takes no value");
      Values_.emplace_back(o->Name, "");
      continue;
    }
    if (hasInline) {
      Values_.emplace_back(o->Name, inlineValue);
    } else {
      // The next argument becomes the value even if it starts with a dash, so a negative number
      // can be given; ++i keeps the loop from reading it again.
      if (i + 1 >= Args_.size()) throw UsageError("option " + key + " needs a value");
      Values_.emplace_back(o->Name, Args_[++i]);
    }
  }
}

bool ArgParser::Has(const std::string& name) const {
  return std::any_of(Values_.begin(), Values_.end(),
                     [&](const auto& v) { return v.first == name; });
}

// The last occurrence wins when an option is repeated. An absent option gives nullopt, which
// differs from one given an empty value.
std::optional<std::string> ArgParser::Get(const std::string& name) const {
  std::optional<std::string> last;
  for (const auto& [key, value] : Values_)
    if (key == name) last = value;
  return last;
}

void ArgParser::ExpectPositional(std::size_t n, const std::string& what) const {
  if (Positional_.size() < n) throw UsageError("'" + Command_ + "' needs " + what);
  if (Positional_.size() > n)
    throw UsageError("'" + Command_ + "' takes " + what + ", not also '" + Excerpt(Positional_[n]) +
                     "'");
}

// The fallback is returned without a range check. For a given value, the whole text must be the
// number: "12px" leaves used at 2 of 4 characters and is refused.
double ArgParser::GetDouble(const std::string& name, double fallback, double lo, double hi) const {
  const auto v = Get(name);
  if (!v) return fallback;
  std::size_t used = 0;
  double d = 0;
  try {
    d = std::stod(*v, &used);
  } catch (const std::exception&) {
    used = 0;
  }
  // Written as a negated "in range" test so that NaN, which fails both comparisons, is refused as
  // well.
  if (used == 0 || used != v->size() || !(d >= lo && d <= hi))
    throw UsageError("--" + name + " must be a number from " + std::to_string(lo) + " to " +
                     std::to_string(hi) + ", not '" + Excerpt(*v) + "'");
  return d;
}

long ArgParser::GetInt(const std::string& name, long fallback, long lo, long hi) const {
  const auto v = Get(name);
  if (!v) return fallback;
  std::size_t used = 0;
  long n = 0;
  try {
    n = std::stol(*v, &used);
  } catch (const std::exception&) {
    used = 0;
  }
  if (used == 0 || used != v->size() || n < lo || n > hi)
    throw UsageError("--" + name + " must be a whole number from " + std::to_string(lo) + " to " +
                     std::to_string(hi) + ", not '" + Excerpt(*v) + "'");
  return n;
}

// Swaps red and blue to give $00BBGGRR: "FF8000" becomes 0x0080FF. The fallback is returned as it
// is and must already have that order.
std::uint32_t ArgParser::GetColour(const std::string& name, std::uint32_t fallback) const {
  const auto v = Get(name);
  if (!v) return fallback;
  const std::string hex = !v->empty() && (*v)[0] == '#' ? v->substr(1) : *v;
  // Checking each digit first keeps out the sign or "0x" that stoul would accept, and six digits
  // cannot make it throw.
  const bool ok = hex.size() == 6 && std::all_of(hex.begin(), hex.end(), [](char c) {
                    return std::isxdigit(static_cast<unsigned char>(c)) != 0;
                  });
  if (!ok)
    throw UsageError("--" + name + " must be a colour RRGGBB in hexadecimal, not '" + Excerpt(*v) +
                     "'");
  const unsigned long rgb = std::stoul(hex, nullptr, 16);
  return std::uint32_t(((rgb >> 16) & 0xFF) | (rgb & 0xFF00) | ((rgb & 0xFF) << 16));
}

// The bar is drawn only when standard error is a terminal, so redirected output gets no control
// characters.
Progress::Progress(std::string label, std::size_t total)
    : Label_(std::move(label)), Total_(total), Enabled_(isatty(STDERR_FILENO) != 0) {}

Progress::~Progress() {
  if (Enabled_ && LastPercent_ >= 0) std::cerr << "\n";
}

void Progress::Update(std::size_t done) {
  if (!Enabled_ || Total_ == 0) return;
  // Clamping done to the total keeps the bar's fill count within Width. With 45 of 200 the result
  // is 22 percent and 22 * 30 / 100 = 6 marks.
  const int percent = int(std::min<std::size_t>(done, Total_) * 100 / Total_);
  if (percent == LastPercent_) return;
  LastPercent_ = percent;
  constexpr int Width = 30;  // characters of the bar, short enough for any terminal
  const int filled = percent * Width / 100;
  std::cerr << "\r" << Label_ << " [" << std::string(filled, '#')
            << std::string(Width - filled, ' ') << "] " << percent << "%" << std::flush;
}

}  // namespace engrave

namespace {

// Runs the command line; the exit status.
int Run(const std::vector<std::string>& args, std::string& who) {
  using namespace engrave;
  if (args.empty()) {
    PrintOverview(std::cerr);
    return 1;
  }
  if (args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
    PrintOverview(std::cout);
    return 0;
  }
  if (args[0] == "--version") {
    std::cout << "engrave 0.1\n";
    return 0;
  }
  const auto found = Registry().find(args[0]);
  if (found == Registry().end()) {
    std::cerr << "engrave: unknown command '" << Excerpt(args[0]) << "'; run 'engrave --help'\n";
    return 1;
  }
  const Command& command = found->second;
  // Set before the command runs, so that main can name the command if standard output fails
  // afterwards.
  who = "engrave " + command.Name;
  std::vector<std::string> rest(args.begin() + 1, args.end());
  try {
    return command.Run(rest);
  } catch (const HelpRequested&) {
    std::cout << command.Help;
    return 0;
  } catch (const UsageError& e) {
    std::cerr << who << ": " << e.what() << "\n"
              << "Run '" << who << " --help' for usage.\n";
  } catch (const std::exception& e) {
    std::cerr << who << ": " << e.what() << "\n";
  }
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  std::string who = "engrave";
  int status = Run(std::vector<std::string>(argv + 1, argv + argc), who);
  // Whatever went to standard output must have arrived: a full disk or a closed pipe is a
  // failure even when the work succeeded. A failed run has reported its error already.
  try {
    engrave::FlushStandardOutput();
    // Closing can itself report a failed write, so its result counts too. Nothing may print to
    // standard output after this.
    if (std::fclose(stdout) != 0)
      throw std::runtime_error("standard output: write error: " +
                               std::string(std::strerror(errno)));
  } catch (const std::exception& e) {
    if (status == 0) std::cerr << who << ": " << e.what() << "\n";
    status = 1;
  }
  return status;
}
