// A test task registered with the socket library stand-in, as a program
// registers its tasks, against the implicit opener; with helpers for
// addresses on 127.0.0.1.
#ifndef QUORIX_TESTS_SUPPORT_SOCKET_TASK_H
#define QUORIX_TESTS_SUPPORT_SOCKET_TASK_H

#include <gtest/gtest.h>

#include <cstdint>

#include "frame/task_entries.h"
#include "include/korvane/err.h"
#include "include/quorix/quorix.h"
#include "platform/bsdsocket/bsdsocket.h"
#include "platform/common/fault.h"
#include "platform/common/system_libs.h"
#include "platform/exec/exec.h"

namespace qtest {

// Registers the calling task with its own socket library; undone by end().
class SocketTask {
 public:
  bool begin() {
    qx_bsdsocket_reset_task();
    base_ = qx_exec_iface()->OpenLibrary(qx_exec_iface(), BSDSOCKET_NAME, 4);
    if (base_ == nullptr) return false;
    TagItem tags[] = {{QUORIX_SocketBase, reinterpret_cast<QX_WORD>(base_)}, {TAG_END, 0}};
    return frame_task_init(nullptr, tags) == 0;
  }
  void end() {
    frame_task_cleanup(nullptr);
    if (base_ != nullptr) qx_exec_iface()->CloseLibrary(qx_exec_iface(), base_);
    base_ = nullptr;
    qx_bsdsocket_reset_task();
  }

 private:
  Library *base_ = nullptr;
};

class SocketTaskTest : public ::testing::Test {
 protected:
  void SetUp() override {
    qx_fault_disarm();
    ASSERT_TRUE(task_.begin());
    ERR_clear_error();
  }
  void TearDown() override {
    ERR_clear_error();
    task_.end();
    qx_fault_disarm();
  }
  SocketTask task_;
};

}  // namespace qtest

#endif
