#include <cstdio>
#include <string>
#include <vector>

#include "app/cli.h"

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
    case CliMode::Window:
      break;
  }
  std::fprintf(stderr, "OLVENA could not open its window: %s\n", "this build has no window yet");
  return 1;
}
