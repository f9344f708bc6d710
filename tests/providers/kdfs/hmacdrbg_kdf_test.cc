// The HMAC DRBG as a derivation: its RFC 6979 first output, how derives
// continue the generator, what a new entropy or nonce restarts, and what
// it reports.
#include <gtest/gtest.h>

#include "include/korvane/proverr.h"
#include "kdf_support.h"
#include "tests/support/err_records.h"

namespace {

using kdftest::Bytes;
using kdftest::Kdf;
using kdftest::Params;
using qtest::unhex;

// RFC 6979 appendix A.2.5 inputs: int2octets of the P-256 key and
// bits2octets of SHA-256("sample").
const Bytes kEntropy = unhex("c9afa9d845ba75166b5c215767b1d6934e50c3db36e89b127b8a622b120f6721");
const Bytes kNonce = unhex("af2bdbe1aa9b6ec1e2ade1d694f41fc71a831d0268e9891562113d8a62add1bf");

void seed(Kdf &kdf, const Bytes &entropy, const Bytes &nonce) {
  Params p;
  p.text(KRVN_KDF_PARAM_DIGEST, "SHA256").bytes("entropy", entropy).bytes("nonce", nonce);
  ASSERT_EQ(kdf.set(p.get()), 1);
}

TEST(HmacDrbgKdf, FirstOutputIsTheRfc6979Nonce) {
  Kdf kdf("HMAC-DRBG-KDF");
  seed(kdf, kEntropy, kNonce);
  // The nonce of appendix A.2.5 (SHA-256, "sample") is the first candidate.
  EXPECT_EQ(kdf.derive(32), "a6e3c57dd01abe90086538398355dd4c3b17aa873382b0f24d6129493d8aad60");
}

TEST(HmacDrbgKdf, DerivesContinueUntilReseeded) {
  Kdf kdf("HMAC-DRBG-KDF"), again("HMAC-DRBG-KDF");
  seed(kdf, kEntropy, kNonce);
  seed(again, kEntropy, kNonce);
  const std::string first = kdf.derive(32), second = kdf.derive(32);
  EXPECT_NE(first, second);
  EXPECT_EQ(again.derive(32), first);
  EXPECT_EQ(again.derive(32), second);
  // A new nonce restarts the generator at the next derive.
  Params p;
  p.bytes("nonce", kNonce);
  ASSERT_EQ(kdf.set(p.get()), 1);
  EXPECT_EQ(kdf.derive(32), first);
  // A copy carries the running state.
  EXPECT_EQ(kdf.derive_from_copy(32), second);
  EXPECT_EQ(kdf.derive(32), second);
}

TEST(HmacDrbgKdf, NeedsBothInputsAndReportsItsParts) {
  Kdf kdf("HMAC-DRBG-KDF");
  char name[16] = {};
  KRVN_PARAM mac[] = {KRVN_PARAM_construct_utf8_string("mac", name, sizeof name), KRVN_PARAM_construct_end()};
  EXPECT_EQ(EVP_KDF_CTX_get_params(kdf.get(), mac), 0);  // no digest yet: no HMAC
  Params d;
  d.text(KRVN_KDF_PARAM_DIGEST, "SHA256").bytes("entropy", kEntropy);
  ASSERT_EQ(kdf.set(d.get()), 1);
  ERR_clear_error();
  EXPECT_EQ(kdf.derive(16), "");  // no nonce yet
  EXPECT_EQ(ERR_peek_error(), 0u);
  ASSERT_EQ(EVP_KDF_CTX_get_params(kdf.get(), mac), 1);
  EXPECT_STREQ(name, "HMAC");
  char md[16] = {};
  KRVN_PARAM dg[] = {KRVN_PARAM_construct_utf8_string(KRVN_KDF_PARAM_DIGEST, md, sizeof md),
                     KRVN_PARAM_construct_end()};
  ASSERT_EQ(EVP_KDF_CTX_get_params(kdf.get(), dg), 1);
  EXPECT_STREQ(md, "SHA2-256");
  Params xof;
  xof.text(KRVN_KDF_PARAM_DIGEST, "SHAKE256");
  EXPECT_EQ(kdf.set(xof.get()), 0);
  EXPECT_EQ(qtest::take_last_reason(), PROV_R_XOF_DIGESTS_NOT_ALLOWED);
}

}  // namespace
