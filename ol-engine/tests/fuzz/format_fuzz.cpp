// format(value, spec): any spec over any kind of value gives a text or an error, and the text
// stays within the widths and precisions the spec may ask for. Fields: the value (a typed value:
// fuzz_value), the spec.
#include <cstdlib>

#include "fuzz.h"
#include "py/format.h"
#include "py/repr.h"

OL_FUZZ_SEEDS() {
  std::vector<std::string> seeds;
  for (const auto& row : fixture::read(fuzz_path("../fixtures/format.txt"))) {
    if (row.size() < 3) continue;
    if (row[0] == "int") seeds.push_back(fuzz_join({"i" + row[1], row[2]}));
    if (row[0] == "float") seeds.push_back(fuzz_join({"f" + float_repr(std::strtod(row[1].c_str(), nullptr)), row[2]}));
  }
  for (const char* spec : {"#010x", ",", "_b", "010,", "^5c", ".2", "%", "abc", "+", "08.2f", " .1f", "-.2f", "z.2f",
                           "6.1f", ".3e", "1048577", "\xc3\xa9^30", ".65536g"}) {
    seeds.push_back(fuzz_join({"i-255", spec}));
    seeds.push_back(fuzz_join({"f-1.5", spec}));
    seeds.push_back(fuzz_join({"c1,-2", spec}));
    seeds.push_back(fuzz_join({"q-1/1000", spec}));
  }
  seeds.push_back(fuzz_join({"q1/3", ".9999999999999999f"}));
  seeds.push_back(fuzz_join({"sabc", "<5"}));
  seeds.push_back(fuzz_join({"b1", ".2f"}));
  return seeds;
}

OL_FUZZ_TARGET(input) {
  std::vector<std::string_view> f = fuzz_fields(input, 2);
  Value v = fuzz_value(f[0]);
  PyResult r = builtin_format(v, f[1]);
  if (!r.ok()) return;
  // Two parts of a complex number, each padded and written to the largest precision.
  constexpr std::size_t most = 2 * (4 * FORMAT_WIDTH_MAX + FORMAT_PRECISION_MAX + 2 * 4400);
  if (r.value().str().size() > most) fuzz_fail("a text longer than any spec asks for", f[1]);
}
