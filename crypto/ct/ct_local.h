// What the verifier of one timestamp needs: the log's key and its hash, the
// issuer key hash for precertificate entries, the two encodings of the
// certificate a log may have signed, and the evaluation time.
#ifndef QUORIX_CRYPTO_CT_CT_LOCAL_H
#define QUORIX_CRYPTO_CT_CT_LOCAL_H

#include <cstddef>
#include <cstdint>

#include "include/internal/ct.h"
#include "include/korvane/x509.h"

struct ct_policy_eval_ctx_st {
  X509 *cert;
  X509 *issuer;
  CTLOG_STORE *log_store;  // shared, not owned
  uint64_t epoch_time_in_ms;
  KRVN_LIB_CTX *libctx;  // not owned
  char *propq;
};

struct SCT_CTX {
  EVP_PKEY *pkey;
  unsigned char *pkeyhash;
  size_t pkeyhashlen;
  unsigned char *ihash;
  size_t ihashlen;
  unsigned char *certder;
  size_t certderlen;
  unsigned char *preder;
  size_t prederlen;
  uint64_t epoch_time_in_ms;
  KRVN_LIB_CTX *libctx;  // not owned
  char *propq;
};

SCT_CTX *SCT_CTX_new(KRVN_LIB_CTX *libctx, const char *propq);
void SCT_CTX_free(SCT_CTX *sctx);
int SCT_CTX_set1_pubkey(SCT_CTX *sctx, X509_PUBKEY *pubkey);
int SCT_CTX_set1_issuer_pubkey(SCT_CTX *sctx, X509_PUBKEY *pubkey);
int SCT_CTX_set1_issuer(SCT_CTX *sctx, const X509 *issuer);
void SCT_CTX_set_time(SCT_CTX *sctx, uint64_t time_in_ms);
// The certificate's DER for certificate entries and, for precertificates
// and certificates carrying timestamps, the body a log signed; a presigner
// stands in for the issuer as RFC 6962 lets a precertificate CA do.
int SCT_CTX_set1_cert(SCT_CTX *sctx, X509 *cert, X509 *presigner);
int SCT_CTX_verify(const SCT_CTX *sctx, const SCT *sct);

// SHA-256 of `data` with the digest fetched from the given context.
int ct_sha256(KRVN_LIB_CTX *libctx, const char *propq, const unsigned char *data, size_t len, unsigned char out[32]);

// A copy of an optional text; false only when copying failed.
bool ct_copy_optional(const char *text, char **out);

#endif
