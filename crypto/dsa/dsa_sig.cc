// The signature value (r, s), its DER form, and signing and verifying over
// that form; verification accepts only the one DER encoding a signature
// has, so no second form of a valid signature verifies.
#include <cstdint>
#include <cstring>

#include "include/internal/der_integers.h"
#include "include/internal/dsa.h"
#include "include/internal/wpacket.h"
#include "include/korvane/bn.h"
#include "include/korvane/crypto.h"
#include "include/korvane/dsa.h"

namespace {

// The DER length of SEQUENCE { r, s }, or -1.
int der_length(const BIGNUM *r, const BIGNUM *s) {
  WPACKET pkt;
  size_t len = 0;
  if (!wpacket_init_null(&pkt, 0)) return -1;
  if (!krvn_encode_der_dsa_sig(&pkt, r, s) || !wpacket_get_total_written(&pkt, &len) ||
      !wpacket_finish(&pkt)) {
    wpacket_cleanup(&pkt);
    return -1;
  }
  return static_cast<int>(len);
}

bool der_write(const BIGNUM *r, const BIGNUM *s, unsigned char *out, int len) {
  WPACKET pkt;
  size_t written = 0;
  if (!wpacket_init_static_len(&pkt, out, static_cast<size_t>(len), 0)) return false;
  if (!krvn_encode_der_dsa_sig(&pkt, r, s) || !wpacket_get_total_written(&pkt, &written) ||
      !wpacket_finish(&pkt)) {
    wpacket_cleanup(&pkt);
    return false;
  }
  return written == static_cast<size_t>(len);
}

}  // namespace

extern "C" {

DSA_SIG *DSA_SIG_new(void) { return static_cast<DSA_SIG *>(KRVN_zalloc(sizeof(DSA_SIG))); }

void DSA_SIG_free(DSA_SIG *sig) {
  if (sig == nullptr) return;
  BN_clear_free(sig->r);
  BN_clear_free(sig->s);
  KRVN_free(sig);
}

void DSA_SIG_get0(const DSA_SIG *sig, const BIGNUM **pr, const BIGNUM **ps) {
  if (pr != nullptr) *pr = sig->r;
  if (ps != nullptr) *ps = sig->s;
}

int DSA_SIG_set0(DSA_SIG *sig, BIGNUM *r, BIGNUM *s) {
  if (r == nullptr || s == nullptr) return 0;
  BN_clear_free(sig->r);
  BN_clear_free(sig->s);
  sig->r = r;
  sig->s = s;
  return 1;
}

int i2d_DSA_SIG(const DSA_SIG *sig, unsigned char **out) {
  const int len = der_length(sig->r, sig->s);
  if (len < 0 || out == nullptr) return len;
  if (*out != nullptr) {
    if (!der_write(sig->r, sig->s, *out, len)) return -1;
    *out += len;
    return len;
  }
  auto *buf = static_cast<unsigned char *>(KRVN_malloc(static_cast<uint32_t>(len)));
  if (buf == nullptr) return -1;
  if (!der_write(sig->r, sig->s, buf, len)) {
    KRVN_free(buf);
    return -1;
  }
  *out = buf;
  return len;
}

DSA_SIG *d2i_DSA_SIG(DSA_SIG **psig, const unsigned char **in, long len) {
  if (len < 0) return nullptr;
  DSA_SIG *sig = psig != nullptr ? *psig : nullptr;
  const bool made_here = sig == nullptr;
  if (made_here && (sig = DSA_SIG_new()) == nullptr) return nullptr;
  if (sig->r == nullptr) sig->r = BN_new();
  if (sig->s == nullptr) sig->s = BN_new();
  if (sig->r == nullptr || sig->s == nullptr || krvn_decode_der_dsa_sig(sig->r, sig->s, in, len) == 0) {
    if (made_here) DSA_SIG_free(sig);
    return nullptr;
  }
  if (psig != nullptr && *psig == nullptr) *psig = sig;
  return sig;
}

int DSA_size(const DSA *d) {
  const BIGNUM *q = d->params.q;
  if (q == nullptr) return -1;
  const int len = der_length(q, q);
  return len < 0 ? 0 : len;
}

int krvn_dsa_sign_int(int type, const unsigned char *dgst, int dlen, unsigned char *sig,
                      unsigned int *siglen, DSA *dsa, int nonce_type, const char *digestname,
                      KRVN_LIB_CTX *libctx, const char *propq) {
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

int DSA_sign(int type, const unsigned char *dgst, int dlen, unsigned char *sig,
             unsigned int *siglen, DSA *dsa) {
  return krvn_dsa_sign_int(type, dgst, dlen, sig, siglen, dsa, KRVN_DSA_NONCE_RANDOM, nullptr,
                           nullptr, nullptr);
}

int DSA_verify(int type, const unsigned char *dgst, int dgst_len, const unsigned char *sigbuf,
               int siglen, DSA *dsa) {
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
