// The calls between chain building, the verification driver and its
// chain checks.
#ifndef QUORIX_CRYPTO_X509_VFY_LOCAL_H
#define QUORIX_CRYPTO_X509_VFY_LOCAL_H

#include "include/internal/x509_vfy.h"

extern "C" {

// 1 trusted chain, 0 verification failure (already reported), negative
// on an internal error. The chain must hold exactly the target.
int krvn_x509_build_chain(X509_STORE_CTX *ctx);
// The per-certificate extension checks and the security-level checks of
// a built chain: 0 when the callback refused a reported error, else 1.
int krvn_x509_check_chain_extensions(X509_STORE_CTX *ctx);
int krvn_x509_check_chain_key_levels(X509_STORE_CTX *ctx);
// The minimum key strength in bits of a security level (levels above 5
// count as 5); 0 for level 0 or below.
int krvn_x509_level_min_bits(int level);
// Whether the context carries DANE records that take part in trust, and
// the usages they offer (0 without DANE).
bool krvn_x509_dane_enabled(const X509_STORE_CTX *ctx);
unsigned krvn_x509_dane_usage_mask(const X509_STORE_CTX *ctx);
// Forgets any match: before a verification, and when chain building cuts
// the chain to keep certificates (a match or PKIX trust above is lost).
void krvn_x509_dane_reset(SSL_DANE *dane);
void krvn_x509_dane_forget_above(SSL_DANE *dane, int keep);
// cert at depth against the records: 1 a DANE-TA/DANE-EE record matched,
// 0 none (a PKIX match may have been noted), -1 error.
int krvn_x509_dane_match_cert(X509_STORE_CTX *ctx, X509 *cert, int depth);
// The context's raw public key against the DANE-EE SPKI records: 1, 0
// or -1 as above.
int krvn_x509_dane_match_rpk(X509_STORE_CTX *ctx);
// The top untrusted certificate signed by the key of a DANE-TA SPKI Full
// record: the trust side of the chain is dropped and TRUSTED returned,
// else UNTRUSTED.
int krvn_x509_dane_check_pkeys(X509_STORE_CTX *ctx);
// The subject names of the chain against the name constraints above
// them: 1, 0 (refused) or -1 (internal error). Then the target against
// the host names, e-mail address and IP address asked for: 1 or 0.
int krvn_x509_check_name_constraints(X509_STORE_CTX *ctx);
int krvn_x509_check_peer_identity(X509_STORE_CTX *ctx);

}  // extern "C"

#endif
