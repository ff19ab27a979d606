/*
 * Scans the whole argument list for one flag after another, so the order of the tests, not of the
 * arguments, picks the mode; option values are looked up only when no one-shot flag is found.
 */
#include "app/cli.h"

#include <algorithm>

#include "data/model_data.h"
#include "lib/model.h"

namespace {

bool has(const std::vector<std::string>& args, const char* a, const char* b) {
  return std::any_of(args.begin(), args.end(), [&](const std::string& s) { return s == a || s == b; });
}

// The argument after the first occurrence of `name`, when there is one.
std::optional<std::string> value_after(const std::vector<std::string>& args, const char* name) {
  auto it = std::find(args.begin(), args.end(), name);
  // A name that comes last has no value and counts as absent. The next argument is taken as it
  // stands: `--open --theme dark` gives open "--theme" and theme "dark".
  if (it == args.end() || it + 1 == args.end()) return std::nullopt;
  return *(it + 1);
}

}  // namespace

CommandLine cli_parse(const std::vector<std::string>& args) {
  CommandLine cl;
  if (has(args, "-V", "--version")) {
    cl.mode = CliMode::Version;
  } else if (has(args, "-h", "--help")) {
    cl.mode = CliMode::Help;
  } else if (has(args, "--selftest", "--selftest")) {
    cl.mode = CliMode::SelfTest;
  } else {
    cl.mode = CliMode::Window;
    // The three values are stored as typed; a theme other than dark or light is not rejected here.
    cl.options.open = value_after(args, "--open");
    cl.options.theme = value_after(args, "--theme");
    cl.options.ask = value_after(args, "--ask");
  }
  return cl;
}

std::string app_id() { return std::string("olvena-") + "energy-systems"; }

std::string version_line() { return app_display_name() + " " + APP_VERSION + " (model " + model_id() + ")"; }

std::string usage_line() {
  return "usage: " + app_id() +
         " [--open <model>/<capability>] [--theme dark|light] [--ask \"question\"] | --selftest | --version";
}
