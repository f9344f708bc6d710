// The keys the key-method tests work on, each in a key object of its
// type: a 2048-bit ffdhe2048 DH key with a recommended private length of
// 225, an X9.42 key on the RFC 5114 2048/224 group, and the 1024-bit DSA
// key GnuTLS's certtool made.
#ifndef QUORIX_TESTS_FFC_KEY_METHOD_FFC_KEYS_H
#define QUORIX_TESTS_FFC_KEY_METHOD_FFC_KEYS_H

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "include/internal/dh.h"
#include "include/internal/dsa.h"
#include "include/korvane/dh.h"
#include "include/korvane/dsa.h"
#include "include/korvane/evp.h"
#include "tests/support/pkey_owners.h"

namespace ffckeys {

using Bytes = std::vector<unsigned char>;

using Pkey = qtest::Pkey;

constexpr int kNidFfdhe2048 = 1126;

inline Bytes read_vector(const std::string &name) {
  std::ifstream in(std::string(QUORIX_VECTORS_DIR) + "/" + name, std::ios::binary);
  EXPECT_TRUE(in) << name;
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline Pkey wrap(int type, void *key) {
  Pkey pk(EVP_PKEY_new());
  EXPECT_EQ(EVP_PKEY_assign(pk.get(), type, key), 1);
  return pk;
}

// With generate, a key pair on the group; else the parameters alone.
inline DH *dh_on_ffdhe2048(bool generate = true) {
  DH *dh = DH_new_by_nid(kNidFfdhe2048);
  EXPECT_NE(dh, nullptr);
  DH_set_length(dh, 225);
  if (generate) {
    EXPECT_EQ(DH_generate_key(dh), 1);
  }
  return dh;
}

inline DH *dhx_on_rfc5114() {
  DH *dh = DH_get_2048_224();
  EXPECT_NE(dh, nullptr);
  EXPECT_EQ(DH_generate_key(dh), 1);
  return dh;
}

inline DSA *certtool_dsa(const char *file = "dsa/certtool_dsa1024_priv.der") {
  const Bytes der = read_vector(file);
  const unsigned char *p = der.data();
  DSA *dsa = d2i_DSAPrivateKey(nullptr, &p, static_cast<long>(der.size()));
  EXPECT_NE(dsa, nullptr);
  return dsa;
}

inline Pkey dh_key() { return wrap(EVP_PKEY_DH, dh_on_ffdhe2048()); }
inline Pkey dhx_key() { return wrap(EVP_PKEY_DHX, dhx_on_rfc5114()); }
inline Pkey dsa_key() { return wrap(EVP_PKEY_DSA, certtool_dsa()); }

// A key object typed but holding no key.
inline Pkey typed_empty(int type) {
  Pkey pk(EVP_PKEY_new());
  EXPECT_EQ(EVP_PKEY_set_type(pk.get(), type), 1);
  return pk;
}

}  // namespace ffckeys

#endif
