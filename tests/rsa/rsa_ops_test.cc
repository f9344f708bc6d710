// The default method's raw operations on the fixture keys: private powers
// by CRT (balanced, unbalanced, three to five primes) and by d alone,
// blinded or not and from a second thread, the fault check, the public
// operation's limits, and the padding modes the method picks.
#include <gtest/gtest.h>

#include <cstring>
#include <thread>

#include "crypto/rsa/rsa_local.h"
#include "include/internal/rsa.h"
#include "include/korvane/bn.h"
#include "include/korvane/err.h"
#include "include/korvane/rsa.h"
#include "tests/support/err_records.h"
#include "rsa_support.h"

namespace {

using rsatest::block;
using rsatest::bn;
using rsatest::fixture;
using rsatest::Bytes;
using rsatest::Rsa;

// Runs the default method's four raw operations and compares them with known answers from the
// fixture keys, where Sig is Msg raised to d modulo N. The two helpers here do an unpadded power
// and return an empty buffer on any failure or short result, so a comparison with Bytes() is a
// check for refusal. Inputs and outputs are as wide as the modulus, and block() brings the
// fixture's hex to that width. Keys are built afresh inside a test because flags, caches, blinding
// and deliberate damage stay in the key object from one call to the next.
Bytes private_raw(RSA *r, const Bytes &in) {
  Bytes out(static_cast<size_t>(RSA_modulus_bytes(r)));
  const int n = RSA_encrypt_with_private_key(static_cast<int>(in.size()), in.data(), out.data(), r, RSA_NO_PADDING);
  return n == static_cast<int>(out.size()) ? out : Bytes();
}

Bytes public_raw(RSA *r, const Bytes &in) {
  Bytes out(static_cast<size_t>(RSA_modulus_bytes(r)));
  const int n = RSA_encrypt_with_public_key(static_cast<int>(in.size()), in.data(), out.data(), r, RSA_NO_PADDING);
  return n == static_cast<int>(out.size()) ? out : Bytes();
}

TEST(RsaDefaultMethod, PrivatePowersMatchTheFixtureByEveryPath) {
  for (const qtest::KatCase &k : rsatest::fixture_keys()) {
    SCOPED_TRACE(k.where() + " " + k["Name"]);
    for (bool crt : {true, false}) {
      for (bool blind : {true, false}) {
        // With crt false the key is built without its CRT values, which forces the plain power by
        // d. Both routes must give the same signature.
        Rsa r = rsatest::key_from(k, crt);
        if (!blind) RSA_set_flags(r.get(), RSA_FLAG_NO_BLINDING);
        const size_t num = static_cast<size_t>(RSA_modulus_bytes(r.get()));
        const Bytes msg = block(k["Msg"], num), sig = block(k["Sig"], num);
        // Twice: the second use reuses the caches and refreshes the blinding.
        EXPECT_EQ(private_raw(r.get(), msg), sig) << "crt " << crt << " blind " << blind;
        EXPECT_EQ(private_raw(r.get(), msg), sig) << "crt " << crt << " blind " << blind;
        // The public power turns msg into msg^e and the private one must bring msg back, which
        // tests decryption by the same path as the signature above.
        const Bytes ct = public_raw(r.get(), msg);
        Bytes plain(num);
        ASSERT_EQ(RSA_decrypt_with_private_key(static_cast<int>(num), ct.data(), plain.data(), r.get(),
                                               RSA_NO_PADDING),
                  static_cast<int>(num));
        EXPECT_EQ(plain, msg);
      }
    }
    Rsa r = rsatest::key_from(k);
    const size_t num = static_cast<size_t>(RSA_modulus_bytes(r.get()));
    // The reverse direction: Sig^e modulo N must be Msg, whichever way the private power was
    // computed.
    EXPECT_EQ(public_raw(r.get(), block(k["Sig"], num)), block(k["Msg"], num));
  }
}

// The thread that first uses the key owns its blinding, and other threads go through a second one,
// mt_blinding. The main thread therefore signs before the others start, so that neither of them
// can become the owner.
TEST(RsaDefaultMethod, OtherThreadsUseTheSharedBlinding) {
  const qtest::KatCase &k = fixture("two-prime 2048");
  Rsa r = rsatest::key_from(k);
  const size_t num = static_cast<size_t>(RSA_modulus_bytes(r.get()));
  const Bytes msg = block(k["Msg"], num), sig = block(k["Sig"], num);
  ASSERT_EQ(private_raw(r.get(), msg), sig);  // this thread owns the blinding
  // Each thread writes to its own slot, and the slots are read after both joins, so the threads
  // share nothing but the key.
  Bytes other[2];
  std::thread t1([&] { other[0] = private_raw(r.get(), msg); });
  std::thread t2([&] { other[1] = private_raw(r.get(), msg); });
  t1.join();
  t2.join();
  EXPECT_EQ(other[0], sig);
  EXPECT_EQ(other[1], sig);
  EXPECT_NE(r->mt_blinding, nullptr);
}

TEST(RsaDefaultMethod, FaultyCrtExponentIsCaughtAndRecomputedWithD) {
  for (const char *name : {"two-prime 2048", "unbalanced 1536", "three-prime 3072"}) {
    const qtest::KatCase &k = fixture(name);
    Rsa r = rsatest::key_from(k);
    // Adding 2 to d mod (p-1) multiplies the residue modulo p by m^2, so the combined CRT result
    // is wrong. The right signature can then come out only if the method notices the mismatch and
    // repeats the power with d.
    ASSERT_EQ(BN_add_word(r->dmp1, 2), 1);
    const size_t num = static_cast<size_t>(RSA_modulus_bytes(r.get()));
    EXPECT_EQ(private_raw(r.get(), block(k["Msg"], num)), block(k["Sig"], num)) << name;
  }
}

// More extra primes than a key may have fail the private power, whatever
// the version claims, instead of overrunning its residues.
TEST(RsaDefaultMethod, TooManyExtraPrimesAreRefused) {
  const qtest::KatCase &k = fixture("three-prime 3072");
  for (int version : {0, 1}) {
    Rsa r = rsatest::key_from(k);
    const RSA_PRIME_INFO *extra = sk_RSA_PRIME_INFO_value(r->prime_infos, 0);
    // p and q take two of the RSA_MAX_PRIME_NUM places, so a key may have RSA_MAX_PRIME_NUM - 2
    // extra primes. The loop runs once more at that count and stops with one too many.
    while (sk_RSA_PRIME_INFO_num(r->prime_infos) <= RSA_MAX_PRIME_NUM - 2) {
      RSA_PRIME_INFO *copy = krvn_rsa_multip_info_new();
      ASSERT_NE(copy, nullptr);
      BN_copy(copy->r, extra->r);
      BN_copy(copy->d, extra->d);
      BN_copy(copy->t, extra->t);
      sk_RSA_PRIME_INFO_push(r->prime_infos, copy);
    }
    // Version 0 claims a two-prime key and version 1 a multi-prime one. The length of the list has
    // to be judged in both cases, so neither may produce a result.
    r->version = version;
    const size_t num = static_cast<size_t>(RSA_modulus_bytes(r.get()));
    EXPECT_EQ(private_raw(r.get(), block(k["Msg"], num)), Bytes()) << version;
    ERR_clear_error();
  }
}

TEST(RsaDefaultMethod, PublicOperationRefusesHostileKeys) {
  struct Case {
    int bits;
    int ebits;
    int reason;  // 0: accepted
  };
  // A 65-bit exponent is too slow to allow above 3072 bits.
  for (const Case c : {Case{4096, 65, RSA_R_BAD_E_VALUE}, Case{3072, 65, 0}, Case{4096, 64, 0},
                       Case{16385, 17, RSA_R_MODULUS_TOO_LARGE}}) {
    Rsa r(RSA_new());
    BIGNUM *n = BN_new(), *e = BN_new();
    // Sets the top and the bottom bit, which gives an odd number of exactly the wanted length: 17
    // bits make 2^16 + 1 = 65537. These are not real keys, but the public operation checks sizes
    // and never needs the factors.
    ASSERT_EQ(BN_set_bit(n, c.bits - 1), 1);
    ASSERT_EQ(BN_set_bit(n, 0), 1);
    ASSERT_EQ(BN_set_bit(e, c.ebits - 1), 1);
    ASSERT_EQ(BN_set_bit(e, 0), 1);
    // n and e belong to the key from here on, so they are not freed below.
    ASSERT_EQ(RSA_set0_key(r.get(), n, e, nullptr), 1);
    Bytes in(static_cast<size_t>(RSA_modulus_bytes(r.get())), 0);
    // The last byte is the lowest one, so the input is the number 2, well below each modulus.
    in.back() = 2;
    ERR_clear_error();
    const Bytes out = public_raw(r.get(), in);
    if (c.reason == 0) {
      EXPECT_FALSE(out.empty()) << c.bits << "/" << c.ebits;
    } else {
      EXPECT_TRUE(out.empty()) << c.bits << "/" << c.ebits;
      EXPECT_EQ(qtest::take_last_reason(), c.reason) << c.bits << "/" << c.ebits;
    }
  }
  // Here e = 17 is larger than n = 15, which is refused although both numbers are tiny. The
  // modulus fits in one byte, hence the one-byte buffers.
  Rsa r(RSA_new());
  ASSERT_EQ(RSA_set0_key(r.get(), bn("0F"), bn("11"), nullptr), 1);
  unsigned char one = 1, out[1];
  EXPECT_EQ(RSA_encrypt_with_public_key(1, &one, out, r.get(), RSA_NO_PADDING), -1);
  EXPECT_EQ(qtest::take_last_reason(), RSA_R_BAD_E_VALUE);
}

TEST(RsaDefaultMethod, InputLengthsAndRangeAreChecked) {
  const qtest::KatCase &k = fixture("two-prime 2048");
  Rsa r = rsatest::key_from(k);
  const size_t num = static_cast<size_t>(RSA_modulus_bytes(r.get()));
  Bytes out(num + 1);
  // One byte longer than the modulus but worth just 5. It is refused for its length, before its
  // value could count.
  Bytes too_long(num + 1, 0);
  too_long.back() = 5;
  for (auto op : {RSA_decrypt_with_private_key, RSA_decrypt_with_public_key}) {
    ERR_clear_error();
    EXPECT_EQ(op(static_cast<int>(too_long.size()), too_long.data(), out.data(), r.get(), RSA_NO_PADDING), -1);
    EXPECT_EQ(qtest::take_last_reason(), RSA_R_DATA_GREATER_THAN_MOD_LEN);
  }
  EXPECT_EQ(RSA_decrypt_with_private_key(0, too_long.data(), out.data(), r.get(), RSA_NO_PADDING), -1);
  EXPECT_EQ(qtest::take_last_reason(), RSA_R_DATA_TOO_SMALL);

  // A short input is the number it spells, left-padded with zeros.
  const Bytes sig = block(k["Sig"], num);
  // Skips the leading zero bytes of the signature so that the input becomes shorter without
  // changing its value. If there are none, lead stays 0 and the call is made at full length. The
  // output is num bytes in either case.
  size_t lead = 0;
  while (sig[lead] == 0) ++lead;
  EXPECT_EQ(RSA_decrypt_with_public_key(static_cast<int>(num - lead), sig.data() + lead, out.data(), r.get(),
                                        RSA_NO_PADDING),
            static_cast<int>(num));
  EXPECT_EQ(Bytes(out.begin(), out.begin() + static_cast<long>(num)), block(k["Msg"], num));

  // n is the smallest number out of range, as inputs must lie in 0 to n - 1. It has the right
  // length, so the failure can come only from the comparison with the modulus.
  Bytes n_itself = block(k["N"], num);
  for (auto op : {RSA_decrypt_with_private_key, RSA_decrypt_with_public_key, RSA_encrypt_with_private_key,
                  RSA_encrypt_with_public_key}) {
    ERR_clear_error();
    EXPECT_EQ(op(static_cast<int>(num), n_itself.data(), out.data(), r.get(), RSA_NO_PADDING), -1);
    EXPECT_EQ(qtest::take_last_reason(), RSA_R_DATA_TOO_LARGE_FOR_MODULUS);
    // Mode 2 is no padding mode of any operation.
    EXPECT_EQ(op(static_cast<int>(num), sig.data(), out.data(), r.get(), 2), -1);
    EXPECT_EQ(qtest::take_last_reason(), RSA_R_UNKNOWN_PADDING_TYPE);
  }
}

// With plain PKCS #1 padding a malformed block does not fail. Decryption returns a made-up message
// derived from the key and the ciphertext, so that a caller cannot tell a bad block from a good
// one.
TEST(RsaDefaultMethod, BadPkcs1BlockGivesOneSyntheticMessageOrAnExplicitError) {
  const qtest::KatCase &k = fixture("two-prime 2048");
  Rsa r = rsatest::key_from(k);
  const size_t num = static_cast<size_t>(RSA_modulus_bytes(r.get()));
  // Msg^d is no type 2 block: the block under it is the random Msg.
  const Bytes bad = block(k["Sig"], num);
  Bytes first(num), second(num);
  ERR_clear_error();
  const int len1 = RSA_decrypt_with_private_key(static_cast<int>(num), bad.data(), first.data(), r.get(),
                                                RSA_PKCS1_PADDING);
  // An entry in the error queue would give away that the padding was bad, so the queue must be
  // empty after the made-up answer too.
  EXPECT_EQ(ERR_peek_error(), 0u);
  const int len2 = RSA_decrypt_with_private_key(static_cast<int>(num), bad.data(), second.data(), r.get(),
                                                RSA_PKCS1_PADDING);
  // Length 0 is a valid made-up message. Repeating the same ciphertext must give the same length
  // and bytes, since an answer that changed would reveal the rejection.
  ASSERT_GE(len1, 0);
  EXPECT_EQ(len1, len2);
  EXPECT_EQ(Bytes(first.begin(), first.begin() + len1), Bytes(second.begin(), second.begin() + len2));

  // This mode opts out of the made-up message and reports the failure to the caller.
  EXPECT_EQ(RSA_decrypt_with_private_key(static_cast<int>(num), bad.data(), first.data(), r.get(),
                                         RSA_PKCS1_NO_IMPLICIT_REJECT_PADDING),
            -1);
  EXPECT_EQ(qtest::take_last_reason(), RSA_R_PADDING_CHECK_FAILED);
  // A key whose private half lives elsewhere has no d to derive from.
  RSA_set_flags(r.get(), RSA_FLAG_EXT_PKEY);
  EXPECT_EQ(RSA_decrypt_with_private_key(static_cast<int>(num), bad.data(), first.data(), r.get(),
                                         RSA_PKCS1_PADDING),
            -1);
  EXPECT_EQ(qtest::take_last_reason(), RSA_R_PADDING_CHECK_FAILED);
}

TEST(RsaDefaultMethod, PaddedRoundTripsLeaveNoError) {
  Rsa r = rsatest::key_from(fixture("three-prime 3072"));
  const size_t num = static_cast<size_t>(RSA_modulus_bytes(r.get()));
  const Bytes msg = qtest::unhex("00112233445566778899aabbccddeeff");
  for (int mode : {RSA_PKCS1_PADDING, RSA_PKCS1_OAEP_PADDING}) {
    Bytes ct(num), pt(num);
    ERR_clear_error();
    ASSERT_EQ(RSA_encrypt_with_public_key(static_cast<int>(msg.size()), msg.data(), ct.data(), r.get(), mode),
              static_cast<int>(num));
    const int len = RSA_decrypt_with_private_key(static_cast<int>(num), ct.data(), pt.data(), r.get(), mode);
    ASSERT_EQ(len, static_cast<int>(msg.size())) << mode << " " << ERR_peek_last_error();
    EXPECT_EQ(Bytes(pt.begin(), pt.begin() + len), msg);
    // A good block must leave the queue empty as well, including errors raised and dropped along
    // the way.
    EXPECT_EQ(ERR_peek_error(), 0u) << mode;
  }
  // X9.31 signatures come out as min(s, n - s) and verify in either form.
  const Bytes digest = qtest::unhex("0123456789abcdef0123456789abcdef0123456733");
  Bytes sig(num), back(num);
  ASSERT_EQ(RSA_encrypt_with_private_key(static_cast<int>(digest.size()), digest.data(), sig.data(), r.get(),
                                         RSA_X931_PADDING),
            static_cast<int>(num));
  BIGNUM *s = BN_bin2bn(sig.data(), static_cast<int>(num), nullptr), *ns = BN_new();
  // n is odd, so s and n - s can never be equal and the strict comparison always has an answer.
  ASSERT_EQ(BN_sub(ns, r->n, s), 1);
  EXPECT_LT(BN_cmp(s, ns), 0);
  for (const BIGNUM *form : {static_cast<const BIGNUM *>(s), static_cast<const BIGNUM *>(ns)}) {
    Bytes in(num);
    // Pads on the left to the full width, since either form may need fewer bytes than the modulus.
    ASSERT_EQ(BN_bn2binpad(form, in.data(), static_cast<int>(num)), static_cast<int>(num));
    const int len = RSA_decrypt_with_public_key(static_cast<int>(num), in.data(), back.data(), r.get(),
                                                RSA_X931_PADDING);
    ASSERT_EQ(len, static_cast<int>(digest.size()));
    EXPECT_EQ(Bytes(back.begin(), back.begin() + len), digest);
  }
  BN_free(s);
  BN_free(ns);
}

}  // namespace
