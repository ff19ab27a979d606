// Shared by the question reader's tests: the committed JSON fixtures and the packs they run over.
// Packs live for the whole test program, so that no pack is ever rebuilt at a freed address (the
// question-index cache is keyed by the pack's address and a fingerprint of its data).
#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <sstream>
#include <string>

#include "json.h"
#include "pack/pack.h"

namespace askfix {

inline std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

inline Json read_json(const std::string& path) {
  JsonParseResult r = json_parse(read_file(path), 1000);
  if (!r.ok()) {
    ADD_FAILURE() << path << ": " << json_error_text(r.error);
    return Json();
  }
  return std::move(*r.value);
}

// A pack kept alive until the program ends.
inline const Pack& keep_pack(std::string_view text) {
  static std::deque<Pack>* packs = new std::deque<Pack>;
  PackLoad r = load_pack_text(text);
  if (auto* e = std::get_if<std::string>(&r)) {
    ADD_FAILURE() << "pack does not load: " << *e;
    packs->emplace_back();
  } else {
    packs->push_back(std::move(std::get<Pack>(r)));
  }
  return packs->back();
}

inline const Pack& builtin_pack() {
  static const Pack& p = [] () -> const Pack& {
    static std::deque<Pack> one;
    PackLoad r = load_pack();
    one.push_back(std::move(std::get<Pack>(r)));
    return one.back();
  }();
  return p;
}

inline const Pack& fixture_pack(const std::string& file) { return keep_pack(read_file("fixtures/" + file)); }

// A Python float.hex text, or null for NaN.
inline double hex_f64(const Json& v) { return v.is_null() ? std::nan("") : std::strtod(v.text().c_str(), nullptr); }

inline const Json& at(const Json& v, std::size_t i) { return v.items().at(i); }
inline const Json& get(const Json& v, std::string_view key) {
  static const Json null_value;
  const Json* f = v.find(key);
  return f ? *f : null_value;
}

// The expected answer holds "(solve)" where the engine's solve decides: the outcome, the message
// (the name and a full stop when solved) and the answer object, read from the answer itself.
inline void expect_answer(const Json& got, const Json& want, const std::string& what) {
  ASSERT_TRUE(got.is_object()) << what;
  ASSERT_EQ(got.members().size(), want.members().size()) << what << "\n" << json_to_text(got);
  for (std::size_t k = 0; k < want.members().size(); ++k) {
    const auto& [key, value] = want.members()[k];
    EXPECT_EQ(got.members()[k].first, key) << what;
    if (value.is_string() && value.text() == "(solve)") continue;
    EXPECT_EQ(got.members()[k].second, value) << what << " key " << key << ": " << json_to_text(got.members()[k].second);
  }
  const Json* answer = got.find("answer");
  if (answer == nullptr || !get(want, "answer").is_string()) return;
  ASSERT_TRUE(answer->is_object()) << what;
  EXPECT_EQ(get(got, "outcome"), get(*answer, "outcome")) << what;
  const std::string message = get(got, "outcome").text() == "SOLVED" ? get(got, "name").text() + "." : get(*answer, "message").text();
  EXPECT_EQ(get(got, "message").text(), message) << what;
}

}  // namespace askfix
