// What the HPKE tests share: an owned context, a key pair made by the
// suite's key generation (from input keying material, or at random when
// there is none), and a suite as the vector files write it ("32,1,1").
#ifndef QUORIX_TESTS_HPKE_HPKE_SUPPORT_H
#define QUORIX_TESTS_HPKE_HPKE_SUPPORT_H

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "include/korvane/evp.h"
#include "include/korvane/hpke.h"
#include "tests/support/kat_file.h"

namespace qtest::hpke {

using Bytes = std::vector<unsigned char>;

struct Ctx {
  KRVN_HPKE_CTX *p;
  Ctx(int mode, KRVN_HPKE_SUITE s, int role) : p(KRVN_HPKE_CTX_new(mode, s, role, nullptr, nullptr)) {}
  ~Ctx() { KRVN_HPKE_CTX_free(p); }
  Ctx(const Ctx &) = delete;
  Ctx &operator=(const Ctx &) = delete;
  KRVN_HPKE_CTX *operator->() const { return p; }
};

// The public key is empty when the generation failed.
struct KeyPair {
  Bytes pub = Bytes(133);
  EVP_PKEY *priv = nullptr;
  KeyPair(KRVN_HPKE_SUITE s, const Bytes &ikm) {
    size_t len = pub.size();
    if (KRVN_HPKE_keygen(s, pub.data(), &len, &priv, ikm.empty() ? nullptr : ikm.data(), ikm.size(), nullptr,
                         nullptr) == 1)
      pub.resize(len);
    else
      pub.clear();
  }
  ~KeyPair() { EVP_PKEY_free(priv); }
  KeyPair(const KeyPair &) = delete;
  KeyPair &operator=(const KeyPair &) = delete;
  std::string pub_hex() const { return qtest::hex(pub.data(), pub.size()); }
};

inline KRVN_HPKE_SUITE parse_suite(const std::string &text) {
  unsigned k = 0, d = 0, a = 0;
  if (std::sscanf(text.c_str(), "%u,%u,%u", &k, &d, &a) != 3) throw qtest::KatError("bad suite " + text);
  return {static_cast<uint16_t>(k), static_cast<uint16_t>(d), static_cast<uint16_t>(a)};
}

}  // namespace qtest::hpke

#endif
