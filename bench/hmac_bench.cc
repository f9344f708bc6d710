// HMAC-SHA256 by the classic one-shot, the classic context with its key
// kept, and the fetched MAC with its key kept, beside Nettle's hmac_sha256.
#include <nettle/hmac.h>

#include "bench/bench_support.h"
#include "include/korvane/core_names.h"
#include "include/korvane/evp.h"
#include "include/korvane/hmac.h"
#include "include/korvane/params.h"

namespace {

const uint8_t kKey[32] = {0x0b, 0x0b, 0x0b, 0x0b, 0x0b, 0x0b, 0x0b, 0x0b, 0x0b, 0x0b, 0x0b,
                          0x0b, 0x0b, 0x0b, 0x0b, 0x0b, 0x0b, 0x0b, 0x0b, 0x0b, 0x0b, 0x0b,
                          0x0b, 0x0b, 0x0b, 0x0b, 0x0b, 0x0b, 0x0b, 0x0b, 0x0b, 0x0b};

// Each context is keyed once, on first use (the toolkit is not called
// while the program's statics are built), so a call measures one message
// on a keyed context, as a record layer uses it.
HMAC_CTX *classic_keyed() {
  static HMAC_CTX *ctx = [] {
    HMAC_CTX *c = HMAC_CTX_new();
    HMAC_Init_ex(c, kKey, sizeof kKey, EVP_sha256(), nullptr);
    return c;
  }();
  return ctx;
}

EVP_MAC_CTX *fetched_keyed() {
  static EVP_MAC_CTX *ctx = [] {
    EVP_MAC *mac = EVP_MAC_fetch(nullptr, "HMAC", nullptr);
    EVP_MAC_CTX *c = EVP_MAC_CTX_new(mac);
    EVP_MAC_free(mac);
    KRVN_PARAM params[2] = {
        KRVN_PARAM_construct_utf8_string(KRVN_MAC_PARAM_DIGEST, const_cast<char *>("SHA256"), 0),
        KRVN_PARAM_construct_end()};
    EVP_MAC_init(c, kKey, sizeof kKey, params);
    return c;
  }();
  return ctx;
}

qbench::Run classic_context() {
  return [](const uint8_t *in, size_t len, uint8_t *out) {
    HMAC_CTX *ctx = classic_keyed();
    HMAC_Init_ex(ctx, nullptr, 0, nullptr, nullptr);
    HMAC_Update(ctx, in, len);
    HMAC_Final(ctx, out, nullptr);
  };
}

qbench::Run fetched_mac() {
  return [](const uint8_t *in, size_t len, uint8_t *out) {
    EVP_MAC_CTX *ctx = fetched_keyed();
    size_t outl = 0;
    EVP_MAC_init(ctx, nullptr, 0, nullptr);
    EVP_MAC_update(ctx, in, len);
    EVP_MAC_final(ctx, out, &outl, 64);
  };
}

qbench::Run nettle_hmac() {
  auto *ctx = new hmac_sha256_ctx;
  hmac_sha256_set_key(ctx, sizeof kKey, kKey);
  return [ctx](const uint8_t *in, size_t len, uint8_t *out) {
    hmac_sha256_update(ctx, len, in);
    hmac_sha256_digest(ctx, SHA256_DIGEST_SIZE, out);
  };
}

void register_hmac() {
  qbench::add("HMAC-SHA256", "ours-HMAC", [](const uint8_t *in, size_t len, uint8_t *out) {
    HMAC(EVP_sha256(), kKey, sizeof kKey, in, len, out, nullptr);
  });
  qbench::add("HMAC-SHA256", "ours-HMAC_CTX", classic_context());
  qbench::add("HMAC-SHA256", "ours-EVP_MAC", fetched_mac());
  qbench::add("HMAC-SHA256", "nettle", nettle_hmac());
}

[[maybe_unused]] const int registered = (register_hmac(), 0);

}  // namespace
