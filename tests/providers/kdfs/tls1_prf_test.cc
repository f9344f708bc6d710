// The TLS 1.0 to 1.2 PRF through the envelope: the NIST master-secret and
// key-block cases of both constructions, how seeds gather, the split of an
// odd secret, and what a derivation needs.
#include <gtest/gtest.h>

#include "include/korvane/cryptoerr.h"
#include "include/korvane/proverr.h"
#include "kdf_support.h"
#include "tests/support/err_records.h"

namespace {

using kdftest::Bytes;
using kdftest::Kdf;
using kdftest::Params;
using qtest::unhex;

Bytes text(const std::string &s) { return Bytes(s.begin(), s.end()); }

std::string prf(const std::string &digest, const Bytes &secret, std::initializer_list<Bytes> seeds, size_t len) {
  Kdf kdf("TLS1-PRF");
  Params p;
  p.text(KRVN_KDF_PARAM_DIGEST, digest).bytes(KRVN_KDF_PARAM_SECRET, secret);
  for (const Bytes &s : seeds) p.bytes(KRVN_KDF_PARAM_SEED, s);
  return kdf.derive(len, p.get());
}

TEST(Tls1Prf, NistMasterSecretsAndKeyBlocks) {
  for (const qtest::KatCase &c : qtest::read_kat(QUORIX_VECTORS_DIR "/kdfs/tls1_prf_acvp.txt")) {
    const std::string d = c["Digest"];
    const std::string master =
        prf(d, unhex(c["PreMasterSecret"]),
            {text("master secret"), unhex(c["ClientHelloRandom"]), unhex(c["ServerHelloRandom"])}, 48);
    EXPECT_EQ(master, c["MasterSecret"]) << c.where();
    EXPECT_EQ(
        prf(d, unhex(c["MasterSecret"]), {text("key expansion"), unhex(c["ServerRandom"]), unhex(c["ClientRandom"])},
            c["KeyBlock"].size() / 2),
        c["KeyBlock"])
        << c.where();
  }
}

// P_hash cut at a whole number of HMAC outputs and one byte beyond is the
// prefix of a longer output.
TEST(Tls1Prf, OutputsAtAndPastAChunk) {
  const Bytes secret(32, 0x11), seed = text("seed");
  const std::string longer = prf("SHA256", secret, {seed}, 100);
  for (size_t len : {size_t{32}, size_t{33}, size_t{64}, size_t{65}})
    EXPECT_EQ(prf("SHA256", secret, {seed}, len), longer.substr(0, 2 * len)) << len;
}

TEST(Tls1Prf, SeedsGatherInOrder) {
  const Bytes secret(20, 0x22), ab = text("ab"), cd = text("cd"), abcd = text("abcd"), empty;
  EXPECT_EQ(prf("SHA256", secret, {ab, cd}, 40), prf("SHA256", secret, {abcd}, 40));
  EXPECT_EQ(prf("SHA256", secret, {ab, empty, cd}, 40), prf("SHA256", secret, {abcd}, 40));
  // A later call's seed joins the stored one.
  Kdf kdf("TLS1-PRF");
  Params first, second;
  first.text(KRVN_KDF_PARAM_DIGEST, "SHA256").bytes(KRVN_KDF_PARAM_SECRET, secret).bytes(KRVN_KDF_PARAM_SEED, ab);
  second.bytes(KRVN_KDF_PARAM_SEED, cd);
  ASSERT_EQ(kdf.set(first.get()), 1);
  EXPECT_EQ(kdf.derive(40, second.get()), prf("SHA256", secret, {abcd}, 40));
}

// The older construction keys MD5 with bytes 0-23 of a 47-byte secret and
// SHA-1 with bytes 23-46: changing byte 23 changes both halves, byte 0
// only the MD5 half, byte 46 only the SHA-1 half.
TEST(Tls1Prf, OddSecretSharesItsMiddleByte) {
  Bytes secret(47);
  for (size_t i = 0; i < secret.size(); ++i) secret[i] = static_cast<unsigned char>(i);
  const Bytes seed = text("split");
  const std::string base = prf("md5-sha1", secret, {seed}, 36);
  auto with = [&](size_t at) {
    Bytes s = secret;
    s[at] ^= 0x80;
    return s;
  };
  // XOR of the two P_hash outputs; each half computed alone through the
  // single-hash PRF over its key bytes.
  const Bytes md5_half(secret.begin(), secret.begin() + 24), sha1_half(secret.begin() + 23, secret.end());
  const Bytes m = unhex(prf("MD5", md5_half, {seed}, 36)), s = unhex(prf("SHA1", sha1_half, {seed}, 36));
  Bytes x(36);
  for (size_t i = 0; i < x.size(); ++i) x[i] = m[i] ^ s[i];
  EXPECT_EQ(base, qtest::hex(x.data(), x.size()));
  EXPECT_NE(prf("MD5-SHA1", with(0), {seed}, 36), base);
  EXPECT_NE(prf("MD5-SHA1", with(46), {seed}, 36), base);
}

TEST(Tls1Prf, DigestChangeReturnsToTheSingleHash) {
  const Bytes secret(16, 3), seed = text("s");
  Kdf kdf("TLS1-PRF");
  Params old_form, new_form;
  old_form.text(KRVN_KDF_PARAM_DIGEST, "MD5-SHA1").bytes(KRVN_KDF_PARAM_SECRET, secret);
  new_form.text(KRVN_KDF_PARAM_DIGEST, "SHA256").bytes(KRVN_KDF_PARAM_SEED, seed);
  ASSERT_EQ(kdf.set(old_form.get()), 1);
  ASSERT_EQ(kdf.set(new_form.get()), 1);
  EXPECT_EQ(kdf.derive(20), prf("SHA256", secret, {seed}, 20));
}

TEST(Tls1Prf, WhatADerivationNeeds) {
  Kdf kdf("TLS1-PRF");
  ERR_clear_error();
  EXPECT_EQ(kdf.derive(8), "");
  EXPECT_EQ(qtest::take_last_reason(), PROV_R_MISSING_MESSAGE_DIGEST);
  Params d;
  d.text(KRVN_KDF_PARAM_DIGEST, "SHA256");
  ASSERT_EQ(kdf.set(d.get()), 1);
  EXPECT_EQ(kdf.derive(8), "");
  EXPECT_EQ(qtest::take_last_reason(), PROV_R_MISSING_SECRET);
  const Bytes empty, seed = text("x");
  Params s;
  s.bytes(KRVN_KDF_PARAM_SECRET, empty);
  ASSERT_EQ(kdf.set(s.get()), 1);
  EXPECT_EQ(kdf.derive(8), "");
  EXPECT_EQ(qtest::take_last_reason(), PROV_R_MISSING_SEED);
  Params sd;
  sd.bytes(KRVN_KDF_PARAM_SEED, seed);
  ASSERT_EQ(kdf.set(sd.get()), 1);
  EXPECT_EQ(kdf.derive(8).size(), 16u);  // an empty secret is a secret
  EXPECT_EQ(kdf.derive(0), "");
  EXPECT_EQ(qtest::take_last_reason(), PROV_R_INVALID_KEY_LENGTH);
  EXPECT_EQ(EVP_KDF_CTX_get_kdf_size(kdf.get()), 0xFFFFFFFFu);
  EXPECT_EQ(kdf.derive_from_copy(8), kdf.derive(8));
  // A secret that cannot be read leaves none, not the one before it.
  int not_octets = 1;
  Params wrong;
  EXPECT_EQ(kdf.set(wrong.integer(KRVN_KDF_PARAM_SECRET, &not_octets).get()), 0);
  EXPECT_EQ(qtest::take_last_reason(), CRYPTO_R_PARAM_OF_INCOMPATIBLE_TYPE);
  EXPECT_EQ(kdf.derive(8), "");
  EXPECT_EQ(qtest::take_last_reason(), PROV_R_MISSING_SECRET);
}

}  // namespace
