// The content types by their object-table numbers, and the body lookups
// the message files share.
#ifndef QUORIX_CRYPTO_PKCS7_PK7_LOCAL_H
#define QUORIX_CRYPTO_PKCS7_PK7_LOCAL_H

#include "include/internal/pkcs7.h"
#include "include/korvane/bio.h"
#include "include/korvane/evp.h"
#include "include/korvane/objects.h"
#include "include/korvane/pkcs7.h"

namespace krvn::pkcs7 {

constexpr int kNidData = 21;
constexpr int kNidSigned = 22;
constexpr int kNidEnveloped = 23;
constexpr int kNidSignedAndEnveloped = 24;
constexpr int kNidDigest = 25;
constexpr int kNidEncrypted = 26;

constexpr int kNidRsaEncryption = 6;
constexpr int kNidContentType = 50;
constexpr int kNidMessageDigest = 51;
constexpr int kNidSigningTime = 52;
constexpr int kNidSmimeCapabilities = 167;

inline int type_of(const PKCS7 *p7) { return OBJ_obj2nid(p7->type); }
inline bool is_signed_kind(int nid) { return nid == kNidSigned || nid == kNidSignedAndEnveloped; }
inline bool is_enveloped_kind(int nid) { return nid == kNidEnveloped || nid == kNidSignedAndEnveloped; }

// The content octets of a signed or digested body: those of its inner
// message (data, or an unknown type carrying an OCTET STRING).
inline ASN1_OCTET_STRING *inner_octets(PKCS7 *inner) {
  return inner != nullptr ? PKCS7_get_octet_string(inner) : nullptr;
}

inline KRVN_LIB_CTX *libctx_of(const PKCS7_CTX *ctx) { return krvn_pkcs7_ctx_get0_libctx(ctx); }
inline const char *propq_of(const PKCS7_CTX *ctx) { return krvn_pkcs7_ctx_get0_propq(ctx); }

}  // namespace krvn::pkcs7

extern "C" {

// Appends a digest filter for alg to the chain in *pbio (or makes it the
// chain); 1 or 0.
int pkcs7_bio_add_digest(BIO **pbio, const X509_ALGOR *alg, const PKCS7_CTX *ctx);
// The first digest filter at or after bio whose digest has type nid, its
// digest context in *pmd; null on failure.
BIO *PKCS7_find_digest(EVP_MD_CTX **pmd, BIO *bio, int nid);
// 1 with the recipient's key decrypted into *pek (the old key wiped), 0
// when decryption failed, -1 when no key operation could be set up.
int pkcs7_decrypt_rinfo(unsigned char **pek, int *peklen, PKCS7_RECIP_INFO *ri, EVP_PKEY *pkey, size_t fixlen);


// A signer's certificate chain verified for S/MIME signing against store
// (in the caller's verification context when one is given), with untrusted
// as further chain material and crls handed over: the verification
// result, and on failure *why the text of its error.
int pkcs7_verify_chain(struct x509_store_st *store, struct x509_store_ctx_st *given, X509 *signer,
                       KORVANE_STACK_OF(X509) *untrusted, KORVANE_STACK_OF(X509_CRL) *crls, int use_smime_defaults,
                       const PKCS7_CTX *ctx, const char **why);

}  // extern "C"

#endif
