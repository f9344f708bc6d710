// Contexts and connections made and freed per second, the cost every
// program and every connection pays before a handshake, beside GnuTLS's
// credentials and session objects made and freed the same way.
#include <benchmark/benchmark.h>
#include <gnutls/gnutls.h>

#include "include/korvane/ssl.h"

namespace {

void quorix_ctx_new_free(benchmark::State &state) {
  for (auto _ : state) {
    SSL_CTX *ctx = SSL_CTX_new(TLS_any_version_method());
    if (ctx == nullptr) {
      state.SkipWithError("no context");
      return;
    }
    benchmark::DoNotOptimize(ctx);
    SSL_CTX_free(ctx);
  }
  state.SetItemsProcessed(state.iterations());
}

void quorix_ssl_new_free(benchmark::State &state) {
  SSL_CTX *ctx = SSL_CTX_new(TLS_any_version_method());
  if (ctx == nullptr) {
    state.SkipWithError("no context");
    return;
  }
  for (auto _ : state) {
    SSL *s = SSL_new(ctx);
    if (s == nullptr) {
      state.SkipWithError("no connection");
      break;
    }
    benchmark::DoNotOptimize(s);
    SSL_free(s);
  }
  SSL_CTX_free(ctx);
  state.SetItemsProcessed(state.iterations());
}

void gnutls_credentials_new_free(benchmark::State &state) {
  for (auto _ : state) {
    gnutls_certificate_credentials_t cred;
    if (gnutls_certificate_allocate_credentials(&cred) != GNUTLS_E_SUCCESS) {
      state.SkipWithError("no credentials");
      return;
    }
    benchmark::DoNotOptimize(cred);
    gnutls_certificate_free_credentials(cred);
  }
  state.SetItemsProcessed(state.iterations());
}

void gnutls_session_init_deinit(benchmark::State &state) {
  for (auto _ : state) {
    gnutls_session_t session;
    if (gnutls_init(&session, GNUTLS_CLIENT) != GNUTLS_E_SUCCESS) {
      state.SkipWithError("no session");
      return;
    }
    benchmark::DoNotOptimize(session);
    gnutls_deinit(session);
  }
  state.SetItemsProcessed(state.iterations());
}

BENCHMARK(quorix_ctx_new_free);
BENCHMARK(gnutls_credentials_new_free);
BENCHMARK(quorix_ssl_new_free);
BENCHMARK(gnutls_session_init_deinit);

}  // namespace
