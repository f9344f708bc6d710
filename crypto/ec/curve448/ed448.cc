// Ed448 and Ed448ph (RFC 8032 section 5.2) over SHAKE256, fetched anew in
// the caller's library context for every hash. Nothing here raises errors
// of its own: a failed digest leaves the digest layer's records.
#include <cstring>

#include "crypto/ec/curve448/point.h"
#include "include/internal/cleanse.h"
#include "include/internal/constant_time.h"
#include "include/internal/curve448.h"
#include "include/korvane/crypto.h"
#include "include/korvane/evp.h"

namespace krvn::curve448 {
namespace {

// Derives Ed448 public keys, signs and verifies; the extern "C" functions at the end are wrappers
// over the internal routines. A 57-byte seed is hashed, its first 57 output bytes are clamped into
// the secret scalar a, and signing takes the next 57 as the prefix of the nonce hash. With B the
// base point, a signature is R = rB and S = ka + r, where r hashes the prefix and message and k
// hashes R, the public key and message. Verification recomputes k and compares SB - kA with R.
// Both sides hash through hash_to_scalar, so they agree only under the same context and prehash
// flag.
constexpr char kDigestName[] = "SHAKE256";
// An array without a terminating zero, so sizeof gives exactly the 8 octets to be hashed.
constexpr uint8_t kDom4[8] = {'S', 'i', 'g', 'E', 'd', '4', '4', '8'};
// The context length is hashed as a single octet, which caps it at 255.
constexpr size_t kMaxContext = 255;
// RFC 8032's group order L, little-endian, with the zero 57th byte.
constexpr uint8_t kOrder[ED448_KEYLEN] = {
    0xf3, 0x44, 0x58, 0xab, 0x92, 0xc2, 0x78, 0x23, 0x55, 0x8f, 0xc5, 0x8d, 0x72, 0xc2, 0x6c, 0x21, 0x90, 0x36, 0xd6,
    0xae, 0x49, 0xdb, 0x4e, 0xc4, 0xe9, 0x23, 0xca, 0x7c, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff,
    0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0x3f, 0x00};

// SHAKE256 is an extendable-output function: a shorter output is a prefix of a longer one. The 57
// bytes asked for in key derivation therefore equal the first half of the 114 that signing asks
// for.
int oneshot_hash(KRVN_LIB_CTX *ctx, uint8_t *out, size_t outlen, const uint8_t *in, size_t inlen,
                 const char *propq) {
  EVP_MD_CTX *hashctx = EVP_MD_CTX_new();
  if (hashctx == nullptr) return 0;
  EVP_MD *shake = EVP_MD_fetch(ctx, kDigestName, propq);
  const int ok = shake != nullptr && EVP_DigestInit_ex(hashctx, shake, nullptr) &&
                 EVP_DigestUpdate(hashctx, in, inlen) && EVP_DigestFinalXOF(hashctx, out, outlen);
  EVP_MD_free(shake);
  EVP_MD_CTX_free(hashctx);
  return ok;
}

// Restarts hashctx and absorbs the domain header ahead of any key or message bytes. A prehashed
// call with context "abc" absorbs SigEd448, then octets 1 and 3, then abc.
int hash_init_with_dom(KRVN_LIB_CTX *ctx, EVP_MD_CTX *hashctx, uint8_t prehashed, uint8_t for_prehash,
                       const uint8_t *context, size_t context_len, const char *propq) {
  if (context_len > kMaxContext) return 0;
  EVP_MD *shake = EVP_MD_fetch(ctx, kDigestName, propq);
  if (shake == nullptr) return 0;
  const uint8_t octets[2] = {static_cast<uint8_t>((prehashed != 0) + (for_prehash != 0)),
                             static_cast<uint8_t>(context_len)};
  const int ok = EVP_DigestInit_ex(hashctx, shake, nullptr) && EVP_DigestUpdate(hashctx, kDom4, sizeof kDom4) &&
                 EVP_DigestUpdate(hashctx, octets, sizeof octets) &&
                 (context_len == 0 || EVP_DigestUpdate(hashctx, context, context_len));
  // Updates continue after this release, so the code relies on hashctx holding its own reference
  // to the digest.
  EVP_MD_free(shake);
  return ok;
}

// Clearing the two low bits makes the scalar a multiple of the cofactor 4; setting the top bit of
// byte 55 fixes bit 447 as the highest one. Only the first 57 bytes change.
void clamp(uint8_t h[ED448_KEYLEN]) {
  h[0] &= 0xFC;
  h[ED448_KEYLEN - 1] = 0;
  h[ED448_KEYLEN - 2] |= 0x80;
}

// The encoding of s B, through the comb on s/4: encoding multiplies by 4.
void encode_base_multiple(uint8_t out[ED448_KEYLEN], const curve448_scalar &s) {
  curve448_scalar quarter;
  // Halving is modulo the odd group order, so an odd s has an exact quarter too. Modulo 13, for
  // example, 5 halves to 9 and then to 11, and 4 * 11 = 44 = 5.
  curve448_scalar_halve(quarter, s);
  curve448_scalar_halve(quarter, quarter);
  curve448_point p;
  curve448_precomputed_scalarmul(p, curve448_precomputed_base, quarter);
  curve448_point_encode_eddsa(out, p);
  curve448_point_destroy(p);
  curve448_scalar_destroy(quarter);
}

int ed448_derive_public_key(KRVN_LIB_CTX *ctx, uint8_t pub[ED448_KEYLEN], const uint8_t seed[ED448_KEYLEN],
                            const char *propq) {
  uint8_t h[ED448_KEYLEN];
  // A failed hash returns before pub is written.
  if (!oneshot_hash(ctx, h, sizeof h, seed, ED448_KEYLEN, propq)) return 0;
  clamp(h);
  curve448_scalar s;
  curve448_scalar_decode_long(s, h, sizeof h);
  encode_base_multiple(pub, s);
  curve448_scalar_destroy(s);
  cleanse_object(&h);
  return 1;
}

// Feeds the parts and finishes into a scalar; hashctx is started afresh.
int hash_to_scalar(curve448_scalar &out, KRVN_LIB_CTX *ctx, EVP_MD_CTX *hashctx, uint8_t prehashed,
                   const uint8_t *context, size_t context_len, const char *propq, const uint8_t *part1,
                   size_t len1, const uint8_t *part2, size_t len2, const uint8_t *message, size_t length) {
  // 114 bytes are far wider than the order, so reducing them leaves no noticeable bias in the
  // scalar. That matters most for the nonce.
  uint8_t digest[ED448_SIGSIZE];
  const int ok = hash_init_with_dom(ctx, hashctx, prehashed, 0, context, context_len, propq) &&
                 EVP_DigestUpdate(hashctx, part1, len1) && (len2 == 0 || EVP_DigestUpdate(hashctx, part2, len2)) &&
                 (length == 0 || EVP_DigestUpdate(hashctx, message, length)) &&
                 EVP_DigestFinalXOF(hashctx, digest, sizeof digest);
  if (ok) curve448_scalar_decode_long(out, digest, sizeof digest);
  cleanse_object(&digest);
  return ok;
}

int ed448_sign_int(KRVN_LIB_CTX *ctx, uint8_t sig[ED448_SIGSIZE], const uint8_t seed[ED448_KEYLEN],
                   const uint8_t pub[ED448_KEYLEN], const uint8_t *message, size_t length, uint8_t prehashed,
                   const uint8_t *context, size_t context_len, const char *propq) {
  // hash_init_with_dom has the same limit, but testing here refuses a long context before the seed
  // is hashed.
  if (context_len > kMaxContext) return 0;
  EVP_MD_CTX *hashctx = EVP_MD_CTX_new();
  if (hashctx == nullptr) return 0;
  uint8_t expanded[ED448_SIGSIZE];
  uint8_t own_pub[ED448_KEYLEN];
  // The signature is built here and copied out last, so sig stays untouched if a hash fails.
  uint8_t out[ED448_SIGSIZE] = {0};
  curve448_scalar a, r, k, s;
  int ok = oneshot_hash(ctx, expanded, sizeof expanded, seed, ED448_KEYLEN, propq);
  mask_t same_key = 0;
  if (ok) {
    clamp(expanded);
    curve448_scalar_decode_long(a, expanded, ED448_KEYLEN);
    // Two signatures of one message under different public keys give the
    // secret scalar away: the key passed must be the seed's own. The
    // verdict is a mask, applied to the output at the end, so nothing
    // branches on a value computed from the seed.
    encode_base_multiple(own_pub, a);
    same_key = ct::is_zero<uint32_t>(static_cast<uint32_t>(CRYPTO_memcmp(own_pub, pub, ED448_KEYLEN)));
  }
  // The nonce comes from the secret prefix, the context and the message, so signing the same input
  // again gives the same r. The second part is empty here.
  ok = ok && hash_to_scalar(r, ctx, hashctx, prehashed, context, context_len, propq, expanded + ED448_KEYLEN,
                            ED448_KEYLEN, nullptr, 0, message, length);
  cleanse_object(&expanded);
  if (ok) {
    encode_base_multiple(out, r);
    // out already starts with the encoded R, which has to be in place before k is hashed. hashctx
    // can serve again because hash_to_scalar restarts it.
    ok = hash_to_scalar(k, ctx, hashctx, prehashed, context, context_len, propq, out, ED448_KEYLEN, pub,
                        ED448_KEYLEN, message, length);
  }
  if (ok) {
    // S = ka + r modulo the order, which the verifier's equation undoes.
    curve448_scalar_mul(s, k, a);
    curve448_scalar_add(s, s, r);
    curve448_scalar_encode(out + ED448_KEYLEN, s);
    // With a mismatched public key this writes 114 zero bytes, and the next line turns the result
    // into 0.
    for (size_t i = 0; i < ED448_SIGSIZE; i++) sig[i] = static_cast<uint8_t>(out[i] & same_key);
    ok &= static_cast<int>(same_key & 1);
  }
  curve448_scalar_destroy(a);
  curve448_scalar_destroy(r);
  curve448_scalar_destroy(k);
  curve448_scalar_destroy(s);
  cleanse_object(&out);
  cleanse_object(&own_pub);
  EVP_MD_CTX_free(hashctx);
  return ok;
}

int ed448_verify_int(KRVN_LIB_CTX *ctx, const uint8_t sig[ED448_SIGSIZE], const uint8_t pub[ED448_KEYLEN],
                     const uint8_t *message, size_t length, uint8_t prehashed, const uint8_t *context,
                     uint8_t context_len, const char *propq) {
  // S < L, its 57th byte zero; the bytes are public.
  for (size_t i = ED448_KEYLEN; i-- > 0;) {
    // Compares from the most significant byte down: a larger byte refuses, a smaller one settles
    // it, and equality through byte 0 means S = L, also refused. Without this check S + L would
    // pass as a second signature on the same message.
    if (sig[ED448_KEYLEN + i] > kOrder[i]) return 0;
    if (sig[ED448_KEYLEN + i] < kOrder[i]) break;
    if (i == 0) return 0;
  }
  curve448_point pk, r_point;
  if (curve448_point_decode_eddsa(pk, pub) != 0xFFFFFFFFu) return 0;
  if (curve448_point_decode_eddsa(r_point, sig) != 0xFFFFFFFFu) return 0;

  EVP_MD_CTX *hashctx = EVP_MD_CTX_new();
  if (hashctx == nullptr) return 0;
  curve448_scalar k;
  // k covers R and the public key as the bytes received, not as re-encoded points, matching what
  // the signer hashed.
  const int hashed = hash_to_scalar(k, ctx, hashctx, prehashed, context, context_len, propq, sig, ED448_KEYLEN,
                                    pub, ED448_KEYLEN, message, length);
  EVP_MD_CTX_free(hashctx);
  if (!hashed) return 0;

  curve448_scalar c, s;
  // Negating k lets one double product compute SB + (-k)A. For a genuine signature that is (ka +
  // r)B - kaB = rB, the point R.
  curve448_scalar_sub(c, curve448_scalar_zero, k);
  curve448_scalar_decode_long(s, sig + ED448_KEYLEN, ED448_KEYLEN);
  curve448_point p;
  curve448_base_double_scalarmul(p, s, pk, c);
  return curve448_point_eq(p, r_point) == 0xFFFFFFFFu;
}

}  // namespace
}  // namespace krvn::curve448

using namespace krvn::curve448;

extern "C" {

int krvn_ed448_public_from_private(KRVN_LIB_CTX *libctx, uint8_t out_public_key[57], const uint8_t private_key[57],
                                   const char *propq) {
  return ed448_derive_public_key(libctx, out_public_key, private_key, propq);
}

// A non-zero phflag changes only the domain octet; nothing here hashes the message first. The
// caller must then pass the prehash itself as message.
int krvn_ed448_sign(KRVN_LIB_CTX *libctx, uint8_t *out_sig, const uint8_t *message, size_t message_len,
                    const uint8_t public_key[57], const uint8_t private_key[57], const uint8_t *context,
                    size_t context_len, const uint8_t phflag, const char *propq) {
  // The internal routine takes the seed before the public key, the reverse of this interface. Both
  // are byte pointers, so the compiler would not catch an exchange.
  return ed448_sign_int(libctx, out_sig, private_key, public_key, message, message_len, phflag, context,
                        context_len, propq);
}

int krvn_ed448_verify(KRVN_LIB_CTX *libctx, const uint8_t *message, size_t message_len, const uint8_t signature[114],
                      const uint8_t public_key[57], const uint8_t *context, uint8_t context_len,
                      const uint8_t phflag, const char *propq) {
  return ed448_verify_int(libctx, signature, public_key, message, message_len, phflag, context, context_len, propq);
}

// The length is tested before any byte is read; the answer is then whether the encoding decodes to
// a point.
int krvn_ed448_pubkey_verify(const uint8_t *pub, size_t pub_len) {
  if (pub_len != ED448_KEYLEN) return 0;
  curve448_point p;
  const mask_t ok = curve448_point_decode_eddsa(p, pub);
  return ok == 0xFFFFFFFFu;
}

int ed448ph_sign(KRVN_LIB_CTX *libctx, uint8_t *out_sig, const uint8_t hash[64], const uint8_t public_key[57],
                 const uint8_t private_key[57], const uint8_t *context, size_t context_len, const char *propq) {
  return ed448_sign_int(libctx, out_sig, private_key, public_key, hash, ED448_PREHASH_LEN, 1, context, context_len,
                        propq);
}

int ed448ph_verify(KRVN_LIB_CTX *libctx, const uint8_t hash[64], const uint8_t signature[114],
                   const uint8_t public_key[57], const uint8_t *context, uint8_t context_len, const char *propq) {
  return ed448_verify_int(libctx, signature, public_key, hash, ED448_PREHASH_LEN, 1, context, context_len, propq);
}

// Yields the bytes that signing clamps into its scalar, less the zeroed 57th. They are left
// unclamped, since X448 applies the same clamping to its private key.
int ed448_convert_private_key_to_x448(KRVN_LIB_CTX *libctx, uint8_t x[56], const uint8_t ed[57], const char *propq) {
  return oneshot_hash(libctx, x, X448_KEYLEN, ed, ED448_KEYLEN, propq);
}

}  // extern "C"
