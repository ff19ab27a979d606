// Coercion of a stated input by its declared type. Fields: the type, how the value arrives ("T"
// a text, "J" a JSON value as the request reader hands it over, "R" a JSON value kept whole),
// the value, the choices (comma-separated) and the bounds "min,max,min_length,max_length" (each
// may be empty).
#include <charconv>

#include "coerce/coerce.h"
#include "fuzz.h"

namespace {

// Keeps empty pieces, so ",,2,3" gives "", "", "2" and "3", and an empty text gives one empty
// piece. The pieces are views into s, whose bytes must outlive them.
std::vector<std::string_view> cut(std::string_view s, char sep) {
  std::vector<std::string_view> out;
  for (;;) {
    std::size_t k = s.find(sep);
    out.push_back(s.substr(0, k));
    if (k == std::string_view::npos) return out;
    s.remove_prefix(k + 1);
  }
}

// Reads a number only if it takes up the whole text: "", "12x", " 1" and a value out of range for
// T all give none, as does "-1" for an unsigned T.
template <class T>
std::optional<T> number(std::string_view s) {
  T v{};
  auto r = std::from_chars(s.data(), s.data() + s.size(), v);
  if (r.ec != std::errc() || r.ptr != s.data() + s.size()) return std::nullopt;
  return v;
}

}  // namespace

OL_FUZZ_SEEDS() {
  // Rows may stop early, since fuzz_fields gives empty texts for missing fields. Literals are
  // split after \x92 because the escape would otherwise swallow the digit that follows.
  const std::vector<std::vector<std::string>> cases = {
      {"vector", "T", "[1, 2, 3]"},
      {"vector", "T", "\xe2\x88\x92" "2 1_0 .5"},
      {"vector", "J", "[1, \"2.5\", \"\xe2\x88\x92" "3\"]"},
      {"vector", "J", "{\"4\": 0, \"5\": 0}"},
      {"vector", "T", "1 x 3 4", "", ",,2,3"},
      {"matrix", "T", "[[1 2] [3 4]]"},
      {"matrix", "T", "1 2;; 3 4;"},
      {"matrix", "J", "[[1, 2], {\"3\": 0, \"4\": 0}]"},
      {"integer", "T", "12,345"},
      {"integer", "T", "1e3", "", "1,366"},
      {"integer", "R", "7.0"},
      {"integer", "J", "99999999999999999999"},
      {"boolean", "T", " YES "},
      {"boolean", "J", "true"},
      {"choice", "T", " Lagging ", "lagging,leading,Star"},
      {"choice", "T", "\xcf\x83\xce\x91", "\xce\xa3\xce\xb1"},
      {"text", "T", "\xc3\xa4\xc3\xb6\xc3\xbc", "", ",,,3"},
      {"edges", "T", "A-B 4; B C \xe2\x88\x92" "2"},
      {"edges", "T", "1-2 0.1, 2-3"},
      {"edges", "J", "[[\"A\", \"B\", 1], [\"B\", \"C\"]]"},
      {"edges", "T", "1-2, 2-3, 3-1", "", ",,1,2"},
      {"number", "J", "1"},
  };
  std::vector<std::string> seeds;
  for (const auto& c : cases) seeds.push_back(fuzz_join(c));
  return seeds;
}

OL_FUZZ_TARGET(input) {
  std::vector<std::string_view> f = fuzz_fields(input, 5);
  InputSpec spec;
  spec.symbol = "x";
  spec.type = std::string(f[0]);
  // Without this test an empty field would add one empty choice, as cut() never returns an empty
  // list.
  if (!f[3].empty())
    for (std::string_view c : cut(f[3], ',')) spec.choices.emplace_back(c);
  std::vector<std::string_view> bounds = cut(f[4], ',');
  // Pads a short list with empty views and drops extras, so the four indexes below exist. An empty
  // bound reads as no number and stays unset.
  bounds.resize(4);
  if (auto v = number<double>(bounds[0])) spec.min = InputBound{*v, std::string(bounds[0])};
  if (auto v = number<double>(bounds[1])) spec.max = InputBound{*v, std::string(bounds[1])};
  if (auto v = number<std::uint64_t>(bounds[2])) spec.min_length = *v;
  if (auto v = number<std::uint64_t>(bounds[3])) spec.max_length = *v;

  // Any arrival mark other than "J" or "R" leaves the value as text.
  InputValue raw = std::string(f[2]);
  if (f[1] == "J" || f[1] == "R") {
    JsonParseResult j = json_parse(f[2]);
    if (!j.ok()) return;
    // "R" builds the variant's first alternative by index, keeping the JSON value whole instead of
    // passing it through json_to_input.
    raw = f[1] == "J" ? json_to_input(*j.value) : InputValue(std::in_place_index<0>, *j.value);
  }
  CoerceResult r = coerce_input(spec, raw);
  // A result must not be both accepted and refused; other outcomes pass, so the run mainly looks
  // for crashes.
  if (r.ok() && r.message) fuzz_fail("an argument together with a refusal", input);
  (void)input_value_text(raw);
}
