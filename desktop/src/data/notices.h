// The notices of the works of others that the program embeds, is linked with or loads: the file
// THIRD-PARTY-NOTICES at the repository's root (written by scripts/third-party-notices.sh),
// embedded at build time. Nothing here is read before the About window first asks for it.
//
// The file is a lead paragraph, then blocks, each opened by a line of 80 "=" and a first field
// "Work:" (a work of others) or "Licence text:" (the full text of a common licence that the
// notices refer to). A block's fields are "Name: value" lines, a value going on in lines that
// start with two blanks; a line of 80 "-" ends them, and the notice or licence text, copied
// whole, runs from there to the next block.
#pragma once
#include <string>
#include <string_view>
#include <vector>

struct NoticeEntry {
  std::string work;     // "Work": the work's name; empty for a licence text
  std::string licence;  // "Licence text": the licence's name; empty for a work
  std::string version;  // "Version": its version as built
  std::string used_for; // "Used for": what the program uses it for
  std::string source;   // "Notice" or "From": where the text was copied from
  std::vector<std::string> files;  // "Files", split at commas: the files of it the program takes in
  std::string_view text;           // the notice or licence text as copied
};

// The embedded THIRD-PARTY-NOTICES, whole.
std::string_view third_party_notices_text();

// The blocks of a notices text, in its order; a block whose fields never end has no text.
std::vector<NoticeEntry> parse_notices(std::string_view text);

// The blocks of the embedded notices, read once on first use.
const std::vector<NoticeEntry>& third_party_notices();

// The About window's line on the works of others: "Includes the works of others, each under its
// own licence: " and the works' names in the notices' order, the last two joined by "and".
std::string included_works_line(const std::vector<NoticeEntry>& entries);
