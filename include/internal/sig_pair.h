// The (r, s) records of DSA and ECDSA signatures: one life cycle and one DER
// form, SEQUENCE { INTEGER r, INTEGER s }, for both record types.
#ifndef QUORIX_INTERNAL_SIG_PAIR_H
#define QUORIX_INTERNAL_SIG_PAIR_H

#include "include/internal/der_integers.h"
#include "include/korvane/bn.h"
#include "include/korvane/crypto.h"

// The DER of (r, s): its length when pp is null, else written at *pp (which
// advances) or, when *pp is null, into a new buffer left in *pp. -1 on
// failure.
int krvn_sig_pair_i2d(const BIGNUM *r, const BIGNUM *s, unsigned char **pp);

namespace krvn::sig {

template <class T>
T *pair_new() {
  return static_cast<T *>(KRVN_zalloc(sizeof(T)));
}

template <class T>
void pair_free(T *sig) {
  if (sig == nullptr) return;
  BN_clear_free(sig->r);
  BN_clear_free(sig->s);
  KRVN_free(sig);
}

template <class T>
void pair_get0(const T *sig, const BIGNUM **pr, const BIGNUM **ps) {
  if (pr != nullptr) *pr = sig->r;
  if (ps != nullptr) *ps = sig->s;
}

// Takes r and s only as a pair: a refused call leaves both with the caller.
template <class T>
int pair_set0(T *sig, BIGNUM *r, BIGNUM *s) {
  if (r == nullptr || s == nullptr) return 0;
  BN_clear_free(sig->r);
  BN_clear_free(sig->s);
  sig->r = r;
  sig->s = s;
  return 1;
}

// Decodes into *psig when it holds a record, else into a new one stored
// there; bytes after the SEQUENCE are the caller's to judge.
template <class T>
T *pair_d2i(T **psig, const unsigned char **in, long len) {
  if (len < 0) return nullptr;
  T *sig = psig != nullptr ? *psig : nullptr;
  const bool made_here = sig == nullptr;
  if (made_here && (sig = pair_new<T>()) == nullptr) return nullptr;
  if (sig->r == nullptr) sig->r = BN_new();
  if (sig->s == nullptr) sig->s = BN_new();
  if (sig->r == nullptr || sig->s == nullptr || krvn_decode_der_dsa_sig(sig->r, sig->s, in, len) == 0) {
    if (made_here) pair_free(sig);
    return nullptr;
  }
  if (psig != nullptr && *psig == nullptr) *psig = sig;
  return sig;
}

}  // namespace krvn::sig

#endif
