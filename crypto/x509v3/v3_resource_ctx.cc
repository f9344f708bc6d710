// The address-block and AS-identifier path checks of a verification: the
// shared chain walk, reporting its findings through the verification
// context and its callback.
#include "crypto/x509v3/v3_resource_path.h"
#include "include/internal/x509_vfy.h"
#include "include/korvane/x509_vfy.h"
#include "include/korvane/x509v3.h"
#include "runtime/runtime.h"

namespace {

void ctx_set_error(void *arg, int error) { static_cast<X509_STORE_CTX *>(arg)->error = error; }

// A finding as any verification error: recorded in the context and put to
// its callback, whose verdict decides whether the walk goes on.
int ctx_report(void *arg, int error, int depth, X509 *cert) {
  auto *ctx = static_cast<X509_STORE_CTX *>(arg);
  ctx->error = error;
  ctx->error_depth = depth;
  ctx->current_cert = cert;
  return krvn_call(ctx->verify_cb, 0, ctx);
}

// A context with a chain and a callback, else error 1 and no walk.
bool usable(X509_STORE_CTX *ctx) {
  if (ctx->chain != nullptr && sk_X509_num(ctx->chain) > 0 && ctx->verify_cb != nullptr) return true;
  ctx->error = X509_V_ERR_UNSPECIFIED;
  return false;
}

}  // namespace

extern "C" {

int X509v3_addr_validate_path(X509_STORE_CTX *ctx) {
  if (!usable(ctx)) return 0;
  const krvn_resource_reporter rep{ctx_set_error, ctx_report, ctx};
  return krvn_addr_validate_chain(&rep, ctx->chain, nullptr);
}

int X509v3_asid_validate_path(X509_STORE_CTX *ctx) {
  if (!usable(ctx)) return 0;
  const krvn_resource_reporter rep{ctx_set_error, ctx_report, ctx};
  return krvn_asid_validate_chain(&rep, ctx->chain, nullptr);
}

}  // extern "C"
