// The cipher list every new context builds from the default rule string,
// beside the context's whole creation that it is part of.
#include <benchmark/benchmark.h>

#include "include/korvane/ssl.h"
#include "ssl/ssl_ciph_rules.h"
#include "ssl/ssl_local.h"

namespace {

void quorix_default_cipher_list(benchmark::State &state) {
  SSL_CTX *ctx = SSL_CTX_new(TLS_any_version_method());
  if (ctx == nullptr) {
    state.SkipWithError("no context");
    return;
  }
  KORVANE_STACK_OF(SSL_CIPHER) *list = nullptr;
  KORVANE_STACK_OF(SSL_CIPHER) *by_id = nullptr;
  for (auto _ : state) {
    if (ssl_create_cipher_list(ctx, ctx->tls13_ciphersuites, &list, &by_id, KRVN_default_cipher_list(), nullptr) ==
        nullptr) {
      state.SkipWithError("no list");
      break;
    }
    benchmark::DoNotOptimize(list);
  }
  state.SetItemsProcessed(state.iterations());
  sk_SSL_CIPHER_free(list);
  sk_SSL_CIPHER_free(by_id);
  SSL_CTX_free(ctx);
}

BENCHMARK(quorix_default_cipher_list);

}  // namespace
