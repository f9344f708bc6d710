// Contexts and connections made and freed per second, the cost every
// program and every connection pays before a handshake, beside GnuTLS's
// credentials and session objects made and freed the same way.
#include <benchmark/benchmark.h>
#include <gnutls/gnutls.h>

#include "include/korvane/ssl.h"

namespace {

// One object made and freed per iteration; make answers null on failure.
template <class Make, class Free>
void made_and_freed(benchmark::State &state, const char *what, Make make, Free release) {
  for (auto _ : state) {
    auto *object = make();
    if (object == nullptr) {
      state.SkipWithError(what);
      return;
    }
    benchmark::DoNotOptimize(object);
    release(object);
  }
  state.SetItemsProcessed(state.iterations());
}

void quorix_ctx_new_free(benchmark::State &state) {
  made_and_freed(state, "no context", [] { return SSL_CTX_new(TLS_any_version_method()); }, SSL_CTX_free);
}

void quorix_ssl_new_free(benchmark::State &state) {
  SSL_CTX *ctx = SSL_CTX_new(TLS_any_version_method());
  if (ctx == nullptr) {
    state.SkipWithError("no context");
    return;
  }
  made_and_freed(state, "no connection", [ctx] { return SSL_new(ctx); }, SSL_free);
  SSL_CTX_free(ctx);
}

void gnutls_credentials_new_free(benchmark::State &state) {
  made_and_freed(
      state, "no credentials",
      [] {
        gnutls_certificate_credentials_t cred;
        return gnutls_certificate_allocate_credentials(&cred) == GNUTLS_E_SUCCESS ? cred : nullptr;
      },
      gnutls_certificate_free_credentials);
}

void gnutls_session_init_deinit(benchmark::State &state) {
  made_and_freed(
      state, "no session",
      [] {
        gnutls_session_t session;
        return gnutls_init(&session, GNUTLS_CLIENT) == GNUTLS_E_SUCCESS ? session : nullptr;
      },
      gnutls_deinit);
}

BENCHMARK(quorix_ctx_new_free);
BENCHMARK(gnutls_credentials_new_free);
BENCHMARK(quorix_ssl_new_free);
BENCHMARK(gnutls_session_init_deinit);

}  // namespace
