#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "cpu_clock.h"
#include "fixture.h"
#include "py/bignum.h"
#include "py/builtins.h"
#include "py/re.h"
#include "py/repr.h"
#include "py/value.h"

namespace {

Value str(std::string_view s) { return value_new_str(s); }

const CompiledPattern& pat(std::string_view source) {
  auto r = re_compile(source);
  if (!r.ok()) ADD_FAILURE() << source << ": " << error_kind_debug(r.error());
  // The thread's cache keeps the pattern alive.
  return *r.value();
}

// The repr of a result, or the diagnostic form of its error.
std::string outcome(const PyResult& r) { return r.ok() ? value_repr(r.value()) : error_kind_debug(r.error()); }

// Texts compared by the oracle table: a result's repr, or "error" and the message after
// "re.error: ".
std::string table_outcome(const PyResult& r) {
  if (r.ok()) return value_repr(r.value());
  const std::string& m = r.error().message;
  if (r.error().kind != PyErrKind::Other || m.rfind("re.error: ", 0) != 0) return "unexpected " + error_kind_debug(r.error());
  return "error " + m.substr(10);
}

std::string spans_text(const PyResult& r) {
  if (!r.ok()) return "unexpected " + error_kind_debug(r.error());
  if (r.value().is(ValueKind::None)) return "None";
  const MatchRecord& m = value_match(r.value());
  std::string out;
  for (std::size_t g = 0; g < m.spans.size(); ++g) {
    Value key = value_int(static_cast<std::int64_t>(g));
    auto span = match_method(m, "span", std::span<const Value>(&key, 1));
    const auto& t = span.value().tuple().items;
    if (g) out += "|";
    out += std::to_string(t[0].as_int()) + " " + std::to_string(t[1].as_int());
  }
  return out;
}

TEST(Re, AgreesWithTheOracleTable) {
  auto rows = fixture::read("fixtures/re.txt");
  ASSERT_GT(rows.size(), 100u);
  for (const auto& f : rows) {
    ASSERT_EQ(f.size(), 6u);
    const std::string& op = f[0];
    std::string source = fixture::unhex(f[2]), want = fixture::unhex(f[5]);
    Value subject = str(fixture::unhex(f[3]));
    SCOPED_TRACE(op + " [" + f[1] + "] pattern " + str_repr(source) + " subject " + value_repr(subject) + " arg " + f[4]);
    if (op == "syntax") {
      // CPython's refusal word for word, or no refusal of the check where CPython accepts.
      if (want == "ok") {
        EXPECT_FALSE(re_python_syntax_error(source).has_value()) << re_python_syntax_error(source)->message;
        continue;
      }
      auto refused = re_compile(source);
      ASSERT_FALSE(refused.ok());
      EXPECT_EQ(refused.error().kind, PyErrKind::Other);
      EXPECT_EQ(refused.error().message, "re.error: " + want.substr(6));
      continue;
    }
    auto compiled = re_compile(source);
    if (op == "compile") {
      if (want == "error") {
        ASSERT_FALSE(compiled.ok());
        EXPECT_EQ(compiled.error().kind, PyErrKind::Other);
        EXPECT_EQ(compiled.error().message.rfind("re.error: ", 0), 0u) << compiled.error().message;
        continue;
      }
      ASSERT_TRUE(compiled.ok()) << compiled.error().message;
      const CompiledPattern& p = *compiled.value();
      std::string names = "[";
      for (const auto& [n, g] : p.group_names) {
        if (names.size() > 1) names += ", ";
        names += "(" + str_repr(n) + ", " + std::to_string(g) + ")";
      }
      EXPECT_EQ(std::to_string(p.groups) + " " + names + "]", want);
      continue;
    }
    ASSERT_TRUE(compiled.ok()) << compiled.error().message;
    const CompiledPattern& p = *compiled.value();
    if (op == "sub") {
      Value args[] = {str(fixture::unhex(f[4])), subject};
      EXPECT_EQ(table_outcome(re_call(p, op, args)), want);
      continue;
    }
    Value args[] = {subject, value_int(std::stoll(f[4]))};
    PyResult r = re_call(p, op, args);
    EXPECT_EQ(op == "findall" || op == "split" ? table_outcome(r) : spans_text(r), want);
  }
}

TEST(Re, TranslatesPythonSyntax) {
  struct Case {
    const char* source;
    const char* want;
  } cases[] = {
      {R"(a\Z)", R"(a\z)"},
      {R"([\Z])", R"([\Z])"},
      {R"(\d+$)", R"(\d+(?:\z|(?=\n\z)))"},
      {R"([$]$)", R"([$](?:\z|(?=\n\z)))"},
      {"x{,2}", "x{0,2}"},
      {"x{2,}x{3}x{1,4}", "x{2,}x{3}x{1,4}"},
      {"x{a}x{}x{,}x{1,2,3}x{ 1}", R"(x\{a\}x\{\}x\{,\}x\{1,2,3\}x\{ 1\})"},
      {"x{2", R"(x\{2)"},
      {"a}", R"(a\})"},
      {"[]a]", R"([\]a])"},
      {"[^]]", R"([^\]])"},
      {"[[]", R"([\[])"},
      {R"([\]{]x{2})", R"([\]{]x{2})"},
      {R"(\[{1}\])", R"(\[{1}\])"},
      {"(?P<n>\u00e9)(?P=n)", "(?P<n>\u00e9)(?P=n)"},
      {R"(\N{DIGIT ONE}x)", R"(\x{31}x)"},
      {R"(\v[\v])", R"(\x{b}[\x{b}])"},
      {R"([\N{latin small letter e with acute}-\N{LATIN CAPITAL LETTER GHA}])", R"([\x{e9}-\x{1a2}])"},
      {R"(\N{nope}\N{DIGIT ONE)", R"(\N\{nope\}\N\{DIGIT ONE)"},
      // comments of both kinds become empty comments, read to their ends as Python reads them
      {"(?#$)a(?#[\\))\\Z", R"((?#)a(?#)\z)"},
      {"(?x)a #[ $\n\\Z", R"((?x)a (?#)\z)"},
      {"(?x)a#\\\nb\nc#", R"((?x)a(?#)c(?#))"},
      {"(?x:a#)\n)#)", "(?x:a(?#))#)"},
      {"(?x)\u2028[\u2028]", "(?x)\\x{2028}[\u2028]"},
      {"[:alpha:][^.a.][=a=][[:a:]]", R"([\:alpha:][^\.a.][\=a=][\[:a:]])"},
      {R"(\B[\b]\\B)", R"((?:\B(?!\A\z))[\b]\\B)"},
      {"(?xx)a(?ii-xx:b)", "(?x)a(?i-x:b)"},
      {"(a)(?( 1)b)(?(+01)c)(?(\u0661)d)(?P<R>e)(?(R)f)", "(a)(?(1)b)(?(1)c)(?(1)d)(?P<R>e)(?(<R>)f)"},
      // under (?i) the four letters i, I, İ, ı are one
      {"(?i)i\u0131[h-j][^b](?P<id>\x49)(?P=id)(?-i:i)", R"((?i)[iI\x{130}\x{131}][iI\x{130}\x{131}][h-jiI\x{130}\x{131}][^b](?P<id>[iI\x{130}\x{131}])(?P=id)(?-i:i))"},
      {"i(?i:i)", R"(i(?i:[iI\x{130}\x{131}]))"},
      // the letters go before a last "-" of its own, which stays a literal; escapes fold too
      {"(?i)[i-][^\u0131-][-I][!--][i\\-]", R"((?i)[iiI\x{130}\x{131}-][^)" "\u0131" R"(iI\x{130}\x{131}-][-IiI\x{130}\x{131}][!--][i\-iI\x{130}\x{131}])"},
      {"(?i)\\\u0130\\\u0131[\\\u0130]", R"((?i)[iI\x{130}\x{131}][iI\x{130}\x{131}][\)" "\u0130" R"(iI\x{130}\x{131}])"},
      // a group repeated no times is wrapped in a group of one alternative, past comments and
      // verbose blanks; other repeats, items and groups are not
      {"(a|^){0}(?:b){,0}?(c)(?#x){00}+", "(?:(a|^)){0}(?:(?:b)){0,0}?(?:(c))(?#){00}+"},
      {"(?x)(a) {0}((b){0}){0}", "(?x)(?:(a)) {0}(?:((?:(b)){0})){0}"},
      {"(a){0,1}(a)x{0}(a)\\ {0}[(]{0}(?P=n){0}", "(a){0,1}(a)x{0}(a)\\ {0}[(]{0}(?P=n){0}"},
  };
  for (const auto& c : cases) {
    auto t = re_translate(c.source);
    ASSERT_TRUE(t.ok()) << c.source;
    EXPECT_EQ(t.value(), c.want) << c.source;
  }
}

TEST(Re, CompileFailuresAreErrorValuesAndNotCached) {
  struct Case {
    const char* source;
    const char* want_prefix;
  } cases[] = {
      {"ab\\", "re.error: bad escape (end of pattern)"},
      {"(?P<x\\", "re.error: bad escape (end of pattern)"},  // in a name, which is copied whole
      {"(?P=x\\", "re.error: bad escape (end of pattern)"},
      {"(ab", "re.error: "},
      {"a\xff", "re.error: "},  // not UTF-8
      {"(?<=a+)b", "re.error: look-behind requires fixed-width pattern"},
      // Of one width as Python measures it, but not to the engine.
      {"(?<=()*b)c", "re.error: lookbehind assertion is not fixed length"},
      {"(?<=(a|bc){0})c", "re.error: lookbehind assertion is not fixed length"},
      {"(?<=(?:\\b)?a)c", "re.error: lookbehind assertion is not fixed length"},
  };
  for (const auto& c : cases) {
    for (int again = 0; again < 2; ++again) {
      auto r = re_compile(c.source);
      ASSERT_FALSE(r.ok()) << c.source;
      EXPECT_EQ(r.error().kind, PyErrKind::Other);
      EXPECT_EQ(r.error().message.rfind(c.want_prefix, 0), 0u) << r.error().message;
      EXPECT_GT(r.error().message.size(), 10u);
    }
  }
  EXPECT_EQ(re_compile("ab\\").error().message, "re.error: bad escape (end of pattern)");
}

TEST(Re, CacheSharesOnePatternPerThread) {
  const CompiledPattern* first = re_compile("(?P<year>\\d{4})").value().get();
  EXPECT_EQ(re_compile("(?P<year>\\d{4})").value().get(), first);
  Value v = re_compile_value("(?P<year>\\d{4})").value();
  EXPECT_EQ(&value_pattern(v), first);
  EXPECT_EQ(value_repr(v), "re.compile('(?P<year>\\\\d{4})')");
  const CompiledPattern* other = nullptr;
  std::thread t([&] {
    auto a = re_compile("(?P<year>\\d{4})");
    auto b = re_compile("(?P<year>\\d{4})");
    other = a.value().get();
    EXPECT_EQ(b.value().get(), other);
    Value subject = str("in 1999");
    EXPECT_EQ(outcome(re_match(*a.value(), "search", subject, 0)), "<re.Match object; span=(3, 7), match='1999'>");
  });
  t.join();
  EXPECT_NE(other, first);
}

struct CallCase {
  const char* pattern;
  const char* method;
  std::vector<Value> args;
  const char* want;
};

void run_calls(const std::vector<CallCase>& cases) {
  for (const auto& c : cases) {
    EXPECT_EQ(outcome(re_call(pat(c.pattern), c.method, c.args)), c.want) << c.pattern << " ." << c.method;
  }
}

TEST(Re, PatternMethodArgumentsAreChecked) {
  run_calls({
      {"a", "match", {}, "Type(\"match()\")"},
      {"a", "search", {}, "Type(\"search()\")"},
      {"a", "fullmatch", {}, "Type(\"fullmatch()\")"},
      {"a", "split", {}, "Type(\"split()\")"},
      {"a", "findall", {}, "Type(\"findall()\")"},
      {"a", "sub", {str("x")}, "Type(\"sub()\")"},
      {"a", "sub", {str("x"), value_int(1)}, "Type(\"a str is required\")"},
      {"a", "search", {value_none()}, "Type(\"a str is required\")"},
      {"a", "findall", {str("aa"), value_float(1.0)}, "Type(\"an integer is required\")"},
      {"a", "split", {str("aa"), bigint_to_value(mpz_class("100000000000000000000"))},
       "Unsupported(\"an integer beyond 64 bits\")"},
      {"a", "match", {str("ba"), value_bool(true)}, "<re.Match object; span=(1, 2), match='a'>"},
      {"a", "findall", {str("aaa"), value_int(1), value_int(99)}, "['a', 'a']"},  // surplus ignored
      {"a", "sub", {str("-"), str("aa"), value_int(1)}, "'--'"},                 // count ignored
      {"a", "count", {str("a")}, "Unsupported(\"re.count\")"},
      {"a", "conjugate", {}, "Unsupported(\"re.conjugate\")"},
  });
}

TEST(Re, SubReplacementKinds) {
  // A function receives the match and its result's str form replaces it.
  Value start_of = value_new_function([](std::span<const Value> a) -> PyResult {
    if (a.size() != 1 || !a[0].is(ValueKind::Match)) return type_error("want one match");
    return match_method(value_match(a[0]), "start", {});
  });
  // Matching inside the callback (with more groups than the outer pattern) must not disturb the
  // outer call.
  Value nested = value_new_function([](std::span<const Value> a) -> PyResult {
    Value s = value_new_str("xyzw" + std::string(value_match(a[0]).subject_text().substr(value_match(a[0]).spans[0].start, 1)));
    PY_TRY(m, re_match(*re_compile("(x)(y)(z)(w)(\\d)").value(), "search", s, 0));
    Value keys[] = {value_int(4), value_int(5)};
    return match_method(value_match(m), "group", keys);
  });
  Value fails = value_new_function([](std::span<const Value>) -> PyResult { return value_error("boom"); });
  run_calls({
      {"\\d", "sub", {start_of, str("a1b22")}, "'a1b34'"},
      {"\\d", "sub", {nested, str("a1b2")}, "\"a('w', '1')b('w', '2')\""},
      {"\\d", "sub", {fails, str("a1")}, "Value(\"boom\")"},
      {"\\d", "sub", {fails, str("ab")}, "'ab'"},
      {"\\d", "sub", {value_int(3), str("ab")}, "'ab'"},
      {"\\d", "sub", {value_int(3), str("a1")}, "Type(\"repl must be a str or a function\")"},
      {"x*", "sub", {str("-"), str("abxd")}, "'-a-b-d-'"},
  });
}

TEST(Re, MatchObjects) {
  Value b = re_call(pat("(a)|(b)"), "match", std::vector<Value>{str("b")}).value();
  Value xy = re_call(pat("(?P<x>a)(?P<y>b)?"), "match", std::vector<Value>{str("a")}).value();
  Value acc = re_call(pat("(?P<w>\u00e9+)(x)?"), "search", std::vector<Value>{str("caf\u00e9\u00e9!")}).value();
  struct Case {
    const Value& m;
    const char* method;
    std::vector<Value> args;
    const char* want;
  };
  const Case cases[] = {
      {b, "groups", {}, "(None, 'b')"},
      {b, "groups", {str("-")}, "('-', 'b')"},
      {b, "start", {value_int(1)}, "-1"},
      {b, "end", {value_int(1)}, "-1"},
      {b, "span", {value_int(2)}, "(0, 1)"},
      {b, "group", {}, "'b'"},
      {b, "group", {value_int(0), value_int(1), value_int(2)}, "('b', None, 'b')"},
      {b, "group", {value_int(3)}, "Index"},
      {b, "group", {value_int(-1)}, "Index"},
      {b, "group", {value_int(1), value_int(7)}, "Index"},
      {b, "groupdict", {}, "{}"},
      {xy, "groupdict", {}, "{'x': 'a', 'y': None}"},
      {xy, "groupdict", {value_int(0)}, "{'x': 'a', 'y': 0}"},
      {xy, "group", {str("x")}, "'a'"},
      {xy, "group", {str("z")}, "Index"},
      {xy, "group", {value_bool(true)}, "Index"},
      {xy, "span", {str("y")}, "(-1, -1)"},
      {xy, "start", {value_float(0.0)}, "Index"},
      {acc, "span", {}, "(3, 5)"},
      {acc, "start", {str("w")}, "3"},
      {acc, "end", {}, "5"},
      {acc, "group", {str("w")}, "'\u00e9\u00e9'"},
      {acc, "expand", {str("x")}, "Unsupported(\"Match.expand\")"},
  };
  for (const auto& c : cases) EXPECT_EQ(outcome(match_method(value_match(c.m), c.method, c.args)), c.want) << c.method;
  EXPECT_EQ(outcome(value_getitem(b, value_int(2))), "'b'");
  EXPECT_EQ(outcome(value_getitem(b, value_int(3))), "Index");
  EXPECT_EQ(value_repr(acc), "<re.Match object; span=(3, 5), match='\u00e9\u00e9'>");
  EXPECT_TRUE(value_truthy(acc));
}

TEST(Re, RunawayBacktrackingAndBadSubjectsFailCleanly) {
  std::string longa(5000, 'a');
  struct Case {
    const char* pattern;
    const char* method;
    std::string subject;
    std::int64_t pos;
  } cases[] = {
      {"(a+)+b", "search", longa + "!b", 0},
      {"(a+)+b", "match", "x" + longa + "!b", 1},  // from a later position
      {"(a+)+b", "fullmatch", longa + "!b", 0},
      {"(x+x+)+y", "findall", std::string(3000, 'x') + "!y", 0},
      {"(a|aa)+$", "split", longa + "b", 0},
      {"(a*)*b", "sub", longa + "!b", 0},
      {"a", "search", "a\xff", 0},  // not UTF-8
      {"a", "findall", "\xc3", 0},
  };
  for (const auto& c : cases) {
    const double t0 = cpu_clock::this_thread();  // processor time, which load does not stretch
    Value subject = str(c.subject);
    std::vector<Value> args = {subject, value_int(c.pos)};
    if (std::string_view(c.method) == "sub") args = {str("-"), subject};
    PyResult r = re_call(pat(c.pattern), c.method, args);
    const double secs = cpu_clock::this_thread() - t0;
    ASSERT_FALSE(r.ok()) << c.pattern << " ." << c.method << " gave " << value_repr(r.value());
    EXPECT_EQ(r.error().kind, PyErrKind::Other);
    EXPECT_EQ(r.error().message.rfind("re.error: ", 0), 0u) << r.error().message;
    EXPECT_LT(secs, 5.0) << c.pattern;
  }
}

// Patterns that backtrack without end over ordinary subjects: each call ends with a result or
// with "match limit exceeded", the steps counted over all the start positions of a search (the
// engine counts its own limit afresh at each of them) and in the interpreter for back-references
// (the JIT does not count a repeated back-reference's steps). Before those bounds, the searches of
// the rows marked "per position" found no match after seconds, those marked "back-reference"
// after minutes.
TEST(Re, HostilePatternsEndWithinTheBudget) {
  const auto rep = [](const std::string& piece, int n) {
    std::string out;
    for (int k = 0; k < n; ++k) out += piece;
    return out;
  };
  const std::string limit = "error match limit exceeded";
  struct Case {
    const char* pattern;
    const char* method;
    std::string subject;
    std::string want;  // table_outcome of the call
  } cases[] = {
      // nested quantifiers
      {"(a+)+$", "search", rep("a", 5000) + "!", limit},
      {"(a+)+$", "search", rep(rep("a", 18) + "!", 100), limit},  // per position
      {"(?:a|a){18}\\d", "search", rep("a", 2000), limit},     // per position
      {"(a|aa)+$", "fullmatch", rep("a", 40) + "b", limit},
      {"(\\w+\\s?)*$", "search", rep("word ", 40) + "!", limit},
      {"(x+x+)+y", "match", rep("x", 40), "None"},
      {"(?:(a|a)*b)?", "search", rep(rep("a", 19) + "c", 500), "<re.Match object; span=(0, 0), match=''>"},
      // back-references
      {"(.*)\\1*\\d", "search", rep("a", 20000), limit},         // back-reference
      {"(.*)(.*)\\1\\2\\d", "search", rep("a", 2000), limit},   // back-reference
      {"^(a+)\\1*$", "fullmatch", rep("a", 100000) + "b", "None"},  // back-reference
      {"(a*)*\\1b", "search", rep("a", 30), "None"},
      {"(a)\\1|b", "search", rep("a", 100) + "aa", "<re.Match object; span=(0, 2), match='aa'>"},
  };
  for (const auto& c : cases) {
    Value subject = str(c.subject);
    EXPECT_EQ(table_outcome(re_call(pat(c.pattern), c.method, std::vector<Value>{subject})), c.want)
        << c.pattern << " ." << c.method;
  }
}

// The engine's own recursion, which the check of Python's syntax refuses before it reaches the
// engine, still ends at once where a program holds it: such programs, like those with
// back-references, run in the interpreter, whose steps bound them (in the JIT, "(|(?1))"
// fullmatched against one character ran for minutes).
TEST(Re, RecursionAndBackReferencesRunInTheInterpreter) {
  const auto program = [](std::string_view text) {
    auto r = compile_program(text);
    EXPECT_TRUE(r.ok()) << text;
    return std::move(r).value();
  };
  for (const char* t : {"(a)\\1", "(?P<n>a)(?P=n)", "(|(?1))", "|(?R)", "(?P<n>a|(?&n))", "(a|\\g<1>)"})
    EXPECT_FALSE(program(t).jit()) << t;
  for (std::string t : {"|(?R)", "(|(?1))"}) {
    auto* cp = new CompiledPattern;
    PatternRef keep(cp);
    cp->search = program(t);
    cp->match = program("\\A(?:" + t + ")");
    cp->fullmatch = program("\\A(?:" + t + ")\\z");
    cp->tail = program("(?:" + t + ")\\z");
    cp->at = program("\\G(?:" + t + ")");
    cp->groups = t[0] == '(' ? 1 : 0;
    PyResult r = re_match(*cp, "fullmatch", str("a"), 0);
    ASSERT_FALSE(r.ok()) << t;
    EXPECT_EQ(r.error().message.rfind("re.error: ", 0), 0u) << r.error().message;
    EXPECT_EQ(outcome(re_match(*cp, "search", str("a"), 0)), "<re.Match object; span=(0, 0), match=''>") << t;
  }
  EXPECT_EQ(re_compile("|(?R)").error().message, "re.error: unknown extension ?R at position 2");
}

// The engine's machine code misses matches or reports groups of failed tries for some patterns
// with alternatives, atomic groups or possessive repeats (the oracle table holds such rows): every
// program of such a pattern runs in the interpreter.
TEST(Re, AlternativesAtomicGroupsAndPossessiveRepeatsRunInTheInterpreter) {
  for (const char* t : {"(?:a|)x*a", "a|b", "(?>a+)b", "(A)*+D", "a++", "a?+b", "x{1,2}+", "[|]|c", "(?x)a #[\n|b",
                        "(?#[)a|b", "[]|]|b$"}) {
    const CompiledPattern& p = pat(t);
    for (const RegexProgram* prog : {&p.search, &p.match, &p.fullmatch, &p.tail, &p.at}) EXPECT_FALSE(prog->jit()) << t;
  }
}

// What the README's limits name: under (?i) a back-reference takes a letter for another as the
// engine's case folding does, where Python compares their lower-case forms (İ lowers to i, ς to
// itself). Letters and classes fold as Python's (the oracle table holds them).
TEST(Re, BackReferencesFoldAsTheEngineFolds) {
  struct Case {
    const char* pattern;
    const char* subject;
    const char* want;  // spans_text of fullmatch
  } cases[] = {
      {"(?i)(i)\\1", "i\u0130", "None"},              // Python: 0 2|0 1
      {"(?i)(?P<n>I)(?P=n)", "I\u0130", "None"},        // Python: 0 2|0 1
      {"(?i)(i)\\1", "iI", "0 2|0 1"},
      {"(?i)(?P<n>I)(?P=n)", "I\u0131", "None"},        // as Python: ı lowers to itself
      {"(?i)(\u03c3)\\1", "\u03c3\u03c2", "0 2|0 1"},   // Python: None
  };
  for (const auto& c : cases) {
    Value args[] = {str(c.subject)};
    EXPECT_EQ(spans_text(re_call(pat(c.pattern), "fullmatch", args)), c.want) << c.pattern << " " << c.subject;
  }
}

// What the README's limits name: an iteration of a repeat that matches no character. After one
// beyond the minimum of a bounded repeat the engine tries further iterations, where Python's
// stops; after the last required one of a repeat without bound the engine stops, where Python's
// tries one more (which differs where the group tests its own capture).
TEST(Re, EmptyIterationsRepeatAsTheEngineRepeats) {
  struct Case {
    const char* pattern;
    const char* method;
    const char* subject;
    const char* want;  // table_outcome of the call
  } cases[] = {
      {"(||[^|]){,2}", "fullmatch", "\u00e9", "<re.Match object; span=(0, 1), match='\u00e9'>"},
      {"((?(1)a|)){,2}", "fullmatch", "a", "<re.Match object; span=(0, 1), match='a'>"},  // Python: None
      {"((?(1)a|))+", "findall", " a", "['', '', '']"},  // Python's matches: '', 'a' and ''.
      {"((?(1)a|))+", "fullmatch", "a", "None"},         // Python: span (0, 1)
  };
  for (const auto& c : cases) {
    Value subject = str(c.subject);
    EXPECT_EQ(table_outcome(re_call(pat(c.pattern), c.method, std::vector<Value>{subject})), c.want)
        << c.pattern << " ." << c.method;
  }
  // Group 1 ends on the iteration that took "é" (Python's on the empty one after it).
  Value args[] = {str("\u00e9")};
  EXPECT_EQ(spans_text(re_call(pat("(||[^|]){,2}"), "fullmatch", args)), "0 1|0 1");
}

// The anchored programs are written out as text; a verbose-mode comment at the end of the
// pattern does not swallow the parenthesis that closes them.
TEST(Re, VerboseCommentsAtTheEndKeepTheAnchoredProgramsWhole) {
  struct Case {
    const char* pattern;
    const char* method;
    const char* subject;
    std::int64_t pos;
    const char* want;
  } cases[] = {
      {"(?x) a b # c", "fullmatch", "ab", 0, "0 2"},
      {"(?x) a b # c", "fullmatch", "abc", 0, "None"},
      {"(?x) a b # c", "fullmatch", "xab", 1, "1 3"},
      {"(?x) a b #", "match", "abc", 0, "0 2"},
      {"(?x)a#(?R)", "fullmatch", "a", 0, "0 1"},
      {"a#b", "fullmatch", "a#b", 0, "0 3"},
      {"a[#]", "fullmatch", "a#", 0, "0 2"},
  };
  for (const auto& c : cases) {
    Value args[] = {str(c.subject), value_int(c.pos)};
    EXPECT_EQ(spans_text(re_call(pat(c.pattern), c.method, args)), c.want) << c.pattern << " ." << c.method;
  }
}

}  // namespace
