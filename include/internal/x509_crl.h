// The revocation-list records: the list, its signed body and its entries,
// with what decoding derives from their extensions, and the method record
// that answers look-ups and checks signatures.
#ifndef QUORIX_INTERNAL_X509_CRL_H
#define QUORIX_INTERNAL_X509_CRL_H

#include <cstdint>

#include "include/korvane/asn1.h"
#include "include/korvane/asn1t.h"
#include "include/korvane/crypto.h"
#include "include/korvane/types.h"
#include "include/korvane/x509.h"

// The decoded forms of the key-identifier, distribution-point and
// general-name extensions belong to the extension decoders.
struct AUTHORITY_KEYID_st;
struct ISSUING_DIST_POINT_st;
struct stack_st_GENERAL_NAME;
struct stack_st_GENERAL_NAMES;

struct x509_revoked_st {
  ASN1_INTEGER serialNumber;
  ASN1_TIME *revocationDate;
  X509_EXTENSIONS *extensions;
  // Borrowed from the list's issuer names; null for a direct entry.
  struct stack_st_GENERAL_NAME *issuer;
  int32_t reason;    // CRL_REASON_*, CRL_REASON_NONE without the extension
  int32_t sequence;  // position after X509_CRL_sort
};

struct X509_crl_info_st {
  ASN1_INTEGER *version;  // null: version 1, never encoded
  X509_ALGOR sig_alg;
  X509_NAME *issuer;
  ASN1_TIME *lastUpdate;
  ASN1_TIME *nextUpdate;
  KORVANE_STACK_OF(X509_REVOKED) *revoked;
  X509_EXTENSIONS *extensions;
  ASN1_ENCODING enc;  // the body's bytes as read; modified: encode afresh
};

struct x509_crl_method_st {
  int32_t flags;  // kCrlMethodAllocated: X509_CRL_METHOD_free releases it
  int (*crl_init)(X509_CRL *crl);
  int (*crl_free)(X509_CRL *crl);
  int (*crl_lookup)(X509_CRL *crl, X509_REVOKED **ret, const ASN1_INTEGER *serial, const X509_NAME *issuer);
  int (*crl_verify)(X509_CRL *crl, EVP_PKEY *pk);
};

constexpr int32_t kCrlMethodAllocated = 0x1;

// The list's flags.
constexpr uint32_t kCrlInvalid = 0x80;
constexpr uint32_t kCrlDerived = 0x100;
constexpr uint32_t kCrlCriticalUnhandled = 0x200;
constexpr uint32_t kCrlFreshest = 0x1000;
constexpr uint32_t kCrlNoFingerprint = 0x100000;

// The issuing distribution point's breakdown.
constexpr uint32_t kIdpPresent = 0x1;
constexpr uint32_t kIdpInvalid = 0x2;
constexpr uint32_t kIdpOnlyUser = 0x4;
constexpr uint32_t kIdpOnlyCa = 0x8;
constexpr uint32_t kIdpOnlyAttr = 0x10;
constexpr uint32_t kIdpIndirect = 0x20;
constexpr uint32_t kIdpReasons = 0x40;
constexpr int32_t kCrlAllReasons = 0x807F;

struct X509_crl_st {
  X509_CRL_INFO crl;
  X509_ALGOR sig_alg;
  ASN1_BIT_STRING signature;
  int32_t references;
  uint32_t flags;
  struct AUTHORITY_KEYID_st *akid;
  struct ISSUING_DIST_POINT_st *idp;
  uint32_t idp_flags;
  int32_t idp_reasons;
  ASN1_INTEGER *crl_number;
  ASN1_INTEGER *base_crl_number;
  struct stack_st_GENERAL_NAMES *issuers;
  unsigned char sha1_hash[20];
  const X509_CRL_METHOD *meth;
  void *meth_data;
  CRYPTO_RWLOCK *lock;
  KRVN_LIB_CTX *libctx;  // borrowed; null: the default context
  char *propq;
};

extern "C" {

// Binds crl to libctx (borrowed) and a copy of propq. A null crl: 1,
// nothing done; 0 when the copy cannot be made.
int krvn_x509_crl_set_library_context(X509_CRL *crl, KRVN_LIB_CTX *libctx, const char *propq);

// The look-up and signature check of the built-in method.
int krvn_x509_crl_default_lookup(X509_CRL *crl, X509_REVOKED **ret, const ASN1_INTEGER *serial,
                                 const X509_NAME *issuer);
int krvn_x509_crl_default_verify(X509_CRL *crl, EVP_PKEY *pk);
}

#endif
