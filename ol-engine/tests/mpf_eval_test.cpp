/*
 * Evaluates small expression trees in multi-precision and compares the exact text of each answer.
 * A prefix string goes through TreeReader into an expression, and run evaluates it with two
 * precisions and turns a number or a failure into one string. The table test and the edge cases
 * both compare that string, so a wrong last bit or a wrong kind of failure shows up as a text
 * mismatch. The working precision is shared state, so run changes it only inside a PrecisionScope.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "fixture.h"
#include "mpf_codec.h"
#include "pympf/eval.h"

namespace {

// A tree in prefix form, built as written with the direct constructors (stored order kept).
class TreeReader {
 public:
  // Parentheses get blanks around them so that reading by whitespace yields the tokens: "(pow x
  // -2)" becomes "(", "pow", "x", "-2", ")".
  explicit TreeReader(const std::string& text) {
    std::string spaced;
    for (char c : text) {
      if (c == '(' || c == ')') {
        spaced += ' ';
        spaced += c;
        spaced += ' ';
      } else {
        spaced += c;
      }
    }
    std::istringstream in(spaced);
    for (std::string t; in >> t;) tokens_.push_back(t);
  }
  // Recursive descent over tokens_: one call consumes exactly one leaf or one bracketed subtree
  // and leaves pos_ just behind it. The text must have balanced parentheses, since the end of the
  // tokens is not tested for.
  Expr read() {
    const std::string t = tokens_[pos_++];
    if (t != "(") return leaf(t);
    const std::string head = tokens_[pos_++];
    std::vector<Expr> kids;
    while (tokens_[pos_] != ")") kids.push_back(read());
    // Steps over the closing parenthesis, so the caller's loop goes on with the next sibling
    // instead of ending early.
    ++pos_;
    if (head == "add") return Expr::make_add(std::move(kids));
    if (head == "mul") return Expr::make_mul(std::move(kids));
    if (head == "pow") return Expr::make_pow(kids[0], kids[1]);
    auto k = expr_func_kind_from_name(head);
    EXPECT_TRUE(k) << head;
    return Expr::make_func(*k, kids[0]);
  }

 private:
  // The constant names are tried first, so a tree cannot have a symbol called pi, E, zoo or nan. A
  // leading digit or minus makes a number, and whatever is left is a symbol.
  static Expr leaf(const std::string& t) {
    if (t == "pi") return expr_pi();
    if (t == "E") return expr_e();
    if (t == "zoo") return expr_zoo();
    if (t == "nan") return expr_nan();
    if (std::isdigit(static_cast<unsigned char>(t[0])) || t[0] == '-') {
      std::size_t slash = t.find('/');
      if (slash == std::string::npos) return Expr::make_number(Rational(mpz_class(t)));
      // "1/2" is cut at the slash into 1 and 2. Big integers on both sides keep long literals
      // exact.
      return Expr::make_number(fraction_new(mpz_class(t.substr(0, slash)), mpz_class(t.substr(slash + 1))));
    }
    return Expr::make_symbol(t);
  }
  std::vector<std::string> tokens_;
  std::size_t pos_ = 0;
};

// Fields of a table column; "-" stands for none.
std::vector<std::string> split(const std::string& s, char sep) {
  if (s == "-") return {};
  return fixture::split(s, sep);
}

// The leading "!" keeps failures apart from number texts, none of which start with it.
const char* failure_name(EvalFailure f) {
  switch (f) {
    case EvalFailure::ZeroDivision: return "!ZeroDivision";
    case EvalFailure::Overflow: return "!Overflow";
    case EvalFailure::Undefined: return "!Undefined";
    case EvalFailure::NotReal: return "!NotReal";
  }
  return "?";
}

// z is the working precision and p the precision at which exact numbers in the tree are made;
// ExactNumbersAtTheRecordedPrecision tells the two apart.
std::string run(const std::string& tree, std::uint64_t z, std::uint64_t p, const std::vector<std::string>& names,
                const std::vector<MpFloat>& args) {
  // Must stand before the assignment, so that the caller's precision is back when run returns.
  PrecisionScope scope;
  working_precision() = z;
  auto r = mpf_eval_expr(TreeReader(tree).read(), names, args, p);
  if (auto* f = std::get_if<EvalFailure>(&r)) return failure_name(*f);
  return mpfcodec::text(std::get<MpFloat>(r));
}

// Columns used: 1 is z, 2 is p, 3 the tree, 4 the names split at commas, 5 the arguments split at
// semicolons, 6 the wanted text.
TEST(MpfEval, NodeByNodeAgainstMpmath) {
  int n = 0;
  for (const auto& r : fixture::read("fixtures/mpf_eval.txt")) {
    std::vector<MpFloat> args;
    for (const auto& a : split(r[5], ';')) args.push_back(mpfcodec::parse(a));
    EXPECT_EQ(run(r[3], std::stoull(r[1]), std::stoull(r[2]), split(r[4], ','), args), r[6])
        << r[3] << " at Z = " << r[1] << ", p = " << r[2] << " with " << r[4] << " = " << r[5];
    ++n;
  }
  // A truncated table would otherwise pass, as the loop checks only the rows it finds.
  EXPECT_GT(n, 900);
}

MpFloat num(double x) { return MpFloat::from_f64(x, 64); }

TEST(MpfEval, EdgeCases) {
  struct Case {
    const char* tree;
    std::vector<std::string> names;
    std::vector<MpFloat> args;
    const char* want;
    std::uint64_t z = 100;
  };
  // Kept in a named string because a case below stores its c_str(), which has to stay valid until
  // the loop is done.
  const std::string sqrt2 = mpfcodec::text([] {
    MpFloat s(100);
    mpfr_sqrt_ui(s.raw(), 2, MPFR_RNDN);
    return s;
  }());
  // MpFloat(64) is a NaN argument. The sign of a zero matters: log of 0 is -inf, but log of -0 is
  // not real. With a name bound twice the first binding counts, so x = 1 and x = 5 give 1 + 1 =
  // 1p1; a name without an argument is undefined. The exponent 1180591620717411303424 is 2^70.
  const Case cases[] = {
      {"(pow x 2)", {"x"}, {num(2)}, "1p2"},
      {"(pow x -2)", {"x"}, {num(2)}, "1p-2"},
      {"(pow x 1/2)", {"x"}, {num(2)}, sqrt2.c_str()},
      {"(pow x 1/2)", {"x"}, {num(-2)}, "!NotReal"},
      {"(pow x 1/2)", {"x"}, {MpFloat::zero(64, true)}, "!NotReal"},
      {"(pow x -1)", {"x"}, {num(0)}, "!ZeroDivision"},
      {"(pow x y)", {"x", "y"}, {num(0), num(0)}, "1p0"},
      {"(pow x y)", {"x", "y"}, {num(0), num(2.5)}, "0"},
      {"(pow x y)", {"x", "y"}, {num(0), num(-2.5)}, "!ZeroDivision"},
      {"(pow x y)", {"x", "y"}, {num(0), MpFloat::inf(true)}, "!ZeroDivision"},
      {"(pow x y)", {"x", "y"}, {num(0), MpFloat(64)}, "0"},
      {"(pow x y)", {"x", "y"}, {num(-8), num(3)}, "-1p9"},
      {"(pow x y)", {"x", "y"}, {num(-8), num(2.5)}, "!NotReal"},
      {"(pow x y)", {"x", "y"}, {MpFloat::inf(true), num(3)}, "-inf"},
      {"(pow x 1180591620717411303424)", {"x"}, {num(2)}, "!Overflow"},
      {"(pow x 9223372036854775807)", {"x"}, {num(1)}, "1p0"},
      {"(add x y)", {"x"}, {num(1)}, "!Undefined"},
      {"(add x 1)", {"x", "x"}, {num(1), num(5)}, "1p1"},
      {"(add x 1)", {"y", "x"}, {num(1)}, "!Undefined"},
      {"zoo", {}, {}, "!Undefined"},
      {"(add nan x)", {"x"}, {num(1)}, "!Undefined"},
      {"(csc x)", {"x"}, {num(0)}, "!ZeroDivision"},
      {"(cot x)", {"x"}, {num(0)}, "!ZeroDivision"},
      {"(log x)", {"x"}, {num(0)}, "-inf"},
      {"(log x)", {"x"}, {MpFloat::zero(64, true)}, "!NotReal"},
      {"(log x)", {"x"}, {num(-1)}, "!NotReal"},
      {"(log x)", {"x"}, {MpFloat::inf(false)}, "inf"},
      {"(log x)", {"x"}, {MpFloat(64)}, "nan"},
      {"(asin x)", {"x"}, {num(2)}, "!NotReal"},
      {"(acos x)", {"x"}, {MpFloat(64)}, "nan"},
      {"(Abs x)", {"x"}, {MpFloat::inf(true)}, "inf"},
      {"(Abs x)", {"x"}, {num(-3)}, "3p0"},
      {"(add x 1)", {"x"}, {num(1)}, "1p1", 56},
      // A failing first term: later terms are not evaluated (the unbound y is not reached).
      {"(add (log x) y)", {"x"}, {num(-1)}, "!NotReal"},
  };
  for (const auto& c : cases) EXPECT_EQ(run(c.tree, c.z, 100, c.names, c.args), c.want) << c.tree;
}

TEST(MpfEval, ExactNumbersAtTheRecordedPrecision) {
  // 1/3 made at 53 bits, evaluated at 200: 53 bits; pi in the same tree carries 200 bits.
  std::string third = run("1/3", 200, 53, {}, {});
  MpFloat t53(53);
  mpfr_set_ui(t53.raw(), 1, MPFR_RNDN);
  mpfr_div_ui(t53.raw(), t53.raw(), 3, MPFR_RNDN);
  EXPECT_EQ(third, mpfcodec::text(t53));
  MpFloat pi200(200);
  mpfr_const_pi(pi200.raw(), MPFR_RNDN);
  EXPECT_EQ(run("pi", 200, 53, {}, {}), mpfcodec::text(pi200));
  // One bit leaves only powers of two; 1/3 lies nearer to 1/4 than to 1/2, hence 1p-2.
  EXPECT_EQ(run("1/3", 200, 0, {}, {}), "1p-2") << "precision 0 counts as 1";
}

TEST(MpfEval, FailuresBecomeErrors) {
  EXPECT_EQ(error_kind_debug(eval_error_to_pyerr(EvalFailure::Overflow)),
            "Value(\"the expression is not defined there (OverflowError)\")");
  EXPECT_EQ(error_kind_debug(eval_error_to_pyerr(EvalFailure::NotReal)), "Value(\"the expression is not real there\")");
}

}  // namespace
