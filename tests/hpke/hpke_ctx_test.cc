// HPKE contexts: the key schedule against the published vectors (from each
// case's shared secret), the limits and the state rules, key derivation and
// GREASE values.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "crypto/hpke/hpke_local.h"
#include "include/korvane/crypto.h"
#include "include/korvane/crypto_str.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "include/korvane/hpke.h"
#include "tests/hpke/hpke_support.h"
#include "tests/support/err_records.h"
#include "tests/support/kat_file.h"

namespace {

using qtest::hpke::Bytes;

// Only the reason part of each code is kept, so the checks compare reasons without regard to the
// library that raised them.
const int kInvalid = ERR_GET_REASON(ERR_R_PASSED_INVALID_ARGUMENT);
const int kNull = ERR_GET_REASON(ERR_R_PASSED_NULL_PARAMETER);
const int kNotNow = ERR_GET_REASON(ERR_R_SHOULD_NOT_HAVE_BEEN_CALLED);
const int kInternal = ERR_GET_REASON(ERR_R_INTERNAL_ERROR);

using qtest::hpke::Ctx;
using qtest::hpke::parse_suite;

// Runs the key schedule as encapsulation or decapsulation would, from a
// given shared secret.
int schedule(const Ctx &ctx, const Bytes &ss, const Bytes &info) {
  // Planting a copy of the secret in the context stands in for the KEM step, so no key pair is
  // needed. The caller keeps its own vector.
  ctx->shared_secret = static_cast<unsigned char *>(KRVN_memdup(ss.data(), ss.size()));
  ctx->shared_secretlen = ss.size();
  return krvn::hpke::hpke_do_middle(ctx.p, info.data(), info.size());
}

const Bytes kPt = qtest::unhex("4265617574792069732074727574682c20747275746820626561757479");
// The associated data of the first and second message of a vector: CT0 is sealed with kAad0 and
// CT1 with kAad1.
const Bytes kAad0 = {'C', 'o', 'u', 'n', 't', '-', '0'};
const Bytes kAad1 = {'C', 'o', 'u', 'n', 't', '-', '1'};

std::string seal(const Ctx &ctx, const Bytes &aad, const Bytes &pt) {
  // Ample for the callers here: the 29-byte kPt and a 16-byte tag come to 45 bytes. On failure the
  // text returned is not hex, so it cannot match an expected ciphertext.
  unsigned char ct[256];
  size_t ctlen = sizeof ct;
  if (KRVN_HPKE_seal(ctx.p, ct, &ctlen, aad.data(), aad.size(), pt.data(), pt.size()) != 1) return "seal failed";
  return qtest::hex(ct, ctlen);
}

TEST(HpkeKeySchedule, PublishedVectors) {
  for (const qtest::KatCase &c : qtest::read_kat(QUORIX_VECTORS_DIR "/hpke/key_schedule.txt")) {
    SCOPED_TRACE(c.where() + " " + c["Name"]);
    const KRVN_HPKE_SUITE suite = parse_suite(c["Suite"]);
    const int mode = std::stoi(c["Mode"]);
    // Both roles are built from the same mode and suite and later get the same secret, so they
    // must arrive at the same keys.
    Ctx sender(mode, suite, KRVN_HPKE_ROLE_SENDER), recipient(mode, suite, KRVN_HPKE_ROLE_RECEIVER);
    ASSERT_NE(sender.p, nullptr);
    ASSERT_NE(recipient.p, nullptr);
    // The PSK has to be in place before the schedule runs, because the schedule takes it in. Its
    // identifier is decoded from hex and passed as a C string, so it would end at an embedded zero
    // byte.
    if (c.has("PSK")) {
      const Bytes psk = qtest::unhex(c["PSK"]), id = qtest::unhex(c["PSKID"]);
      const std::string pskid(id.begin(), id.end());
      ASSERT_EQ(KRVN_HPKE_CTX_set1_psk(sender.p, pskid.c_str(), psk.data(), psk.size()), 1);
      ASSERT_EQ(KRVN_HPKE_CTX_set1_psk(recipient.p, pskid.c_str(), psk.data(), psk.size()), 1);
    }
    const Bytes ss = qtest::unhex(c["SharedSecret"]), info = qtest::unhex(c["Info"]);
    ASSERT_EQ(schedule(sender, ss, info), 1);
    ASSERT_EQ(schedule(recipient, ss, info), 1);

    // Order matters: each successful seal uses up a sequence number, so CT0 must be sealed with
    // number 0 and CT1 with number 1.
    EXPECT_EQ(seal(sender, kAad0, kPt), c["CT0"]);
    // The recipient opens the published ciphertext, not the one just sealed, so the two directions
    // are checked independently.
    const Bytes ct0 = qtest::unhex(c["CT0"]);
    unsigned char pt[256];
    size_t ptlen = sizeof pt;
    ASSERT_EQ(KRVN_HPKE_open(recipient.p, pt, &ptlen, kAad0.data(), kAad0.size(), ct0.data(), ct0.size()), 1);
    EXPECT_EQ(qtest::hex(pt, ptlen), qtest::hex(kPt.data(), kPt.size()));
    if (c.has("CT1")) {
      EXPECT_EQ(seal(sender, kAad1, kPt), c["CT1"]);
    }

    // Each row pairs a vector field with the exporter context that yields it: no bytes, one zero
    // byte, and a longer string.
    const struct {
      const char *key;
      Bytes context;
    } exports[] = {{"ExportEmpty", {}}, {"Export00", {0}}, {"ExportTestContext", qtest::unhex("54657374436f6e74657874")}};
    for (const auto &e : exports)
      for (const Ctx *side : {&sender, &recipient}) {
        // Exports are asked of both sides, since the exporter secret must not depend on the role.
        // They use no sequence number, so they can follow the seals.
        unsigned char out[32];
        ASSERT_EQ(KRVN_HPKE_export(side->p, out, sizeof out, e.context.data(), e.context.size()), 1) << e.key;
        EXPECT_EQ(qtest::hex(out, sizeof out), c[e.key]) << e.key;
      }
  }
}

TEST(HpkeCtx, CreationRefusesWhatTheTablesLack) {
  const KRVN_HPKE_SUITE ok{0x20, 1, 1};
  // Each row spoils one thing: a mode above or below the range, an unknown role, then an unknown
  // KEM, KDF or AEAD identifier.
  const struct {
    int mode, role;
    KRVN_HPKE_SUITE suite;
  } bad[] = {{4, 0, ok}, {-1, 0, ok}, {0, 2, ok}, {0, 0, {0x30, 1, 1}}, {0, 0, {0x20, 0, 1}}, {0, 0, {0x20, 1, 4}}};
  for (const auto &b : bad) {
    ERR_clear_error();
    EXPECT_EQ(KRVN_HPKE_CTX_new(b.mode, b.suite, b.role, nullptr, nullptr), nullptr);
    EXPECT_EQ(qtest::take_last_reason(), kInvalid);
  }
  // Nothing is asserted here; the call only has to accept null without crashing.
  KRVN_HPKE_CTX_free(nullptr);
}

TEST(HpkeCtx, PskLimits) {
  const Bytes psk(66, 0x42);
  Ctx psk_ctx(KRVN_HPKE_MODE_PSK, {0x20, 1, 1}, KRVN_HPKE_ROLE_SENDER);
  Ctx base(KRVN_HPKE_MODE_BASE, {0x20, 1, 1}, KRVN_HPKE_ROLE_SENDER);
  const std::string id66(66, 'i'), id67(67, 'i');
  // The rows sit on both sides of each limit. A PSK may have 32 to 66 bytes, so 31 and 67 are
  // refused; an identifier may have 1 to 66 characters, so an empty one and one of 67 are refused.
  // The last row is a valid PSK on a context whose mode takes none.
  const struct {
    KRVN_HPKE_CTX *ctx;
    const char *id;
    size_t len;
    int ok;
  } cases[] = {{psk_ctx.p, "id", 32, 1},       {psk_ctx.p, id66.c_str(), 66, 1}, {psk_ctx.p, "id", 31, 0},
               {psk_ctx.p, "id", 67, 0},       {psk_ctx.p, id67.c_str(), 32, 0}, {psk_ctx.p, "", 32, 0},
               {psk_ctx.p, "id", 0, 0},        {psk_ctx.p, nullptr, 32, 0},      {base.p, "id", 32, 0}};
  for (const auto &c : cases) {
    ERR_clear_error();
    // Longer than the largest length tried, 67, so even the refused lengths describe bytes that
    // exist.
    const Bytes big(80, 0x42);
    EXPECT_EQ(KRVN_HPKE_CTX_set1_psk(c.ctx, c.id, big.data(), c.len), c.ok) << c.len;
    if (c.ok == 0) {
      EXPECT_EQ(qtest::take_last_reason(), kInvalid);
    }
  }
  // PSK mode with no PSK fails when the schedule runs.
  Ctx empty(KRVN_HPKE_MODE_PSK, {0x20, 1, 1}, KRVN_HPKE_ROLE_SENDER);
  ERR_clear_error();
  // Creating a PSK context without a PSK is allowed; it is the schedule that notices, and it must
  // refuse before deriving anything usable.
  EXPECT_EQ(schedule(empty, Bytes(32, 1), {}), 0);
  EXPECT_EQ(qtest::take_last_reason(), kInvalid);
}

TEST(HpkeCtx, SettersKeepToTheirRole) {
  Ctx sender(KRVN_HPKE_MODE_AUTH, {0x20, 1, 1}, KRVN_HPKE_ROLE_SENDER);
  Ctx recipient(KRVN_HPKE_MODE_AUTH, {0x20, 1, 1}, KRVN_HPKE_ROLE_RECEIVER);
  // One byte past the limit of 66, so the accepted and the refused length can share a buffer.
  const Bytes ikm(67, 7);
  ERR_clear_error();
  EXPECT_EQ(KRVN_HPKE_CTX_set1_ikme(sender.p, ikm.data(), 66), 1);
  EXPECT_EQ(KRVN_HPKE_CTX_set1_ikme(sender.p, ikm.data(), 67), 0);
  EXPECT_EQ(qtest::take_last_reason(), kInvalid);
  EXPECT_EQ(KRVN_HPKE_CTX_set1_ikme(recipient.p, ikm.data(), 32), 0);
  EXPECT_EQ(qtest::take_last_reason(), kInvalid);
  // A missing pointer with a nonzero length has its own reason, distinct from the one for a bad
  // length or the wrong role.
  EXPECT_EQ(KRVN_HPKE_CTX_set1_ikme(sender.p, nullptr, 32), 0);
  EXPECT_EQ(qtest::take_last_reason(), kNull);

  // Only a recipient may choose its number. A sender that went back to an earlier one would
  // encrypt twice under the same key and nonce.
  EXPECT_EQ(KRVN_HPKE_CTX_set_seq(sender.p, 5), 0);
  EXPECT_EQ(qtest::take_last_reason(), kInvalid);
  EXPECT_EQ(KRVN_HPKE_CTX_set_seq(nullptr, 5), 0);
  EXPECT_EQ(qtest::take_last_reason(), kNull);
  uint64_t seq = 1;
  EXPECT_EQ(KRVN_HPKE_CTX_set_seq(recipient.p, UINT64_MAX - 1), 1);
  EXPECT_EQ(KRVN_HPKE_CTX_get_seq(recipient.p, &seq), 1);
  EXPECT_EQ(seq, UINT64_MAX - 1);
  EXPECT_EQ(KRVN_HPKE_CTX_get_seq(recipient.p, nullptr), 0);
  EXPECT_EQ(qtest::take_last_reason(), kNull);

  const Bytes pub(32, 9);
  EXPECT_EQ(KRVN_HPKE_CTX_set1_authpub(sender.p, pub.data(), pub.size()), 0);
  EXPECT_EQ(qtest::take_last_reason(), kInvalid);
  // A zero length counts as a missing key, so the reason is the null one even though the pointer
  // is valid. The wrong role, just above, gives the invalid-argument reason.
  EXPECT_EQ(KRVN_HPKE_CTX_set1_authpub(recipient.p, pub.data(), 0), 0);
  EXPECT_EQ(qtest::take_last_reason(), kNull);
}

// A sender and a recipient of one suite past the key schedule.
struct Scheduled {
  Ctx sender, recipient;
  explicit Scheduled(KRVN_HPKE_SUITE s)
      : sender(KRVN_HPKE_MODE_BASE, s, KRVN_HPKE_ROLE_SENDER), recipient(KRVN_HPKE_MODE_BASE, s, KRVN_HPKE_ROLE_RECEIVER) {
    // The same secret and empty info on both sides give matching keys, with both sequence numbers
    // at 0. The checks are EXPECT because a constructor cannot use ASSERT, which returns from the
    // function.
    const Bytes ss(32, 0x5A);
    EXPECT_EQ(schedule(sender, ss, {}), 1);
    EXPECT_EQ(schedule(recipient, ss, {}), 1);
  }
};

TEST(HpkeCtx, SealCapacityAndRoles) {
  Scheduled s({0x20, 1, 1});
  const Bytes pt(10, 'p');
  unsigned char ct[64];
  // One byte short: 10 bytes of plaintext and a 16-byte tag need 26, and this offers 25.
  size_t ctlen = pt.size() + 15;
  ERR_clear_error();
  EXPECT_EQ(KRVN_HPKE_seal(s.sender.p, ct, &ctlen, nullptr, 0, pt.data(), pt.size()), 0);
  // The refusal leaves two records, the invalid argument first and an internal error after it, so
  // the whole queue is drained instead of looking at the last reason alone.
  const auto errs = qtest::drain_errors();
  ASSERT_EQ(errs.size(), 2u);
  EXPECT_EQ(ERR_GET_REASON(errs[0].code), kInvalid);
  EXPECT_EQ(ERR_GET_REASON(errs[1].code), kInternal);
  uint64_t seq = 9;
  KRVN_HPKE_CTX_get_seq(s.sender.p, &seq);
  EXPECT_EQ(seq, 0u) << "a failed seal keeps its sequence number";

  ctlen = pt.size() + 16;
  ASSERT_EQ(KRVN_HPKE_seal(s.sender.p, ct, &ctlen, nullptr, 0, pt.data(), pt.size()), 1);
  EXPECT_EQ(ctlen, 26u);
  unsigned char out[64];
  size_t outlen = sizeof out;
  // Roles do not swap even though both sides hold the same keys: a sender may not open and a
  // recipient may not seal.
  EXPECT_EQ(KRVN_HPKE_open(s.sender.p, out, &outlen, nullptr, 0, ct, ctlen), 0);
  EXPECT_EQ(qtest::take_last_reason(), kInvalid);
  EXPECT_EQ(KRVN_HPKE_seal(s.recipient.p, out, &outlen, nullptr, 0, pt.data(), pt.size()), 0);
  EXPECT_EQ(qtest::take_last_reason(), kInvalid);

  // A forged tag: the open fails, leaves no plaintext and keeps its number.
  ct[ctlen - 1] ^= 1;
  // The filler is nonzero so that the zeros checked below can only have been written by the failed
  // open.
  std::memset(out, 0xEE, sizeof out);
  EXPECT_EQ(KRVN_HPKE_open(s.recipient.p, out, &outlen, nullptr, 0, ct, ctlen), 0);
  ERR_clear_error();
  for (size_t i = 0; i < pt.size(); ++i) EXPECT_EQ(out[i], 0) << i;
  // Flipping the same bit again restores the genuine tag.
  ct[ctlen - 1] ^= 1;
  outlen = sizeof out;
  // The message was sealed as number 0, so this succeeds only if the failed open left the
  // recipient's number at 0.
  EXPECT_EQ(KRVN_HPKE_open(s.recipient.p, out, &outlen, nullptr, 0, ct, ctlen), 1);
  EXPECT_EQ(outlen, pt.size());
}

// Each refusal of a seal or an open is recorded against the public
// function itself, and a nonce that cannot be made against its own step.
TEST(HpkeCtx, RefusalsNameTheFunctionCalled) {
  Scheduled s({0x20, 1, 1});
  const Bytes pt(4, 'p');
  unsigned char out[64];
  size_t outlen = sizeof out;
  // The queue is cleared once and then left to collect, so the five calls below must stay in the
  // order of the want table.
  ERR_clear_error();
  EXPECT_EQ(KRVN_HPKE_seal(s.recipient.p, out, &outlen, nullptr, 0, pt.data(), pt.size()), 0);
  EXPECT_EQ(KRVN_HPKE_open(s.sender.p, out, &outlen, nullptr, 0, pt.data(), pt.size()), 0);
  EXPECT_EQ(KRVN_HPKE_open(s.recipient.p, out, &outlen, nullptr, 0, nullptr, pt.size()), 0);
  // Written straight into the record, as a sender has no setter. At this value the numbers are
  // used up, hence the not-now reason instead of an invalid argument.
  s.sender->seq = UINT64_MAX;
  EXPECT_EQ(KRVN_HPKE_seal(s.sender.p, out, &outlen, nullptr, 0, pt.data(), pt.size()), 0);
  // A nonce length of 8 makes the nonce step itself fail, so that record names make_nonce. The
  // usual 12 is put back afterwards.
  s.recipient->noncelen = 8;
  EXPECT_EQ(KRVN_HPKE_open(s.recipient.p, out, &outlen, nullptr, 0, pt.data(), pt.size()), 0);
  s.recipient->noncelen = 12;
  struct Want {
    const char *func;
    int reason;
  };
  const Want want[] = {{"KRVN_HPKE_seal", kInvalid},
                       {"KRVN_HPKE_open", kInvalid},
                       {"KRVN_HPKE_open", kInvalid},
                       {"KRVN_HPKE_seal", kNotNow},
                       {"make_nonce", kInternal}};
  const auto errs = qtest::drain_errors();
  // Must stop the test on a mismatch, because the loop indexes want by the position in errs.
  ASSERT_EQ(errs.size(), std::size(want));
  for (size_t i = 0; i < errs.size(); ++i) {
    EXPECT_EQ(errs[i].file, "crypto/hpke/hpke") << i;
    EXPECT_EQ(errs[i].func, want[i].func) << i;
    EXPECT_EQ(ERR_GET_LIB(errs[i].code), ERR_LIB_CRYPTO) << i;
    EXPECT_EQ(ERR_GET_REASON(errs[i].code), want[i].reason) << i;
  }
}

TEST(HpkeCtx, SequenceRunsOut) {
  Scheduled s({0x20, 1, 3});
  const Bytes pt(4, 'q');
  // A sender cannot set its number; the record can, to reach the end.
  s.sender->seq = UINT64_MAX - 1;
  unsigned char ct[64];
  size_t ctlen = sizeof ct;
  // UINT64_MAX - 1 is the last usable number. This seal succeeds and moves the sender to
  // UINT64_MAX, where the next one is refused.
  ASSERT_EQ(KRVN_HPKE_seal(s.sender.p, ct, &ctlen, nullptr, 0, pt.data(), pt.size()), 1);
  size_t again = sizeof ct;
  // A separate buffer keeps the good ciphertext in ct intact for the recipient below.
  unsigned char ct2[64];
  ERR_clear_error();
  EXPECT_EQ(KRVN_HPKE_seal(s.sender.p, ct2, &again, nullptr, 0, pt.data(), pt.size()), 0);
  EXPECT_EQ(qtest::take_last_reason(), kNotNow);

  unsigned char out[64];
  size_t outlen = sizeof out;
  // The recipient has to be brought to the number the message was sealed under, or the nonces
  // would differ and the open would fail.
  ASSERT_EQ(KRVN_HPKE_CTX_set_seq(s.recipient.p, UINT64_MAX - 1), 1);
  ASSERT_EQ(KRVN_HPKE_open(s.recipient.p, out, &outlen, nullptr, 0, ct, ctlen), 1);
  EXPECT_EQ(std::memcmp(out, pt.data(), pt.size()), 0);
  outlen = sizeof out;
  // The reason shows why this is refused: the numbers have run out. A failed authentication would
  // be a different outcome.
  EXPECT_EQ(KRVN_HPKE_open(s.recipient.p, out, &outlen, nullptr, 0, ct, ctlen), 0);
  EXPECT_EQ(qtest::take_last_reason(), kNotNow);
}

TEST(HpkeCtx, ScheduleOnceAndExportLimits) {
  Ctx early(KRVN_HPKE_MODE_BASE, {0x20, 1, 1}, KRVN_HPKE_ROLE_SENDER);
  unsigned char out[32];
  ERR_clear_error();
  EXPECT_EQ(KRVN_HPKE_export(early.p, out, sizeof out, nullptr, 0), 0);
  EXPECT_EQ(qtest::take_last_reason(), kNotNow);

  Scheduled s({0x20, 1, 1});
  // The constructor already ran the schedule, and a second run on the same context must not
  // replace its keys.
  EXPECT_EQ(krvn::hpke::hpke_do_middle(s.sender.p, nullptr, 0), 0);
  EXPECT_EQ(qtest::take_last_reason(), kNotNow);
  // Again one byte past a limit: a label of 66 bytes is accepted and one of 67 is not.
  const Bytes label(67, 'l');
  EXPECT_EQ(KRVN_HPKE_export(s.sender.p, out, sizeof out, label.data(), 66), 1);
  EXPECT_EQ(KRVN_HPKE_export(s.sender.p, out, sizeof out, label.data(), 67), 0);
  EXPECT_EQ(qtest::take_last_reason(), kInvalid);
  // A null label is accepted only with length 0, and an output of no bytes is refused as well.
  EXPECT_EQ(KRVN_HPKE_export(s.sender.p, out, sizeof out, nullptr, 3), 0);
  EXPECT_EQ(qtest::take_last_reason(), kInvalid);
  EXPECT_EQ(KRVN_HPKE_export(s.sender.p, out, 0, label.data(), 3), 0);
  EXPECT_EQ(qtest::take_last_reason(), kInvalid);
}

TEST(HpkeCtx, ExportOnlySuiteHasNoKey) {
  // 0xFFFF is HPKE's export-only AEAD identifier: the schedule still yields an exporter secret but
  // no key to seal with.
  Scheduled s({0x20, 1, 0xFFFF});
  unsigned char a[32], b[32];
  ASSERT_EQ(KRVN_HPKE_export(s.sender.p, a, sizeof a, nullptr, 0), 1);
  ASSERT_EQ(KRVN_HPKE_export(s.recipient.p, b, sizeof b, nullptr, 0), 1);
  // No vector is involved; the two sides only have to agree with each other.
  EXPECT_EQ(std::memcmp(a, b, sizeof a), 0);
  const Bytes pt(10, 'p');
  unsigned char ct[64];
  size_t ctlen = sizeof ct;
  ERR_clear_error();
  EXPECT_EQ(KRVN_HPKE_seal(s.sender.p, ct, &ctlen, nullptr, 0, pt.data(), pt.size()), 0);
  EXPECT_EQ(qtest::take_last_reason(), kInvalid);
}

TEST(HpkeCtx, EncapAndDecapArguments) {
  Ctx sender(KRVN_HPKE_MODE_BASE, {0x20, 1, 1}, KRVN_HPKE_ROLE_SENDER);
  const Bytes pub(32, 9), info(1025, 'i');
  unsigned char enc[64];
  size_t enclen = sizeof enc;
  ERR_clear_error();
  EXPECT_EQ(KRVN_HPKE_encap(sender.p, enc, &enclen, pub.data(), pub.size(), info.data(), 1025), 0);
  EXPECT_EQ(qtest::take_last_reason(), kInvalid);
  // One byte short of the 32-byte encapsulated key. The info is now at its longest allowed length,
  // 1024, so the buffer is what gets refused.
  enclen = 31;
  EXPECT_EQ(KRVN_HPKE_encap(sender.p, enc, &enclen, pub.data(), pub.size(), info.data(), 1024), 0);
  EXPECT_EQ(qtest::take_last_reason(), kInvalid);

  Ctx recipient(KRVN_HPKE_MODE_BASE, {0x20, 1, 1}, KRVN_HPKE_ROLE_RECEIVER);
  unsigned char pk[32];
  size_t pklen = sizeof pk;
  EVP_PKEY *priv = nullptr;
  // Decapsulation is given a real private key, so that the lengths under test are the reason for
  // each refusal.
  ASSERT_EQ(KRVN_HPKE_keygen({0x20, 1, 1}, pk, &pklen, &priv, nullptr, 0, nullptr, nullptr), 1);
  // An encapsulated key is exactly Nenc bytes long: neither a short one nor
  // one with bytes after it is taken.
  const Bytes enc33(33, 1);
  for (size_t len : {31u, 33u}) {
    ERR_clear_error();
    EXPECT_EQ(KRVN_HPKE_decap(recipient.p, enc33.data(), len, priv, nullptr, 0), 0) << len;
    EXPECT_EQ(qtest::take_last_reason(), kInvalid) << len;
  }
  // The encapsulated key has its proper length this time, which leaves the 1025-byte info as the
  // thing refused.
  EXPECT_EQ(KRVN_HPKE_decap(recipient.p, enc33.data(), 32, priv, info.data(), 1025), 0);
  EXPECT_EQ(qtest::take_last_reason(), kInvalid);
  EVP_PKEY_free(priv);
}

TEST(HpkeKeygen, DerivedFromIkm) {
  for (const qtest::KatCase &c : qtest::read_kat(QUORIX_VECTORS_DIR "/hpke/derive_key_pair.txt")) {
    SCOPED_TRACE(c.where() + " " + c["Name"]);
    const Bytes ikm = qtest::unhex(c["IKM"]);
    // Room for the longest public key HPKE defines, an uncompressed P-521 point of 1 + 2 × 66
    // bytes.
    unsigned char pub[133];
    size_t publen = sizeof pub;
    EVP_PKEY *priv = nullptr;
    ASSERT_EQ(KRVN_HPKE_keygen(parse_suite(c["Suite"]), pub, &publen, &priv, ikm.data(), ikm.size(), nullptr, nullptr),
              1);
    EXPECT_EQ(qtest::hex(pub, publen), c["Public"]);
    EVP_PKEY_free(priv);
  }
}

TEST(HpkeKeygen, SameIkmSameKeyAndArgumentChecks) {
  for (KRVN_HPKE_SUITE s : {KRVN_HPKE_SUITE{0x20, 1, 1}, KRVN_HPKE_SUITE{0x10, 1, 1}, KRVN_HPKE_SUITE{0x21, 3, 2}}) {
    SCOPED_TRACE(s.kem_id);
    // The length is taken from the suite, since the amount of key material recommended differs
    // between KEMs.
    const Bytes ikm(KRVN_HPKE_get_recommended_ikmelen(s), 0x33);
    unsigned char a[133], b[133];
    size_t alen = sizeof a, blen = sizeof b;
    EVP_PKEY *pa = nullptr, *pb = nullptr;
    // Two separate derivations from one input must give the same public key; a random key would
    // differ between the calls.
    ASSERT_EQ(KRVN_HPKE_keygen(s, a, &alen, &pa, ikm.data(), ikm.size(), nullptr, nullptr), 1);
    ASSERT_EQ(KRVN_HPKE_keygen(s, b, &blen, &pb, ikm.data(), ikm.size(), nullptr, nullptr), 1);
    EXPECT_EQ(qtest::hex(a, alen), qtest::hex(b, blen));
    EXPECT_EQ(alen, KRVN_HPKE_get_public_encap_size(s));
    EVP_PKEY_free(pa);
    EVP_PKEY_free(pb);
  }
  unsigned char pub[32];
  size_t publen = sizeof pub;
  EVP_PKEY *priv = nullptr;
  const Bytes long_ikm(67, 1);
  ERR_clear_error();
  // Three refusals follow: key material over 66 bytes, a null pointer with a nonzero length, and
  // an unknown KDF with otherwise acceptable arguments.
  EXPECT_EQ(KRVN_HPKE_keygen({0x20, 1, 1}, pub, &publen, &priv, long_ikm.data(), 67, nullptr, nullptr), 0);
  EXPECT_EQ(qtest::take_last_reason(), kInvalid);
  EXPECT_EQ(KRVN_HPKE_keygen({0x20, 1, 1}, pub, &publen, &priv, nullptr, 32, nullptr, nullptr), 0);
  EXPECT_EQ(qtest::take_last_reason(), kInvalid);
  EXPECT_EQ(KRVN_HPKE_keygen({0x20, 9, 1}, pub, &publen, &priv, nullptr, 0, nullptr, nullptr), 0);
  EXPECT_EQ(qtest::take_last_reason(), kInvalid);
}

TEST(HpkeGrease, ShapedLikeTheSuite) {
  const KRVN_HPKE_SUITE in{0x20, 1, 1};
  KRVN_HPKE_SUITE out{};
  unsigned char enc[133], ct[64];
  size_t enclen = sizeof enc;
  ERR_clear_error();
  // A ciphertext must be longer than a 16-byte tag, so 16 is refused and 17, which leaves room for
  // one byte of message, is accepted.
  EXPECT_EQ(KRVN_HPKE_get_grease_value(&in, &out, enc, &enclen, ct, 16, nullptr, nullptr), 0);
  EXPECT_EQ(qtest::take_last_reason(), kInternal);
  ASSERT_EQ(KRVN_HPKE_get_grease_value(&in, &out, enc, &enclen, ct, 17, nullptr, nullptr), 1);
  EXPECT_EQ(enclen, 32u);
  // A suite that was passed in is the one reported back.
  EXPECT_EQ(out.kem_id, 0x20);
  for (int i = 0; i < 10; ++i) {
    // The call overwrote this with the actual length, so the full capacity has to be restored
    // before each round.
    enclen = sizeof enc;
    // With no suite given the function picks one, so the checks are about properties that must
    // hold for whichever comes out, and are repeated ten times.
    ASSERT_EQ(KRVN_HPKE_get_grease_value(nullptr, &out, enc, &enclen, ct, sizeof ct, nullptr, nullptr), 1);
    EXPECT_EQ(KRVN_HPKE_suite_check(out), 1);
    // An export-only suite has no ciphertext to imitate, so it must not be picked.
    EXPECT_NE(out.aead_id, 0xFFFF);
    EXPECT_EQ(enclen, KRVN_HPKE_get_public_encap_size(out));
  }
}

}  // namespace
