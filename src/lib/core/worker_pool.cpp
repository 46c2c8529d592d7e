/*
 * Runs each submitted task on a detached thread, reusing threads that wait on a shared queue
 * guarded by one mutex and condition variable. submit compares the queued tasks with the idle
 * workers to decide whether to start a thread. serve loops taking tasks, and it returns when the
 * queue is empty and either the pool is stopping or enough workers already wait.
 */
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
  std::size_t idleKept = 0;
  std::size_t idle = 0;  // workers waiting for a task
  bool stopping = false;
};

WorkerPool::WorkerPool(std::size_t idleKept) : state_(std::make_shared<State>()) { state_->idleKept = idleKept; }

// There is no join: idle workers wake and return, and busy ones still take what is left in the
// queue before returning, keeping the state alive through their own pointers.
WorkerPool::~WorkerPool() {
  {
    std::lock_guard lock(state_->mutex);
    state_->stopping = true;
  }
  state_->ready.notify_all();
}

void WorkerPool::submit(std::function<void()> work) {
  bool start = false;
  {
    std::lock_guard lock(state_->mutex);
    state_->queue.push_back(std::move(work));
    // Each queued task has a waiting worker of its own, or gets a new one.
    start = state_->queue.size() > state_->idle;
  }
  if (start)
    std::thread([state = state_] { serve(state); }).detach();
  else
    state_->ready.notify_one();
}

void WorkerPool::serve(const std::shared_ptr<State>& state) {
  for (;;) {
    std::function<void()> work;
    {
      std::unique_lock lock(state->mutex);
      // With idleKept 2 and two workers already waiting, a third that finds the queue empty
      // returns instead of waiting.
      if (state->queue.empty() && (state->stopping || state->idle >= state->idleKept)) return;
      ++state->idle;
      state->ready.wait(lock, [&] { return state->stopping || !state->queue.empty(); });
      --state->idle;
      // The wait ends with an empty queue only when the pool is stopping.
      if (state->queue.empty()) return;  // stopping
      work = std::move(state->queue.front());
      state->queue.pop_front();
    }
    work();
  }
}

}  // namespace brunora
