// A bounded first-in first-out channel with many senders and one receiver. Unlike a plain blocking queue it can
// close from either side: a send fails once the receiver is gone, and a receive reports "closed" once every sender
// is gone and the queue is empty, so neither side can wait forever on the other.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace vellora::base {

namespace detail_channel {

template <class T>
struct State {
  explicit State(size_t cap) : capacity(cap < 1 ? 1 : cap) {}
  std::mutex mutex;
  std::condition_variable not_empty;  // a message arrived or the last sender left
  std::condition_variable not_full;   // room was made or the receiver left
  std::deque<T> queue;
  size_t capacity;
  size_t senders = 0;
  bool receiver_alive = true;
};

}  // namespace detail_channel

template <class T>
class Sender;
template <class T>
class Receiver;
template <class T>
std::pair<Sender<T>, Receiver<T>> bounded_channel(size_t capacity);

// The sending end; copies are further senders. Dropping the last one closes the channel for the receiver.
template <class T>
class Sender {
 public:
  Sender(const Sender& o) : state_(o.state_) { attach(); }
  Sender& operator=(const Sender& o) {
    if (this != &o) {
      detach();
      state_ = o.state_;
      attach();
    }
    return *this;
  }
  Sender(Sender&& o) noexcept : state_(std::move(o.state_)) {}
  Sender& operator=(Sender&& o) noexcept {
    if (this != &o) {
      detach();
      state_ = std::move(o.state_);
    }
    return *this;
  }
  ~Sender() { detach(); }

  // Waits while the channel is full. False (the message dropped) once the receiver is gone.
  bool send(T message) {
    if (!state_) return false;
    std::unique_lock<std::mutex> lock(state_->mutex);
    state_->not_full.wait(lock, [&] { return !state_->receiver_alive || state_->queue.size() < state_->capacity; });
    if (!state_->receiver_alive) return false;
    state_->queue.push_back(std::move(message));
    lock.unlock();
    state_->not_empty.notify_one();
    return true;
  }

  // Leaves the channel now rather than at destruction.
  void close() { detach(); }

 private:
  friend std::pair<Sender<T>, Receiver<T>> bounded_channel<T>(size_t capacity);
  explicit Sender(std::shared_ptr<detail_channel::State<T>> s) : state_(std::move(s)) { attach(); }

  void attach() {
    if (!state_) return;
    std::lock_guard<std::mutex> lock(state_->mutex);
    ++state_->senders;
  }
  void detach() {
    if (!state_) return;
    bool last;
    {
      std::lock_guard<std::mutex> lock(state_->mutex);
      last = --state_->senders == 0;
    }
    if (last) state_->not_empty.notify_all();
    state_.reset();
  }

  std::shared_ptr<detail_channel::State<T>> state_;
};

// The one receiving end. Dropping it releases every sender blocked on a full channel.
template <class T>
class Receiver {
 public:
  Receiver(const Receiver&) = delete;
  Receiver& operator=(const Receiver&) = delete;
  Receiver(Receiver&& o) noexcept : state_(std::move(o.state_)) {}
  Receiver& operator=(Receiver&& o) noexcept {
    if (this != &o) {
      close();
      state_ = std::move(o.state_);
    }
    return *this;
  }
  ~Receiver() { close(); }

  // Waits for the next message; nothing once the channel is closed (no sender left and the queue empty).
  std::optional<T> recv() {
    if (!state_) return std::nullopt;
    std::unique_lock<std::mutex> lock(state_->mutex);
    state_->not_empty.wait(lock, [&] { return !state_->queue.empty() || state_->senders == 0; });
    if (state_->queue.empty()) return std::nullopt;
    std::optional<T> out(std::move(state_->queue.front()));
    state_->queue.pop_front();
    lock.unlock();
    state_->not_full.notify_one();
    return out;
  }

  // Leaves the channel: queued messages are dropped and every later send fails.
  void close() {
    if (!state_) return;
    std::deque<T> dropped;
    {
      std::lock_guard<std::mutex> lock(state_->mutex);
      state_->receiver_alive = false;
      dropped.swap(state_->queue);
    }
    state_->not_full.notify_all();
    state_.reset();
  }

  size_t capacity() const { return state_ ? state_->capacity : 0; }

 private:
  friend std::pair<Sender<T>, Receiver<T>> bounded_channel<T>(size_t capacity);
  explicit Receiver(std::shared_ptr<detail_channel::State<T>> s) : state_(std::move(s)) {}

  std::shared_ptr<detail_channel::State<T>> state_;
};

// A channel holding at most `capacity` messages (at least 1), with one sender and its receiver.
template <class T>
std::pair<Sender<T>, Receiver<T>> bounded_channel(size_t capacity) {
  auto state = std::make_shared<detail_channel::State<T>>(capacity);
  return {Sender<T>(state), Receiver<T>(state)};
}

}  // namespace vellora::base
