// Unit texts and dimension exponents: any text reads as a unit or is refused with one of the
// reader's messages.
#include "embed.h"
#include "fuzz.h"
#include "json.h"
#include "units.h"

OL_EMBED_DECLARE(pack)

namespace {

// Every "unit" text of the built-in pack.
void collect_units(const Json& v, std::vector<std::string>& out) {
  // Both loops run on every value, whatever its kind, so a "unit" text is found at any depth of
  // objects and lists. A "unit" member that is not a string adds no seed itself but is still
  // searched.
  for (const auto& [key, member] : v.members()) {
    if (key == "unit" && member.is_string()) out.push_back(member.text());
    collect_units(member, out);
  }
  for (const Json& item : v.items()) collect_units(item, out);
}

}  // namespace

OL_FUZZ_SEEDS() {
  // The degree sign and its C are two literals because a hex escape takes every hex digit that
  // follows, and C is one.
  std::vector<std::string> seeds = {"mm", "kWh", "\xc2\xb5m", "M\xce\xa9", "degC", "\xc2\xb0" "C", "(degC)", "%",
                                    "1/s", "m/s^2", "m**2", "m\xc2\xb2", "kg\xc2\xb7m\xc2\xb2", "(m/s)^(1/2)",
                                    "m^-3/4", "degC^2", "degC*m", "((m)", "", "3 / -4", "0.5", ".5", "2."};
  JsonParseResult pack = json_parse(OL_EMBEDDED(pack).text());
  if (pack.ok()) collect_units(*pack.value, seeds);
  return seeds;
}

OL_FUZZ_TARGET(input) {
  UnitParseResult r = units_parse(input);
  if (!r.ok() && r.error.empty()) fuzz_fail("a refusal without a message", input);
  if (r.ok() && r.dim->factor == 0.0) (void)unit_dim_scale(r.dim->exponents, 1, 2);
  if (r.ok()) {
    for (const DimExponent& e : r.dim->exponents)
      if (e.den <= 0) fuzz_fail("an exponent with a denominator that is not positive", input);
    (void)unit_dim_scale(r.dim->exponents, -3, 7);
  }
  // The same bytes are read once more as a bare exponent, the form of seeds such as "3 / -4" and
  // ".5". A text that is no exponent gives an empty result and passes.
  if (auto e = parse_dim_exponent(input); e && e->den <= 0) fuzz_fail("an exponent text read with a bad denominator", input);
  (void)unit_by_name(input);
}
