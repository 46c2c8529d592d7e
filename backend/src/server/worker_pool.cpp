/*
 * Jobs wait in a deque under one mutex; each worker takes them in order, running each one with the
 * mutex released, until shutdown finds the queue empty.
 */
#include "server/worker_pool.hpp"

WorkerPool::WorkerPool(size_t maxThreads) : max_(maxThreads) {}

WorkerPool::~WorkerPool() { shutdown(); }

void WorkerPool::enqueue(std::function<void()> fn) {
  {
    std::lock_guard lk(mu_);
    // After shutdown a new job is dropped without running.
    if (stopping_) return;
    jobs_.push_back(std::move(fn));
    // A thread starts only when queued jobs outnumber the waiting workers and the ceiling still
    // allows one.
    if (idle_ < jobs_.size() && threads_.size() < max_) threads_.emplace_back([this] { run(); });
  }
  cv_.notify_one();
}

void WorkerPool::run() {
  std::unique_lock lk(mu_);
  for (;;) {
    ++idle_;
    cv_.wait(lk, [this] { return stopping_ || !jobs_.empty(); });
    --idle_;
    // The wait also ends on stopping_, but a worker leaves only once the queue is empty, so queued
    // jobs still run.
    if (jobs_.empty()) return;  // stopping, nothing left
    auto job = std::move(jobs_.front());
    jobs_.pop_front();
    lk.unlock();
    job();
    lk.lock();
  }
}

void WorkerPool::shutdown() {
  std::vector<std::thread> threads;
  {
    std::lock_guard lk(mu_);
    stopping_ = true;
    threads.swap(threads_);
  }
  cv_.notify_all();
  for (auto& t : threads)
    if (t.joinable()) t.join();
}
