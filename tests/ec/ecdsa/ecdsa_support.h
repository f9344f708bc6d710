// The ECDSA tests' keys and values: the RFC 6979 key pairs and signatures,
// the independent reference's signatures, keys by curve name, digests, and
// DER of (r, s).
#ifndef QUORIX_TESTS_ECDSA_ECDSA_SUPPORT_H
#define QUORIX_TESTS_ECDSA_ECDSA_SUPPORT_H

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tests/ec/group/ec_support.h"
#include "include/korvane/ec.h"
#include "include/korvane/evp.h"
#include "tests/support/kat_file.h"
#include "tests/support/message_digest.h"

namespace ecdsatest {

using Bytes = std::vector<unsigned char>;
using ectest::Bn;
using ectest::hex;

struct KeyFree {
  void operator()(EC_KEY *k) const { EC_KEY_free(k); }
};
using Key = std::unique_ptr<EC_KEY, KeyFree>;
struct SigFree {
  void operator()(ECDSA_SIG *s) const { ECDSA_SIG_free(s); }
};
using Sig = std::unique_ptr<ECDSA_SIG, SigFree>;

inline int nid_of(const std::string &curve) {
  static const std::map<std::string, int> nids = {
      {"P-192", 409}, {"P-224", 713}, {"P-256", 415}, {"P-384", 715}, {"P-521", 716},
      {"K-163", 721}, {"B-163", 723}, {"K-233", 726}, {"B-233", 727}, {"K-283", 729},
      {"B-283", 730}, {"K-409", 731}, {"B-409", 732}, {"K-571", 733}, {"B-571", 734}};
  return nids.at(curve);
}

inline bool prime_curve(const std::string &curve) { return curve.rfind("P-", 0) == 0; }

// The RFC 6979 key pair of a curve: Name, x, Ux, Uy.
inline const qtest::KatCase &rfc_key(const std::string &curve) {
  static const std::map<std::string, qtest::KatCase> keys = [] {
    std::map<std::string, qtest::KatCase> m;
    for (const char *file : {"/ec/rfc6979_keys.txt", "/ecdsa/rfc6979_binary_keys.txt"})
      for (const qtest::KatCase &c : qtest::read_kat(std::string(QUORIX_VECTORS_DIR) + file))
        m[c["Name"]] = c;
    return m;
  }();
  return keys.at(curve);
}

// The RFC's signatures on the prime curves, then on the binary ones.
inline std::vector<qtest::KatCase> rfc_signatures() {
  std::vector<qtest::KatCase> all;
  for (const char *file : {"/ecdsa/rfc6979.txt", "/ecdsa/rfc6979_binary.txt"})
    for (qtest::KatCase &c : qtest::read_kat(std::string(QUORIX_VECTORS_DIR) + file))
      all.push_back(std::move(c));
  return all;
}

// The RFC's nonces alone, on binary curves.
inline std::vector<qtest::KatCase> rfc_binary_nonces() {
  return qtest::read_kat(std::string(QUORIX_VECTORS_DIR) + "/ecdsa/rfc6979_binary_nonces.txt");
}

// Signatures of tests/ec/ecdsa/ecdsa_reference.py, each record with its key.
inline std::vector<qtest::KatCase> reference_signatures() {
  return qtest::read_kat(std::string(QUORIX_VECTORS_DIR) + "/ecdsa/ecdsa_reference.txt");
}

// A key of the named curve holding the private scalar x (hex) and, when
// with_public, the public point x·G.
inline Key key_with(int nid, const std::string &x, bool with_public = true) {
  Key k(EC_KEY_new_by_curve_name(nid));
  EXPECT_NE(k, nullptr) << nid;
  Bn d = hex(x);
  EXPECT_EQ(EC_KEY_set_private_scalar(k.get(), d.get()), 1);
  if (with_public) {
    const EC_GROUP *g = EC_KEY_get0_ec_group(k.get());
    ectest::Point q(EC_POINT_new(g));
    EXPECT_EQ(EC_POINT_mul(g, q.get(), d.get(), nullptr, nullptr, nullptr), 1);
    EXPECT_EQ(EC_KEY_set_public_point(k.get(), q.get()), 1);
  }
  return k;
}
inline Key key_with(const std::string &curve, const std::string &x, bool with_public = true) {
  return key_with(nid_of(curve), x, with_public);
}

// NIST's ECDSA examples with their given k, each record with its key.
inline std::vector<qtest::KatCase> fips_examples() {
  return qtest::read_kat(std::string(QUORIX_VECTORS_DIR) + "/ecdsa/fips186_examples.txt");
}

// The EC keys GnuTLS's certtool made (RFC 5915 DER), decoded.
inline std::vector<qtest::KatCase> certtool_keys() {
  return qtest::read_kat(std::string(QUORIX_VECTORS_DIR) + "/ec_key/certtool_keys.txt");
}
inline Key decode_certtool(const qtest::KatCase &c) {
  const Bytes der = qtest::unhex(c["Der"]);
  const unsigned char *p = der.data();
  return Key(d2i_ECPrivateKey(nullptr, &p, static_cast<long>(der.size())));
}
// The digest that goes with each curve of the certtool keys.
inline const char *certtool_digest(int nid) {
  return nid == 415 ? "SHA256" : nid == 715 ? "SHA384" : "SHA512";
}

using qtest::digest;

// A DER signature by the nonce kind given, empty when signing fails.
inline Bytes sign_der(EC_KEY *key, const Bytes &h, unsigned int nonce, const char *md) {
  Bytes out(ECDSA_size(key));
  unsigned int len = 0;
  if (krvn_ecdsa_deterministic_sign(h.data(), static_cast<int>(h.size()), out.data(), &len, key, nonce, md,
                                    nullptr, nullptr) != 1)
    return {};
  out.resize(len);
  return out;
}

inline Sig sig_of(const BIGNUM *r, const BIGNUM *s) {
  Sig sig(ECDSA_SIG_new());
  EXPECT_EQ(ECDSA_SIG_set0(sig.get(), BN_dup(r), BN_dup(s)), 1);
  return sig;
}

inline Bytes der_of(const ECDSA_SIG *sig) {
  unsigned char *der = nullptr;
  const int len = i2d_ECDSA_SIG(sig, &der);
  Bytes out;
  if (len > 0) out.assign(der, der + len);
  KRVN_free(der);
  return out;
}

// Other forms of a short DER (r, s) that a strict decoder refuses: a
// trailing byte, a long length, r with a superfluous leading zero (one more
// content byte everywhere), and the last byte cut.
inline std::vector<Bytes> second_forms(const Bytes &der) {
  Bytes trailing = der;
  trailing.push_back(0);
  Bytes long_length = {0x30, 0x81};
  long_length.insert(long_length.end(), der.begin() + 1, der.end());
  Bytes padded = {0x30, static_cast<unsigned char>(der[1] + 1), 0x02,
                  static_cast<unsigned char>(der[3] + 1), 0x00};
  padded.insert(padded.end(), der.begin() + 4, der.end());
  return {trailing, long_length, padded, Bytes(der.begin(), der.end() - 1)};
}

}  // namespace ecdsatest

#endif
