// An unbounded multi-producer, single-consumer channel. Senders are copied freely; sending fails
// once the receiver is gone, receiving ends once every sender is gone and the queue is empty.
#pragma once
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

template <class T>
class ChannelReceiver;
template <class T>
class ChannelSender;
template <class T>
std::pair<ChannelSender<T>, ChannelReceiver<T>> channel_new();

namespace channel_detail {
template <class T>
struct Shared {
  std::mutex mu;
  std::condition_variable cv;
  std::deque<T> queue;
  int senders = 0;
  bool receiver_alive = true;
};
}  // namespace channel_detail

template <class T>
class ChannelSender {
 public:
  ChannelSender() = default;
  ChannelSender(const ChannelSender& o) : s_(o.s_) { attach(); }
  ChannelSender(ChannelSender&& o) noexcept : s_(std::move(o.s_)) {}
  ChannelSender& operator=(ChannelSender o) noexcept {
    detach();
    s_ = std::move(o.s_);
    return *this;
  }
  ~ChannelSender() { detach(); }

  // Returns false (the message is dropped) when the receiver no longer exists.
  bool send(T msg) const {
    if (!s_) return false;
    {
      std::lock_guard<std::mutex> lock(s_->mu);
      if (!s_->receiver_alive) return false;
      s_->queue.push_back(std::move(msg));
    }
    s_->cv.notify_one();
    return true;
  }

 private:
  template <class U>
  friend std::pair<ChannelSender<U>, ChannelReceiver<U>> channel_new();
  explicit ChannelSender(std::shared_ptr<channel_detail::Shared<T>> s) : s_(std::move(s)) { attach(); }
  void attach() {
    if (!s_) return;
    std::lock_guard<std::mutex> lock(s_->mu);
    ++s_->senders;
  }
  void detach() {
    if (!s_) return;
    {
      std::lock_guard<std::mutex> lock(s_->mu);
      --s_->senders;
    }
    s_->cv.notify_all();
    s_.reset();
  }
  std::shared_ptr<channel_detail::Shared<T>> s_;
};

template <class T>
class ChannelReceiver {
 public:
  ChannelReceiver() = default;
  ChannelReceiver(ChannelReceiver&&) noexcept = default;
  ChannelReceiver& operator=(ChannelReceiver&& o) noexcept {
    close();
    s_ = std::move(o.s_);
    return *this;
  }
  ChannelReceiver(const ChannelReceiver&) = delete;
  ChannelReceiver& operator=(const ChannelReceiver&) = delete;
  ~ChannelReceiver() { close(); }

  // The next message if one is waiting; never blocks.
  std::optional<T> try_recv() {
    if (!s_) return std::nullopt;
    std::lock_guard<std::mutex> lock(s_->mu);
    if (s_->queue.empty()) return std::nullopt;
    T msg = std::move(s_->queue.front());
    s_->queue.pop_front();
    return msg;
  }

  // Waits for the next message; absent once every sender is gone and nothing is left.
  std::optional<T> recv() {
    if (!s_) return std::nullopt;
    std::unique_lock<std::mutex> lock(s_->mu);
    s_->cv.wait(lock, [&] { return !s_->queue.empty() || s_->senders == 0; });
    if (s_->queue.empty()) return std::nullopt;
    T msg = std::move(s_->queue.front());
    s_->queue.pop_front();
    return msg;
  }

 private:
  template <class U>
  friend std::pair<ChannelSender<U>, ChannelReceiver<U>> channel_new();
  explicit ChannelReceiver(std::shared_ptr<channel_detail::Shared<T>> s) : s_(std::move(s)) {}
  void close() {
    if (!s_) return;
    std::shared_ptr<channel_detail::Shared<T>> s = std::move(s_);
    std::deque<T> dropped;  // destroyed after the lock is released
    std::lock_guard<std::mutex> lock(s->mu);
    s->receiver_alive = false;
    dropped.swap(s->queue);
  }
  std::shared_ptr<channel_detail::Shared<T>> s_;
};

template <class T>
std::pair<ChannelSender<T>, ChannelReceiver<T>> channel_new() {
  auto s = std::make_shared<channel_detail::Shared<T>>();
  return {ChannelSender<T>(s), ChannelReceiver<T>(s)};
}
