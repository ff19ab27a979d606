#include <gtest/gtest.h>

#include <stdexcept>

#include "app/worker.h"
#include "lib/model.h"
#include "thread.h"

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

}  // namespace
