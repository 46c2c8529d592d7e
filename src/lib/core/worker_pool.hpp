// Threads for blocking work (USB transfers).
//
// A task never waits for a free thread: when every worker is busy, a new one
// starts. A transfer to a device that never completes therefore holds its own
// worker only, and listings and the other printers keep being served. Workers
// left idle beyond `idleKept` end.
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
  explicit WorkerPool(std::size_t idleKept);
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  void submit(std::function<void()> work);

 private:
  struct State;
  static void serve(const std::shared_ptr<State>& state);
  std::shared_ptr<State> state_;
};

}  // namespace brunora
