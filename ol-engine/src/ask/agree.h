// Whether a value read from a question agrees with a documented value, although the two may be
// written differently ("10" and 10, "[1, 2]" and "(1, 2)", "0.1" and "1e-1").
#pragma once
#include <vector>

#include "ask/tokens.h"
#include "json.h"
#include "lib.h"

namespace ask {

// Both finite and |a - b| <= e * max(|a|, |b|, 1e-300).
bool numbers_close(double a, double b, double e);
// A JSON number's text as a float; NaN when it does not read.
double json_number_f64(const Json& v);

// Numbers within 1e-9, arrays element by element; nothing else is close.
bool json_close(const Json& a, const Json& b);
// The tolerant comparison of a read value with an expected one (1e-6): numbers, texts read as
// lists or token by token, lists; in SI mode both must be objects with a number "si".
bool values_agree(const Json& a, const Json& b, bool si_mode);
// Token by token: numbers within 1e-9, every other pair by identical text.
bool tokens_agree(const std::vector<AskToken>& a, const std::vector<AskToken>& b);
// Text as a string, Int as its digits, Float as its shortest text (null when not finite), a JSON
// value copied.
Json input_value_to_json(const InputValue& v);

}  // namespace ask
