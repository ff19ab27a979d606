/*
 * Computes the capabilities of the built-in models on a few worker threads, then checks example
 * questions and formula typesetting, and prints one text report whose verdict becomes the exit
 * status. The workers draw model positions from one atomic counter and append finished reports
 * under a mutex, so reports arrive in any order and are sorted once the threads are joined. The
 * question and formula checks follow on the calling thread. A capability that throws is recorded
 * as crashed and the run goes on; an exception outside that guard ends the run with the fatal
 * status and no verdict.
 */
#include "selftest/selftest.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <optional>
#include <stdexcept>
#include <thread>

#include "compute/bridge.h"
#include "compute/figures.h"
#include "data/input_rows.h"
#include "data/model_data.h"
#include "math/formula.h"
#include "search/search.h"
#include "thread.h"

namespace {

using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point t) {
  const auto d = Clock::now() - t;
  if (d <= Clock::duration::zero()) return 0.0;
  return std::chrono::duration<double>(d).count() * 1000.0;
}

// Formats in two passes: the first only measures, the second writes. The arguments go through C
// varargs, so a std::string has to be passed as c_str().
std::string format(const char* fmt, auto... args) {
  const int n = std::snprintf(nullptr, 0, fmt, args...);
  std::string s(static_cast<std::size_t>(n), '\0');
  // The size given includes the terminator, which lands on the string's own closing null.
  std::snprintf(s.data(), s.size() + 1, fmt, args...);
  return s;
}

enum class AskVerdict { ReadAsOwn, OwnAmongAlternatives, Other };

// How an example question is read, against the capability that documents it: as that capability,
// as another with it among the alternatives, or otherwise (no reading counts nothing).
AskVerdict ask_example_question(std::string_view model_id, std::string_view key, const std::string& question) {
  const AskDisplay d = ask_in_words(question);
  const auto* r = std::get_if<AskReading>(&d);
  if (r == nullptr) return AskVerdict::Other;
  if (r->hit.model_id == model_id && r->hit.key == key) return AskVerdict::ReadAsOwn;
  for (const SearchHit& h : r->alternatives)
    if (h.model_id == model_id && h.key == key) return AskVerdict::OwnAmongAlternatives;
  return AskVerdict::Other;
}

AskCounts ask_check() {
  AskCounts c;
  const auto& records = model_records();
  for (std::size_t m = 0; m < records.size(); ++m) {
    for (const auto& [key, cap] : model_document(m).caps) {
      if (cap.question.empty()) continue;
      ++c.questions;
      switch (ask_example_question(records[m].id, key, cap.question)) {
        // An own reading counts in both totals, so own_in_top6 is never below read_as_own.
        case AskVerdict::ReadAsOwn: ++c.read_as_own, ++c.own_in_top6; break;
        case AskVerdict::OwnAmongAlternatives: ++c.own_in_top6; break;
        case AskVerdict::Other: break;
      }
    }
  }
  return c;
}

MathCounts math_check() {
  struct Origin {
    std::string name;  // "{model}/{key}" or "{model}/{key} (condition)"
    bool condition;
  };
  MathCounts c;
  // jobs and origins run in parallel: each push to one needs a push to the other, because a result
  // is matched to its name by index alone.
  std::vector<TypesetJob> jobs;
  std::vector<Origin> origins;
  const auto& records = model_records();
  for (std::size_t m = 0; m < records.size(); ++m) {
    for (const auto& [key, cap] : model_document(m).caps) {
      const std::string name = std::string(records[m].id) + "/" + key;
      // A formula with text but no tree is counted here and gets no job, so it later shows up in
      // shown_as_text.
      if (!cap.eq.empty() || cap.math) ++c.formulas;
      if (cap.math) {
        // The job is given the tree's address, so the model documents must stay in place until the
        // typesetting below has finished.
        jobs.push_back(TypesetJob{&*cap.math, FORMULA_SIZE});
        origins.push_back(Origin{name, false});
      }
      // Adds 0 or 1: only conditions that are plain strings count.
      for (const Json& condition : cap.conditions) c.conditions += condition.is_string();
      for (const auto& tree : cap.cond_math) {
        if (!tree) continue;
        jobs.push_back(TypesetJob{&*tree, CONDITION_SIZE});
        origins.push_back(Origin{name + " (condition)", true});
      }
    }
  }
  const std::vector<TypesetResult> results = typeset_formulas_offscreen(jobs);
  for (std::size_t i = 0; i < results.size(); ++i) {
    if (const std::string* error = std::get_if<std::string>(&results[i])) {
      c.failed.push_back(origins[i].name + ": " + *error);
    } else if (origins[i].condition) {
      ++c.conditions_with_typeset_math;
    } else {
      ++c.typeset;
    }
  }
  return c;
}

// The figures of a solved computation, counted into the report.
void count_figures(ModelReport& report, const std::string& name, const std::vector<RenderedFigure>& figures) {
  if (figures.empty()) return;
  ++report.capabilities_with_figures;
  for (const RenderedFigure& f : figures) {
    ++report.figures;
    // A figure without an image still counts in figures; it is listed as name#slug.
    if (!f.image) report.figures_not_drawn.push_back(name + "#" + f.slug);
  }
}

ModelReport run_model(std::size_t position, bool verbose) {
  const ModelRecord& record = model_records()[position];
  // The id is a view with no promised terminator, hence the explicit length.
  if (verbose) std::fprintf(stderr, "start %.*s\n", static_cast<int>(record.id.size()), record.id.data());
  ModelReport report;
  const auto tm = Clock::now();
  for (const IndexModel& row : model_index()) {
    if (row.id != record.id) continue;
    for (const IndexTopic& topic : row.topics) {
      for (const IndexCap& cap : topic.caps) {
        ++report.capabilities;
        const std::string name = std::string(record.id) + "/" + cap.key;
        // The time covers building the form, computing and drawing the figures.
        const auto ts = Clock::now();
        bool crashed = false;
        std::optional<DisplayResult> result;
        std::vector<RenderedFigure> figures;
        // The guard sits inside the loop so that one throwing capability costs only itself and the
        // rest of the model is still computed.
        try {
          // Without a form, result stays empty, which is reported below as not in the model's
          // data.
          if (std::optional<CapForm> form = build_input_rows(cap.key)) {
            result = run_computation(record, *form);
            if (result->solved) figures = request_figures(record.model, result->request_text, false, 1.0f);
          }
        } catch (const std::exception& e) {
          crashed = true;
          if (verbose) std::fprintf(stderr, "internal failure in %s: %s\n", name.c_str(), e.what());
        } catch (...) {
          crashed = true;
          if (verbose) std::fprintf(stderr, "internal failure in %s\n", name.c_str());
        }
        const double ms = ms_since(ts);
        if (ms > report.slowest_ms) {
          report.slowest_ms = ms;
          report.slowest_name = name;
        }
        // Crashed is tested first because drawing the figures can throw after result was set; such
        // a capability counts as crashed and not as solved.
        if (crashed) {
          report.crashed.push_back(name);
        } else if (!result) {
          report.not_answered.push_back(name + ": not in the model's data");
        } else {
          if (result->solved) {
            ++report.solved;
            if (result->explanation) ++report.explained;
          } else {
            report.not_answered.push_back(name + ": " + result->outcome + " " + result->message);
          }
          count_figures(report, name, figures);
        }
      }
    }
  }
  report.elapsed_ms = ms_since(tm);
  return report;
}

}  // namespace

// Examples: 0 gives 2, 4 gives 4, and 16 is capped to 8.
unsigned selftest_thread_count(unsigned reported) {
  if (reported == 0) return 2;
  return std::min(reported, SELFTEST_MAX_THREADS);
}

void selftest_run_capability(SelftestShared& shared) {
  for (;;) {
    // fetch_add hands each position to exactly one worker. With 10 models the workers share 0 to
    // 9, and whoever draws 10 or more stops.
    const std::size_t i = shared.next_model.fetch_add(1);
    if (i >= model_records().size()) return;
    ModelReport report = run_model(i, shared.verbose);
    // The lock is taken only after the model is computed, so workers wait for each other just for
    // the append. The position is stored along because the order of arrival is arbitrary.
    std::lock_guard<std::mutex> lock(shared.mutex);
    shared.reports.emplace_back(i, std::move(report));
  }
}

// Appends to out without clearing it. Each position in reports must index model_ids, or at()
// throws.
bool selftest_report_text(std::string& out, const std::vector<std::pair<std::size_t, ModelReport>>& reports,
                          const std::vector<std::string>& model_ids, const AskCounts& ask, const MathCounts& math,
                          double total_s, unsigned threads) {
  out += format("%-26s %5s %7s %8s %8s %9s\n", "model", "caps", "solved", "figures", "explain", "ms");
  unsigned capabilities = 0, solved = 0, figures = 0, with_figures = 0, explained = 0;
  std::vector<std::string> not_answered, crashed, not_drawn;
  double slowest_ms = 0.0;
  std::string slowest_name;
  for (const auto& [position, r] : reports) {
    const std::string& id = model_ids.at(position);
    out += format("%-26s %5u %7u %8u %8u %9.0f\n", id.c_str(), r.capabilities, r.solved, r.figures, r.explained,
                  r.elapsed_ms);
    capabilities += r.capabilities;
    solved += r.solved;
    figures += r.figures;
    with_figures += r.capabilities_with_figures;
    explained += r.explained;
    not_answered.insert(not_answered.end(), r.not_answered.begin(), r.not_answered.end());
    crashed.insert(crashed.end(), r.crashed.begin(), r.crashed.end());
    not_drawn.insert(not_drawn.end(), r.figures_not_drawn.begin(), r.figures_not_drawn.end());
    if (r.slowest_ms > slowest_ms) {
      slowest_ms = r.slowest_ms;
      slowest_name = r.slowest_name;
    }
  }
  // The cap limits only the printed lines: with 50 unanswered capabilities 40 are listed, while
  // the SUMMARY line still says 50. Crashes are listed without a cap.
  for (std::size_t i = 0; i < not_answered.size() && i < MAX_NOT_ANSWERED_LINES; ++i)
    out += "  not answered: " + not_answered[i] + "\n";
  for (const std::string& c : crashed) out += "  crashed: " + c + "\n";
  for (std::size_t i = 0; i < not_drawn.size() && i < MAX_NOT_DRAWN_LINES; ++i)
    out += "  figure not drawn: " + not_drawn[i] + "\n";

  // At least 1, so that no questions at all gives 0.0% and not a division by zero.
  const double asked = std::max(ask.questions, 1u);
  out += format("ASK example_questions=%u read_as_own_capability=%u (%.1f%%) own_in_top6=%u (%.1f%%)\n", ask.questions,
                ask.read_as_own, 100.0 * ask.read_as_own / asked, ask.own_in_top6, 100.0 * ask.own_in_top6 / asked);

  for (std::size_t i = 0; i < math.failed.size() && i < MAX_NOT_TYPESET_LINES; ++i)
    out += "  formula not typeset: " + math.failed[i] + "\n";
  // With 200 formulas and 190 typeset this prints 95.00% and shown_as_text=10. A typeset formula
  // was always counted as a formula first, so the unsigned subtraction cannot wrap. The failed
  // count takes in conditions as well as formulas.
  out += format("MATH formulas=%u typeset=%u (%.2f%%) shown_as_text=%u conditions=%u conditions_with_typeset_math=%u "
                "failed=%zu\n",
                math.formulas, math.typeset, 100.0 * math.typeset / std::max(math.formulas, 1u),
                math.formulas - math.typeset, math.conditions, math.conditions_with_typeset_math, math.failed.size());

  // Unanswered capabilities fail the run through solved == capabilities. The ASK figures are
  // informative and do not affect the verdict.
  const bool pass = solved == capabilities && crashed.empty() && not_drawn.empty() && math.failed.empty();
  out += format("SUMMARY models=%zu capabilities=%u solved=%u not_answered=%zu crashed=%zu figures=%u "
                "(capabilities with figures %u) figures_not_drawn=%zu explained=%u slowest=%.0fms (%s) total=%.1fs "
                "threads=%u => %s\n",
                model_ids.size(), capabilities, solved, not_answered.size(), crashed.size(), figures, with_figures,
                not_drawn.size(), explained, slowest_ms, slowest_name.c_str(), total_s, threads, pass ? "PASS" : "FAIL");
  return pass;
}

int run_selftest() {
  const auto t0 = Clock::now();
  std::printf("%s 1.2.0 self-test: %zu models\n", app_display_name().c_str(), model_records().size());
  std::fflush(stdout);
  SelftestShared shared;
  // Only the variable's presence matters; any value, even 0, turns verbose on.
  shared.verbose = std::getenv("OLVENA_SELFTEST_VERBOSE") != nullptr;
  try {
    const unsigned threads = selftest_thread_count(std::thread::hardware_concurrency());
    // Declared outside the workers' scope because the threads refer to both until they are joined.
    std::exception_ptr worker_failure;
    std::mutex failure_mutex;
    {
      std::vector<ScopedThread> workers;
      for (unsigned t = 0; t < threads; ++t) {
        workers.emplace_back([&] {
          try {
            selftest_run_capability(shared);
          } catch (...) {
            // An exception leaving a thread's body would terminate the process, so the first one
            // is kept for the calling thread and later ones are dropped. The other workers carry
            // on with the remaining models.
            std::lock_guard<std::mutex> lock(failure_mutex);
            if (!worker_failure) worker_failure = std::current_exception();
          }
        });
        // The throw leaves the scope, so workers already running are joined before the handler
        // below returns the fatal status.
        if (!workers.back().started()) throw std::runtime_error("a self-test thread starts");
      }
    }  // every worker is joined here
    // With the workers joined, worker_failure and the shared reports can be read without their
    // mutexes.
    if (worker_failure) std::rethrow_exception(worker_failure);

    std::vector<std::pair<std::size_t, ModelReport>> reports = std::move(shared.reports);
    // Sorting by position makes the table's order the same on every run, whichever worker finished
    // first.
    std::sort(reports.begin(), reports.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::string> ids;
    for (const ModelRecord& r : model_records()) ids.emplace_back(r.id);
    const AskCounts ask = ask_check();
    const MathCounts math = math_check();
    std::string out;
    // The total is taken here, so it includes the question and formula checks.
    const bool pass = selftest_report_text(out, reports, ids, ask, math, ms_since(t0) / 1000.0, threads);
    std::fputs(out.c_str(), stdout);
    std::fflush(stdout);
    return pass ? 0 : 1;
  } catch (const std::exception& e) {
    if (shared.verbose) std::fprintf(stderr, "self-test failed: %s\n", e.what());
    return SELFTEST_FATAL_STATUS;
  } catch (...) {
    if (shared.verbose) std::fprintf(stderr, "self-test failed\n");
    return SELFTEST_FATAL_STATUS;
  }
}
