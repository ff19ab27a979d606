// Shared by the mpmath dispatcher's tests: values of the oracle tables and tables of calls with
// their expected repr or error.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "fixture.h"
#include "mpf_codec.h"
#include "py/bignum.h"
#include "py/repr.h"
#include "pympf/mpf.h"
#include "pympf/mpmath.h"

namespace mpmath_table {

using Kw = std::pair<std::string, Value>;

// f:<float hex>, i:<int>, b:<0|1>, c:<re>,<im>, m:<exact number>, s:<UTF-8 hex>, L:<a>/<b>/...
inline Value decode(const std::string& s) {
  std::string body = s.substr(2);
  switch (s[0]) {
    case 'f': return value_float(fixture::f64(body));
    case 'i': return bigint_to_value(mpz_class(body));
    case 'b': return value_bool(body == "1");
    case 'c': {
      auto parts = fixture::split(body, ',');
      return value_complex(fixture::f64(parts[0]), fixture::f64(parts[1]));
    }
    case 'm': return value_new_mpf(mpfcodec::parse(body));
    case 's': return value_new_str(fixture::unhex(body));
    case 'L': {
      std::vector<Value> items;
      if (!body.empty())
        for (const auto& item : fixture::split(body, '/')) items.push_back(decode(item));
      return value_new_list(std::move(items));
    }
  }
  ADD_FAILURE() << "bad value " << s;
  return value_none();
}

// name=<value> pairs separated by ';', "-" for none.
inline std::vector<Kw> decode_kwargs(const std::string& s) {
  std::vector<Kw> out;
  if (s == "-") return out;
  for (const auto& k : fixture::split(s, ';')) {
    std::size_t eq = k.find('=');
    out.emplace_back(k.substr(0, eq), decode(k.substr(eq + 1)));
  }
  return out;
}

struct Case {
  std::uint64_t prec;
  const char* name;
  std::vector<Value> args;
  const char* want;  // the repr of the answer, or the error's debug form
  std::vector<Kw> kwargs = {};
};

inline void run(const std::vector<Case>& cases) {
  PrecisionScope scope;
  for (const auto& c : cases) {
    working_precision() = c.prec;
    PyResult r = mpmath_call(c.name, c.args, c.kwargs);
    std::string args;
    for (const auto& a : c.args) args += value_repr(a) + " ";
    EXPECT_EQ(r.ok() ? value_repr(r.value()) : error_kind_debug(r.error()), c.want)
        << c.name << "(" << args << ") at " << c.prec << " bits";
    EXPECT_EQ(working_precision(), c.prec) << c.name << " changed the working precision";
  }
}

}  // namespace mpmath_table
