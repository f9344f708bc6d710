// A provider of the test's own with toy MACs whose functions count their
// calls: the MAC is 8 copies of the byte sum of key and data, so a test
// sees which provider function the envelope reached and with what.
#ifndef QUORIX_TESTS_EVP_MAC_TEST_MAC_PROVIDER_H
#define QUORIX_TESTS_EVP_MAC_TEST_MAC_PROVIDER_H

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "include/korvane/core.h"
#include "include/korvane/core_dispatch.h"
#include "include/korvane/core_names.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "include/korvane/params.h"
#include "include/korvane/provider.h"

namespace mactest {

// Forms a small provider whose MAC functions record their calls in one program-wide counter object
// that the tests read. The fixture registers and loads the provider, a fetch then reaches the
// query function, which hands out the algorithm rows, and their dispatch tables lead to the toy
// functions. Each context owns one running sum: init restarts it, update adds to it and final
// writes out its low byte. The counters are shared by all contexts, so they must be reset before a
// test relies on exact numbers.
struct Counts {
  int newctx, dupctx, freectx, init, update, final, set_params, xof;
  const unsigned char *last_key;
  size_t last_keylen;
  std::string digest;  // the last "digest" set
};
inline Counts counts;

// One of these is allocated per provider context and per duplicate, and t_freectx must delete it
// exactly once.
struct State {
  unsigned sum;
};

inline void *t_newctx(void *) {
  ++counts.newctx;
  return new State{0};
}
inline void *t_dupctx(void *s) {
  ++counts.dupctx;
  return new State(*static_cast<State *>(s));
}
inline void t_freectx(void *s) {
  ++counts.freectx;
  delete static_cast<State *>(s);
}
// Unsigned arithmetic wraps without error, and for a length of 0 the pointer is never read.
inline unsigned sum_of(const unsigned char *p, size_t n) {
  unsigned s = 0;
  for (size_t i = 0; i < n; ++i) s += p[i];
  return s;
}
// Assigns the sum instead of adding to it, so a context can be started again. The key pointer is
// kept as an address to compare with, not as a copy, and must not be read after the caller's key
// is gone.
inline int t_init(void *s, const unsigned char *key, size_t keylen, const KRVN_PARAM *) {
  ++counts.init;
  counts.last_key = key;
  counts.last_keylen = keylen;
  static_cast<State *>(s)->sum = key != nullptr ? sum_of(key, keylen) : 0;
  return 1;
}
inline int t_update(void *s, const unsigned char *in, size_t inl) {
  ++counts.update;
  static_cast<State *>(s)->sum += sum_of(in, inl);
  return 1;
}
// Writes 8 bytes without looking at the size argument, so the caller must have checked the room
// first. The sum is left as it was, so a repeated final gives the same bytes. A sum of 0x116 comes
// out as 0x16.
inline int t_final(void *s, unsigned char *out, size_t *outl, size_t) {
  ++counts.final;
  std::memset(out, static_cast<int>(static_cast<State *>(s)->sum & 0xff), 8);
  *outl = 8;
  return 1;
}
// Touches no counter, so a test can tell it from t_update by the result and by the count.
inline int t_bad_update(void *, const unsigned char *, size_t) { return 0; }
// Answers one question per call: the size is looked up first and ends the call, so the block size
// is reached just when no size was asked for.
inline int t_get_ctx_params(void *, KRVN_PARAM *params) {
  if (KRVN_PARAM *p = KRVN_PARAM_locate(params, KRVN_MAC_PARAM_SIZE); p != nullptr)
    return KRVN_PARAM_set_size_t(p, 8);
  if (KRVN_PARAM *p = KRVN_PARAM_locate(params, KRVN_MAC_PARAM_BLOCK_SIZE); p != nullptr)
    return KRVN_PARAM_set_size_t(p, 64);
  return 1;
}
inline int t_set_ctx_params(void *, const KRVN_PARAM *params) {
  // Counted before the parameters are read, so a call that fails below counts as well.
  ++counts.set_params;
  const char *name = nullptr;
  if (const KRVN_PARAM *p = KRVN_PARAM_locate_const(params, KRVN_MAC_PARAM_DIGEST); p != nullptr) {
    if (KRVN_PARAM_get_utf8_string_ptr(p, &name) == 0) return 0;
    // The text is copied, so the recorded name outlives the caller's parameter array.
    counts.digest = name;
  }
  int xof = 0;
  if (const KRVN_PARAM *p = KRVN_PARAM_locate_const(params, KRVN_MAC_PARAM_XOF); p != nullptr) {
    if (KRVN_PARAM_get_int(p, &xof) == 0) return 0;
    // Holds the value last set, not a number of calls.
    counts.xof = xof;
  }
  return 1;
}
inline const KRVN_PARAM *t_settable_digest(void *, void *) {
  // Static, because callers keep the returned pointer after this function ends.
  static const KRVN_PARAM list[] = {KRVN_PARAM_construct_utf8_string(KRVN_MAC_PARAM_DIGEST, nullptr, 0),
                                    KRVN_PARAM_construct_end()};
  return list;
}
// Lists neither digest nor cipher, which is what makes the one-shot refuse a sub-algorithm for
// this MAC.
inline const KRVN_PARAM *t_settable_none(void *, void *) {
  static const KRVN_PARAM list[] = {KRVN_PARAM_construct_int(KRVN_MAC_PARAM_XOF, nullptr), KRVN_PARAM_construct_end()};
  return list;
}

// Dispatch tables store one generic function pointer type. The reader must cast an entry back to
// its real signature before calling it.
template <class F>
void (*fn(F *f))(void) {
  return reinterpret_cast<void (*)(void)>(f);
}

// A macro and not an array, so that the five entries can be spliced into a longer initialiser. It
// brings no trailing comma and no end marker: each table adds its own {0, nullptr}. The names are
// qualified because tests expand it in other namespaces.
#define MACTEST_CORE                                                                              \
  {KRVN_FUNC_MAC_NEWCTX, mactest::fn(mactest::t_newctx)},                                         \
      {KRVN_FUNC_MAC_FREECTX, mactest::fn(mactest::t_freectx)},                                   \
      {KRVN_FUNC_MAC_INIT, mactest::fn(mactest::t_init)},                                         \
      {KRVN_FUNC_MAC_UPDATE, mactest::fn(mactest::t_update)}, {                                   \
    KRVN_FUNC_MAC_FINAL, mactest::fn(mactest::t_final)                                            \
  }

// "TEST-MAC" takes a digest and answers its sizes; "TEST-PLAIN" takes
// neither digest nor cipher and answers no sizes.
inline const KRVN_DISPATCH kFull[] = {MACTEST_CORE,
                                      {KRVN_FUNC_MAC_DUPCTX, fn(t_dupctx)},
                                      {KRVN_FUNC_MAC_GET_CTX_PARAMS, fn(t_get_ctx_params)},
                                      {KRVN_FUNC_MAC_SET_CTX_PARAMS, fn(t_set_ctx_params)},
                                      {KRVN_FUNC_MAC_SETTABLE_CTX_PARAMS, fn(t_settable_digest)},
                                      {0, nullptr}};
// Has no duplicate function and no get-parameters function, so tests can see how the envelope
// copes without them.
inline const KRVN_DISPATCH kPlain[] = {MACTEST_CORE,
                                       {KRVN_FUNC_MAC_SET_CTX_PARAMS, fn(t_set_ctx_params)},
                                       {KRVN_FUNC_MAC_SETTABLE_CTX_PARAMS, fn(t_settable_none)},
                                       {0, nullptr}};
// A colon separates the names of one algorithm. The row of nulls ends the list and must stay last.
inline const KRVN_ALGORITHM kMacs[] = {{"TEST-MAC:TEST-MAC-ALIAS", "provider=mactest", kFull, "a counting test MAC"},
                                       {"TEST-PLAIN", "provider=mactest", kPlain, nullptr},
                                       {nullptr, nullptr, nullptr, nullptr}};

inline const KRVN_ALGORITHM *t_query(void *, int operation_id, int *no_cache) {
  *no_cache = 0;
  // Null for any other operation says that this provider offers nothing there.
  return operation_id == KRVN_OP_MAC ? kMacs : nullptr;
}
inline const KRVN_DISPATCH kProvider[] = {{KRVN_FUNC_PROVIDER_QUERY_OPERATION, fn(t_query)}, {0, nullptr}};
// The provider context is just the table's address, as none of the functions here read it.
inline int t_provider_init(const KRVN_CORE_HANDLE *, const KRVN_DISPATCH *, const KRVN_DISPATCH **out,
                           void **provctx) {
  *out = kProvider;
  *provctx = const_cast<KRVN_DISPATCH *>(kProvider);
  return 1;
}

// Loads the test provider once for the whole program.
class TestProvider : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The test framework calls this for each suite built on the fixture, but the pointer is shared
    // by all of them, so later suites skip the registration.
    if (prov_ == nullptr) {
      ASSERT_EQ(KRVN_PROVIDER_add_builtin(nullptr, "mactest", t_provider_init), 1);
      prov_ = KRVN_PROVIDER_load(nullptr, "mactest");
      ASSERT_NE(prov_, nullptr);
    }
  }
  void SetUp() override {
    counts = {};
    ERR_clear_error();
  }
  void TearDown() override { ERR_clear_error(); }
  // The property query keeps a fetch from finding another provider's MAC. The caller owns the
  // reference and frees it with EVP_MAC_free.
  static EVP_MAC *fetch(const char *name) { return EVP_MAC_fetch(nullptr, name, "provider=mactest"); }
  static inline KRVN_PROVIDER *prov_ = nullptr;
};

// Peeks without removing the error, so a test must clear the queue before it expects a new reason.
inline int last_reason() { return ERR_GET_REASON(ERR_peek_last_error()); }

}  // namespace mactest

#endif
