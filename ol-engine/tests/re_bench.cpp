// Cost of pattern calls that end at the pattern limits: searches that spend their backtracking
// steps (the engine's machine code, and its interpreter for back-references and alternatives), a
// back-reference search over a million characters, whose steps each compare up to the whole
// subject, and a search whose backtracking outgrows the engine's memory for it ("heap limit
// exceeded"). Each run is one call; run with --benchmark_repetitions for a spread.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "py/re.h"
#include "py/value.h"

namespace {

std::string repeated(const std::string& piece, std::size_t n) {
  std::string out;
  out.reserve(piece.size() * n);
  for (std::size_t k = 0; k < n; ++k) out += piece;
  return out;
}

struct Call {
  const char* pattern;
  const char* method;
  std::string subject;
};

// The label says how the call ended: "match limit exceeded", "heap limit exceeded" or no error.
void run_call(benchmark::State& state, const Call& c) {
  auto p = re_compile(c.pattern);
  if (!p.ok()) {
    state.SkipWithError(p.error().message.c_str());
    return;
  }
  const Value subject = value_new_str(c.subject);
  std::string outcome;
  for (auto _ : state) {
    const Value args[] = {subject};
    PyResult r = re_call(*p.value(), c.method, args);
    outcome = r.ok() ? "no error" : r.error().message;
    benchmark::DoNotOptimize(r);
  }
  state.SetLabel(outcome);
}

// Patterns of the word class \w run on the engine's machine code.
void BM_PatternWordClassSearchAtTheStepLimit(benchmark::State& state) {
  const Call calls[] = {
      {"(\\w+\\s?)*$", "search", repeated("word ", 40) + "!"},
      {"(\\w+\\w+)+$", "search", repeated("w", 5000) + "!"},
      {"^(\\w+)*\\d$", "search", repeated("w", 40) + "!"},
  };
  run_call(state, calls[state.range(0)]);
}
BENCHMARK(BM_PatternWordClassSearchAtTheStepLimit)->DenseRange(0, 2)->Iterations(1)->Unit(benchmark::kMillisecond);

// Back-references and alternatives run in the interpreter.
void BM_PatternInterpretedSearchAtTheStepLimit(benchmark::State& state) {
  const Call calls[] = {
      {"(.*)(.*)\\1\\2\\d", "search", repeated("a", 2000)},
      {"(a|aa)+$", "search", repeated("a", 40) + "b"},
      {"(\\w|\\w\\w)+\\d", "search", repeated("w", 2000)},
  };
  run_call(state, calls[state.range(0)]);
}
BENCHMARK(BM_PatternInterpretedSearchAtTheStepLimit)->DenseRange(0, 2)->Iterations(1)->Unit(benchmark::kMillisecond);

// A back-reference search over a million characters: each step may compare the whole subject.
void BM_PatternBackReferenceSearchOverAMillionCharacters(benchmark::State& state) {
  run_call(state, Call{"(.*)\\1*\\d", "search", repeated("a", 1'000'000)});
}
BENCHMARK(BM_PatternBackReferenceSearchOverAMillionCharacters)->Iterations(1)->Unit(benchmark::kSecond);

// Repeats over a million "a" whose backtracking needs more memory than the engine may take; the
// first ends at once (the engine sees that no "c" follows), the others with "heap limit exceeded".
void BM_PatternSearchBeyondTheHeapLimit(benchmark::State& state) {
  const Call calls[] = {
      {"(?:a|aa)*c", "search", repeated("a", 1'000'000)},
      {"(?:a|aa)*\\d", "search", repeated("a", 1'000'000)},
      {"(?:a|aa)*[cd]", "search", repeated("a", 1'000'000)},
      {"(a)*\\d", "search", repeated("a", 1'000'000)},
  };
  run_call(state, calls[state.range(0)]);
}
BENCHMARK(BM_PatternSearchBeyondTheHeapLimit)->DenseRange(0, 3)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
