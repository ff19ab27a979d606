// Results too large to build, and pattern calls too long to run, fail with an error value.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "cpu_clock.h"
#include "py/arith.h"
#include "py/format.h"
#include "py/methods.h"
#include "py/re.h"
#include "py/repr.h"
#include "py/value.h"

namespace {

constexpr std::int64_t L = static_cast<std::int64_t>(SEQ_MAX_BYTES);
constexpr std::int64_t LIST_MAX = static_cast<std::int64_t>(SEQ_MAX_BYTES / sizeof(Value));

Value s(std::string t) { return value_new_str(t); }
Value i(std::int64_t n) { return value_int(n); }
Value method(const Value& receiver, const char* name, std::vector<Value> args) {
  PyResult r = call_method(receiver, name, args);
  return r.ok() ? r.value() : s("!" + error_kind_debug(r.error()));
}
Value result(PyResult r) { return r.ok() ? r.value() : s("!" + error_kind_debug(r.error())); }

// The size of a result (bytes of a text, elements of a list), or the diagnostic form of its error.
std::string size_or_error(const Value& v) {
  if (v.is(ValueKind::Str)) {
    if (v.str().starts_with("!")) return std::string(v.str().substr(1));
    return std::to_string(v.str().size());
  }
  if (v.is(ValueKind::List)) return std::to_string(v.list().items.size()) + " items";
  return value_repr(v);
}

// Python's own kinds for these results (CPython 3.11 on this machine): "ab".ljust(2**40),
// "7".zfill(4000000000), "a" * 2**40 and [1] * 2**40 raise MemoryError; "ab" * 2**62 raises
// OverflowError ("repeated string is too long"), the one size Python checks before allocating.
TEST(SizeLimits, ResultsAtTheLimitAreBuiltAndOnePastItFail) {
  const std::string memory = "Other(\"MemoryError\")";
  const std::string half(static_cast<std::size_t>(L / 2), 'a');
  const Value pair = value_new_list({i(1), i(2)});
  struct Case {
    const char* what;
    std::function<Value()> at_limit, past_limit;
    std::string at, past;
  } cases[] = {
      {"ljust", [] { return method(s("ab"), "ljust", {i(L)}); }, [] { return method(s("ab"), "ljust", {i(L + 1)}); },
       std::to_string(L), memory},
      {"rjust", [] { return method(s("ab"), "rjust", {i(L)}); }, [] { return method(s("ab"), "rjust", {i(L + 1)}); },
       std::to_string(L), memory},
      {"center", [] { return method(s("ab"), "center", {i(L)}); }, [] { return method(s("ab"), "center", {i(L + 1)}); },
       std::to_string(L), memory},
      // A two-byte fill character: the limit counts bytes, the width characters.
      {"ljust é", [] { return method(s("ab"), "ljust", {i(L / 2 + 1), s("é")}); },
       [] { return method(s("ab"), "ljust", {i(L / 2 + 2), s("é")}); }, std::to_string(L), memory},
      {"zfill", [] { return method(s("-7"), "zfill", {i(L)}); }, [] { return method(s("-7"), "zfill", {i(L + 1)}); },
       std::to_string(L), memory},
      {"str * n", [] { return result(value_mul(s("ab"), i(L / 2))); }, [] { return result(value_mul(i(L / 2 + 1), s("ab"))); },
       std::to_string(L), memory},
      {"list * n", [&] { return result(value_mul(pair, i(LIST_MAX / 2))); },
       [&] { return result(value_mul(pair, i(LIST_MAX / 2 + 1))); }, std::to_string(LIST_MAX / 2 * 2) + " items", memory},
      {"str + str", [&] { return result(value_add(s(half), s(half))); }, [&] { return result(value_add(s(half), s(half + "b"))); },
       std::to_string(L), memory},
      {"join", [&] { return method(s(""), "join", {value_new_list({s(half), s(half)})}); },
       [&] { return method(s(","), "join", {value_new_list({s(half), s(half)})}); }, std::to_string(L), memory},
      // "ab".replace("", x) puts x at three places.
      {"replace", [] { return method(s("ab"), "replace", {s(""), s(std::string((L - 2) / 3, 'x'))}); },
       [] { return method(s("ab"), "replace", {s(""), s(std::string((L - 2) / 3 + 1, 'x'))}); },
       std::to_string(2 + (L - 2) / 3 * 3), memory},
      {"translate", [&] { return method(s("aa"), "translate", {value_new_dict({{i('a'), s(half)}})}); },
       [&] { return method(s("aaa"), "translate", {value_new_dict({{i('a'), s(half)}})}); }, std::to_string(L), memory},
      // The widest format width; a wider one makes the spec invalid (plain rendering).
      {"format width", [] { return result(builtin_format(i(5), "1048576")); }, [] { return result(builtin_format(i(5), "1048577")); },
       "1048576", "1"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(size_or_error(c.at_limit()), c.at) << c.what;
    EXPECT_EQ(size_or_error(c.past_limit()), c.past) << c.what;
  }
}

TEST(SizeLimits, HugeCountsFailAtOnce) {
  const std::string memory = "Other(\"MemoryError\")";
  std::string many_chars(static_cast<std::size_t>(LIST_MAX) + 1, 'a');
  struct Case {
    const char* what;
    std::function<Value()> call;
    std::string want;
  } cases[] = {
      {"ljust 2**40", [] { return method(s("ab"), "ljust", {i(std::int64_t{1} << 40)}); }, memory},
      {"center 2**63-1", [] { return method(s("ab"), "center", {i(INT64_MAX), s("*")}); }, memory},
      {"zfill 4e9", [] { return method(s("7"), "zfill", {i(4'000'000'000)}); }, memory},
      {"'a' * 2**40", [] { return result(value_mul(s("a"), i(std::int64_t{1} << 40))); }, memory},
      {"'ab' * 2**62", [] { return result(value_mul(s("ab"), i(std::int64_t{1} << 62))); }, "Overflow"},
      {"[1] * 2**62", [] { return result(value_mul(value_new_list({i(1)}), i(std::int64_t{1} << 62))); }, memory},
      {"[1, 2] * 2**62", [] { return result(value_mul(i(std::int64_t{1} << 62), value_new_list({i(1), i(2)}))); }, memory},
      // Splitting or iterating a text makes one value per character.
      {"split ''", [&] { return method(s(many_chars), "split", {s("")}); }, memory},
      {"iterate", [&] { return method(s(","), "join", {s(many_chars)}); }, memory},
      {"extend", [&] { return method(value_new_list({}), "extend", {s(many_chars)}); }, memory},
  };
  for (const Case& c : cases) EXPECT_EQ(size_or_error(c.call()), c.want) << c.what;
}

// The length of a text result, or the diagnostic form of its error.
std::string text_size_or_error(const PyRes<std::string>& r) {
  return r.ok() ? std::to_string(r.value().size()) : error_kind_debug(r.error());
}

// str(), repr() and format(v, "") of containers build one text like any other result. The sizes
// are Python's len(repr(v)): quotes around a text, ", " between items, ": " in a dict; t is a
// text of L - 9 bytes, m one of 1 MiB. A text's repr may be four times its size (\x00 escapes).
TEST(SizeLimits, TextFormsOfContainersAreBounded) {
  const std::string memory = "Other(\"MemoryError\")";
  const Value t = s(std::string(static_cast<std::size_t>(L - 9), 'a'));
  const Value m = s(std::string(std::size_t{1} << 20, 'a'));
  auto list_of_m = [&](std::int64_t n) { return value_new_list(std::vector<Value>(static_cast<std::size_t>(n), m)); };
  const Value returns_16_m = value_new_function([&](std::span<const Value>) -> PyResult { return list_of_m(16); });
  auto sub_by = [](const Value& f) {
    auto p = re_compile("a");
    EXPECT_TRUE(p.ok());
    const std::vector<Value> args = {f, s("a")};
    return result(re_call(*p.value(), "sub", args));
  };
  struct Case {
    const char* what;
    std::function<std::string()> call;
    std::string want;
  } cases[] = {
      {"repr {'k': t}, at the limit", [&] { return text_size_or_error(value_repr_checked(value_new_dict({{s("k"), t}}))); },
       std::to_string(L)},
      {"repr [t, 'ab'], one past it", [&] { return text_size_or_error(value_repr_checked(value_new_list({t, s("ab")}))); },
       memory},
      {"str ('a', t), at the limit", [&] { return text_size_or_error(value_to_str_checked(value_new_tuple({s("a"), t}))); },
       std::to_string(L)},
      {"str ('ab', t), one past it", [&] { return text_size_or_error(value_to_str_checked(value_new_tuple({s("ab"), t}))); },
       memory},
      {"repr of L / 4 escapes", [] { return text_size_or_error(value_repr_checked(s(std::string(L / 4, '\0')))); }, memory},
      {"format [m] * 16", [&] { return size_or_error(result(builtin_format(list_of_m(16), ""))); }, memory},
      {"str [[m] * 8] * 2", [&] { return text_size_or_error(value_to_str_checked(value_new_list({list_of_m(8), list_of_m(8)}))); },
       memory},
      // A million references to one text: refused before the text grows much past the limit.
      {"repr [m] * 2**20", [&] { return text_size_or_error(value_repr_checked(list_of_m(std::int64_t{1} << 20))); }, memory},
      {"re.sub by a function returning [m] * 16", [&] { return size_or_error(sub_by(returns_16_m)); }, memory},
  };
  for (const Case& c : cases) EXPECT_EQ(c.call(), c.want) << c.what;
}

TEST(SizeLimits, PatternResultsAreBounded) {
  const std::string memory = "Other(\"MemoryError\")";
  auto call = [](const char* pattern, const char* name, std::vector<Value> args) {
    auto p = re_compile(pattern);
    EXPECT_TRUE(p.ok()) << pattern;
    return result(re_call(*p.value(), name, args));
  };
  // One match replaced by a template of L or L + 1 bytes (the rest of the subject added).
  EXPECT_EQ(size_or_error(call("a", "sub", {s(std::string(L - 1, 'x')), s("ab")})), std::to_string(L));
  EXPECT_EQ(size_or_error(call("a", "sub", {s(std::string(L, 'x')), s("ab")})), memory);
  // 99 groups: each listed match holds 100 spans, so 30,000 matches do not fit.
  std::string groups;
  for (int k = 0; k < 99; ++k) groups += "()";
  EXPECT_EQ(size_or_error(call(groups.c_str(), "findall", {s(std::string(3000, 'a'))})), "3001 items");
  EXPECT_EQ(size_or_error(call(groups.c_str(), "findall", {s(std::string(30000, 'a'))})), memory);
  EXPECT_EQ(size_or_error(call(groups.c_str(), "findall", {s(std::string(30000, 'a')), i(1)})), memory);
  EXPECT_EQ(size_or_error(call(groups.c_str(), "split", {s(std::string(30000, 'a'))})), memory);
}

// Runs of 19 "a" and a "c": at each start the optional group backtracks through about 2^19 ways
// (some 3 million of the interpreter's steps) and then matches empty, so every run stays below the
// limit of one run while a whole findall would take seconds.
std::string backtracking_subject(std::size_t chars) {
  std::string out;
  while (out.size() < chars) out += std::string(19, 'a') + "c";
  out.resize(chars);
  return out;
}

TEST(PatternBudget, OneBudgetForAllRunsOfACall) {
  auto p = re_compile("(?:(a|a)*b)?");
  ASSERT_TRUE(p.ok());
  for (std::size_t chars : {460u, 10'000u}) {
    Value subject = s(backtracking_subject(chars));
    struct Call {
      const char* name;
      std::vector<Value> args;
    } calls[] = {
        {"findall", {subject}},
        {"findall", {subject, i(1)}},
        {"split", {subject}},
        {"sub", {s("-"), subject}},
    };
    for (const Call& c : calls) {
      // Processor time: the shared budget ends the call in about a tenth of a second of work.
      const double t0 = cpu_clock::this_thread();
      PyResult r = re_call(*p.value(), c.name, c.args);
      const double secs = cpu_clock::this_thread() - t0;
      ASSERT_FALSE(r.ok()) << c.name << " over " << chars;
      EXPECT_EQ(error_kind_debug(r.error()), "Other(\"re.error: match limit exceeded\")") << c.name;
      EXPECT_LT(secs, 2.0) << c.name << " over " << chars;
    }
  }
  // One run over the same subject is within its limit, and the next call starts with a full
  // budget: many cheap matches over a long subject are all listed.
  Value subject = s(backtracking_subject(10'000));
  EXPECT_EQ(value_repr(result(re_call(*p.value(), "search", std::vector<Value>{subject}))),
            "<re.Match object; span=(0, 0), match=''>");
  auto dot = re_compile(".");
  ASSERT_TRUE(dot.ok());
  EXPECT_EQ(size_or_error(result(re_call(*dot.value(), "findall", std::vector<Value>{s(std::string(200'000, 'x'))}))),
            "200000 items");
}

}  // namespace
