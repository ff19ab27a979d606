/*
 * Runs cli_parse over a table of argument lists, comparing the mode and three optional values with
 * each row, then holds the identity and usage strings to exact literals.
 */
#include <gtest/gtest.h>

#include "app/cli.h"

namespace {

struct Case {
  std::vector<std::string> args;
  CliMode mode;
  // Empty means the option was not given or had no value after it, as with a lone "--open".
  std::optional<std::string> open, theme, ask;
};

TEST(CommandLine, PrecedenceAndStartOptions) {
  const std::optional<std::string> none;
  // Version beats help and help beats self-test, even when given later. The first "--open" wins,
  // and a value may itself look like an option: "--open --theme dark" gives open "--theme" and
  // still theme "dark".
  const Case cases[] = {
      {{}, CliMode::Window, none, none, none},
      {{"--ask", "-V"}, CliMode::Version, none, none, none},
      {{"--help", "--version"}, CliMode::Version, none, none, none},
      {{"--selftest", "--help"}, CliMode::Help, none, none, none},
      {{"-h"}, CliMode::Help, none, none, none},
      {{"x", "--selftest"}, CliMode::SelfTest, none, none, none},
      {{"--open"}, CliMode::Window, none, none, none},
      {{"--open", "a/b", "--open", "c/d"}, CliMode::Window, "a/b", none, none},
      {{"--open", "--theme", "dark"}, CliMode::Window, "--theme", "dark", none},
      {{"--theme", "DARK"}, CliMode::Window, none, "DARK", none},
      {{"--theme=dark"}, CliMode::Window, none, none, none},
      {{"--bogus", "--ask", "What is P?", "--theme"}, CliMode::Window, none, none, "What is P?"},
      {{"-v", "--Version", "-H"}, CliMode::Window, none, none, none},
  };
  for (const auto& c : cases) {
    CommandLine cl = cli_parse(c.args);
    // Only the first argument labels a failure, so the three rows starting with "--open" share one
    // label.
    std::string where = c.args.empty() ? "(none)" : c.args[0];
    EXPECT_EQ(cl.mode, c.mode) << where;
    EXPECT_EQ(cl.options.open, c.open) << where;
    EXPECT_EQ(cl.options.theme, c.theme) << where;
    EXPECT_EQ(cl.options.ask, c.ask) << where;
  }
}

TEST(CommandLine, VersionAndUsageTexts) {
  EXPECT_EQ(app_id(), "olvena-energy-systems");
  EXPECT_EQ(version_line(), "OLVENA Energy Systems 1.2.0 (model energy_systems)");
  EXPECT_EQ(usage_line(),
            "usage: olvena-energy-systems [--open <model>/<capability>] [--theme dark|light] [--ask \"question\"] | "
            "--selftest | --version");
}

}  // namespace
