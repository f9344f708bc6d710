// The toolkit's random services (and others) answer registered tasks, as
// every program registers its own. A scope that needs one registers the
// calling task unless it is registered already, and then ends only its own
// registration.
#ifndef QUORIX_TESTS_SUPPORT_REGISTERED_TASK_H
#define QUORIX_TESTS_SUPPORT_REGISTERED_TASK_H

#include "frame/task_entries.h"
#include "runtime/task_registry.h"

namespace qtest {

class RegisteredTask {
 public:
  RegisteredTask() : owned_(frame_current_task_record() == nullptr && frame_task_init(nullptr, nullptr) == 0) {}
  ~RegisteredTask() {
    if (owned_) frame_task_cleanup(nullptr);
  }
  RegisteredTask(const RegisteredTask &) = delete;
  RegisteredTask &operator=(const RegisteredTask &) = delete;

 private:
  bool owned_;
};

}  // namespace qtest

#endif
