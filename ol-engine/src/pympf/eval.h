// Multi-precision evaluation of an expression at a binding of its variables, for functions made
// from expressions when the working precision is 54 bits or more.
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <variant>

#include "pympf/mpf.h"
#include "sym/eval.h"
#include "sym/expr.h"

// e evaluated node by node in stored order at Z = the working precision (each operation at Z
// bits, ties to even), names[i] bound to args[i]; the exact numbers of e are rounded to p bits
// (the precision the function was made at; 0 counts as 1). Failures: a pole (ZeroDivision), an
// integer exponent beyond 64 bits (Overflow), an unbound symbol, zoo or nan (Undefined), a value
// outside a function's real domain (NotReal).
std::variant<MpFloat, EvalFailure> mpf_eval_expr(const Expr& e, std::span<const std::string> names,
                                                 std::span<const MpFloat> args, std::uint64_t p);

// n exactly when it fits a signed 64-bit integer, otherwise rounded to `bits` (ties to even).
MpFloat mpf_from_integer(const mpz_class& n, std::uint64_t bits);
// b ** y at `bits` bits, ties to even, with the constants borrowed.
MpFloat mpf_pow_cached(const MpFloat& b, const MpFloat& y, std::uint64_t bits);
// One function node at `bits` bits.
std::variant<MpFloat, EvalFailure> mpf_func_eval(ExprFuncKind kind, const MpFloat& x, std::uint64_t bits);
