// A small pool of threads for blocking work (USB transfers).
//
// Workers are detached and share the queue through a reference-counted state,
// so a transfer that is still blocked when the window closes does not hold up
// the end of the process.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>

namespace brunora {

class WorkerPool {
 public:
  explicit WorkerPool(std::size_t threads);
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  void submit(std::function<void()> work);

 private:
  struct State;
  std::shared_ptr<State> state_;
};

}  // namespace brunora
