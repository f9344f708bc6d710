// CMAC-AES-128 by the classic context and by the fetched MAC, each keyed
// once, beside Nettle's cmac_aes128.
#include <nettle/cmac.h>

#include "bench/bench_support.h"
#include "include/korvane/cmac.h"
#include "include/korvane/core_names.h"
#include "include/korvane/evp.h"
#include "include/korvane/params.h"

namespace {

const uint8_t kKey[16] = {0x2b, 0x7e, 0x15, 0x16, 0x28, 0xae, 0xd2, 0xa6,
                          0xab, 0xf7, 0x15, 0x88, 0x09, 0xcf, 0x4f, 0x3c};

// Keyed on first use: the toolkit is not called while statics are built.
CMAC_CTX *classic_keyed() {
  // The lambda runs once, on the first call, and later calls return the same context. It is never
  // freed, so it lives until the process exits.
  static CMAC_CTX *ctx = [] {
    CMAC_CTX *c = CMAC_CTX_new();
    CMAC_Init(c, kKey, sizeof kKey, EVP_aes_128_cbc(), nullptr);
    return c;
  }();
  return ctx;
}

EVP_MAC_CTX *fetched_keyed() {
  static EVP_MAC_CTX *ctx = [] {
    EVP_MAC *mac = EVP_MAC_fetch(nullptr, "CMAC", nullptr);
    EVP_MAC_CTX *c = EVP_MAC_CTX_new(mac);
    EVP_MAC_free(mac);
    // The MAC is CMAC over a block cipher, so the cipher's name has to arrive with the key. The
    // length 0 tells the constructor to measure the string itself.
    KRVN_PARAM params[2] = {
        KRVN_PARAM_construct_utf8_string(KRVN_MAC_PARAM_CIPHER, const_cast<char *>("AES-128-CBC"), 0),
        KRVN_PARAM_construct_end()};
    EVP_MAC_init(c, kKey, sizeof kKey, params);
    return c;
  }();
  return ctx;
}

void register_cmac() {
  qbench::add("CMAC-AES-128", "ours-context", [](const uint8_t *in, size_t len, uint8_t *out) {
    CMAC_CTX *ctx = classic_keyed();
    size_t outl = 0;
    // A null key and cipher restart the context for a new message under the key it already holds,
    // so key setup stays out of the timed work.
    CMAC_Init(ctx, nullptr, 0, nullptr, nullptr);
    CMAC_Update(ctx, in, len);
    CMAC_Final(ctx, out, &outl);
  });
  qbench::add("CMAC-AES-128", "ours-fetched", [](const uint8_t *in, size_t len, uint8_t *out) {
    EVP_MAC_CTX *ctx = fetched_keyed();
    size_t outl = 0;
    EVP_MAC_init(ctx, nullptr, 0, nullptr);
    EVP_MAC_update(ctx, in, len);
    // 64 is the capacity stated for out; the tag itself takes 16 bytes.
    EVP_MAC_final(ctx, out, &outl, 64);
  });
  qbench::add("CMAC-AES-128", "nettle", [](const uint8_t *in, size_t len, uint8_t *out) {
    static cmac_aes128_ctx ctx = [] {
      cmac_aes128_ctx c;
      cmac_aes128_set_key(&c, kKey);
      return c;
    }();
    cmac_aes128_update(&ctx, len, in);
    // Writing the digest also resets the context for the next message, so no restart call is
    // needed here as it is above.
    cmac_aes128_digest(&ctx, 16, out);
  });
}

// Initialising this constant runs the registration before main. The lambdas are only stored then,
// and keying waits for their first run.
[[maybe_unused]] const int registered = (register_cmac(), 0);

}  // namespace
