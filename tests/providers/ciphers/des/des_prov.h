// Driving the DES-based rows through their dispatch tables: the default
// provider's triple-DES rows by the exported table, the legacy provider's
// DES and DESX rows by its own.
#ifndef QUORIX_TESTS_PROVIDERS_DES_DES_PROV_H
#define QUORIX_TESTS_PROVIDERS_DES_DES_PROV_H

#include <string>

#include "tests/providers/ciphers/frame/prov_cipher.h"

namespace destest {

using pctest::Bytes;
using pctest::Cipher;

inline const KRVN_DISPATCH *legacy(const std::string &name) {
  const KRVN_ALGORITHM *row = pdtest::find_row(krvn_legacy_cipher_algs, name);
  EXPECT_NE(row, nullptr) << name;
  return row != nullptr ? row->implementation : nullptr;
}

// The row of either provider by name.
inline const KRVN_DISPATCH *any_row(const std::string &name) {
  if (const KRVN_ALGORITHM *row = pdtest::find_row(pctest::exported(), name)) return row->implementation;
  return legacy(name);
}

// One update and final without padding; empty on failure.
inline Bytes run(const std::string &name, bool enc, const Bytes &key, const Bytes &iv, const Bytes &in,
                 size_t piece = 0) {
  Cipher ci(any_row(name));
  if (ci.init(enc, key, iv) != 1 || ci.set_uint(KRVN_CIPHER_PARAM_PADDING, 0) != 1) return {};
  return ci.run(in, piece);
}

inline Bytes cat(const Bytes &a, const Bytes &b) {
  Bytes r = a;
  r.insert(r.end(), b.begin(), b.end());
  return r;
}

// A row's fixed answers.
struct Facts {
  const char *names;
  unsigned int mode;
  size_t keylen, blocksize, ivlen;
};

inline void expect_facts(const KRVN_DISPATCH *t, const Facts &f) {
  unsigned int mode = 99;
  size_t keylen = 99, blocksize = 99, ivlen = 99;
  KRVN_PARAM p[] = {KRVN_PARAM_construct_uint(KRVN_CIPHER_PARAM_MODE, &mode),
                    KRVN_PARAM_construct_size_t(KRVN_CIPHER_PARAM_KEYLEN, &keylen),
                    KRVN_PARAM_construct_size_t(KRVN_CIPHER_PARAM_BLOCK_SIZE, &blocksize),
                    KRVN_PARAM_construct_size_t(KRVN_CIPHER_PARAM_IVLEN, &ivlen), KRVN_PARAM_construct_end()};
  ASSERT_EQ(pdtest::fn<KRVN_FUNC_cipher_get_params_fn>(t, KRVN_FUNC_CIPHER_GET_PARAMS)(p), 1) << f.names;
  EXPECT_EQ(mode, f.mode) << f.names;
  EXPECT_EQ(keylen, f.keylen) << f.names;
  EXPECT_EQ(blocksize, f.blocksize) << f.names;
  EXPECT_EQ(ivlen, f.ivlen) << f.names;
}

}  // namespace destest

#endif
