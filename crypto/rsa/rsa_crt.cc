// The private-key power by the Chinese remainder theorem: balanced
// two-prime keys in constant time on fixed-top numbers with both half-size
// powers in one pass, other keys prime by prime, and a check of every
// result against e that falls back to d when a fault broke the CRT.
#include "crypto/rsa/rsa_local.h"
#include "include/internal/bignum.h"
#include "include/internal/constant_time.h"
#include "include/internal/rsa.h"
#include "include/korvane/bn.h"
#include "include/korvane/crypto.h"
#include "runtime/runtime.h"

namespace {

using krvn::rsa::SecretView;

// The Montgomery contexts of the primes, set up once under the key lock
// from constant-time views of the primes.
bool cache_prime_monts(RSA *rsa, BN_CTX *ctx) {
  SecretView p(rsa->p), q(rsa->q);
  if (BN_MONT_CTX_set_locked(&rsa->_method_mod_p, rsa->lock, p.get(), ctx) == nullptr ||
      BN_MONT_CTX_set_locked(&rsa->_method_mod_q, rsa->lock, q.get(), ctx) == nullptr)
    return false;
  for (int i = 0; i < sk_RSA_PRIME_INFO_num(rsa->prime_infos); ++i) {
    RSA_PRIME_INFO *pinfo = sk_RSA_PRIME_INFO_value(rsa->prime_infos, i);
    SecretView r(pinfo->r);
    if (BN_MONT_CTX_set_locked(&pinfo->m, rsa->lock, r.get(), ctx) == nullptr) return false;
  }
  return true;
}

// A copy of a at exactly `words` words, zeros above: the form in which a
// Montgomery product stays on its constant-time word routine instead of
// falling back to a general product that compares the operands' halves.
bool widen(BIGNUM *r, const BIGNUM *a, int words) {
  if (BN_copy(r, a) == nullptr || bn_expand_words(r, words) == nullptr) return false;
  for (int i = r->top; i < words; ++i) r->d[i] = 0;
  r->top = words;
  return true;
}

// r0 = I^d mod n for a balanced key: both residues by a conversion out of
// and back into Montgomery form, both powers together, and Garner's
// recombination with every product a Montgomery product at its modulus'
// full width.
bool crt_fixed_top(BIGNUM *r0, const BIGNUM *I, RSA *rsa, BIGNUM *r1, BIGNUM *m1, BN_CTX *ctx) {
  BN_MONT_CTX *mp = rsa->_method_mod_p, *mq = rsa->_method_mod_q, *mn = rsa->_method_mod_n;
  SecretView dmp1(rsa->dmp1), dmq1(rsa->dmq1);
  BN_CTX_start(ctx);
  BIGNUM *t = BN_CTX_get(ctx);
  BIGNUM *w = BN_CTX_get(ctx);
  const int ptop = rsa->p->top, ntop = rsa->n->top;
  const bool ok =
      w != nullptr && bn_from_mont_fixed_top(m1, I, mq, ctx) && bn_to_mont_fixed_top(m1, m1, mq, ctx) &&
      bn_from_mont_fixed_top(r1, I, mp, ctx) && bn_to_mont_fixed_top(r1, r1, mp, ctx) &&
      bn_mod_exp_mont_consttime_x2_fixed_top(m1, m1, dmq1.get(), rsa->q, mq, r1, r1, dmp1.get(), rsa->p, mp, ctx) &&
      bn_mod_sub_fixed_top(r1, r1, m1, rsa->p) && widen(r1, r1, ptop) && widen(t, rsa->iqmp, ptop) &&
      bn_to_mont_fixed_top(r1, r1, mp, ctx) && bn_mul_mont_fixed_top(r1, r1, t, mp, ctx) &&
      widen(r1, r1, ntop) && widen(w, rsa->q, ntop) && bn_to_mont_fixed_top(r1, r1, mn, ctx) &&
      bn_mul_mont_fixed_top(r0, r1, w, mn, ctx) && bn_mod_add_fixed_top(r0, r0, m1, rsa->n);
  BN_CTX_end(ctx);
  return ok;
}

// out = (in mod m)^e mod m through the method's power, with constant-time
// views of the input and the exponent.
bool residue_power(BIGNUM *out, const BIGNUM *in, const BIGNUM *e, const BIGNUM *m, BN_MONT_CTX *mont,
                   RSA *rsa, BN_CTX *ctx) {
  SecretView c(in), x(e);
  return BN_mod(out, c.get(), m, ctx) &&
         krvn_call(rsa->meth->bn_mod_exp, out, out, x.get(), m, ctx, mont) != 0;
}

// t = t mod m as a least residue (a constant-time division), m added back
// to a negative remainder.
bool least_residue(BIGNUM *t, BIGNUM *tmp, const BIGNUM *m, BN_CTX *ctx) {
  SecretView v(tmp);
  if (!BN_mod(t, v.get(), m, ctx)) return false;
  return !BN_is_negative(t) || BN_add(t, t, m);
}

// The general CRT: any method power and any number of primes.
bool crt_general(BIGNUM *r0, const BIGNUM *I, RSA *rsa, BIGNUM *r1, BIGNUM *r2, BIGNUM *m1, BN_CTX *ctx) {
  const int extra = sk_RSA_PRIME_INFO_num(rsa->prime_infos);
  BIGNUM *m[RSA_MAX_PRIME_NUM - 2] = {};
  for (int i = 0; i < extra; ++i)
    if ((m[i] = BN_CTX_get(ctx)) == nullptr) return false;
  if (!residue_power(m1, I, rsa->dmq1, rsa->q, rsa->_method_mod_q, rsa, ctx) ||
      !residue_power(r0, I, rsa->dmp1, rsa->p, rsa->_method_mod_p, rsa, ctx))
    return false;
  for (int i = 0; i < extra; ++i) {
    const RSA_PRIME_INFO *pinfo = sk_RSA_PRIME_INFO_value(rsa->prime_infos, i);
    if (!residue_power(m[i], I, pinfo->d, pinfo->r, pinfo->m, rsa, ctx)) return false;
  }
  if (!BN_sub(r0, r0, m1) || (BN_is_negative(r0) && !BN_add(r0, r0, rsa->p)) ||
      !BN_mul(r1, r0, rsa->iqmp, ctx) || !least_residue(r0, r1, rsa->p, ctx) || !BN_mul(r1, r0, rsa->q, ctx) ||
      !BN_add(r0, r1, m1))
    return false;
  for (int i = 0; i < extra; ++i) {
    const RSA_PRIME_INFO *pinfo = sk_RSA_PRIME_INFO_value(rsa->prime_infos, i);
    if (!BN_sub(r1, m[i], r0) || !BN_mul(r2, r1, pinfo->t, ctx) || !least_residue(r1, r2, pinfo->r, ctx) ||
        !BN_mul(r1, r1, pinfo->pp, ctx) || !BN_add(r0, r0, r1))
      return false;
  }
  return true;
}

// out = base^e mod n by square-and-multiply on the public exponent's bits
// alone, in Montgomery form at n's full width: the base is the secret
// result, so nothing may look at its value or its length.
bool public_power(BIGNUM *out, const BIGNUM *base, const BIGNUM *e, BN_MONT_CTX *mn, int ntop, BN_CTX *ctx) {
  BN_CTX_start(ctx);
  BIGNUM *b = BN_CTX_get(ctx);
  bool ok = b != nullptr && widen(b, base, ntop) && bn_to_mont_fixed_top(b, b, mn, ctx) && BN_copy(out, b) != nullptr;
  for (int i = BN_num_bits(e) - 2; ok && i >= 0; --i)
    ok = bn_mul_mont_fixed_top(out, out, out, mn, ctx) &&
         (!BN_is_bit_set(e, i) || bn_mul_mont_fixed_top(out, out, b, mn, ctx));
  ok = ok && bn_from_mont_fixed_top(out, out, mn, ctx);
  BN_CTX_end(ctx);
  return ok;
}

// Whether r0^e = I mod n. A fault (a corrupted exponent, a glitch) that
// broke the CRT result must not leave the function: its output would
// factor n. With the built-in power the comparison runs over every word
// and only its verdict is branched on.
int verify_crt(const BIGNUM *r0, const BIGNUM *I, RSA *rsa, BIGNUM *vrfy, BN_CTX *ctx) {
  const int ntop = rsa->n->top;
  if (rsa->meth->bn_mod_exp == BN_mod_exp_mont && rsa->_method_mod_n != nullptr && !BN_is_zero(rsa->e) &&
      I->top <= ntop && !BN_is_negative(I)) {
    if (!public_power(vrfy, r0, rsa->e, rsa->_method_mod_n, ntop, ctx)) return -1;
    BN_ULONG diff = 0;
    const uint32_t itop = static_cast<uint32_t>(I->top);
    for (uint32_t i = 0; i < static_cast<uint32_t>(ntop); ++i)
      diff |= vrfy->d[i] ^ (i < itop ? I->d[i] : 0);
    return krvn::ct::declassify(krvn::ct::is_zero<BN_ULONG>(diff)) != 0 ? 1 : 0;
  }
  if (rsa->meth->bn_mod_exp == BN_mod_exp_mont) {
    if (!BN_mod_exp_mont(vrfy, r0, rsa->e, rsa->n, ctx, rsa->_method_mod_n)) return -1;
  } else {
    BIGNUM *normal = BN_CTX_get(ctx);
    if (normal == nullptr || BN_copy(normal, r0) == nullptr) return -1;
    bn_correct_top(normal);
    if (!krvn_call(rsa->meth->bn_mod_exp, vrfy, normal, rsa->e, rsa->n, ctx, rsa->_method_mod_n)) return -1;
  }
  if (!BN_sub(vrfy, vrfy, I)) return -1;
  if (BN_is_zero(vrfy)) return 1;
  if (!BN_mod(vrfy, vrfy, rsa->n, ctx) || (BN_is_negative(vrfy) && !BN_add(vrfy, vrfy, rsa->n))) return -1;
  return BN_is_zero(vrfy) ? 1 : 0;
}

}  // namespace

int rsa_krvn_mod_exp_fixed_top(BIGNUM *r0, const BIGNUM *I, RSA *rsa, BN_CTX *ctx) {
  BN_CTX_start(ctx);
  BIGNUM *r1 = BN_CTX_get(ctx);
  BIGNUM *r2 = BN_CTX_get(ctx);
  BIGNUM *m1 = BN_CTX_get(ctx);
  BIGNUM *vrfy = BN_CTX_get(ctx);
  const int extra = sk_RSA_PRIME_INFO_num(rsa->prime_infos);
  // The count bounds the residues' array whatever the version says.
  bool ok = vrfy != nullptr && extra <= RSA_MAX_PRIME_NUM - 2 && (rsa->version != 1 || extra >= 1);
  bool balanced = false;
  if (ok && (rsa->flags & RSA_FLAG_CACHE_PRIVATE) != 0) {
    ok = cache_prime_monts(rsa, ctx);
    balanced = rsa->meth->bn_mod_exp == BN_mod_exp_mont && extra <= 0 &&
               krvn::ct::declassify(BN_num_bits(rsa->p) == BN_num_bits(rsa->q));
  }
  if (ok && (rsa->flags & RSA_FLAG_CACHE_PUBLIC) != 0)
    ok = BN_MONT_CTX_set_locked(&rsa->_method_mod_n, rsa->lock, rsa->n, ctx) != nullptr;
  // The recombination multiplies modulo n in Montgomery form.
  balanced = balanced && rsa->_method_mod_n != nullptr;
  if (ok) ok = balanced ? crt_fixed_top(r0, I, rsa, r1, m1, ctx) : crt_general(r0, I, rsa, r1, r2, m1, ctx);
  if (ok && rsa->e != nullptr && rsa->n != nullptr) {
    const int good = verify_crt(r0, I, rsa, vrfy, ctx);
    ok = good >= 0;
    if (good == 0) {
      SecretView d(rsa->d);
      ok = rsa->d != nullptr && krvn_call(rsa->meth->bn_mod_exp, r0, I, d.get(), rsa->n, ctx, rsa->_method_mod_n);
    }
  }
  BN_CTX_end(ctx);
  return ok ? 1 : 0;
}

extern "C" int rsa_krvn_mod_exp(BIGNUM *r0, const BIGNUM *I, RSA *rsa, BN_CTX *ctx) {
  const int ok = rsa_krvn_mod_exp_fixed_top(r0, I, rsa, ctx);
  if (ok) bn_correct_top(r0);
  return ok;
}
