// Driving a random generator through its dispatch table alone, as the
// envelope does: a row of the default provider's table by name, its
// functions by number, an instance freed at scope end, and a "TEST-RAND"
// parent that hands out chosen entropy and nonces.
#ifndef QUORIX_TESTS_PROVIDERS_DRBG_DRBG_SUPPORT_H
#define QUORIX_TESTS_PROVIDERS_DRBG_DRBG_SUPPORT_H

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "include/korvane/core_dispatch.h"
#include "include/korvane/core_names.h"
#include "include/korvane/err.h"
#include "include/korvane/params.h"
#include "providers/implementations/rands/rands.h"

namespace drbgtest {

using Bytes = std::vector<unsigned char>;

template <class F>
F *fn(const KRVN_DISPATCH *t, int id) {
  for (; t->function_id != 0; ++t)
    if (t->function_id == id) return reinterpret_cast<F *>(t->function);
  return nullptr;
}

inline KRVN_PARAM utf8(const char *name, const char *v) {
  return KRVN_PARAM_construct_utf8_string(name, const_cast<char *>(v), 0);
}
inline KRVN_PARAM octets(const char *name, const Bytes &b) {
  return KRVN_PARAM_construct_octet_string(name, const_cast<unsigned char *>(b.data()), b.size());
}
inline KRVN_PARAM end() { return KRVN_PARAM_construct_end(); }

class Rand {
 public:
  // A generator of the named row, chained under parent when one is given.
  explicit Rand(const KRVN_DISPATCH *t, Rand *parent = nullptr)
      : t_(t),
        c_(fn<KRVN_FUNC_rand_newctx_fn>(t, KRVN_FUNC_RAND_NEWCTX)(nullptr, parent != nullptr ? parent->get() : nullptr,
                                                                  parent != nullptr ? parent->table() : nullptr)) {}
  ~Rand() { fn<KRVN_FUNC_rand_freectx_fn>(t_, KRVN_FUNC_RAND_FREECTX)(c_); }
  Rand(const Rand &) = delete;
  Rand &operator=(const Rand &) = delete;

  void *get() const { return c_; }
  const KRVN_DISPATCH *table() const { return t_; }

  int set(std::vector<KRVN_PARAM> params) {
    params.push_back(end());
    return fn<KRVN_FUNC_rand_set_ctx_params_fn>(t_, KRVN_FUNC_RAND_SET_CTX_PARAMS)(c_, params.data());
  }
  // pers null: the generator's default personalisation.
  int instantiate(unsigned strength = 0, int pr = 0, const Bytes *pers = nullptr,
                  const KRVN_PARAM *params = nullptr) {
    return fn<KRVN_FUNC_rand_instantiate_fn>(t_, KRVN_FUNC_RAND_INSTANTIATE)(
        c_, strength, pr, pers != nullptr ? pers->data() : nullptr, pers != nullptr ? pers->size() : 0, params);
  }
  int uninstantiate() { return fn<KRVN_FUNC_rand_uninstantiate_fn>(t_, KRVN_FUNC_RAND_UNINSTANTIATE)(c_); }
  int generate(Bytes &out, int pr = 0, const Bytes *adin = nullptr, unsigned strength = 0) {
    return fn<KRVN_FUNC_rand_generate_fn>(t_, KRVN_FUNC_RAND_GENERATE)(
        c_, out.data(), out.size(), strength, pr, adin != nullptr ? adin->data() : nullptr,
        adin != nullptr ? adin->size() : 0);
  }
  int reseed(int pr = 0, const Bytes *ent = nullptr, const Bytes *adin = nullptr) {
    return fn<KRVN_FUNC_rand_reseed_fn>(t_, KRVN_FUNC_RAND_RESEED)(
        c_, pr, ent != nullptr ? ent->data() : nullptr, ent != nullptr ? ent->size() : 0,
        adin != nullptr ? adin->data() : nullptr, adin != nullptr ? adin->size() : 0);
  }
  int enable_locking() { return fn<KRVN_FUNC_rand_enable_locking_fn>(t_, KRVN_FUNC_RAND_ENABLE_LOCKING)(c_); }
  int verify_zeroization() {
    return fn<KRVN_FUNC_rand_verify_zeroization_fn>(t_, KRVN_FUNC_RAND_VERIFY_ZEROIZATION)(c_);
  }
  int get_params(KRVN_PARAM *params) {
    return fn<KRVN_FUNC_rand_get_ctx_params_fn>(t_, KRVN_FUNC_RAND_GET_CTX_PARAMS)(c_, params);
  }
  // One unsigned parameter, or -1 when the query fails.
  long long get_uint(const char *name) {
    unsigned v = 0;
    KRVN_PARAM p[] = {KRVN_PARAM_construct_uint(name, &v), end()};
    return get_params(p) ? static_cast<long long>(v) : -1;
  }
  long long get_size(const char *name) {
    size_t v = 0;
    KRVN_PARAM p[] = {KRVN_PARAM_construct_size_t(name, &v), end()};
    return get_params(p) ? static_cast<long long>(v) : -1;
  }
  int state() {
    int v = -1;
    KRVN_PARAM p[] = {KRVN_PARAM_construct_int(KRVN_RAND_PARAM_STATE, &v), end()};
    return get_params(p) ? v : -1;
  }
  std::string get_string(const char *name) {
    char buf[64] = {0};
    KRVN_PARAM p[] = {KRVN_PARAM_construct_utf8_string(name, buf, sizeof(buf)), end()};
    return get_params(p) ? std::string(buf) : std::string("<failed>");
  }

 private:
  const KRVN_DISPATCH *t_;
  void *c_;
};

// A "TEST-RAND" of the given strength, ready, handing out the given
// entropy and nonce as seeds (a fixed pattern where none is given).
struct TestParent : Rand {
  explicit TestParent(unsigned strength = 256, const Bytes *entropy = nullptr, const Bytes *nonce = nullptr)
      : Rand(krvn_test_rng_functions) {
    static const Bytes kEntropy = pattern(64, 0x11), kNonce = pattern(16, 0x77);
    std::vector<KRVN_PARAM> p = {KRVN_PARAM_construct_uint(KRVN_RAND_PARAM_STRENGTH, &strength),
                                 octets(KRVN_RAND_PARAM_TEST_ENTROPY, entropy != nullptr ? *entropy : kEntropy),
                                 octets(KRVN_RAND_PARAM_TEST_NONCE, nonce != nullptr ? *nonce : kNonce)};
    EXPECT_EQ(set(p), 1);
    EXPECT_EQ(instantiate(), 1);
  }
  void entropy(const Bytes &e) { EXPECT_EQ(set({octets(KRVN_RAND_PARAM_TEST_ENTROPY, e)}), 1); }
  static Bytes pattern(size_t n, unsigned char step) {
    Bytes b(n);
    for (size_t i = 0; i < n; ++i) b[i] = static_cast<unsigned char>(i * step + 1);
    return b;
  }
};

// The newest error is lib/reason; the queue is emptied.
inline void expect_error(int lib, int reason) {
  const uint32_t e = ERR_peek_last_error();
  ERR_clear_error();
  EXPECT_EQ(ERR_GET_LIB(e), lib);
  EXPECT_EQ(ERR_GET_REASON(e), reason);
}

}  // namespace drbgtest

#endif
