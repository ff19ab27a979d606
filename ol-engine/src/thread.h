// Threads with a 64 MiB stack: every thread the program starts is made here.
#pragma once
#include <cstddef>
#include <functional>
#include <pthread.h>

inline constexpr std::size_t THREAD_STACK_BYTES = 64u * 1024u * 1024u;

// Starts `body` on a detached thread. Returns false (and drops `body`) when the thread cannot start.
bool thread_spawn_detached(std::function<void()> body);

// A thread that is joined when the object is destroyed (or by join()).
class ScopedThread {
 public:
  ScopedThread() = default;
  explicit ScopedThread(std::function<void()> body);
  ScopedThread(ScopedThread&& other) noexcept;
  ScopedThread& operator=(ScopedThread&& other) noexcept;
  ScopedThread(const ScopedThread&) = delete;
  ScopedThread& operator=(const ScopedThread&) = delete;
  ~ScopedThread();

  bool started() const { return started_; }
  void join();

 private:
  pthread_t tid_{};
  bool started_ = false;
};
