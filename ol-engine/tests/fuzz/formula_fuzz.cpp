// Formula trees from the pack's JSON form: any JSON reads as a tree or is refused with a message,
// and a tree evaluates (with and without its error bounds) to a value or a refusal. Fields: the
// tree's JSON text, the bindings "name=number,name=number".
#include "expr/bounds.h"
#include "expr/eval.h"
#include "fuzz.h"
#include "json.h"
#include "num.h"

OL_FUZZ_SEEDS() {
  std::vector<std::string> seeds;
  for (const char* file : {"../fixtures/formula_eval.txt", "../fixtures/formula_bounds.txt"}) {
    for (const auto& row : fixture::read(fuzz_path(file))) {
      if (row.size() < 2) continue;
      // Bindings are written with float.hex values; the target reads decimal ones.
      std::string b;
      if (row[1] != "-") {
        std::size_t at = 0;
        while (at < row[1].size()) {
          std::size_t comma = row[1].find(',', at), eq = row[1].find('=', at);
          if (eq == std::string::npos || (comma != std::string::npos && eq > comma)) break;
          std::string value = row[1].substr(eq + 1, comma == std::string::npos ? std::string::npos : comma - eq - 1);
          if (!b.empty()) b += ',';
          b += row[1].substr(at, eq - at) + "=" + format_sig(fixture::f64(value), 17);
          if (comma == std::string::npos) break;
          at = comma + 1;
        }
      }
      seeds.push_back(fuzz_join({row[0], b}));
    }
  }
  return seeds;
}

OL_FUZZ_TARGET(input) {
  std::vector<std::string_view> f = fuzz_fields(input, 2);
  JsonParseResult j = json_parse(f[0], 64);
  if (!j.ok()) return;
  OrError<FormulaExpr> tree = expr_from_json(*j.value);
  if (!tree.ok()) {
    if (tree.error.empty()) fuzz_fail("a tree refused without a message", f[0]);
    return;
  }
  FormulaBindings b;
  std::string_view rest = f[1];
  while (!rest.empty()) {
    std::size_t comma = rest.find(',');
    std::string_view item = rest.substr(0, comma);
    if (std::size_t eq = item.find('='); eq != std::string_view::npos)
      b.insert_or_assign(std::string(item.substr(0, eq)), parse_float_text(item.substr(eq + 1)).value_or(0.0));
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
  (void)eval_expr_complex(*tree.value, b);
  (void)eval_expr(*tree.value, b);
  (void)formula_value_reliable(*tree.value, b);
  (void)formula_sign(*tree.value, b);
  (void)residual_at({*tree.value}, b, b.empty() ? "x" : b.begin()->first, 1.5);
}
