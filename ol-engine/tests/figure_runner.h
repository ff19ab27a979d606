// The fixture capabilities of fixtures/figures/pack.json, computed with the steps of
// sweeplib.fixture_run: each spends a fixed number of budgeted operations (a run stopped by its
// limit is not handled) and moves the fake clock by one tick.
#pragma once
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "json.h"
#include "pack/pack.h"
#include "pack/run.h"
#include "py/arith.h"
#include "py/repr.h"
#include "py/value.h"
#include "text.h"

namespace figfix {

inline std::chrono::steady_clock::time_point g_now{};
inline std::chrono::microseconds g_tick{0};

inline Json number(double x) { return Json::number(float_repr(x)); }

inline RunResult fixture_run(std::string_view key, const ProcInputs& in) {
  g_now += g_tick;
  const auto spend = [](std::uint64_t ops) {
    for (std::uint64_t i = 0; i < ops; ++i)
      if (!op_budget_check().ok()) return false;
    return true;
  };
  const auto f = [&](const char* name) { return std::get<double>(in.at(name)); };
  if (key == "fig_sweep") {
    const double x = f("x");
    const double n = static_cast<double>(std::get<std::int64_t>(in.at("n")));
    if (!spend(3000)) return RunNotHandled{};
    if (x > 9) return RunRefused{"too far"};
    return RunSolved{{{"y", number(x * x * n / 10 + 1)}, {"state", Json::string(x < 3 ? "low" : "high")}}, 0.0};
  }
  if (key == "fig_window") {
    const double r = f("r");
    if (!spend(3000)) return RunNotHandled{};
    if (r < 9 || r > 12) return RunRefused{"outside the window"};
    return RunSolved{{{"z", number((r - 10) * (r - 10) + 2 * r)}}, 0.0};
  }
  if (key == "fig_slow") {
    const double s = f("s");
    if (!spend(12 < s && s < 14 ? 1000000000 : 3000)) return RunNotHandled{};
    if (5 < s && s < 6) return RunRefused{"no answer"};
    return RunSolved{{{"q", number(s * 3 + 1)}}, 0.0};
  }
  if (key == "fig_steps") {
    const double t = 2 * f("h");
    if (!spend(3000)) return RunNotHandled{};
    return RunSolved{{{"y", number(t == std::floor(t) && std::fabs(std::fmod(t, 2)) == 1 ? 1.0 : 0.0)}}, 0.0};
  }
  if (key == "fig_decade") {
    const double g = f("g");
    if (!spend(3000)) return RunNotHandled{};
    return RunSolved{{{"y", number((0 < g && g < 1) || g > 50 ? 1.0 : 0.0)}}, 0.0};
  }
  if (key == "fig_edges") {
    if (!spend(3000)) return RunNotHandled{};
    return RunSolved{{{"y", number(f("k") * 2 + f("bus"))}}, 0.0};
  }
  if (key == "fig_count") {
    const std::int64_t n = std::get<std::int64_t>(in.at("N"));
    if (!spend(3000)) return RunNotHandled{};
    if (n % 3 == 0) return RunRefused{"divisible by 3"};
    return RunSolved{{{"y", number(static_cast<double>(n * n) / 4)}, {"kind", Json::string(n % 2 != 0 ? "odd" : "even")}}, 0.0};
  }
  if (key == "fig_vec") {
    const auto& v = std::get<std::vector<double>>(in.at("v"));
    if (!spend(2500)) return RunNotHandled{};
    double t = 0.0;
    for (std::size_t i = 0; i < v.size(); ++i) t = t + v[i] * static_cast<double>(i + 1);
    return RunSolved{{{"total", number(t * f("w"))}}, 0.0};
  }
  if (key == "fig_flat") {
    if (!spend(3000)) return RunNotHandled{};
    return RunSolved{{{"c", number(5.0)}, {"cls", Json::string(f("a") > 2 ? "B" : "A")}}, 0.0};
  }
  if (key == "fig_text_num") {
    const std::string& t = std::get<std::string>(in.at("t"));
    if (!spend(3000)) return RunNotHandled{};
    std::string digits;
    for (char c : t) {
      if (c >= '0' && c <= '9') {
        digits += c;
      } else if (!digits.empty()) {
        break;
      }
    }
    return RunSolved{{{"k", number(static_cast<double>(digits.empty() ? 0 : std::stoll(digits)) * 2)}}, 0.0};
  }
  if (key == "fig_choice") {
    std::string mode = std::string(trim_unicode_white_space(std::get<std::string>(in.at("mode"))));
    mode = str_change_case(mode, false);
    const double factor = mode == "eco" ? 0.5 : mode == "normal" ? 1.0 : 2.0;
    if (!spend(3000)) return RunNotHandled{};
    return RunSolved{{{"y", number(f("p") * factor + (std::get<bool>(in.at("on")) ? 1.0 : 0.0))}}, 0.0};
  }
  if (key == "fig_regime") {
    const double a = f("a"), b = f("b"), t = a + b;
    if (!spend(3000)) return RunNotHandled{};
    return RunSolved{{{"y", number(a * b)}, {"regime", Json::string(t < 3 ? "low" : t < 6 ? "mid" : "high")}}, 0.0};
  }
  if (key == "fig_many") {
    if (!spend(3000)) return RunNotHandled{};
    return RunSolved{{{"y", number(static_cast<double>(std::stoll(std::get<std::string>(in.at("c")).substr(1))))}}, 0.0};
  }
  if (key == "fig_vectors") {
    const auto& u = std::get<std::vector<double>>(in.at("u"));
    const auto& v = std::get<std::vector<double>>(in.at("v"));
    const double k = f("k");
    if (!spend(2000)) return RunNotHandled{};
    if (u.size() != 2 || v.size() != 2) return RunRefused{"two entries"};
    const double r0 = u[0] + k * v[0], r1 = u[1] + k * v[1];
    return RunSolved{{{"r", Json::array({number(r0), number(r1)})}, {"n", number(std::sqrt(r0 * r0 + r1 * r1))}}, 0.0};
  }
  if (key == "fig_roots") {
    const double k = f("k"), c = f("c"), disc = c * c - 4 * k;
    if (!spend(3000)) return RunNotHandled{};
    double re1, im1, re2, im2;
    if (disc >= 0) {
      const double sq = std::sqrt(disc);
      re1 = (-c + sq) / 2, re2 = (-c - sq) / 2, im1 = im2 = 0.0;
    } else {
      const double sq = std::sqrt(-disc);
      re1 = re2 = -c / 2, im1 = sq / 2, im2 = -sq / 2;
    }
    const double radius = std::max(std::sqrt(re1 * re1 + im1 * im1), std::sqrt(re2 * re2 + im2 * im2));
    const auto complex = [](double re, double im) { return Json::object({{"re", number(re)}, {"im", number(im)}}); };
    return RunSolved{{{"p1", complex(re1, im1)}, {"p2", complex(re2, im2)}, {"radius", number(radius)}}, 0.0};
  }
  if (key == "fig_zones") {
    const double a = f("a"), b = f("b");
    if (!spend(3000)) return RunNotHandled{};
    const auto zone = static_cast<std::int64_t>(std::floor(a + b));
    return RunSolved{{{"y", number(a * b)}, {"zone", Json::string("z" + std::to_string(((zone % 5) + 5) % 5))}}, 0.0};
  }
  if (key == "fig_sparse") {
    const double a = f("a"), b = f("b");
    if (!spend(3000)) return RunNotHandled{};
    if (a != b) return RunRefused{"off the diagonal"};
    return RunSolved{{{"y", number(a * b)}, {"regime", Json::string(a < 1 ? "low" : "high")}}, 0.0};
  }
  if (key == "fig_graph") {
    const auto& g = std::get<std::vector<Edge>>(in.at("G"));
    const double k = in.count("k") ? f("k") : 1.0;
    if (!spend(3000)) return RunNotHandled{};
    return RunSolved{{{"d", number(static_cast<double>(g.size()) * k)}, {"best_node", Json::string(g[0].to)}}, 0.0};
  }
  if (key == "fig_plane") {
    const auto& x = std::get<std::vector<std::vector<double>>>(in.at("X"));
    const double b = f("b");
    if (!spend(3000)) return RunNotHandled{};
    std::vector<Json> cls;
    for (const auto& row : x) cls.push_back(Json::string(row[0] + row[1] > b ? "a" : "b"));
    return RunSolved{{{"cls", Json::array(std::move(cls))}, {"score", number(static_cast<double>(x.size()) + b)}}, 0.0};
  }
  if (key == "fig_cells") {
    const double a = f("a");
    if (!spend(3000)) return RunNotHandled{};
    const auto row = [](std::vector<double> v) {
      std::vector<Json> out;
      for (double x : v) out.push_back(number(x));
      return Json::array(std::move(out));
    };
    return RunSolved{{{"A_edge", Json::array({row({1, 2, 3}), row({4, 5, 6}), row({7, 8, 9})})},
                      {"M", Json::array({row({a, -a}), row({2 * a, a * a})})}},
                     0.0};
  }
  return RunNotHandled{};
}

// The fixture pack with the runner in its run slot.
inline const Pack& sweep_pack() {
  static const Pack pack = [] {
    std::ifstream in("fixtures/figures/pack.json", std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    PackLoad r = load_pack_text(ss.str());
    if (auto* e = std::get_if<std::string>(&r)) {
      std::fprintf(stderr, "fixtures/figures/pack.json: %s\n", e->c_str());
      std::abort();
    }
    Pack p = std::move(std::get<Pack>(r));
    p.run = fixture_run;
    return p;
  }();
  return pack;
}

}  // namespace figfix
