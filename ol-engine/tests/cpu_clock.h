// The processor time of one thread, for tests that bound how much work something takes: unlike the
// wall clock it does not grow while the thread waits for a core on a loaded machine.
#pragma once
#include <pthread.h>
#include <time.h>

#include <chrono>
#include <optional>
#include <thread>

namespace cpu_clock {

// Seconds of processor time on a thread's clock; nullopt when it cannot be read (its thread ended).
inline std::optional<double> seconds(clockid_t clock) {
  timespec ts{};
  if (clock_gettime(clock, &ts) != 0) return std::nullopt;
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// Seconds of processor time the calling thread has used.
inline double this_thread() { return seconds(CLOCK_THREAD_CPUTIME_ID).value_or(0.0); }

// The clock of a thread that has not been joined yet, readable from any thread while it runs.
inline std::optional<clockid_t> of(pthread_t thread) {
  clockid_t clock{};
  if (pthread_getcpuclockid(thread, &clock) != 0) return std::nullopt;
  return clock;
}

// Waits, looking every millisecond, until the thread of `clock` has used `at_least` seconds of
// processor time; that time, or nullopt when the thread ended first or 30 s of wall-clock time
// went by (a guard against a hang, never reached by a thread that computes).
inline std::optional<double> wait_for_work(clockid_t clock, double at_least) {
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  for (;;) {
    const std::optional<double> used = seconds(clock);
    if (!used || *used >= at_least) return used;
    if (std::chrono::steady_clock::now() > give_up) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

}  // namespace cpu_clock
