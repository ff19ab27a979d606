// The command line: which one-shot request it makes, and the start options of the window.
#pragma once
#include <optional>
#include <string>
#include <vector>

enum class CliMode { Version, Help, SelfTest, Window };

struct StartOptions {
  std::optional<std::string> open;
  std::optional<std::string> theme;
  std::optional<std::string> ask;
};

struct CommandLine {
  CliMode mode = CliMode::Window;
  StartOptions options;  // filled only in window mode
};

// Arguments without the program name. Version wins over help, help over the self-test, the
// self-test over the window; every unrecognised argument is ignored.
CommandLine cli_parse(const std::vector<std::string>& args);

// "olvena-energy-systems": the command name and the window's application id.
std::string app_id();
std::string version_line();  // "{display name} 1.2.0 (model energy_systems)"
std::string usage_line();

inline constexpr const char* APP_VERSION = "1.2.0";
