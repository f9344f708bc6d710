// Poly1305 (both routine sets) and SipHash-2-4 beside Nettle's Poly1305 and
// libsodium's Poly1305 and SipHash.
#include <nettle/poly1305.h>
#include <sodium.h>

#include <cstring>

#include "bench/bench_support.h"
#include "include/internal/cpuid.h"
#include "include/internal/poly1305.h"
#include "include/internal/siphash.h"

// Nettle exports its raw Poly1305 only under internal names.
extern "C" {
// These declarations are kept by hand and must match the linked Nettle: with C linkage, a changed
// parameter list would still link.
void _nettle_poly1305_set_key(struct poly1305_ctx *ctx, const uint8_t key[16]);
void _nettle_poly1305_block(struct poly1305_ctx *ctx, const uint8_t *m, unsigned high);
void _nettle_poly1305_digest(struct poly1305_ctx *ctx, union nettle_block16 *s);
}

namespace {

// Poly1305 uses the first 16 bytes as its multiplier and the last 16 as the final addend; SipHash
// reads only the first 16.
const uint8_t kKey[32] = {0x85, 0xd6, 0xbe, 0x78, 0x57, 0x55, 0x6d, 0x33, 0x7f, 0x44, 0x52,
                          0xfe, 0x42, 0xd5, 0x06, 0xa8, 0x01, 0x03, 0x80, 0x8a, 0xfb, 0x0d,
                          0xb2, 0xfd, 0x4a, 0xbf, 0xf6, 0xaf, 0x41, 0x49, 0xf5, 0x1b};

// Our glue with the routine set a capability word selects.
qbench::Run ours_poly1305(uint32_t caps) {
  return [caps](const uint8_t *in, size_t len, uint8_t *out) {
    // The capability word is global and shared by both rows, so it is set on every call, before
    // the state is initialised.
    KRVN_G(KORVANE_ppccap) = caps;
    POLY1305 st;
    Poly1305_Init(&st, kKey);
    Poly1305_Update(&st, in, len);
    Poly1305_Final(&st, out);
  };
}

void nettle_poly1305(const uint8_t *in, size_t len, uint8_t *out) {
  poly1305_ctx ctx;
  _nettle_poly1305_set_key(&ctx, kKey);
  size_t at = 0;
  // The last argument is the bit just above the 16 bytes, set for a whole block. A 40-byte message
  // takes two rounds here and leaves 8 bytes.
  for (; at + 16 <= len; at += 16) _nettle_poly1305_block(&ctx, in + at, 1);
  if (at < len) {
    uint8_t last[16] = {};
    std::memcpy(last, in + at, len - at);
    // A short tail carries its end marker inside the block, so the high bit passed next is 0. With
    // 8 bytes left, last[8] becomes 1 and the rest stays zero.
    last[len - at] = 1;
    _nettle_poly1305_block(&ctx, last, 0);
  }
  nettle_block16 s;
  std::memcpy(s.b, kKey + 16, 16);
  // The union is both input and output: it goes in holding the second key half and comes back
  // holding the tag.
  _nettle_poly1305_digest(&ctx, &s);
  std::memcpy(out, s.b, 16);
}

qbench::Run ours_siphash(size_t size) {
  return [size](const uint8_t *in, size_t len, uint8_t *out) {
    SIPHASH st{};
    // The size is set before the key because SipHash starts from a different state for a 16-byte
    // tag than for an 8-byte one.
    krvn_siphash_set_hash_size(&st, size);
    krvn_siphash_init(&st, kKey, 0, 0);
    krvn_siphash_update(&st, in, len);
    krvn_siphash_final(&st, out, size);
  };
}

void register_macs() {
  // If libsodium cannot start, no row of this file is registered, its own and Nettle's included.
  if (sodium_init() < 0) return;
  qbench::add("Poly1305", "ours-int", ours_poly1305(0));
  qbench::add("Poly1305", "ours-fpu", ours_poly1305(KRVN_PPC_FPU));
  qbench::add("Poly1305", "nettle", nettle_poly1305);
  qbench::add("Poly1305", "sodium", [](const uint8_t *in, size_t len, uint8_t *out) {
    crypto_onetimeauth_poly1305(out, in, len, kKey);
  });
  qbench::add("SipHash-2-4-64", "ours", ours_siphash(8));
  qbench::add("SipHash-2-4-64", "sodium", [](const uint8_t *in, size_t len, uint8_t *out) {
    crypto_shorthash_siphash24(out, in, len, kKey);
  });
  qbench::add("SipHash-2-4-128", "ours", ours_siphash(16));
  qbench::add("SipHash-2-4-128", "sodium", [](const uint8_t *in, size_t len, uint8_t *out) {
    crypto_shorthash_siphashx24(out, in, len, kKey);
  });
}

[[maybe_unused]] const int registered = (register_macs(), 0);

}  // namespace
