// Blinding pairs (A = r^e, Ai = r^-1 mod n) that hide the operand of a
// private-key operation, refreshed by squaring on each use and drawn anew
// every kBlindingCounter uses.
#include <cstdint>

#include "crypto/bn/bn_local.h"
#include "include/korvane/bn.h"
#include "runtime/runtime.h"
#include "include/internal/bn_modular.h"
#include "include/internal/err.h"
#include "include/korvane/crypto.h"
#include "include/korvane/err.h"

namespace {

// Multiplies an operand by A before a private-key operation and takes the factor out of the result
// with Ai. This works because (n * r^e)^d = n^d * r mod n's modulus when d undoes e, and Ai is the
// inverse of r. Each conversion first refreshes the pair, except the first one after construction,
// and inversion must use the Ai that belongs to the same conversion. The pair and its counter are
// shared mutable state, and none of the conversion functions takes the lock itself.
constexpr int32_t kBlindingCounter = 32;
// Draws of a random value before giving up on finding an invertible one.
constexpr int kMaxDraws = 33;

}  // namespace

struct bn_blinding_st {
  BIGNUM *A;
  BIGNUM *Ai;
  BIGNUM *e;
  BIGNUM *mod;
  // Set at construction to the creating thread; it is only compared on request, and no conversion
  // enforces it.
  CRYPTO_THREAD_ID tid;
  int32_t counter;  // -1: fresh, no update before the first use
  unsigned long flags;
  BN_MONT_CTX *m_ctx;  // borrowed
  BN_BLINDING_mod_exp_fn bn_mod_exp;
  CRYPTO_RWLOCK *lock;
};

namespace {

// Draws A until it is invertible, then A = A^e; the pair is left in
// Montgomery form when a context is set.
bool make_pair(BN_BLINDING *b, BN_CTX *ctx) {
  int draws = 0;
  for (;;) {
    if (!BN_priv_rand_range_ex(b->A, b->mod, 0, ctx)) return false;
    int noinv = 0;
    if (int_bn_mod_inverse(b->Ai, b->A, b->mod, ctx, &noinv) != nullptr) break;
    // A failure without noinv is a real error, not an unlucky draw, so drawing again would not
    // help.
    if (noinv == 0) return false;
    KRVN_RAISE_RETURN_IF(++draws == kMaxDraws, ERR_LIB_BN, BN_R_TOO_MANY_ITERATIONS, false);
  }
  // The inverse was taken before this step, so Ai undoes r itself while A becomes r^e.
  if (b->bn_mod_exp != nullptr && b->m_ctx != nullptr) {
    if (!krvn_call(b->bn_mod_exp, b->A, b->A, b->e, b->mod, ctx, b->m_ctx)) return false;
  } else if (!BN_mod_exp(b->A, b->A, b->e, b->mod, ctx)) {
    return false;
  }
  // With both factors in Montgomery form, one Montgomery multiplication by either cancels the
  // extra factor and leaves an ordinary operand in ordinary form.
  if (b->m_ctx != nullptr &&
      (!bn_to_mont_fixed_top(b->Ai, b->Ai, b->m_ctx, ctx) ||
       !bn_to_mont_fixed_top(b->A, b->A, b->m_ctx, ctx)))
    return false;
  return true;
}

bool initialized(const BN_BLINDING *b) {
  if (b->A != nullptr && b->Ai != nullptr) return true;
  KRVN_RAISE_RETURN(ERR_LIB_BN, BN_R_NOT_INITIALIZED, false);
}

}  // namespace

extern "C" {

BN_BLINDING *BN_BLINDING_new(const BIGNUM *A, const BIGNUM *Ai, BIGNUM *mod) {
  // Zeroed memory leaves every pointer null, so a failure halfway through can go to
  // BN_BLINDING_free.
  auto *ret = static_cast<BN_BLINDING *>(KRVN_zalloc(sizeof(BN_BLINDING)));
  if (ret == nullptr) return nullptr;
  ret->lock = CRYPTO_THREAD_lock_new();
  if (ret->lock == nullptr) {
    ERR_raise(ERR_LIB_BN, ERR_R_CRYPTO_LIB);
    KRVN_free(ret);
    return nullptr;
  }
  BN_BLINDING_set_current_thread(ret);
  bool ok = (A == nullptr || (ret->A = BN_dup(A)) != nullptr) &&
            (Ai == nullptr || (ret->Ai = BN_dup(Ai)) != nullptr) &&
            (ret->mod = BN_dup(mod)) != nullptr;
  if (ok && BN_get_flags(mod, BN_FLG_CONSTTIME) != 0) BN_set_flags(ret->mod, BN_FLG_CONSTTIME);
  ret->counter = -1;
  if (!ok) {
    BN_BLINDING_free(ret);
    return nullptr;
  }
  return ret;
}

void BN_BLINDING_free(BN_BLINDING *b) {
  if (b == nullptr) return;
  BN_free(b->A);
  BN_free(b->Ai);
  BN_free(b->e);
  BN_free(b->mod);
  CRYPTO_THREAD_lock_free(b->lock);
  KRVN_free(b);
}

// With an existing b, m is ignored and b's own modulus is used. A null e, bn_mod_exp or m_ctx
// keeps the stored one, which is how BN_BLINDING_update redraws the pair. On failure an object
// made here is freed, while a passed one stays with the caller, without a pair.
BN_BLINDING *BN_BLINDING_create_param(BN_BLINDING *b, const BIGNUM *e, BIGNUM *m, BN_CTX *ctx,
                                      BN_BLINDING_mod_exp_fn bn_mod_exp, BN_MONT_CTX *m_ctx) {
  BN_BLINDING *ret = b != nullptr ? b : BN_BLINDING_new(nullptr, nullptr, m);
  if (ret == nullptr) return nullptr;
  bool ok = (ret->A != nullptr || (ret->A = BN_new()) != nullptr) &&
            (ret->Ai != nullptr || (ret->Ai = BN_new()) != nullptr);
  if (ok && e != nullptr) {
    BN_free(ret->e);
    ret->e = BN_dup(e);
  }
  ok = ok && ret->e != nullptr;
  if (ok) {
    if (bn_mod_exp != nullptr) ret->bn_mod_exp = bn_mod_exp;
    if (m_ctx != nullptr) ret->m_ctx = m_ctx;
    ok = make_pair(ret, ctx);
  }
  if (ok) return ret;
  if (b == nullptr) {
    BN_BLINDING_free(ret);
  } else {
    // A half-made pair must not be used: without it the next conversion
    // reports "not initialized" instead of blinding with a wrong factor.
    BN_free(ret->A);
    BN_free(ret->Ai);
    ret->A = nullptr;
    ret->Ai = nullptr;
  }
  return nullptr;
}

int BN_BLINDING_update(BN_BLINDING *b, BN_CTX *ctx) {
  if (!initialized(b)) return 0;
  if (b->counter == -1) b->counter = 0;
  ++b->counter;
  int ok = 1;
  // A new object's first conversion moves the counter from -1 to 0, the next 31 square the pair,
  // and the 33rd reaches 32 and redraws it. Without e, or with recreation switched off, that step
  // squares too, unless updates are disabled.
  if (b->counter == kBlindingCounter && b->e != nullptr &&
      (b->flags & BN_BLINDING_NO_RECREATE) == 0) {
    ok = BN_BLINDING_create_param(b, nullptr, nullptr, ctx, nullptr, nullptr) != nullptr;
  } else if ((b->flags & BN_BLINDING_NO_UPDATE) == 0) {
    if (b->m_ctx != nullptr) {
      // Squaring both halves keeps them matched, since (r^e)^2 = (r^2)^e and (r^-1)^2 = (r^2)^-1,
      // and costs far less than a new inversion and exponentiation.
      ok = bn_mul_mont_fixed_top(b->Ai, b->Ai, b->Ai, b->m_ctx, ctx) &&
           bn_mul_mont_fixed_top(b->A, b->A, b->A, b->m_ctx, ctx);
    } else {
      ok = BN_mod_mul(b->Ai, b->Ai, b->Ai, b->mod, ctx) && BN_mod_mul(b->A, b->A, b->A, b->mod, ctx);
    }
  }
  if (b->counter == kBlindingCounter) b->counter = 0;
  return ok;
}

int BN_BLINDING_convert(BIGNUM *n, BN_BLINDING *b, BN_CTX *ctx) {
  return BN_BLINDING_convert_ex(n, nullptr, b, ctx);
}

int BN_BLINDING_convert_ex(BIGNUM *n, BIGNUM *r, BN_BLINDING *b, BN_CTX *ctx) {
  if (!initialized(b)) return 0;
  if (b->counter == -1) {
    b->counter = 0;
  } else if (!BN_BLINDING_update(b, ctx)) {
    return 0;
  }
  // The copy is taken after the refresh, so it matches the A used below. A caller sharing b hands
  // it to BN_BLINDING_invert_ex later, even if other conversions have changed the pair since.
  if (r != nullptr && BN_copy(r, b->Ai) == nullptr) return 0;
  if (b->m_ctx != nullptr) return BN_mod_mul_montgomery(n, n, b->A, b->m_ctx, ctx);
  return BN_mod_mul(n, n, b->A, b->mod, ctx);
}

int BN_BLINDING_invert(BIGNUM *n, BN_BLINDING *b, BN_CTX *ctx) {
  return BN_BLINDING_invert_ex(n, nullptr, b, ctx);
}

int BN_BLINDING_invert_ex(BIGNUM *n, const BIGNUM *r, BN_BLINDING *b, BN_CTX *ctx) {
  if (r == nullptr) {
    // The stored Ai fits only the latest conversion; any update in between would leave the wrong
    // factor.
    r = b->Ai;
    KRVN_RAISE_RETURN_IF(r == nullptr, ERR_LIB_BN, BN_R_NOT_INITIALIZED, 0);
  }
  if (b->m_ctx == nullptr) return BN_mod_mul(n, n, r, b->mod, ctx);
  if (n->dmax >= r->top) {
    // Widen n to r's length without a branch on n's (secret) length.
    const uint32_t rtop = static_cast<uint32_t>(r->top);
    const uint32_t ntop = static_cast<uint32_t>(n->top);
    for (uint32_t i = 0; i < rtop; ++i) {
      // For i below ntop the difference wraps and its top bit makes an all-ones mask; otherwise
      // the mask is zero. With ntop 2 and rtop 4, words 0 and 1 are kept and stale words 2 and 3
      // are cleared.
      const BN_ULONG keep = 0u - ((i - ntop) >> 31);
      n->d[i] &= keep;
    }
    const uint32_t n_longer = 0u - ((rtop - ntop) >> 31);
    // Selects the larger of the two lengths by mask, so a longer n is not cut short.
    n->top = static_cast<int32_t>((rtop & ~n_longer) | (ntop & n_longer));
  }
  const int ok = bn_mul_mont_fixed_top(n, n, r, b->m_ctx, ctx);
  // The fixed-top product may carry leading zero words, which are dropped here without branching
  // on them.
  bn_correct_top_consttime(n);
  return ok;
}

int BN_BLINDING_is_current_thread(BN_BLINDING *b) {
  return CRYPTO_THREAD_compare_id(CRYPTO_THREAD_get_current_id(), b->tid);
}

void BN_BLINDING_set_current_thread(BN_BLINDING *b) { b->tid = CRYPTO_THREAD_get_current_id(); }

int BN_BLINDING_lock(BN_BLINDING *b) { return CRYPTO_THREAD_write_lock(b->lock); }

int BN_BLINDING_unlock(BN_BLINDING *b) { return CRYPTO_THREAD_unlock(b->lock); }

unsigned long BN_BLINDING_get_flags(const BN_BLINDING *b) { return b->flags; }

void BN_BLINDING_set_flags(BN_BLINDING *b, unsigned long flags) { b->flags = flags; }

}  // extern "C"
