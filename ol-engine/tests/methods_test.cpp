/*
 * Checks call_method, which runs a method on a value given the method's name and a list of
 * arguments. Most tests are tables of Call rows: run_table makes each call, turns the result or
 * error into text with outcome and compares it, then looks at the receiver again where the row
 * asks for it. Tests with several calls in sequence cover what single rows cannot show, such as
 * shared lists, results that must not follow later changes, and containers passed to themselves.
 * Further str cases come from a fixture file with its own compact encoding. Several wanted results
 * differ from Python's, so a row cannot be checked against Python alone.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "fixture.h"
#include "py/bignum.h"
#include "py/methods.h"
#include "py/re.h"
#include "py/repr.h"
#include "py/value.h"

namespace {

// The "!" cannot be confused with a result: a text that starts with "!" appears in quotes in its
// repr, so it begins with a quote mark instead.
std::string outcome(const PyResult& r) {
  if (r.ok()) return value_repr(r.value());
  return std::string("!") + py_err_kind_name(r.error().kind) + ":" + r.error().message;
}

// A const char* carries no length, so a text containing a NUL byte cannot be written with this
// helper.
Value s(const char* t) { return value_new_str(t); }
Value i(std::int64_t n) { return value_int(n); }
Value f(double x) { return value_float(x); }
Value list(std::vector<Value> v) { return value_new_list(std::move(v)); }
Value tuple(std::vector<Value> v) { return value_new_tuple(std::move(v)); }
Value set(std::vector<Value> v) { return value_new_set(std::move(v)); }
Value dict(std::vector<std::pair<Value, Value>> p) { return value_new_dict(std::move(p)); }
// For integers beyond 64 bits, which i() cannot take; the decimal text goes straight into a GMP
// integer.
Value big(const char* decimal) { return bigint_to_value(mpz_class(decimal)); }

// One call: the receiver, the method, the arguments, the result (repr or !Kind:message) and,
// when given, the receiver's repr afterwards.
struct Call {
  Value receiver;
  const char* name;
  std::vector<Value> args;
  const char* want;
  // nullptr means that the receiver is not looked at afterwards, not that it must be unchanged. A
  // row that needs an unchanged receiver has to spell it out, as the failing pop(3) does with "[1,
  // 2, 3]".
  const char* after = nullptr;
};

void run_table(const std::vector<Call>& calls) {
  for (const Call& c : calls) {
    // Taken before the call, because the method may change the receiver and a failure message
    // should show what it was called on.
    std::string before = value_repr(c.receiver);
    EXPECT_EQ(outcome(call_method(c.receiver, c.name, c.args)), c.want) << before << "." << c.name;
    if (c.after) {
      // The row is const, yet its receiver can differ by now: a Value refers to a shared
      // container, and the method changes that container in place.
      EXPECT_EQ(value_repr(c.receiver), c.after) << before << "." << c.name;
    }
  }
}

TEST(CallMethod, DispatchByReceiverKind) {
  // A function value used as a receiver, to show that "__call__" is not a way to run it through
  // call_method.
  Value fn = value_new_function([](std::span<const Value>) -> PyResult { return value_none(); });
  // The wanted text of an unknown name depends on the receiver: "str.X" for a text, "method set.X"
  // for a set and "method .X" for the other kinds listed here. Names are case-sensitive. Surplus
  // arguments are ignored by conjugate and append, so append(3, 4) adds just the 3. For a set, an
  // argument that cannot be iterated is reported ahead of the unknown name, which is why
  // frobnicate(5) is a type error while frobnicate() is unsupported.
  run_table({
      {f(1.5), "conjugate", {}, "1.5"},
      {value_bool(true), "conjugate", {i(7)}, "1"},
      {i(-4), "conjugate", {}, "-4"},
      {big("-100000000000000000000"), "conjugate", {}, "-100000000000000000000"},
      {value_complex(3, -4), "conjugate", {}, "(3+4j)"},
      {value_complex(1, 0.0), "conjugate", {}, "(1-0j)"},
      {fraction_box(fraction_new(mpz_class(1), mpz_class(2))), "conjugate", {}, "Fraction(1, 2)"},
      {s("abc"), "conjugate", {}, "!Unsupported:str.conjugate"},
      {value_none(), "conjugate", {}, "!Unsupported:method .conjugate"},
      {list({}), "conjugate", {}, "!Unsupported:method .conjugate"},
      {f(1.5), "real", {}, "!Unsupported:method .real"},
      {fn, "__call__", {}, "!Unsupported:method .__call__"},
      {dict({}), "index", {i(1)}, "!Unsupported:method .index"},
      {dict({}), "setdefault", {i(1)}, "!Unsupported:method .setdefault"},
      {tuple({i(1), i(2)}), "index", {i(2)}, "1"},
      {tuple({i(1), i(2)}), "append", {i(3)}, "!Unsupported:method .append"},
      {list({}), "sort", {}, "!Unsupported:method .sort"},
      {list({}), "Append", {i(1)}, "!Unsupported:method .Append"},
      {s("abc"), "startswith", {s("a")}, "!Unsupported:str.startswith"},
      {s("abc"), "Upper", {}, "!Unsupported:str.Upper"},
      {set({i(1)}), "frobnicate", {i(5)}, "!Type:object is not iterable"},
      {set({i(1)}), "frobnicate", {}, "!Unsupported:method set.frobnicate"},
      {set({i(1)}), "symmetric_difference_update", {list({})}, "!Unsupported:method set.symmetric_difference_update"},
      {list({i(1), i(2)}), "append", {i(3), i(4)}, "None", "[1, 2, 3]"},
  });
}

TEST(CallMethod, PatternAndMatchReceiversGoToTheReModule) {
  Value p = re_compile_value("b").value();
  // The subject is a two-byte character followed by "b", so the span (1, 2) shows that positions
  // count characters; bytes would give (2, 3). The literal is split because "b" is a hex digit and
  // would otherwise be read as part of the escape.
  Value m = call_method(p, "search", std::vector<Value>{s("\xC3\xA9" "b")}).value();
  run_table({
      {p, "conjugate", {}, "!Unsupported:re.conjugate"},
      {m, "span", {}, "(1, 2)"},
      {m, "conjugate", {}, "!Unsupported:Match.conjugate"},
  });
}

TEST(CallMethod, ArgumentAccessors) {
  // With two arguments, index 2 is the first one past the end. Both accessors answer it with an
  // error value rather than reading beyond the vector, but only method_arg puts the method's name
  // in the message.
  std::vector<Value> args{s("x"), i(1)};
  EXPECT_EQ(outcome(method_arg(args, 1, "append")), "1");
  EXPECT_EQ(outcome(method_arg(args, 2, "append")), "!Type:append() missing an argument");
  EXPECT_EQ(str_arg(args, 0).value(), "x");
  EXPECT_EQ(str_arg(args, 1).error().message, "a str is required");
  EXPECT_EQ(str_arg(args, 2).error().message, "missing argument");
}

// ---- str ----------------------------------------------------------------------------------------

TEST(StrMethods, CasesAndErrors) {
  // Keys are matched to code points by numeric equality, so True serves character 1 and 65.0
  // serves "A". None deletes a character and an integer names its replacement: "abba" loses both
  // a's and becomes "cc". The last four entries are values that must be refused: a float, 0x110000
  // (one past the last code point), a surrogate, and True, which counts as a number when it is a
  // key but not when it is a replacement.
  Value table = dict({{i('a'), value_none()},
                      {i('b'), i('c')},
                      {value_bool(true), s("one")},
                      {f(65.0), s("xy")},
                      {i('q'), f(1.5)},
                      {i('r'), i(0x110000)},
                      {i('s'), i(0xD800)},
                      {i('t'), value_bool(true)}});
  // Positions count characters, so "l" is found at 2 in the first row although it is byte 3. An
  // empty text is counted once before each character and once at the end, which makes 4 in "abc".
  // The third argument of find has no effect: find("b", 1, 1) is 1. Centring "ab" in 5 leaves 3
  // fill characters, and the odd one goes left. A longer fill text gives just its first character,
  // and an empty one means a space. Splitting by "" yields the characters with an empty text at
  // each end.
  run_table({
      {s("h\xC3\xA9llo"), "find", {s("l")}, "2"},
      {s("h\xC3\xA9llo"), "find", {s("l"), i(-2)}, "3"},
      {s("abc"), "find", {s("c"), i(5)}, "-1"},
      {s("abc"), "index", {s("c"), i(5)}, "!Value:substring not found"},
      {s("abc"), "index", {s("d")}, "!Value:substring not found"},
      {s("abc"), "count", {s("c"), i(5)}, "0"},
      {s("abc"), "count", {s("")}, "4"},
      {s("abc"), "find", {s("")}, "0"},
      {s("aaaa"), "count", {s("aa")}, "2"},
      {s("abc"), "find", {s("b"), i(1), i(1)}, "1"},
      {s("abc"), "find", {s("b"), value_none()}, "1"},
      {s("abc"), "find", {s("b"), value_bool(true)}, "1"},
      {s("abc"), "find", {s("b"), f(1.0)}, "!Type:an integer is required"},
      {s("abc"), "find", {s("b"), big("100000000000000000000")}, "!Unsupported:an integer beyond 64 bits"},
      {s("abc"), "find", {}, "!Type:missing argument"},
      {s("abc"), "find", {i(1)}, "!Type:a str is required"},
      {s("abc"), "find", {value_none(), s("x")}, "!Type:a str is required"},
      {s("abba"), "translate", {table}, "'cc'"},
      {s("\x01" "A"), "translate", {table}, "'onexy'"},
      {s("q"), "translate", {table}, "!Type:character mapping must return integer, None or str"},
      {s("t"), "translate", {table}, "!Type:character mapping must return integer, None or str"},
      {s("r"), "translate", {table}, "!Value:chr() arg not in range"},
      {s("s"), "translate", {table}, "!Value:chr() arg not in range"},
      {s("zz"), "translate", {table}, "'zz'"},
      {s(""), "translate", {i(5)}, "''"},
      {s("a"), "translate", {i(5)}, "!Type:unsupported operand for translate"},
      {s("a"), "translate", {}, "!Type:translate() missing an argument"},
      {s("-"), "join", {s("abc")}, "'a-b-c'"},
      {s("-"), "join", {list({})}, "''"},
      {s(", "), "join", {dict({{s("k1"), i(1)}, {s("k2"), i(2)}})}, "'k1, k2'"},
      {s(","), "join", {list({s("a"), i(1)})}, "!Type:a str is required"},
      {s(","), "join", {i(5)}, "!Type:object is not iterable"},
      {s(","), "join", {}, "!Type:join"},
      {s("report.csv"), "endswith", {tuple({s("txt"), s("csv")})}, "True"},
      {s("report.csv"), "endswith", {s("csv"), i(20)}, "False"},
      {s("report.csv"), "endswith", {s("")}, "True"},
      {s("report.csv"), "endswith", {tuple({s("x"), i(1)})}, "!Type:a str is required"},
      {s("report.csv"), "endswith", {i(1), i(0)}, "!Type:a str is required"},
      {s("report.csv"), "endswith", {}, "!Type:missing argument"},
      {s(" \xC2\xA0x\t"), "strip", {}, "'x'"},
      {s("xxaxx"), "strip", {s("x")}, "'a'"},
      {s("ab"), "strip", {s("")}, "'ab'"},
      {s("ab"), "strip", {value_none()}, "!Type:a str is required"},
      {s("\x1c" "a"), "strip", {}, "'\\x1ca'"},
      {s("7"), "zfill", {i(3)}, "'007'"},
      {s("-7"), "zfill", {i(3)}, "'-07'"},
      {s("abc"), "zfill", {i(2)}, "'abc'"},
      {s("abc"), "zfill", {}, "!Type:zfill"},
      {s("ab"), "center", {i(5), s("*")}, "'**ab*'"},
      {s("ab"), "center", {i(6)}, "'  ab  '"},
      {s("ab"), "center", {i(-3)}, "'ab'"},
      {s("ab"), "ljust", {i(4), s("")}, "'ab  '"},
      {s("ab"), "rjust", {i(4), s("\xCF\x83x")}, "'\xCF\x83\xCF\x83" "ab'"},
      {s("ab"), "center", {}, "!Type:width"},
      {s("ab"), "center", {s("5")}, "!Type:an integer is required"},
      {s("ab"), "center", {i(5), i(1)}, "!Type:a str is required"},
      {s("ab"), "replace", {s(""), s("-")}, "'-a-b-'"},
      {s("aaa"), "replace", {s("aa"), s("b")}, "'ba'"},
      {s("ab"), "replace", {s("a")}, "!Type:missing argument"},
      {s("  a  b "), "split", {}, "['a', 'b']"},
      {s("a,,b,"), "split", {s(",")}, "['a', '', 'b', '']"},
      {s(""), "split", {s(",")}, "['']"},
      {s("abc"), "split", {s("")}, "['', 'a', 'b', 'c', '']"},
      {s(""), "split", {}, "[]"},
      {s("stra\xC3\x9F" "e"), "upper", {}, "'STRASSE'"},
      {s("\xC3\x89" "COLE"), "lower", {}, "'\xC3\xA9" "cole'"},
      {s("hello  world"), "title", {}, "'Hello  World'"},
      {s("hello-world"), "title", {}, "'Hello-world'"},
      {s(""), "isascii", {}, "True"},
      {s(""), "isdigit", {}, "False"},
      {s("\xC2\xB2"), "isdigit", {}, "False"},
      {s("\xE4\xB8\xAD"), "isupper", {}, "True"},
      {s("\xE4\xB8\xAD"), "islower", {}, "True"},
  });
}

// Rows of fixtures/str_methods.txt: CPython's str methods, or the engine's own rule where it
// departs.
Value decode_arg(const std::string& a) {
  // The first character tells the type: "n" is None, "i" a decimal integer, "s" a text in hex, and
  // anything else a tuple of hex texts separated by commas. The field must not be empty, since the
  // tuple branch starts reading at position 1 and substr throws beyond the end.
  switch (a[0]) {
    case 'n': return value_none();
    case 'i': return value_int(std::stoll(a.substr(1)));
    case 's': return value_new_str(fixture::unhex(a.substr(1)));
    default: {
      std::vector<Value> items;
      std::size_t at = 1;
      for (;;) {
        std::size_t comma = a.find(',', at);
        // Without another comma the length is npos, which takes the rest of the field. For a tag
        // followed by "61,62" the first comma is at 3, so "61" is cut from position 1, at moves to
        // 4 and the second pass takes "62".
        items.push_back(value_new_str(fixture::unhex(a.substr(at, comma == std::string::npos ? comma : comma - at))));
        if (comma == std::string::npos) break;
        at = comma + 1;
      }
      return value_new_tuple(std::move(items));
    }
  }
}

std::string encode_result(const PyResult& r) {
  // Errors keep the !Kind:message form of outcome, so the fixture's error rows are written like
  // the wanted texts in the tables.
  if (!r.ok()) return outcome(r);
  const Value& v = r.value();
  auto hex = [](std::string_view t) {
    std::string h;
    char b[3];
    // The bytes must be unsigned: a negative char would be widened with its sign and would not
    // print as two digits. The buffer holds those two digits and the terminating NUL.
    for (unsigned char c : t) {
      std::snprintf(b, sizeof b, "%02x", c);
      h += b;
    }
    return h;
  };
  switch (v.kind()) {
    case ValueKind::Str: return "s" + hex(v.str());
    case ValueKind::Bool: return v.as_bool() ? "bTrue" : "bFalse";
    case ValueKind::SmallInt: return "i" + std::to_string(v.as_int());
    case ValueKind::List: {
      std::string out = "L";
      // Items are joined without quotes, so ['a', '', 'b'] becomes "L61,,62". Each item must be a
      // text, as str() is called on it without a check of its kind.
      for (std::size_t k = 0; k < v.list().items.size(); ++k) out += (k ? "," : "") + hex(v.list().items[k].str());
      return out;
    }
    // The "?" marks a kind that has no encoding here; such a result shows up as a mismatch with
    // its repr visible.
    default: return "?" + value_repr(v);
  }
}

TEST(StrMethods, MatchesOracleTable) {
  auto rows = fixture::read("fixtures/str_methods.txt");
  int n = 0;
  for (const auto& r : rows) {
    // Rows with another first field are left out of both the comparison and the count.
    if (r[0] != "str") continue;
    ++n;
    Value recv = value_new_str(fixture::unhex(r[2]));
    std::vector<Value> args;
    // Fields 1 and 2 are the method and the receiver in hex, and the last two are the wanted
    // result and a note for the failure message. A row of six fields therefore has one argument,
    // at index 3. The test is written as k + 2 because the size is unsigned, and subtracting from
    // a very short row would wrap round.
    for (std::size_t k = 3; k + 2 < r.size(); ++k) args.push_back(decode_arg(r[k]));
    EXPECT_EQ(encode_result(call_method(recv, r[1], args)), r[r.size() - 2])
        << value_repr(recv) << "." << r[1] << " (" << r.back() << ")";
  }
  // Guards against a fixture that has lost its str rows, with which the loop would pass without
  // comparing anything.
  EXPECT_GT(n, 1200);
}

// ---- containers -----------------------------------------------------------------------------

TEST(ListMethods, Cases) {
  // pop refuses an index outside the list (on three items, -4 becomes -1), while insert clamps:
  // -10 inserts at the front and 10 at the end. An empty list makes pop fail before its argument
  // is examined, so pop('x') there is an index error. Lists also take the set names add, update
  // and discard: add and update append just what is not yet present, and discard removes the first
  // equal item. Equality is numeric, so remove(1.0) takes out the first 1. Failed calls whose
  // receiver is checked must leave it as it was.
  run_table({
      {list({i(3), i(1), i(3)}), "index", {i(3)}, "0"},
      {list({i(1), i(2)}), "index", {i(5)}, "!Value:5 is not in list"},
      {tuple({i(1)}), "index", {s("a")}, "!Value:'a' is not in list"},
      {list({}), "index", {}, "!Type:index() missing an argument"},
      {tuple({f(1.0), i(2)}), "count", {i(1)}, "1"},
      {list({i(1), i(2), i(1)}), "count", {i(1), i(0), i(1)}, "2"},
      {list({}), "pop", {}, "!Index:"},
      {list({}), "pop", {s("x")}, "!Index:"},
      {list({i(1), i(2), i(3)}), "pop", {i(-1)}, "3", "[1, 2]"},
      {list({i(1), i(2), i(3)}), "pop", {i(3)}, "!Index:", "[1, 2, 3]"},
      {list({i(1), i(2), i(3)}), "pop", {i(-4)}, "!Index:"},
      {list({i(1), i(2), i(3)}), "pop", {value_bool(true)}, "2", "[1, 3]"},
      {list({i(1), i(2), i(3)}), "pop", {f(1.0)}, "!Type:an integer is required"},
      {list({i(1), i(2)}), "pop", {big("100000000000000000000")}, "!Unsupported:an integer beyond 64 bits"},
      {list({i(1), i(2)}), "pop", {}, "2", "[1]"},
      {list({i(1), i(2)}), "popleft", {}, "1", "[2]"},
      {list({}), "popleft", {}, "!Index:"},
      {list({i(1), i(2)}), "insert", {i(-10), i(0)}, "None", "[0, 1, 2]"},
      {list({i(1), i(2)}), "insert", {i(10), i(9)}, "None", "[1, 2, 9]"},
      {list({i(1), i(2)}), "insert", {i(-1), i(9)}, "None", "[1, 9, 2]"},
      {list({i(1)}), "insert", {}, "!Type:insert() missing an argument"},
      {list({i(1)}), "insert", {i(0)}, "!Type:insert() missing an argument", "[1]"},
      {list({i(1)}), "insert", {s("0"), i(1)}, "!Type:an integer is required"},
      {list({i(1)}), "append", {}, "!Type:append() missing an argument"},
      {list({i(1)}), "extend", {tuple({i(2), i(3)})}, "None", "[1, 2, 3]"},
      {list({i(1)}), "extend", {s("ab")}, "None", "[1, 'a', 'b']"},
      {list({i(1)}), "extend", {i(5)}, "!Type:object is not iterable", "[1]"},
      {list({i(1), i(2)}), "add", {i(2)}, "None", "[1, 2]"},
      {list({i(1), i(2)}), "add", {f(3.0)}, "None", "[1, 2, 3.0]"},
      {list({i(1)}), "update", {list({i(2), i(2), i(1), i(3)})}, "None", "[1, 2, 3]"},
      {list({i(1)}), "update", {i(2)}, "!Type:object is not iterable", "[1]"},
      {list({i(1), i(2)}), "discard", {i(5)}, "None", "[1, 2]"},
      {list({i(1), i(2), i(1)}), "discard", {i(1)}, "None", "[2, 1]"},
      {list({i(1), i(2)}), "remove", {i(5)}, "!Value:list.remove(x): x not in list"},
      {list({i(1), i(2), i(1)}), "remove", {f(1.0)}, "None", "[2, 1]"},
      {list({i(1), i(2), i(3)}), "reverse", {}, "None", "[3, 2, 1]"},
      {list({i(1), i(2)}), "clear", {}, "None", "[]"},
      {list({i(1), list({i(2)})}), "copy", {}, "[1, [2]]"},
  });
}

TEST(ListMethods, ChangesAreSharedAndCopiesAreNot) {
  Value l = list({i(1)});
  // Copying a Value copies a reference, not the list, so the append through alias must show in l.
  // The copy method has to give a list of its own instead, which is why the 3 appended to c must
  // not reach l.
  Value alias = l;
  ASSERT_TRUE(call_method(alias, "append", std::vector<Value>{i(2)}).ok());
  EXPECT_EQ(value_repr(l), "[1, 2]");
  Value c = call_method(l, "copy", {}).value();
  ASSERT_TRUE(call_method(c, "append", std::vector<Value>{i(3)}).ok());
  EXPECT_EQ(value_repr(l), "[1, 2]");
  EXPECT_EQ(value_repr(c), "[1, 2, 3]");
}

TEST(DictMethods, Cases) {
  // Builds a new dict for each row; with one shared dict, a pop or clear in one row would change
  // what the later rows see.
  auto da = [] { return dict({{s("a"), i(1)}}); };
  // Order is part of the wanted text: update gives 'a' its new value without moving it, and pop
  // closes the gap between the neighbours. A number finds a key of equal value, so 1.0 reaches the
  // key 1. A missing key yields None from get but an error from pop, unless pop was given a
  // default. update accepts a dict but not a list of pairs, and the refused call leaves the
  // receiver as it was.
  run_table({
      {da(), "get", {s("b")}, "None"},
      {da(), "get", {s("b"), i(0)}, "0"},
      {da(), "get", {s("a"), i(0)}, "1"},
      {dict({{i(1), s("one")}}), "get", {f(1.0)}, "'one'"},
      {da(), "get", {}, "!Type:get() missing an argument"},
      {da(), "pop", {s("b")}, "!Key:'b'"},
      {da(), "pop", {s("b"), i(7)}, "7", "{'a': 1}"},
      {dict({{s("a"), i(1)}, {s("b"), i(2)}, {s("c"), i(3)}}), "pop", {s("b")}, "2", "{'a': 1, 'c': 3}"},
      {da(), "pop", {}, "!Type:pop() missing an argument"},
      {da(), "update", {dict({{s("b"), i(2)}, {s("a"), i(3)}})}, "None", "{'a': 3, 'b': 2}"},
      {da(), "update", {list({tuple({s("c"), i(1)})})}, "!Unsupported:dict.update with a non-dict", "{'a': 1}"},
      {da(), "update", {}, "!Type:update() missing an argument"},
      {dict({{s("a"), i(1)}, {s("b"), i(2)}}), "keys", {}, "['a', 'b']"},
      {dict({{s("a"), i(1)}, {s("b"), i(2)}}), "values", {}, "[1, 2]"},
      {da(), "items", {}, "[('a', 1)]"},
      {da(), "copy", {}, "{'a': 1}"},
      {da(), "clear", {}, "None", "{}"},
      {da(), "count", {s("a")}, "!Unsupported:method .count"},
  });
}

TEST(DictMethods, ResultsAreNotViews) {
  Value d = dict({{s("a"), i(1)}});
  // In Python, items() is a live view that would show the later update. Here it must keep the
  // contents from the moment of the call, just as copy does.
  Value items = call_method(d, "items", {}).value();
  Value copy = call_method(d, "copy", {}).value();
  ASSERT_TRUE(call_method(d, "update", std::vector<Value>{dict({{s("b"), i(2)}})}).ok());
  EXPECT_EQ(value_repr(items), "[('a', 1)]");
  EXPECT_EQ(value_repr(copy), "{'a': 1}");
  EXPECT_EQ(value_repr(d), "{'a': 1, 'b': 2}");
}

TEST(SetMethods, Cases) {
  // As with da above, each row needs its own set, because many of these methods change the
  // receiver.
  auto s12 = [] { return set({i(1), i(2)}); };
  // update checks its arguments before it adds anything: with [2] and 5 the set stays {1}.
  // Arguments without influence on the answer must still be iterable, so issubset fails on a
  // second argument 4 but passes over 'ignored', and copy(5) is a type error. pop, in contrast,
  // ignores its argument and takes the first element, 1. Adding 2.0 to {1, 2} changes nothing, as
  // an equal element is present. Without arguments, intersection returns the same elements, and
  // issubset is true for an empty set but an error for {1}.
  run_table({
      {s12(), "add", {f(2.0)}, "None", "{1, 2}"},
      {s12(), "add", {i(3)}, "None", "{1, 2, 3}"},
      {s12(), "add", {}, "!Type:add() missing an argument"},
      {s12(), "pop", {}, "1", "{2}"},
      {set({}), "pop", {}, "!Key:'pop from an empty set'"},
      {s12(), "pop", {i(5)}, "1"},
      {s12(), "remove", {i(2)}, "None", "{1}"},
      {s12(), "remove", {i(5)}, "!Key:5"},
      {s12(), "remove", {s("x")}, "!Key:'x'"},
      {s12(), "discard", {i(5)}, "None", "{1, 2}"},
      {s12(), "discard", {}, "!Type:discard() missing an argument"},
      {set({i(1)}), "update", {list({i(2)}), tuple({i(3)})}, "None", "{1, 2, 3}"},
      {set({i(1)}), "update", {i(5)}, "!Type:object is not iterable", "{1}"},
      {set({i(1)}), "update", {list({i(2)}), i(5)}, "!Type:object is not iterable", "{1}"},
      {set({i(1)}), "copy", {i(5)}, "!Type:object is not iterable"},
      {s12(), "copy", {}, "{1, 2}"},
      {s12(), "clear", {}, "None", "set()"},
      {s12(), "union", {list({i(2), i(3)}), tuple({i(4), i(3)})}, "{1, 2, 3, 4}"},
      {set({i(1), i(2), i(3)}), "intersection", {list({i(2), i(3)}), list({i(3)})}, "{3}"},
      {s12(), "intersection", {}, "{1, 2}"},
      {set({i(1), i(2), i(3)}), "intersection_update", {list({i(3), i(1)})}, "None", "{1, 3}"},
      {s12(), "difference", {list({i(1)}), list({i(2)})}, "set()"},
      {set({i(1), i(2), i(3)}), "difference_update", {s("x"), list({i(2)})}, "None", "{1, 3}"},
      {s12(), "symmetric_difference", {list({i(2), i(3), i(3)})}, "{1, 3}"},
      {s12(), "symmetric_difference", {}, "!Type:symmetric_difference() missing an argument"},
      {set({}), "issubset", {}, "True"},
      {set({i(1)}), "issubset", {}, "!Type:issubset() missing an argument"},
      {set({i(1)}), "issubset", {list({i(1), i(2)})}, "True"},
      {set({i(1), i(3)}), "issubset", {list({i(1), i(2)}), i(4)}, "!Type:object is not iterable"},
      {set({i(1), i(3)}), "issubset", {list({i(1), i(2)}), s("ignored")}, "False"},
      {s12(), "issuperset", {list({i(1)})}, "True"},
      {s12(), "issuperset", {list({i(3)})}, "False"},
      {s12(), "issuperset", {}, "!Type:issuperset() missing an argument"},
      {set({i(1)}), "isdisjoint", {list({i(2)})}, "True"},
      {set({i(1)}), "isdisjoint", {list({f(1.0)})}, "False"},
      {set({i(1)}), "isdisjoint", {}, "!Type:isdisjoint() missing an argument"},
  });
}

// A container given itself as the argument is read as a snapshot before it is written: nothing
// aborts on a borrow conflict and the results are those of a copy.
TEST(ContainerMethods, ReceiverPassedAsItsOwnArgument) {
  Value l = list({i(1), i(2)});
  // The vector holds a second reference to the same list, so from here on receiver and argument
  // are one object.
  std::vector<Value> self_l{l};
  ASSERT_TRUE(call_method(l, "extend", self_l).ok());
  EXPECT_EQ(value_repr(l), "[1, 2, 1, 2]");
  // Unlike extend, update adds only items that are absent, and the list's own items are already
  // there, so nothing changes.
  ASSERT_TRUE(call_method(l, "update", self_l).ok());
  EXPECT_EQ(value_repr(l), "[1, 2, 1, 2]");
  // Here the list is the item searched for. It holds numbers and not itself, so count gives 0 and
  // remove reports it as missing.
  EXPECT_EQ(outcome(call_method(l, "count", self_l)), "0");
  EXPECT_EQ(outcome(call_method(l, "remove", self_l)), "!Value:list.remove(x): x not in list");

  Value d = dict({{s("a"), i(1)}, {s("b"), list({i(2)})}});
  std::vector<Value> self_d{d};
  ASSERT_TRUE(call_method(d, "update", self_d).ok());
  EXPECT_EQ(value_repr(d), "{'a': 1, 'b': [2]}");
  // A dict as a key counts as an absent key rather than an invalid one: get falls back to None,
  // and pop reports a key error that shows the whole dict.
  EXPECT_EQ(outcome(call_method(d, "get", self_d)), "None");
  EXPECT_EQ(outcome(call_method(d, "pop", self_d)), "!Key:{'a': 1, 'b': [2]}");

  Value st = set({i(1), s("x")});
  std::vector<Value> self_s{st};
  // These six leave the set as it was. The two updates with the set itself are no-ops, union and
  // the two comparisons do not write to the receiver, and discard looks for the set as an element
  // and does not find it. That lets them share one set.
  for (const char* name : {"update", "intersection_update", "union", "issubset", "issuperset", "discard"}) {
    ASSERT_TRUE(call_method(st, name, self_s).ok()) << name;
    EXPECT_EQ(value_repr(st), "{1, 'x'}") << name;
  }
  // Kept out of the loop and run last, because subtracting the set from itself empties it.
  ASSERT_TRUE(call_method(st, "difference_update", self_s).ok());
  EXPECT_EQ(value_repr(st), "set()");
}

}  // namespace
