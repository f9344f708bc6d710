// SipHash (Aumasson and Bernstein) with its 128-bit output variant.
#include "include/internal/siphash.h"

#include <cstring>

#include "include/internal/byte_order.h"

namespace {

inline uint64_t load_le64(const unsigned char *p) {
  return (uint64_t{krvn::load_le32(p + 4)} << 32) | krvn::load_le32(p);
}

inline void store_le64(unsigned char *p, uint64_t v) {
  krvn::store_le32(p, static_cast<uint32_t>(v));
  krvn::store_le32(p + 4, static_cast<uint32_t>(v >> 32));
}

// A left rotation by 13 is a right rotation by 51. The counts passed here run from 13 to 32, so 64
// - n stays inside the word.
inline uint64_t rotl64(uint64_t x, unsigned n) { return krvn::rotr64(x, 64 - n); }

struct Words {
  uint64_t v0, v1, v2, v3;

  // The statement order is part of the function: v0, for example, is rotated by 32 after v1 has
  // taken in its sum and before v3 is added to it.
  void rounds(int n) {
    for (int i = 0; i < n; ++i) {
      v0 += v1;
      v1 = rotl64(v1, 13);
      v1 ^= v0;
      v0 = rotl64(v0, 32);
      v2 += v3;
      v3 = rotl64(v3, 16);
      v3 ^= v2;
      v0 += v3;
      v3 = rotl64(v3, 21);
      v3 ^= v0;
      v2 += v1;
      v1 = rotl64(v1, 17);
      v1 ^= v2;
      v2 = rotl64(v2, 32);
    }
  }
  // The word enters v3 before the rounds and v0 after them, so both xors must stay on their own
  // side of the rounds.
  void compress(uint64_t m, int c) {
    v3 ^= m;
    rounds(c);
    v0 ^= m;
  }
  uint64_t fold() const { return v0 ^ v1 ^ v2 ^ v3; }
};

Words load(const SIPHASH *ctx) { return {ctx->v0, ctx->v1, ctx->v2, ctx->v3}; }

void save(SIPHASH *ctx, const Words &w) {
  ctx->v0 = w.v0;
  ctx->v1 = w.v1;
  ctx->v2 = w.v2;
  ctx->v3 = w.v3;
}

// The 128-bit variant marks its state so that the two output sizes are
// unrelated functions of the same key.
constexpr uint64_t kWideMark = 0xee;

int adjusted(int hash_size) { return hash_size == 0 ? SIPHASH_MAX_DIGEST_SIZE : hash_size; }

}  // namespace

extern "C" {

size_t krvn_siphash_ctx_size(void) { return sizeof(SIPHASH); }

// Gives the stored value as it stands, which is 0 for a zeroed record until a size is set or init
// runs.
size_t krvn_siphash_hash_size(SIPHASH *ctx) { return static_cast<size_t>(ctx->hash_size); }

int krvn_siphash_set_hash_size(SIPHASH *ctx, size_t hash_size) {
  if (hash_size == 0) hash_size = SIPHASH_MAX_DIGEST_SIZE;
  if (hash_size != SIPHASH_MIN_DIGEST_SIZE && hash_size != SIPHASH_MAX_DIGEST_SIZE) return 0;
  int want = static_cast<int>(hash_size);
  // A stored 0 stands for the largest size, so it is made explicit before the comparison;
  // otherwise asking for that size would toggle the mark wrongly.
  ctx->hash_size = adjusted(ctx->hash_size);
  // Switching the size toggles the mark, so the size may be chosen before
  // or after the key with the same result.
  if (ctx->hash_size != want) {
    // This matches what init would have produced only while v1 is still unmixed, so the size has
    // to be settled before the first 8 input bytes are compressed.
    ctx->v1 ^= kWideMark;
    ctx->hash_size = want;
  }
  return 1;
}

// Reads 16 key bytes. hash_size is an input too: the record must already hold 0 or a chosen size.
// A round count of 0 selects the default, which leaves crounds nonzero, and krvn_siphash_final
// takes that as the sign of a keyed record.
int krvn_siphash_init(SIPHASH *ctx, const unsigned char *k, int crounds, int drounds) {
  uint64_t k0 = load_le64(k), k1 = load_le64(k + 8);
  ctx->hash_size = adjusted(ctx->hash_size);
  ctx->crounds = crounds != 0 ? crounds : SIPHASH_C_ROUNDS;
  ctx->drounds = drounds != 0 ? drounds : SIPHASH_D_ROUNDS;
  ctx->len = 0;
  ctx->total_inlen = 0;
  ctx->v0 = 0x736f6d6570736575ULL ^ k0;
  ctx->v1 = 0x646f72616e646f6dULL ^ k1;
  ctx->v2 = 0x6c7967656e657261ULL ^ k0;
  ctx->v3 = 0x7465646279746573ULL ^ k1;
  if (ctx->hash_size == SIPHASH_MAX_DIGEST_SIZE) ctx->v1 ^= kWideMark;
  return 1;
}

void krvn_siphash_update(SIPHASH *ctx, const unsigned char *in, size_t inlen) {
  ctx->total_inlen += inlen;
  Words w = load(ctx);
  if (ctx->len != 0) {
    size_t room = 8 - static_cast<size_t>(ctx->len);
    if (inlen < room) {
      if (inlen != 0) std::memcpy(ctx->leavings + ctx->len, in, inlen);
      ctx->len += static_cast<int>(inlen);
      // Nothing was compressed, so w still equals the record and needs no save.
      return;
    }
    std::memcpy(ctx->leavings + ctx->len, in, room);
    in += room;
    inlen -= room;
    w.compress(load_le64(ctx->leavings), ctx->crounds);
  }
  // With 5 bytes held and 13 arriving, 3 complete the first word, 8 are compressed here and 2 stay
  // in leavings.
  for (; inlen >= 8; in += 8, inlen -= 8) w.compress(load_le64(in), ctx->crounds);
  if (inlen != 0) std::memcpy(ctx->leavings, in, inlen);
  ctx->len = static_cast<int>(inlen);
  save(ctx, w);
}

int krvn_siphash_final(SIPHASH *ctx, unsigned char *out, size_t outlen) {
  // outlen must equal the size in force exactly; a larger buffer is refused as well.
  if (ctx->crounds == 0 || outlen == 0 || outlen != static_cast<size_t>(ctx->hash_size)) return 0;
  // The shift keeps just the low byte of the total length, so 300 bytes give 44. At most 7
  // leftover bytes fill the 56 bits below it, without overlap.
  uint64_t b = ctx->total_inlen << 56;
  for (int i = ctx->len - 1; i >= 0; --i) b |= uint64_t{ctx->leavings[i]} << (8 * i);
  // The record is left as it is: further updates extend the same message.
  Words w = load(ctx);
  w.compress(b, ctx->crounds);
  w.v2 ^= outlen == SIPHASH_MAX_DIGEST_SIZE ? kWideMark : 0xff;
  w.rounds(ctx->drounds);
  store_le64(out, w.fold());
  if (outlen == SIPHASH_MIN_DIGEST_SIZE) return 1;
  // The second 8 bytes continue from the state that gave the first, changed by this constant and
  // another set of final rounds.
  w.v1 ^= 0xdd;
  w.rounds(ctx->drounds);
  store_le64(out + 8, w.fold());
  return 1;
}

}  // extern "C"
