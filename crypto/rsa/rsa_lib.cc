// The RSA key object: its life, the accessors and setters of its numbers,
// the dispatch of the raw operations through its method, and the blinding
// that hides the operand of a private-key operation.
#include <cstdint>

#include "crypto/rsa/rsa_local.h"
#include "include/internal/engine.h"
#include "include/internal/err.h"
#include "include/internal/ifc_ffc.h"
#include "include/internal/rsa.h"
#include "include/korvane/bn.h"
#include "include/korvane/crypto.h"
#include "include/korvane/engine.h"
#include "include/korvane/err.h"
#include "include/korvane/ex_data.h"
#include "include/korvane/rsa.h"
#include "runtime/runtime.h"
#include "include/internal/refcount.h"

namespace {

// The marker of the built-in default method's record; a key never keeps it.
constexpr int kMethodFlagDefault = 0x400;

// Replaces *slot with v (when given), wiping what it replaces when the
// number is secret, and marks a secret one constant-time.
void replace(BIGNUM **slot, BIGNUM *v, bool secret) {
  // A null number means "keep what is there", so a setter can change one number and leave the
  // others alone. After the call the slot owns v and the caller must not free it.
  if (v == nullptr) return;
  if (secret) {
    BN_clear_free(*slot);
    BN_set_flags(v, BN_FLG_CONSTTIME);
  } else {
    BN_free(*slot);
  }
  *slot = v;
}

void free_prime_infos(KORVANE_STACK_OF(RSA_PRIME_INFO) * infos) {
  sk_RSA_PRIME_INFO_pop_free(infos, krvn_rsa_multip_info_free);
}

void free_prime_infos_ex(KORVANE_STACK_OF(RSA_PRIME_INFO) * infos) {
  sk_RSA_PRIME_INFO_pop_free(infos, krvn_rsa_multip_info_free_ex);
}

// A fresh record whose r, d and t are the caller's numbers, made
// constant-time; the record's own fresh numbers are freed.
RSA_PRIME_INFO *adopt_prime(BIGNUM *r, BIGNUM *d, BIGNUM *t) {
  // All three numbers are tested before anything is allocated, and on a null return none has been
  // taken, so the caller still owns them.
  if (r == nullptr || d == nullptr || t == nullptr) return nullptr;
  RSA_PRIME_INFO *pinfo = krvn_rsa_multip_info_new();
  if (pinfo == nullptr) return nullptr;
  // The new record arrives with numbers of its own. They are freed before their pointers are
  // overwritten, or they would leak.
  BN_clear_free(pinfo->r);
  BN_clear_free(pinfo->d);
  BN_clear_free(pinfo->t);
  pinfo->r = r;
  pinfo->d = d;
  pinfo->t = t;
  BN_set_flags(r, BN_FLG_CONSTTIME);
  BN_set_flags(d, BN_FLG_CONSTTIME);
  BN_set_flags(t, BN_FLG_CONSTTIME);
  return pinfo;
}

// Installs infos as the key's extra primes and computes their products;
// on failure the key keeps its old list and the caller keeps infos.
bool install_prime_infos(RSA *r, KORVANE_STACK_OF(RSA_PRIME_INFO) * infos, int32_t version) {
  // The new list goes into the key first because the product calculation is handed only the key.
  // The old list is freed only after that succeeds, so a failure can put it back unchanged.
  KORVANE_STACK_OF(RSA_PRIME_INFO) *old = r->prime_infos;
  r->prime_infos = infos;
  if (krvn_rsa_multip_calc_product(r) != 1) {
    r->prime_infos = old;
    return false;
  }
  free_prime_infos(old);
  r->version = version;
  r->dirty_cnt++;
  return true;
}

// e = d^-1 mod (p-1)(q-1), for a key that lost its public exponent.
BIGNUM *derive_public_exponent(const RSA *rsa, BN_CTX *ctx) {
  // Returns null unless d, p and q are all present. With p = 5, q = 11 and d = 27, phi is 4 * 10 =
  // 40 and e comes out as 3, since 27 * 3 = 81 = 2 * 40 + 1.
  if (rsa->d == nullptr || rsa->p == nullptr || rsa->q == nullptr) return nullptr;
  BN_CTX_start(ctx);
  BIGNUM *p1 = BN_CTX_get(ctx);
  BIGNUM *q1 = BN_CTX_get(ctx);
  BIGNUM *phi = BN_CTX_get(ctx);
  BIGNUM *e = nullptr;
  // Testing phi alone covers p1 and q1 too: once one BN_CTX_get fails, the later ones on that
  // context fail as well.
  if (phi != nullptr && BN_sub(p1, rsa->p, BN_value_one()) && BN_sub(q1, rsa->q, BN_value_one()) &&
      BN_mul(phi, p1, q1, ctx)) {
    krvn::rsa::SecretView d(rsa->d);
    // The null first argument asks for a newly allocated result, so e outlives BN_CTX_end and the
    // caller has to free it.
    e = BN_mod_inverse(nullptr, d.get(), phi, ctx);
  }
  BN_CTX_end(ctx);
  return e;
}

// Flags of 0x404 come out as 0x4, and a missing method gives 0. RSA_get_method_flags, in contrast,
// reports the method's flags unmasked.
int method_flags(const RSA_METHOD *meth) { return meth != nullptr ? meth->flags & ~kMethodFlagDefault : 0; }

// What the shared key constructor needs to know about RSA keys. Every RSA constructor below goes
// through this one table and differs only in the engine and library context it passes along.
constexpr krvn::engine::KeyBirth<RSA, RSA_METHOD> kBirth = {
    ERR_LIB_RSA, CRYPTO_EX_INDEX_RSA, false, RSA_get_default_method, ENGINE_get_default_RSA, ENGINE_get_RSA,
    method_flags, nullptr, RSA_free};

}  // namespace

extern "C" {

RSA *rsa_new_intern(ENGINE *engine, KRVN_LIB_CTX *libctx) { return krvn::engine::new_key(kBirth, engine, libctx); }

RSA *RSA_new(void) { return rsa_new_intern(nullptr, nullptr); }

RSA *RSA_new_method(ENGINE *engine) { return rsa_new_intern(engine, nullptr); }

RSA *krvn_rsa_new_with_ctx(KRVN_LIB_CTX *libctx) { return rsa_new_intern(nullptr, libctx); }

void RSA_free(RSA *r) {
  if (r == nullptr) return;
  // Only the caller that drops the last reference goes on. For the others the key stays alive, and
  // they must not touch it through the reference they gave up.
  if (!krvn::refcount::down_is_last(r->references)) return;
  // The method's finish hook runs while the numbers, the ex_data and the engine reference are
  // still in place, so it can use them. The engine is let go only afterwards, since the method may
  // belong to it.
  if (r->meth != nullptr && r->meth->finish != nullptr) krvn_call(r->meth->finish, r);
  ENGINE_finish(r->engine);
  CRYPTO_free_ex_data(CRYPTO_EX_INDEX_RSA, r, &r->ex_data);
  CRYPTO_THREAD_lock_free(r->lock);
  // The modulus and public exponent are public and are simply freed. The private exponent, the
  // primes and the CRT numbers are wiped as well.
  BN_free(r->n);
  BN_free(r->e);
  BN_clear_free(r->d);
  BN_clear_free(r->p);
  BN_clear_free(r->q);
  BN_clear_free(r->dmp1);
  BN_clear_free(r->dmq1);
  BN_clear_free(r->iqmp);
  RSA_PSS_PARAMS_free(r->pss);
  free_prime_infos(r->prime_infos);
  BN_BLINDING_free(r->blinding);
  BN_BLINDING_free(r->mt_blinding);
  KRVN_free(r);
}

int RSA_add_ref(RSA *r) { return krvn::refcount::up(r->references); }

KRVN_LIB_CTX *krvn_rsa_get0_libctx(RSA *r) { return r->libctx; }

void krvn_rsa_set0_libctx(RSA *r, KRVN_LIB_CTX *libctx) { r->libctx = libctx; }

const RSA_METHOD *RSA_get_method(const RSA *rsa) { return rsa->meth; }

int RSA_set_method(RSA *rsa, const RSA_METHOD *meth) { return krvn::engine::switch_key_method(rsa, meth); }

int RSA_get_method_flags(const RSA *rsa) {
  return rsa != nullptr && rsa->meth != nullptr ? rsa->meth->flags : 0;
}

ENGINE *RSA_get0_engine(const RSA *r) { return r->engine; }

int RSA_set_ex_data(RSA *r, int idx, void *arg) { return CRYPTO_set_ex_data(&r->ex_data, idx, arg); }

void *RSA_get_ex_data(const RSA *r, int idx) { return CRYPTO_get_ex_data(&r->ex_data, idx); }

int RSA_set0_key(RSA *r, BIGNUM *n, BIGNUM *e, BIGNUM *d) {
  // A key must have n and e after this call, either already held or given now; d may stay absent,
  // as in a public key. The test comes before any replacement, so on 0 the key is untouched and
  // the caller keeps its numbers. Once n and e are set, passing null for both and a d changes d
  // alone.
  if ((r->n == nullptr && n == nullptr) || (r->e == nullptr && e == nullptr)) return 0;
  replace(&r->n, n, false);
  replace(&r->e, e, false);
  replace(&r->d, d, true);
  r->dirty_cnt++;
  return 1;
}

int RSA_set0_factors(RSA *r, BIGNUM *p, BIGNUM *q) {
  // Both primes must be present afterwards, so the first call has to bring both and a later one
  // may replace just one.
  if ((r->p == nullptr && p == nullptr) || (r->q == nullptr && q == nullptr)) return 0;
  replace(&r->p, p, true);
  replace(&r->q, q, true);
  r->dirty_cnt++;
  return 1;
}

int RSA_set0_crt_params(RSA *r, BIGNUM *dmp1, BIGNUM *dmq1, BIGNUM *iqmp) {
  // The three CRT numbers are useful only together, so a call that would leave one of them missing
  // changes nothing.
  if ((r->dmp1 == nullptr && dmp1 == nullptr) || (r->dmq1 == nullptr && dmq1 == nullptr) ||
      (r->iqmp == nullptr && iqmp == nullptr))
    return 0;
  replace(&r->dmp1, dmp1, true);
  replace(&r->dmq1, dmq1, true);
  replace(&r->iqmp, iqmp, true);
  r->dirty_cnt++;
  return 1;
}

// The pointers handed out still belong to the key. They are valid until a setter replaces the
// number or the key is freed. An output the caller does not want may be null.
void RSA_get0_key(const RSA *r, const BIGNUM **n, const BIGNUM **e, const BIGNUM **d) {
  if (n != nullptr) *n = r->n;
  if (e != nullptr) *e = r->e;
  if (d != nullptr) *d = r->d;
}

void RSA_get0_factors(const RSA *r, const BIGNUM **p, const BIGNUM **q) {
  if (p != nullptr) *p = r->p;
  if (q != nullptr) *q = r->q;
}

void RSA_get0_crt_params(const RSA *r, const BIGNUM **dmp1, const BIGNUM **dmq1, const BIGNUM **iqmp) {
  if (dmp1 != nullptr) *dmp1 = r->dmp1;
  if (dmq1 != nullptr) *dmq1 = r->dmq1;
  if (iqmp != nullptr) *iqmp = r->iqmp;
}

const BIGNUM *RSA_get0_modulus(const RSA *r) { return r->n; }
const BIGNUM *RSA_get0_public_exponent(const RSA *r) { return r->e; }
const BIGNUM *RSA_get0_private_exponent(const RSA *r) { return r->d; }
const BIGNUM *RSA_get0_prime1(const RSA *r) { return r->p; }
const BIGNUM *RSA_get0_prime2(const RSA *r) { return r->q; }
const BIGNUM *RSA_get0_exponent1(const RSA *r) { return r->dmp1; }
const BIGNUM *RSA_get0_exponent2(const RSA *r) { return r->dmq1; }
const BIGNUM *RSA_get0_coefficient(const RSA *r) { return r->iqmp; }
const RSA_PSS_PARAMS *RSA_get0_pss_params(const RSA *r) { return r->pss; }

int krvn_rsa_set0_pss_params(RSA *r, RSA_PSS_PARAMS *pss) {
  // The key takes ownership of pss and frees the earlier one. Passing null simply removes the
  // parameters.
  RSA_PSS_PARAMS_free(r->pss);
  r->pss = pss;
  return 1;
}

// Points into the key record itself, so it must not be freed and ends with the key.
RSA_PSS_RESTRICTIONS *krvn_rsa_pss_params_30(RSA *r) { return &r->pss_params; }

void RSA_clear_flags(RSA *r, int flags) { r->flags &= ~flags; }
// Returns the matching bits, not 1: with flags 0x6, testing 0x4 gives 4. Compare the result with
// zero.
int RSA_test_flag_bits(const RSA *r, int flags) { return r->flags & flags; }
void RSA_set_flags(RSA *r, int flags) { r->flags |= flags; }
int RSA_get_version(RSA *r) { return r->version; }

int RSA_set0_multi_prime_params(RSA *r, BIGNUM *primes[], BIGNUM *exps[], BIGNUM *coeffs[], int pnum) {
  // pnum counts only the primes beyond p and q, so a three-prime key passes 1. Each array must
  // hold at least pnum entries.
  if (primes == nullptr || exps == nullptr || coeffs == nullptr || pnum <= 0) return 0;
  // Room for all pnum records is reserved here, which is why the result of the push below can be
  // ignored.
  KORVANE_STACK_OF(RSA_PRIME_INFO) *infos = sk_RSA_PRIME_INFO_new_reserve(nullptr, pnum);
  if (infos == nullptr) return 0;
  for (int i = 0; i < pnum; ++i) {
    RSA_PRIME_INFO *pinfo = adopt_prime(primes[i], exps[i], coeffs[i]);
    if (pinfo == nullptr) goto err;
    (void)sk_RSA_PRIME_INFO_push(infos, pinfo);
  }
  if (install_prime_infos(r, infos, 1)) return 1;
err:
  // Reached when a record could not be made or the products could not be computed. The key still
  // has its old list, and the other free routine is used because a failed call does not take over
  // the caller's numbers.
  free_prime_infos_ex(infos);
  return 0;
}

int RSA_get_multi_prime_extra_count(const RSA *r) {
  // A key without extra primes may have no list at all, for which the stack count is negative;
  // that is reported as 0 so callers can use the result as a loop bound.
  const int n = sk_RSA_PRIME_INFO_num(r->prime_infos);
  return n > 0 ? n : 0;
}

int RSA_get0_multi_prime_factors(const RSA *r, const BIGNUM *primes[]) {
  const int pnum = RSA_get_multi_prime_extra_count(r);
  if (pnum == 0) return 0;
  // The caller's array needs room for RSA_get_multi_prime_extra_count entries. Only borrowed
  // pointers are written, and p and q are not among them.
  for (int i = 0; i < pnum; ++i) primes[i] = sk_RSA_PRIME_INFO_value(r->prime_infos, i)->r;
  return 1;
}

int RSA_get0_multi_prime_crt_params(const RSA *r, const BIGNUM *exps[], const BIGNUM *coeffs[]) {
  const int pnum = RSA_get_multi_prime_extra_count(r);
  if (pnum == 0) return 0;
  for (int i = 0; i < pnum; ++i) {
    const RSA_PRIME_INFO *pinfo = sk_RSA_PRIME_INFO_value(r->prime_infos, i);
    if (exps != nullptr) exps[i] = pinfo->d;
    if (coeffs != nullptr) coeffs[i] = pinfo->t;
  }
  return 1;
}

int krvn_rsa_set0_all_params(RSA *r, KORVANE_STACK_OF(BIGNUM) * primes, KORVANE_STACK_OF(BIGNUM) * exps,
                             KORVANE_STACK_OF(BIGNUM) * coeffs) {
  if (primes == nullptr || exps == nullptr || coeffs == nullptr) return 0;
  // The stacks run p, q, then the extra primes, with the coefficients one short because p has
  // none. For three primes, three exponents and two coefficients, p and q, then dmp1, dmq1 and
  // iqmp are taken off, leaving one entry on each stack for the single extra record.
  const int pnum = sk_BIGNUM_num(primes);
  if (pnum < 2) return 0;
  // Numbers are shifted off the caller's stacks only after the key has taken them, so at each step
  // a number has one owner and the caller may free what is left on its stacks after a failure.
  if (!RSA_set0_factors(r, sk_BIGNUM_value(primes, 0), sk_BIGNUM_value(primes, 1))) return 0;
  (void)sk_BIGNUM_shift(primes);
  (void)sk_BIGNUM_shift(primes);
  // The CRT numbers are taken only when the counts match the primes: two primes need two exponents
  // and one coefficient. A two-prime key without them is still accepted, and its CRT fields stay
  // as they were.
  if (sk_BIGNUM_num(exps) == pnum && sk_BIGNUM_num(coeffs) == pnum - 1) {
    if (!RSA_set0_crt_params(r, sk_BIGNUM_value(exps, 0), sk_BIGNUM_value(exps, 1),
                             sk_BIGNUM_value(coeffs, 0)))
      return 0;
    (void)sk_BIGNUM_shift(exps);
    (void)sk_BIGNUM_shift(exps);
    (void)sk_BIGNUM_shift(coeffs);
  }
  if (pnum > 2) {
    KORVANE_STACK_OF(RSA_PRIME_INFO) *infos = sk_RSA_PRIME_INFO_new_reserve(nullptr, pnum - 2);
    if (infos == nullptr) return 0;
    for (int i = 2; i < pnum; ++i) {
      RSA_PRIME_INFO *pinfo =
          adopt_prime(sk_BIGNUM_value(primes, 0), sk_BIGNUM_value(exps, 0), sk_BIGNUM_value(coeffs, 0));
      // A null here also means one of the stacks ran out of numbers for this prime, not just that
      // memory did.
      if (pinfo == nullptr) {
        // The records made so far hold numbers already off the stacks.
        free_prime_infos(infos);
        return 0;
      }
      (void)sk_BIGNUM_shift(primes);
      (void)sk_BIGNUM_shift(exps);
      (void)sk_BIGNUM_shift(coeffs);
      (void)sk_RSA_PRIME_INFO_push(infos, pinfo);
    }
    if (!install_prime_infos(r, infos, 1)) {
      // The numbers are the key's now, off the caller's stacks: free them.
      free_prime_infos(infos);
      return 0;
    }
    return 1;
  }
  // With exactly two primes, any extra primes from earlier use are dropped and the version returns
  // to 0, matching the 1 that install_prime_infos is given for a multi-prime key.
  free_prime_infos(r->prime_infos);
  r->prime_infos = nullptr;
  r->version = 0;
  r->dirty_cnt++;
  return 1;
}

int krvn_rsa_get0_all_params(RSA *r, KORVANE_STACK_OF(BIGNUM_const) * primes,
                             KORVANE_STACK_OF(BIGNUM_const) * exps, KORVANE_STACK_OF(BIGNUM_const) * coeffs) {
  if (r == nullptr) return 0;
  // A key without factors is a success with nothing pushed, so callers must look at the stack
  // sizes. Otherwise the order is the one krvn_rsa_set0_all_params reads, and a missing CRT number
  // is pushed as null to keep the positions. The numbers stay the key's.
  if (r->p == nullptr) return 1;
  (void)sk_BIGNUM_const_push(primes, r->p);
  (void)sk_BIGNUM_const_push(primes, r->q);
  (void)sk_BIGNUM_const_push(exps, r->dmp1);
  (void)sk_BIGNUM_const_push(exps, r->dmq1);
  (void)sk_BIGNUM_const_push(coeffs, r->iqmp);
  for (int i = 0; i < sk_RSA_PRIME_INFO_num(r->prime_infos); ++i) {
    const RSA_PRIME_INFO *pinfo = sk_RSA_PRIME_INFO_value(r->prime_infos, i);
    (void)sk_BIGNUM_const_push(primes, pinfo->r);
    (void)sk_BIGNUM_const_push(exps, pinfo->d);
    (void)sk_BIGNUM_const_push(coeffs, pinfo->t);
  }
  return 1;
}

int krvn_rsa_check_factors(RSA *r) {
  // Only bit lengths are compared, not the arithmetic between the numbers. With a 2048-bit
  // modulus, a 2048-bit d passes and a 2049-bit one fails. Without a modulus the limit is 0, so
  // any nonzero number fails.
  const int nbits = r->n != nullptr ? BN_num_bits(r->n) : 0;
  const bool d_fits = r->d == nullptr || BN_num_bits(r->d) <= nbits;
  // A key without factors (every public key) has no lists to gather.
  if (r->p == nullptr) return d_fits ? 1 : 0;
  KORVANE_STACK_OF(BIGNUM_const) *lists[3] = {sk_BIGNUM_const_new_null(), sk_BIGNUM_const_new_null(),
                                              sk_BIGNUM_const_new_null()};
  int ok = lists[0] != nullptr && lists[1] != nullptr && lists[2] != nullptr &&
           krvn_rsa_get0_all_params(r, lists[0], lists[1], lists[2]) && d_fits;
  // The ok test sits in the inner loop, so after a failure the outer loop still reaches and frees
  // every list. The numbers in them belong to the key and are not freed.
  for (auto *list : lists) {
    for (int i = 0; ok && i < sk_BIGNUM_const_num(list); ++i) {
      const BIGNUM *v = sk_BIGNUM_const_value(list, i);
      if (v != nullptr && BN_num_bits(v) > nbits) ok = 0;
    }
    sk_BIGNUM_const_free(list);
  }
  return ok;
}

int RSA_modulus_bits(const RSA *rsa) { return BN_num_bits(rsa->n); }

// Rounds up to whole bytes, so a 1025-bit modulus gives 129. The key must already have a modulus.
int RSA_modulus_bytes(const RSA *rsa) { return BN_num_bytes(rsa->n); }

int RSA_security_bits(const RSA *rsa) {
  const int bits = BN_num_bits(rsa->n);
  // A version 1 key must have extra primes, and no more in total than the cap for its size. One
  // extra prime makes 1 + 2 = 3, so a cap of 2 gives strength 0. Other keys are rated by modulus
  // length alone.
  if (rsa->version == 1) {
    const int extra = RSA_get_multi_prime_extra_count(rsa);
    if (extra == 0 || extra + 2 > krvn_rsa_multip_cap(bits)) return 0;
  }
  return krvn_ifc_ffc_compute_security_bits(bits);
}

int RSA_encrypt_with_public_key(int flen, const unsigned char *from, unsigned char *to, RSA *rsa, int padding) {
  // The raw operations all go to the key's own method, with -1 as the fallback result for the call
  // wrapper. The key must have a method, since it is not tested here.
  return krvn_call_or(-1, rsa->meth->rsa_pub_enc, flen, from, to, rsa, padding);
}

int RSA_encrypt_with_private_key(int flen, const unsigned char *from, unsigned char *to, RSA *rsa,
                                 int padding) {
  return krvn_call_or(-1, rsa->meth->rsa_priv_enc, flen, from, to, rsa, padding);
}

int RSA_decrypt_with_private_key(int flen, const unsigned char *from, unsigned char *to, RSA *rsa,
                                 int padding) {
  return krvn_call_or(-1, rsa->meth->rsa_priv_dec, flen, from, to, rsa, padding);
}

int RSA_decrypt_with_public_key(int flen, const unsigned char *from, unsigned char *to, RSA *rsa, int padding) {
  return krvn_call_or(-1, rsa->meth->rsa_pub_dec, flen, from, to, rsa, padding);
}

BN_BLINDING *RSA_setup_blinding(RSA *rsa, BN_CTX *in_ctx) {
  // A context made here is also freed here; one passed in by the caller is only bracketed by start
  // and end.
  BN_CTX *ctx = in_ctx != nullptr ? in_ctx : BN_CTX_new_ex(rsa->libctx);
  if (ctx == nullptr) return nullptr;
  BN_BLINDING *ret = nullptr;
  BIGNUM *derived_e = nullptr;
  BN_CTX_start(ctx);
  if (BN_CTX_get(ctx) == nullptr) {
    ERR_raise(ERR_LIB_RSA, ERR_R_BN_LIB);
  } else {
    const BIGNUM *e = rsa->e;
    // derived_e is set only when the key lacks e. The free at the end therefore releases a
    // computed exponent, or does nothing, and never touches the key's own.
    if (e == nullptr) e = derived_e = derive_public_exponent(rsa, ctx);
    if (e == nullptr) {
      ERR_raise(ERR_LIB_RSA, RSA_R_NO_PUBLIC_EXPONENT);
    } else {
      krvn::rsa::SecretView n(rsa->n);
      ret = BN_BLINDING_create_param(nullptr, e, n.get(), ctx, rsa->meth->bn_mod_exp, rsa->_method_mod_n);
      if (ret == nullptr)
        ERR_raise(ERR_LIB_RSA, ERR_R_BN_LIB);
      else
        BN_BLINDING_set_current_thread(ret);
    }
  }
  BN_CTX_end(ctx);
  if (ctx != in_ctx) BN_CTX_free(ctx);
  BN_free(derived_e);
  return ret;
}

void RSA_blinding_off(RSA *rsa) {
  // The pointer is cleared after the free so that RSA_free does not release the blinding again,
  // and the two flags are switched together so they never contradict each other.
  BN_BLINDING_free(rsa->blinding);
  rsa->blinding = nullptr;
  rsa->flags &= ~RSA_FLAG_BLINDING;
  rsa->flags |= RSA_FLAG_NO_BLINDING;
}

int RSA_blinding_on(RSA *rsa, BN_CTX *ctx) {
  // Any earlier blinding is dropped first, so the pointer set next does not leak it. The flags
  // turn to "on" only once the new blinding exists.
  if (rsa->blinding != nullptr) RSA_blinding_off(rsa);
  rsa->blinding = RSA_setup_blinding(rsa, ctx);
  if (rsa->blinding == nullptr) return 0;
  rsa->flags |= RSA_FLAG_BLINDING;
  rsa->flags &= ~RSA_FLAG_NO_BLINDING;
  return 1;
}

}  // extern "C"
