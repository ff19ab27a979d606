// Reading the figure fixtures: the JSON tables that fixtures/figures/gen_figures.py writes from
// its transcription, and the fixture pack with a scripted runner in its run slot.
#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>

#include "json.h"
#include "pack/pack.h"

namespace figfix {

inline Json read_json(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  JsonParseResult r = json_parse(ss.str());
  EXPECT_TRUE(r.ok()) << path << ": " << json_error_text(r.error);
  return r.ok() ? std::move(*r.value) : Json::array();
}

// A number argument: a JSON number, or "nan", "inf", "-inf".
inline double num(const Json& v) {
  if (v.is_string()) return v.text() == "nan" ? NAN : v.text() == "inf" ? INFINITY : -INFINITY;
  return v.as_f64().value_or(NAN);
}

inline std::vector<std::string> texts(const Json& v) {
  std::vector<std::string> out;
  for (const Json& t : v.items()) out.push_back(t.text());
  return out;
}

inline Pack load_fixture_pack() {
  std::ifstream in("fixtures/figures/pack.json", std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  PackLoad r = load_pack_text(ss.str());
  if (auto* e = std::get_if<std::string>(&r)) {
    ADD_FAILURE() << *e;
    return Pack{};
  }
  return std::move(std::get<Pack>(r));
}

}  // namespace figfix
