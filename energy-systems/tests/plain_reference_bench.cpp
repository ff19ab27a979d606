// Three-phase power written as plain C++ against the same contract as the road: the request read,
// the inputs with their units, the checks, both runs, 12-digit rounding with round_sig12, the
// self-check and the response, byte for byte. The benchmark mode (--plain-reference) first checks
// that both give the same response to every one of 300 seeded random requests (some of them
// refused), then times the two in adjacent pairs over the same list.
#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "lib/model.h"
#include "num.h"
#include "py/repr.h"
#include "road_bench.h"
#include "road_fixture.h"

namespace {

// 300 requests: the voltage and current as JSON numbers or as texts in V, kV, A or kA, the power
// factor as a number or a text, either connection, the power-factor type left out or given; about
// one in twelve has a power factor above 1 or a negative current.
std::vector<std::string> random_requests() {
  // The seed is fixed, so each call in one build gives the same list, and the checked list is also
  // the timed one.
  std::mt19937_64 rng(20261215);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  auto number = [](double x, int decimals) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, x);
    return std::string(buf);
  };
  std::vector<std::string> out;
  for (int i = 0; i < 300; ++i) {
    std::string req = R"({"key":"energy_three_phase_power","inputs":{"VL":)";
    const double vl = 100.0 + unit(rng) * 30000.0;
    const double r = unit(rng);
    // Three in ten voltages are bare numbers in volts, four in ten are texts in V and the rest are
    // texts in kV. A voltage of 12345.6 becomes "12.346 kV", so the rounded text, not vl, is what
    // both sides compute from.
    if (r < 0.3) {
      req += number(std::round(vl), 0);
    } else if (r < 0.7) {
      req += "\"" + number(vl, 1) + " V\"";
    } else {
      req += "\"" + number(vl / 1000.0, 3) + " kV\"";
    }
    double il = 1.0 + unit(rng) * 900.0;
    const bool refuse_current = unit(rng) < 0.04;
    if (refuse_current) il = -il;
    req += R"(,"IL":)";
    // The second draw happens only when the first fails, giving half A, a quarter kA and a quarter
    // bare numbers. Adding or removing a draw shifts every later request.
    if (unit(rng) < 0.5) {
      req += "\"" + number(il, 2) + " A\"";
    } else if (unit(rng) < 0.5) {
      req += "\"" + number(il / 1000.0, 4) + " kA\"";
    } else {
      req += number(il, 2);
    }
    double pf = 0.05 + unit(rng) * 0.95;
    if (unit(rng) < 0.1) pf = 1.0;
    // A factor just above 1 can still print as 1.000 and is then accepted, so not every request
    // that takes this branch is refused.
    if (unit(rng) < 0.04) pf = 1.0 + unit(rng);
    req += R"(,"pf":)";
    req += unit(rng) < 0.5 ? number(pf, 3) : "\"" + number(pf, 3) + "\"";
    req += unit(rng) < 0.5 ? R"(,"connection":"star")" : R"(,"connection":"delta")";
    const double t = unit(rng);
    if (t < 0.3) req += R"(,"pf_type":"leading")";
    else if (t < 0.5) req += R"(,"pf_type":"lagging")";
    req += R"(},"target":null})";
    out.push_back(std::move(req));
  }
  return out;
}

// ---- the plain version --------------------------------------------------------------------

struct Stated {
  std::string_view name;
  std::string_view text;  // a string's contents or a number's text
  bool is_string = false;
};

// The members of the request's "inputs" object (strings without escapes and numbers, as the
// benchmark's requests have them); false for anything else.
bool read_request(std::string_view req, std::string_view& key, Stated* inputs, int& count) {
  // p is the read position and never passes req.size(), which compare needs to avoid throwing. The
  // views handed back point into req, so its text must outlive them.
  std::size_t p = 0;
  auto expect = [&](std::string_view s) {
    if (req.compare(p, s.size(), s) != 0) return false;
    p += s.size();
    return true;
  };
  auto string_at = [&](std::string_view& s) {
    if (p >= req.size() || req[p] != '"') return false;
    const std::size_t end = req.find('"', p + 1);
    if (end == std::string_view::npos) return false;
    s = req.substr(p + 1, end - p - 1);
    // An escaped quote would end the search too early, but its backslash is then inside s, so the
    // text is rejected here.
    if (s.find('\\') != std::string_view::npos) return false;
    p = end + 1;
    return true;
  };
  if (!expect("{\"key\":") || !string_at(key) || !expect(",\"inputs\":{")) return false;
  count = 0;
  while (p < req.size() && req[p] != '}') {
    if (count > 0 && !expect(",")) return false;
    // The caller's array holds eight entries, so a ninth member is turned down before it is
    // written.
    if (count == 8) return false;
    Stated& s = inputs[count++];
    if (!string_at(s.name) || !expect(":")) return false;
    if (p < req.size() && req[p] == '"') {
      if (!string_at(s.text)) return false;
      s.is_string = true;
    } else {
      // A bare value runs to the next comma or brace and is not checked here; read_double later
      // rejects a text such as null.
      const std::size_t end = req.find_first_of(",}", p);
      if (end == std::string_view::npos) return false;
      s.text = req.substr(p, end - p);
      p = end;
    }
  }
  // The loop stops on the closing brace without consuming it, so it is matched here together with
  // the fixed ending. Nothing may follow.
  return expect("},\"target\":null}") && p == req.size();
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// The whole text must be a number: an empty text or "50 A" fails. from_chars ignores the locale
// and skips no leading spaces, so callers trim first.
bool read_double(std::string_view s, double& x) {
  auto r = std::from_chars(s.data(), s.data() + s.size(), x);
  return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

// A voltage or a current: a number and a unit (the SI unit when none is written).
bool read_quantity(const Stated& s, char si, double& x) {
  std::string_view t = trim(s.text);
  std::size_t split = t.find(' ');
  // "12.346 kV" splits into "12.346" and "kV". Without a space the whole text is the number and
  // the unit is empty, which means the SI unit.
  std::string_view num = t.substr(0, split), unit = split == std::string_view::npos ? "" : trim(t.substr(split));
  if (!read_double(num, x)) return false;
  double factor = 1.0;
  if (unit.size() == 2 && unit[0] == 'k' && unit[1] == si) factor = 1e3;
  else if (!(unit.empty() || (unit.size() == 1 && unit[0] == si))) return false;
  x *= factor;
  return true;
}

// The field order matters: compute fills the struct by position.
struct Outputs {
  double P, Q, S, V_phase, I_phase;
};

// The zero test also matches -0.0 and returns plain 0.0, so no negative zero reaches the response.
// Infinities and NaN pass through unrounded.
double round12(double x) { return x == 0.0 ? 0.0 : std::isfinite(x) ? round_sig12(x) : x; }

// Needs pf in (0, 1], since acos gives NaN above 1. For 400 V, 50 A and 0.8 in star, S is about
// 34641 VA, P 27713 W, Q 20785 var and the phase voltage 230.9 V; leading makes Q negative. Keep
// the order of the multiplications, as another order can change the last bits.
Outputs compute(double VL, double IL, double pf, bool star, bool leading) {
  constexpr double SQRT3 = 1.7320508075688772;
  double phi = std::acos(pf);
  if (leading) phi = -phi;
  const double S = SQRT3 * VL * IL;
  double Q = S * std::sin(phi);
  const double P = S * pf;
  if (pf == 1.0) Q = 0.0;
  return {round12(P), round12(Q), round12(S), round12(star ? VL / SQRT3 : VL), round12(star ? IL : IL / SQRT3)};
}

// The difference is relative to the larger magnitude: 100 against 101 gives 1/101, about 0.0099.
// Two values both below 1e-15 count as equal, however far apart their ratio is.
double difference(double a, double b) {
  const double d = std::fabs(a - b);
  if (d == 0.0) return 0.0;
  const double scale = std::max(std::fabs(a), std::fabs(b));
  double r = 1e-300 < scale ? d / scale : INFINITY;
  if (0.0 < r && std::fabs(b) < 1e-15 && std::fabs(a) < 1e-15) r = 0.0;
  return r;
}

// JSON has no infinity or NaN, so such values are written as null.
void number(std::string& out, double x) {
  if (std::isfinite(x)) float_repr_into(out, x);
  else out += "null";
}

constexpr std::string_view kName = "Balanced three-phase power from line quantities";
// The raw strings use the delimiter j because the text itself contains a parenthesis followed by a
// quote, which would end a plain raw string. The name is spelled out again here, so a change to
// kName must be made in both places.
constexpr std::string_view kTail =
    R"j(,"target":"P","phrase":"real power (three-phase total)","assumptions":["balanced load","0 < pf <= 1"],)j"
    R"j("name":"Balanced three-phase power from line quantities","equation":"S = sqrt(3) V_L I_L, P = S pf, )j"
    R"j(Q = S sin(acos pf); star: V_ph = V_L/sqrt(3), I_ph = I_L; delta: V_ph = V_L, I_ph = I_L/sqrt(3)"})j";

// The three SI values of the member "si" after its opening ["VL",.
void si_values(std::string& out, const double si[3]) {
  number(out, si[0]);
  out += R"(],["IL",)";
  number(out, si[1]);
  out += R"(],["pf",)";
  number(out, si[2]);
  out += "]]";
}

// Appends a complete object with its own closing brace, so kTail must not follow it.
void refused(std::string& out, std::string_view text, const double si[3]) {
  out += R"({"outcome":"INVALID_INPUT","message":")";
  out += kName;
  out += ": ";
  out += text;
  out += R"(.","value":null,"unit":null,"solved_for":"P","si":[["VL",)";
  si_values(out, si);
  out += '}';
}

// The response to one request; false where the request is not of the benchmark's kind.
[[gnu::noinline]] bool plain_three_phase(std::string_view req, std::string& out) {
  out.clear();
  std::string_view key;
  Stated in[8];
  int n = 0;
  if (!read_request(req, key, in, n) || key != "energy_three_phase_power") return false;
  double si[3] = {NAN, NAN, NAN};
  bool have[5] = {};
  // Without a pf_type the current is lagging. The connection has no such default, because a
  // request without it is turned down below.
  bool star = true, leading = false;
  // Members may come in any order, and if one is repeated the last one counts.
  for (int i = 0; i < n; ++i) {
    const Stated& s = in[i];
    if (s.name == "VL") {
      if (!read_quantity(s, 'V', si[0])) return false;
      have[0] = true;
    } else if (s.name == "IL") {
      if (!read_quantity(s, 'A', si[1])) return false;
      have[1] = true;
    } else if (s.name == "pf") {
      if (!read_double(trim(s.text), si[2])) return false;
      have[2] = true;
    } else if (s.name == "connection" && s.is_string) {
      std::string_view c = trim(s.text);
      if (c != "star" && c != "delta") return false;
      star = c == "star";
      have[3] = true;
    } else if (s.name == "pf_type" && s.is_string) {
      std::string_view t = trim(s.text);
      if (t != "lagging" && t != "leading") return false;
      leading = t == "leading";
      have[4] = true;
    } else {
      // Reached by an unknown name, and also by a connection or pf_type that is not a string.
      return false;
    }
  }
  if (!have[0] || !have[1] || !have[2] || !have[3]) return false;
  const double VL = si[0], IL = si[1], pf = si[2];
  // The test is negated so that NaN fails it too. Voltage and current come before the power
  // factor, so a request with both faults gets this message. A refusal is a response, hence true.
  for (double x : {VL, IL})
    if (!(std::isfinite(x) && 0 < x)) return refused(out, "the line voltage and line current must be a positive number", si), true;
  if (!(0 < pf && pf <= 1)) return refused(out, "the power factor must lie in (0, 1]", si), true;

  // The contract includes the second run, so the plain side pays for it in the timing as well. The
  // values are compared after rounding.
  const Outputs first = compute(VL, IL, pf, star, leading);
  const Outputs again = compute(VL, IL, pf, star, leading);
  double residual = 0.0;
  const double a[] = {first.P, first.Q, first.S, first.V_phase, first.I_phase};
  const double b[] = {again.P, again.Q, again.S, again.V_phase, again.I_phase};
  for (int i = 0; i < 5; ++i) residual = std::max(residual, difference(a[i], b[i]));

  if (!(residual <= 1e-9)) {
    out += R"({"outcome":"INTERNAL_ERROR","message":"I computed a value but it did not pass the checks, so I am not showing it.","value":null,"unit":"W","solved_for":"P","si":[["VL",)";
  } else {
    out += R"({"outcome":"SOLVED","message":"","value":)";
    number(out, first.P);
    out += R"(,"unit":"W","solved_for":"P","si":[["VL",)";
  }
  si_values(out, si);
  if (residual <= 1e-9) {
    // Each piece closes the previous value with its unit and opens the next one: after P comes its
    // "W" and then the name Q. The last unit, "A", is added after the loop.
    static constexpr std::string_view names[] = {R"(,"values":[["P",)", R"(,"W"],["Q",)", R"(,"var"],["S",)",
                                                 R"(,"VA"],["V_phase",)", R"(,"V"],["I_phase",)"};
    for (int i = 0; i < 5; ++i) {
      out += names[i];
      number(out, a[i]);
    }
    out += R"(,"A"]])";
  }
  out += kTail;
  return true;
}

// ---- the modes ------------------------------------------------------------------------------

[[gnu::noinline]] void road_pass(const std::vector<std::string>& reqs, std::string& out) {
  const Pack& pack = model_data().pack;
  for (const std::string& r : reqs) road_fixture::respond(pack, r, out);
}

// The result is ignored because run_plain_reference has already seen every request in the list
// succeed.
[[gnu::noinline]] void plain_pass(const std::vector<std::string>& reqs, std::string& out) {
  for (const std::string& r : reqs) plain_three_phase(r, out);
}

}  // namespace

// Returns 1 at the first differing response, before anything is timed. pairs must be at least 1,
// since median reads an element of its list.
int run_plain_reference(int pairs) {
  const std::vector<std::string> reqs = random_requests();
  std::string a, b;
  int refusals = 0;
  for (const std::string& r : reqs) {
    road_fixture::respond(model_data().pack, r, a);
    if (!plain_three_phase(r, b) || a != b) {
      std::fprintf(stderr, "responses differ for %s\n  road:  %s\n  plain: %s\n", r.c_str(), a.c_str(), b.c_str());
      return 1;
    }
    refusals += a.find("INVALID_INPUT") != std::string::npos;
  }
  std::printf("three-phase power, %zu random requests (%d refused): responses byte-identical\n", reqs.size(), refusals);
  using clock = std::chrono::steady_clock;
  // Gives microseconds per request: 4 passes over 300 requests in 6 ms are 0.006 / 1200 * 1e6 = 5.
  auto timed = [&](auto pass, int n) {
    const auto start = clock::now();
    for (int i = 0; i < n; ++i) pass(reqs, a);
    return std::chrono::duration<double>(clock::now() - start).count() / (n * static_cast<double>(reqs.size())) * 1e6;
  };
  // Multiplying back by passes and requests gives the batch's total time, and the pass count
  // doubles until that reaches 5 ms. At 5 us per request one pass takes 1500 us, so the count goes
  // 1, 2, 4 and stops at 6000 us.
  int n_road = 1, n_plain = 1;
  while (timed(road_pass, n_road) * n_road * reqs.size() < 5e3) n_road *= 2;
  while (timed(plain_pass, n_plain) * n_plain * reqs.size() < 5e3) n_plain *= 2;
  std::vector<double> road, plain, ratio;
  // Both sides of a pair run back to back, so a slow drift in machine speed touches both and
  // largely cancels in their ratio.
  for (int p = 0; p < pairs; ++p) {
    road.push_back(timed(road_pass, n_road));
    plain.push_back(timed(plain_pass, n_plain));
    ratio.push_back(road.back() / plain.back());
  }
  // Takes a copy because nth_element reorders it. An even count gives the upper middle value: 1,
  // 2, 3, 4 gives 3.
  auto median = [](std::vector<double> v) {
    std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
    return v[v.size() / 2];
  };
  std::printf("per request (median of %d adjacent pairs): road %.3f us, plain %.3f us, ratio %.2fx (pair median)\n",
              pairs, median(road), median(plain), median(ratio));
  return 0;
}

// Runs one side alone, with no comparison of responses. Printing the size of the last response
// makes use of the output.
int run_plain_reference_side(bool road, long repeats) {
  const std::vector<std::string> reqs = random_requests();
  std::string out;
  for (long i = 0; i < repeats; ++i) road ? road_pass(reqs, out) : plain_pass(reqs, out);
  std::printf("%zu\n", out.size());
  return 0;
}
