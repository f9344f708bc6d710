// The one-step and X9.63 derivations through the envelope: the NIST X9.63
// cases, the counter's place in each, the MAC forms' default salts and
// output lengths, and what each refuses.
#include <gtest/gtest.h>

#include "include/korvane/proverr.h"
#include "kdf_support.h"
#include "tests/support/err_records.h"

namespace {

using kdftest::Bytes;
using kdftest::Kdf;
using kdftest::Params;
using qtest::unhex;

// Tests two derivations that share their parameters and differ in where the block counter is
// hashed: SSKDF puts it before the secret, X963KDF after it. X9.63 is checked against published
// cases. The other expected values are built by hand from the digest, HMAC or KMAC over the joined
// counter, secret and info. The rest covers state and refusals: later set calls add to or replace
// what a context holds, some bad values fail in set, and conflicts between inputs surface only
// when deriving.
TEST(X963Kdf, NistCases) {
  for (const qtest::KatCase &c : qtest::read_kat(QUORIX_VECTORS_DIR "/kdfs/x963kdf_acvp.txt")) {
    const Bytes z = unhex(c["Z"]);
    // A lone dash in the vector file marks empty shared info; it must not reach the hex decoder.
    const Bytes info = c["SharedInfo"] == "-" ? Bytes() : unhex(c["SharedInfo"]);
    Kdf kdf("X963KDF");
    Params p;
    p.text(KRVN_KDF_PARAM_DIGEST, c["Digest"]).bytes(KRVN_KDF_PARAM_SECRET, z).bytes(KRVN_KDF_PARAM_INFO, info);
    ASSERT_EQ(kdf.set(p.get()), 1) << c.where();
    EXPECT_EQ(kdf.derive(c["KeyData"].size() / 2), c["KeyData"]) << c.where();
    EXPECT_EQ(kdf.derive_from_copy(c["KeyData"].size() / 2), c["KeyData"]) << c.where() << " copy";
  }
}

// Secret and info shared by the hand-built checks below, so the expected blocks and the contexts
// under test use the same bytes.
const Bytes kZ = unhex("c0ffee00112233445566778899aabbccddeeff00");
const Bytes kInfo = unhex("a1a2a3a4a5");

// The hash of each block, for checking where the counter goes.
std::string hash_hex(const char *md, const Bytes &msg, size_t take) {
  // 64 bytes hold the longest SHA-2 digest; the real length comes back in len and caps how much is
  // returned.
  unsigned char out[64];
  size_t len = 0;
  EXPECT_EQ(EVP_Q_digest(nullptr, md, nullptr, msg.data(), msg.size(), out, &len), 1);
  return qtest::hex(out, take < len ? take : len);
}

Bytes join(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes &b : parts) all.insert(all.end(), b.begin(), b.end());
  return all;
}

TEST(Sskdf, HashFormCountsBeforeZAndX963AfterIt) {
  for (const char *name : {"SSKDF", "X963KDF"}) {
    const bool after = std::string(name) == "X963KDF";
    Kdf kdf(name);
    Params p;
    p.text(KRVN_KDF_PARAM_DIGEST, "SHA256").bytes(KRVN_KDF_PARAM_SECRET, kZ).bytes(KRVN_KDF_PARAM_INFO, kInfo);
    ASSERT_EQ(kdf.set(p.get()), 1);
    // 40 bytes need two SHA-256 blocks, so counters 1 and 2 are hashed. The 128 hex digits that
    // result are cut to 80.
    std::string want;
    for (const Bytes &ctr : {unhex("00000001"), unhex("00000002")})
      want += hash_hex("SHA256", after ? join({kZ, ctr, kInfo}) : join({ctr, kZ, kInfo}), 32);
    EXPECT_EQ(kdf.derive(40), want.substr(0, 80)) << name;
    // With a plain digest the reported size is that of one hash block, although the derivation
    // above gave 40 bytes.
    EXPECT_EQ(EVP_KDF_CTX_get_kdf_size(kdf.get()), 32u) << name;
  }
}

// KMAC128 keyed with `key` over 00000001 | Z | info, customisation "KDF".
std::string kmac_kdf_block(const Bytes &key, size_t len) {
  EVP_MAC *mac = EVP_MAC_fetch(nullptr, "KMAC128", nullptr);
  EVP_MAC_CTX *ctx = EVP_MAC_CTX_new(mac);
  char custom[] = "KDF";
  // KMAC hashes its output length along with the message, so a 16-byte result is not the start of
  // a 32-byte one. The size must therefore be set before the MAC runs.
  size_t size = len;
  // The customisation string is passed as three bytes, without its terminator.
  const KRVN_PARAM params[] = {KRVN_PARAM_construct_octet_string(KRVN_MAC_PARAM_CUSTOM, custom, 3),
                               KRVN_PARAM_construct_size_t(KRVN_MAC_PARAM_SIZE, &size), KRVN_PARAM_construct_end()};
  const Bytes msg = join({unhex("00000001"), kZ, kInfo});
  Bytes out(len);
  // The chain stops at the first call that fails, and both objects are freed below in either case.
  const bool ok = EVP_MAC_init(ctx, key.data(), key.size(), params) == 1 &&
                  EVP_MAC_update(ctx, msg.data(), msg.size()) == 1 &&
                  EVP_MAC_final(ctx, out.data(), nullptr, out.size()) == 1;
  EVP_MAC_CTX_free(ctx);
  EVP_MAC_free(mac);
  // This text is not hex, so it cannot equal a derived key and a failed MAC shows up in the
  // comparison.
  return ok ? qtest::hex(out.data(), out.size()) : "mac failed";
}

TEST(Sskdf, MacFormsDefaultToZeroSalts) {
  // HMAC without a salt is keyed with the digest's size of zero bytes.
  {
    Kdf kdf("SSKDF");
    Params p;
    p.text(KRVN_KDF_PARAM_MAC, "HMAC").text(KRVN_KDF_PARAM_DIGEST, "SHA256").bytes(KRVN_KDF_PARAM_SECRET, kZ);
    p.bytes(KRVN_KDF_PARAM_INFO, kInfo);
    ASSERT_EQ(kdf.set(p.get()), 1);
    unsigned char block[32];
    // HMAC pads a short key with zeros to its block size, so the number of zero bytes does not
    // change the result here, unlike with KMAC below.
    const Bytes msg = join({unhex("00000001"), kZ, kInfo}), zeros(32, 0);
    ASSERT_NE(EVP_Q_mac(nullptr, "HMAC", nullptr, "SHA256", nullptr, zeros.data(), zeros.size(), msg.data(),
                        msg.size(), block, sizeof block, nullptr),
              nullptr);
    EXPECT_EQ(kdf.derive(20), qtest::hex(block, 20));
  }
  // KMAC's default key is longer than any the caller is likely to give by
  // accident, and its length is part of the MAC.
  const std::string want = kmac_kdf_block(Bytes(164, 0), 24);
  EXPECT_NE(want, kmac_kdf_block(Bytes(163, 0), 24));
  Kdf kdf("SSKDF");
  Params p;
  p.text(KRVN_KDF_PARAM_MAC, "KMAC128").bytes(KRVN_KDF_PARAM_SECRET, kZ).bytes(KRVN_KDF_PARAM_INFO, kInfo);
  ASSERT_EQ(kdf.set(p.get()), 1);
  EXPECT_EQ(kdf.derive(24), want);
  EXPECT_EQ(kdf.derive_from_copy(24), want);
  // KMAC can give any length, so the size is reported as unbounded and not as a digest's.
  EXPECT_EQ(EVP_KDF_CTX_get_kdf_size(kdf.get()), 0xFFFFFFFFu);
}

TEST(Sskdf, KmacOutputLengths) {
  Kdf kdf("SSKDF");
  Params p;
  p.text(KRVN_KDF_PARAM_MAC, "KMAC128").bytes(KRVN_KDF_PARAM_SECRET, kZ).bytes(KRVN_KDF_PARAM_INFO, kInfo);
  ASSERT_EQ(kdf.set(p.get()), 1);
  // Both are derived before any MAC size is set, so each MAC is made at exactly the length asked
  // for.
  const std::string sixteen = kdf.derive(16), hundred = kdf.derive(100);
  ASSERT_EQ(hundred, kmac_kdf_block(Bytes(164, 0), 100)) << "past the fixed buffer";
  uint64_t maclen = 0;
  Params zero;
  EXPECT_EQ(kdf.set(zero.uint64(KRVN_KDF_PARAM_MAC_SIZE, &maclen).get()), 0);
  // A set MAC size works when it equals the key length, as with 16 and 100. Size 33 for a 16-byte
  // key is refused, while 32 is accepted and its MAC cut to the first 16 bytes, 32 hex digits.
  // That result differs from the first row's, because the MAC was made for another length.
  const struct {
    uint64_t maclen;
    size_t out;
    std::string want;
  } cases[] = {{16, 16, sixteen},
                {100, 100, hundred},
                {33, 16, ""},
                // A fixed size longer than the key: the key is the head of one MAC.
                {32, 16, kmac_kdf_block(Bytes(164, 0), 32).substr(0, 32)}};
  for (const auto &c : cases) {
    maclen = c.maclen;
    Params q;
    // The same context is used for all rows, so each call replaces the MAC size left by the row
    // before.
    ASSERT_EQ(kdf.set(q.uint64(KRVN_KDF_PARAM_MAC_SIZE, &maclen).get()), 1);
    EXPECT_EQ(kdf.derive(c.out), c.want) << c.maclen;
  }
}

TEST(Sskdf, RefusesWhatItCannotDerive) {
  const Bytes key = unhex("0102");
  {
    Kdf kdf("SSKDF");
    ERR_clear_error();
    EXPECT_EQ(kdf.derive(16), "");
    EXPECT_EQ(qtest::take_last_reason(), PROV_R_MISSING_SECRET);
    // "key" stands in for "secret" only when the array has no "secret".
    Params both;
    both.text(KRVN_KDF_PARAM_DIGEST, "SHA256").bytes(KRVN_KDF_PARAM_SECRET, kZ).bytes(KRVN_KDF_PARAM_KEY, key);
    const std::string from_secret = kdf.derive(16, both.get());
    Kdf alone("SSKDF");
    Params z;
    z.text(KRVN_KDF_PARAM_DIGEST, "SHA256").bytes(KRVN_KDF_PARAM_SECRET, kZ);
    // A context that never saw the key gives the same output, which shows that the key in the
    // first array was ignored.
    EXPECT_EQ(alone.derive(16, z.get()), from_secret);
    Params k;
    // The digest is still set from the earlier array; only the secret is replaced, by the two key
    // bytes.
    const std::string from_key = kdf.derive(16, k.bytes(KRVN_KDF_PARAM_KEY, key).get());
    EXPECT_NE(from_key, from_secret);
    EXPECT_EQ(from_key.size(), 32u);
    // Length limits fail without an error of their own; nothing is written.
    ERR_clear_error();
    EXPECT_EQ(kdf.derive(0), "");
    unsigned char one = 0;
    // One byte more than 2^30. The buffer holds a single byte, so the refusal has to come before
    // any output is produced.
    EXPECT_EQ(EVP_KDF_derive(kdf.get(), &one, (size_t{1} << 30) + 1, nullptr), 0);
    EXPECT_EQ(ERR_peek_last_error(), 0u);
  }
  {
    Kdf kdf("SSKDF");
    ERR_clear_error();
    // Without a digest there is no block size to report: the query gives 0 and records an error.
    EXPECT_EQ(EVP_KDF_CTX_get_kdf_size(kdf.get()), 0u);
    EXPECT_EQ(qtest::take_last_reason(), PROV_R_MISSING_MESSAGE_DIGEST);
    Params xof;
    EXPECT_EQ(kdf.set(xof.text(KRVN_KDF_PARAM_DIGEST, "SHAKE128").get()), 0);
    EXPECT_EQ(qtest::take_last_reason(), PROV_R_XOF_DIGESTS_NOT_ALLOWED);
    Params hmac;
    hmac.text(KRVN_KDF_PARAM_MAC, "HMAC").bytes(KRVN_KDF_PARAM_SECRET, kZ);
    // HMAC needs a digest as well. The refused SHAKE128 was not kept, so the context still has
    // none.
    EXPECT_EQ(kdf.derive(16, hmac.get()), "");
    EXPECT_EQ(qtest::take_last_reason(), PROV_R_MISSING_MESSAGE_DIGEST);
  }
  {
    Kdf kdf("SSKDF");
    Params cmac;
    // The cipher is supplied so that the refusal concerns the MAC type and not a missing
    // parameter.
    cmac.text(KRVN_KDF_PARAM_MAC, "CMAC").text(KRVN_KDF_PARAM_CIPHER, "AES-128-CBC").bytes(KRVN_KDF_PARAM_SECRET, kZ);
    ERR_clear_error();
    EXPECT_EQ(kdf.derive(16, cmac.get()), "");
    EXPECT_EQ(qtest::take_last_reason(), PROV_R_UNSUPPORTED_MAC_TYPE);
  }
  {
    Kdf kdf("X963KDF");
    Params p;
    p.text(KRVN_KDF_PARAM_DIGEST, "SHA256").bytes(KRVN_KDF_PARAM_SECRET, kZ);
    ASSERT_EQ(kdf.set(p.get()), 1);
    Params mac;
    // Setting a MAC on X963KDF succeeds; the conflict is reported only by the derivation below,
    // although digest and secret are both in place.
    ASSERT_EQ(kdf.set(mac.text(KRVN_KDF_PARAM_MAC, "HMAC").get()), 1);
    ERR_clear_error();
    EXPECT_EQ(kdf.derive(16), "");
    EXPECT_EQ(qtest::take_last_reason(), PROV_R_NOT_SUPPORTED);
  }
}

}  // namespace
