// SM2 signatures: the signer's identity digest Z, the message
// representative e = H(Z || M), signing and verification on e, and the DER
// front ends the provider's signature calls.
//
// Signing keeps every value that depends on k or d at the order's width,
// as ECDSA does: k lives in secure memory sized before the draw and its
// zero test reads every word, k·G takes the ladder, (1 + d)^-1 is the
// group's constant-time inverse, and s = (1 + d)^-1 (k - r d) is built from
// Montgomery products and masked modular sums; only s itself is normalised.
#include <cstdint>

#include "include/internal/bn_modular.h"
#include "include/internal/ec.h"
#include "include/internal/bignum.h"
#include "include/internal/ec_signing.h"
#include "include/internal/err.h"
#include "include/internal/owned.h"
#include "include/internal/sm2.h"
#include "include/korvane/bn.h"
#include "include/korvane/crypto.h"
#include "include/korvane/ec.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "include/korvane/sm2err.h"

namespace {

using OwnedBn = krvn::Owned<BIGNUM, BN_clear_free>;
using OwnedCtx = krvn::Owned<BN_CTX, BN_CTX_free>;
using OwnedMdCtx = krvn::Owned<EVP_MD_CTX, EVP_MD_CTX_free>;
using OwnedMd = krvn::Owned<EVP_MD, EVP_MD_free>;
using OwnedPoint = krvn::Owned<EC_POINT, EC_POINT_clear_free>;
using OwnedSig = krvn::Owned<ECDSA_SIG, ECDSA_SIG_free>;

using OwnedBytes = krvn::OwnedBytes<uint8_t>;

// The length narrows to 32 bits for the allocator; both callers pass a length that started as an
// int, a digest size or the byte length of p.
uint8_t *zeroed(size_t len) { return static_cast<uint8_t *>(KRVN_zalloc(static_cast<uint32_t>(len))); }

// The number at exactly len big-endian bytes into the digest.
bool digest_padded(EVP_MD_CTX *md, const BIGNUM *v, uint8_t *buf, int len) {
  // Padding keeps leading zeros, so the value 5 at len 32 is hashed as 31 zero bytes and then 05.
  // A value too wide for len fails the comparison, and the digest is left untouched.
  return BN_bn2binpad(v, buf, len) == len && EVP_DigestUpdate(md, buf, static_cast<size_t>(len));
}

// Accepts 1 to n - 1: with n = 11, both 1 and 10 pass while 0 and 11 fail.
bool in_signature_range(const BIGNUM *v, const BIGNUM *order) {
  return BN_cmp(v, BN_value_one()) >= 0 && BN_cmp(v, order) < 0;
}

// e from a finished digest, all of whose bytes count.
BIGNUM *digest_to_e(const unsigned char *dgst, int dgstlen) {
  // A null pointer with length 0 is an empty digest and gives e = 0; a negative length or a null
  // pointer with a positive length gives null.
  if (dgstlen < 0 || (dgst == nullptr && dgstlen > 0)) return nullptr;
  // The null third argument makes BN_bin2bn allocate the result, which the caller must free. The
  // number is not reduced modulo n here.
  return BN_bin2bn(dgst, dgstlen, nullptr);
}

}  // namespace

extern "C" {

// Writes Z to out by feeding one digest, in this fixed order, the identity's bit length, the
// identity, the curve's a and b, the generator's coordinates and the public key's coordinates.
// Signer and verifier get the same Z only if all of these agree. The caller must give out room for
// the digest's full size.
int krvn_sm2_compute_z_digest(uint8_t *out, const EVP_MD *digest, const uint8_t *id,
                              size_t id_len, const EC_KEY *key) {
  KRVN_RAISE_RETURN_IF(key == nullptr || EC_KEY_get0_ec_group(key) == nullptr || EC_KEY_get0_public_point(key) == nullptr ||
                           (id == nullptr && id_len != 0),
                       ERR_LIB_SM2, ERR_R_PASSED_NULL_PARAMETER, 0);
  const EC_GROUP *group = EC_KEY_get0_ec_group(key);
  OwnedMdCtx hash(EVP_MD_CTX_new());
  KRVN_RAISE_RETURN_IF(!hash, ERR_LIB_SM2, ERR_R_EVP_LIB, 0);
  OwnedCtx ctx(BN_CTX_new_ex(krvn_ec_key_libctx(key)));
  KRVN_RAISE_RETURN_IF(!ctx, ERR_LIB_SM2, ERR_R_BN_LIB, 0);
  // The seven numbers below are borrowed from ctx through this scope. It is declared after ctx, so
  // it ends first, while the context still exists.
  krvn::BnCtxScope frame(ctx.get());
  BIGNUM *p = frame.get(), *a = frame.get(), *b = frame.get();
  BIGNUM *xG = frame.get(), *yG = frame.get(), *xA = frame.get(), *yA = frame.get();
  // Testing only the last number relies on a BN_CTX that has failed once also failing on later
  // requests.
  KRVN_RAISE_RETURN_IF(yA == nullptr, ERR_LIB_SM2, ERR_R_BN_LIB, 0);
  KRVN_RAISE_RETURN_IF(!EVP_DigestInit(hash.get(), digest), ERR_LIB_SM2, ERR_R_EVP_LIB, 0);
  // The length has to be bounded before the narrowing below: 16 bits hold the bit count of at most
  // 8191 bytes (65528), and 8192 bytes would wrap to 0.
  KRVN_RAISE_RETURN_IF(id_len > KRVN_SM2_MAX_ID_LENGTH, ERR_LIB_SM2, SM2_R_ID_TOO_LARGE, 0);

  const uint16_t entl = static_cast<uint16_t>(8 * id_len);
  // The bit count goes in high byte first: a 16-byte identity is 128 bits, hashed as 00 80.
  const uint8_t entl_bytes[2] = {static_cast<uint8_t>(entl >> 8), static_cast<uint8_t>(entl)};
  KRVN_RAISE_RETURN_IF(!EVP_DigestUpdate(hash.get(), &entl_bytes[0], 1) ||
                           !EVP_DigestUpdate(hash.get(), &entl_bytes[1], 1) ||
                           (id_len > 0 && !EVP_DigestUpdate(hash.get(), id, id_len)),
                       ERR_LIB_SM2, ERR_R_EVP_LIB, 0);
  KRVN_RAISE_RETURN_IF(!EC_GROUP_get_curve(group, p, a, b, ctx.get()), ERR_LIB_SM2, ERR_R_EC_LIB,
                       0);
  // Each field value is hashed at the byte length of p, which is 32 for a 256-bit prime, whatever
  // its own size. One buffer of that length serves all six values in turn.
  const int len = BN_num_bytes(p);
  OwnedBytes buf(zeroed(static_cast<size_t>(len)));
  if (!buf) return 0;
  // The || chain fixes the order: each pair of coordinates is computed just before it is hashed,
  // and the first failure stops the rest.
  KRVN_RAISE_RETURN_IF(
      !digest_padded(hash.get(), a, buf.get(), len) || !digest_padded(hash.get(), b, buf.get(), len) ||
          !EC_POINT_get_affine_coordinates(group, EC_GROUP_get0_generator(group), xG, yG, ctx.get()) ||
          !digest_padded(hash.get(), xG, buf.get(), len) ||
          !digest_padded(hash.get(), yG, buf.get(), len) ||
          !EC_POINT_get_affine_coordinates(group, EC_KEY_get0_public_point(key), xA, yA, ctx.get()) ||
          !digest_padded(hash.get(), xA, buf.get(), len) ||
          !digest_padded(hash.get(), yA, buf.get(), len) ||
          !EVP_DigestFinal(hash.get(), out, nullptr),
      ERR_LIB_SM2, ERR_R_INTERNAL_ERROR, 0);
  return 1;
}

// Runs two digests with the same fetched algorithm, the first for Z and the second over Z and the
// message. The caller owns the returned number; null means failure.
BIGNUM *sm2_compute_msg_hash(const EVP_MD *digest, const EC_KEY *key, const uint8_t *id,
                             size_t id_len, const uint8_t *msg, size_t msg_len) {
  KRVN_RAISE_RETURN_IF(digest == nullptr || key == nullptr || (msg == nullptr && msg_len != 0),
                       ERR_LIB_SM2, ERR_R_PASSED_NULL_PARAMETER, nullptr);
  const int size = EVP_MD_get_size(digest);
  // The size becomes both the buffer length and the number of bytes turned into e, so zero or a
  // negative error value has to stop here.
  KRVN_RAISE_RETURN_IF(size <= 0, ERR_LIB_SM2, SM2_R_INVALID_DIGEST, nullptr);
  OwnedMdCtx hash(EVP_MD_CTX_new());
  KRVN_RAISE_RETURN_IF(!hash, ERR_LIB_SM2, ERR_R_EVP_LIB, nullptr);
  OwnedBytes z(zeroed(static_cast<size_t>(size)));
  if (!z) return nullptr;
  // The key's own context and query decide which implementation digests.
  OwnedMd fetched(EVP_MD_fetch(krvn_ec_key_libctx(key), EVP_MD_get0_name(digest), krvn_ec_key_get0_propq(key)));
  KRVN_RAISE_RETURN_IF(!fetched, ERR_LIB_SM2, ERR_R_INTERNAL_ERROR, nullptr);
  if (!krvn_sm2_compute_z_digest(z.get(), fetched.get(), id, id_len, key)) return nullptr;
  // The buffer does double duty: Z has already been absorbed by the update when the final call
  // overwrites it with the message digest.
  KRVN_RAISE_RETURN_IF(!EVP_DigestInit(hash.get(), fetched.get()) ||
                           !EVP_DigestUpdate(hash.get(), z.get(), static_cast<size_t>(size)) ||
                           !EVP_DigestUpdate(hash.get(), msg, msg_len) ||
                           !EVP_DigestFinal(hash.get(), z.get(), nullptr),
                       ERR_LIB_SM2, ERR_R_EVP_LIB, nullptr);
  // e may be larger than the order; the modular additions in signing and verification reduce it.
  BIGNUM *e = BN_bin2bn(z.get(), size, nullptr);
  KRVN_RAISE_RETURN_IF(e == nullptr, ERR_LIB_SM2, ERR_R_INTERNAL_ERROR, nullptr);
  return e;
}

// Draws k until r, r + k and s are all nonzero modulo n, then hands the caller a signature it must
// free. A small trace with n = 11, d = 3, k = 5 and r = 4: the inverse of 1 + d = 4 is 3, k - r d
// = 5 - 12 is 4 modulo 11, and s = 3 * 4 is 1.
ECDSA_SIG *sm2_sig_gen(const EC_KEY *key, const BIGNUM *e) {
  KRVN_RAISE_RETURN_IF(key == nullptr || EC_KEY_get0_ec_group(key) == nullptr || EC_KEY_get0_private_scalar(key) == nullptr ||
                           e == nullptr,
                       ERR_LIB_SM2, ERR_R_PASSED_NULL_PARAMETER, nullptr);
  // d = n - 1 makes 1 + d vanish (s would be zero on every draw, forever);
  // the masked sums below also need d below n.
  if (!krvn_sm2_key_private_check(key)) return nullptr;
  const EC_GROUP *group = EC_KEY_get0_ec_group(key);
  const BIGNUM *order = EC_GROUP_get0_order(group);
  // These are Montgomery constants for the order n, not for the field prime. Converting dinv alone
  // is enough for the final product, because (dinv R)(k - r d) R^-1 is already the plain s.
  BN_MONT_CTX *mont = EC_GROUP_get_mont_data(group);
  OwnedPoint point(EC_POINT_new(group));
  KRVN_RAISE_RETURN_IF(!point || mont == nullptr, ERR_LIB_SM2, ERR_R_EC_LIB, nullptr);
  // The ladder's registers follow k, so its temporaries are secure too.
  OwnedCtx ctx(BN_CTX_secure_new_ex(krvn_ec_key_libctx(key)));
  KRVN_RAISE_RETURN_IF(!ctx, ERR_LIB_SM2, ERR_R_BN_LIB, nullptr);
  OwnedBn k(BN_secure_new()), x1(BN_new()), tmp(BN_secure_new()), dinv(BN_secure_new());
  OwnedBn r(BN_new()), s(BN_new());
  KRVN_RAISE_RETURN_IF(!k || !x1 || !tmp || !dinv || !r || !s ||
                           !krvn_ec_nonce_prepare(k.get(), order),
                       ERR_LIB_SM2, ERR_R_BN_LIB, nullptr);
  const BIGNUM *d = EC_KEY_get0_private_scalar(key);
  // The inverse depends on d alone, so one computation serves every pass of the loop. tmp holds 1
  // + d only for this step and is overwritten inside the loop.
  KRVN_RAISE_RETURN_IF(!bn_mod_add_fixed_top(tmp.get(), d, BN_value_one(), order) ||
                           !krvn_ec_group_inverse_ord_fixed_top(group, dinv.get(), tmp.get(), ctx.get()),
                       ERR_LIB_SM2, ERR_R_BN_LIB, nullptr);
  for (;;) {
    // The draw can return 0, which would give the point at infinity and no x coordinate, hence the
    // test that follows.
    KRVN_RAISE_RETURN_IF(!krvn_bn_priv_rand_range_fixed_top(k.get(), order, 0, ctx.get()),
                         ERR_LIB_SM2, ERR_R_INTERNAL_ERROR, nullptr);
    if (krvn_bn_is_word_fixed_top(k.get(), 0)) continue;
    // r = (e + x1) mod n. The reducing BN_mod_add is used because e and x1 can each be n or more,
    // whereas the masked sums need operands already below n.
    KRVN_RAISE_RETURN_IF(!krvn_ec_nonce_point_x(group, point.get(), k.get(), x1.get(), ctx.get()) ||
                             !BN_mod_add(r.get(), e, x1.get(), order, ctx.get()),
                         ERR_LIB_SM2, ERR_R_INTERNAL_ERROR, nullptr);
    // r is published in the signature, so an ordinary zero test will do here. Verification refuses
    // r = 0.
    if (BN_is_zero(r.get())) continue;
    // r + k = n makes s = -r, whose r + s = 0 never verifies; the test
    // reads every word of the sum.
    KRVN_RAISE_RETURN_IF(!bn_mod_add_fixed_top(tmp.get(), r.get(), k.get(), order), ERR_LIB_SM2,
                         ERR_R_INTERNAL_ERROR, nullptr);
    if (krvn_bn_is_word_fixed_top(tmp.get(), 0)) continue;
    // s = (1 + d)^-1 (k - r d): the last product leaves Montgomery form.
    KRVN_RAISE_RETURN_IF(
        !krvn_ec_mul_mod_order_fixed_top(tmp.get(), r.get(), d, mont, ctx.get()) ||
            !bn_mod_sub_fixed_top(tmp.get(), k.get(), tmp.get(), order) ||
            !bn_to_mont_fixed_top(s.get(), dinv.get(), mont, ctx.get()) ||
            !krvn_ec_mont_mul_publish(s.get(), s.get(), tmp.get(), mont, ctx.get()),
        ERR_LIB_SM2, ERR_R_BN_LIB, nullptr);
    // s is zero exactly when k equals r d modulo n, as the inverse is never zero. Such a signature
    // would fail the range test in sm2_sig_verify, so a new k is drawn.
    if (!BN_is_zero(s.get())) break;
  }
  OwnedSig sig(ECDSA_SIG_new());
  KRVN_RAISE_RETURN_IF(!sig, ERR_LIB_SM2, ERR_R_ECDSA_LIB, nullptr);
  // ECDSA_SIG_set0 takes over r and s, which is why both are released from their owners. It
  // refuses only null arguments, and both were checked before the loop.
  ECDSA_SIG_set0(sig.get(), r.release(), s.release());
  return sig.release();
}

// Returns 1 for a match and 0 for both a mismatch and an error; only the errors and the rejected
// values raise something on the error queue.
int sm2_sig_verify(const EC_KEY *key, const ECDSA_SIG *sig, const BIGNUM *e) {
  KRVN_RAISE_RETURN_IF(key == nullptr || EC_KEY_get0_ec_group(key) == nullptr || EC_KEY_get0_public_point(key) == nullptr ||
                           sig == nullptr || ECDSA_SIG_get0_r(sig) == nullptr || ECDSA_SIG_get0_s(sig) == nullptr ||
                           e == nullptr,
                       ERR_LIB_SM2, ERR_R_PASSED_NULL_PARAMETER, 0);
  const EC_GROUP *group = EC_KEY_get0_ec_group(key);
  const BIGNUM *order = EC_GROUP_get0_order(group);
  // Everything handled here is public, so an ordinary context and ordinary arithmetic suffice,
  // unlike in sm2_sig_gen.
  OwnedCtx ctx(BN_CTX_new_ex(krvn_ec_key_libctx(key)));
  KRVN_RAISE_RETURN_IF(!ctx, ERR_LIB_SM2, ERR_R_BN_LIB, 0);
  krvn::BnCtxScope frame(ctx.get());
  BIGNUM *t = frame.get();
  BIGNUM *x1 = frame.get();
  KRVN_RAISE_RETURN_IF(x1 == nullptr, ERR_LIB_SM2, ERR_R_BN_LIB, 0);
  OwnedPoint point(EC_POINT_new(group));
  KRVN_RAISE_RETURN_IF(!point, ERR_LIB_SM2, ERR_R_EC_LIB, 0);
  // Range comes first: without it, r + n or s + n would be a second spelling of the same residue.
  KRVN_RAISE_RETURN_IF(!in_signature_range(ECDSA_SIG_get0_r(sig), order) || !in_signature_range(ECDSA_SIG_get0_s(sig), order),
                       ERR_LIB_SM2, SM2_R_BAD_SIGNATURE, 0);
  KRVN_RAISE_RETURN_IF(!BN_mod_add(t, ECDSA_SIG_get0_r(sig), ECDSA_SIG_get0_s(sig), order, ctx.get()), ERR_LIB_SM2,
                       ERR_R_BN_LIB, 0);
  // With t = 0 the public key would drop out of s G + t P, and the result would no longer depend
  // on who signed.
  KRVN_RAISE_RETURN_IF(BN_is_zero(t), ERR_LIB_SM2, SM2_R_BAD_SIGNATURE, 0);
  // Computes s G + t P. With the signing trace, t = 4 + 1 = 5 and s + t d = 1 + 15 is 5 modulo 11,
  // which is k again, so x1 comes out the same. The y coordinate is not needed.
  KRVN_RAISE_RETURN_IF(!EC_POINT_mul(group, point.get(), ECDSA_SIG_get0_s(sig), EC_KEY_get0_public_point(key), t, ctx.get()) ||
                           !EC_POINT_get_affine_coordinates(group, point.get(), x1, nullptr,
                                                            ctx.get()),
                       ERR_LIB_SM2, ERR_R_EC_LIB, 0);
  // t has done its work as a scalar and is reused for the recomputed r.
  KRVN_RAISE_RETURN_IF(!BN_mod_add(t, e, x1, order, ctx.get()), ERR_LIB_SM2, ERR_R_BN_LIB, 0);
  // Both sides are already below n, so a plain comparison decides.
  return BN_cmp(t, ECDSA_SIG_get0_r(sig)) == 0 ? 1 : 0;
}

// Returns 1 or -1, never 0. The caller must provide room for the longest DER signature: with a
// 256-bit order that is 72 bytes, two integers of up to 33 bytes with 2 header bytes each, plus 2
// for the sequence.
int krvn_sm2_internal_sign(const unsigned char *dgst, int dgstlen, unsigned char *sig,
                           unsigned int *siglen, EC_KEY *eckey) {
  // Without a size query nothing tells how much room the caller has.
  KRVN_RAISE_RETURN_IF(sig == nullptr || siglen == nullptr, ERR_LIB_SM2,
                       ERR_R_PASSED_NULL_PARAMETER, -1);
  OwnedBn e(digest_to_e(dgst, dgstlen));
  KRVN_RAISE_RETURN_IF(!e, ERR_LIB_SM2, ERR_R_BN_LIB, -1);
  OwnedSig value(sm2_sig_gen(eckey, e.get()));
  KRVN_RAISE_RETURN_IF(!value, ERR_LIB_SM2, ERR_R_INTERNAL_ERROR, -1);
  // i2d_ECDSA_SIG moves the pointer it is given past the bytes written, so it gets a copy.
  unsigned char *p = sig;
  const int len = i2d_ECDSA_SIG(value.get(), &p);
  KRVN_RAISE_RETURN_IF(len < 0, ERR_LIB_SM2, ERR_R_INTERNAL_ERROR, -1);
  *siglen = static_cast<unsigned int>(len);
  return 1;
}

// Three results are possible: 1 for a match, 0 from a failed sm2_sig_verify, and -1 when the
// encoding or digest cannot be turned into numbers. Callers must compare with 1, since -1 also
// counts as true.
int krvn_sm2_internal_verify(const unsigned char *dgst, int dgstlen, const unsigned char *sig,
                             int sig_len, EC_KEY *eckey) {
  OwnedSig value(ECDSA_SIG_new());
  KRVN_RAISE_RETURN_IF(!value, ERR_LIB_SM2, ERR_R_ECDSA_LIB, -1);
  KRVN_RAISE_RETURN_IF(sig == nullptr || !krvn_ecdsa_sig_d2i_strict(value.get(), sig, sig_len),
                       ERR_LIB_SM2, SM2_R_INVALID_ENCODING, -1);
  OwnedBn e(digest_to_e(dgst, dgstlen));
  KRVN_RAISE_RETURN_IF(!e, ERR_LIB_SM2, ERR_R_BN_LIB, -1);
  return sm2_sig_verify(eckey, value.get(), e.get());
}

// The caller owns the returned signature. Null comes back if either the hashing or the signing
// step fails, and e is freed on both paths.
ECDSA_SIG *krvn_sm2_do_sign(const EC_KEY *key, const EVP_MD *digest, const uint8_t *id,
                            size_t id_len, const uint8_t *msg, size_t msg_len) {
  OwnedBn e(sm2_compute_msg_hash(digest, key, id, id_len, msg, msg_len));
  return e ? sm2_sig_gen(key, e.get()) : nullptr;
}

// A failure to compute e also returns 0, so the result alone does not tell it from a mismatch. The
// identity must be the one used in signing, since it enters e through Z.
int krvn_sm2_do_verify(const EC_KEY *key, const EVP_MD *digest, const ECDSA_SIG *signature,
                       const uint8_t *id, size_t id_len, const uint8_t *msg, size_t msg_len) {
  OwnedBn e(sm2_compute_msg_hash(digest, key, id, id_len, msg, msg_len));
  return e ? sm2_sig_verify(key, signature, e.get()) : 0;
}

}  // extern "C"
