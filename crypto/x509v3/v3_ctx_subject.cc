// The subject side of an extension context: certificate first, request
// second.
#include "crypto/x509v3/v3_ctx_subject.h"

#include "include/internal/x509_cert.h"
#include "include/internal/x509_req.h"
#include "include/korvane/x509.h"

X509_NAME *krvn_v3_ctx_subject_name(const X509V3_CTX *ctx) {
  if (ctx->subject_cert != nullptr) return ctx->subject_cert->cert_info.subject;
  if (ctx->subject_req != nullptr) return X509_REQ_get0_subject_name(ctx->subject_req);
  return nullptr;
}

X509_PUBKEY *krvn_v3_ctx_subject_key(const X509V3_CTX *ctx) {
  if (ctx->subject_cert != nullptr) return X509_get0_public_key_info(ctx->subject_cert);
  if (ctx->subject_req != nullptr) return X509_REQ_get0_public_key_info(ctx->subject_req);
  return nullptr;
}

void krvn_v3_ctx_subject_changed(const X509V3_CTX *ctx) {
  if (ctx->subject_cert != nullptr)
    ctx->subject_cert->cert_info.enc.modified = 1;
  else if (ctx->subject_req != nullptr)
    ctx->subject_req->req_info.enc.modified = 1;
}
