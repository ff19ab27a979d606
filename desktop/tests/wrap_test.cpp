#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/widgets.h"
#include "text.h"

namespace {

// Every character one unit wide: a width is a count of characters, and a line can be drawn as a
// string with each piece at its x.
std::vector<std::string> wrapped(const std::vector<std::string_view>& runs, float width) {
  const auto measure = [](std::size_t, std::string_view t) {
    float n = 0;
    for (std::size_t i = 0; i < t.size(); ++n) utf8_next(t, i);
    return n;
  };
  std::vector<std::u32string> grid;
  for (const WrapPiece& p : wrap_runs(runs, width, measure)) {
    EXPECT_EQ(p.width, measure(0, runs[p.run].substr(p.begin, p.end - p.begin)));
    if (width > 0) { EXPECT_LE(p.x + p.width, width); }
    if (grid.size() <= static_cast<std::size_t>(p.line)) grid.resize(static_cast<std::size_t>(p.line) + 1);
    std::u32string& line = grid[static_cast<std::size_t>(p.line)];
    const std::string_view t = runs[p.run].substr(p.begin, p.end - p.begin);
    std::size_t x = static_cast<std::size_t>(p.x);
    for (std::size_t i = 0; i < t.size(); ++x) {
      const char32_t c = utf8_next(t, i);
      if (line.size() <= x) line.resize(x + 1, U' ');
      EXPECT_EQ(line[x], U' ') << "pieces overlap";
      line[x] = c;
    }
  }
  std::vector<std::string> out;
  for (const std::u32string& l : grid) {
    std::string s;
    for (char32_t c : l) append_utf8(s, c);
    out.push_back(s);
  }
  return out;
}

using Lines = std::vector<std::string>;

TEST(Wrap, BreaksAtSpacesAndJoinedWordsButNeverInsideANumber) {
  struct Case {
    std::vector<std::string_view> runs;
    float width;
    Lines lines;
  };
  const Case cases[] = {
      // A decimal point is no break point (the toolkit's own wrapping broke after it).
      {{"The output is 97.561 kW at the rated point"}, 12, {"The output", "is 97.561 kW", "at the rated", "point"}},
      {{"97.561"}, 6, {"97.561"}},
      // A hyphen or dash breaks between letters only: not in an exponent or a range of numbers.
      {{"x = 1.5e-3 and power-curve check"}, 10, {"x = 1.5e-3", "and power-", "curve", "check"}},
      {{"range 10-20 kW"}, 8, {"range", "10-20 kW"}},
      {{"tank\u2014full"}, 6, {"tank\u2014", "full"}},
      // A bullet or a label joined by a no-break space stays with the first word of its text.
      {{"\u2022\u00a0\u00a0", "the flow is steady"}, 6, {"\u2022\u00a0\u00a0the", "flow", "is", "steady"}},
      {{"Read as:\u00a0", "Power of a turbine", " (your choice)"}, 14,
       {"Read as:\u00a0Power", "of a turbine", "(your choice)"}},
      {{"P", "\u00a0=\u00a0", "12.5", " ", "kW"}, 8, {"P\u00a0=\u00a012.5", "kW"}},
      {{"P", "\u00a0=\u00a0", "12.5", " ", "kW"}, 11, {"P\u00a0=\u00a012.5 kW"}},
      // Blanks: kept inside a line, dropped at the end and the start of a wrapped one.
      {{"a  b"}, 10, {"a  b"}},
      {{"ab   cd  "}, 3, {"ab", "cd"}},
      {{"  lead"}, 10, {"lead"}},
      // A word wider than the line is cut between characters; runs are cut where they meet.
      {{"abcdefghij"}, 4, {"abcd", "efgh", "ij"}},
      {{"ab", "cdef"}, 3, {"abc", "def"}},
      // Line breaks always break; a width of 0 breaks nowhere else.
      {{"one\ntwo three"}, 0, {"one", "two three"}},
      {{"one\n\nthree four"}, 5, {"one", "", "three", "four"}},
      {{"a long line that does not wrap"}, 0, {"a long line that does not wrap"}},
      {{""}, 10, {}},
  };
  for (const Case& c : cases) {
    std::string all;
    for (std::string_view r : c.runs) all += std::string(r) + "|";
    EXPECT_EQ(wrapped(c.runs, c.width), c.lines) << all << " at " << c.width;
  }
}

}  // namespace
