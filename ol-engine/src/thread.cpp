/*
 * Runs std::function bodies on pthreads with a fixed stack size, either detached or owned by a
 * ScopedThread that joins them; the body travels as a heap object, which thread_main deletes after
 * running it.
 */
#include "thread.h"

#include <memory>
#include <utility>

namespace {

void* thread_main(void* arg) {
  std::unique_ptr<std::function<void()>> body(static_cast<std::function<void()>*>(arg));
  (*body)();
  return nullptr;
}

bool start(std::function<void()> body, bool detached, pthread_t* out) {
  pthread_attr_t attr;
  if (pthread_attr_init(&attr) != 0) return false;
  bool ok = pthread_attr_setstacksize(&attr, THREAD_STACK_BYTES) == 0;
  if (ok && detached) ok = pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED) == 0;
  if (ok) {
    auto* heap = new std::function<void()>(std::move(body));
    pthread_t tid;
    ok = pthread_create(&tid, &attr, thread_main, heap) == 0;
    if (ok) {
      if (out) *out = tid;
    } else {
      // No thread took over the body, so it is still owned here.
      delete heap;
    }
  }
  pthread_attr_destroy(&attr);
  return ok;
}

}  // namespace

bool thread_spawn_detached(std::function<void()> body) { return start(std::move(body), true, nullptr); }

ScopedThread::ScopedThread(std::function<void()> body) { started_ = start(std::move(body), false, &tid_); }

ScopedThread::ScopedThread(ScopedThread&& other) noexcept : tid_(other.tid_), started_(other.started_) {
  // Only one object may join a thread.
  other.started_ = false;
}

ScopedThread& ScopedThread::operator=(ScopedThread&& other) noexcept {
  if (this != &other) {
    // The thread held so far is joined first, since overwriting tid_ would lose it; this can
    // block.
    join();
    tid_ = other.tid_;
    started_ = other.started_;
    other.started_ = false;
  }
  return *this;
}

ScopedThread::~ScopedThread() { join(); }

void ScopedThread::join() {
  if (started_) {
    pthread_join(tid_, nullptr);
    started_ = false;
  }
}
