// The TLS library's initialisation: the toolkit's stages it needs, then
// its own, each once per opener.
#include "include/internal/err_state.h"
#include "include/internal/err_texts.h"
#include "include/korvane/init.h"
#include "runtime/runtime.h"
#include "ssl/ssl_local.h"

namespace {

// One run-once flag and whether its body finished.
struct stage {
  CRYPTO_ONCE once;
  int done;
};

}  // namespace

KRVN_GLOBAL(static, stage, ssl_base_stage, {});
// Whichever strings body runs first decides for the opener's life.
KRVN_GLOBAL(static, stage, ssl_strings_stage, {});

namespace {

// The cipher lookups are binary searches over the sorted tables, so the
// sort comes before anything can look a suite up, and before the default
// order that names rows by their place.
void init_ssl_base() {
  ssl_sort_cipher_list();
  ssl_prepare_default_order();
  KRVN_G(ssl_base_stage).done = 1;
}

void init_load_ssl_strings() {
  void *saved = nullptr;
  // The loader must not make an error state for the task while it runs.
  if (krvn_err_shelve_state(&saved) == 0) return;
  KRVN_G(ssl_strings_stage).done = krvn_err_load_SSL_strings();
  krvn_err_unshelve_state(saved);
}

void init_no_load_ssl_strings() { KRVN_G(ssl_strings_stage).done = 1; }

bool run_stage(stage &s, void (*body)(void)) { return CRYPTO_THREAD_run_once(&s.once, body) != 0 && s.done != 0; }

}  // namespace

extern "C" {

int KORVANE_init_ssl(uint64_t opts, const KORVANE_INIT_SETTINGS *settings) {
  opts |= KORVANE_INIT_ADD_ALL_CIPHERS | KORVANE_INIT_ADD_ALL_DIGESTS;
  if ((opts & KORVANE_INIT_NO_LOAD_CONFIG) == 0) opts |= KORVANE_INIT_LOAD_CONFIG;
  if (KORVANE_init_crypto(opts, settings) == 0) return 0;
  if (!run_stage(KRVN_G(ssl_base_stage), init_ssl_base)) return 0;
  if ((opts & KORVANE_INIT_NO_LOAD_SSL_STRINGS) != 0 &&
      !run_stage(KRVN_G(ssl_strings_stage), init_no_load_ssl_strings))
    return 0;
  if ((opts & KORVANE_INIT_LOAD_SSL_STRINGS) != 0 && !run_stage(KRVN_G(ssl_strings_stage), init_load_ssl_strings))
    return 0;
  return 1;
}

}  // extern "C"
