// Signatures made here verify with Nettle and Nettle's verify here, for
// both RFC 6979 keys and digests shorter and longer than q; a signature
// that one side rejects the other rejects too.
#include <gmp.h>
#include <gtest/gtest.h>
#include <nettle/dsa.h>
#include <nettle/knuth-lfib.h>

#include <string>

#include "include/internal/dsa.h"
#include "include/korvane/bn.h"
#include "include/korvane/dsa.h"
#include "dsa_support.h"

namespace {

using dsatest::Bytes;
using dsatest::digest;
using dsatest::Dsa;
using dsatest::hex_of;
using dsatest::key_of;
using dsatest::rfc_key;

// Adapter to the shape of Nettle's random callback, whose context is an untyped pointer; dsa_sign
// below hands it the address of rng.
void lfib_random(void *ctx, size_t n, uint8_t *dst) {
  knuth_lfib_random(static_cast<knuth_lfib_ctx *>(ctx), n, dst);
}

struct NettleKey {
  dsa_params params;
  mpz_t x, y;
  explicit NettleKey(const qtest::KatCase &c) {
    dsa_params_init(&params);
    // mpz_inits reads arguments until a null pointer, so the list has to end in one; the same goes
    // for mpz_clears.
    mpz_inits(x, y, nullptr);
    mpz_set_str(params.p, c["P"].c_str(), 16);
    mpz_set_str(params.q, c["Q"].c_str(), 16);
    mpz_set_str(params.g, c["G"].c_str(), 16);
    mpz_set_str(x, c["X"].c_str(), 16);
    mpz_set_str(y, c["Y"].c_str(), 16);
  }
  ~NettleKey() {
    dsa_params_clear(&params);
    mpz_clears(x, y, nullptr);
  }
};

std::string hex_of(const mpz_t z) {
  // With a null buffer GMP allocates the string itself, by default with malloc, so it is copied
  // and then released with free.
  char *s = mpz_get_str(nullptr, 16, z);
  std::string out = s;
  free(s);
  for (char &ch : out) ch = static_cast<char>(toupper(ch));
  return out;
}

TEST(DsaNettle, SignaturesCrossVerify) {
  knuth_lfib_ctx rng;
  // The fixed seed makes Nettle's nonces the same in each run, while DSA_do_sign draws fresh ones.
  knuth_lfib_init(&rng, 6979);
  for (const char *name : {"A.2.1", "A.2.2"}) {
    const qtest::KatCase &c = rfc_key(name);
    NettleKey theirs(c);
    Dsa ours = key_of(c);
    // Digests of 20, 32 and 64 bytes meet a q of 20 bytes for A.2.1 and 32 for A.2.2, so equal,
    // longer and shorter all occur.
    for (const char *md : {"SHA1", "SHA256", "SHA512"}) {
      for (const char *msg : {"sample", "cross", "a third message"}) {
        SCOPED_TRACE(std::string(name) + " " + md + " " + msg);
        const Bytes h = digest(md, msg);
        const int hlen = static_cast<int>(h.size());

        dsatest::Sig sig(DSA_do_sign(h.data(), hlen, ours.get()));
        ASSERT_NE(sig, nullptr);
        dsa_signature ns;
        dsa_signature_init(&ns);
        mpz_set_str(ns.r, hex_of(sig->r).c_str(), 16);
        mpz_set_str(ns.s, hex_of(sig->s).c_str(), 16);
        EXPECT_EQ(dsa_verify(&theirs.params, theirs.y, h.size(), h.data(), &ns), 1);
        mpz_add_ui(ns.s, ns.s, 1);
        EXPECT_EQ(dsa_verify(&theirs.params, theirs.y, h.size(), h.data(), &ns), 0);

        // Nettle writes a new r and s into ns, so the altered s above does not carry over.
        ASSERT_EQ(dsa_sign(&theirs.params, theirs.x, &rng, lfib_random, h.size(), h.data(), &ns), 1);
        dsatest::Sig back(DSA_SIG_new());
        // The signature takes over both numbers, so back frees them, and its r can be raised in
        // place below.
        ASSERT_EQ(DSA_SIG_set0(back.get(), dsatest::bn(hex_of(ns.r)), dsatest::bn(hex_of(ns.s))), 1);
        EXPECT_EQ(DSA_do_verify(h.data(), hlen, back.get(), ours.get()), 1);
        BN_add_word(back->r, 1);
        EXPECT_EQ(DSA_do_verify(h.data(), hlen, back.get(), ours.get()), 0);
        dsa_signature_clear(&ns);
      }
    }
  }
}

}  // namespace
