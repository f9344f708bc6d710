// The DSA tests' keys: the RFC 6979 keys as DSA objects with an owning
// handle, digests of messages, and hexadecimal numbers.
#ifndef QUORIX_TESTS_DSA_DSA_SUPPORT_H
#define QUORIX_TESTS_DSA_DSA_SUPPORT_H

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "include/internal/dsa.h"
#include "include/korvane/bn.h"
#include "include/korvane/dsa.h"
#include "include/korvane/evp.h"
#include "tests/support/bn_hex.h"
#include "tests/support/kat_file.h"
#include "tests/support/message_digest.h"

namespace dsatest {

using Bytes = std::vector<unsigned char>;

struct DsaFree {
  void operator()(DSA *d) const { DSA_free(d); }
};
using Dsa = std::unique_ptr<DSA, DsaFree>;
struct SigFree {
  void operator()(DSA_SIG *s) const { DSA_SIG_free(s); }
};
using Sig = std::unique_ptr<DSA_SIG, SigFree>;
using qtest::Bn;
using qtest::bn;
using qtest::hex_of;

using qtest::digest;

inline std::vector<qtest::KatCase> rfc6979_cases() {
  return qtest::read_kat(std::string(QUORIX_VECTORS_DIR) + "/dsa/rfc6979.txt");
}

// A key from a case holding P, Q, G and optionally X and Y.
inline Dsa key_of(const qtest::KatCase &c, bool with_private = true) {
  Dsa d(DSA_new());
  EXPECT_EQ(DSA_set0_pqg(d.get(), bn(c["P"]), bn(c["Q"]), bn(c["G"])), 1);
  EXPECT_EQ(DSA_set0_key(d.get(), bn(c["Y"]), with_private ? bn(c["X"]) : nullptr), 1);
  return d;
}

// The two RFC keys by name ("A.2.1": 1024/160, "A.2.2": 2048/256).
inline const qtest::KatCase &rfc_key(const std::string &name) {
  static const std::map<std::string, qtest::KatCase> keys = [] {
    std::map<std::string, qtest::KatCase> m;
    for (const qtest::KatCase &c : rfc6979_cases())
      if (c.has("P")) m[c["Key"]] = c;
    return m;
  }();
  return keys.at(name);
}

inline Bytes der_of(const BIGNUM *r, const BIGNUM *s) {
  Sig sig(DSA_SIG_new());
  EXPECT_EQ(DSA_SIG_set0(sig.get(), BN_dup(r), BN_dup(s)), 1);
  unsigned char *der = nullptr;
  const int len = i2d_DSA_SIG(sig.get(), &der);
  Bytes out;
  if (len > 0) out.assign(der, der + len);
  KRVN_free(der);
  return out;
}

inline Bytes read_vector_file(const std::string &name) {
  std::ifstream in(std::string(QUORIX_VECTORS_DIR) + "/dsa/" + name, std::ios::binary);
  if (!in) throw qtest::KatError("cannot open " + name);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace dsatest

#endif
