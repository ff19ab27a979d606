// Python's pattern syntax checked before the translation. The engine reads a wider syntax than
// Python's re: recursion and subroutine calls ((?R), (?1), (?&name), (?P>name), \g<1>), verbs
// such as (*PRUNE), named groups written (?<name>...), flags Python does not have ((?U), (?J)),
// escapes such as \K, \C, \Q or \z, conditions on recursion or on assertions. Python refuses all of
// them, and so does re_compile, with Python's own message and position, before the engine can give
// them a meaning of its own.
//
// The scan walks the source the way Python's parser of patterns does (alternatives, items,
// repeats, groups, sets, escapes, inline flags, verbose-mode whitespace and comments) and reports
// the first error that parser raises; then, as Python's compiler does, it refuses a look-behind
// whose smallest and largest widths differ (the widths measured as Python measures them). It only
// refuses: what it does not judge (counts beyond Python's bounds, the engine's own limits) reaches
// the engine, which may refuse it in its own words. It stops without a verdict where Python's parser
// would raise something else first: at a lone backslash at the end (the translation reports it)
// and at nesting deeper than the engine takes.
//
// Two departures follow the translation's own rules: "{,}" is a literal text here (Python reads it
// as a repeat), and only "{" that begins a repetition by those rules is a repeat.
#include <unicode/uchar.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "py/re.h"
#include "py/repr.h"
#include "text.h"

namespace {

constexpr std::size_t MAX_DEPTH = 250;                    // the engine refuses deeper nesting
constexpr std::string_view MAX_GROUPS = "1073741823";     // Python's bound on group numbers
constexpr std::string_view MAX_REPEAT = "4294967295";     // Python's bound on repeat counts

// Python's inline flags, one bit each.
unsigned flag_bit(char32_t c) {
  switch (c) {
    case 'i': return 1;
    case 'L': return 2;
    case 'm': return 4;
    case 's': return 8;
    case 'x': return 16;
    case 'a': return 32;
    case 't': return 64;
    case 'u': return 128;
    default: return 0;
  }
}
constexpr unsigned VERBOSE = 16, TYPE_FLAGS = 2 | 32 | 128, GLOBAL_FLAGS = 64;

bool is_digit(char32_t c) { return c >= '0' && c <= '9'; }
bool is_octal(char32_t c) { return c >= '0' && c <= '7'; }
bool is_hex(char32_t c) { return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
bool is_verbose_space(char32_t c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// str.isalpha() of one character: the letter categories.
bool is_alpha(char32_t c) {
  const auto t = u_charType(static_cast<UChar32>(c));
  return t == U_UPPERCASE_LETTER || t == U_LOWERCASE_LETTER || t == U_TITLECASE_LETTER || t == U_MODIFIER_LETTER ||
         t == U_OTHER_LETTER;
}

// str.isidentifier().
bool is_identifier(std::u32string_view s) {
  if (s.empty()) return false;
  if (s[0] != '_' && !u_hasBinaryProperty(static_cast<UChar32>(s[0]), UCHAR_XID_START)) return false;
  for (std::size_t k = 1; k < s.size(); ++k)
    if (!u_hasBinaryProperty(static_cast<UChar32>(s[k]), UCHAR_XID_CONTINUE)) return false;
  return true;
}

// The decimal digits of int(text) without leading zeros ("0" for zero), or none where int()
// refuses the text or reads a negative number.
std::optional<std::string> python_int(std::u32string_view s) {
  std::string t;
  for (char32_t c : s) {
    if (py_space(c)) {
      t.push_back(' ');
    } else if (u_charType(static_cast<UChar32>(c)) == U_DECIMAL_DIGIT_NUMBER) {
      t.push_back(static_cast<char>('0' + u_charDigitValue(static_cast<UChar32>(c))));
    } else if (c < 0x80) {
      t.push_back(static_cast<char>(c));
    } else {
      return std::nullopt;
    }
  }
  const std::size_t b = t.find_first_not_of(' '), e = t.find_last_not_of(' ');
  if (b == std::string::npos) return std::nullopt;
  std::string_view v = std::string_view(t).substr(b, e - b + 1);
  bool negative = false;
  if (v.front() == '+' || v.front() == '-') {
    negative = v.front() == '-';
    v.remove_prefix(1);
  }
  std::string digits;
  for (std::size_t k = 0; k < v.size(); ++k) {
    if (is_digit(static_cast<char32_t>(v[k]))) {
      digits.push_back(v[k]);
    } else if (v[k] != '_' || k == 0 || k + 1 == v.size() || !is_digit(static_cast<char32_t>(v[k + 1]))) {
      return std::nullopt;  // an underscore stands only between two digits
    }
  }
  if (digits.empty()) return std::nullopt;
  const std::size_t nz = digits.find_first_not_of('0');
  digits = nz == std::string::npos ? "0" : digits.substr(nz);
  if (negative && digits != "0") return std::nullopt;
  return digits;
}

// Whether the decimal digits (no leading zeros) stand for a number at or above the bound.
bool at_least(std::string_view digits, std::string_view bound) {
  return digits.size() != bound.size() ? digits.size() > bound.size() : digits >= bound;
}

std::size_t small_number(std::string_view digits) {
  std::size_t n = 0;
  for (char c : digits) n = n * 10 + static_cast<std::size_t>(c - '0');
  return n;
}

std::string utf8(std::u32string_view s) { return chars_to_string(std::span<const char32_t>(s.data(), s.size())); }

std::optional<char32_t> named_character(std::u32string_view name) {
  std::string n;
  for (char32_t c : name) {
    if (c >= 0x80) return std::nullopt;  // names are ASCII
    n.push_back(static_cast<char>(c));
  }
  return re_named_character(n);
}

// What an item of a sequence is, as far as a repeat after it cares.
enum class Item { None, At, Repeat, Other };

// The smallest and the largest number of characters a part of a pattern matches, each at most
// 2^64 as Python counts them (an unbounded repeat of something that matches characters is 2^64).
struct Width {
  unsigned __int128 lo = 0, hi = 0;
};
constexpr unsigned __int128 WIDTH_MAX = static_cast<unsigned __int128>(1) << 64;
constexpr std::uint64_t REPEAT_UNBOUNDED = 4294967295u;  // Python's MAXREPEAT
unsigned __int128 width_cap(unsigned __int128 x) { return x < WIDTH_MAX ? x : WIDTH_MAX; }
Width width_plus(Width a, Width b) { return Width{width_cap(a.lo + b.lo), width_cap(a.hi + b.hi)}; }

// A member of a set: a single character (its code) or a class such as \d.
struct Member {
  bool single = true;
  char32_t code = 0;
};

class SyntaxScan {
 public:
  explicit SyntaxScan(std::u32string p) : p_(std::move(p)) {
    // Escapes pair up from the left; a backslash left without a partner is the last code point.
    end_ = p_.size();
    for (std::size_t j = 0; j < p_.size(); ++j) {
      if (p_[j] != '\\') continue;
      if (j + 1 == p_.size()) end_ = j;
      ++j;
    }
    stopped_ = end_ == 0 && !p_.empty();
  }

  // Python's message and the position it names, or none.
  std::optional<std::pair<std::string, std::optional<std::size_t>>> run() {
    if (!stopped_ && sub(false, 0) && next_is(')')) fail("unbalanced parenthesis", i_);
    for (const auto& [digits, at] : conditions_)
      if (!stopped_ && at_least(digits, std::to_string(groups_))) fail("invalid group reference " + digits, at);
    // Python's compiler, after the whole parse, names no position.
    if (!stopped_ && look_behind_varies_) fail("look-behind requires fixed-width pattern", std::nullopt);
    if (!message_) return std::nullopt;
    return std::make_pair(*message_, position_);
  }

 private:
  // One token: a code point, or a backslash and the code point after it; len 0 at the end.
  struct Tok {
    std::size_t at = 0, len = 0;
  };

  Tok peek() const {
    if (i_ >= end_) return Tok{i_, 0};
    return Tok{i_, p_[i_] == '\\' ? std::size_t{2} : std::size_t{1}};
  }
  // Takes the next token. Reaching a lone backslash at the end stops the scan: Python reports it
  // (through the translation here) as soon as it looks at it.
  Tok get() {
    const Tok t = peek();
    i_ += t.len;
    if (i_ == end_ && end_ < p_.size()) stopped_ = true;
    return t;
  }
  bool is(Tok t, char32_t c) const { return t.len == 1 && p_[t.at] == c; }
  bool next_is(char32_t c) const { return is(peek(), c); }
  bool match(char32_t c) {
    if (!next_is(c)) return false;
    get();
    return true;
  }
  std::u32string_view text(Tok t) const { return std::u32string_view(p_).substr(t.at, t.len); }
  // A token's character where it is a single one, 0 for an escape or the end.
  char32_t single(Tok t) const { return t.len == 1 ? p_[t.at] : 0; }

  bool fail(std::string message, std::optional<std::size_t> at) {
    if (!stopped_) {
      message_ = std::move(message);
      position_ = at;
    }
    stopped_ = true;
    return false;
  }
  // Ends the scan without a verdict.
  bool halt() {
    stopped_ = true;
    return false;
  }

  // Alternatives up to a ")" or the end.
  bool sub(bool verbose, std::size_t nested) {
    Width w{WIDTH_MAX, 0};
    for (bool first_alternative = true;; first_alternative = false) {
      if (!sequence(verbose, nested + 1, nested == 0 && first_alternative)) return false;
      w = Width{std::min(w.lo, seq_w_.lo), std::max(w.hi, seq_w_.hi)};
      sub_w_ = w;
      if (!match('|')) return !stopped_;
      if (stopped_) return false;
      if (nested == 0) verbose = (flags_ & VERBOSE) != 0;
    }
  }

  // The items of one alternative; `first` for the first alternative at the top.
  bool sequence(bool verbose, std::size_t nested, bool first) {
    Item last = Item::None;
    Width before, last_w;  // the items before the last one, and the last one
    const auto item = [&](Width w) {
      before = width_plus(before, last_w);
      last_w = w;
    };
    for (;;) {
      const Tok t = peek();
      if (t.len == 0 || is(t, '|') || is(t, ')')) {
        seq_w_ = width_plus(before, last_w);
        return true;
      }
      get();
      if (stopped_) return false;
      const char32_t c = single(t);
      if (verbose && t.len == 1) {
        if (is_verbose_space(c)) continue;
        if (c == '#') {
          for (;;) {
            const Tok u = get();
            if (stopped_) return false;
            if (u.len == 0 || is(u, '\n')) break;
          }
          continue;
        }
      }
      if (t.len == 2) {
        auto e = escape(t);
        if (!e) return false;
        last = *e;
        item(item_w_);
        continue;
      }
      switch (c) {
        case '[':
          if (!set(t)) return false;
          last = Item::Other;
          item(Width{1, 1});
          break;
        case '*':
        case '+':
        case '?':
        case '{': {
          auto r = repeat(t, last, last_w);
          if (!r) return false;
          if (*r != Item::Repeat) item(Width{1, 1});  // a literal "{"
          last = *r;
          break;
        }
        case '(': {
          auto g = group(t, verbose, nested, first, last);
          if (!g) return false;
          if (*g != Item::None) {
            last = *g;
            item(item_w_);
          }
          break;
        }
        case '^':
        case '$':
          last = Item::At;
          item(Width{});
          break;
        default: last = Item::Other; item(Width{1, 1});
      }
    }
  }

  // A repeat of the item before it (or a literal "{" that begins no repetition); `last_w` becomes
  // the width of the repeated item.
  std::optional<Item> repeat(Tok t, Item last, Width& last_w) {
    std::uint64_t min = is(t, '+') ? 1 : 0, max = is(t, '?') ? 1 : REPEAT_UNBOUNDED;
    if (is(t, '{')) {
      std::u32string lo, hi;
      while (is_digit(single(peek()))) lo.push_back(p_[get().at]);
      const bool comma = match(',');
      while (comma && is_digit(single(peek()))) hi.push_back(p_[get().at]);
      if (stopped_) return std::nullopt;
      // Only {m}, {m,}, {,n} and {m,n} repeat; any other brace is a literal text.
      if ((lo.empty() && hi.empty()) || !match('}')) {
        if (stopped_) return std::nullopt;
        i_ = t.at + 1;
        return Item::Other;
      }
      if (stopped_) return std::nullopt;
      if (!comma) hi = lo;
      const auto lo_digits = python_int(lo), hi_digits = python_int(hi);
      // Counts beyond Python's bound are an overflow, not a pattern error: the engine's refusal.
      if ((lo_digits && at_least(*lo_digits, MAX_REPEAT)) || (hi_digits && at_least(*hi_digits, MAX_REPEAT)))
        return halt(), std::nullopt;
      if (lo_digits && hi_digits && at_least(*lo_digits, *hi_digits) && *lo_digits != *hi_digits)
        return fail("min repeat greater than max repeat", t.at + 1), std::nullopt;
      min = lo.empty() || !lo_digits ? 0 : small_number(*lo_digits);
      max = hi.empty() || !hi_digits ? REPEAT_UNBOUNDED : small_number(*hi_digits);
    }
    if (last == Item::None || last == Item::At) return fail("nothing to repeat", t.at), std::nullopt;
    if (last == Item::Repeat) return fail("multiple repeat", t.at), std::nullopt;
    if (!match('?')) match('+');
    if (stopped_) return std::nullopt;
    last_w = Width{width_cap(last_w.lo * min),
                   max == REPEAT_UNBOUNDED && last_w.hi != 0 ? WIDTH_MAX : width_cap(last_w.hi * max)};
    return Item::Repeat;
  }

  // The text up to `terminator` (taken), as Python's parser reads a name.
  std::optional<std::u32string> name_until(char32_t terminator, const char* what) {
    std::u32string name;
    for (;;) {
      const Tok c = get();
      if (stopped_) return std::nullopt;
      if (c.len == 0) {
        if (name.empty()) return fail(std::string("missing ") + what, i_), std::nullopt;
        return fail(std::string("missing ") + static_cast<char>(terminator) + ", unterminated name", i_ - name.size()),
               std::nullopt;
      }
      if (is(c, terminator)) {
        if (name.empty()) return fail(std::string("missing ") + what, i_ - 1), std::nullopt;
        return name;
      }
      name.append(text(c));
    }
  }

  // The number of the group of that name, opened before.
  std::optional<std::size_t> group_named(std::u32string_view name) const {
    for (const auto& [n, g] : names_)
      if (n == name) return g;
    return std::nullopt;
  }

  bool closed(std::size_t g) const { return g < groups_ && closed_[g]; }

  bool check_in_look_behind(std::size_t g) {
    if (!look_behind_groups_) return true;
    if (!closed(g)) return fail("cannot refer to an open group", i_);
    if (g >= *look_behind_groups_) return fail("cannot refer to group defined in the same lookbehind subpattern", i_);
    return true;
  }

  // "(" at `open`: a group, an extension, a comment or inline flags. The item it makes; None for a
  // comment or global flags (which may turn verbose mode on).
  std::optional<Item> group(Tok open, bool& verbose, std::size_t nested, bool first, Item last) {
    if (++depth_ > MAX_DEPTH) return halt(), std::nullopt;
    auto r = group_body(open, verbose, nested, first, last);
    --depth_;
    return r;
  }

  std::optional<Item> group_body(Tok open, bool& verbose, std::size_t nested, bool first, Item last) {
    const std::size_t start = open.at;
    bool capture = true;
    std::optional<std::u32string> name;
    unsigned add = 0, del = 0;
    if (match('?')) {
      if (stopped_) return std::nullopt;
      const Tok ch = get();
      if (stopped_) return std::nullopt;
      if (ch.len == 0) return fail("unexpected end of pattern", i_), std::nullopt;
      const char32_t c = single(ch);
      if (c == 'P') {
        if (match('<')) {
          if (stopped_) return std::nullopt;
          name = name_until('>', "group name");
          if (!name || !check_name(*name)) return std::nullopt;
        } else if (match('=')) {
          if (stopped_) return std::nullopt;
          auto ref = name_until(')', "group name");
          if (!ref || !check_name(*ref)) return std::nullopt;
          const std::size_t at = i_ - ref->size() - 1;
          const auto g = group_named(*ref);
          if (!g) return fail("unknown group name " + text_for_message(utf8(*ref), true), at), std::nullopt;
          if (!closed(*g)) return fail("cannot refer to an open group", at), std::nullopt;
          if (!check_in_look_behind(*g)) return std::nullopt;
          item_w_ = group_w_[*g];
          return Item::Other;
        } else {
          const Tok c2 = get();
          if (stopped_) return std::nullopt;
          if (c2.len == 0) return fail("unexpected end of pattern", i_), std::nullopt;
          return fail("unknown extension ?P" + utf8(text(c2)), c2.at - 2), std::nullopt;
        }
      } else if (c == ':') {
        capture = false;
      } else if (c == '#') {
        for (;;) {
          if (peek().len == 0) return fail("missing ), unterminated comment", start), std::nullopt;
          const Tok u = get();
          if (stopped_) return std::nullopt;
          if (is(u, ')')) return Item::None;
        }
      } else if (c == '=' || c == '!' || c == '<') {
        const bool behind = c == '<';
        if (behind) {
          const Tok c2 = get();
          if (stopped_) return std::nullopt;
          if (c2.len == 0) return fail("unexpected end of pattern", i_), std::nullopt;
          if (!is(c2, '=') && !is(c2, '!')) return fail("unknown extension ?<" + utf8(text(c2)), c2.at - 2), std::nullopt;
        }
        const std::optional<std::size_t> outer = look_behind_groups_;
        if (behind && !outer) look_behind_groups_ = groups_;
        if (!sub(verbose, nested + 1)) return std::nullopt;
        if (behind && !outer) look_behind_groups_.reset();
        if (behind && sub_w_.lo != sub_w_.hi) look_behind_varies_ = true;
        item_w_ = Width{};
        return close(start);
      } else if (c == '(') {
        return condition(start, verbose, nested);
      } else if (c == '>') {
        capture = false;
      } else if (flag_bit(c) != 0 || c == '-') {
        bool global = false;
        if (!inline_flags(ch, global, add, del)) return std::nullopt;
        if (global) {
          if (!first || last != Item::None)
            return fail("global flags not at the start of the expression", start), std::nullopt;
          verbose = (flags_ & VERBOSE) != 0;
          return Item::None;
        }
        capture = false;
      } else {
        return fail("unknown extension ?" + utf8(text(ch)), ch.at - 1), std::nullopt;
      }
    }
    std::size_t g = 0;
    if (capture) {
      g = groups_++;
      closed_.push_back(false);
      group_w_.emplace_back();
      if (name) {
        if (const auto was = group_named(*name))
          return fail("redefinition of group name " + text_for_message(utf8(*name), true) + " as group " + std::to_string(g) +
                          "; was group " + std::to_string(*was),
                      i_ - name->size() - 1),
                 std::nullopt;
        names_.emplace_back(*name, g);
      }
    }
    const bool inner_verbose = (verbose || (add & VERBOSE) != 0) && (del & VERBOSE) == 0;
    if (!sub(inner_verbose, nested + 1)) return std::nullopt;
    const Width inner = sub_w_;
    auto item = close(start);
    if (item && capture) {
      closed_[g] = true;
      group_w_[g] = inner;
    }
    item_w_ = inner;
    return item;
  }

  // The ")" that ends the group opened at `start`.
  std::optional<Item> close(std::size_t start) {
    if (!match(')')) {
      if (stopped_) return std::nullopt;
      return fail("missing ), unterminated subpattern", start), std::nullopt;
    }
    if (stopped_) return std::nullopt;
    return Item::Other;
  }

  bool check_name(std::u32string_view name) {
    if (is_identifier(name)) return true;
    return fail("bad character in group name " + text_for_message(utf8(name), true), i_ - name.size() - 1);
  }

  // (?(name)yes|no) or (?(number)yes|no), after "(?(".
  std::optional<Item> condition(std::size_t start, bool verbose, std::size_t nested) {
    auto cond = name_until(')', "group name");
    if (!cond) return std::nullopt;
    const std::size_t at = i_ - cond->size() - 1;
    std::size_t g = 0;
    if (is_identifier(*cond)) {
      const auto named = group_named(*cond);
      if (!named) return fail("unknown group name " + text_for_message(utf8(*cond), true), at), std::nullopt;
      g = *named;
    } else {
      const auto digits = python_int(*cond);
      if (!digits) return fail("bad character in group name " + text_for_message(utf8(*cond), true), at), std::nullopt;
      if (*digits == "0") return fail("bad group number", at), std::nullopt;
      if (at_least(*digits, MAX_GROUPS)) return fail("invalid group reference " + *digits, at), std::nullopt;
      bool known = false;
      for (const auto& c : conditions_) known = known || c.first == *digits;
      if (!known) conditions_.emplace_back(*digits, at);
      g = small_number(*digits);
    }
    if (!check_in_look_behind(g)) return std::nullopt;
    if (!sequence(verbose, nested + 1, false)) return std::nullopt;
    // Without a "no" branch the condition may match nothing.
    Width w{0, seq_w_.hi};
    if (match('|')) {
      const Width yes = seq_w_;
      if (stopped_ || !sequence(verbose, nested + 1, false)) return std::nullopt;
      if (next_is('|')) return fail("conditional backref with more than two branches", i_), std::nullopt;
      w = Width{std::min(yes.lo, seq_w_.lo), std::max(yes.hi, seq_w_.hi)};
    }
    if (stopped_) return std::nullopt;
    auto item = close(start);
    item_w_ = w;
    return item;
  }

  // The inline flags after "(?", from the token `ch` on: global (followed by ")") or scoped
  // (ending in ":"), with the flags they add and remove.
  bool inline_flags(Tok ch, bool& global, unsigned& add, unsigned& del) {
    const auto wrong = [this](Tok t, const char* otherwise) {
      return fail(t.len == 1 && is_alpha(p_[t.at]) ? "unknown flag" : otherwise, i_ - t.len);
    };
    Tok c = ch;
    if (!is(c, '-')) {
      for (;;) {
        const unsigned bit = flag_bit(single(c));
        if (single(c) == 'L') return fail("bad inline flags: cannot use 'L' flag with a str pattern", i_);
        add |= bit;
        if ((bit & TYPE_FLAGS) != 0 && (add & TYPE_FLAGS) != bit)
          return fail("bad inline flags: flags 'a', 'u' and 'L' are incompatible", i_);
        c = get();
        if (stopped_) return false;
        if (c.len == 0) return fail("missing -, : or )", i_);
        if (is(c, ')') || is(c, '-') || is(c, ':')) break;
        if (flag_bit(single(c)) == 0) return wrong(c, "missing -, : or )");
      }
    }
    if (is(c, ')')) {
      flags_ |= add;
      global = true;
      return true;
    }
    if ((add & GLOBAL_FLAGS) != 0) return fail("bad inline flags: cannot turn on global flag", i_ - 1);
    if (is(c, '-')) {
      c = get();
      if (stopped_) return false;
      if (c.len == 0) return fail("missing flag", i_);
      if (flag_bit(single(c)) == 0) return wrong(c, "missing flag");
      for (;;) {
        const unsigned bit = flag_bit(single(c));
        if ((bit & TYPE_FLAGS) != 0) return fail("bad inline flags: cannot turn off flags 'a', 'u' and 'L'", i_);
        del |= bit;
        c = get();
        if (stopped_) return false;
        if (c.len == 0) return fail("missing :", i_);
        if (is(c, ':')) break;
        if (flag_bit(single(c)) == 0) return wrong(c, "missing :");
      }
    }
    if ((del & GLOBAL_FLAGS) != 0) return fail("bad inline flags: cannot turn off global flag", i_ - 1);
    if ((add & del) != 0) return fail("bad inline flags: flag turned on and off", i_ - 1);
    return true;
  }

  // Up to n hex or octal digits after an escape.
  std::u32string digits_after(std::size_t n, bool (*accept)(char32_t)) {
    std::u32string d;
    while (d.size() < n && accept(single(peek()))) d.push_back(p_[get().at]);
    return d;
  }

  static char32_t digits_value(std::u32string_view d, unsigned base) {
    char32_t v = 0;
    for (char32_t c : d) v = v * base + static_cast<char32_t>(is_digit(c) ? c - '0' : (c | 0x20) - 'a' + 10);
    return v;
  }

  // \x, \u, \U and \N, in a set or outside one: the character they stand for.
  std::optional<Member> code_escape(Tok t) {
    const char32_t e = p_[t.at + 1];
    if (e == 'N') {
      if (!match('{')) return stopped_ ? std::nullopt : (fail("missing {", i_), std::nullopt);
      if (stopped_) return std::nullopt;
      auto name = name_until('}', "character name");
      if (!name) return std::nullopt;
      if (const auto code = named_character(*name)) return Member{true, *code};
      return fail("undefined character name " + text_for_message(utf8(*name), true), t.at), std::nullopt;
    }
    const std::size_t want = e == 'x' ? 2 : e == 'u' ? 4 : 8;
    const std::u32string d = digits_after(want, is_hex);
    if (stopped_) return std::nullopt;
    const std::string shown = "\\" + utf8(std::u32string(1, e) + d);
    if (d.size() != want) return fail("incomplete escape " + shown, t.at), std::nullopt;
    // An escape beyond the last code point is refused.
    if (digits_value(d, 16) > 0x10FFFF) return fail("bad escape " + shown, t.at), std::nullopt;
    return Member{true, digits_value(d, 16)};
  }

  // A backslash and a character in a set.
  std::optional<Member> set_escape(Tok t) {
    const char32_t e = p_[t.at + 1];
    switch (e) {
      case 'a': return Member{true, 7};
      case 'b': return Member{true, 8};
      case 'f': return Member{true, 12};
      case 'n': return Member{true, 10};
      case 'r': return Member{true, 13};
      case 't': return Member{true, 9};
      case 'v': return Member{true, 11};
      case '\\': return Member{true, '\\'};
      case 'd':
      case 'D':
      case 's':
      case 'S':
      case 'w':
      case 'W': return Member{false, 0};
      case 'x':
      case 'u':
      case 'U':
      case 'N': return code_escape(t);
      default: break;
    }
    if (is_octal(e)) {
      const std::u32string d = std::u32string(1, e) + digits_after(2, is_octal);
      if (stopped_) return std::nullopt;
      const char32_t v = digits_value(d, 8);
      if (v > 0377) return fail("octal escape value \\" + utf8(d) + " outside of range 0-0o377", t.at), std::nullopt;
      return Member{true, v};
    }
    if (is_digit(e) || is_ascii_letter(e)) return fail("bad escape \\" + utf8(std::u32string(1, e)), t.at), std::nullopt;
    return Member{true, e};
  }

  // A backslash and a character outside a set.
  std::optional<Item> escape(Tok t) {
    const char32_t e = p_[t.at + 1];
    item_w_ = Width{1, 1};
    switch (e) {
      case 'A':
      case 'b':
      case 'B':
      case 'Z': item_w_ = Width{}; return Item::At;
      case 'd':
      case 'D':
      case 's':
      case 'S':
      case 'w':
      case 'W':
      case 'a':
      case 'f':
      case 'n':
      case 'r':
      case 't':
      case 'v':
      case '\\': return Item::Other;
      case 'x':
      case 'u':
      case 'U':
      case 'N': return code_escape(t) ? std::optional<Item>(Item::Other) : std::nullopt;
      case '0':
        digits_after(2, is_octal);
        return stopped_ ? std::nullopt : std::optional<Item>(Item::Other);
      default: break;
    }
    if (is_digit(e)) {
      // Three octal digits are a character; one or two digits a group reference.
      std::u32string d(1, e);
      if (is_digit(single(peek()))) {
        d.push_back(p_[get().at]);
        if (is_octal(d[0]) && is_octal(d[1]) && is_octal(single(peek()))) {
          d.push_back(p_[get().at]);
          if (stopped_) return std::nullopt;
          if (digits_value(d, 8) > 0377)
            return fail("octal escape value \\" + utf8(d) + " outside of range 0-0o377", t.at), std::nullopt;
          return Item::Other;
        }
      }
      if (stopped_) return std::nullopt;
      const std::size_t g = digits_value(d, 10);
      if (g >= groups_) return fail("invalid group reference " + std::to_string(g), t.at + 1), std::nullopt;
      if (!closed_[g]) return fail("cannot refer to an open group", t.at), std::nullopt;
      if (!check_in_look_behind(g)) return std::nullopt;
      item_w_ = group_w_[g];
      return Item::Other;
    }
    if (is_ascii_letter(e)) return fail("bad escape \\" + utf8(std::u32string(1, e)), t.at), std::nullopt;
    return Item::Other;
  }

  // A set, after its "[" at `open`.
  bool set(Tok open) {
    match('^');
    bool any = false;
    for (;; any = true) {
      const Tok t = get();
      if (stopped_) return false;
      if (t.len == 0) return fail("unterminated character set", open.at);
      if (is(t, ']') && any) return true;
      std::optional<Member> a = t.len == 2 ? set_escape(t) : std::optional<Member>(Member{true, p_[t.at]});
      if (!a) return false;
      if (!match('-')) {
        if (stopped_) return false;
        continue;
      }
      if (stopped_) return false;
      const Tok u = get();
      if (stopped_) return false;
      if (u.len == 0) return fail("unterminated character set", open.at);
      if (is(u, ']')) return true;  // the "-" is a member
      std::optional<Member> b = u.len == 2 ? set_escape(u) : std::optional<Member>(Member{true, p_[u.at]});
      if (!b) return false;
      if (!a->single || !b->single || b->code < a->code)
        return fail("bad character range " + utf8(text(t)) + "-" + utf8(text(u)), i_ - (t.len + 1 + u.len));
    }
  }

  std::u32string p_;
  std::size_t i_ = 0;
  std::size_t end_ = 0;  // where the tokens end: the size, or the index of a lone last backslash
  bool stopped_ = false;
  std::optional<std::string> message_;
  std::optional<std::size_t> position_;
  // Widths: of the item, the sequence and the alternatives parsed last, of each closed group.
  Width item_w_, seq_w_, sub_w_;
  std::vector<Width> group_w_{Width{}};  // by group number
  bool look_behind_varies_ = false;
  std::size_t depth_ = 0;
  unsigned flags_ = 0;                                          // the global inline flags so far
  std::size_t groups_ = 1;                                      // group 0 and the groups opened
  std::vector<bool> closed_{true};                              // by group number
  std::vector<std::pair<std::u32string, std::size_t>> names_;  // (name, group) opened so far
  std::vector<std::pair<std::string, std::size_t>> conditions_;  // numbered conditions: digits, where
  std::optional<std::size_t> look_behind_groups_;  // inside a look-behind: the groups before it
};

// Python's text of an error at a position: "at position {}", and the line and column when the
// pattern has more than one line.
std::string python_error_text(const std::string& message, std::u32string_view p, std::optional<std::size_t> at) {
  if (!at) return "re.error: " + message;
  const std::size_t pos = *at;
  std::string out = "re.error: " + message + " at position " + std::to_string(pos);
  if (p.find(U'\n') == std::u32string_view::npos) return out;
  std::size_t line = 1, last_newline = std::u32string_view::npos;
  for (std::size_t k = 0; k < pos && k < p.size(); ++k) {
    if (p[k] == '\n') {
      ++line;
      last_newline = k;
    }
  }
  const std::size_t column = last_newline == std::u32string_view::npos ? pos + 1 : pos - last_newline;
  return out + " (line " + std::to_string(line) + ", column " + std::to_string(column) + ")";
}

bool valid_utf8(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    const std::size_t at = i;
    if (utf8_next(s, i) == U'\uFFFD' && i - at != 3) return false;
  }
  return true;
}

}  // namespace

std::optional<char32_t> re_named_character(std::string_view name) {
  const std::string n(name);
  if (n.find('\0') != std::string::npos) return std::nullopt;
  for (UCharNameChoice choice : {U_UNICODE_CHAR_NAME, U_CHAR_NAME_ALIAS}) {
    UErrorCode status = U_ZERO_ERROR;
    const UChar32 c = u_charFromName(choice, n.c_str(), &status);
    if (U_SUCCESS(status) && c >= 0) return static_cast<char32_t>(c);
  }
  return std::nullopt;
}

std::optional<std::string> re_condition_number(std::string_view text) {
  const std::vector<char32_t> chars = str_to_chars(text);
  const std::u32string t(chars.begin(), chars.end());
  if (is_identifier(t)) return std::nullopt;
  return python_int(t);
}

std::optional<PyErr> re_python_syntax_error(std::string_view source) {
  // A source that is not UTF-8 is the engine's refusal.
  if (!valid_utf8(source)) return std::nullopt;
  std::vector<char32_t> chars = str_to_chars(source);
  std::u32string p(chars.begin(), chars.end());
  auto found = SyntaxScan(p).run();
  if (!found) return std::nullopt;
  return py_err(PyErrKind::Other, python_error_text(found->first, p, found->second));
}
