// Keys generated here sign PKCS #1 v1.5 SHA-256 in Nettle and verify here,
// and the reverse, from both generators.
#include <gtest/gtest.h>

#include <gmp.h>
#include <nettle/rsa.h>

#include <string>
#include <vector>

#include "crypto/rsa/rsa_local.h"
#include "include/internal/rsa.h"
#include "include/korvane/bn.h"
#include "include/korvane/rsa.h"
#include "tests/rsa/rsa_support.h"

namespace {

// Each generated key is copied number by number into Nettle's structures, so both libraries hold
// the same key. One digest is then signed here and verified by Nettle, signed by Nettle and
// verified here, with s carrying each signature in turn.
constexpr int kNidSha256 = 672;

void set_mpz(mpz_t z, const BIGNUM *a) { ASSERT_EQ(mpz_set_str(z, rsatest::hex_of(a).c_str(), 16), 0); }

TEST(RsaGenerateNettle, GeneratedKeysSignBothWays) {
  struct Case {
    int bits;
    BN_ULONG e;
  } const cases[] = {{2048, 65537}, {1024, 3}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.bits);
    rsatest::Rsa r(RSA_new());
    BIGNUM *e = BN_new();
    BN_set_word(e, c.e);
    ASSERT_EQ(rsa_multiprime_keygen(r.get(), c.bits, 2, e, nullptr), 1);
    BN_free(e);

    rsa_public_key pub;
    rsa_private_key priv;
    rsa_public_key_init(&pub);
    rsa_private_key_init(&priv);
    set_mpz(pub.n, r->n);
    set_mpz(pub.e, r->e);
    set_mpz(priv.d, r->d);
    set_mpz(priv.p, r->p);
    set_mpz(priv.q, r->q);
    set_mpz(priv.a, r->dmp1);
    set_mpz(priv.b, r->dmq1);
    set_mpz(priv.c, r->iqmp);
    // Preparing comes after the numbers are set: it derives size from them, and pub.size gives the
    // length of the signature buffers below.
    ASSERT_EQ(rsa_public_key_prepare(&pub), 1);
    ASSERT_EQ(rsa_private_key_prepare(&priv), 1);

    std::vector<unsigned char> digest(32);
    // The sum is cut to one byte: with 2048 bits the bytes run 0, 29, 58, and the tenth, 261,
    // wraps to 5.
    for (size_t i = 0; i < digest.size(); ++i) digest[i] = static_cast<unsigned char>(i * 29 + c.bits);
    std::vector<unsigned char> sig(pub.size);
    unsigned int len = 0;
    ASSERT_EQ(RSA_sign(kNidSha256, digest.data(), 32, sig.data(), &len, r.get()), 1);
    mpz_t s;
    mpz_init(s);
    mpz_import(s, len, 1, 1, 0, 0, sig.data());
    EXPECT_EQ(rsa_sha256_verify_digest(&pub, digest.data(), s), 1);

    ASSERT_EQ(rsa_sha256_sign_digest(&priv, digest.data(), s), 1);
    std::vector<unsigned char> theirs(pub.size, 0);
    size_t count = 0;
    std::vector<unsigned char> tmp(pub.size + 1);
    mpz_export(tmp.data(), &count, 1, 1, 0, 0, s);
    // mpz_export drops leading zero bytes, but RSA_verify wants the full modulus length. A
    // 255-byte result for a 256-byte modulus therefore goes to the end, leaving theirs[0] zero.
    std::copy(tmp.begin(), tmp.begin() + static_cast<long>(count), theirs.end() - static_cast<long>(count));
    EXPECT_EQ(RSA_verify(kNidSha256, digest.data(), 32, theirs.data(), static_cast<unsigned>(theirs.size()), r.get()),
              1);
    mpz_clear(s);
    rsa_public_key_clear(&pub);
    rsa_private_key_clear(&priv);
  }
}

}  // namespace
