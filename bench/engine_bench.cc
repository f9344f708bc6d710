// What engines cost the envelope's digests: SHA-1 and SHA-256 through one
// reused context while no engine is registered (the look-up of the empty
// tables), then with the software engine loaded: its SHA-1 record given as
// an engine argument and picked from the tables as their default, and
// SHA-256, which no engine carries, past the filled tables. Nettle's SHA-1
// is the peer.
#include <nettle/sha1.h>

#include <memory>

#include "bench/bench_support.h"
#include "include/korvane/engine.h"
#include "include/korvane/evp.h"
#include "include/korvane/init.h"

namespace {

using qbench::add;

// The engine is looked up on the first call, so loading it is not part of
// the programme's set-up and the rows before it run without engines.
ENGINE *korvane() {
  static ENGINE *e = [] {
    KORVANE_init_crypto(KORVANE_INIT_ENGINE_KORVANE, nullptr);
    return ENGINE_by_id("korvane");
  }();
  return e;
}

// One context for the whole run, made on the first call (not while the
// programme's statics are set up).
qbench::Run reused(const EVP_MD *(*record)(void), bool with_engine, bool engine_argument) {
  auto held = std::make_shared<EVP_MD_CTX *>(nullptr);
  return [=](const uint8_t *in, size_t len, uint8_t *out) {
    if (*held == nullptr) *held = EVP_MD_CTX_new();
    ENGINE *e = with_engine ? korvane() : nullptr;
    EVP_DigestInit_ex(*held, record(), engine_argument ? e : nullptr);
    EVP_DigestUpdate(*held, in, len);
    EVP_DigestFinal_ex(*held, out, nullptr);
  };
}

void register_all() {
  add("SHA1", "nettle", qbench::digest<sha1_ctx>([](sha1_ctx *c) { nettle_sha1_init(c); },
                                                  [](sha1_ctx *c, const uint8_t *in, size_t len) {
                                                    nettle_sha1_update(c, len, in);
                                                  },
                                                  [](sha1_ctx *c, uint8_t *out) {
                                                    nettle_sha1_digest(c, SHA1_DIGEST_SIZE, out);
                                                  }));
  add("SHA1", "provider, no engines", reused(EVP_sha1, false, false));
  add("SHA256", "provider, no engines", reused(EVP_sha256, false, false));
  add("SHA1", "engine argument", reused(EVP_sha1, true, true));
  add("SHA1", "engine from the tables", reused(EVP_sha1, true, false));
  add("SHA256", "provider, engines registered", reused(EVP_sha256, true, false));
}

[[maybe_unused]] const int registered = (register_all(), 0);

}  // namespace
