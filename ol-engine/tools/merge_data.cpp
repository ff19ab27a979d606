// Writes the merged built-in data at build time (see data_merge.h):
//   ol_merge_data pack OUT BASE GROUP...
//   ol_merge_data model OUT_DOCUMENT OUT_INDEX BASE TOPICS GROUP...
// An output is written to a temporary file beside it and renamed into place, so a failed merge
// leaves no half-written document; the error goes to standard error with exit status 1.
#include <iostream>
#include <string>
#include <vector>

#include "data_merge.h"
#include "tool_files.h"

namespace {

bool read_file(const std::string& path, MergeInput& out) {
  std::optional<std::string> text = tool_files::read_whole(path);
  if (!text) return false;
  out = MergeInput{path, std::move(*text)};
  return true;
}

int usage() {
  std::cerr << "usage: ol_merge_data pack OUT BASE GROUP... | ol_merge_data model OUT_DOCUMENT OUT_INDEX BASE TOPICS GROUP...\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty()) return usage();
  const bool pack = args[0] == "pack";
  if (!pack && args[0] != "model") return usage();
  const std::size_t outputs = pack ? 1 : 2;
  const std::size_t fixed = outputs + (pack ? 1 : 2);  // outputs, base (and the topic list)
  if (args.size() < 1 + fixed) return usage();

  std::vector<MergeInput> inputs(args.size() - 1 - outputs);
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    const std::string& path = args[1 + outputs + i];
    if (!read_file(path, inputs[i])) {
      std::cerr << "ol_merge_data: cannot read " << path << "\n";
      return 1;
    }
  }
  std::vector<std::pair<std::string, std::string>> written;  // path, text
  if (pack) {
    auto r = merge_pack(inputs[0], std::span<const MergeInput>(inputs).subspan(1));
    if (auto* e = std::get_if<MergeError>(&r)) {
      std::cerr << "ol_merge_data: " << e->message << "\n";
      return 1;
    }
    written.emplace_back(args[1], std::get<std::string>(r));
  } else {
    auto r = merge_model(inputs[0], inputs[1], std::span<const MergeInput>(inputs).subspan(2));
    if (auto* e = std::get_if<MergeError>(&r)) {
      std::cerr << "ol_merge_data: " << e->message << "\n";
      return 1;
    }
    written.emplace_back(args[1], std::get<MergedModel>(r).document);
    written.emplace_back(args[2], std::get<MergedModel>(r).index);
  }
  for (const auto& [path, text] : written) {
    if (!tool_files::write_whole(path, text)) {
      std::cerr << "ol_merge_data: cannot write " << path << "\n";
      return 1;
    }
  }
  return 0;
}
