// Random keys against Nettle's RSA and GMP's modular powers: PKCS #1 v1.5
// signatures and encryption made on each side and taken on the other
// (Nettle's side-channel-silent decryption among them), and raw private
// powers of two- to five-prime keys.
#include <gtest/gtest.h>

#include <gmp.h>
#include <nettle/knuth-lfib.h>
#include <nettle/rsa.h>

#include <string>
#include <vector>

#include "include/internal/rsa.h"
#include "include/korvane/bn.h"
#include "include/korvane/rsa.h"
#include "rsa_support.h"

namespace {

using rsatest::Bytes;
using rsatest::Rsa;

// Sets the library against two independent implementations, using keys made at run time from fixed
// seeds so that a failure can be repeated. The small converters here carry numbers between GMP's
// mpz_t, hex text, byte strings and BIGNUM. NettleKey holds a key pair in Nettle's form and hands
// out the same key in ours, so both sides work on identical numbers. The GMP test builds
// multi-prime keys from scratch, computes their CRT values itself and compares each result with a
// plain modular power.
std::string mpz_hex(const mpz_t z) {
  // GMP counts the digits alone, so two more bytes are needed for a possible sign and the
  // terminating zero.
  std::vector<char> buf(mpz_sizeinbase(z, 16) + 2);
  mpz_get_str(buf.data(), 16, z);
  return buf.data();
}

BIGNUM *from_mpz(const mpz_t z) { return rsatest::bn(mpz_hex(z)); }

// Reads the bytes as one big-endian number: most significant word first, one byte to a word, no
// bits skipped.
void to_mpz(mpz_t z, const Bytes &b) { mpz_import(z, b.size(), 1, 1, 0, 0, b.data()); }

// Writes z right-aligned in len bytes with zeros in front: 0x0102 with len 4 gives 00 00 01 02. z
// must fit in len bytes, or the copy would start before the buffer. For zero, GMP exports no bytes
// and the result is all zeros.
Bytes from_mpz_bytes(const mpz_t z, size_t len) {
  Bytes out(len, 0);
  size_t count = 0;
  Bytes tmp((mpz_sizeinbase(z, 2) + 7) / 8 + 1);
  mpz_export(tmp.data(), &count, 1, 1, 0, 0, z);
  std::copy(tmp.begin(), tmp.begin() + static_cast<long>(count), out.end() - static_cast<long>(count));
  return out;
}

struct NettleKey {
  rsa_public_key pub;
  rsa_private_key priv;
  NettleKey() {
    rsa_public_key_init(&pub);
    rsa_private_key_init(&priv);
  }
  ~NettleKey() {
    rsa_public_key_clear(&pub);
    rsa_private_key_clear(&priv);
  }
  // The structs own GMP numbers that the destructor clears, so a copied key would release the same
  // memory twice.
  NettleKey(const NettleKey &) = delete;
  NettleKey &operator=(const NettleKey &) = delete;

  // Nettle's a, b and c are d mod (p-1), d mod (q-1) and the inverse of q modulo p, in the order
  // the CRT setter takes them. The BIGNUMs are fresh copies that the new key owns, so it does not
  // depend on this object's lifetime.
  Rsa ours() const {
    Rsa r(RSA_new());
    EXPECT_EQ(RSA_set0_key(r.get(), from_mpz(pub.n), from_mpz(pub.e), from_mpz(priv.d)), 1);
    EXPECT_EQ(RSA_set0_factors(r.get(), from_mpz(priv.p), from_mpz(priv.q)), 1);
    EXPECT_EQ(RSA_set0_crt_params(r.get(), from_mpz(priv.a), from_mpz(priv.b), from_mpz(priv.c)), 1);
    return r;
  }
};

// A seeded generator, so a given seed always gives the same keys, digests and messages. It is
// predictable and fit for tests alone.
class Lfib {
 public:
  explicit Lfib(uint32_t seed) { knuth_lfib_init(&ctx_, seed); }
  void *ctx() { return &ctx_; }
  Bytes bytes(size_t n) {
    Bytes out(n);
    knuth_lfib_random(&ctx_, n, out.data());
    return out;
  }

 private:
  knuth_lfib_ctx ctx_;
};

// Gives the generator the signature of Nettle's random callback; ctx must be the pointer from
// Lfib::ctx().
void lfib_random(void *ctx, size_t n, uint8_t *dst) { knuth_lfib_random(static_cast<knuth_lfib_ctx *>(ctx), n, dst); }

// The DigestInfo prefixes of RFC 8017 section 9.2, note 1.
const Bytes kSha384Info = qtest::unhex("3041300d060960864801650304020205000430");

struct Digest {
  int nid;
  size_t len;
};
constexpr Digest kDigests[] = {{64, 20}, {672, 32}, {673, 48}, {674, 64}};

// Nettle has no SHA-384 signing call, so the default branch puts the DigestInfo prefix before the
// digest and signs that. Any nid without a case of its own lands there too, so a new entry in
// kDigests needs its own case here and in nettle_verify.
int nettle_sign(NettleKey &k, Lfib &rng, const Digest &d, const Bytes &digest, mpz_t s) {
  switch (d.nid) {
    case 64: return rsa_sha1_sign_digest_tr(&k.pub, &k.priv, rng.ctx(), lfib_random, digest.data(), s);
    case 672: return rsa_sha256_sign_digest_tr(&k.pub, &k.priv, rng.ctx(), lfib_random, digest.data(), s);
    case 674: return rsa_sha512_sign_digest_tr(&k.pub, &k.priv, rng.ctx(), lfib_random, digest.data(), s);
    default: {
      Bytes info = kSha384Info;
      info.insert(info.end(), digest.begin(), digest.end());
      return rsa_pkcs1_sign_tr(&k.pub, &k.priv, rng.ctx(), lfib_random, info.size(), info.data(), s);
    }
  }
}

int nettle_verify(NettleKey &k, const Digest &d, const Bytes &digest, const mpz_t s) {
  switch (d.nid) {
    case 64: return rsa_sha1_verify_digest(&k.pub, digest.data(), s);
    case 672: return rsa_sha256_verify_digest(&k.pub, digest.data(), s);
    case 674: return rsa_sha512_verify_digest(&k.pub, digest.data(), s);
    default: {
      Bytes info = kSha384Info;
      info.insert(info.end(), digest.begin(), digest.end());
      return rsa_pkcs1_verify(&k.pub, info.size(), info.data(), s);
    }
  }
}

class RsaAgainstNettle : public ::testing::TestWithParam<unsigned> {};

TEST_P(RsaAgainstNettle, SignaturesAndEncryptionCrossBothWays) {
  const unsigned bits = GetParam();
  Lfib rng(bits);
  NettleKey k;
  // The last argument of the key generation, 0, tells Nettle to use the exponent already in pub,
  // so e has to be set before the call.
  mpz_set_ui(k.pub.e, 65537);
  ASSERT_EQ(rsa_generate_keypair(&k.pub, &k.priv, rng.ctx(), lfib_random, nullptr, nullptr, bits, 0), 1);
  Rsa r = k.ours();
  const size_t num = static_cast<size_t>(RSA_modulus_bytes(r.get()));
  // Buffers for both libraries are sized with num, so the test stops here if the two disagree on
  // the modulus length.
  ASSERT_EQ(num, k.pub.size);
  mpz_t s;
  mpz_init(s);
  for (const Digest &d : kDigests) {
    SCOPED_TRACE(d.nid);
    for (int round = 0; round < 3; ++round) {
      const Bytes digest = rng.bytes(d.len);
      Bytes sig(num);
      unsigned int sig_len = 0;
      ASSERT_EQ(RSA_sign(d.nid, digest.data(), static_cast<unsigned int>(d.len), sig.data(), &sig_len, r.get()), 1);
      to_mpz(s, sig);
      EXPECT_EQ(nettle_verify(k, d, digest, s), 1);
      ASSERT_EQ(nettle_sign(k, rng, d, digest, s), 1);
      const Bytes theirs = from_mpz_bytes(s, num);
      EXPECT_EQ(theirs, sig);  // v1.5 signatures are deterministic
      EXPECT_EQ(RSA_verify(d.nid, digest.data(), static_cast<unsigned int>(d.len), theirs.data(),
                           static_cast<unsigned int>(num), r.get()),
                1);
    }
  }
  // Padding takes at least 11 bytes, so num - 11 is the longest message: 245 bytes for a 2048-bit
  // key, where num is 256.
  for (size_t len : {size_t{1}, size_t{16}, size_t{48}, num - 11}) {
    SCOPED_TRACE(len);
    const Bytes msg = rng.bytes(len);
    Bytes ct(num), pt(num);
    ASSERT_EQ(RSA_encrypt_with_public_key(static_cast<int>(len), msg.data(), ct.data(), r.get(), RSA_PKCS1_PADDING),
              static_cast<int>(num));
    to_mpz(s, ct);
    Bytes got(num);
    // Goes in as the room in the buffer and comes back as the length of the message.
    size_t got_len = num;
    ASSERT_EQ(rsa_decrypt_tr(&k.pub, &k.priv, rng.ctx(), lfib_random, &got_len, got.data(), s), 1);
    EXPECT_EQ(Bytes(got.begin(), got.begin() + static_cast<long>(got_len)), msg);
    // The silent decryption must be told the exact message length beforehand, and it fails on any
    // other, so the buffer has exactly len bytes.
    Bytes silent(len);
    ASSERT_EQ(rsa_sec_decrypt(&k.pub, &k.priv, rng.ctx(), lfib_random, len, silent.data(), s), 1);
    EXPECT_EQ(silent, msg);

    ASSERT_EQ(rsa_encrypt(&k.pub, rng.ctx(), lfib_random, len, msg.data(), s), 1);
    const Bytes theirs = from_mpz_bytes(s, num);
    const int n = RSA_decrypt_with_private_key(static_cast<int>(num), theirs.data(), pt.data(), r.get(),
                                               RSA_PKCS1_PADDING);
    ASSERT_EQ(n, static_cast<int>(len));
    EXPECT_EQ(Bytes(pt.begin(), pt.begin() + n), msg);
  }
  mpz_clear(s);
}

INSTANTIATE_TEST_SUITE_P(Sizes, RsaAgainstNettle, ::testing::Values(1024u, 1536u, 2048u, 3072u, 4096u));

// A multi-prime key of `count` primes of `bits` each from GMP's primes.
struct GmpKey {
  std::vector<std::string> primes;
  std::string n, e = "10001", d;
};

// Multiplies random primes into n and their p - 1 into phi, then takes d as the inverse of e
// modulo phi. The top two bits of each candidate are set, so two primes give a product of at least
// 0.75 * 0.75 = 0.5625 of the full range, which keeps its top bit. With more primes n may come out
// a bit or two shorter, so callers measure it rather than assume count * bits.
GmpKey gmp_key(gmp_randstate_t state, int count, unsigned bits) {
  mpz_t p, n, phi, e, d, t;
  mpz_inits(p, n, phi, e, d, t, nullptr);
  GmpKey key;
  for (;;) {
    key.primes.clear();
    mpz_set_ui(n, 1);
    mpz_set_ui(phi, 1);
    mpz_set_ui(e, 65537);
    for (int i = 0; i < count; ++i) {
      mpz_urandomb(p, state, bits);
      mpz_setbit(p, bits - 1);
      mpz_setbit(p, bits - 2);
      mpz_nextprime(p, p);
      mpz_mul(n, n, p);
      mpz_sub_ui(t, p, 1);
      mpz_mul(phi, phi, t);
      key.primes.push_back(mpz_hex(p));
    }
    // The inverse is missing when 65537 divides phi. A whole new set of primes is then drawn.
    if (mpz_invert(d, e, phi) != 0) break;
  }
  key.n = mpz_hex(n);
  key.d = mpz_hex(d);
  mpz_clears(p, n, phi, e, d, t, nullptr);
  return key;
}

TEST(RsaAgainstGmp, RawPrivatePowersOfTwoToFivePrimes) {
  gmp_randstate_t state;
  gmp_randinit_default(state);
  gmp_randseed_ui(state, 37);
  mpz_t m, want, pp, x;
  mpz_inits(m, want, pp, x, nullptr);
  for (int count = 2; count <= 5; ++count) {
    for (unsigned bits : {256u, 512u, 768u}) {
      SCOPED_TRACE(std::to_string(count) + " primes of " + std::to_string(bits));
      const GmpKey key = gmp_key(state, count, bits);
      // CRT values: d mod (r-1) and the inverse of the primes before r.
      mpz_t d, r, prod, v;
      mpz_inits(d, r, prod, v, nullptr);
      mpz_set_str(d, key.d.c_str(), 16);
      Rsa ours(RSA_new());
      ASSERT_EQ(RSA_set0_key(ours.get(), rsatest::bn(key.n), rsatest::bn(key.e), rsatest::bn(key.d)), 1);
      std::vector<BIGNUM *> crt[3];
      mpz_set_ui(prod, 1);
      for (int i = 0; i < count; ++i) {
        mpz_set_str(r, key.primes[static_cast<size_t>(i)].c_str(), 16);
        crt[0].push_back(rsatest::bn(key.primes[static_cast<size_t>(i)]));
        mpz_sub_ui(v, r, 1);
        // v holds r - 1 on the way in and d mod (r-1) on the way out; GMP allows the same variable
        // for both.
        mpz_mod(v, d, v);
        crt[1].push_back(from_mpz(v));
        // The first prime adds no coefficient and the second adds the inverse of q modulo p. From
        // the third on it is the inverse of the product of the earlier primes modulo r, so prod
        // may be multiplied by r only after this step.
        if (i == 1) {
          mpz_set_str(v, key.primes[1].c_str(), 16);
          mpz_set_str(x, key.primes[0].c_str(), 16);
          mpz_invert(v, v, x);  // q^-1 mod p
          crt[2].push_back(from_mpz(v));
        } else if (i > 1) {
          mpz_invert(v, prod, r);
          crt[2].push_back(from_mpz(v));
        }
        mpz_mul(prod, prod, r);
      }
      ASSERT_EQ(RSA_set0_factors(ours.get(), crt[0][0], crt[0][1]), 1);
      ASSERT_EQ(RSA_set0_crt_params(ours.get(), crt[1][0], crt[1][1], crt[2][0]), 1);
      if (count > 2) {
        // The extra primes and exponents start at index 2 but their coefficients at index 1,
        // because that list is one shorter. With three primes it holds the inverse of q and then
        // the third prime's value.
        ASSERT_EQ(RSA_set0_multi_prime_params(ours.get(), crt[0].data() + 2, crt[1].data() + 2, crt[2].data() + 1,
                                              count - 2),
                  1);
      }
      // x held the first prime during the loop above and now becomes the modulus.
      mpz_set_str(x, key.n.c_str(), 16);
      const size_t num = static_cast<size_t>(RSA_modulus_bytes(ours.get()));
      for (int round = 0; round < 4; ++round) {
        // Draws m from 0 to n - 1, so the raw operation never refuses it as too large.
        mpz_urandomm(m, state, x);
        mpz_powm(want, m, d, x);
        const Bytes in = from_mpz_bytes(m, num);
        Bytes out(num);
        ASSERT_EQ(RSA_encrypt_with_private_key(static_cast<int>(num), in.data(), out.data(), ours.get(),
                                               RSA_NO_PADDING),
                  static_cast<int>(num));
        EXPECT_EQ(out, from_mpz_bytes(want, num));
      }
      mpz_clears(d, r, prod, v, nullptr);
    }
  }
  mpz_clears(m, want, pp, x, nullptr);
  gmp_randclear(state);
}

}  // namespace
