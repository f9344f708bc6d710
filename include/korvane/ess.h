/* Enhanced security services: the signing-certificate attributes (version
 * 1 with SHA-1 identifiers, version 2 with a chosen digest), built from
 * certificates and checked against a certificate chain. */
#ifndef KORVANE_ESS_H
#define KORVANE_ESS_H

#include "korvane/asn1.h"
#include "korvane/asn1t.h"
#include "korvane/esserr.h"
#include "korvane/stack.h"
#include "korvane/types.h"
#include "korvane/x509.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct ESS_issuer_serial ESS_ISSUER_SERIAL;
typedef struct ESS_cert_id ESS_CERT_ID;
typedef struct ESS_signing_cert ESS_SIGNING_CERT;
typedef struct ESS_cert_id_v2_st ESS_CERT_ID_V2;
typedef struct ESS_signing_cert_v2_st ESS_SIGNING_CERT_V2;

KRVN_DEFINE_STACK_OF(ESS_CERT_ID)
KRVN_DEFINE_STACK_OF(ESS_CERT_ID_V2)

#define KRVN_DECLARE_ESS_FUNCS(type)                                          \
  type *type##_new(void);                                                     \
  void type##_free(type *a);                                                  \
  type *d2i_##type(type **a, const unsigned char **in, long len);             \
  int i2d_##type(const type *a, unsigned char **out);                         \
  type *type##_dup(const type *a);

KRVN_DECLARE_ESS_FUNCS(ESS_ISSUER_SERIAL)
KRVN_DECLARE_ESS_FUNCS(ESS_CERT_ID)
KRVN_DECLARE_ESS_FUNCS(ESS_SIGNING_CERT)
KRVN_DECLARE_ESS_FUNCS(ESS_CERT_ID_V2)
KRVN_DECLARE_ESS_FUNCS(ESS_SIGNING_CERT_V2)


/* The attribute value naming signcert first, then each of certs (which
 * may be null) with its issuer and serial; the signer's own identifier
 * carries them only when set_issuer_serial is set. Null on failure. */
ESS_SIGNING_CERT *KRVN_ESS_signing_cert_new_init(const X509 *signcert, const KORVANE_STACK_OF(X509) *certs,
                                                 int set_issuer_serial);
/* The same with identifiers by hash_alg; SHA-256, the default, is left
 * unnamed in the identifiers. */
ESS_SIGNING_CERT_V2 *KRVN_ESS_signing_cert_v2_new_init(const EVP_MD *hash_alg, const X509 *signcert,
                                                       const KORVANE_STACK_OF(X509) *certs, int set_issuer_serial);

/* 1 when every identifier of ss and ssv2 (either may be null) names a
 * certificate of chain, the first one the chain's first certificate and
 * no other one that; 0 when one names none; -1 on any other failure,
 * among them both attributes absent when require_signing_cert is set. */
int KRVN_ESS_check_signing_certs(const ESS_SIGNING_CERT *ss, const ESS_SIGNING_CERT_V2 *ssv2,
                                 const KORVANE_STACK_OF(X509) *chain, int require_signing_cert);

#ifdef __cplusplus
}
#endif

#endif
