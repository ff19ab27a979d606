// Builds the question reader's lexicon table from the WordNet database (see lexicon_build.h), with
// INPUTS = FUNCTION_WORDS SEEDS TRAIL DEVICE_SEEDS DEVICE_TRAIL:
//   ol_wordnet_lexicon WORDNET_DIR INPUTS OUT            writes the table to OUT
//   ol_wordnet_lexicon --trail WORDNET_DIR INPUTS        prints the trail with a row to review for
//                                                        every expanded word it lacks
//   ol_wordnet_lexicon --device-trail WORDNET_DIR INPUTS the same of the devices' trail
//   ol_wordnet_lexicon --report WORDNET_DIR INPUTS       prints the classes' sizes and their most
//                                                        frequent kept words
// The table is written to a temporary file beside OUT and renamed into place, so a failed build
// leaves none; every error goes to standard error, one a line, with exit status 1.
#include <iostream>
#include <string>
#include <vector>

#include "lexicon_build.h"
#include "tool_files.h"
#include "wordnet.h"

namespace {

bool read_source(const std::string& path, lexicon_build::Source& out) {
  std::optional<std::string> text = tool_files::read_whole(path);
  if (!text) return false;
  const std::size_t slash = path.find_last_of('/');
  out = lexicon_build::Source{slash == std::string::npos ? path : path.substr(slash + 1), std::move(*text)};
  return true;
}

int usage() {
  std::cerr << "usage: ol_wordnet_lexicon [--trail | --device-trail | --report] WORDNET_DIR FUNCTION_WORDS SEEDS TRAIL "
               "DEVICE_SEEDS DEVICE_TRAIL [OUT]\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  std::string mode = "build";
  if (!args.empty() && (args[0] == "--trail" || args[0] == "--device-trail" || args[0] == "--report")) {
    mode = args[0].substr(2);
    args.erase(args.begin());
  }
  if (args.size() != (mode == "build" ? 7u : 6u)) return usage();

  std::string error;
  std::optional<wordnet::Files> files = wordnet::read_files(args[0], error);
  if (!files) {
    std::cerr << "ol_wordnet_lexicon: " << error << " (install wordnet-base)\n";
    return 1;
  }
  const wordnet::Database db(std::move(*files));
  lexicon_build::Inputs in;
  lexicon_build::Source* sources[5] = {&in.function_words, &in.seeds, &in.trail, &in.device_seeds, &in.device_trail};
  for (int i = 0; i < 5; ++i)
    if (!read_source(args[1 + i], *sources[i])) {
      std::cerr << "ol_wordnet_lexicon: cannot read " << args[1 + i] << "\n";
      return 1;
    }
  const lexicon_build::Checked checked = lexicon_build::check(db, in);

  if (mode == "trail") {
    std::cout << lexicon_build::trail_text(in, checked);
    return 0;
  }
  if (mode == "device-trail") {
    std::cout << lexicon_build::device_trail_text(in, checked);
    return 0;
  }
  if (mode == "report") {
    for (const std::string& e : checked.errors) std::cerr << "ol_wordnet_lexicon: " << e << "\n";
    std::cout << lexicon_build::report_text(db, checked);
    return 0;
  }
  if (!checked.errors.empty()) {
    for (const std::string& e : checked.errors) std::cerr << "ol_wordnet_lexicon: " << e << "\n";
    return 1;
  }
  if (!tool_files::write_whole(args[6], lexicon_build::write_table(db, checked))) {
    std::cerr << "ol_wordnet_lexicon: cannot write " << args[6] << "\n";
    return 1;
  }
  return 0;
}
