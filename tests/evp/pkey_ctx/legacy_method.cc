/*
 * Builds a method record whose functions log their arguments in the global calls and return the
 * results a test has set there. Because make resets calls, results must be set after the record is
 * built, and building another one wipes the log. Registered adds the record on construction and
 * removes it before freeing it.
 */
#include "legacy_method_support.h"

#include <gtest/gtest.h>

#include <cstring>

namespace legacy {

Calls calls;

namespace {

int m_init(EVP_PKEY_CTX *) {
  ++calls.inits;
  return calls.init_result;
}
int m_copy(EVP_PKEY_CTX *, const EVP_PKEY_CTX *) {
  ++calls.copies;
  return calls.copy_result;
}
void m_cleanup(EVP_PKEY_CTX *) { ++calls.cleanups; }
int m_ctrl(EVP_PKEY_CTX *, int cmd, int p1, void *p2) {
  calls.last_cmd = cmd;
  calls.last_p1 = p1;
  calls.last_p2 = p2;
  calls.last_bytes.clear();
  // Reads eight bytes whatever p1 says, since the 64-bit control arrives with p1 0 and would leave
  // last_bytes empty.
  if (cmd == kUint64Cmd) std::memcpy(&calls.last_u64, p2, sizeof calls.last_u64);
  if (p2 != nullptr && p1 > 0) {
    const auto *b = static_cast<const unsigned char *>(p2);
    calls.last_bytes.assign(b, b + p1);
  }
  return calls.ctrl_result;
}
int m_ctrl_str(EVP_PKEY_CTX *, const char *name, const char *value) {
  calls.last_name = name;
  calls.last_value = value;
  return 1;
}

}  // namespace

EVP_PKEY_METHOD *make(int type, bool with_copy, bool with_ctrl) {
  calls = Calls{};
  EVP_PKEY_METHOD *pmeth = EVP_PKEY_meth_new(type, 0);
  EVP_PKEY_meth_set_init(pmeth, m_init);
  EVP_PKEY_meth_set_cleanup(pmeth, m_cleanup);
  if (with_copy) EVP_PKEY_meth_set_copy(pmeth, m_copy);
  if (with_ctrl) EVP_PKEY_meth_set_ctrl(pmeth, m_ctrl, m_ctrl_str);
  return pmeth;
}

Registered::Registered(int type, bool with_copy, bool with_ctrl) : pmeth_(make(type, with_copy, with_ctrl)) {
  EXPECT_EQ(EVP_PKEY_meth_add0(pmeth_), 1);
}

Registered::~Registered() {
  EXPECT_EQ(EVP_PKEY_meth_remove(pmeth_), 1);
  EVP_PKEY_meth_free(pmeth_);
}

}  // namespace legacy
