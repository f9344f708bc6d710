// The default verify step of a chain verification: each certificate's
// signature under its issuer's key and its validity period, from the
// trust anchor down, with the callback told as each one passes.
#include "include/internal/err.h"
#include "include/internal/x509_purpose.h"
#include "include/internal/x509_vfy.h"
#include "include/korvane/evp.h"
#include "include/korvane/x509.h"
#include "include/korvane/x509_vfy.h"
#include "include/korvane/x509err.h"
#include "include/korvane/x509v3.h"
#include "runtime/runtime.h"

namespace {

EVP_PKEY *public_key_of(const X509 *x) { return X509_PUBKEY_get0(X509_get0_public_key_info(x)); }

bool self_signed(X509 *x) { return (X509_cached_extension_flags(x) & EXFLAG_SS) != 0; }

// The signature of xs (at depth) under xi (at issuer_depth): 1 checked
// or the fault accepted, 0 stop.
int check_signature(X509_STORE_CTX *ctx, X509 *xs, X509 *xi, int depth, int issuer_depth) {
  // The usage test reads the decoded extensions of both.
  krvn_x509v3_cache_extensions(xi);
  krvn_x509v3_cache_extensions(xs);
  // A self-signed end-entity certificate is not held to the key usage of
  // a certificate signer.
  if (xs != xi || X509_check_ca(xi) != 0) {
    const int code = krvn_x509_signing_allowed(xi, xs);
    if (code != X509_V_OK && krvn_x509_report_cert_error(ctx, xi, issuer_depth, code) == 0) return 0;
  }
  EVP_PKEY *key = public_key_of(xi);
  if (key == nullptr)
    return krvn_x509_report_cert_error(ctx, xi, issuer_depth, X509_V_ERR_UNABLE_TO_DECODE_ISSUER_PUBLIC_KEY);
  if (X509_verify(xs, key) <= 0) return krvn_x509_report_cert_error(ctx, xs, depth, X509_V_ERR_CERT_SIGNATURE_FAILURE);
  return 1;
}

}  // namespace

extern "C" {

int krvn_x509_verify_chain_signatures(X509_STORE_CTX *ctx) {
  if (ctx->rpk != nullptr) return krvn_call(ctx->verify_cb, ctx->error == X509_V_OK ? 1 : 0, ctx) != 0 ? 1 : 0;

  const unsigned long flags = ctx->param->flags;
  int n = sk_X509_num(ctx->chain) - 1;
  if (n < 0) return 0;
  ctx->error_depth = n;
  X509 *xi = sk_X509_value(ctx->chain, n);
  X509 *xs = xi;
  if (ctx->bare_ta_signed != 0) {
    // Signed by a bare key that is not in the chain: only times to check.
    xi = nullptr;
  } else if (krvn_x509_likely_issued(xi, xi) != X509_V_OK && (flags & X509_V_FLAG_PARTIAL_CHAIN) == 0) {
    if (n > 0) {
      // The top was not issued by itself and its issuer is not here: its
      // own signature cannot be checked.
      --n;
      ctx->error_depth = n;
      xs = sk_X509_value(ctx->chain, n);
    } else if (krvn_x509_report_cert_error(ctx, xi, 0, X509_V_ERR_UNABLE_TO_VERIFY_LEAF_SIGNATURE) == 0) {
      return 0;
    }
  }

  for (;;) {
    if (xi != nullptr && (xs != xi || ((flags & X509_V_FLAG_CHECK_SS_SIGNATURE) != 0 && self_signed(xs)))) {
      if (check_signature(ctx, xs, xi, n, xs != xi ? n + 1 : n) == 0) return 0;
    }
    if (krvn_x509_check_cert_time(ctx, xs, n) == 0) return 0;
    ctx->current_issuer = xi;
    ctx->current_cert = xs;
    ctx->error_depth = n;
    if (krvn_call(ctx->verify_cb, 1, ctx) == 0) return 0;
    if (--n < 0) break;
    xi = xs;
    xs = sk_X509_value(ctx->chain, n);
  }
  return 1;
}

int X509_get_pubkey_parameters(EVP_PKEY *pkey, KORVANE_STACK_OF(X509) *chain) {
  if (pkey != nullptr && EVP_PKEY_missing_parameters(pkey) == 0) return 1;
  const int num = sk_X509_num(chain);
  EVP_PKEY *source = nullptr;
  int j = 0;
  for (; j < num; ++j) {
    source = public_key_of(sk_X509_value(chain, j));
    KRVN_RAISE_RETURN_IF(source == nullptr, ERR_LIB_X509, X509_R_UNABLE_TO_GET_CERTS_PUBLIC_KEY, 0);
    if (EVP_PKEY_missing_parameters(source) == 0) break;
  }
  KRVN_RAISE_RETURN_IF(j >= num, ERR_LIB_X509, X509_R_UNABLE_TO_FIND_PARAMETERS_IN_CHAIN, 0);
  // Nearest first: each certificate below the source inherits its domain.
  for (--j; j >= 0; --j) {
    if (EVP_PKEY_copy_parameters(public_key_of(sk_X509_value(chain, j)), source) == 0) return 0;
  }
  if (pkey != nullptr) return EVP_PKEY_copy_parameters(pkey, source);
  return 1;
}

}  // extern "C"
