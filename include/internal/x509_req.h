// The certificate request record and its body, and the toolkit's own calls
// around them.
#ifndef QUORIX_INTERNAL_X509_REQ_H
#define QUORIX_INTERNAL_X509_REQ_H

#include <cstdint>

#include "include/korvane/asn1.h"
#include "include/korvane/asn1t.h"
#include "include/korvane/crypto.h"
#include "include/korvane/types.h"
#include "include/korvane/x509.h"

struct X509_req_info_st {
  ASN1_ENCODING enc;  // the body's bytes as read; modified: encode afresh
  ASN1_INTEGER *version;
  X509_NAME *subject;
  X509_PUBKEY *pubkey;
  // Created with the body, so a new request encodes an empty [0]; null
  // after decoding a request that leaves the field out.
  KORVANE_STACK_OF(X509_ATTRIBUTE) *attributes;
};

struct X509_req_st {
  X509_REQ_INFO req_info;
  X509_ALGOR sig_alg;
  ASN1_BIT_STRING *signature;
  int32_t references;
  CRYPTO_RWLOCK *lock;
  ASN1_OCTET_STRING *distinguishing_id;
  KRVN_LIB_CTX *libctx;  // borrowed; null: the default context
  char *propq;
};

extern "C" {

// Binds req to libctx (borrowed) and a copy of propq. A null req: 1,
// nothing done; 0 when the copy cannot be made.
int krvn_x509_req_set_library_context(X509_REQ *req, KRVN_LIB_CTX *libctx, const char *propq);

}

#endif
