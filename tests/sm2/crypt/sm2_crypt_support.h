// What the SM2 encryption tests share: owned keys and ciphertext records,
// the standard's example read from its data file, and encryption and
// decryption into vectors.
#ifndef QUORIX_TESTS_SM2_CRYPT_SM2_CRYPT_SUPPORT_H
#define QUORIX_TESTS_SM2_CRYPT_SM2_CRYPT_SUPPORT_H

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "include/internal/sm2_crypt.h"
#include "include/korvane/ec.h"
#include "tests/support/kat_file.h"

namespace sm2test {

using Bytes = std::vector<unsigned char>;

struct KeyFree {
  void operator()(EC_KEY *k) const { EC_KEY_free(k); }
};
using Key = std::unique_ptr<EC_KEY, KeyFree>;

struct CiphertextFree {
  void operator()(SM2_Ciphertext *c) const { SM2_Ciphertext_free(c); }
};
using Ciphertext = std::unique_ptr<SM2_Ciphertext, CiphertextFree>;

inline qtest::KatCase example() {
  return qtest::read_kat(std::string(QUORIX_VECTORS_DIR) + "/sm2/sm2_crypt_example.txt").at(0);
}

inline Bytes bytes(const std::string &s) { return Bytes(s.begin(), s.end()); }

// The DER ciphertext, or an empty vector when encryption fails.
inline Bytes encrypt(const EC_KEY *key, const EVP_MD *md, const Bytes &msg) {
  size_t len = 0;
  if (!krvn_sm2_ciphertext_size(key, md, msg.size(), &len)) return {};
  Bytes out(len);
  if (!krvn_sm2_encrypt(key, md, msg.data(), msg.size(), out.data(), &len)) return {};
  out.resize(len);
  return out;
}

struct Decrypted {
  int ok;
  Bytes text;  // the whole buffer on failure, to show it was left zeroed
};

inline Decrypted decrypt(const EC_KEY *key, const EVP_MD *md, const Bytes &ct, size_t room) {
  Bytes out(room, 0xA5);
  size_t len = room;
  const int ok = krvn_sm2_decrypt(key, md, ct.data(), ct.size(), out.data(), &len);
  if (ok) out.resize(len);
  return {ok, out};
}

}  // namespace sm2test

#endif
