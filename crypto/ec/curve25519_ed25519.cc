// Ed25519, Ed25519ctx and Ed25519ph signatures (RFC 8032) over SHA-512
// fetched from the caller's library context on every call.
#include <cstring>

#include "include/internal/cleanse.h"
#include "include/internal/curve25519.h"
#include "include/korvane/crypto.h"
#include "include/korvane/evp.h"

namespace {

constexpr char kDom2Prefix[] = "SigEd25519 no Ed25519 collisions";

// L's low 16 bytes, little-endian; its high bytes are 0 but for 0x10 at the top.
constexpr uint8_t kOrderLow[16] = {0xed, 0xd3, 0xf5, 0x5c, 0x1a, 0x63, 0x12, 0x58,
                                   0xd6, 0x9c, 0xf7, 0xa2, 0xde, 0xf9, 0xde, 0x14};

struct Part {
  const void *data;
  size_t len;
};

// The flag rules every entry point shares: a context needs the domain block
// and Ed25519ctx needs a context.
bool context_allowed(int dom2flag, int csflag, size_t context_len) {
  if (csflag != 0 && context_len == 0) return false;
  if (dom2flag == 0 && context_len != 0) return false;
  return true;
}

// One SHA-512 over the domain block (when dom2flag is set) and the parts,
// on a context that serves all the hashes of a call.
bool hash_with_domain(EVP_MD_CTX *ctx, const EVP_MD *md, int dom2flag, int phflag, const uint8_t *context,
                      size_t context_len, const Part *parts, int nparts, uint8_t out[64]) {
  if (EVP_DigestInit_ex(ctx, md, nullptr) != 1) return false;
  if (dom2flag != 0) {
    if (context_len > 255) return false;
    const uint8_t flags[2] = {static_cast<uint8_t>(phflag != 0 ? 1 : 0), static_cast<uint8_t>(context_len)};
    if (EVP_DigestUpdate(ctx, kDom2Prefix, sizeof kDom2Prefix - 1) != 1 ||
        EVP_DigestUpdate(ctx, flags, sizeof flags) != 1 ||
        (context_len != 0 && EVP_DigestUpdate(ctx, context, context_len) != 1))
      return false;
  }
  for (int i = 0; i < nparts; ++i)
    if (parts[i].len != 0 && EVP_DigestUpdate(ctx, parts[i].data, parts[i].len) != 1) return false;
  return EVP_DigestFinal_ex(ctx, out, nullptr) == 1;
}

void clamp_scalar(uint8_t az[64]) {
  az[0] &= 248;
  az[31] &= 63;
  az[31] |= 64;
}

void public_of_scalar(uint8_t out[32], const uint8_t a[32]) {
  ed25519_point_ext A;
  ed25519_scalarmult_base(&A, a);
  ed25519_point_encode(out, &A);
  krvn::cleanse_object(&A);
}

// S < L, read on the public signature bytes.
bool scalar_in_range(const uint8_t s[32]) {
  static const uint8_t zero[15] = {};
  if (s[31] > 0x10) return false;
  if (s[31] < 0x10) return true;
  if (std::memcmp(s + 16, zero, sizeof zero) != 0) return false;
  for (int i = 15; i >= 0; --i) {
    if (s[i] < kOrderLow[i]) return true;
    if (s[i] > kOrderLow[i]) return false;
  }
  return false;
}

// The point decoder takes y modulo p and a sign on x = 0, so one point has
// several encodings. A verifier binds the encoding into its hash and must
// take only the one true form, or a neutral public key written as y = p + 1
// would verify anything. x = 0 only where y is 1 or p - 1.
bool public_key_is_canonical(const uint8_t a[32]) {
  bool all_ff = true;
  for (int i = 1; i < 31; ++i) all_ff = all_ff && a[i] == 0xff;
  const uint8_t top = a[31] & 0x7f;
  if (all_ff && top == 0x7f && a[0] >= 0xed) return false;  // y >= p
  if ((a[31] & 0x80) == 0) return true;
  bool one = a[0] == 1 && top == 0;
  for (int i = 1; i < 31 && one; ++i) one = a[i] == 0;
  const bool minus_one = all_ff && top == 0x7f && a[0] == 0xec;
  return !one && !minus_one;
}

}  // namespace

int krvn_ed25519_public_from_private(KRVN_LIB_CTX *libctx, uint8_t out_public_key[32],
                                     const uint8_t private_key[32], const char *propq) {
  EVP_MD *md = EVP_MD_fetch(libctx, "SHA512", propq);
  if (md == nullptr) return 0;
  uint8_t az[64];
  const int ok = EVP_Digest(private_key, 32, az, nullptr, md, nullptr);
  EVP_MD_free(md);
  if (ok == 1) {
    clamp_scalar(az);
    public_of_scalar(out_public_key, az);
  }
  KORVANE_cleanse(az, sizeof az);
  return ok == 1 ? 1 : 0;
}

namespace {

// own_pair: the caller holds public_key as the private key's own, derived
// from it or checked against it once, so it is not recomputed here.
int sign(uint8_t out_sig[64], const uint8_t *tbs, size_t tbs_len, const uint8_t public_key[32],
         const uint8_t private_key[32], bool own_pair, int dom2flag, int phflag, int csflag,
         const uint8_t *context, size_t context_len, KRVN_LIB_CTX *libctx, const char *propq) {
  EVP_MD *md = EVP_MD_fetch(libctx, "SHA512", propq);
  EVP_MD_CTX *ctx = EVP_MD_CTX_new();
  uint8_t az[64], nonce[64], hram[64], own_public[32];
  ed25519_point_ext A, R;
  uint8_t same_key = 0xff;
  int result = 0;
  if (context == nullptr) context_len = 0;
  if (!context_allowed(dom2flag, csflag, context_len) || md == nullptr || ctx == nullptr) goto exit;
  {
    const Part seed[] = {{private_key, 32}};
    if (!hash_with_domain(ctx, md, 0, 0, nullptr, 0, seed, 1, az)) goto exit;
  }
  clamp_scalar(az);
  {
    const Part parts[] = {{az + 32, 32}, {tbs, tbs_len}};
    if (!hash_with_domain(ctx, md, dom2flag, phflag, context, context_len, parts, 2, nonce)) goto exit;
  }
  sc25519_reduce(nonce);
  if (own_pair) {
    ed25519_scalarmult_base(&R, nonce);
    ed25519_point_encode(out_sig, &R);
  } else {
    // Two signatures of one message under different public keys give away
    // the secret scalar, so only the private key's own public key is taken;
    // its product with B shares the nonce's table scans and inversion. The
    // verdict is a mask applied to the signature at the end: nothing
    // branches on a value computed from the private key.
    ed25519_scalarmult_base2(&A, az, &R, nonce);
    ed25519_point_encode2(own_public, &A, out_sig, &R);
    same_key = static_cast<uint8_t>(CRYPTO_memcmp(own_public, public_key, 32) - 1);
  }
  {
    const Part parts[] = {{out_sig, 32}, {public_key, 32}, {tbs, tbs_len}};
    if (!hash_with_domain(ctx, md, dom2flag, phflag, context, context_len, parts, 3, hram)) goto exit;
  }
  sc25519_reduce(hram);
  sc25519_muladd(out_sig + 32, hram, az, nonce);
  for (int i = 0; i < 64; ++i) out_sig[i] &= same_key;
  result = same_key & 1;
exit:
  KORVANE_cleanse(nonce, sizeof nonce);
  KORVANE_cleanse(az, sizeof az);
  krvn::cleanse_object(&A);
  krvn::cleanse_object(&R);
  EVP_MD_free(md);
  EVP_MD_CTX_free(ctx);
  return result;
}

}  // namespace

int krvn_ed25519_sign(uint8_t out_sig[64], const uint8_t *tbs, size_t tbs_len, const uint8_t public_key[32],
                      const uint8_t private_key[32], int dom2flag, int phflag, int csflag,
                      const uint8_t *context, size_t context_len, KRVN_LIB_CTX *libctx, const char *propq) {
  return sign(out_sig, tbs, tbs_len, public_key, private_key, false, dom2flag, phflag, csflag, context,
              context_len, libctx, propq);
}

int krvn_ed25519_sign_own_pair(uint8_t out_sig[64], const uint8_t *tbs, size_t tbs_len,
                               const uint8_t public_key[32], const uint8_t private_key[32], int dom2flag,
                               int phflag, int csflag, const uint8_t *context, size_t context_len,
                               KRVN_LIB_CTX *libctx, const char *propq) {
  return sign(out_sig, tbs, tbs_len, public_key, private_key, true, dom2flag, phflag, csflag, context,
              context_len, libctx, propq);
}

// The cofactorless check S*B = R + h*A, on encodings: R is never decoded, so
// an R that is not the canonical encoding of the recomputed point fails.
int krvn_ed25519_verify(const uint8_t *tbs, size_t tbs_len, const uint8_t signature[64],
                        const uint8_t public_key[32], int dom2flag, int phflag, int csflag,
                        const uint8_t *context, size_t context_len, KRVN_LIB_CTX *libctx, const char *propq) {
  if (context == nullptr) context_len = 0;
  if (!context_allowed(dom2flag, csflag, context_len)) return 0;
  if (!scalar_in_range(signature + 32) || !public_key_is_canonical(public_key)) return 0;
  ed25519_point_ext A;
  if (ed25519_point_decode_vartime(&A, public_key) != 0) return 0;
  fe25519_neg(&A.X, &A.X);
  fe25519_neg(&A.T, &A.T);

  EVP_MD *md = EVP_MD_fetch(libctx, "SHA512", propq);
  if (md == nullptr) return 0;
  EVP_MD_CTX *ctx = EVP_MD_CTX_new();
  uint8_t h[64];
  const Part parts[] = {{signature, 32}, {public_key, 32}, {tbs, tbs_len}};
  int result = 0;
  if (ctx != nullptr && hash_with_domain(ctx, md, dom2flag, phflag, context, context_len, parts, 3, h)) {
    sc25519_reduce(h);
    ed25519_point_proj r;
    ed25519_double_scalarmult_vartime(&r, h, &A, signature + 32);
    ed25519_point_ext rx;
    rx.X = r.X;
    rx.Y = r.Y;
    rx.Z = r.Z;
    uint8_t rcheck[32];
    ed25519_point_encode(rcheck, &rx);
    result = CRYPTO_memcmp(rcheck, signature, 32) == 0 ? 1 : 0;
  }
  EVP_MD_free(md);
  EVP_MD_CTX_free(ctx);
  return result;
}
