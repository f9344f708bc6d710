// The signature value (r, s), its DER form, and signing and verifying over
// that form; verification accepts only the one DER encoding a signature
// has, so no second form of a valid signature verifies.
#include <cstdint>
#include <cstring>

#include "crypto/dsa/dsa_local.h"
#include "include/internal/dsa.h"
#include "include/internal/sig_pair.h"
#include "include/korvane/bn.h"
#include "include/korvane/crypto.h"
#include "include/korvane/dsa.h"

extern "C" {

DSA_SIG *DSA_SIG_new(void) { return krvn::sig::pair_new<DSA_SIG>(); }

void DSA_SIG_free(DSA_SIG *sig) { krvn::sig::pair_free(sig); }

void DSA_SIG_get0(const DSA_SIG *sig, const BIGNUM **pr, const BIGNUM **ps) { krvn::sig::pair_get0(sig, pr, ps); }

int DSA_SIG_set0(DSA_SIG *sig, BIGNUM *r, BIGNUM *s) { return krvn::sig::pair_set0(sig, r, s); }

int i2d_DSA_SIG(const DSA_SIG *sig, unsigned char **out) { return krvn_sig_pair_i2d(sig->r, sig->s, out); }

DSA_SIG *d2i_DSA_SIG(DSA_SIG **psig, const unsigned char **in, long len) { return krvn::sig::pair_d2i(psig, in, len); }

int DSA_size(const DSA *d) {
  const BIGNUM *q = d->params.q;
  if (q == nullptr) return -1;
  const int len = krvn_der_dsa_sig_size(q);
  return len < 0 ? 0 : len;
}

int krvn_dsa_sign_int(int type, const unsigned char *dgst, int dlen, unsigned char *sig, unsigned int *siglen, DSA *dsa,
                      int nonce_type, const char *digestname, KRVN_LIB_CTX *libctx, const char *propq) {
  (void)type;
  if (sig == nullptr) {
    const int size = DSA_size(dsa);
    if (size < 0) return 0;
    *siglen = static_cast<unsigned int>(size);
    return 1;
  }
  // The built-in method signs here so that the nonce kind asked for is the
  // one used; any other method signs itself.
  DSA_SIG *s = dsa->meth == DSA_builtin_method()
                   ? krvn_dsa_do_sign_int(dgst, dlen, dsa, nonce_type, digestname, libctx, propq)
                   : DSA_do_sign(dgst, dlen, dsa);
  if (s == nullptr) {
    *siglen = 0;
    return 0;
  }
  unsigned char *p = sig;
  const int len = i2d_DSA_SIG(s, &p);
  DSA_SIG_free(s);
  if (len < 0) {
    *siglen = 0;
    return 0;
  }
  *siglen = static_cast<unsigned int>(len);
  return 1;
}

int DSA_sign(int type, const unsigned char *dgst, int dlen, unsigned char *sig, unsigned int *siglen, DSA *dsa) {
  return krvn_dsa_sign_int(type, dgst, dlen, sig, siglen, dsa, KRVN_DSA_NONCE_RANDOM, nullptr, nullptr, nullptr);
}

int DSA_verify(int type, const unsigned char *dgst, int dgst_len, const unsigned char *sigbuf, int siglen, DSA *dsa) {
  (void)type;
  DSA_SIG *s = DSA_SIG_new();
  if (s == nullptr) return -1;
  int ret = -1;
  unsigned char *der = nullptr;
  const unsigned char *p = sigbuf;
  int derlen = -1;
  if (d2i_DSA_SIG(&s, &p, siglen) != nullptr) {
    derlen = i2d_DSA_SIG(s, &der);
    if (derlen == siglen && std::memcmp(sigbuf, der, static_cast<size_t>(derlen)) == 0)
      ret = DSA_do_verify(dgst, dgst_len, s, dsa);
  }
  if (der != nullptr) KRVN_clear_free(der, static_cast<uint32_t>(derlen));
  DSA_SIG_free(s);
  return ret;
}

}  // extern "C"
