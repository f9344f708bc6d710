// Opening the library file the way programs do, for the frame's tests.
#ifndef QUORIX_TESTS_SUPPORT_LIBRARY_FIXTURE_H
#define QUORIX_TESTS_SUPPORT_LIBRARY_FIXTURE_H

#include <gtest/gtest.h>

#include "runtime/library_base.h"
#include "include/quorix/quorix.h"
#include "platform/common/fault.h"
#include "platform/exec/exec_control.h"

namespace qtest {

inline ExecIFace *X() { return qx_exec_iface(); }

inline rt_library_base *fb(Library *lib) { return reinterpret_cast<rt_library_base *>(lib); }

// The interface is dropped again before it is returned, so the caller holds no reference through
// this pointer and must not drop it itself.
inline Interface *main_of(Library *lib) {
  Interface *i = X()->GetInterface(X(), lib, "main", 1, nullptr);
  if (i != nullptr) X()->DropInterface(X(), i);
  return i;
}

class LibraryTest : public ::testing::Test {
 protected:
  // Runs before each test's first open, so the library is looked for in the build's folder and no
  // fault armed by an earlier test carries over.
  void SetUp() override {
    qx_exec_set_libs_dir(QUORIX_LIBS_DIR);
    qx_fault_disarm();
  }
  Library *open() { return X()->OpenLibrary(X(), QUORIX_NAME, QUORIX_VERSION); }
  APTR close(Library *lib) { return X()->CloseLibrary(X(), lib); }
};

}  // namespace qtest

#endif
