/*
 * Checks that threads run with the large stack and can be joined or detached, and that a channel
 * carries values between threads without loss. Sender lifetimes steer the draining tests: a
 * blocking receive reports the end only once no sender is left, so those tests drop their own
 * sender first. Sending, in turn, fails as soon as the receiver is destroyed.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <pthread.h>
#include <vector>

#include "channel.h"
#include "thread.h"

namespace {

// Returns 0 when the attributes cannot be read, which makes the stack test fail rather than pass.
std::size_t current_stack_size() {
  pthread_attr_t attr;
  std::size_t size = 0;
  if (pthread_getattr_np(pthread_self(), &attr) == 0) {
    pthread_attr_getstacksize(&attr, &size);
    pthread_attr_destroy(&attr);
  }
  return size;
}

}  // namespace

TEST(Thread, ScopedThreadRunsWithA64MiBStackAndJoins) {
  std::size_t seen = 0;
  {
    ScopedThread t([&] { seen = current_stack_size(); });
    EXPECT_TRUE(t.started());
  }
  // Leaving the block joined the thread, so its write to seen is complete here.
  EXPECT_GE(seen, THREAD_STACK_BYTES);
}

TEST(Thread, DetachedThreadDeliversThroughAChannel) {
  auto [tx, rx] = channel_new<int>();
  ASSERT_TRUE(thread_spawn_detached([tx = tx] {
    for (int i = 0; i < 100; ++i) tx.send(i);
  }));
  tx = ChannelSender<int>();  // drop our own sender so recv ends when the thread is done
  std::vector<int> got;
  while (auto v = rx.recv()) got.push_back(*v);
  ASSERT_EQ(got.size(), 100u);
  for (int i = 0; i < 100; ++i) EXPECT_EQ(got[i], i);
}

TEST(Channel, ManyProducersLoseNothing) {
  auto [tx, rx] = channel_new<int>();
  {
    std::vector<ScopedThread> producers;
    for (int p = 0; p < 4; ++p)
      producers.emplace_back([tx = tx, p] {
        for (int i = 0; i < 1000; ++i) ASSERT_TRUE(tx.send(p * 1000 + i));
      });
  }
  tx = ChannelSender<int>();
  std::vector<bool> seen(4000, false);
  int count = 0;
  // The producers were joined above, so an empty result means drained, not early. Values run from
  // 0 to 3*1000 + 999 = 3999 and index seen directly.
  while (auto v = rx.try_recv()) {
    EXPECT_FALSE(seen[*v]);
    seen[*v] = true;
    ++count;
  }
  EXPECT_EQ(count, 4000);
  EXPECT_FALSE(rx.recv().has_value()) << "no senders left";
}

TEST(Channel, SendFailsOnceTheReceiverIsGone) {
  auto [tx, rx] = channel_new<std::string>();
  EXPECT_TRUE(tx.send("a"));
  { auto gone = std::move(rx); }
  EXPECT_FALSE(tx.send("b"));
  ChannelSender<std::string> copy = tx;
  EXPECT_FALSE(copy.send("c"));
}

TEST(Channel, TryRecvOnEmptyDoesNotBlock) {
  auto [tx, rx] = channel_new<int>();
  EXPECT_FALSE(rx.try_recv().has_value());
  tx.send(5);
  EXPECT_EQ(rx.try_recv().value(), 5);
}
