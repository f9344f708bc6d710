// Montgomery contexts: set-up from a modulus, the lazily shared set-up,
// copying and release, and the conversions into and out of Montgomery form.
#include <cstdint>

#include "crypto/bn/bn_local.h"
#include "include/internal/bn_modular.h"
#include "include/korvane/crypto.h"
#include "include/korvane/err.h"

extern "C" {

void BN_MONT_CTX_init(BN_MONT_CTX *mont) {
  // The fields are filled in later by BN_MONT_CTX_set, BN_MONT_CTX_copy or krvn_bn_mont_ctx_set.
  // The flags start at zero, so BN_MONT_CTX_free releases the numbers of a caller-owned context
  // but leaves its struct alone.
  mont->ri = 0;
  bn_init(&mont->RR);
  bn_init(&mont->N);
  bn_init(&mont->Ni);
  mont->nprime[0] = 0;
  mont->nprime[1] = 0;
  mont->flags = 0;
}

BN_MONT_CTX *BN_MONT_CTX_new(void) {
  auto *ret = static_cast<BN_MONT_CTX *>(KRVN_malloc(sizeof(BN_MONT_CTX)));
  if (ret == nullptr) return nullptr;
  BN_MONT_CTX_init(ret);
  ret->flags = BN_FLG_MALLOCED;
  return ret;
}

void BN_MONT_CTX_free(BN_MONT_CTX *mont) {
  if (mont == nullptr) return;
  BN_clear_free(&mont->RR);
  BN_clear_free(&mont->N);
  BN_clear_free(&mont->Ni);
  if ((mont->flags & BN_FLG_MALLOCED) != 0) KRVN_free(mont);
}

// Returns 0 for a zero modulus, and also for an even one, since 2^64 then has no inverse. Every
// failure breaks out of the do block so that BN_CTX_end still runs; mont may then be partly
// filled.
int BN_MONT_CTX_set(BN_MONT_CTX *mont, const BIGNUM *mod, BN_CTX *ctx) {
  if (BN_is_zero(mod)) return 0;
  BN_CTX_start(ctx);
  int ok = 0;
  BIGNUM *Ri = BN_CTX_get(ctx);
  BIGNUM *R = &mont->RR;  // R itself is only needed until RR is computed
  BN_ULONG buf[2] = {0, 0};
  BIGNUM tmod;
  bn_init(&tmod);
  do {
    if (Ri == nullptr) break;
    if (BN_copy(&mont->N, mod) == nullptr) break;
    if (BN_get_flags(mod, BN_FLG_CONSTTIME) != 0) BN_set_flags(&mont->N, BN_FLG_CONSTTIME);
    mont->N.neg = 0;

    // Only the low 64 bits of the modulus decide nprime. tmod borrows them from the stack, and the
    // static-data flag marks the words as not its own to grow.
    buf[0] = mod->d[0];
    buf[1] = mod->top > 1 ? mod->d[1] : 0;
    tmod.d = buf;
    tmod.dmax = 2;
    tmod.top = buf[1] != 0 ? 2 : (buf[0] != 0 ? 1 : 0);
    tmod.neg = 0;
    tmod.flags = BN_FLG_STATIC_DATA;
    if (BN_get_flags(mod, BN_FLG_CONSTTIME) != 0) BN_set_flags(&tmod, BN_FLG_CONSTTIME);

    // R is 2^ri, the modulus length rounded up to whole words: 521 bits give 17 words and ri =
    // 544.
    mont->ri = (BN_num_bits(mod) + (BN_BITS2 - 1)) / BN_BITS2 * BN_BITS2;

    BN_zero(R);
    if (!BN_set_bit(R, 64)) break;
    // Larger moduli reach this too: 2^64 + 1 has low 64 bits of 1. The inverse modulo 1 is 0,
    // which the branch below turns into 2^64 - 1.
    if (BN_is_one(&tmod)) {
      BN_zero(Ri);
    } else if (BN_mod_inverse(Ri, R, &tmod, ctx) == nullptr) {
      break;
    }
    if (!BN_lshift(Ri, Ri, 64)) break;
    if (!BN_is_zero(Ri)) {
      if (!BN_sub_word(Ri, 1)) break;
    } else {
      if (bn_expand_words(Ri, 2) == nullptr) break;
      Ri->neg = 0;
      Ri->d[0] = BN_MASK2;
      Ri->d[1] = BN_MASK2;
      Ri->top = 2;
    }
    // Ri * 2^64 - 1 is an exact multiple of tmod, so the quotient is -1/tmod modulo 2^64. For tmod
    // = 3, Ri is 1 and the quotient (2^64 - 1) / 3 is 0x5555555555555555, which times 3 is -1
    // modulo 2^64.
    if (!BN_div(Ri, nullptr, Ri, &tmod, ctx)) break;
    mont->nprime[0] = Ri->top > 0 ? Ri->d[0] : 0;
    mont->nprime[1] = Ri->top > 1 ? Ri->d[1] : 0;

    // R shares this storage and still holds 2^64, which would otherwise be added to R squared.
    BN_zero(&mont->RR);
    if (!BN_set_bit(&mont->RR, mont->ri * 2)) break;
    if (!BN_mod(&mont->RR, &mont->RR, &mont->N, ctx)) break;
    const int ntop = mont->N.top;
    if (bn_expand_words(&mont->RR, ntop) == nullptr) break;
    // RR is padded to N's word count because bn_mul_mont_fixed_top takes its direct word path only
    // when both operands have exactly that length.
    for (int i = mont->RR.top; i < ntop; ++i) mont->RR.d[i] = 0;
    mont->RR.top = ntop;
    ok = 1;
  } while (false);
  BN_CTX_end(ctx);
  return ok;
}

// The flags stay as they are in the target, since they record how its own struct was allocated. A
// failed copy can leave the target partly updated.
BN_MONT_CTX *BN_MONT_CTX_copy(BN_MONT_CTX *to, BN_MONT_CTX *from) {
  if (to == from) return to;
  if (BN_copy(&to->RR, &from->RR) == nullptr) return nullptr;
  if (BN_copy(&to->N, &from->N) == nullptr) return nullptr;
  if (BN_copy(&to->Ni, &from->Ni) == nullptr) return nullptr;
  to->ri = from->ri;
  to->nprime[0] = from->nprime[0];
  to->nprime[1] = from->nprime[1];
  return to;
}

// The result belongs to *pmont and the caller must not free it. An existing context is returned
// without comparing its modulus with mod, so one slot must serve one modulus.
BN_MONT_CTX *BN_MONT_CTX_set_locked(BN_MONT_CTX **pmont, CRYPTO_RWLOCK *lock, const BIGNUM *mod,
                                    BN_CTX *ctx) {
  if (!CRYPTO_THREAD_read_lock(lock)) return nullptr;
  BN_MONT_CTX *ret = *pmont;
  CRYPTO_THREAD_unlock(lock);
  if (ret != nullptr) return ret;

  // The arithmetic runs outside the lock; only the publication is serialised,
  // so a task that loses the race frees its own copy.
  BN_MONT_CTX *fresh = BN_MONT_CTX_new();
  if (fresh == nullptr) return nullptr;
  if (!BN_MONT_CTX_set(fresh, mod, ctx)) {
    BN_MONT_CTX_free(fresh);
    return nullptr;
  }
  if (!CRYPTO_THREAD_write_lock(lock)) {
    BN_MONT_CTX_free(fresh);
    return nullptr;
  }
  // Another thread may have published since the read lock was dropped, and its pointer may already
  // be in use, so it must not be replaced.
  if (*pmont != nullptr) {
    BN_MONT_CTX_free(fresh);
  } else {
    *pmont = fresh;
  }
  ret = *pmont;
  CRYPTO_THREAD_unlock(lock);
  return ret;
}

// Takes precomputed values and recomputes nothing: ri, the big-endian R^2 mod N in rr, and the two
// halves of nprime must all belong to this modulus.
int krvn_bn_mont_ctx_set(BN_MONT_CTX *mont, const BIGNUM *modulus, int ri,
                         const unsigned char *rr, size_t rrlen, uint32_t nlo, uint32_t nhi) {
  if (BN_copy(&mont->N, modulus) == nullptr) return 0;
  if (BN_bin2bn(rr, static_cast<int>(rrlen), &mont->RR) == nullptr) return 0;
  mont->ri = ri;
  mont->nprime[0] = nlo;
  mont->nprime[1] = nhi;
  return 1;
}

int krvn_bn_mont_ctx_eq(const BN_MONT_CTX *m1, const BN_MONT_CTX *m2) {
  return m1->ri == m2->ri && BN_cmp(&m1->RR, &m2->RR) == 0 && m1->flags == m2->flags &&
                 m1->nprime[0] == m2->nprime[0] && m1->nprime[1] == m2->nprime[1]
             ? 1
             : 0;
}

// Multiplying by R^2 and dividing by R leaves a * R mod N. The result keeps N's word count,
// leading zeros included, whereas BN_to_montgomery trims it.
int bn_to_mont_fixed_top(BIGNUM *r, const BIGNUM *a, BN_MONT_CTX *mont, BN_CTX *ctx) {
  return bn_mul_mont_fixed_top(r, a, &mont->RR, mont, ctx);
}

int BN_to_montgomery(BIGNUM *r, const BIGNUM *a, BN_MONT_CTX *mont, BN_CTX *ctx) {
  return BN_mod_mul_montgomery(r, a, &mont->RR, mont, ctx);
}

}  // extern "C"

int krvn_bn_mont_one(BIGNUM *r, BN_MONT_CTX *mont, BN_CTX *ctx) {
  const BIGNUM *m = &mont->N;
  const int top = m->top;
  if (top > 0 && (m->d[top - 1] & (BN_ULONG{1} << (BN_BITS2 - 1))) != 0) {
    // With N's top bit set, R - N is already below N: no product needed.
    if (bn_expand_words(r, top) == nullptr) return 0;
    // Two's complement negation: N is odd, so its low word is nonzero and no carry passes into the
    // inverted words. N = 0xFFFFFFFF00000001 gives the words 0xFFFFFFFF and 0, with top still 2.
    r->d[0] = (0 - m->d[0]) & BN_MASK2;
    for (int i = 1; i < top; ++i) r->d[i] = ~m->d[i] & BN_MASK2;
    r->top = top;
    r->neg = 0;
    return 1;
  }
  return bn_to_mont_fixed_top(r, BN_value_one(), mont, ctx);
}
