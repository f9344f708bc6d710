// What the tests of the built-in key-operation records share: owners of key
// objects and key contexts, a record taken into the application's list for
// the length of a scope (a context made by key type alone, or over a key
// that is not foreign, then finds it there instead of going to a
// provider), and the look for one error in the queue.
#ifndef QUORIX_TESTS_SUPPORT_PKEY_METHOD_SUPPORT_H
#define QUORIX_TESTS_SUPPORT_PKEY_METHOD_SUPPORT_H

#include <gtest/gtest.h>

#include <memory>

#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "tests/support/err_records.h"
#include "tests/support/pkey_owners.h"

namespace qtest {


class RegisteredPkeyMethod {
 public:
  explicit RegisteredPkeyMethod(int type) : meth_(EVP_PKEY_meth_find(type)) {
    EXPECT_NE(meth_, nullptr) << type;
    EXPECT_EQ(EVP_PKEY_meth_add0(meth_), 1);
  }
  RegisteredPkeyMethod(const RegisteredPkeyMethod &) = delete;
  RegisteredPkeyMethod &operator=(const RegisteredPkeyMethod &) = delete;
  ~RegisteredPkeyMethod() { EVP_PKEY_meth_remove(meth_); }

 private:
  const EVP_PKEY_METHOD *meth_;
};

// Whether the queue holds (lib, reason); the queue is emptied.
inline bool raised(int lib, int reason) {
  bool found = false;
  for (const ErrRecord &e : drain_errors())
    found = found || (ERR_GET_LIB(e.code) == lib && ERR_GET_REASON(e.code) == reason);
  return found;
}

}  // namespace qtest

#endif
