// Tasks that start together: the races a shared object must survive show
// only when every task reaches it at the same moment, each under the
// opener whose data it works on.
#ifndef QUORIX_TESTS_SUPPORT_TASKS_AT_ONCE_H
#define QUORIX_TESTS_SUPPORT_TASKS_AT_ONCE_H

#include <cstdint>
#include <latch>
#include <thread>
#include <vector>

#include "include/korvane/crypto.h"
#include "runtime/per_opener.h"

namespace qtest {

// Runs body(t) for t in 0 … tasks-1, each in its own task under the opener
// `base` (the implicit one by default), released together; each task ends
// its thread's library state. Returns when all have ended.
template <typename Body>
void run_tasks_at_once(int tasks, Body body, uintptr_t base = 0) {
  if (base == 0) base = krvn::data::implicit_base();
  std::latch start(tasks);
  std::vector<std::thread> running;
  for (int t = 0; t < tasks; ++t)
    running.emplace_back([&, t] {
      krvn::data::Scope scope(base);
      start.arrive_and_wait();
      body(t);
      KORVANE_thread_stop();
    });
  for (std::thread &task : running) task.join();
}

}  // namespace qtest

#endif
