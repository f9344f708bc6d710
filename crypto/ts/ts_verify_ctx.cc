// The client's verification context: what it owns, its setters, and the
// context a sent request implies.
#include <cstring>

#include "crypto/ts/ts_local.h"
#include "include/korvane/crypto.h"
#include "include/korvane/fatal.h"
#include "include/korvane/objects.h"

namespace {

// The checks a sent request implies. The signature is left to the caller,
// who must also give the store to check it against.
constexpr unsigned kFromRequest = TS_VFY_VERSION | TS_VFY_POLICY | TS_VFY_IMPRINT | TS_VFY_NONCE | TS_VFY_SIGNER;

}  // namespace

extern "C" {

// Zeroed memory is the empty context: null pointers, no flags, no imprint. The set functions or
// TS_REQ_to_TS_VERIFY_CTX fill it, and TS_VERIFY_CTX_cleanup frees the contents and restores this
// state, so one context can serve several requests in turn.
TS_VERIFY_CTX *TS_VERIFY_CTX_new(void) { return static_cast<TS_VERIFY_CTX *>(KRVN_zalloc(sizeof(TS_VERIFY_CTX))); }

// Overwrites the fields without releasing them, so it suits fresh memory or a context whose
// contents were just freed; on a filled one the held pointers would be lost.
void TS_VERIFY_CTX_init(TS_VERIFY_CTX *ctx) {
  if (ctx == nullptr) KRVN_die("assertion failed: ctx != NULL");
  std::memset(ctx, 0, sizeof *ctx);
}

void TS_VERIFY_CTX_cleanup(TS_VERIFY_CTX *ctx) {
  if (ctx == nullptr) return;
  X509_STORE_free(ctx->store);
  sk_X509_pop_free(ctx->certs, X509_free);
  ASN1_OBJECT_free(ctx->policy);
  X509_ALGOR_free(ctx->md_alg);
  KRVN_free(ctx->imprint);
  BIO_free_all(ctx->data);
  ASN1_INTEGER_free(ctx->nonce);
  GENERAL_NAME_free(ctx->tsa_name);
  // Clears the freed pointers, so that a second cleanup or a later TS_VERIFY_CTX_free does not
  // free them again.
  TS_VERIFY_CTX_init(ctx);
}

void TS_VERIFY_CTX_free(TS_VERIFY_CTX *ctx) {
  if (ctx == nullptr) return;
  TS_VERIFY_CTX_cleanup(ctx);
  KRVN_free(ctx);
}

int TS_VERIFY_CTX_set_flags(TS_VERIFY_CTX *ctx, int f) {
  ctx->flags = static_cast<unsigned>(f);
  return static_cast<int>(ctx->flags);
}

int TS_VERIFY_CTX_add_flags(TS_VERIFY_CTX *ctx, int f) {
  ctx->flags |= static_cast<unsigned>(f);
  return static_cast<int>(ctx->flags);
}

// The old BIO is not freed, unlike in TS_VERIFY_CTX_set0_data, so a caller who replaces one must
// release it. Cleanup frees whichever is held last.
BIO *TS_VERIFY_CTX_set_data(TS_VERIFY_CTX *ctx, BIO *b) { return ctx->data = b; }

int TS_VERIFY_CTX_set0_data(TS_VERIFY_CTX *ctx, BIO *b) {
  BIO_free_all(ctx->data);
  ctx->data = b;
  return 1;
}

X509_STORE *TS_VERIFY_CTX_set_store(TS_VERIFY_CTX *ctx, X509_STORE *s) { return ctx->store = s; }

int TS_VERIFY_CTX_set0_store(TS_VERIFY_CTX *ctx, X509_STORE *s) {
  X509_STORE_free(ctx->store);
  ctx->store = s;
  return 1;
}

KORVANE_STACK_OF(X509) *TS_VERIFY_CTX_set_certs(TS_VERIFY_CTX *ctx, KORVANE_STACK_OF(X509) *certs) {
  return ctx->certs = certs;
}

int TS_VERIFY_CTX_set0_certs(TS_VERIFY_CTX *ctx, KORVANE_STACK_OF(X509) *certs) {
  sk_X509_pop_free(ctx->certs, X509_free);
  ctx->certs = certs;
  return 1;
}

// Takes over the buffer as it is, without decoding or copying. It must suit KRVN_free and must not
// be the buffer already held, which is freed first.
unsigned char *TS_VERIFY_CTX_set_imprint(TS_VERIFY_CTX *ctx, unsigned char *hexstr, long len) {
  KRVN_free(ctx->imprint);
  ctx->imprint = hexstr;
  ctx->imprint_len = static_cast<unsigned>(len);
  return ctx->imprint;
}

int TS_VERIFY_CTX_set0_imprint(TS_VERIFY_CTX *ctx, unsigned char *hexstr, long len) {
  TS_VERIFY_CTX_set_imprint(ctx, hexstr, len);
  return 1;
}

// A ctx passed in is emptied first and, on failure, is left empty but still the caller's; a
// context made here is freed instead.
TS_VERIFY_CTX *TS_REQ_to_TS_VERIFY_CTX(TS_REQ *req, TS_VERIFY_CTX *ctx) {
  if (req == nullptr) KRVN_die("assertion failed: req != NULL");
  TS_VERIFY_CTX *ret = ctx;
  if (ret != nullptr) TS_VERIFY_CTX_cleanup(ret);
  else if ((ret = TS_VERIFY_CTX_new()) == nullptr) return nullptr;
  ret->flags = kFromRequest;
  bool ok = true;
  // Without a policy in the request there is nothing to compare, so the check is dropped rather
  // than failed; the nonce below is treated alike.
  if (req->policy_id == nullptr) ret->flags &= ~static_cast<unsigned>(TS_VFY_POLICY);
  else ok = (ret->policy = OBJ_dup(req->policy_id)) != nullptr;
  const TS_MSG_IMPRINT *imprint = req->msg_imprint;
  ok = ok && (ret->md_alg = X509_ALGOR_dup(imprint->hash_algo)) != nullptr;
  const int len = ASN1_STRING_length(imprint->hashed_msg);
  // An empty imprint counts as failure. Once ok is false, the remaining copies are skipped.
  ok = ok && len > 0 && (ret->imprint = static_cast<unsigned char *>(KRVN_malloc(static_cast<size_t>(len)))) != nullptr;
  if (ok) {
    std::memcpy(ret->imprint, ASN1_STRING_get0_data(imprint->hashed_msg), static_cast<size_t>(len));
    ret->imprint_len = static_cast<unsigned>(len);
  }
  if (req->nonce == nullptr) ret->flags &= ~static_cast<unsigned>(TS_VFY_NONCE);
  else ok = ok && (ret->nonce = ASN1_INTEGER_dup(req->nonce)) != nullptr;
  if (ok) return ret;
  if (ctx != nullptr) TS_VERIFY_CTX_cleanup(ctx);
  else TS_VERIFY_CTX_free(ret);
  return nullptr;
}

}  // extern "C"
