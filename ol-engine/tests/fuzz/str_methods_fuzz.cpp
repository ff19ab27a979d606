// The methods of str values: any receiver, method name and arguments give a value or an error,
// and a text result stays within the size limit. Fields: the method, the receiver, then up to
// three arguments as typed values (fuzz_value).
#include "fuzz.h"
#include "py/methods.h"
#include "py/repr.h"

OL_FUZZ_SEEDS() {
  std::vector<std::string> seeds;
  for (const auto& row : fixture::read(fuzz_path("../fixtures/str_methods.txt"))) {
    if (row.size() < 5 || row[0] != "str") continue;
    std::vector<std::string> fields = {row[1], fixture::unhex(row[2])};
    // Arguments as the table writes them: n None, i int, s hex text, t comma-separated hex texts.
    for (std::size_t k = 3; k + 2 < row.size(); ++k) {
      const std::string& a = row[k];
      if (a[0] == 's') {
        fields.push_back(fuzz_str(fixture::unhex(a.substr(1))));
      } else if (a[0] == 't') {
        std::string t = "t";
        std::size_t at = 1;
        for (;;) {
          std::size_t comma = a.find(',', at);
          if (t.size() > 1) t += '\x1e';
          t += fuzz_str(fixture::unhex(a.substr(at, comma == std::string::npos ? comma : comma - at)));
          if (comma == std::string::npos) break;
          at = comma + 1;
        }
        fields.push_back(t);
      } else {
        fields.push_back(a);
      }
    }
    seeds.push_back(fuzz_join(fields));
  }
  seeds.push_back(fuzz_join({"translate", "abc", "di97\x1en\x1ei98\x1esxy"}));
  seeds.push_back(fuzz_join({"ljust", "ab", "i1000000", "s\xc3\xa9"}));
  seeds.push_back(fuzz_join({"join", ",", "lsa\x1esb\x1ei1"}));
  return seeds;
}

OL_FUZZ_TARGET(input) {
  std::vector<std::string_view> f = fuzz_fields(input, 5);
  Value receiver = value_new_str(f[1]);
  std::vector<Value> args;
  for (std::size_t k = 2; k < f.size() && !f[k].empty(); ++k) args.push_back(fuzz_value(f[k]));
  PyResult r = call_method(receiver, f[0], args);
  if (!r.ok()) return;
  if (r.value().is(ValueKind::Str) && r.value().str().size() > SEQ_MAX_BYTES && r.value().str().size() > f[1].size() * 3)
    fuzz_fail("a text beyond the size limit", f[0]);
  (void)value_repr(r.value());
}
