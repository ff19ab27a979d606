// The math-text reader: normalisation, tokens, the parser with its tree sizes, the conversion and
// its messages, and the deepest texts the length limit allows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "py/re.h"
#include "py/repr.h"
#include "pysym/pysym.h"
#include "sym_build.h"
#include "symparse/mathtext.h"

namespace {

using namespace symtest;
using K = ExprFuncKind;

// Folds a refusal into a marker text, so that one table can list rewritten and refused inputs
// alike.
std::string norm(std::string_view t) {
  auto r = normalize_math_text(t);
  return r ? *r : std::string("<missing or too long>");
}

// The reader's outcome: the expression's text, or "!" and the message.
std::string read(std::string_view t) {
  auto r = sympify_text(t);
  if (r.index() == 1) return "!" + std::get<1>(r);
  return expr_to_text(std::get<0>(r));
}

// Skips normalisation, the length test and the complexity limit, so a tree too large for read()
// can still be measured. A failure in either stage gives nullopt.
std::optional<std::uint64_t> size_of(std::string_view t) {
  auto toks = tokenize_math_text(t);
  if (!toks) return std::nullopt;
  auto tree = parse_math_tokens(*toks);
  if (!tree) return std::nullopt;
  return ast_size(*tree);
}

// The rows also pin where rules stop. Four powers of functions are rewritten in one text, and the
// fifth sin**2(x) only gets the digit rule, giving sin**2*(x). A blank after a digit becomes a
// product ("2 x"), but one between names stays ("x y"). "2e5" is kept as a number while "2e" is
// split, and "0x1f" does not survive as a hexadecimal literal.
TEST(MathText, Normalisation) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"x^2", "x**2"},
      {"x\u00B2", "x**2"},
      {"\u03C0/2", "pi/2"},
      {"3\u00D74", "3*4"},
      {"3\u00B74", "3*4"},
      {"2\u2212x", "2-x"},
      {"[x+1]*{2}", "(x+1)*(2)"},
      {"sin**2(x)+cos**2(x)", "(sin(x))**2+(cos(x))**2"},
      {"sin**2(x", "sin**2*(x"},  // not a power of a function; the digit rule still applies
      {"2*cos ** 3 (x+1)", "2*(cos(x+1))**3"},
      {"sin**2(x)+sin**2(x)+sin**2(x)+sin**2(x)+sin**2(x)",
       "(sin(x))**2+(sin(x))**2+(sin(x))**2+(sin(x))**2+sin**2*(x)"},
      {"2x", "2*x"},
      {"2 x", "2*x"},
      {"x 2", "x 2"},
      {"x y", "x y"},
      {"xy", "x*y"},
      {"2xyz(t)", "2*x*y*z*(t)"},
      {"x(y+1)", "x*(y+1)"},
      {"pi(2)", "pi*(2)"},
      {"ex", "e*x"},
      {"sin(x)", "sin(x)"},
      {"f(x)", "f(x)"},
      {"theta", "theta"},
      {"\u03B8", "theta"},
      {"x (y)", "x (y)"},
      {"3 (x+1)", "3*(x+1)"},
      {"2e", "2*e"},
      {"2e5", "2e5"},
      {"1.5E-3", "1.5E-3"},
      {"0x1f", "0*x1*f"},
      {"(x+1)(x-1)", "(x+1)*(x-1)"},
      {"(x) 2", "(x)*2"},
      {"  x  ", "x"},
      {"", "<missing or too long>"},
      {"   ", "<missing or too long>"},
      {std::string(301, 'x'), "<missing or too long>"},
  };
  for (const auto& c : cases) EXPECT_EQ(norm(c.in), c.out) << c.in;
  // 300 characters that begin with blanks pass the length test (counted before trimming).
  EXPECT_EQ(norm(std::string(299, ' ') + "x"), "x");
  // 300 blanks and the "x" make 301 characters, one too many, although trimming would leave just
  // one.
  EXPECT_EQ(norm(std::string(300, ' ') + "x"), "<missing or too long>");
  // Characters, not bytes: 300 two-byte characters pass.
  std::string greek;
  for (int i = 0; i < 300; ++i) greek += "\u03C0";
  EXPECT_NE(norm(greek), "<missing or too long>");
}

TEST(MathText, RewriteLeavesTheTextWhenSubstitutionFails) {
  EXPECT_EQ(mathtext_rewrite("(a)", R"(\2)", "abc"), "abc");  // no group 2: re.sub fails
  // Brackets in the replacement are plain text and \1 alone is expanded, so the matched "b"
  // becomes "[b]" and its neighbours stay.
  EXPECT_EQ(mathtext_rewrite("(b)", R"([\1])", "abc"), "a[b]c");
}

TEST(MathText, Tokens) {
  // Prints a token list as one letter per token, followed by ":" and the text when the token
  // carries any, or "fail" when the tokeniser refuses.
  auto kinds = [](std::string_view t) {
    auto toks = tokenize_math_text(t);
    if (!toks) return std::string("fail");
    std::string out;
    for (const MathToken& k : *toks) {
      // The enumerator's value indexes this string, so the letters must stay in the order of the
      // token kinds: number, name, string, operator, end.
      out += "NnSOE"[static_cast<int>(k.kind)];
      if (!k.text.empty()) out += ":" + k.text;
      out += ' ';
    }
    return out;
  };
  // Newlines are ignored inside brackets and at the end, but a second line of code fails. The
  // tokeniser does not judge numbers: "1.2.3" is a single token, and parse_number_literal refuses
  // it later. A sign joins a decimal exponent (2.5E+3) but not a hexadecimal literal, so 0x1e+5
  // gives three tokens.
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"x+1 # note", "n:x O:+ N:1 E "},
      {"x+1\n# note", "n:x O:+ N:1 E "},
      {"x+1\r\n  \n", "n:x O:+ N:1 E "},
      {"x+1\ny", "fail"},
      {"(x+\ny)", "O:( n:x O:+ n:y O:) E "},
      {"x+\\\n1", "n:x O:+ N:1 E "},
      {"x\\y", "fail"},
      {"(x", "fail"},
      {"x)", "fail"},
      {"x $ y", "fail"},
      {"x ! y", "fail"},
      {"x ? y", "fail"},
      {"'abc", "fail"},
      {"'a\\'b'", "S E "},
      {"'a\nb'", "fail"},
      {"\"\"\"a\"b\"\"\"", "S E "},
      {"''''''", "S E "},
      {"'''ab", "fail"},
      {"rb'x' f\"y\" Ub'z' Ux'z'", "S S S n:Ux S E "},
      {"1e-5 2.5E+3 1.2.3 0x1e+5 .5", "N:1e-5 N:2.5E+3 N:1.2.3 N:0x1e O:+ N:5 N:.5 E "},
      {"a**=b//=c>>=d<<=e...", "n:a O:**= n:b O://= n:c O:>>= n:d O:<<= n:e O:... E "},
      {"x:=y->z!=w", "n:x O::= n:y O:-> n:z O:!= n:w E "},
      {"\u00E9t\u00E9\u0661 _a", "n:\u00E9t\u00E9\u0661 n:_a E "},
      {"x\u00A0y", "fail"},
      {"x\ty\fz", "n:x n:y n:z E "},
  };
  for (const auto& c : cases) EXPECT_EQ(kinds(c.in), c.out) << c.in;
}

// These sizes feed the complexity limit, so changing one changes which formulas are accepted. A
// number counts 1, a name 2, and a unary or binary operator adds 2 to its operands: x+y*z is 2 + 2
// + (2 + 2 + 2) = 10.
TEST(MathText, TreeSizes) {
  struct Case {
    const char* text;
    std::uint64_t size;
  } cases[] = {
      {"7", 1},                  // ParseInt
      {"2.5", 1},                // ParseFloat
      {"'s'", 1},                // ParseLiteral
      {"x", 2},                  // ParseName
      {"(x)", 2},                // no node for the brackets
      {"x+y*z", 10},             // ParseBinary
      {"-x", 4},                 // ParseUnary
      {"f(x)", 5},               // ParseCall
      {"f(x, y=1)", 7},          // 3 + positional 2 + keyword 1 + 1
      {"f(*a)", 7},              // ParseOpaque: 2 + 1 + (2 + 2)
      {"a.b", 4},                // attribute
      {"a[1:2]", 7},             // subscript: 2 + 2 + 1 + 1 + 1
      {"a[]", 4},
      {"[1, x]", 5},
      {"(1, x)", 5},
      {"{1: 2}", 3},             // brace displays count 1
      {"x < y < z", 9},          // comparisons: 2 operators + 6 + 1
      {"not x", 4},
      {"x and y or z", 10},
      {"x if y else z", 7},
      {"lambda x, y: x", 8},     // 2 + 2*2 + 2
      {"[i for i in x]", 10},    // 2 + (2 + 1 + 2 + 2 + 1)
      {"a, b", 6},
      {"*a", 4},
      {"(x := 1)", 4},
      {"~x", 4},
      {"x | y", 6},
      {"2**-1", 6},
  };
  for (const auto& c : cases) EXPECT_EQ(size_of(c.text), std::optional<std::uint64_t>(c.size)) << c.text;
  // 159 units pass, 160 do not: "x" is 2 units, each "+x" adds 4, "+-1" adds 5, "+-x" 6.
  std::string body = "x";
  for (int i = 0; i < 38; ++i) body += "+x";
  // The starting "x" gives 2 and the 38 additions give 38*4 = 152, which leaves room for endings
  // that land exactly on either side of the limit.
  ASSERT_EQ(size_of(body), std::optional<std::uint64_t>(154));
  const std::string t159 = body + "+-1";
  const std::string exact160 = body + "+-x";
  ASSERT_EQ(size_of(t159), std::optional<std::uint64_t>(159));
  ASSERT_EQ(size_of(exact160), std::optional<std::uint64_t>(160));
  // The first x and the 38 added ones collect to 39*x, so the largest accepted tree is also
  // converted correctly.
  EXPECT_EQ(read(t159), "39*x - 1");
  EXPECT_EQ(read(exact160), "!the expression is too complex");
  // The call costs 3, the body 154 and "+11" another 2 + 1. A call of f is otherwise "unsupported
  // syntax", so the message below shows that the size is tested before conversion starts.
  const std::string call160 = "f(" + body + "+11)";  // 160 units whose conversion would fail
  ASSERT_EQ(size_of(call160), std::optional<std::uint64_t>(160));
  EXPECT_EQ(read(call160), "!the expression is too complex");
}

TEST(MathText, ParserShapesAndRefusals) {
  // Dereferences the token list unchecked, so it may be given only texts that the tokeniser
  // accepts.
  auto tree = [](std::string_view t) { return parse_math_tokens(*tokenize_math_text(t)); };
  auto s = tree("x - y - z");
  ASSERT_TRUE(s);
  ASSERT_EQ(s->kind, ParseNode::Kind::Binary);
  EXPECT_EQ(s->children[0].kind, ParseNode::Kind::Binary);  // (x - y) - z
  s = tree("2**3**2");
  ASSERT_TRUE(s);
  EXPECT_EQ(s->children[1].kind, ParseNode::Kind::Binary);  // 2**(3**2)
  s = tree("-x**2");
  ASSERT_TRUE(s);
  ASSERT_EQ(s->kind, ParseNode::Kind::Unary);  // -(x**2)
  s = tree("(f)(x)");
  ASSERT_TRUE(s);
  // Brackets leave no node, so "(f)(x)" is still a call of a plain name. In "f(x)(y)" the thing
  // called is itself a call, and that becomes Opaque.
  EXPECT_EQ(s->kind, ParseNode::Kind::Call);
  EXPECT_EQ(tree("f(x)(y)")->kind, ParseNode::Kind::Opaque);
  // The keyword argument y=1 counts its value, 1, plus 1 for the keyword, the same share as in the
  // size table.
  EXPECT_EQ(tree("f(x, y=1)")->keyword_size, 2u);
  for (const char* bad : {"f(y=1, x)", "x if y", "lambda x=1: x", "a.if", "await x", "x y", "", "f(,)", "a[1", "not"}) {
    // Some texts may already fail in the tokeniser, as an unclosed bracket does, so the token list
    // is tested before it is dereferenced.
    auto toks = tokenize_math_text(bad);
    EXPECT_FALSE(toks && parse_math_tokens(*toks)) << bad;
  }
  for (const char* good : {"x if y else z", "lambda x: x", "[i for i in x]", "{1: 2}", "a[1:2]", "a.b", "x < y < z",
                           "not x", "a, b", "f(**k)", "{**a, 'b': 1}", "x not in y is not z", "(yield)"}) {
    auto toks = tokenize_math_text(good);
    // This row sits among the accepted texts but must be refused, so the expected result is
    // flipped for it alone.
    const bool yield = std::string_view(good) == "(yield)";
    EXPECT_EQ(toks && parse_math_tokens(*toks), !yield) << good;  // yield is a keyword
  }
}

// Leading zeros are refused unless the whole number is zero ("012" against "00"), and an
// underscore must stand singly between digits or after a base prefix. A float that overflows is
// not a failure here: 1e400 reads as infinity, and the conversion refuses it later.
TEST(MathText, NumberLiterals) {
  struct Case {
    const char* text;
    const char* want;  // i<int>, f<float repr>, L (literal) or - (failure)
  } cases[] = {
      {"1_000", "i1000"}, {"1__0", "-"},     {"1_", "-"},       {"012", "-"},       {"00", "i0"},
      {"1e5", "f100000.0"}, {"1.", "f1.0"}, {".5", "f0.5"},    {"1.5e-3", "f0.0015"}, {"1e", "-"},
      {"1e+", "-"},        {"1.2.3", "-"},  {"1e5e5", "-"},    {"1e400", "finf"},  {"0x1F", "i31"},
      {"0b101", "i5"},     {"0o17", "i15"}, {"0x", "-"},       {"0b2", "-"},       {"2j", "L"},
      {"0x_1f", "i31"},    {"0X1_F", "i31"}, {"1E5J", "L"},     {"0_0", "i0"},      {"0.1", "f0.1"},
  };
  for (const auto& c : cases) {
    auto n = parse_number_literal(c.text);
    // Stays "-" when parsing fails. The leading letter keeps the kinds apart, so an integer 1
    // could not pass for a float 1.0.
    std::string got = "-";
    if (n && n->kind == ParseNode::Kind::Int) got = "i" + n->integer.get_str();
    if (n && n->kind == ParseNode::Kind::Float) got = "f" + value_repr(value_float(n->number));
    if (n && n->kind == ParseNode::Kind::Literal) got = "L";
    EXPECT_EQ(got, c.want) << c.text;
  }
}

// Decimals become exact fractions, so 0.1 gives 1/10 rather than a binary approximation. The rows
// also fix which message wins when several apply: theta/0 reports the unknown name before the
// division, and f(1/0) reports the unsupported call without reaching its argument.
TEST(MathText, ConversionAndMessages) {
  // The exponent limit includes 64 itself and works on the size, so -64 passes and -65 does not.
  // It also holds for plain numbers (2**100) and fractions (64.5), while a symbolic exponent such
  // as x**y is let through. Zero divisors are found after simplification, as x/(x-x) shows, and
  // 0**-1 has a message of its own.
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"2x^2 - 3x + 1", "2*x**2 - 3*x + 1"},
      {"sin**2(x) + cos**2(x)", "sin(x)**2 + cos(x)**2"},
      {"0.1", "1/10"},
      {"2.5e-1", "1/4"},
      {"1e400", "!unsupported syntax in '1e400'"},
      {"log(x)", "log(x)"},
      {"ln(x)", "log(x)"},
      {"arctan(x)", "atan(x)"},
      {"arcsin(x) + arccos(y)", "asin(x) + acos(y)"},
      {"sqrt(x)", "sqrt(x)"},
      {"theta", "!unknown name 'theta' (this capability uses x, y, z, t)"},
      {"\u03B8", "!unknown name 'theta' (this capability uses x, y, z, t)"},
      {"a", "!unknown name 'a' (this capability uses x, y, z, t)"},
      {"E", "!unknown name 'E' (this capability uses x, y, z, t)"},
      {"e", "E"},
      {"pi*t", "pi*t"},
      {"f(x)", "!unsupported syntax in 'f(x)'"},
      {"sin(x, 2)", "!unsupported syntax in 'sin(x, 2)'"},
      {"sin(x=1)", "!unsupported syntax in 'sin(x=1)'"},
      {"x < 1", "!unsupported syntax in 'x < 1'"},
      {"[1, 2]", "!unsupported syntax in '[1, 2]'"},
      {"'abc'", "!unsupported syntax in \"'abc'\""},
      {"Abs(x)", "!unsupported syntax in 'Abs(x)'"},
      {"1/0", "!division by zero in the expression"},
      {"x/(x-x)", "!division by zero in the expression"},
      {"0**-1", "!the expression is undefined"},
      {"x**64", "x**64"},
      {"2**-64", "1/18446744073709551616"},
      {"x**65", "!exponents are limited to 64 in size"},
      {"x**-65", "!exponents are limited to 64 in size"},
      {"2**100", "!exponents are limited to 64 in size"},
      {"x**64.5", "!exponents are limited to 64 in size"},
      {"x**y", "x**y"},
      {"theta/0", "!unknown name 'theta' (this capability uses x, y, z, t)"},
      {"f(1/0)", "!unsupported syntax in 'f(1/0)'"},
      {"  x +", "!cannot read the expression '  x +'"},
      {"x $ y", "!cannot read the expression 'x $ y'"},
      {"", "!the expression is missing or too long"},
      {"+x - -y", "x + y"},
      {"x**2**3", "x**8"},
      {"tan(x)/sec(x) + cot(y)*csc(z)", "tan(x)/sec(x) + csc(z)*cot(y)"},
  };
  for (const auto& c : cases) EXPECT_EQ(read(c.in), c.out) << c.in;
  // S of a str goes through the reader; a message becomes kind Value.
  const Value text = value_new_str("2x");
  // The span only points at the local value, which must therefore outlive the call.
  PyResult r = sympy_call("S", std::span<const Value>(&text, 1));
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(expr_to_text(value_expr(r.value())), "2*x");
  const Value bad = value_new_str("a");
  r = sympy_call("S", std::span<const Value>(&bad, 1));
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().kind, PyErrKind::Value);
  // The message comes through unchanged; the "!" in the table above is added by read() and is no
  // part of it.
  EXPECT_EQ(r.error().message, "unknown name 'a' (this capability uses x, y, z, t)");
}

TEST(MathText, NestedExactPowersStayBounded) {
  // Each exponent is within the limit; the exact value would have about 10^9 digits. The size
  // cap of exact powers keeps the last powers as nodes, so this is prompt and small.
  auto r = sympify_text("((((10**64)**64)**64)**64)**64");
  ASSERT_EQ(r.index(), 0u);
  const Expr& e = std::get<0>(r);
  // The checks below read the base and the exponent, which make sense only for a power node, so
  // the test stops here otherwise.
  ASSERT_TRUE(e.is(ExprKind::Pow));
  EXPECT_LE(mpz_bit_length(e.base().number().get_num()), BIGINT_MAX_BITS);
  // The whole exponent is 64**5. With 64*64 = 4096 kept outside, the base must be the exact value
  // of 10**(64**3), that is 10**262144, so three powers were worked out and the last two merged.
  EXPECT_EQ(text(e.exponent()), "4096");
}

TEST(MathText, DeepestTextsWithinTheLimit) {
  // About 150 nested brackets and 300 unary signs: the length limit bounds the recursion.
  std::string nested = std::string(149, '(') + "x" + std::string(149, ')');
  // Brackets add no nodes, so this tree has size 2 and passes the complexity limit however deep
  // the parser had to go.
  EXPECT_EQ(read(nested), "x");
  auto calls = [](int n) {
    std::string t;
    for (int i = 0; i < n; ++i) t += "sin(";
    return t + "x" + std::string(static_cast<std::size_t>(n), ')');
  };
  EXPECT_EQ(read(calls(49)), calls(49));               // 2 + 49*3 = 149 units
  // The text has 53*5 + 1 = 266 characters, within the length limit, so it is the tree size that
  // refuses it.
  EXPECT_EQ(read(calls(53)), "!the expression is too complex");  // 161 units
  std::string signs = std::string(299, '-') + "x";
  // 299 signs and the "x" make exactly 300 characters. The text passes the length test, is parsed
  // in full and is then refused by size.
  EXPECT_EQ(read(signs), "!the expression is too complex");
  EXPECT_EQ(read(std::string(298, '-') + "x"), "!the expression is too complex");
  // Calls the two stages directly, because read() reports just the refusal and would not show that
  // the parser builds the whole chain.
  auto toks = tokenize_math_text(std::string(299, '-') + "x");
  ASSERT_TRUE(toks);
  auto tree = parse_math_tokens(*toks);
  ASSERT_TRUE(tree);
  EXPECT_EQ(ast_size(*tree), 2u + 2 * 299);
  // 78 signs give 2 + 78*2 = 158 units, just under the limit, and an even number of minus signs
  // cancels out.
  EXPECT_EQ(read(std::string(78, '-') + "x"), "x");
  std::string brackets = std::string(150, '[') + std::string(150, ']');
  // The message quotes the text as typed, although normalisation turns square brackets into round
  // ones before parsing.
  EXPECT_EQ(read(brackets), "!unsupported syntax in '" + std::string(150, '[') + std::string(150, ']') + "'");
}

TEST(MathText, PatternsAreCompiledOncePerThread) {
  // The first read gives the reader the chance to compile its patterns before the pointer is
  // taken.
  read("2x + sin**2(y)");
  // The raw pointer owns nothing and is used only for comparing addresses, never dereferenced.
  const CompiledPattern* word = re_compile("[A-Za-z_]+").value().get();
  read("3y(t)");
  EXPECT_EQ(re_compile("[A-Za-z_]+").value().get(), word);
}

}  // namespace
