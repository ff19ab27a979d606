/*
 * Splits the embedded notices text into entries and builds the one-line list of works from them.
 * Parsing takes two passes: the first records where each block starts, the second cuts the text at
 * those offsets and reads the fields of each block up to the dashed rule. Field values are copied
 * into strings, but the notice text stays a view into the input, so that input has to outlive the
 * entries; the embedded text does so for the shared list.
 */
#include "data/notices.h"

#include "embed.h"

OL_EMBED_DECLARE(third_party_notices)

namespace {

constexpr std::size_t RULE_WIDTH = 80;

bool is_rule(std::string_view line, char c) {
  return line.size() == RULE_WIDTH && line.find_first_not_of(c) == std::string_view::npos;
}

bool starts_block(std::string_view next_line) {
  return next_line.starts_with("Work: ") || next_line.starts_with("Licence text: ");
}

// The line at `at` without its line break; `at` moves past it.
std::string_view next_line(std::string_view text, std::size_t& at) {
  // A last line without a line break ends at the end of the text and leaves `at` there, which ends
  // the callers' loops. Called at the end, this gives an empty line.
  const std::size_t end = std::min(text.find('\n', at), text.size());
  const std::string_view line = text.substr(at, end - at);
  at = end < text.size() ? end + 1 : end;
  return line;
}

std::string trimmed(std::string_view s) {
  const std::size_t b = s.find_first_not_of(' ');
  if (b == std::string_view::npos) return {};
  return std::string(s.substr(b, s.find_last_not_of(' ') - b + 1));
}

void set_field(NoticeEntry& e, std::string_view name, std::string value) {
  if (name == "Work") {
    e.work = std::move(value);
  } else if (name == "Licence text") {
    e.licence = std::move(value);
  } else if (name == "Version") {
    e.version = std::move(value);
  } else if (name == "Used for") {
    e.used_for = std::move(value);
  } else if (name == "Notice" || name == "From") {
    e.source = std::move(value);
  } else if (name == "Files") {
    // With `<=` a trailing comma costs one more round with an empty piece, which is dropped: "a.c,
    // b.c," gives "a.c" and "b.c". An empty value gives no files.
    for (std::size_t at = 0; at <= value.size();) {
      const std::size_t comma = std::min(value.find(',', at), value.size());
      std::string file = trimmed(std::string_view(value).substr(at, comma - at));
      if (!file.empty()) e.files.push_back(std::move(file));
      at = comma + 1;
    }
  }
}

}  // namespace

std::string_view third_party_notices_text() { return OL_EMBEDDED(third_party_notices).text(); }

std::vector<NoticeEntry> parse_notices(std::string_view text) {
  // Where each block starts: a rule of "=" followed by its first field.
  std::vector<std::size_t> starts;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t line_at = at;
    const std::string_view line = next_line(text, at);
    std::size_t peek = at;
    // Looks ahead through a copy of the position, so the following line is still examined as a
    // possible rule itself. A row of 80 "=" inside a licence text does not split it unless a first
    // field follows.
    if (is_rule(line, '=') && starts_block(next_line(text, peek))) starts.push_back(line_at);
  }
  std::vector<NoticeEntry> entries;
  for (std::size_t k = 0; k < starts.size(); ++k) {
    const std::size_t end = k + 1 < starts.size() ? starts[k + 1] : text.size();
    const std::string_view block = text.substr(starts[k], end - starts[k]);
    NoticeEntry e;
    std::size_t at = 0;
    next_line(block, at);  // the rule
    std::string name, value;
    bool fields_end = false;
    while (at < block.size()) {
      const std::string_view line = next_line(block, at);
      if (is_rule(line, '-')) {
        fields_end = true;
        break;
      }
      // Continuation lines are joined with one blank: "Used for: drawing" followed by "  figures"
      // gives "drawing figures".
      if (line.starts_with("  ") && !name.empty()) {
        value += " " + trimmed(line);
        continue;
      }
      // A field is stored only when the next one begins, since its value may go on over several
      // lines; the last one is stored after the loop.
      if (!name.empty()) set_field(e, name, std::move(value));
      const std::size_t colon = line.find(": ");
      // A line without ": ", such as a blank one, clears the name, so nothing is stored for it.
      name = colon == std::string_view::npos ? std::string() : std::string(line.substr(0, colon));
      value = colon == std::string_view::npos ? std::string() : trimmed(line.substr(colon + 2));
    }
    if (!name.empty()) set_field(e, name, std::move(value));
    if (fields_end) e.text = block.substr(at);
    entries.push_back(std::move(e));
  }
  return entries;
}

const std::vector<NoticeEntry>& third_party_notices() {
  static const std::vector<NoticeEntry> entries = parse_notices(third_party_notices_text());
  return entries;
}

std::string included_works_line(const std::vector<NoticeEntry>& entries) {
  std::vector<std::string_view> names;
  for (const NoticeEntry& e : entries)
    if (!e.work.empty()) names.push_back(e.work);
  std::string line = "Includes the works of others, each under its own licence: ";
  for (std::size_t k = 0; k < names.size(); ++k) {
    // Three names give "A, B and C", two give "A and B".
    if (k > 0) line += k + 1 == names.size() ? " and " : ", ";
    line += names[k];
  }
  return line + ".";
}
