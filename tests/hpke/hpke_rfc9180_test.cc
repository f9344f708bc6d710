// Every suite and mode of RFC 9180 Appendix A through the public calls: the
// key pairs derived from their input keying material, the sender's
// encapsulation with the given ephemeral material, the recipient's
// decapsulation, each message at its sequence number on both sides, and
// the exports of both.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "crypto/hpke/hpke_local.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "include/korvane/hpke.h"
#include "tests/hpke/hpke_support.h"
#include "tests/support/kat_file.h"

namespace {

using qtest::hpke::Bytes;

using qtest::hpke::Ctx;
using qtest::hpke::KeyPair;
using qtest::hpke::parse_suite;

std::string shared_secret(const Ctx &ctx) { return qtest::hex(ctx->shared_secret, ctx->shared_secretlen); }

bool auth_mode(int mode) { return mode == KRVN_HPKE_MODE_AUTH || mode == KRVN_HPKE_MODE_PSKAUTH; }

void set_psk(const qtest::KatCase &c, const Ctx &ctx) {
  if (!c.has("PSK")) return;
  const Bytes psk = qtest::unhex(c["PSK"]), id = qtest::unhex(c["PSKID"]);
  const std::string pskid(id.begin(), id.end());
  ASSERT_EQ(KRVN_HPKE_CTX_set1_psk(ctx.p, pskid.c_str(), psk.data(), psk.size()), 1);
}

// The sender's ciphertext of each listed sequence number, sealing the
// numbers between with throwaway messages (a sender's count only runs on),
// and the recipient's opening of each, with its count set to the number.
void messages(const qtest::KatCase &c, const Ctx &sender, const Ctx &recipient) {
  const Bytes pt = qtest::unhex(c["PT"]);
  uint64_t next = 0;
  for (const uint64_t seq : {0, 1, 2, 4, 255, 256}) {
    const std::string key = std::to_string(seq);
    SCOPED_TRACE("seq " + key);
    const Bytes aad = qtest::unhex(c["Aad." + key]), want = qtest::unhex(c["Seal." + key]);
    unsigned char ct[128];
    size_t ctlen = sizeof ct;
    for (; next < seq; ++next) {
      ASSERT_EQ(KRVN_HPKE_seal(sender.p, ct, &ctlen, nullptr, 0, pt.data(), pt.size()), 1);
      ctlen = sizeof ct;
    }
    ASSERT_EQ(KRVN_HPKE_seal(sender.p, ct, &ctlen, aad.data(), aad.size(), pt.data(), pt.size()), 1);
    ++next;
    EXPECT_EQ(qtest::hex(ct, ctlen), c["Seal." + key]);

    ASSERT_EQ(KRVN_HPKE_CTX_set_seq(recipient.p, seq), 1);
    unsigned char out[128];
    size_t outlen = sizeof out;
    ASSERT_EQ(KRVN_HPKE_open(recipient.p, out, &outlen, aad.data(), aad.size(), want.data(), want.size()), 1);
    EXPECT_EQ(qtest::hex(out, outlen), c["PT"]);
  }
}

void exports(const qtest::KatCase &c, const Ctx &sender, const Ctx &recipient) {
  for (int i = 0; c.has("Export." + std::to_string(i)); ++i) {
    const std::string n = std::to_string(i);
    const Bytes context = qtest::unhex(c["ExportContext." + n]);
    Bytes out(std::stoul(c["ExportLength." + n]));
    for (const Ctx *side : {&sender, &recipient}) {
      ASSERT_EQ(KRVN_HPKE_export(side->p, out.data(), out.size(), context.data(), context.size()), 1) << n;
      EXPECT_EQ(qtest::hex(out.data(), out.size()), c["Export." + n]) << n;
    }
  }
}

TEST(HpkeRfc9180, EverySuiteAndModeWhole) {
  for (const qtest::KatCase &c : qtest::read_kat(QUORIX_VECTORS_DIR "/hpke/rfc9180.txt")) {
    SCOPED_TRACE(c.where() + " " + c["Name"]);
    const KRVN_HPKE_SUITE suite = parse_suite(c["Suite"]);
    const int mode = std::stoi(c["Mode"]);
    const Bytes info = qtest::unhex(c["Info"]), ikmE = qtest::unhex(c["IkmE"]);
    const KeyPair r(suite, qtest::unhex(c["IkmR"]));
    ASSERT_EQ(r.pub_hex(), c["PkRm"]);
    const KeyPair e(suite, ikmE);
    EXPECT_EQ(e.pub_hex(), c["PkEm"]);

    Ctx sender(mode, suite, KRVN_HPKE_ROLE_SENDER), recipient(mode, suite, KRVN_HPKE_ROLE_RECEIVER);
    ASSERT_NE(sender.p, nullptr);
    ASSERT_NE(recipient.p, nullptr);
    set_psk(c, sender);
    set_psk(c, recipient);
    if (auth_mode(mode)) {
      const KeyPair s(suite, qtest::unhex(c["IkmS"]));
      ASSERT_EQ(s.pub_hex(), c["PkSm"]);
      ASSERT_EQ(KRVN_HPKE_CTX_set1_authpriv(sender.p, s.priv), 1);
      ASSERT_EQ(KRVN_HPKE_CTX_set1_authpub(recipient.p, s.pub.data(), s.pub.size()), 1);
    }

    ASSERT_EQ(KRVN_HPKE_CTX_set1_ikme(sender.p, ikmE.data(), ikmE.size()), 1);
    unsigned char enc[133];
    size_t enclen = sizeof enc;
    ASSERT_EQ(KRVN_HPKE_encap(sender.p, enc, &enclen, r.pub.data(), r.pub.size(), info.data(), info.size()), 1);
    EXPECT_EQ(qtest::hex(enc, enclen), c["Enc"]);
    EXPECT_EQ(shared_secret(sender), c["SharedSecret"]);
    const Bytes given_enc = qtest::unhex(c["Enc"]);
    ASSERT_EQ(KRVN_HPKE_decap(recipient.p, given_enc.data(), given_enc.size(), r.priv, info.data(), info.size()),
              1);
    EXPECT_EQ(shared_secret(recipient), c["SharedSecret"]);

    if (suite.aead_id == KRVN_HPKE_AEAD_ID_EXPORTONLY) {
      // Nothing to seal or open in an export-only context.
      const Bytes pt(4, 0);
      unsigned char ct[64];
      size_t ctlen = sizeof ct;
      EXPECT_EQ(KRVN_HPKE_seal(sender.p, ct, &ctlen, nullptr, 0, pt.data(), pt.size()), 0);
      ERR_clear_error();
    } else {
      messages(c, sender, recipient);
    }
    exports(c, sender, recipient);
    EXPECT_EQ(ERR_peek_error(), 0u);
  }
}

}  // namespace
