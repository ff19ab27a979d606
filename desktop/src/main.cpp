/*
 * Maps the command line to one of four outcomes: print the version, print the usage, run the self
 * test, or open the window with the parsed start options. The first three return before any window
 * set-up, and a window that fails to open ends with exit code 1.
 */
#include <cstdio>
#include <string>
#include <vector>

#include "app/cli.h"
#include "app/app.h"
#include "app/shell.h"
#include "data/model_data.h"
#include "selftest/selftest.h"

namespace {

WindowOptions window_options() {
  WindowOptions o;
  o.title = app_display_name();
  o.app_id = app_id();
  o.icon = builtin_icon;  // without a decodable icon the window simply has none
  o.prepare = prepare_ui;
  return o;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  CommandLine cl = cli_parse(args);
  switch (cl.mode) {
    case CliMode::Version:
      std::printf("%s\n", version_line().c_str());
      return 0;
    case CliMode::Help:
      std::printf("%s\n", usage_line().c_str());
      return 0;
    case CliMode::SelfTest:
      return run_selftest();  // never opens the window
    case CliMode::Window:
      break;
  }
  const StartOptions options = cl.options;
  // The callback holds a reference to options, a local of main that outlives this call.
  const auto error = shell_run(window_options(), [&options](UiContext& ui) -> std::unique_ptr<AppFrame> {
    return create_app(options, ui);
  });
  if (error) {
    std::fprintf(stderr, "OLVENA could not open its window: %s\n", error->c_str());
    return 1;
  }
  return 0;
}
