// The library context of a message: kept in the message, lent to its
// signers, recipients and encrypted content, and handed to the
// certificates it carries once it is decoded.
#include "crypto/pkcs7/pk7_local.h"
#include "include/internal/x509_cert.h"
#include "include/korvane/asn1t.h"
#include "include/korvane/crypto.h"
#include "include/korvane/crypto_str.h"
#include "include/korvane/x509.h"

using namespace krvn::pkcs7;

namespace {

// Reads through the body pointer, so the caller must already know that the message has content. A
// kind without recipients gives null, which the loops treat as an empty list.
KORVANE_STACK_OF(PKCS7_RECIP_INFO) *recipients_of(const PKCS7 *p7) {
  switch (type_of(p7)) {
    case kNidEnveloped:
      return p7->d.enveloped->recipientinfo;
    case kNidSignedAndEnveloped:
      return p7->d.signed_and_enveloped->recipientinfo;
    default:
      return nullptr;
  }
}

KORVANE_STACK_OF(PKCS7_SIGNER_INFO) *signers_of(const PKCS7 *p7) {
  switch (type_of(p7)) {
    case kNidSigned:
      return p7->d.sign->signer_info;
    case kNidSignedAndEnveloped:
      return p7->d.signed_and_enveloped->signer_info;
    default:
      return nullptr;
  }
}

}  // namespace

extern "C" {

const PKCS7_CTX *krvn_pkcs7_get0_ctx(const PKCS7 *p7) { return p7 != nullptr ? &p7->ctx : nullptr; }

KRVN_LIB_CTX *krvn_pkcs7_ctx_get0_libctx(const PKCS7_CTX *ctx) { return ctx != nullptr ? ctx->libctx : nullptr; }

const char *krvn_pkcs7_ctx_get0_propq(const PKCS7_CTX *ctx) { return ctx != nullptr ? ctx->propq : nullptr; }

// Only the pointer is kept, so the library context must outlive the message.
void krvn_pkcs7_set0_libctx(PKCS7 *p7, KRVN_LIB_CTX *libctx) { p7->ctx.libctx = libctx; }

int krvn_pkcs7_set1_propq(PKCS7 *p7, const char *propq) {
  char *copy = nullptr;
  if (propq != nullptr) {
    // The copy is made before the old string is freed. A failure thus leaves the old query in
    // place, and the message's own string may be passed in again. A null propq clears the query.
    copy = KRVN_strdup(propq);
    if (copy == nullptr) return 0;
  }
  KRVN_free(p7->ctx.propq);
  p7->ctx.propq = copy;
  return 1;
}

// The list still belongs to the message. A null result covers a missing message, missing content,
// a kind that carries no certificates, and an absent list.
KORVANE_STACK_OF(X509) *pkcs7_get0_certificates(const PKCS7 *p7) {
  if (p7 == nullptr || p7->d.ptr == nullptr) return nullptr;
  switch (type_of(p7)) {
    case kNidSigned:
      return p7->d.sign->cert;
    case kNidSignedAndEnveloped:
      return p7->d.signed_and_enveloped->cert;
    default:
      return nullptr;
  }
}

// Hands the message's context to what it contains. A message without content has nothing to update
// and succeeds. The first certificate that fails ends the work, with those before it already
// changed.
int krvn_pkcs7_resolve_libctx(PKCS7 *p7) {
  if (p7 == nullptr || p7->d.ptr == nullptr) return 1;
  KRVN_LIB_CTX *libctx = p7->ctx.libctx;
  const char *propq = p7->ctx.propq;
  KORVANE_STACK_OF(X509) *certs = pkcs7_get0_certificates(p7);
  for (int i = 0; i < sk_X509_num(certs); ++i)
    if (krvn_x509_set_library_context(sk_X509_value(certs, i), libctx, propq) == 0) return 0;
  KORVANE_STACK_OF(PKCS7_RECIP_INFO) *rinfos = recipients_of(p7);
  for (int i = 0; i < sk_PKCS7_RECIP_INFO_num(rinfos); ++i) {
    PKCS7_RECIP_INFO *ri = sk_PKCS7_RECIP_INFO_value(rinfos, i);
    if (ri != nullptr && krvn_x509_set_library_context(ri->cert, libctx, propq) == 0) return 0;
  }
  KORVANE_STACK_OF(PKCS7_SIGNER_INFO) *sinfos = signers_of(p7);
  for (int i = 0; i < sk_PKCS7_SIGNER_INFO_num(sinfos); ++i) {
    PKCS7_SIGNER_INFO *si = sk_PKCS7_SIGNER_INFO_value(sinfos, i);
    // Signers point into the message rather than hold a copy, so they must not be used after it is
    // freed. Recipients get the same pointer later, when their key is about to be decrypted.
    if (si != nullptr) si->ctx = &p7->ctx;
  }
  return 1;
}

// The target gets its own copy of the query but shares the library context, and its contents are
// then brought into line with both.
int krvn_pkcs7_ctx_propagate(const PKCS7 *from, PKCS7 *to) {
  krvn_pkcs7_set0_libctx(to, from->ctx.libctx);
  if (krvn_pkcs7_set1_propq(to, from->ctx.propq) == 0) return 0;
  return krvn_pkcs7_resolve_libctx(to);
}

}  // extern "C"
