// The numbers of a question read whole before any reading: digits grouped by commas or
// apostrophes, exponent forms with a unit glued to them, a sign after a name ("UTC-5"), and the
// forms that are no one value (digits grouped by blanks, a power of ten written out, a range, a
// mark between digits, a point that may group thousands) made one doubtful token each; a date
// written in digits ("21.06.2024", "2024-06-21", "21/06") is one token of no number. The
// readings place the values; they only see the tokens and their NumberForms.
#include <unicode/uchar.h>

#include <algorithm>
#include <cmath>

#include "ask/accounting.h"
#include "ask/lists.h"
#include "ask/reading.h"
#include "num.h"
#include "text.h"
#include "units.h"

namespace ask {

namespace {

// A whole number of one to three digits with its sign, the first part of a number with digit
// groups; exactly three digits, the last part possibly with a fraction, the later ones.
bool leading_group(std::string_view s) {
  if (!s.empty() && (s[0] == '+' || s[0] == '-')) s.remove_prefix(1);
  return s.size() >= 1 && s.size() <= 3 && all_ascii_digits(s);
}
bool later_group(std::string_view s, bool last) {
  if (s.size() == 3) return all_ascii_digits(s);
  return last && s.size() >= 5 && s[3] == '.' && all_ascii_digits(s.substr(0, 3)) && all_ascii_digits(s.substr(4));
}

// Whether the token is one character glued to a number that no number holds: not ASCII, no
// letter and no digit (white space makes no token): a combining or enclosing mark, U+2800, a
// symbol or punctuation mark the character map leaves as it is ("4\u030115", "4\u280015").
bool foreign_in_number(const AskToken& t) {
  // A sign of an expression between two numbers ("4*15 V", "4/15 V") makes no one value either.
  if (t.kind == AskTokenKind::Symbol && (t.text == "*" || t.text == "/")) return true;
  if (t.kind != AskTokenKind::Symbol || t.text.size() < 2) return false;
  std::size_t k = 0;
  const char32_t c = utf8_next(t.text, k);
  return k == t.text.size() && !ask_is_letter(c) && u_charType(static_cast<UChar32>(c)) != U_DECIMAL_DIGIT_NUMBER;
}

// Whether a number's text may be written with a point that groups thousands: one to three digits
// with no leading "0", with or without a sign, a point and three digits ending in "00" ("5.000",
// "1.500", "-12.000"); "1.225" and "0.500" are decimals whatever the point.
bool point_may_group_thousands(std::string_view s) {
  if (!s.empty() && (s[0] == '+' || s[0] == '-')) s.remove_prefix(1);
  const std::size_t point = s.find('.');
  if (point == std::string_view::npos || point < 1 || point > 3 || s[0] == '0' || s.size() != point + 4) return false;
  return all_ascii_digits(s.substr(0, point)) && all_ascii_digits(s.substr(point + 1)) && s.ends_with("00");
}

// Whether a number's text has a point followed by other than three digits ("0.8", "12.5",
// "1.2345", "2.5e3"): a decimal point whatever the convention.
bool point_before_other_than_three_digits(std::string_view s) {
  const std::size_t point = s.find('.');
  if (point == std::string_view::npos) return false;
  std::size_t d = point + 1;
  while (d < s.size() && s[d] >= '0' && s[d] <= '9') ++d;
  return d - point - 1 != 3;
}

AskToken number_token(std::string text, bool space_before) {
  const double v = parse_float_text(text).value_or(std::nan(""));
  std::string lower = str_change_case(text, false);
  return AskToken{std::move(lower), std::move(text), v, space_before, AskTokenKind::Number};
}

bool is_sign(const AskToken& t) { return t.kind == AskTokenKind::Symbol && (t.text == "-" || t.text == "+"); }
bool unsigned_number(const AskToken& t) {
  return t.kind == AskTokenKind::Number && !t.text.empty() && t.text[0] != '-' && t.text[0] != '+';
}

// The decimal digit value of a character of another script than ASCII (general category Nd:
// "\u0666", the full-width and the mathematical digits), or -1 for any other character.
int other_script_digit(char32_t c) {
  if (c < 0x80) return -1;
  const auto u = static_cast<UChar32>(c);
  return u_charType(u) == U_DECIMAL_DIGIT_NUMBER ? u_charDigitValue(u) : -1;
}

// The text with each digit of another script written as its ASCII digit.
std::string with_ascii_digits(std::string_view text) {
  std::string out;
  for (std::size_t b = 0; b < text.size();) {
    const std::size_t at = b;
    const int d = other_script_digit(utf8_next(text, b));
    if (d >= 0) {
      out.push_back(static_cast<char>('0' + d));
    } else {
      out.append(text, at, b - at);
    }
  }
  return out;
}

// Whether the token is one digit of another script: the tokenizer makes each such digit written
// outside a word a symbol of its own.
bool other_script_digit_token(const AskToken& t) {
  if (t.kind != AskTokenKind::Symbol || t.text.empty()) return false;
  std::size_t k = 0;
  const char32_t c = utf8_next(t.text, k);
  return k == t.text.size() && other_script_digit(c) >= 0;
}

// A piece of a number as the tokenizer leaves it where digits of other scripts are written: such
// a digit, an ASCII number or a point.
bool number_piece(const AskToken& t) {
  return other_script_digit_token(t) || t.kind == AskTokenKind::Number || (t.kind == AskTokenKind::Symbol && t.text == ".");
}

// Whether the sign at k stands where a number may be signed, as the tokenizer reads it: at the
// start, after a blank, or right after a bracket, a comma, "=", ":", ";", "<" or ">".
bool sign_may_lead(std::span<const AskToken> t, std::size_t k) {
  if (k == 0 || t[k].space_before) return true;
  const std::string& before = t[k - 1].text;
  return before.size() == 1 && std::string_view("([{,=:;<>").find(before[0]) != std::string_view::npos;
}

// The tokens with each number written in decimal digits of other scripts, or mixing scripts,
// read as the ASCII digits they stand for, as Python's float() reads them (full-width "350 bar"
// is 350 bar, "4\u06615 V" is 415 V, never 5 V): the digits, the ASCII numbers and the
// points glued to them, with a sign before them where a number may be signed, tokenized again
// as the ASCII text; in a bracketed list the digits are written in ASCII ("[3, 6, 9]"), which
// the lists' reader reads. `written` holds of each token the text the question writes where it differs,
// for a number held as written ("\u0666-\u0669 m/s").
std::vector<AskToken> with_digits_of_other_scripts(std::span<const AskToken> t, std::vector<std::string>& written) {
  std::vector<AskToken> out;
  out.reserve(t.size());
  written.clear();
  const std::size_t n = t.size();
  for (std::size_t i = 0; i < n;) {
    if (t[i].kind == AskTokenKind::Group) {
      AskToken g = t[i];
      g.text = with_ascii_digits(t[i].text);
      g.lower = str_change_case(g.text, false);
      written.push_back(g.text == t[i].text ? std::string() : t[i].text);
      out.push_back(std::move(g));
      ++i;
      continue;
    }
    std::size_t j = i;
    bool other = number_piece(t[i]) && other_script_digit_token(t[i]);
    while (number_piece(t[i]) && j + 1 < n && !t[j + 1].space_before && number_piece(t[j + 1]))
      if (other_script_digit_token(t[++j])) other = true;
    if (!other) {
      for (; i <= j; ++i) out.push_back(t[i]), written.emplace_back();
      continue;
    }
    std::size_t first = i;
    if (t[i].kind != AskTokenKind::Number && i > 0 && !t[i].space_before && is_sign(t[i - 1]) && sign_may_lead(t, i - 1)) {
      --first;
      out.pop_back(), written.pop_back();
    }
    std::string typed;
    for (std::size_t k = first; k <= j; ++k) typed += t[k].text;
    const std::vector<char32_t> chars = str_to_chars(typed);
    std::size_t at = 0;
    for (AskToken& a : tokenize(with_ascii_digits(typed))) {
      const std::size_t count = utf8_char_count(a.text);
      std::string as_typed = chars_to_string(std::span<const char32_t>(chars.data() + at, count));
      at += count;
      if (at == count) a.space_before = t[first].space_before;
      written.push_back(as_typed == a.text ? std::string() : std::move(as_typed));
      out.push_back(std::move(a));
    }
    i = j + 1;
  }
  return out;
}

// The tokens with a sign written against a number right after a name made the number's sign
// ("UTC-5": "UTC", "-5"; "UTC+5.5"), as the tokenizer does after "=": the name is a word of its
// own written in capitals that is no unit, the sign and the number follow it without blanks. A
// word in small letters joined to a number by a hyphen qualifies it ("sub-415 V", "near-400 V"):
// its hyphen is no sign. "!" written against "=" is one mark, "!=", that compares (no sentence
// ends there).
// `written` (the texts as written, see with_digits_of_other_scripts) is kept in step.
std::vector<AskToken> with_signs_after_names(std::span<const AskToken> t, std::vector<std::string>& written) {
  std::vector<AskToken> out;
  std::vector<std::string> kept;
  out.reserve(t.size());
  for (std::size_t i = 0; i < t.size(); ++i) {
    const AskToken& a = t[i];
    if (a.kind == AskTokenKind::Symbol && a.text == "!" && i + 1 < t.size() && t[i + 1].text == "=" && !t[i + 1].space_before) {
      out.push_back(AskToken{"!=", "!=", std::nan(""), a.space_before, AskTokenKind::Symbol});
      kept.emplace_back();
      ++i;
      continue;
    }
    if (i > 0 && i + 1 < t.size() && is_sign(a) && !a.space_before && unsigned_number(t[i + 1]) &&
        !t[i + 1].space_before && !t[i + 1].text.starts_with(".")) {
      const AskToken& name = t[i - 1];
      const bool word = name.kind == AskTokenKind::Word && (name.space_before || i == 1) && !name.text.empty() &&
                        std::all_of(name.text.begin(), name.text.end(), [](char c) { return c >= 'A' && c <= 'Z'; }) &&
                        !units_parse(name.text).ok();
      if (word) {
        out.push_back(number_token(a.text + t[i + 1].text, false));
        kept.push_back(written[i + 1].empty() ? std::string() : a.text + written[i + 1]);
        ++i;
        continue;
      }
    }
    out.push_back(a);
    kept.push_back(written[i]);
  }
  written = std::move(kept);
  return out;
}

// The last token of a power of ten written out after the number at i ("x10^-9", "* 10^3", "x 10^6"),
// and its exponent as a text with its sign; none when none is written there.
std::optional<std::pair<std::size_t, std::string>> written_power_of_ten(std::span<const AskToken> t, std::size_t i) {
  const std::size_t n = t.size();
  std::size_t j = i + 1;  // the "10"
  if (j < n && t[j].kind == AskTokenKind::Word && t[j].lower == "x10" && !t[j].space_before) {
  } else if (j + 1 < n && ((t[j].kind == AskTokenKind::Symbol && t[j].text == "*") || (t[j].kind == AskTokenKind::Word && t[j].lower == "x")) &&
             t[j + 1].kind == AskTokenKind::Number && t[j + 1].text == "10") {
    ++j;
  } else {
    return std::nullopt;
  }
  std::size_t k = j + 1;  // the "^"
  if (k >= n || t[k].text != "^" || t[k].space_before) return std::nullopt;
  std::string sign;
  if (k + 1 < n && is_sign(t[k + 1]) && !t[k + 1].space_before) sign = t[++k].text;
  if (k + 1 >= n || t[k + 1].kind != AskTokenKind::Number || t[k + 1].space_before) return std::nullopt;
  std::string digits = t[k + 1].text;
  if (sign.empty() && (digits[0] == '-' || digits[0] == '+')) sign = digits.substr(0, 1), digits.erase(0, 1);
  if (!all_ascii_digits(digits)) return std::nullopt;
  return std::pair(k + 1, sign + digits);
}

// The last token of the digits grouped by blanks that the number at i begins ("2 000", "1 500
// 000", "2 000.5"), or none: one to three digits, then groups of exactly three, the last possibly
// with a fraction.
std::optional<std::size_t> blank_digit_groups(std::span<const AskToken> t, std::size_t i) {
  if (!leading_group(t[i].text)) return std::nullopt;
  std::size_t j = i;
  while (j + 1 < t.size() && t[j + 1].kind == AskTokenKind::Number && t[j + 1].space_before &&
         unsigned_number(t[j + 1]) && later_group(t[j + 1].text, true)) {
    ++j;
    if (t[j].text.size() != 3) break;  // a fraction ends the number
  }
  if (j == i) return std::nullopt;
  return j;
}

// Two numbers with only a blank between them before one unit ("4 15 V": a blank pasted into
// "415 V", or two values run together): the second, when the number at i begins them; none else.
std::optional<std::size_t> numbers_before_one_unit(std::span<const AskToken> t, std::size_t i) {
  const std::size_t n = t.size();
  if (i + 1 >= n || t[i + 1].kind != AskTokenKind::Number || !t[i + 1].space_before || !unsigned_number(t[i + 1]))
    return std::nullopt;
  if (i + 2 < n && t[i + 2].text == "^") return std::nullopt;
  if (!read_unit_after(t, n, i + 1)) return std::nullopt;
  return i + 1;
}

// The last token of a range that the number at i begins: "18 to 22", "6-9 m/s", "0.8-0.9", "6 - 9
// m/s", "18 degC to 22 degC" (both ends in units of one kind, not after "from": a change from one
// to the other), and "between 18 and 22" (with or without units); none for any other text.
std::optional<std::size_t> range_end(std::span<const AskToken> t, std::size_t i) {
  const std::size_t n = t.size();
  const bool between = i > 0 && is_word(t[i - 1], "between");
  const std::optional<UnitReading> first_unit = read_unit_after(t, n, i);
  std::size_t j = i + (first_unit ? first_unit->tokens : 0) + 1;  // the word or sign between the ends
  if (j + 1 >= n || t[j + 1].kind != AskTokenKind::Number) return std::nullopt;
  if (between) {
    if (!is_word(t[j], "and")) return std::nullopt;
  } else if (is_word(t[j], "to")) {
    if (first_unit && i > 0 && is_word(t[i - 1], "from")) return std::nullopt;
  } else if (first_unit || !is_sign(t[j]) || !unsigned_number(t[j + 1]) || t[j].space_before != t[j + 1].space_before) {
    return std::nullopt;
  }
  const std::optional<UnitReading> second_unit = read_unit_after(t, n, j + 1);
  if (first_unit && (!second_unit || !dims_equal(second_unit->unit.exponents, first_unit->unit.exponents)))
    return std::nullopt;
  // Two numbers with a sign between them alone in brackets that an operation works on are a
  // difference or a sum, no range: "(1-0.3)*40 A".
  const auto operation_at = [&](std::size_t k) { return k < n && (t[k].text == "*" || t[k].text == "/" || is_word(t[k], "x")); };
  if (is_sign(t[j]) && i > 0 && t[i - 1].text == "(" && j + 2 < n && t[j + 2].text == ")" &&
      (operation_at(j + 3) || (i > 1 && operation_at(i - 2))))
    return std::nullopt;
  // Whole numbers joined by "-" with no unit after them name a pair ("1-2 0.15": the line from bus
  // 1 to bus 2), not a range; a duration word after them is their unit ("3-4 days").
  const bool duration = j + 2 < n && t[j + 2].kind == AskTokenKind::Word && duration_unit(t[j + 2].lower);
  if (is_sign(t[j]) && !second_unit && !duration && all_ascii_digits(t[i].text) && all_ascii_digits(t[j + 1].text))
    return std::nullopt;
  return j + 1;
}

// A day and a month (and a year) as numbers: a day from 1 to 31, a month from 1 to 12, a year of
// four digits or two (`short_year`). Each is one or two digits but the year.
bool day_of_month(std::string_view d) { return d.size() <= 2 && std::stoi(std::string(d)) >= 1 && std::stoi(std::string(d)) <= 31; }
bool month_number(std::string_view m) { return m.size() <= 2 && std::stoi(std::string(m)) >= 1 && std::stoi(std::string(m)) <= 12; }
bool year_number(std::string_view y, bool short_year) { return y.size() == 4 || (short_year && y.size() == 2); }

// Whether a text of digits and one mark between them is a date: "21.06.2024", "1.7.24",
// "2024.06.21" (points); "21/06/2024", "06/21/2024", "2024/06/21" (slashes); "2024-06-21",
// "21-06-2024", "06-21-2024" (hyphens, with a year of four digits); and a day and a month alone
// written with a slash where no fraction is ("21/06", "06/21", "6/21": a digit "0" before one of
// them, or one above 12; "3/4" and "6/10" are fractions) or with a hyphen, two digits each and one
// with its "0" ("21-06"; "1-2" and "3-14" name pairs); a month and a year with a slash or a hyphen
// ("06/2024", "2024-06").
bool digit_date_text(std::string_view text) {
  char mark = 0;
  for (char c : text)
    if (c == '.' || c == '/' || c == '-') {
      if (mark != 0 && c != mark) return false;
      mark = c;
    }
  if (mark == 0) return false;
  const std::vector<std::string_view> parts = split_all(text, mark);
  for (std::string_view p : parts)
    if (p.empty() || !all_ascii_digits(p)) return false;
  if (parts.size() == 3) {
    const std::string_view a = parts[0], b = parts[1], c = parts[2];
    const bool year_first = a.size() == 4 && month_number(b) && day_of_month(c);
    const bool short_year = mark != '-';
    const bool day_first = day_of_month(a) && month_number(b) && year_number(c, short_year);
    const bool month_first = mark != '.' && month_number(a) && day_of_month(b) && year_number(c, short_year);
    return year_first || day_first || month_first;
  }
  if (parts.size() != 2 || mark == '.') return false;
  const std::string_view a = parts[0], b = parts[1];
  // A month and a year ("06/2024", "6/2024", "2024-06", "06-2024").
  const auto month_of_year = [&](std::string_view m, std::string_view y) {
    return y.size() == 4 && month_number(m) && (mark == '/' || m.size() == 2);
  };
  if (month_of_year(a, b) || month_of_year(b, a)) return true;
  if (!((day_of_month(a) && month_number(b)) || (month_number(a) && day_of_month(b)))) return false;
  // With a hyphen, numbers joined name a pair ("1-2": the line from bus 1 to bus 2) but for a day
  // and a month of two digits each, one with its "0" ("21-06").
  if (mark == '-') return a.size() == 2 && b.size() == 2 && (a[0] == '0' || b[0] == '0');
  const auto above_12 = [](std::string_view x) { return std::stoi(std::string(x)) > 12; };
  return a[0] == '0' || b[0] == '0' || above_12(a) || above_12(b);
}

// The words before a day and a month written with a point after them that say a date follows
// ("on 21.06.").
constexpr std::string_view kDateWords[] = {"on", "date", "dated", "until", "till", "since"};

// A date written in digits that the number at i begins, without blanks: "21.06.2024", "2024-06-21",
// "21/06/2024", "21/06" (digit_date_text); a day and a month with a point between them after a word
// that says a date follows ("on 21.06"); and with a point after each ("21.06.") where such a word
// stands before them ("on 21.06.") or the sentence goes on after them
// ("21.06. at noon"), or it follows another date and "to", "and" or "or" (`after_date`: "from
// 01.06. to 30.06."): elsewhere "14.50." is a number at the end of a sentence. The last token of
// the date, and whether the point after it belongs to it (the day and month alone, "21.06.": the
// point stays a token of its own, as it may end the sentence too); none where no date is written.
std::optional<std::pair<std::size_t, bool>> digit_date_at(std::span<const AskToken> t, std::size_t i, bool after_date) {
  const std::size_t n = t.size();
  const auto glued = [&](std::size_t k) { return k < n && !t[k].space_before; };
  const auto digits_and_points = [](const AskToken& a) {
    return a.kind == AskTokenKind::Number && a.text.find_first_not_of("0123456789.") == std::string::npos;
  };
  const auto mark = [](const AskToken& a) { return a.kind == AskTokenKind::Symbol && (a.text == "." || a.text == "/" || a.text == "-"); };
  if (!digits_and_points(t[i]) || t[i].text[0] == '.') return std::nullopt;
  // Not from within a run of numbers and marks ("1.5.21.06").
  if (i > 0 && glued(i) && (t[i - 1].kind == AskTokenKind::Number || mark(t[i - 1]))) return std::nullopt;
  std::size_t j = i;
  std::string text = t[i].text;
  while (glued(j + 1) && (digits_and_points(t[j + 1]) || (mark(t[j + 1]) && glued(j + 2) && digits_and_points(t[j + 2])))) {
    text += t[++j].text;
  }
  // Nothing glued after it but a mark ("21/06/2024A" is no date).
  if (glued(j + 1) && (t[j + 1].kind == AskTokenKind::Word || t[j + 1].kind == AskTokenKind::Number)) return std::nullopt;
  if (digit_date_text(text)) {
    // A day and a month alone are no date where a unit follows them ("21/06 V", "06-09 m/s").
    if (text.find_first_of("./-") == text.find_last_of("./-") && read_unit_after(t, n, j)) return std::nullopt;
    return std::pair(j, false);
  }
  // One number of a day, a point and a month: "21.06." with the point glued after it, or "21.06"
  // with a month of two digits after a word that says a date follows ("on 21.06").
  const std::size_t point = text.find('.');
  if (j != i || point == std::string::npos) return std::nullopt;
  const std::string_view d = std::string_view(text).substr(0, point), m = std::string_view(text).substr(point + 1);
  if (d.empty() || m.empty() || !all_ascii_digits(m) || !day_of_month(d) || !month_number(m)) return std::nullopt;
  // A mark that ends a clause ("on 21.06.?").
  const auto clause_mark = [&](std::size_t k) {
    return t[k].text.size() == 1 && std::string_view("?!,;:)").find(t[k].text[0]) != std::string_view::npos;
  };
  const bool date_word = i > 0 && t[i - 1].kind == AskTokenKind::Word &&
                         std::find(std::begin(kDateWords), std::end(kDateWords), t[i - 1].lower) != std::end(kDateWords);
  if (glued(j + 1) && t[j + 1].text == ".") {
    if (glued(j + 2) && !clause_mark(j + 2)) return std::nullopt;
    const AskToken* next = j + 2 < n ? &t[j + 2] : nullptr;
    const bool goes_on = next != nullptr && ((next->kind == AskTokenKind::Word && next->text[0] >= 'a' && next->text[0] <= 'z') ||
                                             next->kind == AskTokenKind::Number ||
                                             (next->text.size() == 1 && std::string_view(",;:)").find(next->text[0]) != std::string_view::npos));
    if (!date_word && !goes_on && !after_date) return std::nullopt;
    return std::pair(j, true);
  }
  if (date_word && m.size() == 2 && (!glued(j + 1) || clause_mark(j + 1)) && !read_unit_after(t, n, j))
    return std::pair(j, false);
  return std::nullopt;
}

// The tokens of the question as they are read whole, with their forms: a number of several
// tokens pushed as one, with its text as written or its doubt.
struct WholeNumbers {
  std::span<const AskToken> t;
  const std::vector<std::string>& as_written;  // of each token, the text written where it differs
  NumberForms& forms;
  std::vector<AskToken> out;

  bool glued(std::size_t k) const { return k < t.size() && !t[k].space_before; }
  const std::string& typed(std::size_t k) const { return as_written[k].empty() ? t[k].text : as_written[k]; }
  void push(AskToken tok, std::string written, NumberForms::Doubtful doubtful = NumberForms::Doubtful::No) {
    out.push_back(std::move(tok));
    forms.written.push_back(std::move(written));
    forms.doubtful.push_back(doubtful);
  }
  // A number of several tokens that is no one value: one token of the text as written.
  void push_doubtful(std::size_t first, std::size_t last, double value, NumberForms::Doubtful why) {
    std::string text;
    for (std::size_t k = first; k <= last; ++k) text += (k > first && t[k].space_before ? " " : "") + typed(k);
    std::string lower = str_change_case(text, false);
    push(AskToken{std::move(lower), std::move(text), value, t[first].space_before, AskTokenKind::Number}, "", why);
  }
  // A date written in digits (digit_date_at): one symbol token of the text as written, listed
  // among the dates with the point after it where that belongs to it ("21.06.").
  std::vector<bool> in_date;
  void push_date(std::size_t first, std::size_t last, bool point) {
    std::string text;
    for (std::size_t k = first; k <= last; ++k) text += typed(k), in_date[k] = true;
    forms.dates.emplace_back(out.size(), text + (point ? "." : ""));
    std::string lower = str_change_case(text, false);
    push(AskToken{std::move(lower), std::move(text), std::nan(""), t[first].space_before, AskTokenKind::Symbol}, "");
  }
  // A number the reader cannot read, with the unit glued after it: one symbol token, doubted.
  void push_unread(std::string typed, bool space_before) {
    forms.doubts.push_back(text_for_message(typed, false) + " is written in a form this reader does not read");
    push(AskToken{typed, typed, std::nan(""), space_before, AskTokenKind::Symbol}, "");
  }

  // Each form of a number that the number at i begins: the last token it reads, once its tokens
  // are pushed; none (nothing pushed) where the number is not written so.
  std::size_t separated_run(std::size_t i, std::string_view sep) const;
  bool digit_groups(std::size_t i, std::size_t j) const;
  std::pair<std::string, std::string> run_texts(std::size_t i, std::size_t j) const;
  std::optional<std::size_t> comma_groups(std::size_t i);
  std::optional<std::size_t> apostrophe_groups(std::size_t i);
  std::optional<std::size_t> foreign_marks(std::size_t i);
  std::optional<std::size_t> glued_numbers(std::size_t i);
  std::optional<std::size_t> glued_exponent(std::size_t i);
  std::optional<std::size_t> doubtful_forms(std::size_t i);
  void mark_thousands_points();
};

// The last number of a run that starts at the number at i and goes on by `sep` and a number,
// each glued to the one before it ("1,746,000"; "1'500"); i itself where none follows.
std::size_t WholeNumbers::separated_run(std::size_t i, std::string_view sep) const {
  std::size_t j = i;
  while (j + 2 < t.size() && t[j + 1].kind == AskTokenKind::Symbol && t[j + 1].text == sep && glued(j + 1) &&
         t[j + 2].kind == AskTokenKind::Number && glued(j + 2))
    j += 2;
  return j;
}

// Whether the numbers of the run i..j are digit groups of one number: a leading group of one to
// three digits that begins with no "0" ("0,800" groups nothing), and later groups of three, the
// last of which may carry a fraction.
bool WholeNumbers::digit_groups(std::size_t i, std::size_t j) const {
  const std::string& lead = t[i].text;
  bool group = leading_group(lead) && lead[lead.find_first_not_of("+-")] != '0';
  for (std::size_t k = i + 2; k <= j && group; k += 2) group = later_group(t[k].text, k == j);
  return group;
}

// The digits of the run i..j without their separators, and the run as written.
std::pair<std::string, std::string> WholeNumbers::run_texts(std::size_t i, std::size_t j) const {
  std::string digits, written;
  for (std::size_t k = i; k <= j; ++k) {
    written += typed(k);
    if (k % 2 == i % 2) digits += t[k].text;
  }
  return {std::move(digits), std::move(written)};
}

// Numbers joined by commas with no blank on either side: one number when they are digit groups
// ("1,746", "12,500.5"); two that are none ("0,8", "1,74", "0,800": a decimal comma, or two
// values run together) one token of the text as written, doubted, never a number; else a glued
// run left to the lists' reader ("3,5,8").
std::optional<std::size_t> WholeNumbers::comma_groups(std::size_t i) {
  const std::size_t j = separated_run(i, ",");
  if (j == i) return std::nullopt;
  if (digit_groups(i, j)) {
    auto [digits, written] = run_texts(i, j);
    push(number_token(std::move(digits), t[i].space_before), std::move(written));
  } else if (j == i + 2) {
    push_doubtful(i, j, std::nan(""), NumberForms::Doubtful::Form);
  } else {
    forms.glued.emplace_back(out.size(), out.size() + (j - i));
    for (std::size_t k = i; k <= j; ++k) push(t[k], "");
  }
  return j;
}

// Digits grouped by apostrophes ("1'500", "1'500'000", "1'500.5"): one number when the groups
// are those of digits grouped by commas; any other ("1'50", "12'0000") one token of the text as
// written, doubted, never its last group alone.
std::optional<std::size_t> WholeNumbers::apostrophe_groups(std::size_t i) {
  const std::size_t j = separated_run(i, "'");
  if (j == i) return std::nullopt;
  auto [digits, written] = run_texts(i, j);
  if (digit_groups(i, j)) {
    push(number_token(std::move(digits), t[i].space_before), std::move(written));
  } else {
    push_doubtful(i, j, parse_float_text(digits).value_or(std::nan("")), NumberForms::Doubtful::Form);
  }
  return j;
}

// A character between digits that no number holds ("4\u030115 V": a combining mark pasted into
// "415 V"; U+2800): the numbers it joins are one token of the text as written, doubted, never
// the last alone ("15 V").
std::optional<std::size_t> WholeNumbers::foreign_marks(std::size_t i) {
  std::size_t end = i;
  for (;;) {
    std::size_t k = end + 1;
    while (glued(k) && foreign_in_number(t[k])) ++k;
    if (k == end + 1 || !glued(k) || t[k].kind != AskTokenKind::Number) break;
    if (k + 1 < t.size() && t[k].text == "10" && t[k + 1].text == "^") break;  // "3*10^-9": a power of ten
    end = k;
  }
  if (end == i) return std::nullopt;
  std::string digits;
  for (std::size_t k = i; k <= end; ++k)
    if (t[k].kind == AskTokenKind::Number) digits += t[k].text;
  push_doubtful(i, end, parse_float_text(digits).value_or(std::nan("")), NumberForms::Doubtful::Form);
  return end;
}

// A number glued to the next ("1.5.3", "2e-1.5A": "2e-1" and ".5") is no number the reader can
// read; nor is the unit glued after it.
std::optional<std::size_t> WholeNumbers::glued_numbers(std::size_t i) {
  if (!glued(i + 1) || t[i + 1].kind != AskTokenKind::Number) return std::nullopt;
  std::size_t end = i + 1;
  while (glued(end + 1) && t[end + 1].kind == AskTokenKind::Number) ++end;
  if (glued(end + 1) && t[end + 1].kind == AskTokenKind::Word) ++end;
  std::string typed;
  for (std::size_t k = i; k <= end; ++k) typed += this->typed(k);
  push_unread(std::move(typed), t[i].space_before);
  return end;
}

// An exponent form that the tokenizer left apart because a unit is glued to it: "3e8m" is "3"
// and "e8m", "2e-10A" is "2", "e", "-", "10" and "A". An exponent that is no whole number: the
// number and its unit are not read.
std::optional<std::size_t> WholeNumbers::glued_exponent(std::size_t i) {
  const AskToken& a = t[i];
  const bool plain = a.text.find_first_of("eE") == std::string::npos;
  if (!plain || !glued(i + 1) || t[i + 1].kind != AskTokenKind::Word) return std::nullopt;
  const std::string& w = t[i + 1].text;
  if (w.size() >= 2 && (w[0] == 'e' || w[0] == 'E') && w[1] >= '0' && w[1] <= '9') {
    std::size_t d = 1;
    while (d < w.size() && w[d] >= '0' && w[d] <= '9') ++d;
    push(number_token(a.text + w.substr(0, d), a.space_before), a.text + w.substr(0, d));
    if (d < w.size()) {
      std::string rest = w.substr(d);
      std::string lower = str_change_case(rest, false);
      push(AskToken{std::move(lower), std::move(rest), std::nan(""), false, AskTokenKind::Word}, "");
    }
    return i + 1;
  }
  if ((w == "e" || w == "E") && i + 3 < t.size() && (t[i + 2].text == "-" || t[i + 2].text == "+") && glued(i + 2) &&
      t[i + 3].kind == AskTokenKind::Number && glued(i + 3)) {
    const std::string exponent = a.text + w + t[i + 2].text + t[i + 3].text;
    if (all_ascii_digits(t[i + 3].text)) {
      push(number_token(exponent, a.space_before), exponent);
      return i + 3;
    }
    std::size_t end = i + 3;
    std::string typed = this->typed(i) + w + t[i + 2].text + this->typed(i + 3);
    if (glued(end + 1) && t[end + 1].kind == AskTokenKind::Word) typed += t[++end].text;
    push_unread(std::move(typed), a.space_before);
    return end;
  }
  return std::nullopt;
}

// The forms of several tokens that are no one value, each one doubtful token: a power of ten
// written out, a range, digits grouped by blanks, two numbers before one unit.
std::optional<std::size_t> WholeNumbers::doubtful_forms(std::size_t i) {
  const AskToken& a = t[i];
  if (const std::optional<std::pair<std::size_t, std::string>> power = written_power_of_ten(t, i)) {
    const double v = parse_float_text(a.text + "e" + power->second).value_or(std::nan(""));
    push_doubtful(i, power->first, v, NumberForms::Doubtful::Form);
    return power->first;
  }
  if (const std::optional<std::size_t> last = range_end(t, i)) {
    push_doubtful(i, *last, a.value, NumberForms::Doubtful::Range);
    return last;
  }
  if (const std::optional<std::size_t> last = blank_digit_groups(t, i)) {
    std::string digits;
    for (std::size_t k = i; k <= *last; ++k) digits += t[k].text;
    push_doubtful(i, *last, parse_float_text(digits).value_or(std::nan("")), NumberForms::Doubtful::Form);
    return last;
  }
  if (const std::optional<std::size_t> last = numbers_before_one_unit(t, i)) {
    push_doubtful(i, *last, a.value, NumberForms::Doubtful::Form);
    return last;
  }
  // A plus sign written against the end of a number ("50+ A"): the number and more, held with its
  // unit as written.
  if (i + 1 < t.size() && t[i + 1].kind == AskTokenKind::Symbol && t[i + 1].text == "+" && glued(i + 1) &&
      (i + 2 >= t.size() || t[i + 2].space_before)) {
    push_doubtful(i, i + 1, a.value, NumberForms::Doubtful::Form);
    return i + 1;
  }
  return std::nullopt;
}

// A point after one to three digits and before three ending in "00" ("5.000 W", "1.200 A") is a
// decimal point in English and groups thousands where much of the world writes so: the number is
// 5 W, or 5000 W. Another number of the question tells the point a decimal one: a point followed
// by other than three digits ("pf 0.8") or digits grouped by commas ("1,500 kVA"). Else the
// number is doubtful; numbers in lists are left to the lists' reader.
void WholeNumbers::mark_thousands_points() {
  // The points of a date tell nothing.
  bool decimal_point = false;
  for (std::size_t k = 0; k < t.size(); ++k)
    decimal_point = decimal_point || (t[k].kind == AskTokenKind::Number && !in_date[k] && point_before_other_than_three_digits(t[k].text));
  for (std::size_t k = 0; k < out.size(); ++k)
    decimal_point = decimal_point || (out[k].kind == AskTokenKind::Number && forms.written[k].find(',') != std::string::npos);
  if (decimal_point) return;
  std::vector<bool> listed(out.size(), false);
  for (const auto& [first, last] : forms.glued)
    for (std::size_t k = first; k <= last; ++k) listed[k] = true;
  for (std::size_t k = 0; k < out.size(); ++k)
    if (out[k].kind == AskTokenKind::Number && forms.doubtful[k] == NumberForms::Doubtful::No && forms.written[k].empty() &&
        !listed[k] && !(k > 0 && out[k - 1].text == "^") && point_may_group_thousands(out[k].text))
      forms.doubtful[k] = NumberForms::Doubtful::ThousandsPoint;
}

}  // namespace

std::vector<AskToken> read_whole_numbers(std::span<const AskToken> tokens, NumberForms& forms) {
  forms = NumberForms{};
  std::vector<std::string> as_written;
  const std::vector<AskToken> read_digits = with_digits_of_other_scripts(tokens, as_written);
  const std::vector<AskToken> signed_tokens = with_signs_after_names(read_digits, as_written);
  WholeNumbers w{signed_tokens, as_written, forms, {}, std::vector<bool>(signed_tokens.size(), false)};
  const std::span<const AskToken> t = w.t;
  w.out.reserve(t.size());
  for (std::size_t i = 0; i < t.size(); ++i) {
    const AskToken& a = t[i];
    if (a.kind != AskTokenKind::Number || (i > 0 && t[i - 1].text == "^")) {
      w.push(a, "");
      continue;
    }
    // A date right before "to", "and" or "or" and this number: the pushed date, and its point.
    const bool after_date = i > 0 && (is_word(t[i - 1], "to") || is_word(t[i - 1], "and") || is_word(t[i - 1], "or")) &&
                            !forms.dates.empty() &&
                            (forms.dates.back().first + 2 == w.out.size() ||
                             (forms.dates.back().first + 3 == w.out.size() && w.out[w.out.size() - 2].text == "."));
    if (const std::optional<std::pair<std::size_t, bool>> date = digit_date_at(t, i, after_date)) {
      w.push_date(i, date->first, date->second);
      i = date->first;
      continue;
    }
    std::optional<std::size_t> last;
    if ((last = w.comma_groups(i)) || (last = w.apostrophe_groups(i)) || (last = w.foreign_marks(i)) ||
        (last = w.glued_numbers(i)) || (last = w.glued_exponent(i)) || (last = w.doubtful_forms(i))) {
      i = *last;
      continue;
    }
    w.push(a, "");
  }
  w.mark_thousands_points();
  return std::move(w.out);
}

bool writes_thousands_point(std::span<const AskToken> tokens) {
  NumberForms forms;
  read_whole_numbers(tokens, forms);
  return std::find(forms.doubtful.begin(), forms.doubtful.end(), NumberForms::Doubtful::ThousandsPoint) != forms.doubtful.end();
}

}  // namespace ask
