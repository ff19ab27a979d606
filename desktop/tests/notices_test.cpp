// The notices of the works of others that go with the program (THIRD-PARTY-NOTICES, embedded in
// it): every work the build takes in has an entry. What the build takes in is read from the build
// itself, not from a list of ours: the shared libraries the built program names (those it is
// linked with, in its dynamic section, and those it loads by name at run time), and the static
// libraries, sources and embedded files from outside the project that the build puts into it
// (OL_THIRD_PARTY_INPUTS, which cmake/OlThirdParty.cmake writes when the build is configured).
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <functional>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include "data/notices.h"

namespace {

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

bool name_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '+' || c == '.'; }

// The shared libraries named in a program's bytes: "lib*.so.N", and the dynamic loader "ld-*.so.N".
// The runtimes of a sanitizer build are left out: a program that is shipped carries none.
std::set<std::string> libraries_named(std::string_view bytes) {
  std::set<std::string> names;
  for (std::size_t at = bytes.find(".so."); at != std::string_view::npos; at = bytes.find(".so.", at + 4)) {
    std::size_t begin = at, end = at + 4;
    while (begin > 0 && name_char(bytes[begin - 1])) --begin;
    while (end < bytes.size() && std::isdigit(static_cast<unsigned char>(bytes[end]))) ++end;
    const std::string name(bytes.substr(begin, end - begin));
    if (end == at + 4 || !(name.starts_with("lib") || name.starts_with("ld-"))) continue;
    static const std::regex sanitizer("lib(a|ub|l|t|hwa)san\\..*|libclang_rt\\..*");
    if (!std::regex_match(name, sanitizer)) names.insert(name);
  }
  return names;
}

// Every file of others' work that the build takes in, by its name, with where it was found.
std::map<std::string, std::string> taken_in() {
  std::map<std::string, std::string> files;
  std::string program = read_file(OL_PROGRAM_FILE);
  // The program carries the notices, which name libraries too: those names are not the program's.
  const std::string_view notices = third_party_notices_text();
  const auto embedded = std::search(program.begin(), program.end(), std::boyer_moore_horspool_searcher(notices.begin(), notices.end()));
  if (embedded == program.end()) {
    files["THIRD-PARTY-NOTICES"] = "not embedded in the program";
  } else {
    std::fill_n(embedded, notices.size(), '\0');
  }
  for (const std::string& lib : libraries_named(program)) files[lib] = "named by the program";
  std::istringstream inputs(read_file(OL_THIRD_PARTY_INPUTS));
  for (std::string line; std::getline(inputs, line);) {
    const std::size_t blank = line.find(' ');
    if (blank == std::string::npos) continue;
    const std::string path = line.substr(blank + 1);
    files[path.substr(path.rfind('/') + 1)] = line;
  }
  return files;
}

// The files of `taken` that no work of `entries` lists.
std::vector<std::string> without_entry(const std::vector<NoticeEntry>& entries, const std::map<std::string, std::string>& taken) {
  std::set<std::string> listed;
  for (const NoticeEntry& e : entries)
    if (!e.work.empty()) listed.insert(e.files.begin(), e.files.end());
  std::vector<std::string> missing;
  for (const auto& [file, why] : taken)
    if (!listed.contains(file)) missing.push_back(file + " (" + why + ")");
  return missing;
}

std::string joined(const std::vector<std::string>& items) {
  std::string s;
  for (const std::string& i : items) s += (s.empty() ? "" : "; ") + i;
  return s;
}

const std::map<std::string, std::string>& build_inputs() {
  static const std::map<std::string, std::string> files = taken_in();
  return files;
}

// The build was read: the program names the C library (every program is linked with it) and
// carries the notices, and the build embeds works of others (the fonts at least).
TEST(ThirdPartyNotices, TheBuildIsRead) {
  const auto& taken = build_inputs();
  ASSERT_TRUE(taken.contains("libc.so.6")) << "the libraries " << OL_PROGRAM_FILE << " names were not found";
  EXPECT_FALSE(taken.contains("THIRD-PARTY-NOTICES")) << OL_PROGRAM_FILE << " does not carry the notices";
  ASSERT_TRUE(taken.contains("DejaVuSans.ttf")) << "no embedded font in " << OL_THIRD_PARTY_INPUTS;
  bool archive = false, source = false;
  for (const auto& [file, why] : taken) archive = archive || why.starts_with("archive "), source = source || why.starts_with("source ");
  EXPECT_TRUE(archive && source) << "the static library and the sources of Dear ImGui were not found";
}

TEST(ThirdPartyNotices, EveryWorkTheBuildTakesInHasAnEntry) {
  const std::vector<std::string> missing = without_entry(third_party_notices(), build_inputs());
  EXPECT_TRUE(missing.empty()) << "THIRD-PARTY-NOTICES lists none of these in the Files of a work: " << joined(missing)
                               << "; give the work an entry in scripts/third-party-notices.sh and run it";
}

// Each entry is needed: with any one of them taken out of the text, the check above names what
// only that entry lists.
TEST(ThirdPartyNotices, AnEntryTakenOutIsMissed) {
  const std::string_view text = third_party_notices_text();
  const std::vector<NoticeEntry>& entries = third_party_notices();
  std::size_t works = 0;
  for (const NoticeEntry& e : entries) {
    if (e.work.empty()) continue;
    ++works;
    const std::size_t begin = text.find(std::string(80, '=') + "\nWork: " + e.work + "\n");
    ASSERT_NE(begin, std::string_view::npos) << e.work;
    const std::size_t end = static_cast<std::size_t>(e.text.data() + e.text.size() - text.data());
    const std::string without = std::string(text.substr(0, begin)) + std::string(text.substr(end));
    const std::vector<NoticeEntry> rest = parse_notices(without);
    EXPECT_EQ(rest.size(), entries.size() - 1) << e.work;
    const std::vector<std::string> missing = without_entry(rest, build_inputs());
    EXPECT_FALSE(missing.empty()) << "no file the build takes in needs the entry of " << e.work;
    for (const std::string& m : missing)
      EXPECT_NE(std::find_if(e.files.begin(), e.files.end(), [&](const std::string& f) { return m.starts_with(f + " "); }),
                e.files.end())
          << m << " is missed without the entry of " << e.work;
  }
  EXPECT_GE(works, 10u);
}

// Every block of the file is read, each work with all its fields and its notice, and each common
// licence a notice refers to by its file under /usr/share/common-licenses has its text in the file.
TEST(ThirdPartyNotices, EveryEntryIsWhole) {
  const std::string_view text = third_party_notices_text();
  const std::vector<NoticeEntry>& entries = third_party_notices();
  const std::string rule(80, '=');
  std::size_t blocks = 0;
  for (std::size_t at = text.find(rule + "\n"); at != std::string_view::npos; at = text.find(rule + "\n", at + 1))
    if (at == 0 || text[at - 1] == '\n') {
      const std::string_view next = text.substr(at + rule.size() + 1);
      blocks += next.starts_with("Work: ") || next.starts_with("Licence text: ");
    }
  EXPECT_EQ(entries.size(), blocks);

  std::set<std::string> licence_texts;
  const std::regex licence_name("[A-Za-z0-9.+-]+");
  for (const NoticeEntry& e : entries) {
    const std::string what = e.work.empty() ? "the licence text " + e.licence : e.work;
    EXPECT_FALSE(e.text.find_first_not_of(" \n") == std::string_view::npos) << what << " has no text";
    EXPECT_FALSE(e.source.empty()) << what;
    if (e.work.empty()) {
      // "GPL-3 (also named GPL)" is the text of both names.
      for (std::sregex_iterator m(e.licence.begin(), e.licence.end(), licence_name), none; m != none; ++m)
        licence_texts.insert(m->str());
      continue;
    }
    EXPECT_FALSE(e.version.empty()) << what;
    EXPECT_FALSE(e.used_for.empty()) << what;
    EXPECT_FALSE(e.files.empty()) << what;
  }
  const std::regex referred("/usr/share/common-licenses/([A-Za-z0-9.+-]*[A-Za-z0-9+])");
  for (const NoticeEntry& e : entries) {
    if (e.work.empty()) continue;
    const std::string notice(e.text);
    for (std::sregex_iterator m(notice.begin(), notice.end(), referred), none; m != none; ++m)
      EXPECT_TRUE(licence_texts.contains((*m)[1].str())) << e.work << " refers to " << m->str() << ", whose text is not in the file";
  }
}

// The fields of a block, a value that goes on in the next lines, the text up to the next block,
// and a block whose fields never end.
TEST(ThirdPartyNotices, BlocksAreRead) {
  const std::string rule(80, '='), dashes(80, '-');
  const std::string text = "Lead text.\n\n" + rule + "\nWork: Alpha\nVersion: 1.0\nUsed for: drawing\n  and more\nFiles: liba.so.1,\n  a.ttf\nNotice: /x, whole\n" +
                           dashes + "\nAlpha notice\n" + rule + "\nnot a block\n\n" + rule + "\nLicence text: GPL-3 (also named GPL)\nFrom: /y\n" +
                           dashes + "\nGPL text\n\n" + rule + "\nWork: Beta\nFiles: b.a\n";
  const std::vector<NoticeEntry> e = parse_notices(text);
  ASSERT_EQ(e.size(), 3u);
  EXPECT_EQ(e[0].work, "Alpha");
  EXPECT_EQ(e[0].version, "1.0");
  EXPECT_EQ(e[0].used_for, "drawing and more");
  EXPECT_EQ(e[0].files, (std::vector<std::string>{"liba.so.1", "a.ttf"}));
  EXPECT_EQ(e[0].source, "/x, whole");
  EXPECT_EQ(e[0].text, "Alpha notice\n" + rule + "\nnot a block\n\n");
  EXPECT_EQ(e[1].work, "");
  EXPECT_EQ(e[1].licence, "GPL-3 (also named GPL)");
  EXPECT_EQ(e[1].source, "/y");
  EXPECT_EQ(e[1].text, "GPL text\n\n");
  EXPECT_EQ(e[2].work, "Beta");
  EXPECT_EQ(e[2].files, (std::vector<std::string>{"b.a"}));
  EXPECT_EQ(e[2].text, "");
}

TEST(ThirdPartyNotices, TheAboutLineNamesTheWorks) {
  const auto works = [](std::vector<std::string> names) {
    std::vector<NoticeEntry> entries;
    for (std::string& n : names) entries.push_back(NoticeEntry{std::move(n), "", "", "", "", {}, {}});
    entries.push_back(NoticeEntry{"", "GPL-2", "", "", "", {}, {}});  // a licence text is no work
    return included_works_line(entries);
  };
  const std::string lead = "Includes the works of others, each under its own licence: ";
  EXPECT_EQ(works({"A"}), lead + "A.");
  EXPECT_EQ(works({"A", "B"}), lead + "A and B.");
  EXPECT_EQ(works({"A", "B", "C"}), lead + "A, B and C.");

  // The program's own line names every work of its notices, in their order.
  const std::string line = included_works_line(third_party_notices());
  std::size_t at = 0;
  for (const NoticeEntry& e : third_party_notices()) {
    if (e.work.empty()) continue;
    const std::size_t found = line.find(e.work, at);
    ASSERT_NE(found, std::string::npos) << e.work << " in " << line;
    at = found + e.work.size();
  }
}

}  // namespace
