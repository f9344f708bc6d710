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

// Each context is keyed once, so a call measures one message on a keyed
// context, as a record layer uses it.
qbench::Run classic_context() {
  HMAC_CTX *ctx = HMAC_CTX_new();
  HMAC_Init_ex(ctx, kKey, sizeof kKey, EVP_sha256(), nullptr);
  return [ctx](const uint8_t *in, size_t len, uint8_t *out) {
    HMAC_Init_ex(ctx, nullptr, 0, nullptr, nullptr);
    HMAC_Update(ctx, in, len);
    HMAC_Final(ctx, out, nullptr);
  };
}

qbench::Run fetched_mac() {
  EVP_MAC *mac = EVP_MAC_fetch(nullptr, "HMAC", nullptr);
  EVP_MAC_CTX *ctx = mac != nullptr ? EVP_MAC_CTX_new(mac) : nullptr;
  EVP_MAC_free(mac);
  KRVN_PARAM params[2] = {KRVN_PARAM_construct_utf8_string(KRVN_MAC_PARAM_DIGEST, const_cast<char *>("SHA256"), 0),
                          KRVN_PARAM_construct_end()};
  if (ctx != nullptr) EVP_MAC_init(ctx, kKey, sizeof kKey, params);
  return [ctx](const uint8_t *in, size_t len, uint8_t *out) {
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
