// Signed encodings that another implementation reads: a self-signed X.509
// (version 1) certificate made here with ASN1_item_sign over a small
// template of its to-be-signed part, which GnuTLS imports and verifies
// against itself; and a certificate GnuTLS signs, whose to-be-signed part
// ASN1_item_verify accepts, and refuses once a byte of it changes.
#include <gnutls/x509.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "include/korvane/asn1.h"
#include "include/korvane/asn1t.h"
#include "include/korvane/bn.h"
#include "include/korvane/evp.h"
#include "include/korvane/params.h"
#include "include/korvane/x509.h"
#include "tests/providers/signature/gnutls_peer.h"
#include "tests/support/pkey_owners.h"

namespace {

using Bytes = std::vector<unsigned char>;

// The ASN.1 item allocates and frees what these pointers hold. The template below fixes the order
// of the encoding, and the four ASN1_TYPE fields take ready-made DER through set_any.
struct TbsV1 {
  ASN1_INTEGER *serial;
  X509_ALGOR *signature;
  ASN1_TYPE *issuer, *validity, *subject, *spki;
};
// With tbs held as any type, one struct serves for both our version 1 certificates and the version
// 3 ones GnuTLS makes.
struct SignedCert {
  ASN1_TYPE *tbs;
  X509_ALGOR *algorithm;
  ASN1_BIT_STRING *signature;
};

}  // namespace

// TBSCertificate of version 1, its names, validity and key taken as DER.
static const ASN1_TEMPLATE qt_tbs_v1_tt[] = {
    KRVN_ASN1_TT(0, 0, TbsV1, serial, ASN1_INTEGER),  KRVN_ASN1_TT(0, 0, TbsV1, signature, X509_ALGOR),
    KRVN_ASN1_TT(0, 0, TbsV1, issuer, ASN1_ANY),      KRVN_ASN1_TT(0, 0, TbsV1, validity, ASN1_ANY),
    KRVN_ASN1_TT(0, 0, TbsV1, subject, ASN1_ANY),     KRVN_ASN1_TT(0, 0, TbsV1, spki, ASN1_ANY),
};
KRVN_ASN1_SEQUENCE_ITEM(qt_TBS_V1, TbsV1, qt_tbs_v1_tt, nullptr)

// Certificate: whatever to-be-signed part, then the signature.
static const ASN1_TEMPLATE qt_signed_cert_tt[] = {
    KRVN_ASN1_TT(0, 0, SignedCert, tbs, ASN1_ANY),
    KRVN_ASN1_TT(0, 0, SignedCert, algorithm, X509_ALGOR),
    KRVN_ASN1_TT(0, 0, SignedCert, signature, ASN1_BIT_STRING),
};
KRVN_ASN1_SEQUENCE_ITEM(qt_SIGNED_CERT, SignedCert, qt_signed_cert_tt, nullptr)

namespace {

using Key = qtest::Pkey;

// DER wants the shortest form of the length: one byte below 0x80, then 0x81 and one byte, then
// 0x82 and two. 300 bytes of content give 82 01 2c. Content must stay below 65536 bytes, as no
// longer form is written.
Bytes tlv(unsigned char tag, const Bytes &content) {
  Bytes out{tag};
  const size_t n = content.size();
  if (n < 0x80) {
    out.push_back(static_cast<unsigned char>(n));
  } else if (n < 0x100) {
    out.insert(out.end(), {0x81, static_cast<unsigned char>(n)});
  } else {
    out.insert(out.end(), {0x82, static_cast<unsigned char>(n >> 8), static_cast<unsigned char>(n)});
  }
  out.insert(out.end(), content.begin(), content.end());
  return out;
}
Bytes cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes &p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}
Bytes seq(std::initializer_list<Bytes> parts) { return tlv(0x30, cat(parts)); }
// The leading zero says that no bits of the last byte are unused.
Bytes bits(const Bytes &b) { return tlv(0x03, cat({{0x00}, b})); }
Bytes uint_der(const BIGNUM *v) {
  Bytes b(static_cast<size_t>(BN_num_bytes(v)));
  BN_bn2bin(v, b.data());
  // A DER integer is signed, so a value with its top bit set needs a zero in front: 0x80 becomes
  // 02 02 00 80. Zero has no bytes at all in a BIGNUM and gets its one content byte here too.
  if (b.empty() || b[0] & 0x80) b.insert(b.begin(), 0x00);
  return tlv(0x02, b);
}

// A Name of one common name.
Bytes name(const std::string &cn) {
  // Three levels: the sequence of the name, a set for its one part, and in that the pair of
  // identifier and text.
  return seq({tlv(0x31, seq({tlv(0x06, {0x55, 0x04, 0x03}), tlv(0x0c, Bytes(cn.begin(), cn.end()))}))});
}

Bytes octets_param(EVP_PKEY *key, const char *param) {
  Bytes out(1024);
  size_t len = 0;
  EXPECT_EQ(EVP_PKEY_get_octet_string_param(key, param, out.data(), out.size(), &len), 1) << param;
  // The buffer was only room enough; the call reports the true length.
  out.resize(len);
  return out;
}

// A nonzero pad fixes the width. A 32-byte private value that begins with a zero byte would
// otherwise come out as 31 bytes.
Bytes bn_param(EVP_PKEY *key, const char *param, size_t pad = 0) {
  BIGNUM *v = nullptr;
  EXPECT_EQ(EVP_PKEY_get_bn_param(key, param, &v), 1) << param;
  Bytes out(pad != 0 ? pad : static_cast<size_t>(BN_num_bytes(v)));
  BN_bn2binpad(v, out.data(), static_cast<int>(out.size()));
  // Cleared as well as freed, since private parts of keys pass through here.
  BN_clear_free(v);
  return out;
}

// SubjectPublicKeyInfo of our key, assembled from its public parts.
Bytes spki_of(EVP_PKEY *key) {
  if (EVP_PKEY_is_a(key, "EC")) {
    // The curve is written in as a constant, so an EC key must be on P-256, as the one from
    // cases() is.
    const Bytes ec_alg = seq({tlv(0x06, {0x2a, 0x86, 0x48, 0xce, 0x3d, 0x02, 0x01}),
                              tlv(0x06, {0x2a, 0x86, 0x48, 0xce, 0x3d, 0x03, 0x01, 0x07})});
    return seq({ec_alg, bits(octets_param(key, "pub"))});
  }
  if (EVP_PKEY_is_a(key, "ED25519")) {
    Bytes pub(32);
    size_t len = pub.size();
    EXPECT_EQ(EVP_PKEY_get_raw_public_key(key, pub.data(), &len), 1);
    return seq({seq({tlv(0x06, {0x2b, 0x65, 0x70})}), bits(pub)});
  }
  BIGNUM *n = nullptr, *e = nullptr;
  EXPECT_EQ(EVP_PKEY_get_bn_param(key, "n", &n), 1);
  EXPECT_EQ(EVP_PKEY_get_bn_param(key, "e", &e), 1);
  // RSA's identifier carries an explicit NULL, while the Ed25519 one above has no parameters. The
  // key is itself a sequence of n and e, wrapped whole in the bit string.
  const Bytes rsa_alg = seq({tlv(0x06, {0x2a, 0x86, 0x48, 0x86, 0xf7, 0x0d, 0x01, 0x01, 0x01}), tlv(0x05, {})});
  const Bytes spki = seq({rsa_alg, bits(seq({uint_der(n), uint_der(e)}))});
  BN_free(n);
  BN_free(e);
  return spki;
}

// The field's value becomes der; the empty value a new item holds there
// goes first.
void set_any(ASN1_TYPE *&field, const Bytes &der) {
  // The decoder advances the pointer it is given, so it gets this one to move.
  const unsigned char *p = der.data();
  ASN1_TYPE *t = d2i_ASN1_TYPE(nullptr, &p, static_cast<long>(der.size()));
  EXPECT_NE(t, nullptr);
  ASN1_TYPE_free(field);
  // The item owns the new value from here on and frees it along with itself.
  field = t;
}

template <class T>
Bytes der_of(const T *value, const ASN1_ITEM *it) {
  unsigned char *der = nullptr;
  // Given a null pointer, the encoder allocates the buffer, which is freed below once copied. A
  // length of 0 or less yields an empty result.
  const int len = ASN1_item_i2d(reinterpret_cast<const ASN1_VALUE *>(value), &der, it);
  Bytes out(der, der + (len > 0 ? len : 0));
  KRVN_free(der);
  return out;
}

// Our self-signed certificate over the key, signed with md (null: the
// key's own way).
Bytes our_certificate(EVP_PKEY *key, const EVP_MD *md) {
  auto *tbs = reinterpret_cast<TbsV1 *>(ASN1_item_new(qt_TBS_V1_it()));
  auto *cert = reinterpret_cast<SignedCert *>(ASN1_item_new(qt_SIGNED_CERT_it()));
  EXPECT_EQ(ASN1_INTEGER_set(tbs->serial, 0x5151), 1);
  // The same name on both sides makes the certificate its own issuer, which gnutls_status checks.
  set_any(tbs->issuer, name("Quorix item signing"));
  set_any(tbs->subject, name("Quorix item signing"));
  // Two-digit years, 2020 to 2049. GnuTLS compares them with the present time, so a status of 0
  // needs a clock within that span.
  const std::string from = "200101000000Z", to = "491231235959Z";
  set_any(tbs->validity, seq({tlv(0x17, Bytes(from.begin(), from.end())), tlv(0x17, Bytes(to.begin(), to.end()))}));
  set_any(tbs->spki, spki_of(key));
  // Stays empty if signing fails, which the test asserts on; both items are freed either way.
  Bytes out;
  // Fills in the algorithm in both places, inside the signed part and beside it, and the
  // signature. All other fields of tbs must be set before, as the signature covers them.
  if (ASN1_item_sign(qt_TBS_V1_it(), tbs->signature, cert->algorithm, cert->signature, tbs, key, md) > 0) {
    // Encoded only after signing, so that the bytes include the algorithm that was signed with the
    // rest.
    set_any(cert->tbs, der_of(tbs, qt_TBS_V1_it()));
    out = der_of(cert, qt_SIGNED_CERT_it());
  }
  ASN1_item_free(reinterpret_cast<ASN1_VALUE *>(tbs), qt_TBS_V1_it());
  ASN1_item_free(reinterpret_cast<ASN1_VALUE *>(cert), qt_SIGNED_CERT_it());
  return out;
}

// GnuTLS's verdict on a self-signed certificate with itself as the only
// trusted one, made to check its signature rather than find it trusted.
unsigned int gnutls_status(const Bytes &der) {
  gnutls_x509_crt_t crt = nullptr;
  EXPECT_EQ(gnutls_x509_crt_init(&crt), 0);
  const gnutls_datum_t d = gnutlspeer::datum(der);
  const int rc = gnutls_x509_crt_import(crt, &d, GNUTLS_X509_FMT_DER);
  EXPECT_EQ(rc, 0) << gnutls_strerror(rc);
  // All bits set, so a certificate that fails to import cannot pass for one with status 0.
  unsigned int status = ~0u;
  if (rc == 0) {
    EXPECT_EQ(gnutls_x509_crt_check_issuer(crt, crt), 1);
    EXPECT_EQ(gnutls_x509_crt_verify(crt, &crt, 1, GNUTLS_VERIFY_DO_NOT_ALLOW_SAME, &status), 0);
  }
  gnutls_x509_crt_deinit(crt);
  return status;
}

// A null group or a bits of 0 leaves that setting alone: EC needs the group, RSA takes the size,
// Ed25519 neither.
Key generated(const char *type, const char *group, int bits = 0) {
  EVP_PKEY_CTX *ctx = EVP_PKEY_CTX_new_from_name(nullptr, type, nullptr);
  EVP_PKEY *pk = nullptr;
  EXPECT_EQ(EVP_PKEY_keygen_init(ctx), 1);
  if (group != nullptr) {
    EXPECT_EQ(EVP_PKEY_CTX_set_group_name(ctx, group), 1);
  }
  if (bits != 0) {
    // The parameter is built on the address of b, so b has to live until the set call is done.
    unsigned int b = static_cast<unsigned int>(bits);
    KRVN_PARAM set[] = {KRVN_PARAM_construct_uint("bits", &b), KRVN_PARAM_construct_end()};
    EXPECT_EQ(EVP_PKEY_CTX_set_params(ctx, set), 1);
  }
  EXPECT_EQ(EVP_PKEY_generate(ctx, &pk), 1);
  EVP_PKEY_CTX_free(ctx);
  // The owner takes the key over. A pk still null after a failed generation is caught by the
  // tests' check of c.key.
  return Key(pk);
}

struct Case {
  const char *label;
  Key key;
  // Not owned. Null for Ed25519, which takes the message itself and leaves no digest to choose.
  const EVP_MD *md;
};

// Makes new keys on each call, so the two tests do not share any.
std::vector<Case> cases() {
  std::vector<Case> out;
  out.push_back({"P-256", generated("EC", "P-256"), EVP_sha256()});
  out.push_back({"Ed25519", generated("ED25519", nullptr), nullptr});
  out.push_back({"RSA-2048", generated("RSA", nullptr, 2048), EVP_sha256()});
  return out;
}

TEST(ItemSignGnutls, GnutlsVerifiesOurCertificates) {
  for (const Case &c : cases()) {
    SCOPED_TRACE(c.label);
    ASSERT_NE(c.key, nullptr);
    Bytes der = our_certificate(c.key.get(), c.md);
    ASSERT_FALSE(der.empty());
    // 0 means no complaint at all, neither about the signature nor about the issuer or the dates.
    EXPECT_EQ(gnutls_status(der), 0u);
    // The signature's last byte changed: GnuTLS now finds it false.
    der.back() ^= 0x01;
    // Only this bit is looked at, because GnuTLS sets a general bit for an invalid certificate
    // beside it. The changed byte lies in the bit string that ends the encoding, so the structure
    // still parses.
    EXPECT_NE(gnutls_status(der) & GNUTLS_CERT_SIGNATURE_FAILURE, 0u);
  }
}

// GnuTLS's self-signed certificate over the key GnuTLS imported from ours.
Bytes gnutls_certificate(const gnutlspeer::Peer &peer, gnutls_digest_algorithm_t dig) {
  gnutls_x509_crt_t crt = nullptr;
  EXPECT_EQ(gnutls_x509_crt_init(&crt), 0);
  const unsigned char serial[] = {0x2a};
  EXPECT_EQ(gnutls_x509_crt_set_version(crt, 3), 0);
  EXPECT_EQ(gnutls_x509_crt_set_serial(crt, serial, sizeof serial), 0);
  // 2020-01-01 00:00:00 and, on the next line, 2049-12-31 23:59:59 UTC, the same span as in
  // our_certificate.
  EXPECT_EQ(gnutls_x509_crt_set_activation_time(crt, 1577836800), 0);
  EXPECT_EQ(gnutls_x509_crt_set_expiration_time(crt, 2524607999), 0);
  EXPECT_EQ(gnutls_x509_crt_set_dn(crt, "CN=GnuTLS signs,O=Quorix tests", nullptr), 0);
  EXPECT_EQ(gnutls_x509_crt_set_issuer_dn(crt, "CN=GnuTLS signs,O=Quorix tests", nullptr), 0);
  EXPECT_EQ(gnutls_x509_crt_set_pubkey(crt, peer.pub()), 0);
  // The certificate is passed as its own issuer. This comes after all the setters, since the
  // signature covers what they set.
  const int rc = gnutls_x509_crt_privkey_sign(crt, crt, peer.priv(), dig, 0);
  EXPECT_EQ(rc, 0) << gnutls_strerror(rc);
  gnutls_datum_t out = {nullptr, 0};
  EXPECT_EQ(gnutls_x509_crt_export2(crt, GNUTLS_X509_FMT_DER, &out), 0);
  // The export allocates its result, so it is copied before GnuTLS's own free releases it.
  Bytes der(out.data, out.data + out.size);
  gnutls_free(out.data);
  gnutls_x509_crt_deinit(crt);
  return der;
}

int our_verdict(const Bytes &der, EVP_PKEY *key) {
  const unsigned char *p = der.data();
  auto *cert = reinterpret_cast<SignedCert *>(
      ASN1_item_d2i(nullptr, &p, static_cast<long>(der.size()), qt_SIGNED_CERT_it()));
  // A value of its own for an encoding that does not parse, apart from the answers of the
  // verification.
  if (cert == nullptr) return -100;
  // ASN1_ANY matches the way SignedCert holds tbs, so the signed part is verified without a
  // template for version 3 fields.
  const int ok = ASN1_item_verify(ASN1_ANY_it(), cert->algorithm, cert->signature, cert->tbs, key);
  ASN1_item_free(reinterpret_cast<ASN1_VALUE *>(cert), qt_SIGNED_CERT_it());
  return ok;
}

TEST(ItemSignGnutls, OurVerifyAcceptsGnutlsCertificates) {
  for (const Case &c : cases()) {
    SCOPED_TRACE(c.label);
    ASSERT_NE(c.key, nullptr);
    gnutlspeer::Peer peer;
    gnutls_digest_algorithm_t dig = GNUTLS_DIG_SHA256;
    // The private key is carried over to GnuTLS in each branch, so that c.key can check what
    // GnuTLS signs with it.
    if (EVP_PKEY_is_a(c.key.get(), "EC")) {
      const Bytes pub = octets_param(c.key.get(), "pub");
      // One byte for the form of the point, then x and y of 32 bytes each, which is where the
      // slices below come from.
      ASSERT_EQ(pub.size(), 65u);
      ASSERT_TRUE(peer.import_ecc(GNUTLS_ECC_CURVE_SECP256R1, Bytes(pub.begin() + 1, pub.begin() + 33),
                                  Bytes(pub.begin() + 33, pub.end()), bn_param(c.key.get(), "priv", 32)));
    } else if (EVP_PKEY_is_a(c.key.get(), "ED25519")) {
      Bytes pub(32), priv(32);
      size_t len = 32;
      ASSERT_EQ(EVP_PKEY_get_raw_public_key(c.key.get(), pub.data(), &len), 1);
      // The call before has written to len, so the buffer's size is set again.
      len = 32;
      ASSERT_EQ(EVP_PKEY_get_raw_private_key(c.key.get(), priv.data(), &len), 1);
      ASSERT_TRUE(peer.import_ecc(GNUTLS_ECC_CURVE_ED25519, pub, {}, priv));
      // Ed25519 has SHA-512 built in, and GnuTLS pairs the key type with that digest.
      dig = GNUTLS_DIG_SHA512;
    } else {
      ASSERT_TRUE(peer.import_rsa(bn_param(c.key.get(), "n"), bn_param(c.key.get(), "e"),
                                  bn_param(c.key.get(), "d"), bn_param(c.key.get(), "rsa-factor1"),
                                  bn_param(c.key.get(), "rsa-factor2")));
    }
    Bytes der = gnutls_certificate(peer, dig);
    ASSERT_FALSE(der.empty());
    EXPECT_EQ(our_verdict(der, c.key.get()), 1);
    // A changed byte of the common name in the to-be-signed part.
    const std::string cn = "GnuTLS signs";
    // The first match is in the to-be-signed part, which comes first in the encoding. Flipping
    // 0x20 turns 'G' into 'g' and keeps every length, so the certificate still parses and the
    // refusal comes from the signature.
    auto at = std::search(der.begin(), der.end(), cn.begin(), cn.end());
    ASSERT_NE(at, der.end());
    *at ^= 0x20;
    EXPECT_NE(our_verdict(der, c.key.get()), 1);
  }
}

}  // namespace
