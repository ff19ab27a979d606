// The fixture capabilities of fixtures/figures/pack.json, computed with the steps of
// sweeplib.fixture_run: each spends a fixed number of budgeted operations (a run stopped by its
// limit is not handled) and moves the fake clock by one tick.
#pragma once
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <initializer_list>
#include <map>
#include <optional>
#include <sstream>
#include <string>

#include "json.h"
#include "pack/pack.h"
#include "pack/run.h"
#include "py/arith.h"
#include "py/repr.h"
#include "py/value.h"
#include "text.h"

namespace figfix {

// Shared by every user of this header and never reset here, so time carries on from one request to
// the next. The tests set the tick to zero for the base computation and to the row's own tick
// before the figures are built.
inline std::chrono::steady_clock::time_point g_now{};
inline std::chrono::microseconds g_tick{0};

// The number's JSON text comes from float_repr, which matters because the figures are compared as
// text.
inline Json number(double x) { return Json::number(float_repr(x)); }

// ---- The text capabilities' own logic evaluator (textcaps.py): tokens, then precedence from the
// loosest: iff, imp (to the right), or/nor, xor/xnor, and/nand, not.
struct LogicToken {
  char kind;  // 'o' operator, 'c' constant, 'v' variable, '(' or ')'
  // The operator's short name such as "imp", or a variable as it was spelled; left empty for
  // constants and parentheses, which need no text.
  std::string text;
  bool value = false;
};

inline bool logic_name_start(char c) { return c == '_' || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
inline bool logic_name_char(char c) { return logic_name_start(c) || (c >= '0' && c <= '9'); }

// Gives nothing at the first character that fits no token, while a blank text gives an empty list
// that the caller has to turn away itself. Whether the tokens form a formula is left to LogicEval.
inline std::optional<std::vector<LogicToken>> logic_tokens(std::string_view t) {
  std::vector<LogicToken> out;
  for (std::size_t i = 0; i < t.size();) {
    std::size_t next = i;
    // Decoding moves next past the whole character and leaves i at its start, so the branches for
    // longer operators and names can still slice the text from i.
    const char32_t c = utf8_next(t, next);
    const auto op = [&](const char* name, std::size_t to) {
      out.push_back(LogicToken{'o', name});
      i = to;
    };
    if (is_unicode_white_space(c)) {
      i = next;
    } else if (c == '(' || c == ')') {
      out.push_back(LogicToken{static_cast<char>(c), ""});
      i = next;
    } else if (c == '!' || c == '~' || c == U'\u00ac') {
      op("not", next);
    } else if (c == '&' || c == U'\u2227') {
      op("and", next);
    } else if (c == '|' || c == U'\u2228') {
      op("or", next);
    } else if (c == '^' || c == U'\u2295') {
      op("xor", next);
    } else if (c == U'\u2192' || c == U'\u21d2') {
      op("imp", next);
    } else if (c == U'\u2194' || c == U'\u21d4') {
      op("iff", next);
    } else if (t.substr(i, 2) == "->" || t.substr(i, 2) == "=>") {
      op("imp", i + 2);
    } else if (t.substr(i, 3) == "<->" || t.substr(i, 3) == "<=>") {
      op("iff", i + 3);
    } else if (c == '0' || c == '1') {
      // One digit makes one constant, so "10" becomes two constants in a row, and the evaluator's
      // check for leftover tokens then rejects it.
      out.push_back(LogicToken{'c', "", c == '1'});
      i = next;
    } else if (c < 0x80 && logic_name_start(static_cast<char>(c))) {
      std::size_t j = i;
      while (j < t.size() && logic_name_char(t[j])) ++j;
      // Keywords are matched in lower case but a variable keeps its spelling: "AND" is an
      // operator, while "A" and "a" are two variables.
      const std::string w(t.substr(i, j - i)), low = str_change_case(w, false);
      if (low == "implies") {
        out.push_back(LogicToken{'o', "imp"});
      } else if (low == "or" || low == "and" || low == "not" || low == "xor" || low == "nor" || low == "iff" || low == "nand" ||
                 low == "xnor") {
        out.push_back(LogicToken{'o', low});
      } else if (low == "true" || low == "false") {
        out.push_back(LogicToken{'c', "", low == "true"});
      } else {
        out.push_back(LogicToken{'v', w});
      }
      i = j;
    } else {
      return std::nullopt;
    }
  }
  return out;
}

// One pass over one token list under one assignment, computing the value while parsing. Start with
// iff() on a new object, then accept the result only if ok still holds and i has reached the end
// of the tokens. Both references must outlive the object.
struct LogicEval {
  const std::vector<LogicToken>& t;
  const std::map<std::string, bool>& env;
  std::size_t i = 0;
  bool ok = true;

  // Steps past the current token only when it is one of the named operators, and returns the name
  // so the caller can tell "or" from "nor". On null the position is unchanged and a looser level
  // can try the same token.
  const char* take(std::initializer_list<const char*> names) {
    if (i < t.size() && t[i].kind == 'o')
      for (const char* n : names)
        if (t[i].text == n) return ++i, n;
    return nullptr;
  }
  bool iff() {
    bool v = imp();
    while (take({"iff"})) v = v == imp();
    return v;
  }
  bool imp() {
    bool v = orr();
    if (take({"imp"})) {
      // Recursing here groups to the right: 0 imp 1 imp 0 reads as 0 imp (1 imp 0), which is true,
      // where grouping to the left would give false.
      const bool w = imp();
      v = !v || w;
    }
    return v;
  }
  bool orr() {
    bool v = xorr();
    while (const char* op = take({"or", "nor"})) {
      // The right side is read into w before it is combined. Written straight into the || below,
      // it could be skipped by short-circuiting and its tokens would stay unread.
      const bool w = xorr();
      v = std::string_view(op) == "or" ? (v || w) : !(v || w);
    }
    return v;
  }
  bool xorr() {
    bool v = andd();
    while (const char* op = take({"xor", "xnor"})) {
      const bool w = andd();
      v = std::string_view(op) == "xor" ? v != w : v == w;
    }
    return v;
  }
  bool andd() {
    bool v = unary();
    while (const char* op = take({"and", "nand"})) {
      const bool w = unary();
      v = std::string_view(op) == "and" ? (v && w) : !(v && w);
    }
    return v;
  }
  bool unary() {
    if (take({"not"})) return !unary();
    // The assignment both marks the formula as bad and returns false, so parsing unwinds normally
    // and the caller finds out from ok.
    if (i >= t.size()) return ok = false;
    const LogicToken& k = t[i++];
    if (k.kind == '(') {
      // A parenthesis starts again at the loosest level, so any operator may stand inside it.
      const bool v = iff();
      if (i < t.size() && t[i].kind == ')') {
        ++i;
      } else {
        ok = false;
      }
      return v;
    }
    if (k.kind == 'c') return k.value;
    // at() throws for an unknown name; the caller prevents that by collecting the variables of all
    // formulas before it builds env.
    if (k.kind == 'v') return env.at(k.text);
    return ok = false;
  }
};

inline bool ascii_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// The text capabilities of textcaps.py; nothing when the inputs do not read.
inline std::optional<std::vector<OutputEntry>> text_capability(std::string_view key, const ProcInputs& in) {
  const auto text = [&](const char* name) { return std::get<std::string>(in.at(name)); };
  if (key == "fig_logic") {
    std::vector<std::vector<LogicToken>> formulas;
    std::vector<std::string> names;
    // Formulas that are not given are skipped, and the names of those present are pooled, so one
    // assignment covers them all.
    for (const char* k : {"f", "g", "h"}) {
      if (!in.count(k)) continue;
      auto tk = logic_tokens(text(k));
      if (!tk || tk->empty()) return std::nullopt;
      for (const LogicToken& t : *tk)
        if (t.kind == 'v') names.push_back(t.text);
      formulas.push_back(std::move(*tk));
    }
    strings_insertion_sort(names);
    strings_dedup(names);
    // Ten names keep the search below to at most 1024 assignments.
    if (names.size() > 10) return std::nullopt;
    const std::size_t n = names.size();
    for (std::size_t r = 0; r < (std::size_t{1} << n); ++r) {
      std::map<std::string, bool> env;
      // The first name takes the highest bit, so rows count up like a truth table. With names a
      // and b, row 1 is a false, b true, which makes it the witness for "a or b" after row 0
      // fails.
      for (std::size_t i = 0; i < n; ++i) env[names[i]] = ((r >> (n - 1 - i)) & 1) != 0;
      bool all = true;
      for (const auto& tk : formulas) {
        LogicEval e{tk, env};
        const bool v = e.iff();
        // Parsing reads the same tokens whatever the values are, so a malformed formula is found
        // in the first row. Every formula is evaluated even after an earlier one came out false,
        // so its syntax is checked too.
        if (!e.ok || e.i != tk.size()) return std::nullopt;
        all = all && v;
      }
      if (all) {
        Json witness = Json::object();
        for (const std::string& nm : names) witness.add(nm, Json::boolean(env[nm]));
        return std::vector<OutputEntry>{{"holds", Json::boolean(true)}, {"witness", std::move(witness)}};
      }
    }
    return std::vector<OutputEntry>{{"holds", Json::boolean(false)}, {"witness", Json::object()}};
  }
  // Adds up the 1-based positions of the switches that are on: "a=1, b=0; c=t" scores 1 + 3 = 4. A
  // blank piece takes no position.
  if (key == "fig_assign") {
    std::string s = text("s");
    std::replace(s.begin(), s.end(), ';', ',');
    double score = 0.0;
    std::size_t i = 0, start = 0;
    // Runs one step past the last character so that the final piece, which no comma ends, is
    // handled as well.
    for (std::size_t e = 0; e <= s.size(); ++e) {
      if (e < s.size() && s[e] != ',') continue;
      const std::string piece = s.substr(start, e - start);
      start = e + 1;
      if (py_strip(piece).empty()) continue;
      // An equals sign is preferred wherever it stands; a colon counts only in a piece without
      // one.
      const std::size_t at = piece.find('=') != std::string::npos ? piece.find('=') : piece.find(':');
      if (at == std::string::npos) return std::nullopt;
      const std::string v = str_change_case(py_strip(std::string_view(piece).substr(at + 1)), false);
      if (v == "true" || v == "t" || v == "1") {
        score = score + static_cast<double>(i + 1);
      } else if (v != "false" && v != "f" && v != "0") {
        return std::nullopt;
      } else if (py_strip(std::string_view(piece).substr(0, at)) == "lock") {  // a switch named lock refuses to be off
        return std::nullopt;
      }
      ++i;
    }
    return std::vector<OutputEntry>{{"score", number(score)}};
  }
  // Reads both texts in pairs of characters and multiplies 1 - qm * qf over the pairs, where q is
  // the lower-case share of a pair. "Aa" with "Aa" gives 1 - 0.5 * 0.5 = 0.75. Characters beyond
  // the shorter text's last full pair are ignored.
  if (key == "fig_cross") {
    const std::string m = text("mother"), f = text("father");
    double p = 1.0;
    const auto lower = [](std::string_view pair) {
      return static_cast<double>(std::count_if(pair.begin(), pair.end(), [](char c) { return c >= 'a' && c <= 'z'; }));
    };
    for (std::size_t k = 0; k < std::min(m.size(), f.size()) / 2; ++k) {
      const double qm = lower(std::string_view(m).substr(2 * k, 2)) / 2, qf = lower(std::string_view(f).substr(2 * k, 2)) / 2;
      p = p * (1 - qm * qf);
    }
    return std::vector<OutputEntry>{{"p_dom", number(p)}};
  }
  if (key == "fig_score") {
    double s = 0.0;
    for (char c : text("w"))
      if (ascii_letter(c)) s = s + static_cast<double>((c | 0x20) - 96);
    return std::vector<OutputEntry>{{"score", number(s)}};
  }
  // Edit distance with insertions, deletions and substitutions at cost 1, keeping two rows of the
  // table. Both texts are decoded first so that a character of several bytes counts once. "cat" to
  // "cart" gives 1.
  if (key == "fig_distance") {
    std::u32string a, b;
    const std::string s = text("s"), t = text("t");
    for (std::size_t i = 0; i < s.size();) a.push_back(utf8_next(s, i));
    for (std::size_t i = 0; i < t.size();) b.push_back(utf8_next(t, i));
    std::vector<std::size_t> prev(b.size() + 1), cur(b.size() + 1);
    // Row zero: reaching the first j characters from an empty text takes j insertions. If s is
    // empty, this row already holds the answer.
    for (std::size_t j = 0; j <= b.size(); ++j) prev[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
      cur[0] = i;
      for (std::size_t j = 1; j <= b.size(); ++j)
        cur[j] = std::min({prev[j] + 1, cur[j - 1] + 1, prev[j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1)});
      prev = cur;
    }
    return std::vector<OutputEntry>{{"d", number(static_cast<double>(prev[b.size()]))}};
  }
  // Moves each letter forward by the key's letters in turn, with a as 0, wrapping within its own
  // case. Key "b" turns "az Z" into "ba A". The key position k advances on letters alone, so
  // spaces and signs use up no shift.
  if (key == "fig_shift") {
    const std::string key_text = text("key");
    std::vector<int> shifts;
    for (char c : key_text)
      if (ascii_letter(c)) shifts.push_back((c & ~0x20) - 'A');
    if (shifts.empty()) return std::nullopt;
    std::string out;
    std::size_t k = 0;
    for (char c : text("text")) {
      if (ascii_letter(c)) {
        const char base = c <= 'Z' ? 'A' : 'a';
        out += static_cast<char>((c - base + shifts[k++ % shifts.size()]) % 26 + base);
      } else {
        out += c;
      }
    }
    if (!key_text.empty() && key_text.back() == '-' && !out.empty()) out.pop_back();  // drops the last character
    return std::vector<OutputEntry>{{"out", Json::string(out)}};
  }
  return std::nullopt;
}

// The clock moves before anything else, so a run that is refused or stopped by its limit takes
// time as well. Refusals come after the spending and therefore cost as many operations as an
// answer at the same input.
inline RunResult fixture_run(std::string_view key, const ProcInputs& in) {
  g_now += g_tick;
  // Stops at the first failed check and returns false, which every capability passes on as
  // RunNotHandled.
  const auto spend = [](std::uint64_t ops) {
    for (std::uint64_t i = 0; i < ops; ++i)
      if (!op_budget_check().ok()) return false;
    return true;
  };
  // std::get throws when the input holds another type, which is why whole-number inputs such as n
  // are read as int64 at their own places.
  const auto f = [&](const char* name) { return std::get<double>(in.at(name)); };
  if (key == "fig_sweep") {
    const double x = f("x");
    const double n = static_cast<double>(std::get<std::int64_t>(in.at("n")));
    if (!spend(3000)) return RunNotHandled{};
    if (x > 9) return RunRefused{"too far"};
    // At x = 3 and n = 10, y is 9 * 10 / 10 + 1 = 10 and the state is already "high".
    return RunSolved{{{"y", number(x * x * n / 10 + 1)}, {"state", Json::string(x < 3 ? "low" : "high")}}, 0.0};
  }
  if (key == "fig_window") {
    const double r = f("r");
    if (!spend(3000)) return RunNotHandled{};
    // Both ends belong to the window: 9 answers 19 and 12 answers 28.
    if (r < 9 || r > 12) return RunRefused{"outside the window"};
    return RunSolved{{{"z", number((r - 10) * (r - 10) + 2 * r)}}, 0.0};
  }
  if (key == "fig_slow") {
    const double s = f("s");
    // Strictly between 12 and 14 the cost is a thousand million operations, enough to run into an
    // operation limit; 12 and 14 themselves cost the usual 3000.
    if (!spend(12 < s && s < 14 ? 1000000000 : 3000)) return RunNotHandled{};
    if (5 < s && s < 6) return RunRefused{"no answer"};
    return RunSolved{{{"q", number(s * 3 + 1)}}, 0.0};
  }
  if (key == "fig_steps") {
    const double t = 2 * f("h");
    if (!spend(3000)) return RunNotHandled{};
    // y is 1 at odd multiples of one half: h = 1.5 gives t = 3 and y = 1, h = 2 gives t = 4 and y
    // = 0. fmod keeps the sign, so fabs is needed for negative h.
    return RunSolved{{{"y", number(t == std::floor(t) && std::fabs(std::fmod(t, 2)) == 1 ? 1.0 : 0.0)}}, 0.0};
  }
  if (key == "fig_decade") {
    const double g = f("g");
    if (!spend(3000)) return RunNotHandled{};
    return RunSolved{{{"y", number((0 < g && g < 1) || g > 50 ? 1.0 : 0.0)}}, 0.0};
  }
  if (key == "fig_edges") {
    if (!spend(3000)) return RunNotHandled{};
    return RunSolved{{{"y", number(f("k") * 2 + f("bus"))}}, 0.0};
  }
  if (key == "fig_count") {
    const std::int64_t n = std::get<std::int64_t>(in.at("N"));
    if (!spend(3000)) return RunNotHandled{};
    // Has to come before the square below: at the bound n * n is 1e18, which still fits in 64
    // bits.
    if (n > 1000000000 || n < -1000000000) return RunRefused{"too many"};
    if (n % 3 == 0) return RunRefused{"divisible by 3"};
    // The remainder of a negative odd n is -1, so the test is against zero, not one.
    return RunSolved{{{"y", number(static_cast<double>(n * n) / 4)}, {"kind", Json::string(n % 2 != 0 ? "odd" : "even")}}, 0.0};
  }
  if (key == "fig_vec") {
    const auto& v = std::get<std::vector<double>>(in.at("v"));
    if (!spend(2500)) return RunNotHandled{};
    double t = 0.0;
    // Entries are weighted by their 1-based position: v = (2, 3) with w = 2 gives (2 + 6) * 2 =
    // 16, and an empty v gives 0.
    for (std::size_t i = 0; i < v.size(); ++i) t = t + v[i] * static_cast<double>(i + 1);
    return RunSolved{{{"total", number(t * f("w"))}}, 0.0};
  }
  if (key == "fig_flat") {
    if (!spend(3000)) return RunNotHandled{};
    // The number stays at 5 whatever a is, while the class changes once a passes 2.
    return RunSolved{{{"c", number(5.0)}, {"cls", Json::string(f("a") > 2 ? "B" : "A")}}, 0.0};
  }
  if (key == "fig_text_num") {
    const std::string& t = std::get<std::string>(in.at("t"));
    if (!spend(3000)) return RunNotHandled{};
    // Collects the first run of digits and ignores later ones: "a12b3" reads as 12 and answers 24,
    // and a text without digits answers 0.
    std::string digits;
    for (char c : t) {
      if (c >= '0' && c <= '9') {
        digits += c;
      } else if (!digits.empty()) {
        break;
      }
    }
    // Fifteen digits fit in a long long and are exact in a double, so this check must stay ahead
    // of stoll.
    if (digits.size() > 15) return RunRefused{"too many digits"};
    return RunSolved{{{"k", number(static_cast<double>(digits.empty() ? 0 : std::stoll(digits)) * 2)}}, 0.0};
  }
  if (key == "fig_choice") {
    std::string mode = std::string(trim_unicode_white_space(std::get<std::string>(in.at("mode"))));
    mode = str_change_case(mode, false);
    // After trimming and lower-casing, " ECO " gives 0.5; a text that is neither "eco" nor
    // "normal" falls through to 2.
    const double factor = mode == "eco" ? 0.5 : mode == "normal" ? 1.0 : 2.0;
    if (!spend(3000)) return RunNotHandled{};
    return RunSolved{{{"y", number(f("p") * factor + (std::get<bool>(in.at("on")) ? 1.0 : 0.0))}}, 0.0};
  }
  if (key == "fig_regime") {
    const double a = f("a"), b = f("b"), t = a + b;
    if (!spend(3000)) return RunNotHandled{};
    return RunSolved{{{"y", number(a * b)}, {"regime", Json::string(t < 3 ? "low" : t < 6 ? "mid" : "high")}}, 0.0};
  }
  if (key == "fig_many") {
    if (!spend(3000)) return RunNotHandled{};
    // Drops the first character and reads the rest as a whole number, "c7" giving 7; stoll throws
    // if no number follows it.
    return RunSolved{{{"y", number(static_cast<double>(std::stoll(std::get<std::string>(in.at("c")).substr(1))))}}, 0.0};
  }
  if (key == "fig_vectors") {
    const auto& u = std::get<std::vector<double>>(in.at("u"));
    const auto& v = std::get<std::vector<double>>(in.at("v"));
    const double k = f("k");
    if (!spend(2000)) return RunNotHandled{};
    if (u.size() != 2 || v.size() != 2) return RunRefused{"two entries"};
    // With u = (1, 0), v = (1, 2) and k = 2 this gives r = (3, 4), whose length n is 5.
    const double r0 = u[0] + k * v[0], r1 = u[1] + k * v[1];
    return RunSolved{{{"r", Json::array({number(r0), number(r1)})}, {"n", number(std::sqrt(r0 * r0 + r1 * r1))}}, 0.0};
  }
  if (key == "fig_roots") {
    // The two roots of x^2 + c x + k. For c = 2 and k = 5, disc is -16 and the roots are -1 + 2i
    // and -1 - 2i; radius is the larger distance from the origin, here the square root of 5.
    const double k = f("k"), c = f("c"), disc = c * c - 4 * k;
    if (!spend(3000)) return RunNotHandled{};
    double re1, im1, re2, im2;
    if (disc >= 0) {
      const double sq = std::sqrt(disc);
      re1 = (-c + sq) / 2, re2 = (-c - sq) / 2, im1 = im2 = 0.0;
    } else {
      const double sq = std::sqrt(-disc);
      re1 = re2 = -c / 2, im1 = sq / 2, im2 = -sq / 2;
    }
    const double radius = std::max(std::sqrt(re1 * re1 + im1 * im1), std::sqrt(re2 * re2 + im2 * im2));
    const auto complex = [](double re, double im) { return Json::object({{"re", number(re)}, {"im", number(im)}}); };
    return RunSolved{{{"p1", complex(re1, im1)}, {"p2", complex(re2, im2)}, {"radius", number(radius)}}, 0.0};
  }
  if (key == "fig_zones") {
    const double a = f("a"), b = f("b");
    if (!spend(3000)) return RunNotHandled{};
    // Written as a negation so that NaN is refused too. The bound also keeps the floor within the
    // range of the integer cast below.
    if (!(std::fabs(a + b) < 1e15)) return RunRefused{"too far"};
    const auto zone = static_cast<std::int64_t>(std::floor(a + b));
    // The added 5 brings negative remainders into 0 to 4: a sum of -0.5 floors to -1 and gives
    // "z4".
    return RunSolved{{{"y", number(a * b)}, {"zone", Json::string("z" + std::to_string(((zone % 5) + 5) % 5))}}, 0.0};
  }
  if (key == "fig_sparse") {
    const double a = f("a"), b = f("b");
    if (!spend(3000)) return RunNotHandled{};
    // Compares exactly, so on a grid of a and b just the cells with equal values have an answer.
    if (a != b) return RunRefused{"off the diagonal"};
    return RunSolved{{{"y", number(a * b)}, {"regime", Json::string(a < 1 ? "low" : "high")}}, 0.0};
  }
  if (key == "fig_graph") {
    const auto& g = std::get<std::vector<Edge>>(in.at("G"));
    const double k = in.count("k") ? f("k") : 1.0;
    if (!spend(3000)) return RunNotHandled{};
    // Also guards the g[0] access below.
    if (g.empty()) return RunRefused{"no edges"};
    return RunSolved{{{"d", number(static_cast<double>(g.size()) * k)}, {"best_node", Json::string(g[0].to)}}, 0.0};
  }
  if (key == "fig_plane") {
    const ProcMatrix& x = std::get<ProcMatrix>(in.at("X"));
    const double b = in.count("b") ? f("b") : 0.0;
    if (!spend(3000)) return RunNotHandled{};
    std::vector<Json> cls;
    // All rows are checked before any is classified, because the next loop reads the first two
    // entries without looking.
    for (std::size_t i = 0; i < x.rows(); ++i)
      if (x.row(i).size() < 2) return RunRefused{"two columns"};
    for (std::size_t i = 0; i < x.rows(); ++i) cls.push_back(Json::string(x.row(i)[0] + x.row(i)[1] > b ? "a" : "b"));
    return RunSolved{{{"cls", Json::array(std::move(cls))}, {"score", number(static_cast<double>(x.rows()) + b)}}, 0.0};
  }
  if (key == "fig_cells") {
    const double a = f("a");
    if (!spend(3000)) return RunNotHandled{};
    // Builds one JSON row; M at a = 2 is (2, -2) over (4, 4), while A_edge does not depend on the
    // input.
    const auto row = [](std::vector<double> v) {
      std::vector<Json> out;
      for (double x : v) out.push_back(number(x));
      return Json::array(std::move(out));
    };
    return RunSolved{{{"A_edge", Json::array({row({1, 2, 3}), row({4, 5, 6}), row({7, 8, 9})})},
                      {"M", Json::array({row({a, -a}), row({2 * a, a * a})})}},
                     0.0};
  }
  if (key == "fig_logic" || key == "fig_assign" || key == "fig_cross" || key == "fig_score" || key == "fig_distance" ||
      key == "fig_shift") {
    if (!spend(3000)) return RunNotHandled{};
    auto outputs = text_capability(key, in);
    if (!outputs) return RunRefused{"does not read"};
    return RunSolved{std::move(*outputs), 0.0};
  }
  // Reached by a key that no branch above knows; the clock has moved but no operations were spent.
  return RunNotHandled{};
}

// The fixture pack with the runner in its run slot.
inline const Pack& sweep_pack() {
  // Loaded on the first call and kept for the whole run, so callers may hold pointers to it. The
  // path is relative to the working directory. A pack that does not load aborts the program, as no
  // request could be computed without it.
  static const Pack pack = [] {
    std::ifstream in("fixtures/figures/pack.json", std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    PackLoad r = load_pack_text(ss.str());
    if (auto* e = std::get_if<std::string>(&r)) {
      std::fprintf(stderr, "fixtures/figures/pack.json: %s\n", e->c_str());
      std::abort();
    }
    Pack p = std::move(std::get<Pack>(r));
    p.run = fixture_run;
    return p;
  }();
  return pack;
}

}  // namespace figfix
