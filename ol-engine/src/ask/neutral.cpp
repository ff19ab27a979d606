/*
 * Parses a tab-separated word table and answers lookups from it. The embedded text is read on the
 * first lookup into one constant table that later lookups share. Bad lines are collected as errors
 * while the rest still load. Both lookups try the word as given, then its normalize_word form.
 */
#include "ask/neutral.h"

#include "ask/tokens.h"
#include "embed.h"
#include "ask/words.h"

OL_EMBED_DECLARE(neutral_words)

namespace ask {

namespace {

constexpr std::string_view kCategories[] = {"article", "pronoun", "auxiliary", "verb",   "framing",
                                            "preposition", "object", "adjective", "abbreviation"};

// Only a to z pass, so an entry with a capital, hyphen or apostrophe is refused.
bool plain_word(std::string_view w) {
  if (w.empty()) return false;
  for (char c : w)
    if (c < 'a' || c > 'z') return false;
  return true;
}

}  // namespace

NeutralWords read_neutral_words(std::string_view text) {
  NeutralWords out;
  std::size_t number = 0;
  for (std::string_view line : split_all(text, '\n')) {
    // Counted before blank and comment lines are skipped, so error messages give the line's place
    // in the text.
    ++number;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty() || line.front() == '#') continue;
    const std::vector<std::string_view> fields = split_all(line, '\t');
    const auto error = [&](const std::string& why) {
      out.errors.push_back("line " + std::to_string(number) + ": " + why + ": " + std::string(line));
    };
    const std::string_view category = fields[0];
    if (std::find(std::begin(kCategories), std::end(kCategories), category) == std::end(kCategories)) {
      error("no category");
      continue;
    }
    const bool abbreviation = category == "abbreviation";
    if (fields.size() != (abbreviation ? 3u : 2u) || !plain_word(fields[1]) || (abbreviation && !plain_word(fields[2]))) {
      error("not an entry");
      continue;
    }
    // The first entry wins, even when the second names another category; abbreviations share this
    // check because they are stored in `category` too.
    if (out.category.contains(fields[1])) {
      error("written twice");
      continue;
    }
    out.category.emplace(std::string(fields[1]), std::string(category));
    if (abbreviation) out.abbreviations.emplace(std::string(fields[1]), std::string(fields[2]));
  }
  return out;
}

const NeutralWords& neutral_words() {
  static const NeutralWords table = read_neutral_words(OL_EMBEDDED(neutral_words).text());
  return table;
}

bool is_neutral_word(std::string_view w) {
  const NeutralWords& t = neutral_words();
  const auto neutral = [&](std::string_view x) {
    auto it = t.category.find(x);
    // Abbreviations are in the same map but must not count as neutral by themselves.
    return it != t.category.end() && it->second != "abbreviation";
  };
  return neutral(w) || neutral(normalize_word(w));
}

std::optional<std::string_view> abbreviated_word(std::string_view w) {
  const NeutralWords& t = neutral_words();
  auto it = t.abbreviations.find(w);
  if (it == t.abbreviations.end()) it = t.abbreviations.find(normalize_word(w));
  if (it == t.abbreviations.end()) return std::nullopt;
  // The view points into the static table, so it stays valid after the call.
  return it->second;
}

}  // namespace ask
