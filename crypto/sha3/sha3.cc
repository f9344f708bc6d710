// The sponge record: set-up, buffered absorbing, fixed-length finish and
// incremental squeezing (SHA-3, SHAKE, Keccak and KMAC's Keccak).
#include <cstring>

#include "include/internal/sha3.h"

namespace {

// A rate that is no whole number of lanes cannot be absorbed, and a rate of
// zero never makes progress: both are refused with the ones too large.
int setup(KECCAK1600_CTX *ctx, unsigned char pad, size_t security_bits, size_t outbits) {
  uint32_t bsz = (KECCAK1600_WIDTH - 2 * static_cast<uint32_t>(security_bits)) / 8;
  if (bsz > KECCAK1600_MAX_BLOCK || bsz == 0 || bsz % 8 != 0) return 0;
  krvn_sha3_reset(ctx);
  ctx->block_size = bsz;
  ctx->md_size = static_cast<uint32_t>(outbits / 8);
  ctx->pad = pad;
  return 1;
}

// The FIPS 202 pad rule over the partial block; absorbs it.
void pad_and_absorb(KECCAK1600_CTX *ctx) {
  size_t bsz = ctx->block_size, num = ctx->bufsz;
  std::memset(ctx->buf + num, 0, bsz - num);
  ctx->buf[num] = ctx->pad;
  ctx->buf[bsz - 1] |= 0x80;
  keccak1600_absorb(ctx->A, ctx->buf, bsz, bsz);
}

}  // namespace

extern "C" {

void krvn_sha3_reset(KECCAK1600_CTX *ctx) {
  std::memset(ctx->A, 0, sizeof ctx->A);
  ctx->bufsz = 0;
  ctx->xof_state = KECCAK1600_XOF_INIT;
}

int krvn_sha3_init(KECCAK1600_CTX *ctx, unsigned char pad, size_t bitlen) {
  return setup(ctx, pad, bitlen, bitlen);
}

int krvn_keccak_kmac_init(KECCAK1600_CTX *ctx, unsigned char pad, size_t bitlen, size_t outbitlen) {
  return setup(ctx, pad, bitlen, outbitlen);
}

int krvn_sha3_update(KECCAK1600_CTX *ctx, const void *data, size_t len) {
  if (len == 0) return 1;
  if (ctx->xof_state == KECCAK1600_XOF_FINAL || ctx->xof_state == KECCAK1600_XOF_SQUEEZE) return 0;
  auto *in = static_cast<const unsigned char *>(data);
  size_t bsz = ctx->block_size, num = ctx->bufsz;
  if (num != 0) {
    size_t rem = bsz - num;
    if (len < rem) {
      std::memcpy(ctx->buf + num, in, len);
      ctx->bufsz += static_cast<uint32_t>(len);
      return 1;
    }
    std::memcpy(ctx->buf + num, in, rem);
    keccak1600_absorb(ctx->A, ctx->buf, bsz, bsz);
    ctx->bufsz = 0;
    in += rem;
    len -= rem;
  }
  size_t left = len >= bsz ? keccak1600_absorb(ctx->A, in, len, bsz) : len;
  if (left != 0) std::memcpy(ctx->buf, in + len - left, left);
  ctx->bufsz = static_cast<uint32_t>(left);
  return 1;
}

int krvn_sha3_final(KECCAK1600_CTX *ctx, unsigned char *out, size_t outlen) {
  if (outlen == 0) return 1;
  if (ctx->xof_state == KECCAK1600_XOF_FINAL || ctx->xof_state == KECCAK1600_XOF_SQUEEZE) return 0;
  pad_and_absorb(ctx);
  ctx->xof_state = KECCAK1600_XOF_FINAL;
  keccak1600_squeeze(ctx->A, out, outlen, ctx->block_size, 0);
  return 1;
}

int krvn_shake_squeeze(KECCAK1600_CTX *ctx, unsigned char *out, size_t outlen) {
  if (outlen == 0) return 1;
  if (ctx->xof_state == KECCAK1600_XOF_FINAL) return 0;
  size_t bsz = ctx->block_size;
  int next = 1;
  if (ctx->xof_state != KECCAK1600_XOF_SQUEEZE) {
    pad_and_absorb(ctx);
    ctx->xof_state = KECCAK1600_XOF_SQUEEZE;
    ctx->bufsz = 0;
    next = 0;
  }
  // Bytes left over from the last squeezed block come first.
  if (ctx->bufsz != 0) {
    size_t n = ctx->bufsz < outlen ? ctx->bufsz : outlen;
    std::memcpy(out, ctx->buf + bsz - ctx->bufsz, n);
    ctx->bufsz -= static_cast<uint32_t>(n);
    out += n;
    outlen -= n;
    if (outlen == 0) return 1;
  }
  if (outlen >= bsz) {
    size_t whole = bsz * (outlen / bsz);
    keccak1600_squeeze(ctx->A, out, whole, bsz, next);
    next = 1;
    out += whole;
    outlen -= whole;
  }
  if (outlen != 0) {
    keccak1600_squeeze(ctx->A, ctx->buf, bsz, bsz, next);
    std::memcpy(out, ctx->buf, outlen);
    ctx->bufsz = static_cast<uint32_t>(bsz - outlen);
  }
  return 1;
}

}  // extern "C"
