// What the key managers and the key methods build RSA keys with: the
// RSASSA-PSS restriction record (the identifiers' parameters are the key's
// own, in rsa_pss_params.h), keys to and from parameter arrays, and
// duplication by selection.
#ifndef QUORIX_INTERNAL_RSA_BACKEND_H
#define QUORIX_INTERNAL_RSA_BACKEND_H

#include "include/internal/rsa.h"
#include "include/internal/rsa_pss_params.h"
#include "include/korvane/evp.h"
#include "include/korvane/params.h"
#include "include/korvane/rsa.h"
#include "include/korvane/x509.h"

// Key-management selection bits.
#define KRVN_RSA_SELECT_PRIVATE 0x01
#define KRVN_RSA_SELECT_PUBLIC 0x02
#define KRVN_RSA_SELECT_OTHER 0x80

extern "C" {

const ASN1_ITEM *RSA_PRIME_INFO_it(void);

// The RSASSA-PSS identifier a PSS signing context is about to sign under,
// into alg1 and, when given, alg2: a provider's operation names it, a
// legacy context's settings make it.
bool krvn_rsa_ctx_to_pss_algor(EVP_PKEY_CTX *pkctx, X509_ALGOR *alg1, X509_ALGOR *alg2);

int krvn_rsa_todata(RSA *rsa, KRVN_PARAM_BLD *bld, KRVN_PARAM params[], int include_private);
int krvn_rsa_fromdata(RSA *rsa, const KRVN_PARAM params[], int include_private);
int krvn_rsa_pss_params_30_todata(const RSA_PSS_RESTRICTIONS *pss, KRVN_PARAM_BLD *bld, KRVN_PARAM params[]);
int krvn_rsa_pss_params_30_fromdata(RSA_PSS_RESTRICTIONS *pss_params, int *defaults_set, const KRVN_PARAM params[],
                                    KRVN_LIB_CTX *libctx);
RSA *krvn_rsa_dup(const RSA *rsa, int selection);
int krvn_rsa_is_foreign(const RSA *rsa);

// The two halves of the key methods' export and import that need no key
// object: the builder's content and selection for a key (0 when it lacks n
// or e or a write fails), and a key of type RSA_FLAG_TYPE_RSA or
// RSA_FLAG_TYPE_RSASSAPSS made from parameters (null on failure).
int krvn_rsa_export_params(RSA *rsa, KRVN_PARAM_BLD *bld, int *selection);
RSA *krvn_rsa_import_params(const KRVN_PARAM params[], KRVN_LIB_CTX *libctx, int rsa_type);

// The key-method records of RSA (key type 6) and RSA-PSS (912) key
// objects, rows of the key-method registry.
extern const EVP_PKEY_ASN1_METHOD krvn_rsa_asn1_meth;
extern const EVP_PKEY_ASN1_METHOD krvn_rsa_pss_asn1_meth;

// The RSA key of a PKCS #8 private-key info, with the PSS restriction of
// its algorithm and the key type the algorithm names.
RSA *krvn_rsa_key_from_pkcs8(const PKCS8_PRIV_KEY_INFO *p8inf, KRVN_LIB_CTX *libctx, const char *propq);

// The records' item entries: an RSASSA-PSS identifier sets up the
// verification (2: the caller verifies), and a PSS signing context writes
// its identifiers (3: the caller signs; 2: the caller writes them).
int rsa_item_verify(EVP_MD_CTX *ctx, const ASN1_ITEM *it, const void *asn, const X509_ALGOR *sigalg,
                    const ASN1_STRING *sig, EVP_PKEY *pkey);
int rsa_item_sign(EVP_MD_CTX *ctx, const ASN1_ITEM *it, const void *asn, X509_ALGOR *alg1, X509_ALGOR *alg2,
                  ASN1_STRING *sig);
// An RSASSA-PSS signature's digest, strength and fitness for TLS; 0 for
// any other algorithm or parameters that do not read.
int rsa_sig_info_set(X509_SIG_INFO *siginf, const X509_ALGOR *sigalg, const ASN1_STRING *sig);

}

#endif
