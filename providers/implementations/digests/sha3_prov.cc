// The Keccak-sponge digests: SHA-3 (FIPS 202), the Keccak digests with the
// older pad byte, the extendable-output SHAKE128 and SHAKE256, and the two
// Keccak forms KMAC runs on. Input is buffered up to a block; finishing
// and squeezing go through the context's method record, so one sponge
// serves fixed and extendable output.
#include <cstdint>
#include <initializer_list>

#include "include/internal/err.h"
#include "include/internal/sha3.h"
#include "include/korvane/proverr.h"
#include "providers/implementations/digests/digestcommon.h"
#include "providers/implementations/digests/digests.h"
#include "runtime/runtime.h"

namespace {

// The output size of a SHAKE context whose length was never set.
constexpr uint32_t kUnsetSize = UINT32_MAX;

// Data after a final or a squeeze is not taken.
size_t generic_absorb(void *vctx, const void *in, size_t len) {
  auto *ctx = static_cast<KECCAK1600_CTX *>(vctx);
  if (ctx->xof_state == KECCAK1600_XOF_FINAL || ctx->xof_state == KECCAK1600_XOF_SQUEEZE) return 0;
  ctx->xof_state = KECCAK1600_XOF_ABSORB;
  // The result is the count of trailing bytes that did not fill a block; keccak_update moves them
  // into the buffer.
  return keccak1600_absorb(ctx->A, static_cast<const unsigned char *>(in), len, ctx->block_size);
}
// This wrapper and generic_squeeze only restore the context type, so that the method record can
// hold functions taking a void pointer.
int generic_final(void *vctx, unsigned char *out, size_t outlen) {
  return krvn_sha3_final(static_cast<KECCAK1600_CTX *>(vctx), out, outlen);
}
int generic_squeeze(void *vctx, unsigned char *out, size_t outlen) {
  return krvn_shake_squeeze(static_cast<KECCAK1600_CTX *>(vctx), out, outlen);
}

// The null squeeze is what makes shake_squeeze refuse a context that carries this record.
constexpr KECCAK1600_METHODS kFixedMethods = {generic_absorb, generic_final, nullptr};
constexpr KECCAK1600_METHODS kExtendableMethods = {generic_absorb, generic_final, generic_squeeze};

using Frame = krvn::prov::ContextOf<KECCAK1600_CTX>;

// Between calls the buffer holds less than one block. With a 136-byte block, 100 bytes buffered
// and 50 arriving, room is 36: those 36 complete the block, which is absorbed, and the other 14
// end up in the buffer again.
int keccak_update(void *vctx, const unsigned char *in, size_t len) {
  auto *ctx = static_cast<KECCAK1600_CTX *>(vctx);
  if (len == 0) return 1;
  const size_t bsz = ctx->block_size;
  if (ctx->bufsz != 0) {
    const size_t room = bsz - ctx->bufsz;
    // Strictly less: input that exactly fills the room goes on below, so a full block is absorbed
    // at once and never stays buffered.
    if (len < room) {
      std::memcpy(ctx->buf + ctx->bufsz, in, len);
      ctx->bufsz += static_cast<uint32_t>(len);
      return 1;
    }
    std::memcpy(ctx->buf + ctx->bufsz, in, room);
    krvn_call(ctx->meth.absorb, vctx, static_cast<const void *>(ctx->buf), bsz);
    // The buffered bytes came first in the message, so they are absorbed before the rest is taken
    // straight from the caller's memory.
    ctx->bufsz = 0;
    in += room;
    len -= room;
  }
  const size_t rest = krvn_call(ctx->meth.absorb, vctx, static_cast<const void *>(in), len);
  // The leftover is the tail of the input. The bounds stop a count larger than the input, or of a
  // block or more, from being copied.
  if (rest != 0 && rest <= len && rest < bsz) std::memcpy(ctx->buf, in + len - rest, rest);
  // Repeats the test above, so bufsz never counts bytes that were not copied, and room stays above
  // zero in the next call.
  ctx->bufsz = rest <= len && rest < bsz ? static_cast<uint32_t>(rest) : 0;
  return 1;
}

// The caller gives room for the size it learnt from the context; a buffer
// that is smaller is refused rather than overrun.
int keccak_final(void *vctx, unsigned char *out, size_t *outl, size_t outsz) {
  if (!krvn_prov_is_running()) return 0;
  auto *ctx = static_cast<KECCAK1600_CTX *>(vctx);
  // A SHAKE context has no default length, so final fails until "xoflen" or "size" is set. A
  // squeeze does not need it, as its caller names the length.
  if (ctx->md_size == kUnsetSize) KRVN_RAISE_RETURN(ERR_LIB_PROV, PROV_R_INVALID_DIGEST_LENGTH, 0);
  int ret = 1;
  // With no room given, nothing is written and the sponge is not finished; only the size goes back
  // through outl.
  if (outsz != 0) {
    if (outsz < ctx->md_size) return 0;
    // Asks for md_size bytes, not outsz: room for 64 with a size of 32 still yields 32.
    ret = krvn_call(ctx->meth.final, vctx, out, static_cast<size_t>(ctx->md_size));
  }
  *outl = ctx->md_size;
  return ret;
}

// The length is chosen per call and md_size plays no part.
int shake_squeeze(void *vctx, unsigned char *out, size_t *outl, size_t outlen) {
  if (!krvn_prov_is_running()) return 0;
  auto *ctx = static_cast<KECCAK1600_CTX *>(vctx);
  // The KMAC tables list this function too, but their contexts carry kFixedMethods and are turned
  // away here.
  if (ctx->meth.squeeze == nullptr) return 0;
  int ret = 1;
  if (outlen != 0) ret = krvn_call(ctx->meth.squeeze, vctx, out, outlen);
  *outl = outlen;
  return ret;
}

// "xoflen", or "size" without it, is the output size; the field holds 32
// bits, and a length it cannot hold is refused rather than cut.
int shake_set_ctx_params(void *vctx, const KRVN_PARAM params[]) {
  if (vctx == nullptr) return 0;
  if (params == nullptr || params->key == nullptr) return 1;
  const KRVN_PARAM *p = KRVN_PARAM_locate_const(params, KRVN_DIGEST_PARAM_XOFLEN);
  // "size" is looked at only when "xoflen" is absent, so "xoflen" wins if both are given.
  if (p == nullptr) p = KRVN_PARAM_locate_const(params, KRVN_DIGEST_PARAM_SIZE);
  if (p == nullptr) return 1;
  size_t size = 0;
  // The range is tested before the cast: 4294967296 would otherwise be stored as 0.
  if (!KRVN_PARAM_get_size_t(p, &size) || size > kUnsetSize)
    KRVN_RAISE_RETURN(ERR_LIB_PROV, PROV_R_FAILED_TO_GET_PARAMETER, 0);
  static_cast<KECCAK1600_CTX *>(vctx)->md_size = static_cast<uint32_t>(size);
  return 1;
}

int shake_get_ctx_params(void *vctx, KRVN_PARAM params[]) {
  if (vctx == nullptr) return 0;
  if (params == nullptr || params->key == nullptr) return 1;
  const uint32_t md_size = static_cast<KECCAK1600_CTX *>(vctx)->md_size;
  // The 32-bit marker is widened, so that a caller sees SIZE_MAX and not 4294967295 as if it were
  // a length.
  const size_t size = md_size == kUnsetSize ? SIZE_MAX : md_size;
  // Both names report the same value, and one that the caller did not ask for is skipped.
  for (const char *name : {KRVN_DIGEST_PARAM_XOFLEN, KRVN_DIGEST_PARAM_SIZE}) {
    KRVN_PARAM *p = KRVN_PARAM_locate(params, name);
    if (p != nullptr && !KRVN_PARAM_set_size_t(p, size))
      KRVN_RAISE_RETURN(ERR_LIB_PROV, PROV_R_FAILED_TO_GET_PARAMETER, 0);
  }
  return 1;
}

// One list answers both the settable and the gettable query, since the same two names work in each
// direction.
const KRVN_PARAM *shake_ctx_params(void *, void *) {
  static const KRVN_PARAM known[] = {
      krvn::prov::param_descr(KRVN_DIGEST_PARAM_XOFLEN, KRVN_PARAM_UNSIGNED_INTEGER, sizeof(size_t)),
      krvn::prov::param_descr(KRVN_DIGEST_PARAM_SIZE, KRVN_PARAM_UNSIGNED_INTEGER, sizeof(size_t)),
      krvn::prov::param_end()};
  return known;
}

// The reset gets nothing but the context, so pad, block size and methods have to be in place from
// newctx.
int keccak_init(void *vctx, const KRVN_PARAM *) {
  if (!krvn_prov_is_running()) return 0;
  krvn_sha3_reset(static_cast<KECCAK1600_CTX *>(vctx));
  return 1;
}

// The reset runs first and the parameters second; if the reset is refused, they are not applied.
int keccak_init_params(void *vctx, const KRVN_PARAM params[]) {
  return keccak_init(vctx, params) && shake_set_ctx_params(vctx, params);
}

// kFixed has a set size; kKmac has a default size that can be changed, but no squeeze; kShake has
// no default size and can squeeze.
enum class Kind { kFixed, kKmac, kShake };

// One row: its pad byte and capacity, and which set-up it takes.
template <unsigned char Pad, size_t Bits, Kind K>
struct Sponge : Frame {
  // The capacity is twice Bits and the block is what remains of the 1600-bit state: Bits 256 gives
  // (1600 - 512) / 8 = 136 bytes, Bits 128 gives 168.
  static constexpr size_t kBlockSize = (KECCAK1600_WIDTH - 2 * Bits) / 8;
  // KMAC's Keccak gives twice the security level in bytes by default.
  static constexpr size_t kSize = K == Kind::kShake ? 0 : K == Kind::kKmac ? 2 * Bits / 8 : Bits / 8;
  static constexpr unsigned long kFlags = K == Kind::kFixed ? KRVN_DIGEST_FLAG_ALGID_ABSENT : KRVN_DIGEST_FLAG_XOF;

  static void *newctx(void *provctx) {
    auto *ctx = static_cast<KECCAK1600_CTX *>(Frame::newctx(provctx));
    if (ctx == nullptr) return nullptr;
    if constexpr (K == Kind::kFixed) {
      krvn_sha3_init(ctx, Pad, Bits);
    } else {
      // The last argument is in bits: 256 for KMAC at level 128, and 0 for SHAKE, whose size the
      // next line replaces with the unset marker.
      krvn_keccak_kmac_init(ctx, Pad, Bits, 8 * kSize);
      if constexpr (K == Kind::kShake) ctx->md_size = kUnsetSize;
    }
    // Absorbing, finishing and squeezing all go through meth, so it must be filled before the
    // context is handed out.
    ctx->meth = K == Kind::kShake ? kExtendableMethods : kFixedMethods;
    return ctx;
  }
  static int init(void *vctx, const KRVN_PARAM params[]) {
    if constexpr (K == Kind::kFixed)
      return keccak_init(vctx, params);
    else
      return keccak_init_params(vctx, params);
  }
  static int update(void *vctx, const unsigned char *in, size_t len) { return keccak_update(vctx, in, len); }
  static int final(void *vctx, unsigned char *out, size_t *outl, size_t outsz) {
    return keccak_final(vctx, out, outl, outsz);
  }
  // Answers for the type without a context: SHAKE reports size 0 here, while a fresh SHAKE context
  // reports SIZE_MAX.
  static int get_params(KRVN_PARAM params[]) {
    return krvn_digest_default_get_params(params, kBlockSize, kSize, kFlags);
  }
};

}  // namespace

// The rows with a settable output length.
#define KRVN_XOF_ENTRIES(D)                                                             \
  KRVN_DIGEST_COMMON_ENTRIES(D), KRVN_DISPATCH_ENTRY(KRVN_FUNC_DIGEST_SET_CTX_PARAMS, &shake_set_ctx_params), \
      KRVN_DISPATCH_ENTRY(KRVN_FUNC_DIGEST_GET_CTX_PARAMS, &shake_get_ctx_params),            \
      KRVN_DISPATCH_ENTRY(KRVN_FUNC_DIGEST_SETTABLE_CTX_PARAMS, &shake_ctx_params),           \
      KRVN_DISPATCH_ENTRY(KRVN_FUNC_DIGEST_GETTABLE_CTX_PARAMS, &shake_ctx_params),           \
      KRVN_DISPATCH_ENTRY(KRVN_FUNC_DIGEST_SQUEEZE, &shake_squeeze)

namespace {
// The pad byte alone separates Sha3_256 from Keccak256; block and size are equal, yet the digests
// differ.
constexpr unsigned char kSha3Pad = 0x06, kKeccakPad = 0x01, kKmacPad = 0x04, kShakePad = 0x1f;
using Sha3_224 = Sponge<kSha3Pad, 224, Kind::kFixed>;
using Sha3_256 = Sponge<kSha3Pad, 256, Kind::kFixed>;
using Sha3_384 = Sponge<kSha3Pad, 384, Kind::kFixed>;
using Sha3_512 = Sponge<kSha3Pad, 512, Kind::kFixed>;
using Keccak224 = Sponge<kKeccakPad, 224, Kind::kFixed>;
using Keccak256 = Sponge<kKeccakPad, 256, Kind::kFixed>;
using Keccak384 = Sponge<kKeccakPad, 384, Kind::kFixed>;
using Keccak512 = Sponge<kKeccakPad, 512, Kind::kFixed>;
using KeccakKmac128 = Sponge<kKmacPad, 128, Kind::kKmac>;
using KeccakKmac256 = Sponge<kKmacPad, 256, Kind::kKmac>;
using Shake128 = Sponge<kShakePad, 128, Kind::kShake>;
using Shake256 = Sponge<kShakePad, 256, Kind::kShake>;
}  // namespace

extern "C" {
const KRVN_DISPATCH krvn_sha3_224_functions[] = {KRVN_DIGEST_COMMON_ENTRIES(Sha3_224), KRVN_DISPATCH_END};
const KRVN_DISPATCH krvn_sha3_256_functions[] = {KRVN_DIGEST_COMMON_ENTRIES(Sha3_256), KRVN_DISPATCH_END};
const KRVN_DISPATCH krvn_sha3_384_functions[] = {KRVN_DIGEST_COMMON_ENTRIES(Sha3_384), KRVN_DISPATCH_END};
const KRVN_DISPATCH krvn_sha3_512_functions[] = {KRVN_DIGEST_COMMON_ENTRIES(Sha3_512), KRVN_DISPATCH_END};
const KRVN_DISPATCH krvn_keccak_224_functions[] = {KRVN_DIGEST_COMMON_ENTRIES(Keccak224), KRVN_DISPATCH_END};
const KRVN_DISPATCH krvn_keccak_256_functions[] = {KRVN_DIGEST_COMMON_ENTRIES(Keccak256), KRVN_DISPATCH_END};
const KRVN_DISPATCH krvn_keccak_384_functions[] = {KRVN_DIGEST_COMMON_ENTRIES(Keccak384), KRVN_DISPATCH_END};
const KRVN_DISPATCH krvn_keccak_512_functions[] = {KRVN_DIGEST_COMMON_ENTRIES(Keccak512), KRVN_DISPATCH_END};
// KMAC takes the settable-length entries because its output length can be changed from the default
// of 32 or 64 bytes.
const KRVN_DISPATCH krvn_keccak_kmac_128_functions[] = {KRVN_XOF_ENTRIES(KeccakKmac128), KRVN_DISPATCH_END};
const KRVN_DISPATCH krvn_keccak_kmac_256_functions[] = {KRVN_XOF_ENTRIES(KeccakKmac256), KRVN_DISPATCH_END};
const KRVN_DISPATCH krvn_shake_128_functions[] = {KRVN_XOF_ENTRIES(Shake128), KRVN_DISPATCH_END};
const KRVN_DISPATCH krvn_shake_256_functions[] = {KRVN_XOF_ENTRIES(Shake256), KRVN_DISPATCH_END};
}
