// The TLS forms of AES-GCM through the envelope's controls: a fixed IV
// part with a counting invocation field, whole records in place (explicit
// IV, payload, tag) checked against the plain form, and the refusals: a
// short record, a bad header, a forged record (whose payload is wiped).
#include <gtest/gtest.h>

#include <climits>

#include "gcm_support.h"

namespace {

using namespace gcmtest;
using pctest::last_reason;

const Bytes kKey = unhex("000102030405060708090a0b0c0d0e0f");
const Bytes kFixed = unhex("a1a2a3a4");

Ctx tls_context(const EVP_CIPHER *cipher, int enc) {
  Ctx ctx = started(cipher, kKey, {}, enc);
  Bytes fixed = kFixed;
  EXPECT_EQ(ctrl(ctx.get(), EVP_CTRL_AEAD_SET_IV_FIXED, fixed), 1);
  return ctx;
}

Bytes next_invocation(EVP_CIPHER_CTX *ctx) {
  Bytes inv(8);
  EXPECT_EQ(ctrl(ctx, EVP_CTRL_GCM_IV_GEN, inv), 1);
  return inv;
}

// Header, then one in-place call; the call's answer.
int record_call(EVP_CIPHER_CTX *ctx, uint64_t seq, size_t announced, Bytes &record) {
  Bytes h = tls_header(seq, announced);
  if (ctrl(ctx, EVP_CTRL_AEAD_TLS1_AAD, h) != 16) return -2;
  return EVP_Cipher(ctx, record.data(), record.data(), static_cast<unsigned>(record.size()));
}

Bytes sealed_record(EVP_CIPHER_CTX *ctx, uint64_t seq, const Bytes &payload) {
  Bytes record(8);
  record.insert(record.end(), payload.begin(), payload.end());
  record.resize(record.size() + 16);
  EXPECT_EQ(record_call(ctx, seq, 8 + payload.size(), record), static_cast<int>(record.size()));
  return record;
}

// The record as plain GCM: IV = fixed part and explicit IV, additional data
// = the header announcing the payload.
Case plain_form(uint64_t seq, const Bytes &record) {
  const size_t p = record.size() - 24;
  Case c;
  c.key = kKey;
  c.iv = kFixed;
  c.iv.insert(c.iv.end(), record.begin(), record.begin() + 8);
  c.aad = tls_header(seq, p);
  c.ct.assign(record.begin() + 8, record.begin() + 8 + static_cast<long>(p));
  c.tag.assign(record.end() - 16, record.end());
  return c;
}

// An eight-byte big-endian counter moved on by n.
Bytes plus(const Bytes &counter, uint64_t n) {
  uint64_t v = 0;
  for (unsigned char b : counter) v = v << 8 | b;
  v += n;
  Bytes out(8);
  for (size_t i = 8; i-- > 0; v >>= 8) out[i] = static_cast<unsigned char>(v);
  return out;
}

TEST(GcmTls, FixedIvThenConsecutiveInvocationCounters) {
  Fetched cipher = fetch("AES-128-GCM");
  Ctx enc = tls_context(cipher.get(), 1);
  EXPECT_EQ(get_uint(enc.get(), KRVN_CIPHER_PARAM_AEAD_IV_GENERATED), 1u);
  Bytes iv(12);
  ASSERT_EQ(get_octets(enc.get(), KRVN_CIPHER_PARAM_IV, iv), 1);
  EXPECT_EQ(hex(Bytes(iv.begin(), iv.begin() + 4)), hex(kFixed));
  const Bytes first(iv.begin() + 4, iv.end());
  for (uint64_t i = 0; i < 3; ++i) EXPECT_EQ(hex(next_invocation(enc.get())), hex(plus(first, i)));

  // The value handed out is the IV of the message that follows.
  const Case s = [] {
    for (const Case &c : known_answers())
      if (c.key.size() == 16 && !c.pt.empty()) return c;
    return Case{};
  }();
  Bytes ct(s.pt.size()), tag(16);
  ASSERT_TRUE(step(enc.get(), nullptr, s.aad));
  ASSERT_TRUE(step(enc.get(), ct.data(), s.pt));
  ASSERT_TRUE(finish(enc.get()));
  ASSERT_EQ(get_octets(enc.get(), KRVN_CIPHER_PARAM_AEAD_TAG, tag), 1);
  Case want = s;
  want.key = kKey;
  want.iv = kFixed;
  const Bytes used = plus(first, 2);
  want.iv.insert(want.iv.end(), used.begin(), used.end());
  want.ct = ct;
  Bytes pt;
  EXPECT_TRUE(open(cipher.get(), want, 0, tag, &pt));
  EXPECT_EQ(hex(pt), hex(s.pt));

  // The invocation field is drawn afresh for every fixed part.
  Ctx other = tls_context(cipher.get(), 1);
  EXPECT_NE(hex(next_invocation(other.get())), hex(first));
}

// A whole IV restored (the largest size a record can state) with an
// invocation field of all ones: the counter wraps to zero and carries into
// nothing before its eight bytes.
TEST(GcmTls, AllOnesInvocationFieldWrapsToZero) {
  Fetched cipher = fetch("AES-256-GCM");
  for (size_t ivlen : {12, 16}) {
    Ctx enc = started(cipher.get(), Bytes(32, 7), {}, 1);
    ASSERT_EQ(set_size(enc.get(), KRVN_CIPHER_PARAM_IVLEN, ivlen), 1);
    Bytes whole = kFixed;
    whole.resize(ivlen - 8, 0x5a);
    whole.resize(ivlen, 0xff);
    KRVN_PARAM p[] = {KRVN_PARAM_construct_octet_string(KRVN_CIPHER_PARAM_AEAD_TLS1_IV_FIXED, whole.data(), 0),
                      KRVN_PARAM_construct_end()};
    p[0].data_size = UINT32_MAX;
    ASSERT_EQ(EVP_CIPHER_CTX_set_params(enc.get(), p), 1);
    EXPECT_EQ(get_uint(enc.get(), KRVN_CIPHER_PARAM_AEAD_IV_GENERATED), 0u) << "nothing was drawn";
    EXPECT_EQ(hex(next_invocation(enc.get())), "ffffffffffffffff");
    EXPECT_EQ(hex(next_invocation(enc.get())), "0000000000000000");
    EXPECT_EQ(hex(next_invocation(enc.get())), "0000000000000001");
    Bytes iv(ivlen);
    ASSERT_EQ(get_octets(enc.get(), KRVN_CIPHER_PARAM_IV, iv), 1);
    Bytes want(whole.begin(), whole.end() - 8);
    want.insert(want.end(), {0, 0, 0, 0, 0, 0, 0, 2});
    EXPECT_EQ(hex(iv), hex(want)) << ivlen;
  }
}

TEST(GcmTls, FixedPartAndGenerationRules) {
  Fetched cipher = fetch("AES-128-GCM");
  struct Fixed {
    size_t ivlen, fixed;
    int result;
  };
  for (const Fixed &f : {Fixed{12, 3, 0}, Fixed{12, 4, 1}, Fixed{12, 5, 0}, Fixed{16, 8, 1}, Fixed{16, 9, 0}}) {
    Ctx enc = started(cipher.get(), kKey, {}, 1);
    ASSERT_EQ(set_size(enc.get(), KRVN_CIPHER_PARAM_IVLEN, f.ivlen), 1);
    EXPECT_EQ(set_octets(enc.get(), KRVN_CIPHER_PARAM_AEAD_TLS1_IV_FIXED, Bytes(f.fixed, 1)), f.result)
        << f.ivlen << "/" << f.fixed;
    if (f.result == 0) {
      EXPECT_EQ(last_reason(), PROV_R_FAILED_TO_GET_PARAMETER);
    }
  }
  // A receiver draws nothing.
  Ctx dec = tls_context(cipher.get(), 0);
  EXPECT_EQ(get_uint(dec.get(), KRVN_CIPHER_PARAM_AEAD_IV_GENERATED), 0u);
  // Generation needs the fixed part, a key, and room for the counter.
  Ctx plain = started(cipher.get(), kKey, {}, 1);
  Bytes inv(8);
  EXPECT_EQ(ctrl(plain.get(), EVP_CTRL_GCM_IV_GEN, inv), 0);
  Ctx keyless(EVP_CIPHER_CTX_new());
  ASSERT_EQ(EVP_CipherInit_ex(keyless.get(), cipher.get(), nullptr, nullptr, nullptr, 1), 1);
  Bytes fixed = kFixed;
  ASSERT_EQ(ctrl(keyless.get(), EVP_CTRL_AEAD_SET_IV_FIXED, fixed), 1);
  EXPECT_EQ(ctrl(keyless.get(), EVP_CTRL_GCM_IV_GEN, inv), 0);
  Ctx lowered = tls_context(cipher.get(), 1);
  ASSERT_EQ(set_size(lowered.get(), KRVN_CIPHER_PARAM_IVLEN, 7), 1);
  EXPECT_EQ(ctrl(lowered.get(), EVP_CTRL_GCM_IV_GEN, inv), 0);
}

TEST(GcmTls, RecordsRoundTripAndMatchThePlainForm) {
  for (const pctest::Caps &caps : pctest::capability_settings()) {
    pctest::CapsScope scope(caps.word);
    Fetched cipher = fetch("AES-128-GCM");
    Ctx enc = tls_context(cipher.get(), 1), dec = tls_context(cipher.get(), 0);
    Bytes last_iv;
    uint64_t seq = 0;
    for (size_t p : {0, 1, 64, 3075, 17}) {
      SCOPED_TRACE(std::string(caps.name) + " payload " + std::to_string(p));
      const Bytes payload = ctest::pattern(p, static_cast<uint32_t>(p) + 1);
      Bytes record = sealed_record(enc.get(), seq, payload);
      const Bytes explicit_iv(record.begin(), record.begin() + 8);
      if (!last_iv.empty()) {
        EXPECT_EQ(hex(explicit_iv), hex(plus(last_iv, 1)));
      }
      last_iv = explicit_iv;
      Bytes pt;
      EXPECT_TRUE(open(cipher.get(), plain_form(seq, record), 0, plain_form(seq, record).tag, &pt));
      EXPECT_EQ(hex(pt), hex(payload));
      ASSERT_EQ(record_call(dec.get(), seq, record.size(), record), static_cast<int>(record.size()));
      EXPECT_EQ(hex(Bytes(record.begin() + 8, record.end() - 16)), hex(payload));
      ++seq;
    }
  }
}

// 23 bytes cannot hold an explicit IV and a tag. The record call fails and
// uses the header and the IV up; the next record brings its own.
TEST(GcmTls, ShortRecordsAndBadHeadersAreRefused) {
  Fetched cipher = fetch("AES-128-GCM");
  Ctx enc = tls_context(cipher.get(), 1);
  Bytes record(23);
  EXPECT_EQ(record_call(enc.get(), 0, 23, record), -1);
  EXPECT_FALSE(step(enc.get(), nullptr, Bytes(4, 1))) << "the IV is spent";
  sealed_record(enc.get(), 1, Bytes(5, 9));

  Ctx dec = tls_context(cipher.get(), 0);
  struct Bad {
    const Ctx *ctx;
    Bytes aad;
  };
  Bytes twelve(12, 0);
  for (const Bad &b : {Bad{&dec, tls_header(0, 23)}, Bad{&dec, twelve}, Bad{&enc, tls_header(0, 7)}}) {
    Bytes aad = b.aad;
    EXPECT_LE(ctrl(b.ctx->get(), EVP_CTRL_AEAD_TLS1_AAD, aad), 0);
    EXPECT_EQ(last_reason(), PROV_R_INVALID_AAD);
  }
  // Records that state a size but hold no bytes are refused, not read.
  for (const char *name : {KRVN_CIPHER_PARAM_AEAD_TLS1_AAD, KRVN_CIPHER_PARAM_AEAD_TLS1_IV_FIXED}) {
    KRVN_PARAM p[] = {KRVN_PARAM_construct_octet_string(name, nullptr, 13), KRVN_PARAM_construct_end()};
    EXPECT_EQ(EVP_CIPHER_CTX_set_params(dec.get(), p), 0) << name;
    EXPECT_EQ(last_reason(), PROV_R_FAILED_TO_GET_PARAMETER) << name;
  }
  Bytes ok = tls_header(0, 24);
  EXPECT_EQ(ctrl(dec.get(), EVP_CTRL_AEAD_TLS1_AAD, ok), 16);
  EXPECT_EQ(get_size(dec.get(), KRVN_CIPHER_PARAM_AEAD_TLS1_AAD_PAD), 16u);
}

// A forged record: nothing of its payload reaches the caller, and the
// receiver takes the next good record.
TEST(GcmTls, FailedDecryptionZeroesThePayload) {
  Fetched cipher = fetch("AES-256-GCM");
  const Bytes key(32, 3);
  auto context = [&](int enc) {
    Ctx ctx = started(cipher.get(), key, {}, enc);
    Bytes fixed = kFixed;
    EXPECT_EQ(ctrl(ctx.get(), EVP_CTRL_AEAD_SET_IV_FIXED, fixed), 1);
    return ctx;
  };
  Ctx enc = context(1), dec = context(0);
  const Bytes payload = ctest::pattern(100, 77);
  for (int change = 0; change < 3; ++change) {
    Bytes record = sealed_record(enc.get(), 5, payload);
    const Bytes sent = record;
    uint64_t seq = 5;
    if (change == 0) record[record.size() - 1] ^= 1;  // the tag
    if (change == 1) record[40] ^= 0x20;              // the payload
    if (change == 2) seq = 6;                          // the header
    EXPECT_EQ(record_call(dec.get(), seq, record.size(), record), -1) << change;
    EXPECT_EQ(hex(Bytes(record.begin() + 8, record.end() - 16)), hex(Bytes(100, 0))) << change;
    EXPECT_EQ(hex(Bytes(record.begin(), record.begin() + 8)), hex(Bytes(sent.begin(), sent.begin() + 8)));
  }
  Bytes record = sealed_record(enc.get(), 9, payload);
  ASSERT_EQ(record_call(dec.get(), 9, record.size(), record), static_cast<int>(record.size()));
  EXPECT_EQ(hex(Bytes(record.begin() + 8, record.end() - 16)), hex(payload));
}

// A receiver may set the invocation field itself and then use the normal
// calls; a sender, a field longer than the IV or a context without a fixed
// part is refused.
TEST(GcmTls, ReceiverSetsTheInvocationField) {
  Fetched cipher = fetch("AES-128-GCM");
  Ctx enc = tls_context(cipher.get(), 1);
  const Bytes inv = next_invocation(enc.get());
  const Bytes msg = ctest::pattern(33, 4), aad = ctest::pattern(7, 8);
  Bytes ct(msg.size()), tag(16);
  ASSERT_TRUE(step(enc.get(), nullptr, aad));
  ASSERT_TRUE(step(enc.get(), ct.data(), msg));
  ASSERT_TRUE(finish(enc.get()));
  ASSERT_EQ(get_octets(enc.get(), KRVN_CIPHER_PARAM_AEAD_TAG, tag), 1);

  Ctx dec = tls_context(cipher.get(), 0);
  Bytes field = inv;
  ASSERT_EQ(ctrl(dec.get(), EVP_CTRL_GCM_SET_IV_INV, field), 1);
  Bytes pt(msg.size());
  ASSERT_TRUE(step(dec.get(), nullptr, aad));
  ASSERT_TRUE(step(dec.get(), pt.data(), ct));
  ASSERT_EQ(set_octets(dec.get(), KRVN_CIPHER_PARAM_AEAD_TAG, tag), 1);
  EXPECT_TRUE(finish(dec.get()));
  EXPECT_EQ(hex(pt), hex(msg));

  Bytes too_long(13, 1);
  EXPECT_EQ(ctrl(dec.get(), EVP_CTRL_GCM_SET_IV_INV, too_long), 0);
  EXPECT_EQ(ctrl(enc.get(), EVP_CTRL_GCM_SET_IV_INV, field), 0);
  Ctx plain = started(cipher.get(), kKey, {}, 0);
  EXPECT_EQ(ctrl(plain.get(), EVP_CTRL_GCM_SET_IV_INV, field), 0);
}

// A record is processed in place only.
TEST(GcmTls, RecordMustBeInPlace) {
  const KRVN_DISPATCH *t = pctest::table("AES-128-GCM");
  pctest::Cipher ci(t);
  ASSERT_EQ(ci.init(true, kKey, Bytes{}), 1);
  Bytes fixed = kFixed, aad = tls_header(0, 8 + 10);
  KRVN_PARAM p[] = {
      KRVN_PARAM_construct_octet_string(KRVN_CIPHER_PARAM_AEAD_TLS1_IV_FIXED, fixed.data(), fixed.size()),
      KRVN_PARAM_construct_octet_string(KRVN_CIPHER_PARAM_AEAD_TLS1_AAD, aad.data(), aad.size()),
      KRVN_PARAM_construct_end()};
  ASSERT_EQ(ci.set_params(p), 1);
  Bytes in(34), out(34);
  size_t outl = 99;
  EXPECT_EQ(ci.cipher(out.data(), &outl, out.size(), in.data(), in.size()), 0);
  EXPECT_EQ(outl, 0u);
}

}  // namespace
