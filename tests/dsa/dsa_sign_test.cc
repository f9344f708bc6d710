// Signing and verification: the RFC 6979 signatures exactly, through the
// signature object and through the DER path; what verification refuses
// (values out of range, a second encoding, unsupported q); the sizes; and
// the failures of signing.
#include <gtest/gtest.h>

#include <cstring>

#include "include/internal/dsa.h"
#include "include/korvane/bn.h"
#include "include/korvane/dsa.h"
#include "include/korvane/err.h"
#include "tests/support/err_records.h"
#include "dsa_support.h"

namespace {

using dsatest::bn;
using dsatest::Bytes;
using dsatest::der_of;
using dsatest::digest;
using dsatest::Dsa;
using dsatest::hex_of;
using dsatest::key_of;
using dsatest::rfc_key;
using dsatest::Sig;

TEST(DsaRfc6979, DeterministicSignaturesAreThePublishedOnes) {
  int checked = 0;
  for (const qtest::KatCase &c : dsatest::rfc6979_cases()) {
    if (c.has("P")) continue;
    SCOPED_TRACE(c.where());
    Dsa key = key_of(rfc_key(c["Key"]));
    const std::string md = c["Digest"];
    const Bytes h = digest(md.c_str(), c["Message"]);
    const int hlen = static_cast<int>(h.size());

    Sig sig(krvn_dsa_do_sign_int(h.data(), hlen, key.get(), KRVN_DSA_NONCE_RFC6979, md.c_str(),
                                 nullptr, nullptr));
    ASSERT_NE(sig, nullptr);
    const BIGNUM *r = nullptr, *s = nullptr;
    DSA_SIG_get0(sig.get(), &r, &s);
    EXPECT_EQ(hex_of(r), c["R"]);
    EXPECT_EQ(hex_of(s), c["S"]);
    EXPECT_EQ(DSA_do_verify(h.data(), hlen, sig.get(), key.get()), 1);

    // The DER path gives the same value and verifies against the public key alone.
    Bytes der(static_cast<size_t>(DSA_size(key.get())));
    unsigned int derlen = 0;
    ASSERT_EQ(krvn_dsa_sign_int(0, h.data(), hlen, der.data(), &derlen, key.get(),
                                KRVN_DSA_NONCE_RFC6979, md.c_str(), nullptr, nullptr),
              1);
    der.resize(derlen);
    EXPECT_EQ(der, der_of(r, s));
    Dsa pub = key_of(rfc_key(c["Key"]), false);
    EXPECT_EQ(DSA_verify(0, h.data(), hlen, der.data(), static_cast<int>(der.size()), pub.get()), 1);
    ++checked;
  }
  EXPECT_EQ(checked, 20);
}

// A flipped digest bit, a changed r or s and values at or beyond q all
// verify as 0, and only as 0: none of them is an error.
TEST(DsaVerify, WrongOrOutOfRangeValuesAreInvalidNotErrors) {
  Dsa key = key_of(rfc_key("A.2.1"));
  const Bytes h = digest("SHA256", "sample");
  Sig good(krvn_dsa_do_sign_int(h.data(), static_cast<int>(h.size()), key.get(),
                                KRVN_DSA_NONCE_RFC6979, "SHA256", nullptr, nullptr));
  ASSERT_NE(good, nullptr);
  const BIGNUM *q = DSA_get0_subprime(key.get());
  const std::string r = hex_of(good->r), s = hex_of(good->s), qhex = hex_of(q);
  struct Case {
    const char *what;
    std::string r, s;
    bool flip_digest;
  };
  const Case cases[] = {
      {"flipped digest", r, s, true}, {"r = q", qhex, s, false}, {"s = q", r, qhex, false},
      {"r = 0", "0", s, false},       {"s = 0", r, "0", false},  {"r negative", "-" + r, s, false},
      {"r + 1", "", s, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Bytes d = h;
    if (c.flip_digest) d[3] ^= 0x10;
    Sig sig(DSA_SIG_new());
    BIGNUM *rv = c.r.empty() ? BN_dup(good->r) : bn(c.r);
    if (c.r.empty()) BN_add_word(rv, 1);
    ASSERT_EQ(DSA_SIG_set0(sig.get(), rv, bn(c.s)), 1);
    ERR_clear_error();
    EXPECT_EQ(DSA_do_verify(d.data(), static_cast<int>(d.size()), sig.get(), key.get()), 0);
    EXPECT_EQ(ERR_peek_error(), 0u);
  }
}

// Only the one DER form of a signature is taken: trailing bytes, a
// needless leading zero, a longer length form and a truncation are errors.
TEST(DsaVerify, OnlyTheMinimalDerFormIsAccepted) {
  Dsa key = key_of(rfc_key("A.2.2"));
  const Bytes h = digest("SHA256", "test");
  Sig sig(krvn_dsa_do_sign_int(h.data(), static_cast<int>(h.size()), key.get(),
                               KRVN_DSA_NONCE_RFC6979, "SHA256", nullptr, nullptr));
  ASSERT_NE(sig, nullptr);
  const Bytes der = der_of(sig->r, sig->s);
  ASSERT_EQ(DSA_verify(0, h.data(), static_cast<int>(h.size()), der.data(),
                       static_cast<int>(der.size()), key.get()),
            1);

  Bytes trailing = der;
  trailing.push_back(0);
  // r of the A.2.2 "test"/SHA-256 signature has its top bit set, so its
  // INTEGER already starts with one zero; one more is not minimal.
  Bytes padded(der.begin(), der.begin() + 2);
  padded[1]++;
  padded.push_back(0x02);
  padded.push_back(static_cast<unsigned char>(der[3] + 1));
  padded.push_back(0);
  padded.insert(padded.end(), der.begin() + 4, der.end());
  Bytes long_length = {0x30, 0x81};
  long_length.insert(long_length.end(), der.begin() + 1, der.end());
  Bytes truncated(der.begin(), der.end() - 1);
  for (Bytes *bad : {&trailing, &padded, &long_length, &truncated}) {
    EXPECT_EQ(DSA_verify(0, h.data(), static_cast<int>(h.size()), bad->data(),
                         static_cast<int>(bad->size()), key.get()),
              -1)
        << bad->size();
  }
  EXPECT_EQ(DSA_verify(0, h.data(), static_cast<int>(h.size()), der.data(), 0, key.get()), -1);
}

// q of 192 bits is not a DSA size: -1 with "bad q value" whatever the
// signature; a key without its numbers cannot verify at all.
TEST(DsaVerify, RefusesKeysItCannotCheck) {
  const qtest::KatCase &k = rfc_key("A.2.1");
  Dsa q192(DSA_new());
  BIGNUM *q = BN_new();
  ASSERT_TRUE(BN_set_bit(q, 191) && BN_add_word(q, 0x35));
  ASSERT_EQ(DSA_set0_pqg(q192.get(), bn(k["P"]), q, bn(k["G"])), 1);
  ASSERT_EQ(DSA_set0_key(q192.get(), bn(k["Y"]), nullptr), 1);
  Sig sig(DSA_SIG_new());
  ASSERT_EQ(DSA_SIG_set0(sig.get(), bn("1234"), bn("5678")), 1);
  const Bytes h = digest("SHA1", "sample");
  ERR_clear_error();
  EXPECT_EQ(DSA_do_verify(h.data(), static_cast<int>(h.size()), sig.get(), q192.get()), -1);
  EXPECT_EQ(ERR_GET_REASON(ERR_peek_last_error()), DSA_R_BAD_Q_VALUE);

  Dsa empty(DSA_new());
  ERR_clear_error();
  EXPECT_EQ(DSA_do_verify(h.data(), static_cast<int>(h.size()), sig.get(), empty.get()), -1);
  EXPECT_EQ(qtest::take_last_reason(), DSA_R_MISSING_PARAMETERS);
  Dsa no_y(DSA_new());
  ASSERT_EQ(DSA_set0_pqg(no_y.get(), bn(k["P"]), bn(k["Q"]), bn(k["G"])), 1);
  EXPECT_EQ(DSA_do_verify(h.data(), static_cast<int>(h.size()), sig.get(), no_y.get()), -1);
  ERR_clear_error();
}

// A SEQUENCE of two INTEGERs as long as q: 48 bytes for a 160-bit q, 72
// for 256 bits (both need a leading zero); the NULL buffer asks for it.
TEST(DsaSize, IsTheDerLengthOfTwoNumbersAsLongAsQ) {
  Dsa small = key_of(rfc_key("A.2.1")), large = key_of(rfc_key("A.2.2"));
  EXPECT_EQ(DSA_size(small.get()), 48);
  EXPECT_EQ(DSA_size(large.get()), 72);
  unsigned int len = 0;
  const Bytes h = digest("SHA1", "sample");
  EXPECT_EQ(DSA_sign(0, h.data(), static_cast<int>(h.size()), nullptr, &len, small.get()), 1);
  EXPECT_EQ(len, 48u);
  Dsa none(DSA_new());
  EXPECT_EQ(DSA_size(none.get()), -1);
  EXPECT_EQ(DSA_bits(none.get()), -1);
  EXPECT_EQ(DSA_security_bits(none.get()), -1);
  EXPECT_EQ(DSA_bits(large.get()), 2048);
  EXPECT_EQ(DSA_security_bits(large.get()), 112);
  EXPECT_EQ(DSA_security_bits(small.get()), 80);
}

// Random nonces: every signature differs and verifies; the deterministic
// kind repeats. A digest longer than q counts only by its leftmost bytes.
TEST(DsaSign, NonceKindsAndLongDigests) {
  Dsa key = key_of(rfc_key("A.2.1"));
  const Bytes h = digest("SHA256", "sample");
  const int hlen = static_cast<int>(h.size());
  Bytes a(48), b(48);
  unsigned int alen = 0, blen = 0;
  ASSERT_EQ(DSA_sign(0, h.data(), hlen, a.data(), &alen, key.get()), 1);
  ASSERT_EQ(DSA_sign(0, h.data(), hlen, b.data(), &blen, key.get()), 1);
  a.resize(alen);
  b.resize(blen);
  EXPECT_NE(a, b);
  EXPECT_EQ(DSA_verify(0, h.data(), hlen, a.data(), static_cast<int>(alen), key.get()), 1);
  EXPECT_EQ(DSA_verify(0, h.data(), hlen, b.data(), static_cast<int>(blen), key.get()), 1);
  // Verified again over only the 20 bytes that matter.
  EXPECT_EQ(DSA_verify(0, h.data(), 20, a.data(), static_cast<int>(alen), key.get()), 1);

  Sig plain(DSA_do_sign(h.data(), hlen, key.get()));
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(DSA_do_verify(h.data(), hlen, plain.get(), key.get()), 1);

  Sig d1(krvn_dsa_do_sign_int(h.data(), hlen, key.get(), KRVN_DSA_NONCE_RFC6979, "SHA256", nullptr, nullptr));
  Sig d2(krvn_dsa_do_sign_int(h.data(), hlen, key.get(), KRVN_DSA_NONCE_RFC6979, "SHA256", nullptr, nullptr));
  ASSERT_NE(d1, nullptr);
  ASSERT_NE(d2, nullptr);
  EXPECT_EQ(BN_cmp(d1->r, d2->r), 0);
  EXPECT_EQ(BN_cmp(d1->s, d2->s), 0);
}

// DSA_sign_setup hands out k^-1 and r with r = (g^k mod p) mod q: checked
// here by signing with them by hand and verifying.
TEST(DsaSign, SetupGivesAnInverseNonceAndItsR) {
  Dsa key = key_of(rfc_key("A.2.1"));
  BIGNUM *kinv = nullptr, *r = nullptr;
  ASSERT_EQ(DSA_sign_setup(key.get(), nullptr, &kinv, &r), 1);
  const Bytes h = digest("SHA1", "test");
  BN_CTX *ctx = BN_CTX_new();
  BIGNUM *m = BN_bin2bn(h.data(), static_cast<int>(h.size()), nullptr);
  BIGNUM *s = BN_new();
  const BIGNUM *q = DSA_get0_subprime(key.get());
  ASSERT_TRUE(BN_mod_mul(s, DSA_get0_private_key(key.get()), r, q, ctx));
  ASSERT_TRUE(BN_mod_add(s, s, m, q, ctx));
  ASSERT_TRUE(BN_mod_mul(s, s, kinv, q, ctx));
  Sig sig(DSA_SIG_new());
  ASSERT_EQ(DSA_SIG_set0(sig.get(), r, s), 1);
  EXPECT_EQ(DSA_do_verify(h.data(), static_cast<int>(h.size()), sig.get(), key.get()), 1);
  BN_clear_free(kinv);
  BN_free(m);
  BN_CTX_free(ctx);
}

TEST(DsaSign, FailuresNameTheirCause) {
  const qtest::KatCase &k = rfc_key("A.2.1");
  const Bytes h = digest("SHA1", "sample");
  const int hlen = static_cast<int>(h.size());

  Dsa public_only = key_of(k, false);
  ERR_clear_error();
  EXPECT_EQ(DSA_do_sign(h.data(), hlen, public_only.get()), nullptr);
  EXPECT_EQ(qtest::take_last_reason(), DSA_R_MISSING_PRIVATE_KEY);

  Dsa empty(DSA_new());
  EXPECT_EQ(DSA_do_sign(h.data(), hlen, empty.get()), nullptr);
  EXPECT_EQ(qtest::take_last_reason(), DSA_R_MISSING_PARAMETERS);

  // A q below 128 bits is too small to sign with.
  Dsa q127(DSA_new());
  BIGNUM *q = BN_new();
  ASSERT_TRUE(BN_set_bit(q, 126) && BN_add_word(q, 1));
  ASSERT_EQ(DSA_set0_pqg(q127.get(), bn(k["P"]), q, bn(k["G"])), 1);
  ASSERT_EQ(DSA_set0_key(q127.get(), bn(k["Y"]), bn("1234")), 1);
  ERR_clear_error();
  EXPECT_EQ(DSA_do_sign(h.data(), hlen, q127.get()), nullptr);
  const std::vector<qtest::ErrRecord> errs = qtest::drain_errors();
  ASSERT_EQ(errs.size(), 1u);
  EXPECT_EQ(ERR_GET_REASON(errs[0].code), ERR_R_BN_LIB);
  EXPECT_EQ(errs[0].func, "krvn_dsa_do_sign_int") << "recorded against the signing entry";

  Dsa zero_g(DSA_new());
  ASSERT_EQ(DSA_set0_pqg(zero_g.get(), bn(k["P"]), bn(k["Q"]), bn("0")), 1);
  ASSERT_EQ(DSA_set0_key(zero_g.get(), bn(k["Y"]), bn(k["X"])), 1);
  BIGNUM *kinv = nullptr, *r = nullptr;
  EXPECT_EQ(DSA_sign_setup(zero_g.get(), nullptr, &kinv, &r), 0);
  EXPECT_EQ(qtest::take_last_reason(), DSA_R_INVALID_PARAMETERS);
  EXPECT_EQ(kinv, nullptr);
}

}  // namespace

namespace {

// The signature codec: measuring, writing into a caller's buffer (which
// advances), allocating, and decoding into a held signature or a new one.
TEST(DsaSigDer, EncodeAndDecodeForms) {
  Sig sig(DSA_SIG_new());
  EXPECT_EQ(i2d_DSA_SIG(sig.get(), nullptr), -1) << "no numbers yet";
  ASSERT_EQ(DSA_SIG_set0(sig.get(), bn("80"), bn("7F")), 1);
  dsatest::Bn one(bn("1"));
  EXPECT_EQ(DSA_SIG_set0(sig.get(), nullptr, one.get()), 0);
  const Bytes want = {0x30, 0x07, 0x02, 0x02, 0x00, 0x80, 0x02, 0x01, 0x7F};
  EXPECT_EQ(i2d_DSA_SIG(sig.get(), nullptr), 9);
  Bytes buf(12, 0xEE);
  unsigned char *p = buf.data();
  ASSERT_EQ(i2d_DSA_SIG(sig.get(), &p), 9);
  EXPECT_EQ(p, buf.data() + 9);
  EXPECT_EQ(Bytes(buf.begin(), buf.begin() + 9), want);
  EXPECT_EQ(buf[9], 0xEE);

  const unsigned char *in = want.data();
  DSA_SIG *held = DSA_SIG_new();
  DSA_SIG *slot = held;
  EXPECT_EQ(d2i_DSA_SIG(&slot, &in, static_cast<long>(want.size())), held);
  EXPECT_EQ(in, want.data() + want.size());
  EXPECT_EQ(BN_get_word(held->r), 0x80u);
  DSA_SIG *fresh = nullptr;
  in = want.data();
  ASSERT_NE(d2i_DSA_SIG(&fresh, &in, static_cast<long>(want.size())), nullptr);
  EXPECT_NE(fresh, nullptr);
  EXPECT_EQ(BN_get_word(fresh->s), 0x7Fu);
  in = want.data();
  EXPECT_EQ(d2i_DSA_SIG(nullptr, &in, -1), nullptr);
  EXPECT_EQ(d2i_DSA_SIG(nullptr, &in, 8), nullptr);
  EXPECT_EQ(in, want.data()) << "a failed decode consumes nothing";
  DSA_SIG_free(held);
  DSA_SIG_free(fresh);
}

}  // namespace
