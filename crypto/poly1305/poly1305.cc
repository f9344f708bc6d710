// Poly1305 glue: buffering, padding of the last block, the choice of
// routine set and the wiping of the state. Whole blocks go to the routine
// set straight from the caller's buffer.
#include <cstring>

#include "runtime/runtime.h"
#include "include/internal/byte_order.h"
#include "include/internal/cpuid.h"
#include "include/internal/poly1305.h"
#include "include/korvane/crypto.h"

namespace {

// Our own routines are native code, which the bridge would call directly
// anyway: calling them by name spares it the question for every call (one
// per short message part). Anything else in the record goes through it.
inline void run_blocks(POLY1305 *ctx, const unsigned char *inp, size_t len, unsigned int padbit) {
  poly1305_blocks_f f = ctx->func.blocks;
  if (f == poly1305_blocks_int)
    poly1305_blocks_int(ctx->opaque, inp, len, padbit);
  else if (f == poly1305_blocks_fpu)
    poly1305_blocks_fpu(ctx->opaque, inp, len, padbit);
  else
    krvn_call(f, ctx->opaque, inp, len, padbit);
}

inline void run_emit(POLY1305 *ctx, unsigned char mac[16]) {
  poly1305_emit_f f = ctx->func.emit;
  if (f == poly1305_emit_int)
    poly1305_emit_int(ctx->opaque, mac, ctx->nonce);
  else if (f == poly1305_emit_fpu)
    poly1305_emit_fpu(ctx->opaque, mac, ctx->nonce);
  else
    krvn_call(f, ctx->opaque, mac, static_cast<const uint32_t *>(ctx->nonce));
}

}  // namespace

extern "C" {

size_t krvn_poly1305_ctx_size(void) { return sizeof(POLY1305); }

void Poly1305_Init(POLY1305 *ctx, const unsigned char key[32]) {
  for (int i = 0; i < 4; ++i) ctx->nonce[i] = krvn::load_le32(key + 16 + 4 * i);
  // The capability word is written before any cryptographic use and never
  // changes, so every state of an opener uses the same set.
  if (KRVN_G(KORVANE_ppccap) & KRVN_PPC_FPU) {
    poly1305_init_fpu(ctx->opaque, key);
    ctx->func.blocks = poly1305_blocks_fpu;
    ctx->func.emit = poly1305_emit_fpu;
  } else {
    poly1305_init_int(ctx->opaque, key);
    ctx->func.blocks = poly1305_blocks_int;
    ctx->func.emit = poly1305_emit_int;
  }
  ctx->num = 0;
}

void Poly1305_Update(POLY1305 *ctx, const unsigned char *inp, size_t len) {
  size_t num = ctx->num;
  if (num != 0) {
    size_t room = POLY1305_BLOCK_SIZE - num;
    if (len < room) {
      if (len != 0) std::memcpy(ctx->data + num, inp, len);
      ctx->num = num + len;
      return;
    }
    std::memcpy(ctx->data + num, inp, room);
    run_blocks(ctx, ctx->data, POLY1305_BLOCK_SIZE, 1);
    inp += room;
    len -= room;
  }
  size_t rem = len % POLY1305_BLOCK_SIZE;
  if (len >= POLY1305_BLOCK_SIZE) run_blocks(ctx, inp, len - rem, 1);
  if (rem != 0) std::memcpy(ctx->data, inp + len - rem, rem);
  ctx->num = rem;
}

void Poly1305_Final(POLY1305 *ctx, unsigned char mac[16]) {
  size_t num = ctx->num;
  if (num != 0) {
    ctx->data[num++] = 1;  // the last block's pad bit, inside the block
    std::memset(ctx->data + num, 0, POLY1305_BLOCK_SIZE - num);
    run_blocks(ctx, ctx->data, POLY1305_BLOCK_SIZE, 0);
  }
  run_emit(ctx, mac);
  KORVANE_cleanse(ctx, sizeof *ctx);
}

}  // extern "C"
