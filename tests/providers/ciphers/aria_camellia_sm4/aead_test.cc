// ARIA and SM4 in the GCM and CCM frames through the envelope: SM4's
// published examples, round trips with a changed tag refused, a copied
// GCM context that runs on alone, and TLS records in place, which must
// equal the plain form exactly as AES-GCM's do.
#include <gtest/gtest.h>

#include "tests/providers/ciphers/ccm/ccm_support.h"
#include "tests/providers/ciphers/gcm/gcm_support.h"

namespace {

using ctest::Bytes;
using ctest::hex;
using ctest::tls_header;
using ctest::unhex;
using gcmtest::ctrl;

TEST(Sm4Aead, PublishedExamples) {
  for (const auto &v : ctest::vectors("providers_aria_camellia_sm4/rfc8998_aead.txt")) {
    SCOPED_TRACE(v.where());
    const Bytes key = unhex(v["Key"]), iv = unhex(v["IV"]), aad = unhex(v["AAD"]), pt = unhex(v["Plaintext"]),
                ct = unhex(v["Ciphertext"]), tag = unhex(v["Tag"]);
    if (v["Mode"] == "GCM") {
      gcmtest::Fetched c = gcmtest::fetch("SM4-GCM");
      const gcmtest::Case kase{v.where(), key, iv, aad, pt, ct, tag};
      const gcmtest::Sealed s = gcmtest::seal(c.get(), kase, 0);
      ASSERT_TRUE(s.ok);
      EXPECT_EQ(hex(s.ct) + hex(s.tag), v["Ciphertext"] + v["Tag"]);
      Bytes back;
      EXPECT_TRUE(gcmtest::open(c.get(), kase, 7, tag, &back));
      EXPECT_EQ(hex(back), hex(pt));
    } else {
      ccmtest::Cipher c = ccmtest::fetch("SM4-CCM");
      const ccmtest::Message m{key, iv, aad, pt, tag.size()};
      EXPECT_EQ(ccmtest::seal(c.get(), m, ccmtest::Feed::Announced).value_or("(failed)"), v["Ciphertext"] + v["Tag"]);
      Bytes sealed(ct);
      sealed.insert(sealed.end(), tag.begin(), tag.end());
      EXPECT_EQ(ccmtest::open(c.get(), m, sealed, ccmtest::Feed::Announced).value_or("(failed)"), hex(pt));
    }
  }
}

// GCM with a 12-byte IV and a 16-byte tag, CCM with the frame's defaults
// (7-byte nonce, 12-byte tag); a changed tag bit fails the final check.
TEST(AriaSm4Aead, RoundTripsRefuseAChangedTag) {
  const Bytes aad = ctest::pattern(21, 31), pt = ctest::pattern(77, 32);
  for (const char *row : {"ARIA-128-GCM", "ARIA-192-GCM", "ARIA-256-GCM", "SM4-GCM"}) {
    gcmtest::Fetched c = gcmtest::fetch(row);
    ASSERT_NE(c, nullptr) << row;
    gcmtest::Case kase{row, ctest::pattern(static_cast<size_t>(EVP_CIPHER_get_key_length(c.get())), 33),
                       ctest::pattern(12, 34), aad, pt, {}, {}};
    const gcmtest::Sealed s = gcmtest::seal(c.get(), kase, 0);
    ASSERT_TRUE(s.ok) << row;
    kase.ct = s.ct;
    Bytes back;
    EXPECT_TRUE(gcmtest::open(c.get(), kase, 10, s.tag, &back)) << row;
    EXPECT_EQ(hex(back), hex(pt)) << row;
    Bytes bad = s.tag;
    bad[15] ^= 1;
    back.clear();
    EXPECT_FALSE(gcmtest::open(c.get(), kase, 0, bad, &back)) << row;
  }
  for (const char *row : {"ARIA-128-CCM", "ARIA-192-CCM", "ARIA-256-CCM", "SM4-CCM"}) {
    ccmtest::Cipher c = ccmtest::fetch(row);
    ASSERT_NE(c, nullptr) << row;
    const ccmtest::Message m{ctest::pattern(static_cast<size_t>(EVP_CIPHER_get_key_length(c.get())), 35),
                             ctest::pattern(7, 36), aad, pt, 12};
    const auto sealed = ccmtest::seal(c.get(), m, ccmtest::Feed::Announced);
    ASSERT_TRUE(sealed.has_value()) << row;
    Bytes s = unhex(*sealed);
    EXPECT_EQ(ccmtest::open(c.get(), m, s, ccmtest::Feed::Announced).value_or("(failed)"), hex(pt)) << row;
    s.back() ^= 0x80;
    EXPECT_FALSE(ccmtest::open(c.get(), m, s, ccmtest::Feed::Announced).has_value()) << row;
  }
}

TEST(AriaGcm, ACopyRunsOnAlone) {
  gcmtest::Fetched c = gcmtest::fetch("ARIA-128-GCM");
  const gcmtest::Case kase{"copy", ctest::pattern(16, 37), ctest::pattern(12, 38), ctest::pattern(9, 39),
                           ctest::pattern(64, 40), {}, {}};
  const gcmtest::Sealed whole = gcmtest::seal(c.get(), kase, 0);
  ASSERT_TRUE(whole.ok);
  gcmtest::Ctx src = gcmtest::started(c.get(), kase.key, kase.iv, 1);
  Bytes ct;
  ASSERT_TRUE(gcmtest::feed(src.get(), kase.aad, 0, nullptr));
  ASSERT_TRUE(gcmtest::feed(src.get(), Bytes(kase.pt.begin(), kase.pt.begin() + 20), 0, &ct));
  gcmtest::Ctx dst(EVP_CIPHER_CTX_new());
  ASSERT_EQ(EVP_CIPHER_CTX_copy(dst.get(), src.get()), 1);
  // The source goes on with other data, then away: the copy is unmoved.
  Bytes junk;
  ASSERT_TRUE(gcmtest::feed(src.get(), Bytes(30, 0), 0, &junk));
  src.reset();
  ASSERT_TRUE(gcmtest::feed(dst.get(), Bytes(kase.pt.begin() + 20, kase.pt.end()), 0, &ct));
  ASSERT_TRUE(gcmtest::finish(dst.get()));
  Bytes tag(16);
  ASSERT_EQ(EVP_CIPHER_CTX_ctrl(dst.get(), EVP_CTRL_AEAD_GET_TAG, 16, tag.data()), 1);
  EXPECT_EQ(hex(ct), hex(whole.ct));
  EXPECT_EQ(hex(tag), hex(whole.tag));
}

// A TLS record in place: header control, then one call over explicit IV,
// payload and tag; the call's answer.
int tls_call(EVP_CIPHER_CTX *ctx, uint64_t seq, Bytes &record) {
  Bytes h = tls_header(seq, record.size() - (EVP_CIPHER_CTX_is_encrypting(ctx) ? 16 : 0));
  if (ctrl(ctx, EVP_CTRL_AEAD_TLS1_AAD, h) != 16) return -2;
  return EVP_Cipher(ctx, record.data(), record.data(), static_cast<unsigned>(record.size()));
}

TEST(AriaGcm, TlsRecordsAsAesGcmOnes) {
  const Bytes key = ctest::pattern(16, 41), payload = ctest::pattern(50, 42);
  for (const char *row : {"AES-128-GCM", "ARIA-128-GCM"}) {
    SCOPED_TRACE(row);
    gcmtest::Fetched c = gcmtest::fetch(row);
    gcmtest::Ctx enc = gcmtest::started(c.get(), key, {}, 1), dec = gcmtest::started(c.get(), key, {}, 0);
    Bytes fixed = unhex("a1a2a3a4");
    ASSERT_EQ(ctrl(enc.get(), EVP_CTRL_AEAD_SET_IV_FIXED, fixed), 1);
    ASSERT_EQ(ctrl(dec.get(), EVP_CTRL_AEAD_SET_IV_FIXED, fixed), 1);
    for (uint64_t seq = 0; seq < 3; ++seq) {
      Bytes record(8);
      record.insert(record.end(), payload.begin(), payload.end());
      record.resize(record.size() + 16);
      ASSERT_EQ(tls_call(enc.get(), seq, record), static_cast<int>(record.size()));
      // The record is the plain form under fixed part || explicit IV.
      Bytes iv(fixed);
      iv.insert(iv.end(), record.begin(), record.begin() + 8);
      const gcmtest::Case plain{row, key, iv, tls_header(seq, payload.size()), payload, {}, {}};
      const gcmtest::Sealed s = gcmtest::seal(c.get(), plain, 0);
      ASSERT_TRUE(s.ok);
      EXPECT_EQ(hex(record).substr(16), hex(s.ct) + hex(s.tag)) << seq;
      Bytes forged(record);
      forged[20] ^= 1;
      EXPECT_EQ(tls_call(dec.get(), seq, forged), -1) << seq;
      ASSERT_EQ(tls_call(dec.get(), seq, record), static_cast<int>(record.size())) << seq;
      EXPECT_EQ(hex(record.data() + 8, payload.size()), hex(payload)) << seq;
    }
  }
}

}  // namespace
