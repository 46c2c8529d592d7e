#include "worker_pool.hpp"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace brunora {

struct WorkerPool::State {
  std::mutex mutex;
  std::condition_variable ready;
  std::deque<std::function<void()>> queue;
  bool stopping = false;
};

WorkerPool::WorkerPool(std::size_t threads) : state_(std::make_shared<State>()) {
  for (std::size_t i = 0; i < threads; ++i) {
    std::thread([state = state_] {
      for (;;) {
        std::function<void()> work;
        {
          std::unique_lock lock(state->mutex);
          state->ready.wait(lock, [&] { return state->stopping || !state->queue.empty(); });
          if (state->queue.empty()) return;
          work = std::move(state->queue.front());
          state->queue.pop_front();
        }
        work();
      }
    }).detach();
  }
}

WorkerPool::~WorkerPool() {
  {
    std::lock_guard lock(state_->mutex);
    state_->stopping = true;
  }
  state_->ready.notify_all();
}

void WorkerPool::submit(std::function<void()> work) {
  {
    std::lock_guard lock(state_->mutex);
    state_->queue.push_back(std::move(work));
  }
  state_->ready.notify_one();
}

}  // namespace brunora
