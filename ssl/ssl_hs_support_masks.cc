// Which suites the server's keys can serve: the key-exchange and
// authentication bits its certificate slots allow, whether an EC
// certificate may sign for the pending suite, and the server-info sent
// with the chosen certificate.
#include "include/korvane/x509v3.h"
#include "ssl/ssl_hs_support.h"

namespace {

// The configured keys as the mask rules read them.
struct Slots {
  const SSL_CONNECTION *s;
  bool rpk;

  bool has_cert(size_t idx) const { return krvn::ssl::slot_has_cert(s, idx, rpk); }
  // An index past the slot count, or an absent flag array, reads as no flags, so valid, raw and
  // explicit_sign answer false for it.
  uint32_t flags(size_t idx) const {
    const uint32_t *v = s->s3.tmp.valid_flags;
    return v != nullptr && idx < s->ssl_pkey_num ? v[idx] : 0;
  }
  bool valid(size_t idx) const { return (flags(idx) & CERT_PKEY_VALID) != 0; }
  bool raw(size_t idx) const { return (flags(idx) & CERT_PKEY_RPK) != 0; }
  bool explicit_sign(size_t idx) const { return has_cert(idx) && (flags(idx) & CERT_PKEY_EXPLICIT_SIGN) != 0; }
};

}  // namespace

extern "C" {

// Without a CERT this returns early and both stored masks keep their former values.
void ssl_set_masks(SSL_CONNECTION *s) {
  const CERT *c = s->cert;
  if (c == nullptr) return;
  const Slots k{s, krvn::ssl::own_types_allow_rpk(s)};
  const bool tls12 = s->version == TLS1_2_VERSION;
  uint32_t mask_k = 0, mask_a = 0;

  if (k.has_cert(SSL_PKEY_GOST12_512) || k.has_cert(SSL_PKEY_GOST12_256)) {
    mask_k |= SSL_kGOST | SSL_kGOST18;
    mask_a |= SSL_aGOST12;
  }
  if (k.has_cert(SSL_PKEY_GOST01)) {
    mask_k |= SSL_kGOST;
    mask_a |= SSL_aGOST01;
  }
  if (k.valid(SSL_PKEY_RSA)) mask_k |= SSL_kRSA;
  if (c->dh_tmp != nullptr || c->dh_tmp_cb != nullptr || c->dh_tmp_auto != 0) mask_k |= SSL_kDHE;
  // An RSA-PSS key can sign but cannot decrypt a premaster secret, so it adds the authentication
  // bit without SSL_kRSA.
  if (k.valid(SSL_PKEY_RSA) || (tls12 && k.explicit_sign(SSL_PKEY_RSA_PSS_SIGN))) mask_a |= SSL_aRSA;
  if (k.valid(SSL_PKEY_DSA_SIGN)) mask_a |= SSL_aDSS;
  mask_a |= SSL_aNULL;

  if (k.raw(SSL_PKEY_RSA)) {
    mask_a |= SSL_aRSA;
    mask_k |= SSL_kRSA;
  }
  // A raw public key has no certificate, hence no key-usage extension to consult; the certificate
  // path below tests that before it grants the same bit.
  if (k.raw(SSL_PKEY_ECC)) mask_a |= SSL_aECDSA;
  if (tls12) {
    if (k.raw(SSL_PKEY_RSA_PSS_SIGN)) mask_a |= SSL_aRSA;
    if (k.raw(SSL_PKEY_ED25519) || k.raw(SSL_PKEY_ED448)) mask_a |= SSL_aECDSA;
  }

  if (k.valid(SSL_PKEY_ECC)) {
    X509 *x = c->pkeys[SSL_PKEY_ECC].x509;
    const bool signs = x != nullptr && (X509_key_usage_bits(x) & KU_DIGITAL_SIGNATURE) != 0;
    if (signs && (k.flags(SSL_PKEY_ECC) & CERT_PKEY_SIGN) != 0) mask_a |= SSL_aECDSA;
  }
  // EdDSA keys serve the ECDSA suites.
  for (size_t idx : {size_t{SSL_PKEY_ED25519}, size_t{SSL_PKEY_ED448}})
    if ((mask_a & SSL_aECDSA) == 0 && tls12 && k.explicit_sign(idx)) mask_a |= SSL_aECDSA;

  mask_k |= SSL_kECDHE | SSL_kPSK;
  // These tests must follow every line that can set SSL_kRSA or SSL_kDHE. A valid RSA slot with no
  // DH source gains SSL_kRSAPSK but not SSL_kDHEPSK.
  if ((mask_k & SSL_kRSA) != 0) mask_k |= SSL_kRSAPSK;
  if ((mask_k & SSL_kDHE) != 0) mask_k |= SSL_kDHEPSK;
  mask_k |= SSL_kECDHEPSK;
  mask_a |= SSL_aPSK;
  s->s3.tmp.mask_k = mask_k;
  s->s3.tmp.mask_a = mask_a;
}

// Passes when no suite is pending or the suite does not authenticate with ECDSA; x is read only in
// the remaining case.
int ssl_check_srvr_ecc_cert_and_alg(X509 *x, SSL_CONNECTION *s) {
  const SSL_CIPHER *cipher = s->s3.tmp.new_cipher;
  if (cipher != nullptr && (cipher->algorithm_auth & SSL_aECDSA) != 0 &&
      (X509_key_usage_bits(x) & KU_DIGITAL_SIGNATURE) == 0) {
    ERR_raise(ERR_LIB_SSL, SSL_R_ECC_CERT_NOT_FOR_SIGNING);
    return 0;
  }
  return 1;
}

// On 0 the length is zeroed and *serverinfo is left alone. On 1 the pointer refers to the
// certificate slot's own buffer, not to a copy.
int ssl_get_server_cert_serverinfo(SSL_CONNECTION *s, const unsigned char **serverinfo, size_t *serverinfo_length) {
  const CERT_PKEY *cpk = s->s3.tmp.cert;
  *serverinfo_length = 0;
  if (cpk == nullptr || cpk->serverinfo == nullptr) return 0;
  *serverinfo = cpk->serverinfo;
  *serverinfo_length = cpk->serverinfo_length;
  return 1;
}

}  // extern "C"
