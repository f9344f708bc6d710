// RSA signatures of the default provider against Nettle's, both ways: PKCS
// #1 v1.5 signatures are the same bytes on both sides, and PSS signatures
// made by either side verify on the other, over random messages and the
// SHA-2 digests Nettle signs with.
#include <gmp.h>
#include <nettle/rsa.h>
#include <nettle/sha2.h>

#include <random>

#include "tests/providers/signature/rsa/rsa_sig_support.h"
#include "tests/support/nettle_rsa_key.h"

namespace {

using rsasig::Bytes;
using rsasig::Pkey;

using NettleKey = qtest::NettleRsaKey;

// Nettle hands ctx back as it was given to the signing call, so it must be a std::mt19937. With a
// fixed seed the salts, messages and blinding repeat from run to run.
void random_func(void *ctx, size_t len, uint8_t *out) {
  auto *rng = static_cast<std::mt19937 *>(ctx);
  for (size_t i = 0; i < len; ++i) out[i] = static_cast<uint8_t>((*rng)());
}

Bytes random_bytes(std::mt19937 &rng, size_t n) {
  Bytes b(n);
  random_func(&rng, n, b.data());
  return b;
}

// A signature has the full length of the modulus, but an integer drops its leading zeros, so they
// are put back here. The value 0x0102 with len 4 needs 2 bytes, is written at offset 2, and gives
// 00 00 01 02. A value too large for len leaves the buffer all zero.
Bytes of_mpz(const mpz_t m, size_t len) {
  Bytes out(len, 0);
  size_t count = 0;
  const size_t need = (mpz_sizeinbase(m, 2) + 7) / 8;
  if (mpz_sgn(m) != 0 && need <= len) mpz_export(out.data() + len - need, &count, 1, 1, 1, 0, m);
  return out;
}

struct Mpz {
  mpz_t v;
  Mpz() { mpz_init(v); }
  // Reads the bytes as one big-endian number, the reverse of of_mpz; leading zero bytes do not
  // change the value.
  explicit Mpz(const Bytes &b) {
    mpz_init(v);
    mpz_import(v, b.size(), 1, 1, 1, 0, b.data());
  }
  ~Mpz() { mpz_clear(v); }
  // An mpz_t points to allocated limbs, so a plain copy would share them and clear them twice.
  Mpz(const Mpz &) = delete;
  Mpz &operator=(const Mpz &) = delete;
};

// The hash is passed without its length, so name and functions in a row must belong to the same
// digest. The size_t of the PSS functions is the salt length.
struct Digest {
  const char *name;
  int (*pkcs1_sign)(const rsa_public_key *, const rsa_private_key *, void *, nettle_random_func *, const uint8_t *,
                    mpz_t);
  int (*pkcs1_verify)(const rsa_public_key *, const uint8_t *, const mpz_t);
  int (*pss_sign)(const rsa_public_key *, const rsa_private_key *, void *, nettle_random_func *, size_t,
                  const uint8_t *, const uint8_t *, mpz_t);
  int (*pss_verify)(const rsa_public_key *, size_t, const uint8_t *, const mpz_t);
};

// The SHA2-384 row has no PKCS #1 pair, and the null pointers make the test skip that part and run
// only PSS.
const Digest kDigests[] = {
    {"SHA2-256", rsa_sha256_sign_digest_tr, rsa_sha256_verify_digest, rsa_pss_sha256_sign_digest_tr,
     rsa_pss_sha256_verify_digest},
    {"SHA2-384", nullptr, nullptr, rsa_pss_sha384_sign_digest_tr, rsa_pss_sha384_verify_digest},
    {"SHA2-512", rsa_sha512_sign_digest_tr, rsa_sha512_verify_digest, rsa_pss_sha512_sign_digest_tr,
     rsa_pss_sha512_verify_digest},
};

TEST(RsaSignatureNettle, BothWays) {
  std::mt19937 rng(0x5151);
  for (const char *keyname : {"two-prime 2048", "unbalanced 1536"}) {
    SCOPED_TRACE(keyname);
    const qtest::KatCase &k = rsatest::fixture(keyname);
    NettleKey theirs(k);
    Pkey ours = rsasig::fixture_key(keyname);
    const size_t size = theirs.pub.size;
    // Twelve rounds use each digest four times with each key.
    for (int round = 0; round < 12; ++round) {
      const Digest &d = kDigests[round % 3];
      SCOPED_TRACE(d.name);
      const Bytes msg = random_bytes(rng, rng() % 300);
      const Bytes hash = rsasig::digest_of(d.name, msg);
      Mpz s;
      if (d.pkcs1_sign != nullptr) {
        // The generator serves only to blind the private operation here; the signature stays
        // deterministic, which is what allows the byte comparison below.
        ASSERT_EQ(d.pkcs1_sign(&theirs.pub, &theirs.priv, &rng, random_func, hash.data(), s.v), 1);
        const Bytes sig = rsasig::digest_sign(ours.get(), d.name, msg);
        EXPECT_EQ(sig, of_mpz(s.v, size));
        EXPECT_EQ(rsasig::digest_verify(ours.get(), d.name, msg, of_mpz(s.v, size)), 1);
      }
      // PSS: their salt of any length, ours of the digest's.
      const size_t slen = rng() % (hash.size() + 1);
      // slen runs from 0 up to and including the digest length: for 32 bytes it is a remainder
      // modulo 33. Both ends are valid salts.
      const Bytes salt = random_bytes(rng, slen);
      ASSERT_EQ(d.pss_sign(&theirs.pub, &theirs.priv, &rng, random_func, slen, salt.data(), hash.data(), s.v), 1);
      // With "auto" the verifier finds the salt length from the signature; the check after it
      // names the exact length, and both must accept.
      rsasig::PssParams any("auto");
      EXPECT_EQ(rsasig::digest_verify(ours.get(), d.name, msg, of_mpz(s.v, size), any.p), 1);
      // Kept in a named string so that the pointer given to PssParams stays valid through the
      // verify call.
      const std::string exact = std::to_string(slen);
      rsasig::PssParams fixed(exact.c_str());
      EXPECT_EQ(rsasig::digest_verify(ours.get(), d.name, msg, of_mpz(s.v, size), fixed.p), 1);

      rsasig::PssParams digest("digest");
      const Bytes sig = rsasig::digest_sign(ours.get(), d.name, msg, digest.p);
      ASSERT_EQ(sig.size(), size);
      Mpz m(sig);
      // Nettle has to be told the salt length, and hash.size() matches the "digest" setting used
      // to sign.
      EXPECT_EQ(d.pss_verify(&theirs.pub, hash.size(), hash.data(), m.v), 1);
      Bytes other = hash;
      // A single flipped bit in the hash must be enough to make the same signature fail.
      other[0] ^= 1;
      EXPECT_EQ(d.pss_verify(&theirs.pub, hash.size(), other.data(), m.v), 0);
      ERR_clear_error();
    }
  }
}

}  // namespace
