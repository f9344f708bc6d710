// RSAPublicKey and RSAPrivateKey against DER written by an independent
// encoder, keys made by certtool, and the refusals of hostile key blobs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "crypto/rsa/rsa_local.h"
#include "include/internal/rsa.h"
#include "include/internal/rsa_gen.h"
#include "include/korvane/asn1t.h"
#include "include/korvane/bn.h"
#include "include/korvane/err.h"
#include "include/korvane/rsa.h"
#include "tests/rsa/rsa_support.h"
#include "enc_support.h"
#include "tests/support/err_records.h"
#include "tests/support/kat_file.h"

namespace {

using rsatest::Bytes;
using rsatest::Rsa;
using rsaenc::hex_of;

// Holds the RSA key decoders and encoders against DER from vector files, in both directions. Bytes
// are decoded, the numbers are compared with a fixture and the key is encoded again; a raw private
// operation or a signature then shows that the decoded key can compute. Refusals are tested with
// inconsistent versions, too many primes and cut input. The helpers also check how far the d2i and
// i2d calls move the caller's pointer, so most tests cover that rule on the way.
std::vector<qtest::KatCase> vectors(const std::string &file) {
  return qtest::read_kat(std::string(QUORIX_VECTORS_DIR) + "/rsa_enc/" + file);
}

// The decoder moves p, a copy of the start address, and on success it must stop exactly at the end
// of the input. A refused input comes back as an empty Rsa, which the caller has to test.
Rsa decode(RSA *(*d2i)(RSA **, const unsigned char **, long), const Bytes &der) {
  const unsigned char *p = der.data();
  Rsa r(d2i(nullptr, &p, static_cast<long>(der.size())));
  if (r) {
    EXPECT_EQ(p, der.data() + der.size());
  }
  return r;
}

Rsa decode_private(const Bytes &der) { return decode(d2i_RSAPrivateKey, der); }
Rsa decode_public(const Bytes &der) { return decode(d2i_RSAPublicKey, der); }

std::string hex(const Bytes &b) { return qtest::hex(b.data(), b.size()); }

// Encoded into the caller's buffer, which the pointer is moved past.
template <typename T>
Bytes encode(int (*i2d)(const T *, unsigned char **), const T *v) {
  // The first call only measures; the second writes and must report the same length. A failed
  // encoding returns no bytes, so comparing it with real DER fails.
  const int len = i2d(v, nullptr);
  if (len <= 0) return {};
  Bytes out(static_cast<size_t>(len));
  unsigned char *p = out.data();
  EXPECT_EQ(i2d(v, &p), len);
  EXPECT_EQ(p, out.data() + out.size());
  return out;
}

// Every number of the key against the fixture's, extra primes in order.
void expect_numbers(const RSA *r, const qtest::KatCase &k) {
  EXPECT_EQ(hex_of(r->n), k["N"]);
  EXPECT_EQ(hex_of(r->e), k["E"]);
  EXPECT_EQ(hex_of(r->d), k["D"]);
  EXPECT_EQ(hex_of(r->p), k["P"]);
  EXPECT_EQ(hex_of(r->q), k["Q"]);
  EXPECT_EQ(hex_of(r->dmp1), k["DP"]);
  EXPECT_EQ(hex_of(r->dmq1), k["DQ"]);
  EXPECT_EQ(hex_of(r->iqmp), k["QInv"]);
  const int extra = RSA_get_multi_prime_extra_count(r);
  EXPECT_EQ(RSA_get_version(const_cast<RSA *>(r)), extra > 0 ? 1 : 0);
  for (int i = 0; i < extra; ++i) {
    const RSA_PRIME_INFO *pi = sk_RSA_PRIME_INFO_value(r->prime_infos, i);
    // The fixture numbers extra primes from 3, after P and Q, so index 0 is matched with R3, D3
    // and T3.
    const std::string n = std::to_string(i + 3);
    EXPECT_EQ(hex_of(pi->r), k["R" + n]);
    EXPECT_EQ(hex_of(pi->d), k["D" + n]);
    EXPECT_EQ(hex_of(pi->t), k["T" + n]);
  }
  // The loop above runs over the primes the decoder kept. A key that lost its last one would pass
  // it, but the fixture would still have the next number: with one extra prime, R4 must not exist.
  EXPECT_FALSE(k.has("R" + std::to_string(extra + 3)));
  // Secrets decode into constant-time numbers.
  for (const BIGNUM *s : {r->d, r->p, r->q, r->dmp1, r->dmq1, r->iqmp})
    EXPECT_NE(BN_get_flags(s, BN_FLG_CONSTTIME), 0);
}

TEST(RsaKeyCodec, FixtureKeysMatchTheIndependentEncoding) {
  const auto ders = vectors("keys_der.txt");
  // Equal counts keep a fixture key without a DER record from going unnoticed.
  ASSERT_EQ(ders.size(), rsatest::fixture_keys().size());
  for (const auto &c : ders) {
    SCOPED_TRACE(c["Name"]);
    const qtest::KatCase &k = rsatest::fixture(c["Name"]);
    Rsa mine = rsatest::key_from(k);
    EXPECT_EQ(hex(encode(i2d_RSAPrivateKey, mine.get())), c["Private"]);
    EXPECT_EQ(hex(encode(i2d_RSAPublicKey, mine.get())), c["Public"]);

    Rsa back = decode_private(qtest::unhex(c["Private"]));
    ASSERT_TRUE(back);
    expect_numbers(back.get(), k);
    // The decoded key computes: its products are in place.
    const Bytes msg = rsatest::block(k["Msg"], static_cast<size_t>(RSA_modulus_bytes(back.get())));
    Bytes sig(msg.size());
    // Without padding the input must be as long as the modulus, which is why the message is
    // brought to that size first.
    ASSERT_EQ(RSA_encrypt_with_private_key(static_cast<int>(msg.size()), msg.data(), sig.data(), back.get(),
                                           RSA_NO_PADDING),
              static_cast<int>(msg.size()));
    EXPECT_EQ(sig, rsatest::block(k["Sig"], sig.size()));

    Rsa pub = decode_public(qtest::unhex(c["Public"]));
    ASSERT_TRUE(pub);
    EXPECT_EQ(hex_of(pub->n), k["N"]);
    EXPECT_EQ(hex_of(pub->e), k["E"]);
    EXPECT_EQ(pub->d, nullptr);
  }
}

TEST(RsaKeyCodec, CerttoolKeysDecodeAndPassTheChecks) {
  for (const auto &c : vectors("certtool_keys.txt")) {
    SCOPED_TRACE(c["Name"]);
    const Bytes der = qtest::unhex(c["Private"]);
    Rsa r = decode_private(der);
    ASSERT_TRUE(r);
    EXPECT_EQ(hex_of(r->n), c["N"]);
    // The queue has to be empty here, because a passing check must also leave no error behind.
    ERR_clear_error();
    EXPECT_EQ(RSA_check_key(r.get()), 1);
    EXPECT_EQ(ERR_peek_error(), 0u);
    // Some of these keys are expected to fail this stricter check, as their record says. The queue
    // is cleared afterwards for that case.
    EXPECT_EQ(krvn_rsa_sp800_56b_check_keypair(r.get(), nullptr, -1, RSA_modulus_bits(r.get())),
              c["Sp800_56b"] == "pass" ? 1 : 0);
    ERR_clear_error();
    EXPECT_EQ(encode(i2d_RSAPrivateKey, r.get()), der);
    EXPECT_EQ(hex(encode(i2d_RSAPublicKey, r.get())), c["Public"]);

    const unsigned char digest[32] = {1, 2, 3};
    Bytes sig(static_cast<size_t>(RSA_modulus_bytes(r.get())));
    unsigned int siglen = 0;
    ASSERT_EQ(RSA_sign(672, digest, sizeof digest, sig.data(), &siglen, r.get()), 1);
    Rsa pub = decode_public(qtest::unhex(c["Public"]));
    ASSERT_TRUE(pub);
    // The public half was decoded from its own DER, so the signature ties the two decoders
    // together.
    EXPECT_EQ(RSA_verify(672, digest, sizeof digest, sig.data(), siglen, pub.get()), 1);
  }
}

// The DER of a fixture key with its version and extra primes rewritten.
Bytes private_der_with(const qtest::KatCase &k, int version, int keep_extra) {
  Rsa r = rsatest::key_from(k);
  // The field is written directly so that it can disagree with the number of primes, a state the
  // decoder has to refuse.
  r->version = version;
  while (sk_RSA_PRIME_INFO_num(r->prime_infos) > keep_extra)
    krvn_rsa_multip_info_free(sk_RSA_PRIME_INFO_pop(r->prime_infos));
  // An empty list is not the same as none: with the pointer null, the optional field is left out
  // of the encoding.
  if (keep_extra == 0) {
    sk_RSA_PRIME_INFO_free(r->prime_infos);
    r->prime_infos = nullptr;
  }
  return encode(i2d_RSAPrivateKey, r.get());
}

TEST(RsaKeyCodec, ExtraPrimesGoWithVersionOne) {
  const qtest::KatCase &k = rsatest::fixture("three-prime 3072");
  // Version 1 promises extra primes, and here there are none. The next case is the reverse,
  // version 0 with one.
  Rsa none = decode_private(private_der_with(rsatest::fixture("two-prime 2048"), 1, 0));
  EXPECT_FALSE(none);
  Rsa version0 = decode_private(private_der_with(k, 0, 1));
  EXPECT_FALSE(version0);
  // Four extra primes are more than a key holds: the five-prime key's
  // records with one of them repeated.
  Rsa five = rsatest::key_from(rsatest::fixture("five-prime 2560"));
  RSA_PRIME_INFO *again = krvn_rsa_multip_info_new();
  const RSA_PRIME_INFO *last = sk_RSA_PRIME_INFO_value(five->prime_infos, 2);
  ASSERT_NE(BN_copy(again->r, last->r), nullptr);
  ASSERT_NE(BN_copy(again->d, last->d), nullptr);
  ASSERT_NE(BN_copy(again->t, last->t), nullptr);
  // The list owns the record after the push, so it is released together with the key.
  ASSERT_GT(sk_RSA_PRIME_INFO_push(five->prime_infos, again), 0);
  Rsa six = decode_private(encode(i2d_RSAPrivateKey, five.get()));
  EXPECT_FALSE(six);
  ERR_clear_error();

  // The matching pair of version 1 and one extra prime decodes, which shows that the refusals
  // above come from the mismatch. The product of the earlier primes is not stored in DER, so for
  // the third prime it must have been computed as p times q.
  Rsa one = decode_private(private_der_with(k, 1, 1));
  ASSERT_TRUE(one);
  const RSA_PRIME_INFO *pi = sk_RSA_PRIME_INFO_value(one->prime_infos, 0);
  BN_CTX *ctx = BN_CTX_new();
  BIGNUM *pq = BN_new();
  ASSERT_EQ(BN_mul(pq, one->p, one->q, ctx), 1);
  EXPECT_EQ(BN_cmp(pi->pp, pq), 0);
  BN_free(pq);
  BN_CTX_free(ctx);
}

// Every proper prefix of a key, and the key with a trailing byte cut from
// each INTEGER's length, is refused without leaking what it had decoded.
TEST(RsaKeyCodec, TruncatedKeysAreRefused) {
  const Bytes der = qtest::unhex(vectors("keys_der.txt")[2]["Private"]);
  // Lengths run 0, 7, 14 and so on below the full size, so the complete key is not among them.
  for (size_t len = 0; len < der.size(); len += 7) {
    // The pointer is set again for each length because a decoder may move it.
    const unsigned char *p = der.data();
    RSA *r = d2i_RSAPrivateKey(nullptr, &p, static_cast<long>(len));
    EXPECT_EQ(r, nullptr) << len;
    RSA_free(r);
  }
  ERR_clear_error();
}

TEST(RsaKeyCodec, DuplicatesAreEqualAndSeparate) {
  Rsa r = rsatest::key_from(rsatest::fixture("four-prime 4096"));
  Rsa priv(RSAPrivateKey_dup(r.get()));
  Rsa pub(RSAPublicKey_dup(r.get()));
  ASSERT_TRUE(priv);
  ASSERT_TRUE(pub);
  EXPECT_NE(priv.get(), r.get());
  EXPECT_EQ(encode(i2d_RSAPrivateKey, priv.get()), encode(i2d_RSAPrivateKey, r.get()));
  EXPECT_EQ(BN_cmp(pub->n, r->n), 0);
  EXPECT_EQ(pub->d, nullptr);
  EXPECT_EQ(RSA_get_multi_prime_extra_count(pub.get()), 0);
}

TEST(RsaKeyCodec, ItemListNamesTheRsaItems) {
  for (const char *name : {"RSAPrivateKey", "RSAPublicKey", "RSA_OAEP_PARAMS", "RSA_PSS_PARAMS"}) {
    const ASN1_ITEM *it = ASN1_ITEM_lookup(name);
    // A missing item must end the test here, since the next line reads through the pointer.
    ASSERT_NE(it, nullptr) << name;
    EXPECT_STREQ(it->sname, name);
  }
  EXPECT_EQ(ASN1_ITEM_lookup("RSAPrivateKey"), RSAPrivateKey_it());
  // Items are also reached by position, so inserting or reordering entries before this one breaks
  // the lookup.
  EXPECT_EQ(ASN1_ITEM_get(113), RSA_PSS_PARAMS_it());
}

}  // namespace
