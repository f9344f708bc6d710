// ECDSA signatures of the key API and of Nettle check each other on P-256
// and P-384, for generated keys: ours verified by Nettle, Nettle's by ours.
#include <gmp.h>
#include <nettle/dsa.h>
#include <nettle/ecc-curve.h>
#include <nettle/ecc.h>
#include <nettle/ecdsa.h>
#include <nettle/knuth-lfib.h>

#include "include/korvane/ec.h"
#include "tests/providers/exchange/ecdh/exch_support.h"

namespace {

using namespace exchtest;

// Reads n bytes as an unsigned number, most significant byte first, which is the order of both the
// encoded point and BN_bn2bin.
void from_bytes(mpz_t z, const unsigned char *p, size_t n) { mpz_import(z, n, 1, 1, 1, 0, p); }

Bytes digest_of(const char *md, const Bytes &msg) {
  Bytes out(EVP_MAX_MD_SIZE);
  unsigned int len = 0;
  EXPECT_EQ(EVP_Digest(msg.data(), msg.size(), out.data(), &len, EVP_get_digestbyname(md), nullptr), 1);
  out.resize(len);
  return out;
}

// The init calls allocate storage sized for the curve, and the destructor returns it. A copy would
// share that storage and release it twice, so the struct is passed by pointer.
struct NettleKey {
  struct ecc_point pub;
  struct ecc_scalar priv;
  explicit NettleKey(const struct ecc_curve *c) {
    ecc_point_init(&pub, c);
    ecc_scalar_init(&priv, c);
  }
  ~NettleKey() {
    ecc_point_clear(&pub);
    ecc_scalar_clear(&priv);
  }
};

// Our key's scalar and point in Nettle's form.
void to_nettle(EVP_PKEY *key, size_t len, NettleKey *out) {
  unsigned char pub[1 + 2 * 66];
  size_t publen = 0;
  // A fatal assertion returns from the function at once, which needs a void return type; that is
  // why the result goes into *out.
  ASSERT_EQ(EVP_PKEY_get_octet_string_param(key, "pub", pub, sizeof pub, &publen), 1);
  ASSERT_EQ(publen, 1 + 2 * len);
  mpz_t x, y, d;
  mpz_inits(x, y, d, nullptr);
  from_bytes(x, pub + 1, len);
  from_bytes(y, pub + 1 + len, len);
  BIGNUM *priv = nullptr;
  ASSERT_EQ(EVP_PKEY_get_bn_param(key, "priv", &priv), 1);
  // No padding is needed here, since leading zeros do not change the number that from_bytes reads.
  Bytes dbytes(static_cast<size_t>(BN_num_bytes(priv)));
  BN_bn2bin(priv, dbytes.data());
  BN_clear_free(priv);
  from_bytes(d, dbytes.data(), dbytes.size());
  // Both setters also validate: a point off the curve or a scalar outside 1 to the group order
  // minus 1 returns 0.
  EXPECT_EQ(ecc_point_set(&out->pub, x, y), 1);
  EXPECT_EQ(ecc_scalar_set(&out->priv, d), 1);
  mpz_clears(x, y, d, nullptr);
}

// Rounds the bit length up to bytes and adds one spare; mpz_export then reports how many it wrote.
// The caller owns the new number.
BIGNUM *bn_of(const mpz_t z) {
  Bytes b((mpz_sizeinbase(z, 2) + 7) / 8 + 1);
  size_t n = 0;
  mpz_export(b.data(), &n, 1, 1, 1, 0, z);
  return BN_bin2bn(b.data(), static_cast<int>(n), nullptr);
}

TEST(EcdsaSignatureNettle, BothWays) {
  const struct {
    const char *group, *md;
    const struct ecc_curve *(*curve)();
    size_t len;
  } cases[] = {{"P-256", "SHA2-256", nettle_get_secp_256r1, 32}, {"P-384", "SHA2-384", nettle_get_secp_384r1, 48}};
  struct knuth_lfib_ctx rnd;
  // The fixed seed gives Nettle the same random stream in each run, though the generated keys
  // still differ.
  knuth_lfib_init(&rnd, 6979);
  for (const auto &c : cases) {
    SCOPED_TRACE(c.group);
    for (int i = 0; i < 4; ++i) {
      Pkey key = generated("EC", c.group);
      ASSERT_NE(key, nullptr);
      NettleKey nk(c.curve());
      to_nettle(key.get(), c.len, &nk);
      const Bytes msg(static_cast<size_t>(17 * i + 3), static_cast<unsigned char>(i));
      // Nettle signs and verifies a ready digest, whereas the digest-sign calls hash msg
      // themselves, so both sides must start from the same message.
      const Bytes dgst = digest_of(c.md, msg);

      // Ours, checked by Nettle; a deterministic nonce the second time.
      for (unsigned int nonce : {0u, 1u}) {
        EVP_MD_CTX *md = EVP_MD_CTX_new();
        unsigned int nt = nonce;
        KRVN_PARAM set[] = {KRVN_PARAM_construct_uint("nonce-type", &nt), KRVN_PARAM_construct_end()};
        ASSERT_EQ(EVP_DigestSignInit_ex(md, nullptr, c.md, nullptr, nullptr, key.get(), set), 1);
        Bytes sig(160);
        size_t len = sig.size();
        ASSERT_EQ(EVP_DigestSign(md, sig.data(), &len, msg.data(), msg.size()), 1);
        EVP_MD_CTX_free(md);
        const unsigned char *p = sig.data();
        ECDSA_SIG *s = d2i_ECDSA_SIG(nullptr, &p, static_cast<long>(len));
        ASSERT_NE(s, nullptr);
        struct dsa_signature ns;
        dsa_signature_init(&ns);
        // An mpz_t is an array and decays to a pointer inside the pair, so from_bytes writes
        // straight into ns.
        for (auto [bn, z] : {std::pair{ECDSA_SIG_get0_r(s), ns.r}, std::pair{ECDSA_SIG_get0_s(s), ns.s}}) {
          Bytes b(static_cast<size_t>(BN_num_bytes(bn)));
          BN_bn2bin(bn, b.data());
          from_bytes(z, b.data(), b.size());
        }
        EXPECT_EQ(ecdsa_verify(&nk.pub, dgst.size(), dgst.data(), &ns), 1);
        dsa_signature_clear(&ns);
        ECDSA_SIG_free(s);
      }

      // Nettle's, checked by ours.
      struct dsa_signature ns;
      dsa_signature_init(&ns);
      // The generator takes its own context type where Nettle's callback type has void *, hence
      // the cast.
      ecdsa_sign(&nk.priv, &rnd, reinterpret_cast<nettle_random_func *>(knuth_lfib_random), dgst.size(),
                 dgst.data(), &ns);
      ECDSA_SIG *s = ECDSA_SIG_new();
      // ECDSA_SIG_set0 takes ownership of the two new numbers. They are copies, so ns can be
      // cleared right away.
      ASSERT_EQ(ECDSA_SIG_set0(s, bn_of(ns.r), bn_of(ns.s)), 1);
      dsa_signature_clear(&ns);
      Bytes der(160);
      // i2d_ECDSA_SIG moves q past the encoding, which is why a separate pointer is passed; the
      // returned length trims the buffer.
      unsigned char *q = der.data();
      der.resize(static_cast<size_t>(i2d_ECDSA_SIG(s, &q)));
      ECDSA_SIG_free(s);
      for (bool tamper : {false, true}) {
        Bytes m = msg;
        if (tamper) m.push_back(1);
        EVP_MD_CTX *md = EVP_MD_CTX_new();
        ASSERT_EQ(EVP_DigestVerifyInit_ex(md, nullptr, c.md, nullptr, nullptr, key.get(), nullptr), 1);
        EXPECT_EQ(EVP_DigestVerify(md, der.data(), der.size(), m.data(), m.size()), tamper ? 0 : 1);
        EVP_MD_CTX_free(md);
      }
    }
  }
}

}  // namespace
