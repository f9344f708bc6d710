// What the template tests share: a fixture that starts every test with an
// empty error queue and no armed failures, the live-object count that shows
// what was not released, and the codes the codec records.
#ifndef QUORIX_TESTS_ASN1_TMPL_TMPL_FIXTURE_H
#define QUORIX_TESTS_ASN1_TMPL_TMPL_FIXTURE_H

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "include/korvane/crypto.h"
#include "include/korvane/err.h"
#include "include/korvane/objects.h"
#include "platform/common/fault.h"
#include "platform/exec/exec_control.h"
#include "test_items.h"
#include "tests/support/err_records.h"

namespace qtest {

inline constexpr uint32_t kAsn1Lib = ERR_PACK(ERR_LIB_ASN1, 0, ERR_R_ASN1_LIB);
inline constexpr uint32_t kCryptoLib = ERR_PACK(ERR_LIB_ASN1, 0, ERR_R_CRYPTO_LIB);
inline constexpr uint32_t kAuxError = ERR_PACK(ERR_LIB_ASN1, 0, 100);
inline constexpr uint32_t kUnsupportedAdb = ERR_PACK(ERR_LIB_ASN1, 0, 164);

// The codes of the queued errors, oldest first; the queue is emptied.
inline std::vector<uint32_t> error_codes() {
  std::vector<uint32_t> out;
  for (const ErrRecord &r : drain_errors()) out.push_back(r.code);
  return out;
}

// True when `tail` is how the queue ends.
inline bool ends_with(const std::vector<uint32_t> &codes, const std::vector<uint32_t> &tail) {
  if (tail.size() > codes.size()) return false;
  return std::equal(tail.begin(), tail.end(), codes.end() - static_cast<long>(tail.size()));
}

class TmplTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The implicit opener and this task's error queue are made once, so
    // that later counts of live objects see only what a test makes.
    CRYPTO_free(CRYPTO_malloc(1, nullptr, 0), nullptr, 0);
    ERR_raise(ERR_LIB_ASN1, 100);
    // The object database makes its lock and tables on first use.
    ASN1_OBJECT *o = OBJ_txt2obj("1.2.3.4.5", 1);
    OBJ_obj2nid(o);
    ASN1_OBJECT_free(o);
    ERR_clear_error();
    tq_cb_log.reset();
    tq_ext_log.reset();
    tq_prim_log.reset();
    tq_adb_cb_seen.clear();
  }
  void TearDown() override {
    qx_fault_disarm();
    qx_fault_set("alloc", 0);
    qx_fault_set("mutex", 0);
    ERR_clear_error();
  }
  // Queued errors keep copies of their file and function names, so the
  // queue is emptied before counting.
  static long live() {
    ERR_clear_error();
    return qx_exec_live_objects();
  }
};

}  // namespace qtest

#endif
