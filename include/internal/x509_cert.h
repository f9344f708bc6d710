// The certificate record, its body and trust data, and the toolkit's own
// calls around them: the library context a certificate carries, the shared
// time setter and the signature information the extension cache fills.
#ifndef QUORIX_INTERNAL_X509_CERT_H
#define QUORIX_INTERNAL_X509_CERT_H

#include <cstdint>

#include "include/korvane/asn1.h"
#include "include/korvane/asn1t.h"
#include "include/korvane/crypto.h"
#include "include/korvane/ex_data.h"
#include "include/korvane/types.h"
#include "include/korvane/x509.h"

struct x509_sig_info_st {
  int32_t mdnid;    // 0: the signature algorithm names no digest
  int32_t pknid;
  int32_t secbits;  // -1: not computed
  uint32_t flags;   // X509_SIG_INFO_*
};

struct x509_cinf_st {
  ASN1_INTEGER *version;  // null: version 1, which is never encoded
  ASN1_INTEGER serialNumber;
  X509_ALGOR signature;
  X509_NAME *issuer;
  X509_VAL validity;
  X509_NAME *subject;
  X509_PUBKEY *key;
  ASN1_BIT_STRING *issuerUID;
  ASN1_BIT_STRING *subjectUID;
  X509_EXTENSIONS *extensions;
  ASN1_ENCODING enc;  // the body's bytes as read; modified: encode afresh
};

struct x509_cert_aux_st {
  KORVANE_STACK_OF(ASN1_OBJECT) *trust;
  KORVANE_STACK_OF(ASN1_OBJECT) *reject;
  ASN1_UTF8STRING *alias;
  ASN1_OCTET_STRING *keyid;
  KORVANE_STACK_OF(X509_ALGOR) *other;
};

// What the extension cache derives from the extensions; its records are
// that cache's own types.
struct AUTHORITY_KEYID_st;
struct X509_POLICY_CACHE_st;
struct stack_st_DIST_POINT;
struct stack_st_GENERAL_NAME;
struct NAME_CONSTRAINTS_st;
struct stack_st_IPAddressFamily;
struct ASIdentifiers_st;

struct x509_st {
  X509_CINF cert_info;
  X509_ALGOR sig_alg;
  ASN1_BIT_STRING signature;
  X509_SIG_INFO siginf;
  int32_t references;
  CRYPTO_EX_DATA ex_data;
  int32_t ex_pathlen;    // -1: none
  int32_t ex_pcpathlen;  // -1: none
  uint32_t ex_flags;
  uint32_t ex_kusage;
  uint32_t ex_xkusage;
  uint32_t ex_nscert;
  ASN1_OCTET_STRING *skid;
  struct AUTHORITY_KEYID_st *akid;
  struct X509_POLICY_CACHE_st *policy_cache;
  struct stack_st_DIST_POINT *crldp;
  struct stack_st_GENERAL_NAME *altname;
  struct NAME_CONSTRAINTS_st *nc;
  struct stack_st_IPAddressFamily *rfc3779_addr;
  struct ASIdentifiers_st *rfc3779_asid;
  unsigned char sha1_hash[20];
  X509_CERT_AUX *aux;
  CRYPTO_RWLOCK *lock;
  int32_t ex_cached;
  ASN1_OCTET_STRING *distinguishing_id;
  KRVN_LIB_CTX *libctx;  // borrowed; null: the default context
  char *propq;
};

extern "C" {

// Binds x to libctx (borrowed) and a copy of propq. A null x: 1, nothing
// done; 0 when the copy cannot be made.
int krvn_x509_set_library_context(X509 *x, KRVN_LIB_CTX *libctx, const char *propq);

// Replaces *slot by a copy of tm unless tm already is *slot; sets
// *modified (when given) on a change. 0 when the copy fails.
int krvn_x509_set1_time(int *modified, ASN1_TIME **slot, const ASN1_TIME *tm);

// Fills x's signature information from its outer signature algorithm,
// signature and key. 1, or 0 with the reason raised.
int x509_sig_info_init(X509 *x);

// 1 when priv is the private half of pub; else 0 with the reason recorded.
int krvn_x509_check_private_key(const EVP_PKEY *pub, const EVP_PKEY *priv);

// Creates *sk when it is null, then adds as X509_add_cert (and
// X509_add_certs) do.
int krvn_x509_add_cert_new(KORVANE_STACK_OF(X509) **sk, X509 *cert, int flags);
int krvn_x509_add_all_certs_new(KORVANE_STACK_OF(X509) **sk, KORVANE_STACK_OF(X509) *certs, int flags);

// The Suite B test of one key: sign_nid is the signature the key's
// certificate has to match (-1 for none); *flags may lose the 128-bit
// level once a P-384 key has passed. A verification code, 0 for a pass.
int krvn_x509_suiteb_check_key(const EVP_PKEY *pkey, int sign_nid, unsigned long *flags);

}

#endif
