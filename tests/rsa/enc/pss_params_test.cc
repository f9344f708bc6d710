// RSASSA-PSS and RSAES-OAEP parameters: reading them with their defaults,
// taking them into a key's restrictions, and making them for a signature.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "include/internal/rsa.h"
#include "include/internal/rsa_backend.h"
#include "include/internal/rsa_padding.h"
#include "include/korvane/asn1.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "include/korvane/objects.h"
#include "include/korvane/rsa.h"
#include "include/korvane/rsaerr.h"
#include "include/korvane/x509.h"
#include "enc_support.h"
#include "tests/support/err_records.h"
#include "tests/support/kat_file.h"

namespace {

using Bytes = std::vector<unsigned char>;

// Runs parameter encodings from a vector file through decoding, default filling, verification and
// re-encoding, and then into a key's restrictions. Further tests go the other way: they create
// parameters from digests and a salt length, or resolve a signing setting against a key size, and
// read the result back. Vector records come in kinds told apart by the fields they hold, so each
// loop skips those without its own field. Expected errors are taken from the error queue, which is
// cleared before the call under test.
constexpr int kNidRsassaPss = 912;

std::vector<qtest::KatCase> pss_vectors() {
  return qtest::read_kat(std::string(QUORIX_VECTORS_DIR) + "/rsa_enc/pss_params.txt");
}

Bytes der_of(const RSA_PSS_PARAMS *pss) { return rsaenc::der_of(i2d_RSA_PSS_PARAMS, pss); }

// An RSASSA-PSS identifier with the given parameter bytes as its SEQUENCE.
X509_ALGOR *pss_algor(const Bytes &params, int type = V_ASN1_SEQUENCE) {
  // The identifier takes over the string, so callers free the identifier alone.
  ASN1_STRING *s = ASN1_STRING_type_new(type);
  EXPECT_EQ(ASN1_STRING_set(s, params.data(), static_cast<int>(params.size())), 1);
  X509_ALGOR *alg = X509_ALGOR_new();
  EXPECT_EQ(X509_ALGOR_set0(alg, OBJ_nid2obj(kNidRsassaPss), type, s), 1);
  return alg;
}

int nid_of(const std::string &name) { return EVP_MD_get_type(EVP_get_digestbyname(name.c_str())); }

struct RsaFree {
  void operator()(RSA *r) const { RSA_free(r); }
};

TEST(RsaPssParams, VectorsReadWithTheirDefaults) {
  const auto cases = pss_vectors();
  // Guards against a short or empty vector list, with which the loop below would pass without
  // testing much.
  ASSERT_GE(cases.size(), 7u);
  for (const auto &c : cases) {
    if (!c.has("Params")) continue;
    SCOPED_TRACE(c["Name"]);
    const Bytes der = qtest::unhex(c["Params"]);
    X509_ALGOR *alg = pss_algor(der);
    RSA_PSS_PARAMS *pss = krvn_rsa_pss_decode(alg);
    // Refusal comes at two stages. A "not decoded" record yields no object at all; the other
    // refused records decode and fail only in the verifying reader further down.
    if (c.has("Refused") && c["Refused"] == "not decoded") {
      EXPECT_EQ(pss, nullptr);
      X509_ALGOR_free(alg);
      ERR_clear_error();
      continue;
    }
    ASSERT_NE(pss, nullptr);
    // Encoding the decoded object again must give the input byte for byte, so defaults that were
    // left out stay left out.
    EXPECT_EQ(der_of(pss), der);
    const EVP_MD *md = nullptr;
    const EVP_MD *mgf1md = nullptr;
    int salt = 0;
    int trailer = 0;
    // The unverified reader succeeds even for records marked as refused, which lets their raw salt
    // length and trailer be compared too.
    ASSERT_EQ(krvn_rsa_pss_get_param_unverified(pss, &md, &mgf1md, &salt, &trailer), 1);
    EXPECT_EQ(EVP_MD_get_type(md), nid_of(c["Digest"]));
    EXPECT_EQ(EVP_MD_get_type(mgf1md), nid_of(c["Mgf1Digest"]));
    EXPECT_EQ(salt, std::stoi(c["SaltLength"]));
    EXPECT_EQ(trailer, std::stoi(c["Trailer"]));

    // Clears older errors so that the reason taken below comes from the verifying call.
    ERR_clear_error();
    const int verified = krvn_rsa_pss_get_param(pss, &md, &mgf1md, &salt);
    if (c.has("Refused")) {
      EXPECT_EQ(verified, 0);
      // Any other Refused text that gets this far is expected to be a trailer error; a new kind of
      // refusal needs its own branch here.
      const int want = c["Refused"] == "invalid salt length" ? RSA_R_INVALID_SALT_LENGTH : RSA_R_INVALID_TRAILER;
      EXPECT_EQ(qtest::take_last_reason(), want);
    } else {
      EXPECT_EQ(verified, 1);
    }

    // A key takes the parameters, checked or not, into its restrictions.
    std::unique_ptr<RSA, RsaFree> key(RSA_new());
    // Decoding into a key does not verify: the salt length and trailer of a refused record still
    // arrive in the restrictions compared below.
    ASSERT_EQ(krvn_rsa_param_decode(key.get(), alg), 1);
    ASSERT_NE(RSA_get0_pss_params(key.get()), nullptr);
    const RSA_PSS_RESTRICTIONS *r = krvn_rsa_pss_params_30(key.get());
    EXPECT_EQ(krvn_rsa_pss_params_30_digest_nid(r), nid_of(c["Digest"]));
    EXPECT_EQ(krvn_rsa_pss_params_30_maskgen_nid(r), 911);
    EXPECT_EQ(krvn_rsa_pss_params_30_mgf1_digest_nid(r), nid_of(c["Mgf1Digest"]));
    EXPECT_EQ(krvn_rsa_pss_params_30_salt_length(r), std::stoi(c["SaltLength"]));
    EXPECT_EQ(krvn_rsa_pss_params_30_trailer_field(r), std::stoi(c["Trailer"]));
    // A second identifier replaces the first.
    ASSERT_EQ(krvn_rsa_param_decode(key.get(), alg), 1);

    RSA_PSS_PARAMS_free(pss);
    X509_ALGOR_free(alg);
  }
}

TEST(RsaPssParams, KeyParameterDecodingLeavesOtherAlgorithmsAlone) {
  std::unique_ptr<RSA, RsaFree> key(RSA_new());
  // rsaEncryption with its NULL, and RSASSA-PSS without a parameter.
  X509_ALGOR *plain = X509_ALGOR_new();
  ASSERT_EQ(X509_ALGOR_set0(plain, OBJ_nid2obj(6), V_ASN1_NULL, nullptr), 1);
  X509_ALGOR *bare = X509_ALGOR_new();
  ASSERT_EQ(X509_ALGOR_set0(bare, OBJ_nid2obj(kNidRsassaPss), V_ASN1_UNDEF, nullptr), 1);
  // Both identifiers go into the same key, which works because neither changes it. A return of 1
  // therefore does not mean that the key is now restricted.
  for (X509_ALGOR *alg : {plain, bare}) {
    EXPECT_EQ(krvn_rsa_param_decode(key.get(), alg), 1);
    EXPECT_EQ(RSA_get0_pss_params(key.get()), nullptr);
    EXPECT_EQ(krvn_rsa_pss_params_30_is_default(krvn_rsa_pss_params_30(key.get())), 1);
    X509_ALGOR_free(alg);
  }

  ERR_clear_error();
  // The bytes are a well-formed empty SEQUENCE, but the parameter is typed as an OCTET STRING, so
  // it is the type that gets refused.
  X509_ALGOR *octets = pss_algor(qtest::unhex("3000"), V_ASN1_OCTET_STRING);
  EXPECT_EQ(krvn_rsa_param_decode(key.get(), octets), 0);
  EXPECT_EQ(qtest::take_last_reason(), RSA_R_INVALID_PSS_PARAMETERS);
  X509_ALGOR_free(octets);
}

TEST(RsaPssParams, CreatedParametersLeaveTheDefaultsOut) {
  const auto cases = pss_vectors();
  auto vector_of = [&](const std::string &name) {
    for (const auto &c : cases)
      if (c["Name"] == name) return qtest::unhex(c["Params"]);
    // An unknown name gives no bytes, which no encoding equals, so a misspelled vector name fails
    // the comparison instead of passing.
    return Bytes{};
  };
  struct Case {
    const EVP_MD *md, *mgf1md;
    int salt;
    const char *vector;
  };
  // The first two rows must give the same bytes: a null mgf1md with SHA-1 and an explicit SHA-1
  // mask digest are both the default and are left out.
  const Case cases_made[] = {
      {EVP_sha1(), nullptr, 20, "all defaults"},
      {EVP_sha1(), EVP_sha1(), 20, "all defaults"},
      {EVP_sha256(), nullptr, 32, "sha256 salt 32"},
      {EVP_sha384(), EVP_sha1(), 48, "sha384 mgf1 sha1"},
      {EVP_sha512(), EVP_sha512(), 0, "sha512 salt 0"},
  };
  for (const Case &c : cases_made) {
    SCOPED_TRACE(c.vector);
    RSA_PSS_PARAMS *pss = krvn_rsa_pss_params_create(c.md, c.mgf1md, c.salt);
    ASSERT_NE(pss, nullptr);
    EXPECT_EQ(der_of(pss), vector_of(c.vector));
    const EVP_MD *md = nullptr;
    const EVP_MD *mgf1md = nullptr;
    // No case uses -9, so the comparison below passes only if the reader wrote the salt length.
    int salt = -9;
    ASSERT_EQ(krvn_rsa_pss_get_param(pss, &md, &mgf1md, &salt), 1);
    EXPECT_EQ(EVP_MD_get_type(md), EVP_MD_get_type(c.md));
    // A null mgf1md was resolved to md on creation, so reading back yields md and not a null
    // digest.
    EXPECT_EQ(EVP_MD_get_type(mgf1md), EVP_MD_get_type(c.mgf1md != nullptr ? c.mgf1md : c.md));
    EXPECT_EQ(salt, c.salt);

    RSA_PSS_PARAMS *dup = RSA_PSS_PARAMS_dup(pss);
    ASSERT_NE(dup, nullptr);
    EXPECT_EQ(der_of(dup), der_of(pss));
    RSA_PSS_PARAMS_free(dup);
    RSA_PSS_PARAMS_free(pss);
  }
}

TEST(RsaPssParams, SigningSettingsResolveAgainstTheKey) {
  struct Case {
    const EVP_MD *md;
    int saltlen, key_bits, want;  // want -1: no parameters
  };
  // The largest salt is the encoded length less the digest length less 2, where the encoded length
  // is key_bits - 1 rounded up to bytes. For SHA-256, 2048 and 2049 bits both give 256 - 32 - 2 =
  // 222, while 2050 bits need 257 bytes and give 223. SHA-512 at 1024 bits leaves 128 - 64 - 2 =
  // 62, below its digest length of 64, and at 512 bits it would leave -2, so no parameters are
  // made.
  const Case cases[] = {
      {EVP_sha256(), RSA_PSS_SALTLEN_AUTO, 2048, 222},
      {EVP_sha256(), RSA_PSS_SALTLEN_AUTO, 2049, 222},
      {EVP_sha256(), RSA_PSS_SALTLEN_MAX, 2050, 223},
      {EVP_sha256(), RSA_PSS_SALTLEN_DIGEST, 2048, 32},
      {EVP_sha256(), RSA_PSS_SALTLEN_AUTO_DIGEST_MAX, 2048, 32},
      {EVP_sha512(), RSA_PSS_SALTLEN_AUTO_DIGEST_MAX, 1024, 62},
      {EVP_sha512(), RSA_PSS_SALTLEN_AUTO, 512, -1},
      {EVP_sha256(), -5, 2048, -1},
      {EVP_sha256(), 300, 2048, 300},
      {EVP_sha1(), 20, 1024, 20},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::to_string(c.saltlen) + " at " + std::to_string(c.key_bits));
    // An explicit salt length is not measured against the key: 300 is kept at 2048 bits although
    // 222 is the most that fits. The unknown negative setting -5 is refused.
    RSA_PSS_PARAMS *pss = krvn_rsa_ctx_to_pss_params(c.md, nullptr, c.saltlen, c.key_bits);
    if (c.want < 0) {
      EXPECT_EQ(pss, nullptr);
      continue;
    }
    ASSERT_NE(pss, nullptr);
    const EVP_MD *md = nullptr;
    const EVP_MD *mgf1md = nullptr;
    int salt = -9;
    ASSERT_EQ(krvn_rsa_pss_get_param(pss, &md, &mgf1md, &salt), 1);
    EXPECT_EQ(salt, c.want);
    EXPECT_EQ(EVP_MD_get_type(mgf1md), EVP_MD_get_type(c.md));
    RSA_PSS_PARAMS_free(pss);
  }
}

TEST(RsaOaepParams, RoundTripKeepsEveryField) {
  for (const auto &c : pss_vectors()) {
    if (!c.has("OaepParams")) continue;
    const Bytes der = qtest::unhex(c["OaepParams"]);
    // The decoder advances the pointer it is given, so it gets a copy and der stays whole for the
    // comparison below.
    const unsigned char *p = der.data();
    RSA_OAEP_PARAMS *oaep = d2i_RSA_OAEP_PARAMS(nullptr, &p, static_cast<long>(der.size()));
    ASSERT_NE(oaep, nullptr);
    // These assertions must stop the test before the fields are dereferenced.
    ASSERT_NE(oaep->hashFunc, nullptr);
    ASSERT_NE(oaep->maskGenFunc, nullptr);
    ASSERT_NE(oaep->pSourceFunc, nullptr);
    EXPECT_EQ(OBJ_obj2nid(oaep->hashFunc->algorithm), nid_of(c["Digest"]));
    EXPECT_EQ(OBJ_obj2nid(oaep->maskGenFunc->algorithm), 911);
    EXPECT_EQ(rsaenc::der_of(i2d_RSA_OAEP_PARAMS, oaep), der);
    RSA_OAEP_PARAMS_free(oaep);
  }
  // A fresh record encodes as the empty SEQUENCE of all defaults.
  RSA_OAEP_PARAMS *empty = RSA_OAEP_PARAMS_new();
  unsigned char buf[8];
  // The encoder writes through q and moves it past the output; buf still marks the start for the
  // hex comparison.
  unsigned char *q = buf;
  EXPECT_EQ(i2d_RSA_OAEP_PARAMS(empty, &q), 2);
  EXPECT_EQ(qtest::hex(buf, 2), "3000");
  RSA_OAEP_PARAMS_free(empty);
}

}  // namespace
