// ECDH secrets through the key method table: agreement both ways, length
// and leading zeros, the cofactor mode, refusal of foreign points and keys
// without a scalar, a failing KDF; and the X9.63 derivation against NIST's
// vectors.
#include <cstring>

#include "ecdh_support.h"
#include "include/korvane/evp.h"

namespace {

using namespace ecdhtest;

// Each side multiplies the other's public point by its own scalar, and a·(b·G) = b·(a·G), so both
// must reach the same x-coordinate.
TEST(Ecdh, BothSidesAgreeAtTheFieldLength) {
  const struct {
    const char *sn;
    // Bytes of a field element, bits rounded up to whole bytes: 163 bits give 21, 233 give 30 and
    // 571 give 72.
    size_t len;
  } cases[] = {{"prime192v1", 24}, {"secp224r1", 28}, {"prime256v1", 32}, {"secp384r1", 48},
               {"secp521r1", 66},  {"secp256k1", 32}, {"brainpoolP256r1", 32},
               {"sect163k1", 21},  {"sect233r1", 30}, {"sect571k1", 72}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.sn);
    Key a = generated(OBJ_sn2nid(c.sn)), b = generated(OBJ_sn2nid(c.sn));
    const std::string ab = secret(a.get(), EC_KEY_get0_public_point(b.get()));
    // Two hex digits per byte. A failed agreement yields an empty string and stops here, so two
    // failures cannot pass as equal secrets.
    EXPECT_EQ(ab.size(), 2 * c.len);
    EXPECT_EQ(ab, secret(b.get(), EC_KEY_get0_public_point(a.get())));
  }
}

// x(d·G) with leading zero bytes (found and checked with python3-ecdsa):
// the secret keeps them and still has the field's length.
TEST(Ecdh, LeadingZerosAreKept) {
  const struct {
    const char *sn;
    BN_ULONG d;
    const char *z;
  } cases[] = {
      {"prime256v1", 379, "005543894AF3D00ED7D740ABDBD75C96B06877B787DB5F70EEA78B90A8D7C00A"},
      {"secp521r1", 273,
       "000060A88D8596A2C6597B2DC4E465DFD7E74A0BCB7B863F56F21C1414A5958B62A495996FD86B8E9E78A6"
       "712C7887E75DFCE972A04E12CB9CF9E032FF2AC1AFFF19"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.sn);
    Key k = key_with(OBJ_sn2nid(c.sn), ectest::word(c.d).get());
    // With the generator as the peer's point the secret is x(d·G) itself, so a vector needs only d
    // and the expected x.
    EXPECT_EQ(secret(k.get(), EC_GROUP_get0_generator(EC_KEY_get0_ec_group(k.get()))), lower(c.z));
  }
}

// Compares the flagged key's secret for d with the plain secret of a second key holding h·d, which
// is the definition of cofactor Diffie-Hellman.
TEST(Ecdh, CofactorModeMultipliesTheScalarByTheCofactor) {
  // sect163k1 has cofactor 2, P-256 cofactor 1.
  for (const char *sn : {"sect163k1", "prime256v1"}) {
    SCOPED_TRACE(sn);
    const int nid = OBJ_sn2nid(sn);
    Key own = generated(nid), peer = generated(nid);
    const EC_GROUP *g = EC_KEY_get0_ec_group(own.get());
    Bn hd = ectest::bn();
    Ctx ctx(BN_CTX_new());
    // The product is taken over the integers and is not reduced modulo the order.
    ASSERT_EQ(BN_mul(hd.get(), EC_KEY_get0_private_scalar(own.get()), EC_GROUP_get0_cofactor(g),
                     ctx.get()),
              1);
    Key times_h = key_with(nid, hd.get());
    const EC_POINT *q = EC_KEY_get0_public_point(peer.get());
    // Taken before the flag is set, since the flag changes own in place and every later secret
    // from it uses the cofactor.
    const std::string plain = secret(own.get(), q);
    EC_KEY_set_flag_bits(own.get(), EC_FLAG_COFACTOR_ECDH);
    EXPECT_EQ(secret(own.get(), q), secret(times_h.get(), q));
    // With cofactor 1 the flag must change nothing. With cofactor 2 the x-coordinates of 2·d·Q and
    // d·Q could match only if d·Q or 3·d·Q were the point at infinity, which a peer point of large
    // prime order rules out.
    if (BN_is_one(EC_GROUP_get0_cofactor(g)))
      EXPECT_EQ(secret(own.get(), q), plain);
    else
      EXPECT_NE(secret(own.get(), q), plain);
  }
}

// A point of order 2 on sect163k1, (0, sqrt(b)): the cofactor product is the
// point at infinity, which has no x-coordinate to give.
TEST(Ecdh, SmallOrderPointFailsInCofactorMode) {
  Key own = generated(OBJ_sn2nid("sect163k1"));
  const EC_GROUP *g = EC_KEY_get0_ec_group(own.get());
  Point t(EC_POINT_new(g));
  // At x = 0 the binary curve equation leaves y² = b, which has a single root. The point is
  // therefore its own negative, and doubling it gives infinity.
  ASSERT_EQ(EC_POINT_set_compressed_coordinates(g, t.get(), ectest::word(0).get(), 0, nullptr), 1);
  EC_KEY_set_flag_bits(own.get(), EC_FLAG_COFACTOR_ECDH);
  ERR_clear_error();
  EXPECT_EQ(secret(own.get(), t.get()), "");
  EXPECT_EQ(ectest::last_reason(), EC_R_POINT_ARITHMETIC_FAILURE);
}

// A point of another curve on the same method: P-256's field and a with a
// different b. Its product would be computed on the peer's curve.
TEST(Ecdh, PointOfAnotherCurveIsRefused) {
  Key own = generated(OBJ_sn2nid("prime256v1"));
  const EC_GROUP *g = EC_KEY_get0_ec_group(own.get());
  Ctx ctx(BN_CTX_new());
  Bn p = ectest::bn(), a = ectest::bn(), b = ectest::bn();
  ASSERT_EQ(EC_GROUP_get_curve(g, p.get(), a.get(), b.get(), ctx.get()), 1);
  // Only b moves, so the field and a still match P-256 and nothing but the curve equation tells
  // the two curves apart.
  ASSERT_EQ(BN_add_word(b.get(), 1), 1);
  ectest::Group other(EC_GROUP_new(EC_GROUP_method_of(g)));
  ASSERT_EQ(EC_GROUP_set_curve(other.get(), p.get(), a.get(), b.get(), ctx.get()), 1);
  Point q(EC_POINT_new(other.get()));
  BN_ULONG x = 1;
  // Not every x has a point on the curve, so x counts up from 1 until decompression succeeds.
  while (EC_POINT_set_compressed_coordinates(other.get(), q.get(), ectest::word(x).get(), 0,
                                             ctx.get()) != 1)
    ++x;
  // Failed decompressions above may have queued errors; they are dropped so that the reason read
  // below comes from the agreement.
  ERR_clear_error();
  EXPECT_EQ(secret(own.get(), q.get()), "");
  EXPECT_EQ(ectest::last_reason(), EC_R_POINT_IS_NOT_ON_CURVE);
}

TEST(Ecdh, KeyWithoutScalarIsRefused) {
  Key peer = generated(OBJ_sn2nid("prime256v1"));
  // key_on sets only the curve, so this key has neither a scalar nor a public point.
  Key own = key_on("prime256v1");
  ERR_clear_error();
  EXPECT_EQ(secret(own.get(), EC_KEY_get0_public_point(peer.get())), "");
  EXPECT_EQ(ectest::last_reason(), EC_R_MISSING_PRIVATE_KEY);
}

// Fills the whole buffer before reporting failure with null, as a derivation that breaks off after
// writing output would.
void *failing_kdf(const void *, size_t, void *out, size_t *outlen) {
  memset(out, 0xA5, *outlen);
  return nullptr;
}

// Hands the raw secret through unchanged and lowers *outlen to what it wrote: a 40-byte buffer and
// a 32-byte P-256 secret give 32.
void *copy_kdf(const void *in, size_t inlen, void *out, size_t *outlen) {
  if (*outlen > inlen) *outlen = inlen;
  memcpy(out, in, *outlen);
  return out;
}

TEST(Ecdh, KdfCallbackFailureLeavesNoKeyMaterial) {
  Key a = generated(OBJ_sn2nid("prime256v1")), b = generated(OBJ_sn2nid("prime256v1"));
  const EC_POINT *q = EC_KEY_get0_public_point(b.get());
  unsigned char out[40];
  // A non-zero fill, so the zeros expected below must have been written during the call, over all
  // 40 bytes and not just the 32 of the secret.
  memset(out, 0x5A, sizeof out);
  EXPECT_EQ(ECDH_compute_key(out, sizeof out, q, a.get(), failing_kdf), 0);
  for (unsigned char c : out) ASSERT_EQ(c, 0);
  // The return value is the length the callback stored, not the 40 bytes offered.
  EXPECT_EQ(ECDH_compute_key(out, sizeof out, q, a.get(), copy_kdf), 32);
  EXPECT_EQ(qtest::hex(out, 32), secret(a.get(), q));
}

struct MdFree {
  void operator()(EVP_MD *m) const { EVP_MD_free(m); }
};

TEST(EcdhKdf, NistX963Vectors) {
  for (const auto &c : qtest::read_kat(std::string(QUORIX_VECTORS_DIR) + "/ecdh/x963kdf.txt")) {
    SCOPED_TRACE(c.where());
    std::unique_ptr<EVP_MD, MdFree> md(EVP_MD_fetch(nullptr, c["Digest"].c_str(), nullptr));
    ASSERT_NE(md, nullptr);
    const auto z = qtest::unhex(c["Z"]), info = qtest::unhex(c["SharedInfo"]),
               want = qtest::unhex(c["KeyData"]);
    // The vector's KeyData sets how many bytes to derive.
    std::vector<unsigned char> out(want.size());
    ASSERT_EQ(ECDH_KDF_X9_62(out.data(), out.size(), z.data(), z.size(), info.data(), info.size(),
                             md.get()),
              1);
    EXPECT_EQ(out, want);
  }
}

// The digest is fetched without restriction; only the derivation carries a property query, which
// names a provider that does not exist, so the call must return 0.
TEST(EcdhKdf, UnavailableDerivationFails) {
  std::unique_ptr<EVP_MD, MdFree> md(EVP_MD_fetch(nullptr, "SHA2-256", nullptr));
  const unsigned char z[32] = {1};
  unsigned char out[16];
  EXPECT_EQ(krvn_ecdh_kdf_X9_63(out, sizeof out, z, sizeof z, nullptr, 0, md.get(), nullptr,
                                "provider=nowhere"),
            0);
  // Drops the expected errors so that they do not reach later tests in the same process.
  ERR_clear_error();
}

}  // namespace
