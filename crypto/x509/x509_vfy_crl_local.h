// The calls between revocation checking, CRL selection and the delta
// builder.
#ifndef QUORIX_CRYPTO_X509_VFY_CRL_LOCAL_H
#define QUORIX_CRYPTO_X509_VFY_CRL_LOCAL_H

#include <cstdint>

#include "include/internal/x509_vfy.h"
#include "include/korvane/x509.h"

// How well a CRL fits the certificate being checked.
constexpr int32_t kCrlScoreNoCritical = 0x100;
constexpr int32_t kCrlScoreScope = 0x080;
constexpr int32_t kCrlScoreTime = 0x040;
constexpr int32_t kCrlScoreIssuerName = 0x020;
constexpr int32_t kCrlScoreSamePath = 0x008;
constexpr int32_t kCrlScoreIssuerCert = 0x018;  // includes kCrlScoreSamePath
constexpr int32_t kCrlScoreAkid = 0x004;
constexpr int32_t kCrlScoreTimeDelta = 0x002;
// No unhandled critical extension, in scope and current: usable as is.
constexpr int32_t kCrlScoreValid = kCrlScoreNoCritical | kCrlScoreTime | kCrlScoreScope;

// Extensions the CRL checks compare between a full CRL and its delta.
constexpr int kNidCrlAuthorityKeyId = 90;
constexpr int kNidCrlIssuingDistPoint = 770;

extern "C" {

// The CRL of crls that fits ctx->current_cert best, with its delta when
// deltas are in use. *pcrl, *pdcrl, *pissuer, *pscore and *preasons carry
// the best found so far in and out; a CRL taken here is referenced.
// 1 when the best score is valid, else 0.
int krvn_x509_select_best_crl(X509_STORE_CTX *ctx, X509_CRL **pcrl, X509_CRL **pdcrl, X509 **pissuer,
                              int32_t *pscore, uint32_t *preasons, KORVANE_STACK_OF(X509_CRL) *crls);

// Whether the CRL's times are acceptable at the context's time. With
// notify each fault is reported and the callback decides; without, any
// fault gives 0.
int krvn_x509_check_crl_time(X509_STORE_CTX *ctx, X509_CRL *crl, int notify);

// 1 when neither CRL has the extension, or each has it once with equal
// contents; else 0.
int krvn_x509_crl_extension_match(const X509_CRL *a, const X509_CRL *b, int nid);

}  // extern "C"

#endif
