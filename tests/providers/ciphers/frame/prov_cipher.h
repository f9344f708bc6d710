// Driving a provider cipher through its dispatch table alone, as the
// envelope does: the default provider's exported rows, a context with the
// table's functions, and the capability settings under which AES key
// set-up may run on this machine.
#ifndef QUORIX_TESTS_PROVIDERS_CIPHERS_PROV_CIPHER_H
#define QUORIX_TESTS_PROVIDERS_CIPHERS_PROV_CIPHER_H

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "include/internal/cpuid.h"
#include "include/korvane/core_dispatch.h"
#include "include/korvane/core_names.h"
#include "include/korvane/err.h"
#include "include/korvane/params.h"
#include "include/korvane/proverr.h"
#include "providers/implementations/ciphers/ciphers.h"
#include "tests/providers/digests/prov_digest.h"
#include "runtime/library_base.h"
#include "runtime/per_opener.h"
#include "tests/support/cipher_support.h"
#include "tests/support/machine_cpu.h"

namespace pctest {

using ctest::Bytes;
using ctest::hex;
using ctest::unhex;
using pdtest::fn;

// The rows the provider exports: those whose capability answers non-zero.
inline const KRVN_ALGORITHM *exported() {
  static KRVN_ALGORITHM rows[KRVN_DEFAULT_CIPHER_ALGS_SIZE];
  static bool filled = false;
  if (!filled) {
    krvn_prov_cache_exported_algorithms(krvn_default_cipher_algs, rows);
    filled = true;
  }
  return rows;
}

inline const KRVN_DISPATCH *table(const std::string &name) {
  const KRVN_ALGORITHM *row = pdtest::find_row(exported(), name);
  EXPECT_NE(row, nullptr) << name;
  return row != nullptr ? row->implementation : nullptr;
}

// The capability words under which the tests run key set-up: the portable
// routines always, the vector-permute ones wherever they can run (the host
// has their twin; a PowerPC only with the unit).
struct Caps {
  const char *name;
  uint32_t word;
};
inline std::vector<Caps> capability_settings() {
  std::vector<Caps> out = {{"portable", 0}};
#if defined(__powerpc__)
  if (qtest::machine_has_altivec()) out.push_back({"vector", KRVN_PPC_ALTIVEC});
#else
  out.push_back({"vector-twin", KRVN_PPC_ALTIVEC});
#endif
  return out;
}

// A test name for a setting.
inline std::string caps_name(const ::testing::TestParamInfo<Caps> &info) {
  std::string n = info.param.name;
  for (auto &ch : n)
    if (ch == '-') ch = '_';
  return n;
}

// Sets the opener's capability word for the scope.
class CapsScope {
 public:
  explicit CapsScope(uint32_t word) {
    krvn::data::implicit_base();
    saved_ = KRVN_G(KORVANE_ppccap);
    KRVN_G(KORVANE_ppccap) = word;
  }
  ~CapsScope() { KRVN_G(KORVANE_ppccap) = saved_; }
  CapsScope(const CapsScope &) = delete;
  CapsScope &operator=(const CapsScope &) = delete;

 private:
  uint32_t saved_;
};

// One context of one table, freed at scope end.
class Cipher {
 public:
  explicit Cipher(const KRVN_DISPATCH *t)
      : t_(t), c_(fn<KRVN_FUNC_cipher_newctx_fn>(t, KRVN_FUNC_CIPHER_NEWCTX)(nullptr)) {}
  Cipher(const KRVN_DISPATCH *t, void *c) : t_(t), c_(c) {}
  explicit Cipher(const std::string &name) : Cipher(table(name)) {}
  ~Cipher() {
    if (c_ != nullptr) fn<KRVN_FUNC_cipher_freectx_fn>(t_, KRVN_FUNC_CIPHER_FREECTX)(c_);
  }
  Cipher(const Cipher &) = delete;
  Cipher &operator=(const Cipher &) = delete;

  void *get() const { return c_; }
  PROV_CIPHER_CTX *ctx() const { return static_cast<PROV_CIPHER_CTX *>(c_); }
  const KRVN_DISPATCH *dispatch() const { return t_; }

  int init(bool enc, const Bytes *key, const Bytes *iv, const KRVN_PARAM *params = nullptr) {
    auto *f = fn<KRVN_FUNC_cipher_encrypt_init_fn>(t_, enc ? KRVN_FUNC_CIPHER_ENCRYPT_INIT : KRVN_FUNC_CIPHER_DECRYPT_INIT);
    return f(c_, key ? key->data() : nullptr, key ? key->size() : 0, iv ? iv->data() : nullptr, iv ? iv->size() : 0,
             params);
  }
  int init(bool enc, const Bytes &key, const Bytes &iv, const KRVN_PARAM *params = nullptr) {
    return init(enc, &key, iv.empty() ? nullptr : &iv, params);
  }
  int update(unsigned char *out, size_t *outl, size_t outsize, const unsigned char *in, size_t inl) {
    return fn<KRVN_FUNC_cipher_update_fn>(t_, KRVN_FUNC_CIPHER_UPDATE)(c_, out, outl, outsize, in, inl);
  }
  int final(unsigned char *out, size_t *outl, size_t outsize) {
    return fn<KRVN_FUNC_cipher_final_fn>(t_, KRVN_FUNC_CIPHER_FINAL)(c_, out, outl, outsize);
  }
  int cipher(unsigned char *out, size_t *outl, size_t outsize, const unsigned char *in, size_t inl) {
    return fn<KRVN_FUNC_cipher_cipher_fn>(t_, KRVN_FUNC_CIPHER_CIPHER)(c_, out, outl, outsize, in, inl);
  }
  int set_params(const KRVN_PARAM *params) {
    return fn<KRVN_FUNC_cipher_set_ctx_params_fn>(t_, KRVN_FUNC_CIPHER_SET_CTX_PARAMS)(c_, params);
  }
  int get_params(KRVN_PARAM *params) {
    return fn<KRVN_FUNC_cipher_get_ctx_params_fn>(t_, KRVN_FUNC_CIPHER_GET_CTX_PARAMS)(c_, params);
  }
  int set_uint(const char *name, unsigned int v) {
    KRVN_PARAM p[] = {KRVN_PARAM_construct_uint(name, &v), KRVN_PARAM_construct_end()};
    return set_params(p);
  }
  int set_size(const char *name, size_t v) {
    KRVN_PARAM p[] = {KRVN_PARAM_construct_size_t(name, &v), KRVN_PARAM_construct_end()};
    return set_params(p);
  }
  unsigned int get_uint(const char *name) {
    unsigned int v = 0xdeadbeef;
    KRVN_PARAM p[] = {KRVN_PARAM_construct_uint(name, &v), KRVN_PARAM_construct_end()};
    EXPECT_EQ(get_params(p), 1) << name;
    return v;
  }
  void *dup() const { return fn<KRVN_FUNC_cipher_dupctx_fn>(t_, KRVN_FUNC_CIPHER_DUPCTX)(c_); }

  // Update over in, cut into pieces of `piece` bytes (0: one call), then
  // final; the whole output, or "failed at ..." text in `error`.
  Bytes run(const Bytes &in, size_t piece, std::string *error = nullptr) {
    Bytes out(in.size() + 32);
    size_t total = 0, outl = 0;
    const size_t step = piece == 0 ? in.size() : piece;
    for (size_t off = 0; off < in.size(); off += step) {
      const size_t n = std::min(step, in.size() - off);
      if (update(out.data() + total, &outl, out.size() - total, in.data() + off, n) != 1) {
        if (error) *error = "update failed at " + std::to_string(off);
        return {};
      }
      total += outl;
    }
    if (final(out.data() + total, &outl, out.size() - total) != 1) {
      if (error) *error = "final failed";
      return {};
    }
    out.resize(total + outl);
    return out;
  }

 private:
  const KRVN_DISPATCH *t_;
  void *c_;
};

inline int last_reason() { return qtest::take_last_reason(); }

}  // namespace pctest

#endif
