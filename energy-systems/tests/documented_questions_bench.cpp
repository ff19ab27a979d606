// A check question of a documented form: read by form through the shared question index, then
// solved by the model.
#include <benchmark/benchmark.h>

#include "ask/ask.h"
#include "lib/model.h"

namespace {

void BM_AnswerDocumentedQuestion(benchmark::State& state) {
  const Pack& pack = model_data().pack;
  const std::string q = "Synchronous generator: VL = 400 V, IL = 60 A, pf = 0.8, Xs = 1 ohm, Ra = 0.015 ohm";
  answer_question(pack, q);  // the index is built once, before timing
  for (auto _ : state) benchmark::DoNotOptimize(answer_question(pack, q));
}
BENCHMARK(BM_AnswerDocumentedQuestion)->Unit(benchmark::kMicrosecond);

}  // namespace
