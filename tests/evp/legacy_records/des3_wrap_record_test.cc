// The triple-DES key-wrap record: the custom-cipher results, round trips
// in place and between buffers, tampering, and the envelope's final call.
#include <gtest/gtest.h>

#include "des_records.h"

namespace {

using namespace desrec;

// Drives the wrap record directly through Wrap, a context keyed with kKek, and once through the
// public init, update and final calls. A successful cipher call returns a byte count, not 1:
// wrapping turns the 24-byte kKey into 40 bytes, and unwrapping gives 24 back. The round-trip and
// tampering tests give each unwrap a context of its own, so no result leans on an earlier call.
const Bytes kKek = unhex("255e0d1c07b646dfb3134cc843ba8aa71f025b7c0838251f");
const Bytes kKey = unhex("2923bf85e06dd6ae529149f1f1bae9eab3a7da3d860d3e98");

struct Wrap : LegacyCtx {
  // No IV is passed: the record's IV length is 0, and wrapping makes up its own.
  explicit Wrap(bool enc) : LegacyCtx(EVP_des_ede3_wrap(), enc ? 1 : 0) { EXPECT_EQ(init(kKek, Bytes{}), 1); }
};

Bytes wrap(const Bytes &key) {
  Wrap w(true);
  // The 16 extra bytes hold the 8-byte IV and the 8-byte checksum.
  Bytes out(key.size() + 16);
  EXPECT_EQ(w.cipher(out.data(), key.data(), key.size()), static_cast<int>(key.size() + 16));
  return out;
}

TEST(Des3WrapRecord, RoundTripsAndFreshIvs) {
  const Bytes w1 = wrap(kKey), w2 = wrap(kKey);
  EXPECT_NE(hex(w1), hex(w2));
  for (const Bytes &w : {w1, w2}) {
    Wrap u(false);
    Bytes out(24);
    ASSERT_EQ(u.cipher(out.data(), w.data(), w.size()), 24);
    EXPECT_EQ(hex(out), hex(kKey));
    Wrap v(false);
    Bytes buf = w;
    ASSERT_EQ(v.cipher(buf.data(), buf.data(), buf.size()), 24);
    EXPECT_EQ(hex(Bytes(buf.begin(), buf.begin() + 24)), hex(kKey));
  }
  Wrap w(true);
  Bytes buf = kKey;
  // Wrapping in place grows the data from 24 to 40 bytes, so the buffer must have that room before
  // the call.
  buf.resize(40);
  ASSERT_EQ(w.cipher(buf.data(), buf.data(), 24), 40);
  Wrap u(false);
  Bytes out(24);
  ASSERT_EQ(u.cipher(out.data(), buf.data(), 40), 24);
  EXPECT_EQ(hex(out), hex(kKey));
}

TEST(Des3WrapRecord, TamperingFailsAndWipes) {
  const Bytes w = wrap(kKey);
  for (size_t i = 0; i < w.size(); i += 5) {
    Bytes bad = w;
    bad[i] ^= 0x80;
    Wrap u(false);
    // The 0x5a fill makes the zeros expected below proof of a wipe, not of an untouched buffer.
    Bytes out(24, 0x5a);
    EXPECT_EQ(u.cipher(out.data(), bad.data(), bad.size()), -1) << i;
    EXPECT_EQ(hex(out), hex(Bytes(24, 0))) << i;
  }
}

TEST(Des3WrapRecord, LengthsAndTheFinalCall) {
  Wrap w(true), u(false);
  const Bytes w40 = wrap(kKey);
  // A null output only asks for the size.
  EXPECT_EQ(w.cipher(nullptr, kKey.data(), 24), 40);
  EXPECT_EQ(u.cipher(nullptr, w40.data(), 40), 24);
  Bytes out(64, 0x11);
  // 23 and 39 are not multiples of 8, and 16 would leave no key bytes after IV and checksum.
  EXPECT_EQ(w.cipher(out.data(), kKey.data(), 23), -1);
  EXPECT_EQ(u.cipher(out.data(), w40.data(), 16), -1);
  EXPECT_EQ(u.cipher(out.data(), w40.data(), 39), -1);
  // The envelope's final passes no input: nothing is written.
  EXPECT_EQ(w.cipher(out.data(), nullptr, 0), 0);
  EXPECT_EQ(u.cipher(out.data(), nullptr, 0), 0);
  EXPECT_EQ(hex(out), hex(Bytes(64, 0x11)));
  // Partly overlapping buffers are refused.
  Bytes buf(64);
  ERR_clear_error();
  // This refusal returns 0, unlike the -1 for bad lengths.
  EXPECT_EQ(w.cipher(buf.data() + 4, buf.data(), 24), 0);
  EXPECT_EQ(ERR_GET_REASON(ERR_peek_last_error()), EVP_R_PARTIALLY_OVERLAPPING_BUFFERS);
  ERR_clear_error();
}

// Through the envelope's update and final, on the legacy path.
TEST(Des3WrapRecord, ThroughTheEnvelope) {
  aesrec::Ctx ctx(EVP_CIPHER_CTX_new());
  // Wrap mode has to be allowed on the context before init.
  EVP_CIPHER_CTX_set_flags(ctx.get(), EVP_CIPHER_CTX_FLAG_WRAP_ALLOW);
  ASSERT_EQ(EVP_EncryptInit_ex(ctx.get(), EVP_des_ede3_wrap(), nullptr, kKek.data(), nullptr), 1);
  Bytes out(40 + 8);
  int n = 0, f = -1;
  ASSERT_EQ(EVP_EncryptUpdate(ctx.get(), out.data(), &n, kKey.data(), 24), 1);
  EXPECT_EQ(n, 40);
  ASSERT_EQ(EVP_EncryptFinal_ex(ctx.get(), out.data() + n, &f), 1);
  EXPECT_EQ(f, 0);
  ASSERT_EQ(EVP_DecryptInit_ex(ctx.get(), EVP_des_ede3_wrap(), nullptr, kKek.data(), nullptr), 1);
  Bytes back(40 + 8);
  ASSERT_EQ(EVP_DecryptUpdate(ctx.get(), back.data(), &n, out.data(), 40), 1);
  EXPECT_EQ(n, 24);
  EXPECT_EQ(hex(Bytes(back.begin(), back.begin() + 24)), hex(kKey));
  ASSERT_EQ(EVP_DecryptFinal_ex(ctx.get(), back.data() + n, &f), 1);
  EXPECT_EQ(f, 0);
}

}  // namespace
