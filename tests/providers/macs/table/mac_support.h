// Driving a provider MAC through its dispatch table alone, as the envelope
// does: a row of the default provider's MAC table by name, its functions by
// number, a context freed at scope end.
#ifndef QUORIX_TESTS_PROVIDERS_MACS_MAC_SUPPORT_H
#define QUORIX_TESTS_PROVIDERS_MACS_MAC_SUPPORT_H

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "include/korvane/core_dispatch.h"
#include "include/korvane/core_names.h"
#include "include/korvane/err.h"
#include "include/korvane/params.h"
#include "include/korvane/proverr.h"
#include "providers/implementations/macs/macs.h"
#include "tests/support/kat_file.h"
#include "tests/support/err_records.h"

namespace mactest {

using Bytes = std::vector<unsigned char>;

inline const KRVN_DISPATCH *impl(const std::string &first_name) {
  for (const KRVN_ALGORITHM *a = krvn_default_mac_algs; a->algorithm_names != nullptr; ++a) {
    const std::string names = a->algorithm_names;
    if (names.substr(0, names.find(':')) == first_name) return a->implementation;
  }
  ADD_FAILURE() << "no MAC row " << first_name;
  return nullptr;
}

template <class F>
F *fn(const KRVN_DISPATCH *t, int id) {
  for (; t->function_id != 0; ++t)
    if (t->function_id == id) return reinterpret_cast<F *>(t->function);
  return nullptr;
}

inline KRVN_PARAM octets(const char *name, const Bytes &b) {
  return KRVN_PARAM_construct_octet_string(name, const_cast<unsigned char *>(b.data()), b.size());
}
inline KRVN_PARAM end() { return KRVN_PARAM_construct_end(); }

class Mac {
 public:
  explicit Mac(const std::string &name) : Mac(impl(name), nullptr) {}
  Mac(const KRVN_DISPATCH *t, void *c)
      : t_(t), c_(c != nullptr ? c : fn<KRVN_FUNC_mac_newctx_fn>(t, KRVN_FUNC_MAC_NEWCTX)(nullptr)) {}
  ~Mac() { fn<KRVN_FUNC_mac_freectx_fn>(t_, KRVN_FUNC_MAC_FREECTX)(c_); }
  Mac(const Mac &) = delete;
  Mac &operator=(const Mac &) = delete;

  void *get() const { return c_; }
  void *dup() const { return fn<KRVN_FUNC_mac_dupctx_fn>(t_, KRVN_FUNC_MAC_DUPCTX)(c_); }
  const KRVN_DISPATCH *table() const { return t_; }
  // An empty key is a key of length 0, not an absent one.
  int init(const Bytes *key, const KRVN_PARAM *params = nullptr) {
    static const unsigned char kNoBytes = 0;
    const unsigned char *k = key == nullptr ? nullptr : key->empty() ? &kNoBytes : key->data();
    return fn<KRVN_FUNC_mac_init_fn>(t_, KRVN_FUNC_MAC_INIT)(c_, k, key ? key->size() : 0, params);
  }
  int init(const Bytes &key, const KRVN_PARAM *params = nullptr) { return init(&key, params); }
  int init(const unsigned char *key, size_t keylen) {
    return fn<KRVN_FUNC_mac_init_fn>(t_, KRVN_FUNC_MAC_INIT)(c_, key, keylen, nullptr);
  }
  int update(const unsigned char *p, size_t n) {
    return fn<KRVN_FUNC_mac_update_fn>(t_, KRVN_FUNC_MAC_UPDATE)(c_, p, n);
  }
  int update(const Bytes &m) { return update(m.data(), m.size()); }
  int final(unsigned char *out, size_t *outl, size_t outsize) {
    return fn<KRVN_FUNC_mac_final_fn>(t_, KRVN_FUNC_MAC_FINAL)(c_, out, outl, outsize);
  }
  int set(const KRVN_PARAM *params) {
    return fn<KRVN_FUNC_mac_set_ctx_params_fn>(t_, KRVN_FUNC_MAC_SET_CTX_PARAMS)(c_, params);
  }
  // A context answer read as a size; SIZE_MAX when the read fails.
  size_t get_size(const char *name) {
    size_t v = 0;
    KRVN_PARAM p[] = {KRVN_PARAM_construct_size_t(name, &v), end()};
    auto *get = fn<KRVN_FUNC_mac_get_ctx_params_fn>(t_, KRVN_FUNC_MAC_GET_CTX_PARAMS);
    return get != nullptr && get(c_, p) == 1 ? v : SIZE_MAX;
  }
  // The MAC of outsize bytes as hex, or "final failed"; nothing may be
  // written past outsize.
  std::string finish(size_t outsize) {
    Bytes out(outsize + 1, 0xee);
    size_t outl = 12345;
    if (final(out.data(), &outl, outsize) != 1) return "final failed";
    EXPECT_EQ(out[outsize], 0xee) << "wrote past the buffer";
    EXPECT_LE(outl, outsize);
    return qtest::hex(out.data(), outl);
  }

 private:
  const KRVN_DISPATCH *t_;
  void *c_;
};

// The newest error's reason; the queue is emptied.
inline int last_reason() { return qtest::take_last_reason(); }

}  // namespace mactest

#endif
