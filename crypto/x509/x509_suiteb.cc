// The Suite B (RFC 6460) checks: every key of a chain on P-256 or P-384 as
// the chosen security levels allow, each signed with the digest its curve
// asks for, and no P-256 key above a P-384 one.
#include "include/internal/x509_cert.h"
#include "include/korvane/evp.h"
#include "include/korvane/objects.h"
#include "include/korvane/x509.h"

namespace {

constexpr int kNidP256 = 415;
constexpr int kNidP384 = 715;
constexpr int kNidEcdsaSha256 = 794;
constexpr int kNidEcdsaSha384 = 795;
constexpr unsigned long kSuiteBMask = X509_V_FLAG_SUITEB_128_LOS;

// The key's curve as an object-table number; NID_undef when it has none.
int curve_of(const EVP_PKEY *pkey) {
  char name[81];
  if (EVP_PKEY_get_utf8_string_param(pkey, "group", name, sizeof name, nullptr) == 0) return NID_undef;
  return OBJ_txt2nid(name);
}

}  // namespace

extern "C" {

int krvn_x509_suiteb_check_key(const EVP_PKEY *pkey, int sign_nid, unsigned long *flags) {
  if (pkey == nullptr || EVP_PKEY_is_a(pkey, "EC") == 0) return X509_V_ERR_SUITE_B_INVALID_ALGORITHM;
  switch (curve_of(pkey)) {
    case kNidP384:
      if (sign_nid != -1 && sign_nid != kNidEcdsaSha384) return X509_V_ERR_SUITE_B_INVALID_SIGNATURE_ALGORITHM;
      if ((*flags & X509_V_FLAG_SUITEB_192_LOS) == 0) return X509_V_ERR_SUITE_B_LOS_NOT_ALLOWED;
      // Below a P-384 key no P-256 key may sign.
      *flags &= ~static_cast<unsigned long>(X509_V_FLAG_SUITEB_128_LOS_ONLY);
      return X509_V_OK;
    case kNidP256:
      if (sign_nid != -1 && sign_nid != kNidEcdsaSha256) return X509_V_ERR_SUITE_B_INVALID_SIGNATURE_ALGORITHM;
      if ((*flags & X509_V_FLAG_SUITEB_128_LOS_ONLY) == 0) return X509_V_ERR_SUITE_B_LOS_NOT_ALLOWED;
      return X509_V_OK;
    default:
      return X509_V_ERR_SUITE_B_INVALID_CURVE;
  }
}

int X509_chain_check_suiteb(int *perror_depth, X509 *x, KORVANE_STACK_OF(X509) *chain, unsigned long flags) {
  if ((flags & kSuiteBMask) == 0) return X509_V_OK;
  unsigned long tflags = flags;
  int i = 0;
  if (x == nullptr) {
    x = sk_X509_value(chain, 0);
    i = 1;
  }
  const EVP_PKEY *pk = X509_get0_public_key(x);
  // Trust settled without a chain: the key alone is judged. No certificate
  // at all has no key to judge either.
  if (chain == nullptr || x == nullptr) return krvn_x509_suiteb_check_key(pk, -1, &tflags);
  int rv = X509_V_OK;
  if (X509_get_version(x) != 2) {
    rv = X509_V_ERR_SUITE_B_INVALID_VERSION;
    i = 0;
  } else if ((rv = krvn_x509_suiteb_check_key(pk, -1, &tflags)) != X509_V_OK) {
    i = 0;
  } else {
    const int n = sk_X509_num(chain);
    for (; i < n; i++) {
      const int sign_nid = X509_get_signature_nid(x);
      x = sk_X509_value(chain, i);
      if (X509_get_version(x) != 2) {
        rv = X509_V_ERR_SUITE_B_INVALID_VERSION;
        break;
      }
      pk = X509_get0_public_key(x);
      if ((rv = krvn_x509_suiteb_check_key(pk, sign_nid, &tflags)) != X509_V_OK) break;
    }
    // The top certificate's key against its own signature.
    if (rv == X509_V_OK && (rv = krvn_x509_suiteb_check_key(pk, X509_get_signature_nid(x), &tflags)) == X509_V_OK)
      return X509_V_OK;
  }
  // A signature or level fault lies with the certificate whose signature
  // was examined, one below.
  if ((rv == X509_V_ERR_SUITE_B_INVALID_SIGNATURE_ALGORITHM || rv == X509_V_ERR_SUITE_B_LOS_NOT_ALLOWED) && i > 0) i--;
  if (rv == X509_V_ERR_SUITE_B_LOS_NOT_ALLOWED && tflags != flags)
    rv = X509_V_ERR_SUITE_B_CANNOT_SIGN_P_384_WITH_P_256;
  if (perror_depth != nullptr) *perror_depth = i;
  return rv;
}

int X509_CRL_check_suiteb(X509_CRL *crl, EVP_PKEY *pk, unsigned long flags) {
  if ((flags & kSuiteBMask) == 0) return X509_V_OK;
  unsigned long tflags = flags;
  return krvn_x509_suiteb_check_key(pk, X509_CRL_get_signature_nid(crl), &tflags);
}

}  // extern "C"
