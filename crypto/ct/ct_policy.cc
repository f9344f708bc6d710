// The policy evaluation context: what checking a certificate's timestamps
// needs, handed by the TLS library to the application's callback.
#include "crypto/ct/ct_local.h"
#include "include/internal/ct.h"
#include "include/internal/owned.h"
#include "include/internal/time.h"
#include "include/korvane/crypto.h"
#include "include/korvane/x509.h"

namespace {

// Logs' clocks and ours drift apart; a timestamp this far ahead is still
// taken as issued.
constexpr uint64_t kClockDriftNs = 300ull * 1000 * 1000 * 1000;
constexpr uint64_t kNsPerMs = 1000 * 1000;

int replace_cert(X509 **slot, X509 *cert) {
  if (cert != nullptr && !X509_add_ref(cert)) return 0;
  X509_free(*slot);
  *slot = cert;
  return 1;
}

}  // namespace

extern "C" CT_POLICY_EVAL_CTX *CT_POLICY_EVAL_CTX_new_ex(KRVN_LIB_CTX *libctx, const char *propq) {
  krvn::Owned<CT_POLICY_EVAL_CTX, CT_POLICY_EVAL_CTX_free> ctx(
      static_cast<CT_POLICY_EVAL_CTX *>(KRVN_zalloc(sizeof(CT_POLICY_EVAL_CTX))));
  if (!ctx) return nullptr;
  ctx->libctx = libctx;
  if (!ct_copy_optional(propq, &ctx->propq)) return nullptr;
  // Without the clock every timestamp would be judged against 1970 and
  // look issued in the future, so no context is made; the clock's own
  // error says why.
  const KRVN_TIME now = krvn_time_now();
  if (now == 0) return nullptr;
  const uint64_t later = now > UINT64_MAX - kClockDriftNs ? UINT64_MAX : now + kClockDriftNs;
  ctx->epoch_time_in_ms = later / kNsPerMs;
  return ctx.release();
}

extern "C" CT_POLICY_EVAL_CTX *CT_POLICY_EVAL_CTX_new(void) { return CT_POLICY_EVAL_CTX_new_ex(nullptr, nullptr); }

extern "C" void CT_POLICY_EVAL_CTX_free(CT_POLICY_EVAL_CTX *ctx) {
  if (ctx == nullptr) return;
  X509_free(ctx->cert);
  X509_free(ctx->issuer);
  KRVN_free(ctx->propq);
  KRVN_free(ctx);
}

extern "C" int CT_POLICY_EVAL_CTX_set1_cert(CT_POLICY_EVAL_CTX *ctx, X509 *cert) {
  return replace_cert(&ctx->cert, cert);
}

extern "C" int CT_POLICY_EVAL_CTX_set1_issuer(CT_POLICY_EVAL_CTX *ctx, X509 *issuer) {
  return replace_cert(&ctx->issuer, issuer);
}

extern "C" void CT_POLICY_EVAL_CTX_set_shared_CTLOG_STORE(CT_POLICY_EVAL_CTX *ctx, CTLOG_STORE *log_store) {
  ctx->log_store = log_store;
}

extern "C" void CT_POLICY_EVAL_CTX_set_time(CT_POLICY_EVAL_CTX *ctx, uint64_t time_in_ms) {
  ctx->epoch_time_in_ms = time_in_ms;
}

extern "C" X509 *CT_POLICY_EVAL_CTX_get0_cert(const CT_POLICY_EVAL_CTX *ctx) { return ctx->cert; }

extern "C" X509 *CT_POLICY_EVAL_CTX_get0_issuer(const CT_POLICY_EVAL_CTX *ctx) { return ctx->issuer; }

extern "C" const CTLOG_STORE *CT_POLICY_EVAL_CTX_get0_log_store(const CT_POLICY_EVAL_CTX *ctx) {
  return ctx->log_store;
}

extern "C" uint64_t CT_POLICY_EVAL_CTX_get_time(const CT_POLICY_EVAL_CTX *ctx) { return ctx->epoch_time_in_ms; }
