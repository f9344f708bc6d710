// DSA signatures of the key API and of Nettle check each other, on the
// RFC 6979 keys and the 2048/224 key of our own: ours verified by Nettle,
// Nettle's by ours.
#include <gmp.h>

#include <cstring>

#include <nettle/dsa.h>
#include <nettle/knuth-lfib.h>

#include "tests/providers/signature/dsa/dsa_sig_support.h"

namespace {

using namespace dsasig;

// The target must be initialised already. A failed ASSERT leaves only this helper, not its caller,
// and needs a function returning void.
void from_hex(mpz_t z, const std::string &hex) { ASSERT_EQ(mpz_set_str(z, hex.c_str(), 16), 0) << hex; }

// The caller owns the result. GMP allocated the string, so it goes back through GMP's own release
// function, which wants the allocated size: the digits and the closing null.
BIGNUM *bn_of(const mpz_t z) {
  char *hex = mpz_get_str(nullptr, 16, z);
  BIGNUM *b = qtest::bn(hex);
  void (*release)(void *, size_t) = nullptr;
  mp_get_memory_functions(nullptr, nullptr, &release);
  release(hex, strlen(hex) + 1);
  return b;
}

// Owns its GMP numbers from constructor to destructor. It must not be copied, since both copies
// would clear the same storage.
struct NettleDsa {
  struct dsa_params params;
  mpz_t x, y;
  explicit NettleDsa(const qtest::KatCase &c) {
    dsa_params_init(&params);
    mpz_inits(x, y, nullptr);
    from_hex(params.p, c["P"]);
    from_hex(params.q, c["Q"]);
    from_hex(params.g, c["G"]);
    from_hex(x, c["X"]);
    from_hex(y, c["Y"]);
  }
  ~NettleDsa() {
    dsa_params_clear(&params);
    mpz_clears(x, y, nullptr);
  }
};

std::vector<qtest::KatCase> keys() {
  std::vector<qtest::KatCase> out;
  for (const char *file : {"/dsa/rfc6979.txt", "/dsa_sig/dsa2048_224_edges.txt"})
    for (const qtest::KatCase &c : qtest::read_kat(vectors(file)))
      if (c.has("P")) out.push_back(c);
  return out;
}

TEST(DsaSignatureNettle, BothWays) {
  struct knuth_lfib_ctx rnd;
  // The fixed seed makes Nettle's nonces, and so its signatures, the same on each run.
  knuth_lfib_init(&rnd, 6979);
  size_t seen = 0;
  for (const qtest::KatCase &k : keys()) {
    SCOPED_TRACE(k.where());
    ++seen;
    Pkey key = key_of(k);
    ASSERT_NE(key, nullptr);
    NettleDsa nk(k);
    // Some digests are longer than a key's q, such as SHA2-512 with a 256-bit q. Both sides must
    // then cut the digest to q's leftmost bits, or they would disagree.
    for (const char *md : {"SHA1", "SHA2-224", "SHA2-256", "SHA2-512"}) {
      SCOPED_TRACE(md);
      const Bytes msg(static_cast<size_t>(std::string(md).size() * 7), static_cast<unsigned char>(seen));
      // Nettle signs and verifies a ready digest, while the key API is given the message and
      // hashes it itself.
      const Bytes dgst = qtest::digest(md, std::string(msg.begin(), msg.end()));

      // Ours, checked by Nettle, with random and deterministic nonces.
      for (unsigned int nonce : {0u, 1u}) {
        const Bytes sig = digest_sign(key.get(), md, msg, nonce);
        const unsigned char *p = sig.data();
        // Decoding moves the pointer forward, so it works on p and not on the buffer's own
        // address.
        DSA_SIG *s = d2i_DSA_SIG(nullptr, &p, static_cast<long>(sig.size()));
        ASSERT_NE(s, nullptr);
        const BIGNUM *r = nullptr, *sv = nullptr;
        // r and sv still belong to s, so they are converted before s is freed.
        DSA_SIG_get0(s, &r, &sv);
        struct dsa_signature ns;
        dsa_signature_init(&ns);
        from_hex(ns.r, qtest::hex_of(r));
        from_hex(ns.s, qtest::hex_of(sv));
        EXPECT_EQ(dsa_verify(&nk.params, nk.y, dgst.size(), dgst.data(), &ns), 1) << nonce;
        dsa_signature_clear(&ns);
        DSA_SIG_free(s);
      }

      // Nettle's, checked by ours; a changed message fails.
      struct dsa_signature ns;
      dsa_signature_init(&ns);
      ASSERT_EQ(dsa_sign(&nk.params, nk.x, &rnd, reinterpret_cast<nettle_random_func *>(knuth_lfib_random),
                         dgst.size(), dgst.data(), &ns),
                1);
      DSA_SIG *s = DSA_SIG_new();
      // On success the signature object takes over both numbers, and DSA_SIG_free below releases
      // them.
      ASSERT_EQ(DSA_SIG_set0(s, bn_of(ns.r), bn_of(ns.s)), 1);
      dsa_signature_clear(&ns);
      unsigned char *der = nullptr;
      const int len = i2d_DSA_SIG(s, &der);
      DSA_SIG_free(s);
      ASSERT_GT(len, 0);
      const Bytes sig(der, der + len);
      KRVN_free(der);
      EXPECT_EQ(digest_verify(key.get(), md, msg, sig), 1);
      Bytes other = msg;
      other.push_back(1);
      // The signature is well formed and merely does not match, so the answer is exactly 0 and not
      // a negative error.
      EXPECT_EQ(digest_verify(key.get(), md, other, sig), 0);
    }
  }
  // Without this count, vector files that yielded no keys would let the test pass with nothing
  // checked.
  EXPECT_EQ(seen, 3u);
}

}  // namespace
