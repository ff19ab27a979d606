#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>
#include <vector>

#include "../../ol-engine/tests/cpu_clock.h"
#include "app/app.h"
#include "app/worker.h"
#include "lib/model.h"
#include "procedures/lane.h"
#include "thread.h"
#include "ui_fixture.h"

namespace {

const Model& failing_model() { throw std::runtime_error("the model is not there"); }

ComputeJob job_for(const ModelRecord& record, const std::string& key, ChannelSender<WorkerMessage> sender,
                   int* redraws) {
  ComputeJob job;
  job.sender = std::move(sender);
  job.form = build_input_rows(key).value();
  job.record = record;
  job.request_redraw = [redraws] { ++*redraws; };
  job.seq = 41;
  job.dark = true;
  return job;
}

TEST(ComputeThread, SendsOneMessageAndAsksForARedraw) {
  auto [sender, receiver] = channel_new<WorkerMessage>();
  int redraws = 0;
  ASSERT_TRUE(thread_spawn_detached(
      [job = job_for(builtin_model_record(), "energy_transformer_tests", sender, &redraws)]() mutable {
        compute_thread_main(std::move(job));
      }));
  sender = ChannelSender<WorkerMessage>();  // the worker now holds the only sender
  std::optional<WorkerMessage> msg = receiver.recv();
  ASSERT_TRUE(msg);
  const Computed* c = std::get_if<Computed>(&*msg);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->seq, 41u);
  EXPECT_TRUE(c->dark);
  EXPECT_EQ(c->result.outcome, "SOLVED");
  EXPECT_EQ(c->result.rows.size(), 7u);
  // A solved result comes with its figures, drawn at twice their size in the job's theme.
  ASSERT_FALSE(c->figures.empty());
  ASSERT_TRUE(c->figures[0].image);
  EXPECT_EQ(c->figures[0].image->width, 1040u);
  EXPECT_EQ(c->figures[0].image->height, 680u);
  EXPECT_NE(c->figures[0].svg.find("#8a8794"), std::string::npos);  // the record keeps its light colours
  EXPECT_FALSE(receiver.recv());  // one message, then the worker is gone
  EXPECT_EQ(redraws, 1);
}

TEST(ComputeThread, AFailureBecomesTheStoppedResult) {
  auto [sender, receiver] = channel_new<WorkerMessage>();
  int redraws = 0;
  const ModelRecord broken{"energy_systems", &failing_model, ""};
  compute_thread_main(job_for(broken, "energy_three_phase_power", std::move(sender), &redraws));
  std::optional<WorkerMessage> msg = receiver.try_recv();
  ASSERT_TRUE(msg);
  const Computed& c = std::get<Computed>(*msg);
  EXPECT_EQ(c.seq, 41u);
  EXPECT_TRUE(c.dark);
  EXPECT_EQ(c.result.outcome, "INTERNAL_ERROR");
  EXPECT_EQ(c.result.message, "This computation stopped unexpectedly. Try other inputs.");
  EXPECT_FALSE(c.result.solved);
  EXPECT_TRUE(c.result.rows.empty());
  EXPECT_EQ(c.result.request_text, "");
  EXPECT_EQ(c.result.elapsed_ms, 0.0);
  EXPECT_EQ(redraws, 1);
}

TEST(ComputeThread, AClosedChannelLosesTheMessageQuietly) {
  int redraws = 0;
  ChannelSender<WorkerMessage> sender;
  {
    auto pair = channel_new<WorkerMessage>();
    sender = pair.first;
  }  // the receiving end is gone
  compute_thread_main(job_for(builtin_model_record(), "energy_synchronous_speed", sender, &redraws));
  EXPECT_EQ(redraws, 1);
}

// The lines and loads of a chain network that the steps over values (the lane switched off) take
// about half a second to refuse: tiny impedances, so that all 40 Newton passes run.
std::pair<std::string, std::string> slow_load_flow() {
  std::string lines, loads;
  for (int k = 1; k < 50; ++k) {
    lines += std::to_string(k) + " " + std::to_string(k + 1) + " 0.00001 0.0001 0; ";
    loads += std::to_string(k + 1) + " 0.3 0.1; ";
  }
  return {lines, loads};
}

// A job whose stop is requested before it starts: it computes nothing that leaves the thread, sends
// no message and asks for no redraw. A stop requested after the message was sent changes nothing.
TEST(ComputeThread, AStoppedJobLeavesNoTrace) {
  auto [sender, receiver] = channel_new<WorkerMessage>();
  int redraws = 0;
  auto stop = std::make_shared<OpBudgetStop>();
  stop->request();
  ComputeJob job = job_for(builtin_model_record(), "energy_three_phase_power", sender, &redraws);
  job.stop = stop;
  compute_thread_main(std::move(job));
  EXPECT_FALSE(receiver.try_recv());
  EXPECT_EQ(redraws, 0);

  RerenderJob rerender{sender, {RenderedFigure{"s", "t", "c", "<svg/>", nullptr}}, [&] { ++redraws; }, 41, true, stop};
  rerender_figures_thread(std::move(rerender));
  EXPECT_FALSE(receiver.try_recv());
  EXPECT_EQ(redraws, 0);
}

// Starts the App's worker threads for real and notes, for each in the order they started, its
// processor-time clock and the processor time it had used when it ended.
struct ThreadWork {
  struct Entry {
    std::optional<clockid_t> clock;
    std::optional<double> ended;
  };
  std::mutex m;
  std::condition_variable cv;
  std::vector<Entry> threads;

  ThreadStarter starter() {
    return [this](std::function<void()> body) {
      std::size_t index = 0;
      {
        const std::lock_guard<std::mutex> held(m);
        index = threads.size();
        threads.emplace_back();
      }
      return thread_spawn_detached([this, index, body = std::move(body)] {
        {
          const std::lock_guard<std::mutex> held(m);
          threads.at(index).clock = cpu_clock::of(pthread_self());
          cv.notify_all();
        }
        body();
        const double used = cpu_clock::this_thread();
        const std::lock_guard<std::mutex> held(m);
        threads.at(index).ended = used;
        cv.notify_all();
      });
    };
  }
  // Waits at most 30 seconds until `done` holds for the entries; whether it does.
  template <class Done>
  bool wait_until(Done done) {
    std::unique_lock<std::mutex> held(m);
    return cv.wait_for(held, std::chrono::seconds(30), [&] { return done(threads); });
  }
  // Whether the first `count` threads ended.
  bool wait(std::size_t count) {
    return wait_until([count](const std::vector<Entry>& t) {
      return t.size() >= count && std::all_of(t.begin(), t.begin() + static_cast<std::ptrdiff_t>(count),
                                              [](const Entry& e) { return e.ended.has_value(); });
    });
  }
  std::size_t started() {
    const std::lock_guard<std::mutex> held(m);
    return threads.size();
  }
  // The clock of the first thread, once it runs.
  std::optional<clockid_t> first_clock() {
    if (!wait_until([](const std::vector<Entry>& t) { return !t.empty() && t[0].clock; })) return std::nullopt;
    const std::lock_guard<std::mutex> held(m);
    return threads[0].clock;
  }
  std::optional<double> first_ended() {
    const std::lock_guard<std::mutex> held(m);
    return threads.empty() ? std::nullopt : threads[0].ended;
  }
};

void set_network(CapabilityState& s, const std::string& lines, const std::string& loads) {
  for (InputRow& row : s.form.rows) {
    if (row.symbol == "lines") row.value = lines;
    if (row.symbol == "loads") row.value = loads;
  }
}

// The capability view's own road, with real threads: the load flow's view computing the slow
// network on the boxed road (the lane switched off for the test), once its computation has done
// 20 ms of work.
struct SlowComputation {
  SlowComputation() {
    lane_set_enabled(false);
    app.request_redraw = [] {};
    app.start_thread = threads.starter();
    open_capability(app, "energy_systems", "energy_newton_load_flow", false);
    const auto [lines, loads] = slow_load_flow();
    set_network(*app.view.cap(), lines, loads);
    start_compute(app);
    clock = threads.first_clock();
    if (clock) cpu_clock::wait_for_work(*clock, 0.020);
  }
  ~SlowComputation() {
    threads.wait(threads.started());  // no thread outlives the state it reports to
    lane_set_enabled(lane);
  }

  const bool lane = lane_enabled();
  ThreadWork threads;
  App app{false};
  std::optional<clockid_t> clock;  // the computing thread's
};

// A stop is asked for by `act` on a slow computation; the processor time the first thread used
// from the request to its end (work, which a loaded machine does not stretch as it stretches the
// wall clock). What the threads sent is checked by `check`.
template <class Act, class Check>
double work_after_the_request(Act act, Check check) {
  SlowComputation run;
  const std::optional<double> asked = run.clock ? cpu_clock::seconds(*run.clock) : std::nullopt;
  const std::size_t threads = act(run.app);
  EXPECT_TRUE(run.threads.wait(threads));
  check(run.app);
  const std::optional<double> ended = run.threads.first_ended();
  if (!asked || !ended) {
    ADD_FAILURE() << "the computation was not running when the stop was asked for";
    return 0;
  }
  return *ended - *asked;
}

// A second computation started while the first is still running stops the first within 100 ms
// of its work, and only the second's result is ever sent.
TEST(SlowComputationStop, ASecondComputationStopsTheFirst) {
  const double took = work_after_the_request(
      [](App& app) {
        set_network(*app.view.cap(), "1 2 0.0 0.5 0.0", "2 0.0 0.0");
        start_compute(app);
        return std::size_t{2};
      },
      [](App& app) {
        std::vector<std::uint64_t> seqs;
        while (std::optional<WorkerMessage> msg = app.receiver.try_recv()) seqs.push_back(std::get<Computed>(*msg).seq);
        EXPECT_EQ(seqs, std::vector<std::uint64_t>{2});
      });
  EXPECT_LT(took, 0.100);
}

// Leaving the capability view ends its computation the same way, and nothing is sent.
TEST(SlowComputationStop, LeavingTheViewStopsItsComputation) {
  const double took = work_after_the_request(
      [](App& app) {
        app.view = View::home();
        return std::size_t{1};
      },
      [](App& app) { EXPECT_FALSE(app.receiver.try_recv()); });
  EXPECT_LT(took, 0.100);
}

}  // namespace
