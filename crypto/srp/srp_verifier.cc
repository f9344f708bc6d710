// Verifiers v = g^x mod N for a user's password, as numbers and as the
// texts of a verifier file.
#include <cstddef>

#include "crypto/srp/srp_local.h"
#include "include/internal/owned.h"
#include "include/korvane/bn.h"
#include "include/korvane/crypto.h"
#include "include/korvane/rand.h"
#include "include/korvane/srp.h"

namespace {

using OwnedBn = krvn::Owned<BIGNUM, BN_free>;
using SecretBn = krvn::Owned<BIGNUM, BN_clear_free>;
using OwnedBnCtx = krvn::Owned<BN_CTX, BN_CTX_free>;

// Matches the SHA-1 digest length used for fake users' salts, so the length does not tell the two
// apart.
constexpr size_t kSaltLen = 20;

BIGNUM *random_salt(KRVN_LIB_CTX *libctx) {
  unsigned char salt[kSaltLen];
  if (RAND_bytes_ex(libctx, salt, sizeof salt, 0) <= 0) return nullptr;
  return BN_bin2bn(salt, sizeof salt, nullptr);
}

}  // namespace

extern "C" {

// *salt is both input and output: a given salt is used and left as it is, and a null one is
// replaced by a fresh salt. Neither output changes on failure. An old *verifier is overwritten
// without being freed.
int SRP_create_verifier_BN_ex(const char *user, const char *pass, BIGNUM **salt,
                              BIGNUM **verifier, const BIGNUM *N, const BIGNUM *g,
                              KRVN_LIB_CTX *libctx, const char *propq) {
  if (user == nullptr || pass == nullptr || salt == nullptr || verifier == nullptr ||
      N == nullptr || g == nullptr)
    return 0;
  OwnedBnCtx ctx(BN_CTX_new_ex(libctx));
  if (!ctx) return 0;
  SecretBn fresh_salt;
  if (*salt == nullptr) {
    fresh_salt.reset(random_salt(libctx));
    if (!fresh_salt) return 0;
  }
  const BIGNUM *s = *salt != nullptr ? *salt : fresh_salt.get();
  SecretBn x(SRP_Calc_x_ex(s, user, pass, libctx, propq));
  SecretBn v(BN_new());
  // x stands in for the password: the power is taken in constant time.
  if (!x || !v || krvn_srp_exp_secret(v.get(), g, x.get(), N, ctx.get()) == 0) return 0;
  // Outputs are set after the last step that can fail, so a caller never receives a salt without
  // its verifier.
  if (fresh_salt) *salt = fresh_salt.release();
  *verifier = v.release();
  return 1;
}

int SRP_create_verifier_BN(const char *user, const char *pass, BIGNUM **salt, BIGNUM **verifier,
                           const BIGNUM *N, const BIGNUM *g) {
  return SRP_create_verifier_BN_ex(user, pass, salt, verifier, N, g, nullptr, nullptr);
}

// With N given, N and g are base64 numbers and the result is "*". With N null, g is a group id
// such as "2048", or null for the first known group, and the result is that group's id. Either
// result is static text, not to be freed.
char *SRP_create_verifier_ex(const char *user, const char *pass, char **salt, char **verifier,
                             const char *N, const char *g, KRVN_LIB_CTX *libctx,
                             const char *propq) {
  if (user == nullptr || pass == nullptr || salt == nullptr || verifier == nullptr)
    return nullptr;
  OwnedBn given_N, given_g;
  const BIGNUM *N_bn, *g_bn;
  const char *group_id;
  if (N != nullptr) {
    if (g == nullptr) return nullptr;
    given_N.reset(krvn_srp_b64_to_bn(N, 1));
    given_g.reset(krvn_srp_b64_to_bn(g, 1));
    if (!given_N || !given_g) return nullptr;
    N_bn = given_N.get();
    g_bn = given_g.get();
    group_id = "*";
  } else {
    const SRP_gN *gN = SRP_get_default_gN(g);
    if (gN == nullptr) return nullptr;
    N_bn = gN->N;
    g_bn = gN->g;
    group_id = gN->id;
  }
  SecretBn s(*salt == nullptr ? random_salt(libctx) : krvn_srp_b64_to_bn(*salt, 1));
  if (!s) return nullptr;
  // Since s is already set, SRP_create_verifier_BN_ex leaves this pointer unchanged, and s remains
  // the sole owner of the salt.
  BIGNUM *s_out = s.get();
  BIGNUM *v_out = nullptr;
  if (SRP_create_verifier_BN_ex(user, pass, &s_out, &v_out, N_bn, g_bn, libctx, propq) == 0)
    return nullptr;
  SecretBn v(v_out);
  krvn::OwnedBytes<char> v_text(krvn_srp_bn_to_b64(v.get()));
  if (!v_text) return nullptr;
  // The verifier text exists by now, so a failure here still leaves both outputs untouched. A salt
  // text the caller supplied is not rewritten.
  if (*salt == nullptr) {
    char *s_text = krvn_srp_bn_to_b64(s.get());
    if (s_text == nullptr) return nullptr;
    *salt = s_text;
  }
  *verifier = v_text.release();
  return const_cast<char *>(group_id);
}

char *SRP_create_verifier(const char *user, const char *pass, char **salt, char **verifier,
                          const char *N, const char *g) {
  return SRP_create_verifier_ex(user, pass, salt, verifier, N, g, nullptr, nullptr);
}

}  // extern "C"
