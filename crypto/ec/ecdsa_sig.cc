// The ECDSA signature value (r, s) and its DER form SEQUENCE { r, s }.
// Decoding leaves bytes after the SEQUENCE to the caller; the verifier
// re-encodes to refuse them and every other second form.
#include <cstdint>
#include <cstring>

#include "crypto/ec/ec_local.h"
#include "include/internal/ec_signing.h"
#include "include/internal/sig_pair.h"
#include "include/korvane/bn.h"
#include "include/korvane/crypto.h"
#include "include/korvane/ec.h"

extern "C" {

ECDSA_SIG *ECDSA_SIG_new(void) { return krvn::sig::pair_new<ECDSA_SIG>(); }

void ECDSA_SIG_free(ECDSA_SIG *sig) { krvn::sig::pair_free(sig); }

void ECDSA_SIG_get0(const ECDSA_SIG *sig, const BIGNUM **pr, const BIGNUM **ps) { krvn::sig::pair_get0(sig, pr, ps); }

const BIGNUM *ECDSA_SIG_get0_r(const ECDSA_SIG *sig) { return sig->r; }

const BIGNUM *ECDSA_SIG_get0_s(const ECDSA_SIG *sig) { return sig->s; }

int ECDSA_SIG_set0(ECDSA_SIG *sig, BIGNUM *r, BIGNUM *s) { return krvn::sig::pair_set0(sig, r, s); }

int i2d_ECDSA_SIG(const ECDSA_SIG *sig, unsigned char **pp) { return krvn_sig_pair_i2d(sig->r, sig->s, pp); }

ECDSA_SIG *d2i_ECDSA_SIG(ECDSA_SIG **psig, const unsigned char **ppin, long len) {
  return krvn::sig::pair_d2i(psig, ppin, len);
}

int krvn_ecdsa_sig_d2i_strict(ECDSA_SIG *sig, const unsigned char *der, int len) {
  ECDSA_SIG *into = sig;
  const unsigned char *p = der;
  if (len < 0 || d2i_ECDSA_SIG(&into, &p, len) == nullptr) return 0;
  // Trailing bytes, long lengths and padded integers all re-encode
  // differently.
  unsigned char *again = nullptr;
  const int again_len = i2d_ECDSA_SIG(sig, &again);
  const bool same =
      again_len == len && std::memcmp(der, again, static_cast<size_t>(again_len)) == 0;
  if (again != nullptr) KRVN_clear_free(again, static_cast<uint32_t>(again_len));
  return same ? 1 : 0;
}

int ECDSA_size(const EC_KEY *eckey) {
  if (eckey == nullptr || eckey->group == nullptr) return 0;
  const BIGNUM *order = EC_GROUP_get0_order(eckey->group);
  if (order == nullptr || BN_is_zero(order)) return 0;
  const int len = krvn_der_dsa_sig_size(order);
  return len < 0 ? 0 : len;
}

}  // extern "C"
