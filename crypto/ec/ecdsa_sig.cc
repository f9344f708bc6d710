// The ECDSA signature value (r, s) and its DER form SEQUENCE { r, s }.
// Decoding leaves bytes after the SEQUENCE to the caller; the verifier
// re-encodes to refuse them and every other second form.
#include <cstdint>

#include "crypto/ec/ec_local.h"
#include "include/internal/der_integers.h"
#include "include/internal/wpacket.h"
#include "include/korvane/bn.h"
#include "include/korvane/buffer.h"
#include "include/korvane/crypto.h"
#include "include/korvane/ec.h"

extern "C" {

ECDSA_SIG *ECDSA_SIG_new(void) { return static_cast<ECDSA_SIG *>(KRVN_zalloc(sizeof(ECDSA_SIG))); }

void ECDSA_SIG_free(ECDSA_SIG *sig) {
  if (sig == nullptr) return;
  BN_clear_free(sig->r);
  BN_clear_free(sig->s);
  KRVN_free(sig);
}

void ECDSA_SIG_get0(const ECDSA_SIG *sig, const BIGNUM **pr, const BIGNUM **ps) {
  if (pr != nullptr) *pr = sig->r;
  if (ps != nullptr) *ps = sig->s;
}

const BIGNUM *ECDSA_SIG_get0_r(const ECDSA_SIG *sig) { return sig->r; }

const BIGNUM *ECDSA_SIG_get0_s(const ECDSA_SIG *sig) { return sig->s; }

int ECDSA_SIG_set0(ECDSA_SIG *sig, BIGNUM *r, BIGNUM *s) {
  if (r == nullptr || s == nullptr) return 0;
  BN_clear_free(sig->r);
  BN_clear_free(sig->s);
  sig->r = r;
  sig->s = s;
  return 1;
}

int i2d_ECDSA_SIG(const ECDSA_SIG *sig, unsigned char **pp) {
  WPACKET pkt;
  BUF_MEM *buf = nullptr;
  const bool grow = pp != nullptr && *pp == nullptr;
  int ok;
  if (pp == nullptr) {
    ok = wpacket_init_null(&pkt, 0);
  } else if (grow) {
    buf = BUF_MEM_new();
    ok = buf != nullptr && wpacket_init_len(&pkt, buf, 0);
  } else {
    // The caller's buffer holds at least ECDSA_size bytes, the most any
    // signature of its key takes.
    ok = wpacket_init_static_len(&pkt, *pp, SIZE_MAX, 0);
  }
  if (!ok) {
    BUF_MEM_free(buf);
    return -1;
  }
  size_t len = 0;
  if (!krvn_encode_der_dsa_sig(&pkt, sig->r, sig->s) || !wpacket_get_total_written(&pkt, &len) ||
      !wpacket_finish(&pkt) || len > INT32_MAX) {
    wpacket_cleanup(&pkt);
    BUF_MEM_free(buf);
    return -1;
  }
  if (grow) {
    *pp = reinterpret_cast<unsigned char *>(buf->data);
    buf->data = nullptr;
    BUF_MEM_free(buf);
  } else if (pp != nullptr) {
    *pp += len;
  }
  return static_cast<int>(len);
}

ECDSA_SIG *d2i_ECDSA_SIG(ECDSA_SIG **psig, const unsigned char **ppin, long len) {
  if (len < 0) return nullptr;
  ECDSA_SIG *sig = psig != nullptr ? *psig : nullptr;
  const bool made_here = sig == nullptr;
  if (made_here && (sig = ECDSA_SIG_new()) == nullptr) return nullptr;
  if (sig->r == nullptr) sig->r = BN_new();
  if (sig->s == nullptr) sig->s = BN_new();
  if (sig->r == nullptr || sig->s == nullptr ||
      krvn_decode_der_dsa_sig(sig->r, sig->s, ppin, len) == 0) {
    if (made_here) ECDSA_SIG_free(sig);
    return nullptr;
  }
  if (psig != nullptr && *psig == nullptr) *psig = sig;
  return sig;
}

int ECDSA_size(const EC_KEY *eckey) {
  if (eckey == nullptr || eckey->group == nullptr) return 0;
  const BIGNUM *order = EC_GROUP_get0_order(eckey->group);
  if (order == nullptr || BN_is_zero(order)) return 0;
  ECDSA_SIG sig = {const_cast<BIGNUM *>(order), const_cast<BIGNUM *>(order)};
  const int len = i2d_ECDSA_SIG(&sig, nullptr);
  return len < 0 ? 0 : len;
}

}  // extern "C"
