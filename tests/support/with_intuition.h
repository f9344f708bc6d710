// The opener's intuition.library, as Open sets it up (the implicit opener
// of direct callers opens none), with the requester record emptied before
// and after each test.
#ifndef QUORIX_TESTS_SUPPORT_WITH_INTUITION_H
#define QUORIX_TESTS_SUPPORT_WITH_INTUITION_H

#include <gtest/gtest.h>

#include "platform/common/fault.h"
#include "platform/exec/exec.h"
#include "platform/intuition/intuition.h"
#include "runtime/opener_globals.h"
#include "runtime/shared_state.h"

namespace qtest {

class WithIntuition : public testing::Test {
 protected:
  void SetUp() override {
    saved_ = KRVN_G(IIntuition);
    base_ = IExec->OpenLibrary(IExec, "intuition.library", 50);
    ASSERT_NE(base_, nullptr);
    iface_ = reinterpret_cast<IntuitionIFace *>(IExec->GetInterface(IExec, base_, "main", 1, nullptr));
    ASSERT_NE(iface_, nullptr);
    KRVN_G(IIntuition) = iface_;
    qx_intuition_reset();
  }
  void TearDown() override {
    KRVN_G(IIntuition) = saved_;
    if (iface_ != nullptr) IExec->DropInterface(IExec, reinterpret_cast<Interface *>(iface_));
    if (base_ != nullptr) IExec->CloseLibrary(IExec, base_);
    qx_library_set_present("requester.class", 1);
    qx_intuition_reset();
  }

 private:
  IntuitionIFace *saved_ = nullptr;
  Library *base_ = nullptr;
  IntuitionIFace *iface_ = nullptr;
};

}  // namespace qtest

#endif
