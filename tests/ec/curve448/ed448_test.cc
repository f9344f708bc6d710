// Ed448 and Ed448ph against RFC 8032, and the signatures that must not
// verify: another variant or context, S out of range, a small-order R.
#include <gtest/gtest.h>

#include <cstring>

#include "curve448_support.h"
#include "include/internal/curve448.h"
#include "include/korvane/evp.h"

namespace {

using namespace c448test;

// Checks Ed448 signing, verification and seed conversion against records loaded from a vector
// file. Each record becomes a Case, signed_input turns its message into the bytes that are really
// signed, and the sign and verify wrappers take the message, context and variant separately, so a
// test can change one and leave the rest. The refusal tests mostly start from a valid signature,
// alter one thing and expect 0.
struct Case {
  Bytes secret, pub, message, context, signature;
  uint8_t prehash;
};

// Rereads the file on each call and keeps its order. Tests below pick records by index: [0] is
// verified as plain Ed448 on its raw message, and [1] must have a different key from [0].
std::vector<Case> rfc_cases() {
  std::vector<Case> out;
  for (auto &c : qtest::read_kat(QUORIX_VECTORS_DIR "/curve448/ed448.txt"))
    out.push_back({le_bytes(c["Secret"]), le_bytes(c["Public"]), le_bytes(c["Message"]), le_bytes(c["Context"]),
                   le_bytes(c["Signature"]), static_cast<uint8_t>(std::stoi(c["Prehash"]))});
  return out;
}

// The message as signed: Ed448ph takes 64 bytes of SHAKE256 of it.
Bytes signed_input(const Case &c) {
  if (!c.prehash) return c.message;
  Bytes h(ED448_PREHASH_LEN);
  EVP_MD *shake = EVP_MD_fetch(nullptr, "SHAKE256", nullptr);
  EVP_MD_CTX *ctx = EVP_MD_CTX_new();
  // EXPECT and not ASSERT: gtest's ASSERT macros return without a value, which does not compile in
  // a function returning Bytes.
  EXPECT_EQ(EVP_DigestInit_ex(ctx, shake, nullptr), 1);
  EXPECT_EQ(EVP_DigestUpdate(ctx, c.message.data(), c.message.size()), 1);
  EXPECT_EQ(EVP_DigestFinalXOF(ctx, h.data(), h.size()), 1);
  EVP_MD_CTX_free(ctx);
  EVP_MD_free(shake);
  return h;
}

// The seed comes from c but the public key is an argument, so a test can pair a seed with a
// foreign key. The context length is passed without a cast, so that 256 can be tried.
int sign(const Case &c, const Bytes &msg, uint8_t sig[114], const Bytes &pub, const Bytes &ctx, uint8_t ph) {
  return krvn_ed448_sign(nullptr, sig, msg.data(), msg.size(), pub.data(), c.secret.data(), ctx.data(), ctx.size(), ph,
                         nullptr);
}

int verify(const Case &c, const Bytes &msg, const uint8_t sig[114], const Bytes &ctx, uint8_t ph) {
  // The cast would turn a length of 256 into 0, so contexts given to this wrapper must stay within
  // 255 bytes.
  return krvn_ed448_verify(nullptr, msg.data(), msg.size(), sig, c.pub.data(), ctx.data(),
                           static_cast<uint8_t>(ctx.size()), ph, nullptr);
}

TEST(Ed448, Rfc8032VectorsSignVerifyAndPublicKeys) {
  for (auto &c : rfc_cases()) {
    uint8_t pub[57];
    ASSERT_EQ(krvn_ed448_public_from_private(nullptr, pub, c.secret.data(), nullptr), 1);
    EXPECT_EQ(qtest::hex(pub, 57), qtest::hex(c.pub.data(), 57));
    const Bytes msg = signed_input(c);
    uint8_t sig[114];
    ASSERT_EQ(sign(c, msg, sig, c.pub, c.context, c.prehash), 1);
    EXPECT_EQ(qtest::hex(sig, 114), qtest::hex(c.signature.data(), 114));
    EXPECT_EQ(verify(c, msg, c.signature.data(), c.context, c.prehash), 1);
    if (c.prehash) {
      uint8_t sig_ph[114];
      // The ph entry points take neither a message length nor a variant flag; msg is the 64-byte
      // hash from signed_input.
      ASSERT_EQ(ed448ph_sign(nullptr, sig_ph, msg.data(), c.pub.data(), c.secret.data(), c.context.data(),
                             c.context.size(), nullptr),
                1);
      EXPECT_EQ(qtest::hex(sig_ph, 114), qtest::hex(c.signature.data(), 114));
      EXPECT_EQ(ed448ph_verify(nullptr, msg.data(), sig_ph, c.pub.data(), c.context.data(),
                               static_cast<uint8_t>(c.context.size()), nullptr),
                1);
    }
  }
}

TEST(Ed448, SignaturesFailUnderOtherVariantsContextsAndMessages) {
  const Bytes other_ctx = {'b', 'a', 'r'};
  for (auto &c : rfc_cases()) {
    const Bytes msg = signed_input(c);
    const uint8_t *sig = c.signature.data();
    // The xor swaps 0 and 1, presenting each signature as the other variant over the same bytes.
    EXPECT_EQ(verify(c, msg, sig, c.context, c.prehash ^ 1), 0);
    EXPECT_EQ(verify(c, msg, sig, other_ctx, c.prehash), 0);
    // With an empty context the call below would repeat the valid case and verify.
    if (!c.context.empty()) {
      EXPECT_EQ(verify(c, msg, sig, {}, c.prehash), 0);
    }
    Bytes changed = msg;
    changed.push_back(0);
    EXPECT_EQ(verify(c, changed, sig, c.context, c.prehash), 0);
  }
}

// S = L, S + L, a nonzero last byte; R of small order.
TEST(Ed448, VerificationRefusesOutOfRangeSAndBadPoints) {
  const Case c = rfc_cases()[0];
  Bytes order = le_bytes(kOrderHex);
  // S fills 57 signature bytes, 57 to 113, while the order is written in 56, so a zero top byte is
  // added.
  order.push_back(0);
  auto with_s = [&](const Bytes &s) {
    Bytes sig = c.signature;
    for (size_t i = 0; i < 57; i++) sig.at(57 + i) = s.at(i);
    return sig;
  };
  // S + L: add L to the real S, byte by byte.
  Bytes s_plus_l(57);
  // S + L is congruent to S, so the curve equation alone would still hold and the range check has
  // to refuse it. A byte sum such as f3 + 20 = 113 stores 13 and carries 1. Both terms are below
  // 2^446, so nothing is carried out of the last byte.
  unsigned carry = 0;
  for (size_t i = 0; i < 57; i++) {
    carry += c.signature[57 + i] + order[i];
    s_plus_l[i] = static_cast<uint8_t>(carry);
    carry >>= 8;
  }
  Bytes last_byte = c.signature;
  last_byte[113] = 1;
  Bytes identity_r = c.signature;
  // Writes 01 followed by 56 zero bytes over R, which encodes y = 1, the identity.
  for (size_t i = 0; i < 57; i++) identity_r.at(i) = i == 0;
  const Bytes refused[] = {with_s(order), with_s(s_plus_l), last_byte, identity_r};
  for (auto &sig : refused) EXPECT_EQ(verify(c, c.message, sig.data(), c.context, 0), 0);
  // The untouched signature still verifies, so the refusals above come from the edits.
  EXPECT_EQ(verify(c, c.message, c.signature.data(), c.context, 0), 1);
  Case bad = c;
  bad.pub.assign(57, 0);
  bad.pub[0] = 1;
  EXPECT_EQ(verify(bad, c.message, c.signature.data(), c.context, 0), 0);
}

TEST(Ed448, ContextLengthsAndTheSignersPublicKey) {
  const Case c = rfc_cases()[1];
  uint8_t sig[114];
  // 255 is the longest context whose length fits in one byte; 256 is the first to be refused.
  const Bytes ctx255(255, 0x5a), ctx256(256, 0x5a);
  EXPECT_EQ(sign(c, c.message, sig, c.pub, ctx255, 0), 1);
  EXPECT_EQ(verify(c, c.message, sig, ctx255, 0), 1);
  std::memset(sig, 0x77, sizeof sig);
  EXPECT_EQ(sign(c, c.message, sig, c.pub, ctx256, 0), 0);
  // A public key that is not the seed's own is refused: signing under it
  // would give the secret scalar away.
  Bytes other = rfc_cases()[0].pub;
  EXPECT_EQ(sign(c, c.message, sig, other, {}, 0), 0);
  Bytes flipped = c.pub;
  flipped[10] ^= 1;
  EXPECT_EQ(sign(c, c.message, sig, flipped, {}, 0), 0);
}

TEST(Ed448, ConvertsASeedToAnX448Key) {
  const Case c = rfc_cases()[0];
  uint8_t x[56], want[56];
  ASSERT_EQ(ed448_convert_private_key_to_x448(nullptr, x, c.secret.data(), nullptr), 1);
  EVP_MD *shake = EVP_MD_fetch(nullptr, "SHAKE256", nullptr);
  EVP_MD_CTX *ctx = EVP_MD_CTX_new();
  ASSERT_EQ(EVP_DigestInit_ex(ctx, shake, nullptr), 1);
  ASSERT_EQ(EVP_DigestUpdate(ctx, c.secret.data(), 57), 1);
  Bytes full(114);
  ASSERT_EQ(EVP_DigestFinalXOF(ctx, full.data(), full.size()), 1);
  EVP_MD_CTX_free(ctx);
  EVP_MD_free(shake);
  // A shorter SHAKE256 output is a prefix of a longer one, so the first 56 of 114 bytes serve.
  // They are compared unclamped, so the conversion must return the raw hash bytes.
  std::memcpy(want, full.data(), 56);
  EXPECT_EQ(qtest::hex(x, 56), qtest::hex(want, 56));
}

}  // namespace
