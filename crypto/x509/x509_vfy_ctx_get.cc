// The verification context's plain accessors: no checks and no reference
// counting; a set0 form takes the pointer as it is.
#include "include/internal/x509_vfy.h"
#include "include/korvane/x509_vfy.h"

extern "C" {

// Reads and writes single fields of a verification context, which is how callbacks and replaceable
// steps see a run in progress. The chain checks store the error, depth and current certificate in
// the context and then call verify_cb, so these getters describe the certificate at hand only
// during that call. Later steps overwrite the same fields.
int X509_STORE_CTX_error_code(const X509_STORE_CTX *ctx) { return ctx->error; }
// With a raw public key set, the signature step passes the callback 1 only if this code is
// X509_V_OK, otherwise 0.
void X509_STORE_CTX_set_error_code(X509_STORE_CTX *ctx, int code) { ctx->error = code; }
int X509_STORE_CTX_get_error_depth(const X509_STORE_CTX *ctx) { return ctx->error_depth; }
void X509_STORE_CTX_set_error_depth(X509_STORE_CTX *ctx, int depth) { ctx->error_depth = depth; }
// Null when the verdict concerns the whole chain: the policy check clears it before reporting a
// missing explicit policy or sending its notification.
X509 *X509_STORE_CTX_get_current_cert(const X509_STORE_CTX *ctx) { return ctx->current_cert; }
void X509_STORE_CTX_set_current_cert(X509_STORE_CTX *ctx, X509 *x) { ctx->current_cert = x; }
// The signature walk sets this to the certificate itself for a self-issued top, and to null for a
// top signed by a bare DANE key.
X509 *X509_STORE_CTX_get0_current_issuer(const X509_STORE_CTX *ctx) { return ctx->current_issuer; }
X509_CRL *X509_STORE_CTX_get0_current_crl(const X509_STORE_CTX *ctx) { return ctx->current_crl; }
X509_STORE_CTX *X509_STORE_CTX_get0_parent_ctx(const X509_STORE_CTX *ctx) { return ctx->parent; }
void X509_STORE_CTX_set_current_reasons(X509_STORE_CTX *ctx, unsigned int current_reasons) {
  ctx->current_reasons = current_reasons;
}
X509 *X509_STORE_CTX_get0_cert(const X509_STORE_CTX *ctx) { return ctx->cert; }
void X509_STORE_CTX_set_cert(X509_STORE_CTX *ctx, X509 *x) { ctx->cert = x; }
KORVANE_STACK_OF(X509) *X509_STORE_CTX_get0_untrusted(const X509_STORE_CTX *ctx) { return ctx->untrusted; }
void X509_STORE_CTX_set0_untrusted(X509_STORE_CTX *ctx, KORVANE_STACK_OF(X509) *sk) { ctx->untrusted = sk; }
void X509_STORE_CTX_set0_crl_list(X509_STORE_CTX *ctx, KORVANE_STACK_OF(X509_CRL) *sk) { ctx->crls = sk; }
EVP_PKEY *X509_STORE_CTX_get0_rpk(const X509_STORE_CTX *ctx) { return ctx->rpk; }
void X509_STORE_CTX_set0_rpk(X509_STORE_CTX *ctx, EVP_PKEY *rpk) { ctx->rpk = rpk; }
// Matching writes its result (record, depth, certificate) into this object, so it must outlive the
// verification and not serve two at once.
void X509_STORE_CTX_set0_dane(X509_STORE_CTX *ctx, SSL_DANE *dane) { ctx->dane = dane; }
X509_VERIFY_PARAM *X509_STORE_CTX_get0_verify_param(const X509_STORE_CTX *ctx) { return ctx->param; }
KORVANE_STACK_OF(X509) *X509_STORE_CTX_get0_built_chain(const X509_STORE_CTX *ctx) { return ctx->chain; }
// Each policy check on a context without a parent frees the old tree first, so a pointer kept from
// an earlier run dangles.
X509_POLICY_TREE *X509_STORE_CTX_get0_policy_tree(const X509_STORE_CTX *ctx) { return ctx->tree; }
int X509_STORE_CTX_get_explicit_policy(const X509_STORE_CTX *ctx) { return ctx->explicit_policy; }
// Also the index where the trust side starts: with 2, depths 0 and 1 are untrusted and depth 2 can
// match only PKIX records.
int X509_STORE_CTX_get_num_untrusted(const X509_STORE_CTX *ctx) { return ctx->num_untrusted; }

// The first argument is 0 for a fault, 1 for a certificate that passed and 2 for the policy
// notification; returning 0 stops the verification.
void X509_STORE_CTX_set_verify_callback(X509_STORE_CTX *ctx, X509_STORE_CTX_verify_cb verify_cb) {
  ctx->verify_cb = verify_cb;
}
X509_STORE_CTX_verify_cb X509_STORE_CTX_get_verify_callback(const X509_STORE_CTX *ctx) { return ctx->verify_cb; }
void X509_STORE_CTX_set_verify(X509_STORE_CTX *ctx, X509_STORE_CTX_verify_fn verify) { ctx->verify = verify; }
X509_STORE_CTX_verify_fn X509_STORE_CTX_get_verify(const X509_STORE_CTX *ctx) { return ctx->verify; }
void X509_STORE_CTX_set_get_crl(X509_STORE_CTX *ctx, X509_STORE_CTX_get_crl_fn get_crl) { ctx->get_crl = get_crl; }
X509_STORE_CTX_get_issuer_fn X509_STORE_CTX_get_get_issuer(const X509_STORE_CTX *ctx) { return ctx->get_issuer; }
X509_STORE_CTX_check_issued_fn X509_STORE_CTX_get_check_issued(const X509_STORE_CTX *ctx) {
  return ctx->check_issued;
}
X509_STORE_CTX_check_revocation_fn X509_STORE_CTX_get_check_revocation(const X509_STORE_CTX *ctx) {
  return ctx->check_revocation;
}
X509_STORE_CTX_get_crl_fn X509_STORE_CTX_get_get_crl(const X509_STORE_CTX *ctx) { return ctx->get_crl; }
X509_STORE_CTX_check_crl_fn X509_STORE_CTX_get_check_crl(const X509_STORE_CTX *ctx) { return ctx->check_crl; }
X509_STORE_CTX_cert_crl_fn X509_STORE_CTX_get_cert_crl(const X509_STORE_CTX *ctx) { return ctx->cert_crl; }
X509_STORE_CTX_check_policy_fn X509_STORE_CTX_get_check_policy(const X509_STORE_CTX *ctx) {
  return ctx->check_policy;
}
X509_STORE_CTX_lookup_certs_fn X509_STORE_CTX_get_lookup_certs(const X509_STORE_CTX *ctx) {
  return ctx->lookup_certs;
}
X509_STORE_CTX_lookup_crls_fn X509_STORE_CTX_get_lookup_crls(const X509_STORE_CTX *ctx) {
  return ctx->lookup_crls;
}
X509_STORE_CTX_cleanup_fn X509_STORE_CTX_get_cleanup(const X509_STORE_CTX *ctx) { return ctx->cleanup; }

}  // extern "C"
