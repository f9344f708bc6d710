// What other modules (the personal-information exchange packing, the
// time-stamping and message code) use of the message objects beyond their
// public face: the library context a message carries and hands to its
// members.
#ifndef QUORIX_INTERNAL_PKCS7_H
#define QUORIX_INTERNAL_PKCS7_H

#include "include/korvane/pkcs7.h"
#include "include/korvane/types.h"

extern "C" {

// The message's context record; null for a null message.
const PKCS7_CTX *krvn_pkcs7_get0_ctx(const PKCS7 *p7);
KRVN_LIB_CTX *krvn_pkcs7_ctx_get0_libctx(const PKCS7_CTX *ctx);
const char *krvn_pkcs7_ctx_get0_propq(const PKCS7_CTX *ctx);

void krvn_pkcs7_set0_libctx(PKCS7 *p7, KRVN_LIB_CTX *libctx);
// Replaces the property query by a copy of propq (null clears it); 0 when
// the copy cannot be made.
int krvn_pkcs7_set1_propq(PKCS7 *p7, const char *propq);
// Hands the message's context to its certificates, recipients' certificates
// and signers.
int krvn_pkcs7_resolve_libctx(PKCS7 *p7);
int krvn_pkcs7_ctx_propagate(const PKCS7 *from, PKCS7 *to);

// The certificate list of signed or signed-and-enveloped data, else null.
KORVANE_STACK_OF(X509) *pkcs7_get0_certificates(const PKCS7 *p7);

}  // extern "C"

#endif
