// Whole exchanges: the published cases from their input keying material,
// and round trips in every mode over the KEMs of the default provider.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "include/korvane/hpke.h"
#include "tests/hpke/hpke_support.h"
#include "tests/support/err_records.h"
#include "tests/support/kat_file.h"

namespace {

using qtest::hpke::Bytes;

using qtest::hpke::Ctx;
using qtest::hpke::KeyPair;
using qtest::hpke::parse_suite;

const Bytes kAad0 = {'C', 'o', 'u', 'n', 't', '-', '0'};

TEST(HpkeExchange, PublishedCasesWhole) {
  int ran = 0;
  for (const qtest::KatCase &c : qtest::read_kat(QUORIX_VECTORS_DIR "/hpke/key_schedule.txt")) {
    if (!c.has("IkmE")) continue;
    SCOPED_TRACE(c.where() + " " + c["Name"]);
    ++ran;
    const KRVN_HPKE_SUITE suite = parse_suite(c["Suite"]);
    const int mode = std::stoi(c["Mode"]);
    const Bytes info = qtest::unhex(c["Info"]), ikmE = qtest::unhex(c["IkmE"]), pt = qtest::unhex(c["PT"]);
    KeyPair r(suite, qtest::unhex(c["IkmR"]));
    ASSERT_FALSE(r.pub.empty());

    Ctx sender(mode, suite, KRVN_HPKE_ROLE_SENDER);
    ASSERT_EQ(KRVN_HPKE_CTX_set1_ikme(sender.p, ikmE.data(), ikmE.size()), 1);
    unsigned char enc[133];
    size_t enclen = sizeof enc;
    ASSERT_EQ(KRVN_HPKE_encap(sender.p, enc, &enclen, r.pub.data(), r.pub.size(), info.data(), info.size()), 1);
    EXPECT_EQ(qtest::hex(enc, enclen), c["Enc"]);
    unsigned char ct[128];
    size_t ctlen = sizeof ct;
    ASSERT_EQ(KRVN_HPKE_seal(sender.p, ct, &ctlen, kAad0.data(), kAad0.size(), pt.data(), pt.size()), 1);
    EXPECT_EQ(qtest::hex(ct, ctlen), c["CT0"]);

    Ctx recipient(mode, suite, KRVN_HPKE_ROLE_RECEIVER);
    ASSERT_EQ(KRVN_HPKE_decap(recipient.p, enc, enclen, r.priv, info.data(), info.size()), 1);
    unsigned char out[128];
    size_t outlen = sizeof out;
    ASSERT_EQ(KRVN_HPKE_open(recipient.p, out, &outlen, kAad0.data(), kAad0.size(), ct, ctlen), 1);
    EXPECT_EQ(qtest::hex(out, outlen), c["PT"]);
    unsigned char x[32];
    ASSERT_EQ(KRVN_HPKE_export(recipient.p, x, sizeof x, nullptr, 0), 1);
    EXPECT_EQ(qtest::hex(x, sizeof x), c["ExportEmpty"]);
  }
  EXPECT_GT(ran, 0);
}

// One exchange in a mode: encapsulation, a message each way it can go, and
// the exports of both sides.
void round_trip(KRVN_HPKE_SUITE suite, int mode) {
  SCOPED_TRACE("kem " + std::to_string(suite.kem_id) + " aead " + std::to_string(suite.aead_id) + " mode " +
               std::to_string(mode));
  KeyPair r(suite, {}), s(suite, {});
  ASSERT_FALSE(r.pub.empty());
  ASSERT_FALSE(s.pub.empty());
  Ctx sender(mode, suite, KRVN_HPKE_ROLE_SENDER), recipient(mode, suite, KRVN_HPKE_ROLE_RECEIVER);
  const Bytes psk(32, 0x77);
  if (mode == KRVN_HPKE_MODE_PSK || mode == KRVN_HPKE_MODE_PSKAUTH) {
    ASSERT_EQ(KRVN_HPKE_CTX_set1_psk(sender.p, "id", psk.data(), psk.size()), 1);
    ASSERT_EQ(KRVN_HPKE_CTX_set1_psk(recipient.p, "id", psk.data(), psk.size()), 1);
  }
  if (mode == KRVN_HPKE_MODE_AUTH || mode == KRVN_HPKE_MODE_PSKAUTH) {
    ASSERT_EQ(KRVN_HPKE_CTX_set1_authpriv(sender.p, s.priv), 1);
    ASSERT_EQ(KRVN_HPKE_CTX_set1_authpub(recipient.p, s.pub.data(), s.pub.size()), 1);
  }
  const Bytes info(1024, 'i');
  unsigned char enc[133];
  size_t enclen = sizeof enc;
  ASSERT_EQ(KRVN_HPKE_encap(sender.p, enc, &enclen, r.pub.data(), r.pub.size(), info.data(), info.size()), 1);
  EXPECT_EQ(enclen, KRVN_HPKE_get_public_encap_size(suite));
  ERR_clear_error();
  size_t again = sizeof enc;
  EXPECT_EQ(KRVN_HPKE_encap(sender.p, enc, &again, r.pub.data(), r.pub.size(), nullptr, 0), 0);
  EXPECT_EQ(qtest::take_last_reason(), ERR_GET_REASON(ERR_R_SHOULD_NOT_HAVE_BEEN_CALLED));
  ASSERT_EQ(KRVN_HPKE_decap(recipient.p, enc, enclen, r.priv, info.data(), info.size()), 1);
  EXPECT_EQ(KRVN_HPKE_decap(recipient.p, enc, enclen, r.priv, info.data(), info.size()), 0);
  EXPECT_EQ(qtest::take_last_reason(), ERR_GET_REASON(ERR_R_SHOULD_NOT_HAVE_BEEN_CALLED));

  unsigned char a[32], b[32];
  ASSERT_EQ(KRVN_HPKE_export(sender.p, a, sizeof a, kAad0.data(), kAad0.size()), 1);
  ASSERT_EQ(KRVN_HPKE_export(recipient.p, b, sizeof b, kAad0.data(), kAad0.size()), 1);
  EXPECT_EQ(qtest::hex(a, sizeof a), qtest::hex(b, sizeof b));
  if (suite.aead_id == KRVN_HPKE_AEAD_ID_EXPORTONLY) return;
  for (int i = 0; i < 3; ++i) {
    const Bytes pt(10 + i, static_cast<unsigned char>('a' + i));
    unsigned char ct[64], out[64];
    size_t ctlen = sizeof ct, outlen = sizeof out;
    ASSERT_EQ(KRVN_HPKE_seal(sender.p, ct, &ctlen, kAad0.data(), kAad0.size(), pt.data(), pt.size()), 1);
    EXPECT_EQ(ctlen, KRVN_HPKE_get_ciphertext_size(suite, pt.size()));
    ASSERT_EQ(KRVN_HPKE_open(recipient.p, out, &outlen, kAad0.data(), kAad0.size(), ct, ctlen), 1);
    EXPECT_EQ(qtest::hex(out, outlen), qtest::hex(pt.data(), pt.size()));
  }
}

TEST(HpkeExchange, EveryModeRoundTrips) {
  for (int mode = KRVN_HPKE_MODE_BASE; mode <= KRVN_HPKE_MODE_PSKAUTH; ++mode) {
    round_trip({0x20, 1, 1}, mode);
    round_trip({0x10, 1, 3}, mode);
  }
  round_trip({0x11, 2, 2}, KRVN_HPKE_MODE_AUTH);
  round_trip({0x21, 3, 0xFFFF}, KRVN_HPKE_MODE_BASE);
}

TEST(HpkeExchange, WrongInfoOrKeyFailsToOpen) {
  const KRVN_HPKE_SUITE suite{0x20, 1, 1};
  KeyPair r(suite, {}), other(suite, {});
  ASSERT_FALSE(r.pub.empty());
  Ctx sender(KRVN_HPKE_MODE_BASE, suite, KRVN_HPKE_ROLE_SENDER);
  unsigned char enc[32], ct[64], out[64];
  size_t enclen = sizeof enc, ctlen = sizeof ct;
  const Bytes pt(10, 'p');
  ASSERT_EQ(KRVN_HPKE_encap(sender.p, enc, &enclen, r.pub.data(), r.pub.size(), nullptr, 0), 1);
  ASSERT_EQ(KRVN_HPKE_seal(sender.p, ct, &ctlen, nullptr, 0, pt.data(), pt.size()), 1);
  for (EVP_PKEY *key : {r.priv, other.priv}) {
    Ctx recipient(KRVN_HPKE_MODE_BASE, suite, KRVN_HPKE_ROLE_RECEIVER);
    const unsigned char info[1] = {1};
    const size_t infolen = key == r.priv ? 1 : 0;
    ASSERT_EQ(KRVN_HPKE_decap(recipient.p, enc, enclen, key, info, infolen), 1);
    size_t outlen = sizeof out;
    EXPECT_EQ(KRVN_HPKE_open(recipient.p, out, &outlen, nullptr, 0, ct, ctlen), 0);
    ERR_clear_error();
  }
}

}  // namespace
