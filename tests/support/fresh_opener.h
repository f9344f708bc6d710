// A data copy of its own with its C-runtime pool and thread layer started,
// as an Open makes one, installed as the current data base for the scope.
// For tests of what each opener starts with (hooks, flags, keys).
#ifndef QUORIX_TESTS_SUPPORT_FRESH_OPENER_H
#define QUORIX_TESTS_SUPPORT_FRESH_OPENER_H

#include <gtest/gtest.h>

#include <cstdint>

#include "crypto/err/err_local.h"
#include "runtime/library_base.h"
#include "include/internal/toolkit_hooks.h"
#include "runtime/per_opener.h"

namespace qtest {

class FreshOpener {
 public:
  FreshOpener() : scope_(base_) {
    EXPECT_NE(base_, 0u);
    EXPECT_EQ(rt_runtime_init(), 1);
    EXPECT_EQ(krvn_threads_init(), 1);
  }
  ~FreshOpener() {
    // What the frame's tear-down does; the error key is ended even while
    // toolkit clean-up does not do it yet.
    KORVANE_cleanup();
    krvn_err_end_state_key();
    krvn_threads_fini();
    rt_runtime_exit();
    krvn::data::free_copy(base_);
  }
  FreshOpener(const FreshOpener &) = delete;
  FreshOpener &operator=(const FreshOpener &) = delete;
  uintptr_t base() const { return base_; }

 private:
  // The implicit opener comes first: it brings the system libraries.
  uintptr_t ready_ = krvn::data::implicit_base();
  uintptr_t base_ = krvn::data::new_copy();
  krvn::data::Scope scope_;
};

}  // namespace qtest

#endif
