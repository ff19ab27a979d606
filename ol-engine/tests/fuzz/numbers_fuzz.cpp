// Number texts: float(), int() and the decimal readers over any text, and the texts written for
// whatever number they read (the shortest text of a float reads back as the same float).
#include <cmath>
#include <cstring>

#include "decimal.h"
#include "fuzz.h"
#include "num.h"
#include "py/convert.h"
#include "py/repr.h"

OL_FUZZ_SEEDS() {
  std::vector<std::string> seeds = {"1e308", "-0.0", "1e-400", "0x1p3", "1_000.5", "  +inf ", "nAn", "12/-4",
                                    "9" + std::string(400, '9'), "1e100000", "1e100001", "3.14159e-5"};
  for (const auto& row : fixture::read(fuzz_path("../fixtures/num.txt")))
    if (row.size() >= 2 && row[0] == "pft") seeds.push_back(fixture::unhex(row[1]));
  for (const auto& row : fixture::read(fuzz_path("../fixtures/convert.txt")))
    if (row.size() >= 2 && (row[0] == "int" || row[0] == "float")) seeds.push_back(fixture::unhex(row[1]));
  return seeds;
}

namespace {

void check_float_text(double x) {
  std::string repr = float_repr(x);
  if (std::isfinite(x)) {
    std::optional<double> back = decimal_to_f64(repr);
    if (!back || std::memcmp(&*back, &x, sizeof x) != 0) fuzz_fail("the shortest text does not read back", repr);
    (void)fraction_from_text(x);
    (void)float_to_int(x);
  }
  for (std::size_t digits : {1u, 6u, 12u, 17u, 40u}) (void)format_sig(x, digits);
}

}  // namespace

OL_FUZZ_TARGET(input) {
  if (auto x = parse_float_text(input)) check_float_text(*x);
  if (auto x = decimal_to_f64(input)) check_float_text(*x);
  (void)read_float_literal(input);
  (void)rational_from_text(input);
  Value text = value_new_str(input);
  if (PyResult i = builtin_int(text); i.ok()) (void)value_repr(i.value());
  if (PyResult f = builtin_float(text); f.ok()) (void)value_repr(f.value());
}
