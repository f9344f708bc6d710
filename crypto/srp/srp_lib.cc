// The SRP-6a values of RFC 5054 and the table of known groups. Every power
// whose exponent is a secret (a, b, x and a + u x) runs on the
// constant-time exponentiation; the public ones (v^u) need not.
#include <cstddef>
#include <cstring>

#include "crypto/srp/srp_local.h"
#include "include/internal/bn_prime.h"
#include "include/internal/owned.h"
#include "include/korvane/bn.h"
#include "include/korvane/crypto.h"
#include "include/korvane/evp.h"
#include "include/korvane/srp.h"

namespace {

using OwnedBn = krvn::Owned<BIGNUM, BN_free>;
using SecretBn = krvn::Owned<BIGNUM, BN_clear_free>;
using OwnedBnCtx = krvn::Owned<BN_CTX, BN_CTX_free>;
using OwnedMd = krvn::Owned<EVP_MD, EVP_MD_free>;
using OwnedMdCtx = krvn::Owned<EVP_MD_CTX, EVP_MD_CTX_free>;

// Largest first; SRP_get_default_gN(null) gives the first row.
constexpr SRP_gN kKnownGroups[] = {
    {const_cast<char *>("8192"), &krvn_bn_generator_19, &krvn_bn_rfc3526_prime_8192},
    {const_cast<char *>("6144"), &krvn_bn_generator_5, &krvn_bn_rfc3526_prime_6144},
    {const_cast<char *>("4096"), &krvn_bn_generator_5, &krvn_bn_rfc3526_prime_4096},
    {const_cast<char *>("3072"), &krvn_bn_generator_5, &krvn_bn_rfc3526_prime_3072},
    {const_cast<char *>("2048"), &krvn_bn_generator_2, &krvn_bn_srp_prime_2048},
    {const_cast<char *>("1536"), &krvn_bn_generator_2, &krvn_bn_srp_prime_1536},
    {const_cast<char *>("1024"), &krvn_bn_generator_2, &krvn_bn_srp_prime_1024},
};

// SHA1(PAD(x) || PAD(y)). Each operand is N itself or below it, so that its
// padded form has N's length.
BIGNUM *hash_padded(const BIGNUM *x, const BIGNUM *y, const BIGNUM *N, KRVN_LIB_CTX *libctx,
                    const char *propq) {
  // N itself is recognised by its address, which is how calc_k can pass it as an operand; another
  // operand has to be smaller in magnitude, so a separate number equal to N is refused. The check
  // also ensures both fit the n-byte halves below.
  if ((x != N && BN_ucmp(x, N) >= 0) || (y != N && BN_ucmp(y, N) >= 0)) return nullptr;
  const int n = BN_num_bytes(N);
  if (n <= 0) return nullptr;
  // The halves sit back to back with zeros in front of short values. For a 1024-bit N, n is 128,
  // the block has 256 bytes, and y = 2 becomes 127 zero bytes and a 2. Without the padding the
  // digest would depend on how many leading zero bytes a number happens to have.
  krvn::OwnedBytes<> buf(static_cast<unsigned char *>(KRVN_malloc(2 * static_cast<size_t>(n))));
  if (!buf || BN_bn2binpad(x, buf.get(), n) < 0 || BN_bn2binpad(y, buf.get() + n, n) < 0)
    return nullptr;
  unsigned char digest[kSrpDigestLen];
  const SrpPiece piece{buf.get(), 2 * static_cast<size_t>(n)};
  if (krvn_srp_sha1(&piece, 1, digest, libctx, propq) == 0) return nullptr;
  return BN_bin2bn(digest, kSrpDigestLen, nullptr);
}

// k = SHA1(N || PAD(g)).
BIGNUM *calc_k(const BIGNUM *N, const BIGNUM *g, KRVN_LIB_CTX *libctx, const char *propq) {
  // Passing N as both operand and modulus takes the address exemption in hash_padded; g has to be
  // below N, or the result is null.
  return hash_padded(N, g, N, libctx, propq);
}

}  // namespace

extern "C" {

int krvn_srp_exp_secret(BIGNUM *r, const BIGNUM *base, const BIGNUM *exp, const BIGNUM *N,
                        BN_CTX *ctx) {
  return BN_mod_exp_mont_consttime(r, base, exp, N, ctx, nullptr);
}

// The pieces run together with no separator or length between them, so a caller that needs a
// boundary supplies it as a piece, as SRP_Calc_x_ex does with ":". The digest and context are
// owned here and freed on each return.
int krvn_srp_sha1(const SrpPiece *pieces, int n, unsigned char out[kSrpDigestLen],
                  KRVN_LIB_CTX *libctx, const char *propq) {
  OwnedMd sha1(EVP_MD_fetch(libctx, "SHA1", propq));
  OwnedMdCtx ctx(EVP_MD_CTX_new());
  if (!sha1 || !ctx || EVP_DigestInit_ex(ctx.get(), sha1.get(), nullptr) == 0) return 0;
  for (int i = 0; i < n; i++) {
    if (EVP_DigestUpdate(ctx.get(), pieces[i].data, pieces[i].len) == 0) return 0;
  }
  return EVP_DigestFinal_ex(ctx.get(), out, nullptr);
}

// u = SHA1(PAD(A) || PAD(B)). Client and server must pass A and B in this order to reach the same
// u. A value not reduced below N gives null, as does a failed fetch or allocation.
BIGNUM *SRP_Calc_u_ex(const BIGNUM *A, const BIGNUM *B, const BIGNUM *N, KRVN_LIB_CTX *libctx,
                      const char *propq) {
  if (A == nullptr || B == nullptr || N == nullptr) return nullptr;
  return hash_padded(A, B, N, libctx, propq);
}

BIGNUM *SRP_Calc_u(const BIGNUM *A, const BIGNUM *B, const BIGNUM *N) {
  return SRP_Calc_u_ex(A, B, N, nullptr, nullptr);
}

// S = (A v^u)^b mod N, the same number the client reaches from its side. With N = 23, g = 5, a =
// 6, b = 3, x = 4 and u = 2: A = 8 and v = 4, so A v^u = 8 * 16 = 13 mod 23, and 13^3 = 12 mod 23.
BIGNUM *SRP_Calc_server_key(const BIGNUM *A, const BIGNUM *v, const BIGNUM *u, const BIGNUM *b,
                            const BIGNUM *N) {
  if (A == nullptr || v == nullptr || u == nullptr || b == nullptr || N == nullptr) return nullptr;
  OwnedBnCtx ctx(BN_CTX_new());
  SecretBn tmp(BN_new());
  SecretBn S(BN_new());
  if (!ctx || !tmp || !S) return nullptr;
  // The product reuses tmp as input and output. The || chain stops at the first failure, and the
  // owners then clear and free the intermediate values.
  if (BN_mod_exp(tmp.get(), v, u, N, ctx.get()) == 0 ||
      BN_mod_mul(tmp.get(), A, tmp.get(), N, ctx.get()) == 0 ||
      !krvn_srp_exp_secret(S.get(), tmp.get(), b, N, ctx.get()))
    return nullptr;
  return S.release();
}

// B = (k v + g^b) mod N. The client can take k v off again because it derives v = g^x from the
// password; k comes from N and g alone, so both sides compute it separately.
BIGNUM *SRP_Calc_B_ex(const BIGNUM *b, const BIGNUM *N, const BIGNUM *g, const BIGNUM *v,
                      KRVN_LIB_CTX *libctx, const char *propq) {
  if (b == nullptr || N == nullptr || g == nullptr || v == nullptr) return nullptr;
  OwnedBnCtx ctx(BN_CTX_new_ex(libctx));
  // g^b and k v are cleared when freed, since either one together with the published B would give
  // the other. B itself goes to the peer and needs no clearing.
  SecretBn gb(BN_new());
  SecretBn kv(BN_new());
  OwnedBn B(BN_new());
  if (!ctx || !gb || !kv || !B || !krvn_srp_exp_secret(gb.get(), g, b, N, ctx.get())) return nullptr;
  OwnedBn k(calc_k(N, g, libctx, propq));
  // Reducing the sum keeps B below N, which SRP_Calc_u_ex requires of it later.
  if (!k || BN_mod_mul(kv.get(), v, k.get(), N, ctx.get()) == 0 ||
      BN_mod_add(B.get(), gb.get(), kv.get(), N, ctx.get()) == 0)
    return nullptr;
  return B.release();
}

BIGNUM *SRP_Calc_B(const BIGNUM *b, const BIGNUM *N, const BIGNUM *g, const BIGNUM *v) {
  return SRP_Calc_B_ex(b, N, g, v, nullptr, nullptr);
}

// x = SHA1(s || SHA1(user ":" pass)). The verifier and the client's key depend on the same x, so
// any change in the order or the separator makes stored verifiers useless.
BIGNUM *SRP_Calc_x_ex(const BIGNUM *s, const char *user, const char *pass, KRVN_LIB_CTX *libctx,
                      const char *propq) {
  if (s == nullptr || user == nullptr || pass == nullptr) return nullptr;
  // The salt is hashed in its shortest form, without leading zero bytes: a 20-byte salt that
  // starts with one zero byte, followed by a non-zero byte, contributes 19 bytes.
  const size_t slen = static_cast<size_t>(BN_num_bytes(s));
  // A zero salt has length 0; asking for one byte keeps a null result meaning a failed allocation.
  krvn::OwnedBytes<> cs(static_cast<unsigned char *>(KRVN_malloc(slen > 0 ? slen : 1)));
  if (!cs) return nullptr;
  BN_bn2bin(s, cs.get());
  unsigned char inner[kSrpDigestLen], outer[kSrpDigestLen];
  const SrpPiece credentials[] = {{user, std::strlen(user)}, {":", 1}, {pass, std::strlen(pass)}};
  // This list refers to inner before it is filled. That works because the && below runs the
  // credentials hash first and skips the salted one if it fails.
  const SrpPiece salted[] = {{cs.get(), slen}, {inner, sizeof inner}};
  BIGNUM *x = nullptr;
  if (krvn_srp_sha1(credentials, 3, inner, libctx, propq) != 0 &&
      krvn_srp_sha1(salted, 2, outer, libctx, propq) != 0)
    x = BN_bin2bn(outer, kSrpDigestLen, nullptr);
  // Both digests are as good as the password to an attacker.
  KORVANE_cleanse(inner, sizeof inner);
  KORVANE_cleanse(outer, sizeof outer);
  return x;
}

BIGNUM *SRP_Calc_x(const BIGNUM *s, const char *user, const char *pass) {
  return SRP_Calc_x_ex(s, user, pass, nullptr, nullptr);
}

// A = g^a mod N. The exponent a is the client's secret, hence the constant-time power, while A is
// sent out and is freed without clearing.
BIGNUM *SRP_Calc_A(const BIGNUM *a, const BIGNUM *N, const BIGNUM *g) {
  if (a == nullptr || N == nullptr || g == nullptr) return nullptr;
  OwnedBnCtx ctx(BN_CTX_new());
  OwnedBn A(BN_new());
  if (!ctx || !A || !krvn_srp_exp_secret(A.get(), g, a, N, ctx.get())) return nullptr;
  return A.release();
}

// K = (B - k g^x)^(a + u x) mod N, which equals the server's S. In the numbers used at
// SRP_Calc_server_key, B - k g^x leaves g^b = 10, the exponent is 6 + 2 * 4 = 14, and 10^14 = 12
// mod 23. With a wrong password g^x is not v, so the k v term does not cancel.
BIGNUM *SRP_Calc_client_key_ex(const BIGNUM *N, const BIGNUM *B, const BIGNUM *g, const BIGNUM *x,
                               const BIGNUM *a, const BIGNUM *u, KRVN_LIB_CTX *libctx,
                               const char *propq) {
  if (N == nullptr || B == nullptr || g == nullptr || x == nullptr || a == nullptr ||
      u == nullptr)
    return nullptr;
  OwnedBnCtx ctx(BN_CTX_new_ex(libctx));
  SecretBn base(BN_new());
  SecretBn kgx(BN_new());
  SecretBn ux(BN_new());
  // The exponent is a plain integer sum, not reduced mod N: exponents repeat with the order of g,
  // which is not N, so such a reduction would change the key.
  SecretBn exponent(BN_new());
  SecretBn K(BN_new());
  if (!ctx || !base || !kgx || !ux || !exponent || !K) return nullptr;
  OwnedBn k(calc_k(N, g, libctx, propq));
  // base = B - k g^x, exponent = a + u x.
  if (!k || !krvn_srp_exp_secret(kgx.get(), g, x, N, ctx.get()) ||
      BN_mod_mul(kgx.get(), kgx.get(), k.get(), N, ctx.get()) == 0 ||
      BN_mod_sub(base.get(), B, kgx.get(), N, ctx.get()) == 0 ||
      BN_mul(ux.get(), u, x, ctx.get()) == 0 || BN_add(exponent.get(), a, ux.get()) == 0 ||
      !krvn_srp_exp_secret(K.get(), base.get(), exponent.get(), N, ctx.get()))
    return nullptr;
  return K.release();
}

BIGNUM *SRP_Calc_client_key(const BIGNUM *N, const BIGNUM *B, const BIGNUM *g, const BIGNUM *x,
                            const BIGNUM *a, const BIGNUM *u) {
  return SRP_Calc_client_key_ex(N, B, g, x, a, u, nullptr, nullptr);
}

// Returns 1 when B is not a multiple of N, so 0, N and 2N are refused. Call it before computing a
// key: A = 0 mod N, for one, makes the server's S zero whatever the password. Null input and
// failures also give 0, so a caller can treat 0 as a refusal.
int SRP_Verify_B_mod_N(const BIGNUM *B, const BIGNUM *N) {
  if (B == nullptr || N == nullptr) return 0;
  OwnedBnCtx ctx(BN_CTX_new());
  OwnedBn r(BN_new());
  if (!ctx || !r || BN_nnmod(r.get(), B, N, ctx.get()) == 0) return 0;
  return BN_is_zero(r.get()) ? 0 : 1;
}

int SRP_Verify_A_mod_N(const BIGNUM *A, const BIGNUM *N) { return SRP_Verify_B_mod_N(A, N); }

// Generator and modulus must match within the same row; a known N with another g gives null. The
// returned id is static text that the caller must not free.
char *SRP_check_known_gN_param(const BIGNUM *g, const BIGNUM *N) {
  if (g == nullptr || N == nullptr) return nullptr;
  for (const SRP_gN &row : kKnownGroups) {
    if (BN_cmp(row.g, g) == 0 && BN_cmp(row.N, N) == 0) return row.id;
  }
  return nullptr;
}

// The id is compared as exact text, such as "2048". The row returned is the constant table entry
// with its const cast away, so a caller must neither write to it nor free it.
SRP_gN *SRP_get_default_gN(const char *id) {
  if (id == nullptr) return const_cast<SRP_gN *>(&kKnownGroups[0]);
  for (const SRP_gN &row : kKnownGroups) {
    if (std::strcmp(row.id, id) == 0) return const_cast<SRP_gN *>(&row);
  }
  return nullptr;
}

}  // extern "C"
