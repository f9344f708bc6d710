// What the tests of the curve types' key-method records share: the four
// types with their sizes, the RFC 8410 private-key information of each
// (which also gives the raw keys), and key objects made from them through
// the records themselves.
#ifndef QUORIX_TESTS_EC_ECX_KEY_METHOD_ECX_AMETH_SUPPORT_H
#define QUORIX_TESTS_EC_ECX_KEY_METHOD_ECX_AMETH_SUPPORT_H

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "include/internal/asn1_method.h"
#include "include/korvane/evp.h"
#include "include/korvane/objects.h"
#include "tests/ec/pkey_method/pkey_method_support.h"
#include "tests/support/kat_file.h"

namespace ecxam {

using pmtest::Bytes;
using pmtest::Pkey;

struct Curve {
  const char *name;  // the short name of the type
  int type;
  size_t keylen;
  int size, bits, security_bits;
};

inline const Curve kCurves[] = {
    {"X25519", EVP_PKEY_X25519, 32, 32, 253, 128},
    {"X448", EVP_PKEY_X448, 56, 56, 448, 224},
    {"ED25519", EVP_PKEY_ED25519, 32, 64, 253, 128},
    {"ED448", EVP_PKEY_ED448, 57, 114, 456, 224},
};

inline void PrintTo(const Curve &c, std::ostream *os) { *os << c.name; }

inline std::string curve_name(const ::testing::TestParamInfo<Curve> &info) { return info.param.name; }

// The file's case of the curve: its PKCS#8 encoding, the raw private key
// (the encoding's last key-length bytes) and the public key.
struct Keys {
  Bytes der, priv, pub;
};

inline Keys keys_of(const Curve &c) {
  for (const qtest::KatCase &k : qtest::read_kat(pmtest::vectors("/ecx_key/pkcs8.txt"))) {
    if (k["Type"] != c.name) continue;
    Keys out{qtest::unhex(k["Der"]), {}, qtest::unhex(k["Public"])};
    out.priv.assign(out.der.end() - static_cast<long>(c.keylen), out.der.end());
    return out;
  }
  ADD_FAILURE() << "no case for " << c.name;
  return {};
}

// A key object of the type holding no key yet.
inline Pkey empty_key(int type) {
  Pkey pk(EVP_PKEY_new());
  EXPECT_EQ(EVP_PKEY_set_type(pk.get(), type), 1) << type;
  return pk;
}

// A key object filled through its record's raw-key setter.
inline Pkey raw_key(int type, const Bytes &raw, bool priv) {
  Pkey pk = empty_key(type);
  const EVP_PKEY_ASN1_METHOD *ameth = EVP_PKEY_get0_asn1(pk.get());
  EXPECT_EQ((priv ? ameth->set_priv_key : ameth->set_pub_key)(pk.get(), raw.data(), raw.size()), 1) << type;
  return pk;
}

inline Bytes raw_of(const EVP_PKEY *pk, bool priv) {
  Bytes out(57);
  size_t len = out.size();
  const int ok = priv ? EVP_PKEY_get_raw_private_key(pk, out.data(), &len)
                      : EVP_PKEY_get_raw_public_key(pk, out.data(), &len);
  out.resize(ok == 1 ? len : 0);
  return out;
}

}  // namespace ecxam

#endif
