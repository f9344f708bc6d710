// The RSASSA-PSS parameters of algorithm identifiers and the key's
// printers: the key's own part, which the key glue builds on.
#ifndef QUORIX_INTERNAL_RSA_PSS_PARAMS_H
#define QUORIX_INTERNAL_RSA_PSS_PARAMS_H

#include "include/korvane/evp.h"
#include "include/korvane/rsa.h"
#include "include/korvane/x509.h"

extern "C" {

int krvn_rsa_set0_pss_params(RSA *r, RSA_PSS_PARAMS *pss);

// The parameters of an RSASSA-PSS identifier, maskHash filled; null when
// they do not decode or name a mask generation other than MGF1.
RSA_PSS_PARAMS *krvn_rsa_pss_decode(const X509_ALGOR *alg);
// The parameters with their defaults in place, values not checked; 0 for
// no record or a digest the toolkit does not know.
int krvn_rsa_pss_get_param_unverified(const RSA_PSS_PARAMS *pss, const EVP_MD **pmd, const EVP_MD **pmgf1md,
                                      int *psaltlen, int *ptrailer);
// As above, refusing a negative salt length and any trailer but 0xBC.
int krvn_rsa_pss_get_param(const RSA_PSS_PARAMS *pss, const EVP_MD **pmd, const EVP_MD **pmgf1md,
                           int *psaltlen);
// Takes the PSS parameters of a key's algorithm identifier into the key and
// its restriction record; other algorithms leave the key as it is.
int krvn_rsa_param_decode(RSA *rsa, const X509_ALGOR *alg);
// Parameters for the digest, MGF1 digest (null: the digest) and salt
// length, with every default left out.
RSA_PSS_PARAMS *krvn_rsa_pss_params_create(const EVP_MD *sigmd, const EVP_MD *mgf1md, int saltlen);
// The parameters a signing context with these settings writes for a key of
// key_bits: the special salt lengths resolved against the key.
RSA_PSS_PARAMS *krvn_rsa_ctx_to_pss_params(const EVP_MD *sigmd, const EVP_MD *mgf1md, int saltlen, int key_bits);
// Sets a verifying key context up from an RSASSA-PSS signature algorithm:
// with a key, a digest-verify operation on ctx for it and the identifier's
// digest (pkctx unused); without, pkctx, whose signature digest must be the
// identifier's. Then padding, salt length and MGF1 digest. 1, or -1.
int krvn_rsa_pss_to_ctx(EVP_MD_CTX *ctx, EVP_PKEY_CTX *pkctx, const X509_ALGOR *sigalg, EVP_PKEY *pkey);

// The key methods' printers: the numbers of the key (the private ones
// too for the second), then an RSA-PSS key's restriction.
int rsa_pub_print(BIO *bp, const EVP_PKEY *pkey, int indent, ASN1_PCTX *pctx);
int rsa_priv_print(BIO *bp, const EVP_PKEY *pkey, int indent, ASN1_PCTX *pctx);
// A signature algorithm's RSASSA-PSS parameters, or a bare newline for
// any other, then the signature's bytes when given.
int rsa_sig_print(BIO *bp, const X509_ALGOR *sigalg, const ASN1_STRING *sig, int indent, ASN1_PCTX *pctx);
}

#endif
