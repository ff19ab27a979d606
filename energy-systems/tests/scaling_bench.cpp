// The network capabilities as the network grows, beside plain C++ references of the same dense
// algorithms on doubles: the AC load flow on rings with chords (3 to 200 buses, as many lines as
// the record admits) and the symmetrical fault on rings with chords and sources (10 to 40 buses,
// as many branches as the record admits).
//
// "scaling/<capability>_road/<n>" is one request on the full road (request JSON read, coercion,
// both compute runs, response JSON); "scaling/<capability>_plain/<n>" is one run of the reference
// on numbers read beforehand. energy_systems_bench --scaling times both in adjacent pairs and
// prints their medians and ratio per size.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "json.h"
#include "lib/model.h"
#include "road_bench.h"
#include "road_fixture.h"

namespace {

// ---------------------------------------------------------------------------------------------
// Networks

struct LineRow {
  int f, t;
  double r, x, b;
};
struct BusRow {
  int bus;
  double p, q;  // a load's P and Q, or a generator's P and V
};
struct LoadFlowCase {
  int n;
  std::vector<LineRow> lines;
  std::vector<BusRow> loads, gens;
};

// Buses 1..n on a ring, a chord from every fourth bus to the bus opposite while the record's 200
// line rows allow (none at 200 buses), a load at every bus but the slack and a
// voltage-controlled generator at every tenth.
LoadFlowCase ring_load_flow(int n) {
  LoadFlowCase c{n, {}, {}, {}};
  for (int i = 1; i <= n; ++i) {
    const int j = i % n + 1;
    if (n == 2 && i == 2) break;
    c.lines.push_back({i, j, 0.01 + 0.002 * (i % 5), 0.05 + 0.01 * (i % 7), 0.02});
  }
  for (int i = 1; n > 4 && i <= n && c.lines.size() < 200; i += 4) {
    const int j = (i - 1 + n / 2) % n + 1;
    if (j != i && j != i % n + 1 && i != j % n + 1) c.lines.push_back({i, j, 0.02, 0.08 + 0.01 * (i % 3), 0.01});
  }
  const double share = 4.0 / n;
  for (int i = 2; i <= n; ++i) c.loads.push_back({i, share * (0.6 + 0.1 * (i % 4)), share * (0.2 + 0.05 * (i % 3))});
  for (int i = 10; i <= n; i += 10) c.gens.push_back({i, 10 * share * 0.5, 1.01});
  return c;
}

std::string rows_text(const std::vector<LineRow>& rows) {
  std::string out;
  char buf[128];
  for (const LineRow& l : rows) {
    std::snprintf(buf, sizeof buf, "%s%d %d %.17g %.17g %.17g", out.empty() ? "" : "; ", l.f, l.t, l.r, l.x, l.b);
    out += buf;
  }
  return out;
}
std::string rows_text(const std::vector<BusRow>& rows) {
  std::string out;
  char buf[128];
  for (const BusRow& r : rows) {
    std::snprintf(buf, sizeof buf, "%s%d %.17g %.17g", out.empty() ? "" : "; ", r.bus, r.p, r.q);
    out += buf;
  }
  return out;
}

std::string load_flow_request(const LoadFlowCase& c) {
  std::string inputs = "{\"lines\":\"" + rows_text(c.lines) + "\",\"loads\":\"" + rows_text(c.loads) + "\"";
  if (!c.gens.empty()) inputs += ",\"gens\":\"" + rows_text(c.gens) + "\"";
  return "{\"key\":\"energy_newton_load_flow\",\"inputs\":" + inputs + "},\"target\":null}";
}

struct Branch {
  int a, b;
  double x;
};
struct FaultCase {
  int n;
  std::vector<Branch> branches;
};

// Buses 1..n on a path, with sources (branches to node 0) at bus 1 and every tenth bus after it,
// the ring closed and a chord from every fourth bus to the bus opposite while the record's 40
// branches allow.
FaultCase ring_fault(int n) {
  FaultCase c{n, {}};
  auto room = [&] { return c.branches.size() < 40; };
  for (int i = 1; i < n; ++i) c.branches.push_back({i, i + 1, 0.05 + 0.01 * (i % 7)});
  for (int i = 1; i <= n && room(); i += 10) c.branches.push_back({0, i, 0.1 + 0.02 * (i % 3)});
  if (n > 2 && room()) c.branches.push_back({n, 1, 0.06});
  for (int i = 1; i <= n && room(); i += 4) {
    const int j = (i - 1 + n / 2) % n + 1;
    if (j != i && j != i % n + 1 && i != j % n + 1) c.branches.push_back({i, j, 0.08 + 0.01 * (i % 3)});
  }
  return c;
}

std::string fault_request(const FaultCase& c) {
  std::string network;
  char buf[64];
  for (const Branch& br : c.branches) {
    std::snprintf(buf, sizeof buf, "%s%d-%d %.17g", network.empty() ? "" : ", ", br.a, br.b, br.x);
    network += buf;
  }
  return "{\"key\":\"energy_symmetrical_fault\",\"inputs\":{\"network\":\"" + network + "\",\"fault_bus\":" +
         std::to_string(c.n) + "},\"target\":null}";
}

// ---------------------------------------------------------------------------------------------
// Plain references: the same dense algorithms on doubles, without the runtime.

struct Cx {
  double re = 0.0, im = 0.0;
};
Cx operator+(Cx a, Cx b) { return {a.re + b.re, a.im + b.im}; }
Cx operator-(Cx a, Cx b) { return {a.re - b.re, a.im - b.im}; }
Cx operator*(Cx a, Cx b) { return {a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re}; }
Cx operator/(Cx a, Cx b) {
  if (std::fabs(b.re) >= std::fabs(b.im)) {
    const double t = b.im / b.re, den = b.re + b.im * t;
    return {(a.re + a.im * t) / den, (a.im - a.re * t) / den};
  }
  const double t = b.re / b.im, den = b.re * t + b.im;
  return {(a.re * t + a.im) / den, (a.im * t - a.re) / den};
}
double magnitude(double x) { return std::fabs(x); }
double magnitude(Cx z) { return std::hypot(z.re, z.im); }
bool is_zero(double x) { return x == 0.0; }
bool is_zero(Cx z) { return z.re == 0.0 && z.im == 0.0; }

// Gaussian elimination with partial pivoting on the augmented rows (n rows of n + 1 entries);
// false for a vanishing pivot.
template <class T>
bool plain_solve(std::vector<std::vector<T>>& M, std::vector<T>& x) {
  const std::size_t n = M.size();
  double scale = 0.0;
  for (const auto& row : M)
    for (std::size_t j = 0; j < n; ++j) scale = std::max(scale, magnitude(row[j]));
  if (scale == 0.0) scale = 1.0;
  for (std::size_t k = 0; k < n; ++k) {
    std::size_t p = k;
    for (std::size_t i = k + 1; i < n; ++i)
      if (magnitude(M[p][k]) < magnitude(M[i][k])) p = i;
    if (!(1e-13 * scale < magnitude(M[p][k]))) return false;
    std::swap(M[k], M[p]);
    const std::vector<T>& pivot = M[k];
    for (std::size_t i = k + 1; i < n; ++i) {
      std::vector<T>& row = M[i];
      const T f = row[k] / pivot[k];
      if (is_zero(f)) continue;
      for (std::size_t j = k; j <= n; ++j) row[j] = row[j] - f * pivot[j];
    }
  }
  x.assign(n, T{});
  for (std::size_t i = n; i-- > 0;) {
    T s{};
    for (std::size_t j = i + 1; j < n; ++j) s = s + M[i][j] * x[j];
    x[i] = (M[i][n] - s) / M[i][i];
  }
  return true;
}

struct LoadFlowResult {
  std::vector<double> V, theta;
  double P_slack = 0.0;
  bool solved = false;
};

LoadFlowResult plain_load_flow(const LoadFlowCase& c) {
  const int n = c.n;
  std::vector<std::vector<Cx>> Y(n, std::vector<Cx>(n));
  for (const LineRow& l : c.lines) {
    const Cx y = Cx{1.0, 0.0} / Cx{l.r, l.x}, shunt = y + Cx{0.0, 0.5 * l.b};
    Y[l.f - 1][l.f - 1] = Y[l.f - 1][l.f - 1] + shunt;
    Y[l.t - 1][l.t - 1] = Y[l.t - 1][l.t - 1] + shunt;
    Y[l.f - 1][l.t - 1] = Y[l.f - 1][l.t - 1] - y;
    Y[l.t - 1][l.f - 1] = Y[l.t - 1][l.f - 1] - y;
  }
  std::vector<double> P_sp(n, 0.0), Q_sp(n, 0.0), V(n, 1.0), theta(n, 0.0);
  std::vector<bool> pv(n, false);
  for (const BusRow& r : c.loads) P_sp[r.bus - 1] -= r.p, Q_sp[r.bus - 1] -= r.q;
  for (const BusRow& g : c.gens) P_sp[g.bus - 1] += g.p, V[g.bus - 1] = g.q, pv[g.bus - 1] = true;
  std::vector<int> nonslack, pq;
  for (int k = 1; k < n; ++k) {
    nonslack.push_back(k);
    if (!pv[k]) pq.push_back(k);
  }
  const std::size_t na = nonslack.size(), size = na + pq.size();
  std::vector<Cx> S(n);
  auto inject = [&] {
    std::vector<Cx> Vc(n);
    for (int k = 0; k < n; ++k) Vc[k] = {V[k] * std::cos(theta[k]), V[k] * std::sin(theta[k])};
    for (int k = 0; k < n; ++k) {
      Cx I;
      for (int m = 0; m < n; ++m) I = I + Y[k][m] * Vc[m];
      S[k] = Vc[k] * Cx{I.re, -I.im};
    }
  };
  LoadFlowResult out;
  std::vector<std::vector<double>> J(size, std::vector<double>(size + 1));
  std::vector<double> dx;
  for (int pass = 0; pass < 40; ++pass) {
    inject();
    double worst = 0.0;
    for (std::size_t a = 0; a < size; ++a) {
      const int k = a < na ? nonslack[a] : pq[a - na];
      const double d = a < na ? P_sp[k] - S[k].re : Q_sp[k] - S[k].im;
      J[a][size] = d;
      worst = std::max(worst, std::fabs(d));
    }
    if (worst < 1e-13) {
      out.solved = true;
      break;
    }
    for (std::size_t a = 0; a < size; ++a) {
      const int i = a < na ? nonslack[a] : pq[a - na];
      for (std::size_t col = 0; col < size; ++col) {
        const int k = col < na ? nonslack[col] : pq[col - na];
        const double G = Y[i][k].re, B = Y[i][k].im;
        double e;
        if (i == k) {
          e = a < na ? (col < na ? -S[i].im - V[i] * V[i] * B : S[i].re / V[i] + V[i] * G)
                     : (col < na ? S[i].re - V[i] * V[i] * G : S[i].im / V[i] - V[i] * B);
        } else {
          const double th = theta[i] - theta[k], s = std::sin(th), co = std::cos(th);
          e = a < na ? (col < na ? V[i] * V[k] * (G * s - B * co) : V[i] * (G * co + B * s))
                     : (col < na ? -V[i] * V[k] * (G * co + B * s) : V[i] * (G * s - B * co));
        }
        J[a][col] = e;
      }
    }
    if (!plain_solve(J, dx)) return out;
    for (std::size_t a = 0; a < na; ++a) theta[nonslack[a]] += dx[a];
    for (std::size_t a = 0; a < pq.size(); ++a) V[pq[a]] += dx[na + a];
    for (double v : V)
      if (!(0.3 < v && v < 2.0)) return out;
  }
  if (!out.solved) return out;
  inject();
  out.V = V;
  out.theta = theta;
  out.P_slack = S[0].re;
  return out;
}

struct FaultResult {
  double If = 0.0;
  std::vector<double> V;
};

FaultResult plain_fault(const FaultCase& c) {
  const int n = c.n;
  std::vector<std::vector<Cx>> M(n, std::vector<Cx>(n + 1));
  for (const Branch& br : c.branches) {
    const Cx y = Cx{1.0, 0.0} / Cx{0.0, br.x};
    if (br.a) M[br.a - 1][br.a - 1] = M[br.a - 1][br.a - 1] + y;
    if (br.b) M[br.b - 1][br.b - 1] = M[br.b - 1][br.b - 1] + y;
    if (br.a && br.b) {
      M[br.a - 1][br.b - 1] = M[br.a - 1][br.b - 1] - y;
      M[br.b - 1][br.a - 1] = M[br.b - 1][br.a - 1] - y;
    }
  }
  M[n - 1][n] = Cx{1.0, 0.0};
  std::vector<Cx> z;
  FaultResult out;
  if (!plain_solve(M, z)) return out;
  const Cx I = Cx{1.0, 0.0} / z[n - 1];
  out.If = magnitude(I);
  for (const Cx& zk : z) out.V.push_back(magnitude(Cx{1.0, 0.0} - zk * I));
  return out;
}

// ---------------------------------------------------------------------------------------------
// Registered benchmarks and the paired mode

constexpr int LOAD_FLOW_SIZES[] = {3, 10, 40, 80, 200};
constexpr int FAULT_SIZES[] = {10, 20, 40};

void road_once(const std::string& request, std::string& response) {
  road_fixture::respond(model_data().pack, request, response);
  benchmark::DoNotOptimize(response.data());
}

const bool registered = [] {
  for (int n : LOAD_FLOW_SIZES) {
    const LoadFlowCase c = ring_load_flow(n);
    const std::string request = load_flow_request(c);
    benchmark::RegisterBenchmark(("scaling/newton_road/" + std::to_string(n)).c_str(), [request](benchmark::State& s) {
      std::string response;
      for (auto _ : s) road_once(request, response);
    })->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("scaling/newton_plain/" + std::to_string(n)).c_str(), [c](benchmark::State& s) {
      for (auto _ : s) benchmark::DoNotOptimize(plain_load_flow(c));
    })->Unit(benchmark::kMillisecond);
  }
  for (int n : FAULT_SIZES) {
    const FaultCase c = ring_fault(n);
    const std::string request = fault_request(c);
    benchmark::RegisterBenchmark(("scaling/fault_road/" + std::to_string(n)).c_str(), [request](benchmark::State& s) {
      std::string response;
      for (auto _ : s) road_once(request, response);
    })->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark(("scaling/fault_plain/" + std::to_string(n)).c_str(), [c](benchmark::State& s) {
      for (auto _ : s) benchmark::DoNotOptimize(plain_fault(c));
    })->Unit(benchmark::kMicrosecond);
  }
  return true;
}();

// Seconds per call of f: enough calls to last about 50 ms (at least one).
template <class F>
double seconds_per_call(F&& f) {
  using clock = std::chrono::steady_clock;
  int n = 1;
  for (;;) {
    const auto start = clock::now();
    for (int i = 0; i < n; ++i) f();
    const double t = std::chrono::duration<double>(clock::now() - start).count();
    if (t >= 0.05 || n >= (1 << 20)) return t / n;
    n *= t < 0.005 ? 16 : 2;
  }
}

double median(std::vector<double> v) {
  std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end());
  return v[v.size() / 2];
}

// The road's outcome text: "SOLVED" or the code it wrote.
std::string outcome_of(const std::string& response) {
  const std::size_t at = response.find("\"outcome\":\"");
  if (at == std::string::npos) return "?";
  const std::size_t from = at + 11;
  return response.substr(from, response.find('"', from) - from);
}

// The numbers of the road's output `symbol` (a number or a list of numbers), in order.
std::vector<double> output_numbers(const std::string& response, const std::string& symbol) {
  std::vector<double> out;
  JsonParseResult r = json_parse(response);
  if (!r.ok()) return out;
  const Json* values = r.value->find("values");  // [symbol, value, unit] per output
  if (values == nullptr) return out;
  for (const Json& o : values->items()) {
    if (o.items().size() < 2 || o.items()[0].text() != symbol) continue;
    const Json& value = o.items()[1];
    if (value.is_array()) {
      for (const Json& v : value.items())
        if (auto x = v.as_f64()) out.push_back(*x);
    } else if (auto x = value.as_f64()) {
      out.push_back(*x);
    }
  }
  return out;
}

// The largest difference between the road's numbers (12 digits) and the reference's.
double largest_difference(const std::vector<double>& road, const std::vector<double>& ref) {
  if (road.size() != ref.size()) return INFINITY;
  double worst = 0.0;
  for (std::size_t i = 0; i < road.size(); ++i) worst = std::max(worst, std::fabs(road[i] - ref[i]));
  return worst;
}

// Road and reference in adjacent pairs; the medians, their ratio, the road's outcome and how far
// its `symbol` lies from the reference's numbers.
template <class Plain>
void pair_rows(const char* name, const std::string& request, Plain&& plain, const std::string& symbol,
               const std::vector<double>& reference, int rounds) {
  std::string response;
  road_once(request, response);
  std::vector<double> road_t, plain_t;
  for (int r = 0; r < rounds; ++r) {
    road_t.push_back(seconds_per_call([&] { road_once(request, response); }));
    plain_t.push_back(seconds_per_call(plain));
  }
  const double road = median(road_t), ref = median(plain_t);
  std::printf("%-8s %12.3f %12.3f %8.2fx   %-8s %9.1e\n", name, road * 1e3, ref * 1e3, road / ref,
              outcome_of(response).c_str(), largest_difference(output_numbers(response, symbol), reference));
}

}  // namespace

int run_scaling_benchmark() {
  constexpr int ROUNDS = 7;
  std::printf("road (one request, both compute runs) against one run of the plain reference, ms, median of %d adjacent pairs\n",
              ROUNDS);
  std::printf("%-8s %12s %12s %9s   %-8s %9s\n", "buses", "road ms", "plain ms", "ratio", "outcome", "|road-ref|");
  std::printf("AC load flow, ring with chords (|road-ref| of V)\n");
  for (int n : LOAD_FLOW_SIZES) {
    const LoadFlowCase c = ring_load_flow(n);
    pair_rows(std::to_string(n).c_str(), load_flow_request(c), [&] { benchmark::DoNotOptimize(plain_load_flow(c)); }, "V",
              plain_load_flow(c).V, ROUNDS);
  }
  std::printf("symmetrical fault at the last bus, ring with chords and sources (|road-ref| of V)\n");
  for (int n : FAULT_SIZES) {
    const FaultCase c = ring_fault(n);
    pair_rows(std::to_string(n).c_str(), fault_request(c), [&] { benchmark::DoNotOptimize(plain_fault(c)); }, "V",
              plain_fault(c).V, ROUNDS);
  }
  return 0;
}
