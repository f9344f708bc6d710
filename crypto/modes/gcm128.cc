// GCM (SP 800-38D) over any 16-byte block function. Text is hashed late:
// bytes collect in Xn until a block is complete or whole blocks follow, and
// long runs are encrypted and hashed in chunks of 3072 bytes.
#include <cstring>

#include "crypto/modes/modes_local.h"
#include "include/internal/modes.h"
#include "include/korvane/crypto.h"

using krvn::modes::run_block;

namespace {

constexpr uint64_t kMaxAad = uint64_t{1} << 61;
// In blocks this is 2^32 - 2. With a 12-byte IV, counter 1 goes to EK0, so the text uses counters
// 2 to 2^32 - 1 and no counter block repeats.
constexpr uint64_t kMaxText = (uint64_t{1} << 36) - 32;
// A multiple of 16 (192 blocks), so a full chunk ends on a block boundary and can be passed
// straight to ghash.
constexpr size_t kChunk = 3072;

void gmult(GCM128_CONTEXT *ctx) { krvn_call(ctx->gmult, ctx->Xi, static_cast<const KRVN_GCM_U128 *>(ctx->Htable)); }

void ghash(GCM128_CONTEXT *ctx, const unsigned char *in, size_t len) {
  krvn_call(ctx->ghash, ctx->Xi, static_cast<const KRVN_GCM_U128 *>(ctx->Htable), in, len);
}

void set_counter(GCM128_CONTEXT *ctx, uint32_t ctr) { krvn::store_be32(ctx->Yi + 12, ctr); }

// Keystream for the current counter block, then the counter moves on (in
// its last 32 bits only, as inc32 requires).
void next_keystream(GCM128_CONTEXT *ctx, const krvn::modes::BlockFn &block, uint32_t &ctr) {
  block(ctx->Yi, ctx->EKi, ctx->key);
  set_counter(ctx, ++ctr);
}

// The common start of every text call: the length limit, a pending partial
// AAD block, and the rest of a keystream block begun by an earlier call.
// Returns -1 (limit), 1 (the call is done) or 0 (go on with *len bytes).
int text_start(GCM128_CONTEXT *ctx, const unsigned char **in, unsigned char **out, size_t *len, bool enc) {
  const uint64_t total = ctx->len[1] + *len;
  // The second test catches a sum that wrapped past 2^64. A refused call has changed nothing in
  // the context.
  if (total > kMaxText || total < *len) return -1;
  ctx->len[1] = total;
  if (ctx->ares != 0) {
    if (*len == 0) {
      // The partial AAD block is already XORed into Xi, its missing bytes counting as zeros, so
      // only the multiplication is owed.
      gmult(ctx);
      ctx->ares = 0;
      return 1;
    }
    // Instead of being multiplied now, the AAD block moves to the front of Xn and Xi restarts at
    // zero. Hashing Xn later gives (0 ^ Xn) * H, the same product, in one ghash call with the text
    // that follows from Xn[16].
    std::memcpy(ctx->Xn, ctx->Xi, 16);
    std::memset(ctx->Xi, 0, 16);
    ctx->mres = 16;
    ctx->ares = 0;
  }
  // mres modulo 16 is both the offset in the current Xn block and the number of EKi bytes already
  // used. A waiting AAD block adds 16 without disturbing this: mres 21 means one AAD block and 5
  // text bytes, so EKi[5] is next.
  unsigned int n = ctx->mres % 16;
  if (n != 0) {
    unsigned int mres = ctx->mres;
    while (n != 0 && *len != 0) {
      const unsigned char c = **in;
      const unsigned char p = static_cast<unsigned char>(c ^ ctx->EKi[n]);
      **out = p;
      ctx->Xn[mres++] = enc ? p : c;
      ++*in;
      ++*out;
      --*len;
      n = (n + 1) % 16;
    }
    if (n != 0) {
      ctx->mres = mres;
      return 1;
    }
    ghash(ctx, ctx->Xn, mres);
    ctx->mres = 0;
  }
  // Only an AAD block moved into Xn above can still wait here. It must be hashed before whole text
  // blocks, which crypt hashes directly from its buffers; with fewer than 16 bytes left it stays,
  // and text_tail appends to it.
  if (*len >= 16 && ctx->mres != 0) {
    ghash(ctx, ctx->Xn, ctx->mres);
    ctx->mres = 0;
  }
  return 0;
}

// Counter-mode over whole blocks with the block function.
void ctr_blocks(GCM128_CONTEXT *ctx, const krvn::modes::BlockFn &block, const unsigned char *in,
                unsigned char *out, size_t len, uint32_t &ctr) {
  for (; len >= 16; len -= 16, in += 16, out += 16) {
    next_keystream(ctx, block, ctr);
    krvn::modes::xor16(out, in, ctx->EKi);
  }
}

void ctr_stream(GCM128_CONTEXT *ctx, const unsigned char *in, unsigned char *out, size_t len, uint32_t &ctr,
                ctr128_f stream) {
  const uint32_t blocks = static_cast<uint32_t>(len / 16);
  // Yi is passed as const, so the counter is advanced here by the number of blocks before the next
  // chunk or the tail reads it.
  krvn_call(stream, in, out, blocks, ctx->key, static_cast<const unsigned char *>(ctx->Yi));
  ctr += blocks;
  set_counter(ctx, ctr);
}

// The final partial block, whose keystream stays in EKi for the next call.
void text_tail(GCM128_CONTEXT *ctx, const krvn::modes::BlockFn &block, const unsigned char *in,
               unsigned char *out, size_t len, uint32_t &ctr, bool enc) {
  if (len == 0) return;
  next_keystream(ctx, block, ctr);
  // mres is 0 here, or 16 when an AAD block waits in Xn, so the Xn index can differ from the EKi
  // index, which starts at 0.
  unsigned int mres = ctx->mres;
  for (size_t i = 0; i < len; ++i) {
    const unsigned char c = in[i];
    out[i] = static_cast<unsigned char>(c ^ ctx->EKi[i]);
    ctx->Xn[mres++] = enc ? out[i] : c;
  }
  ctx->mres = mres;
}

int crypt(GCM128_CONTEXT *ctx, const unsigned char *in, unsigned char *out, size_t len, bool enc,
          ctr128_f stream) {
  int r = text_start(ctx, &in, &out, &len, enc);
  if (r != 0) return r < 0 ? -1 : 0;
  const krvn::modes::BlockFn block(ctx->block);
  uint32_t ctr = krvn::load_be32(ctx->Yi + 12);
  while (len >= 16) {
    // A text of 5000 bytes goes as runs of 3072 and 1920 bytes and leaves 8 for text_tail.
    const size_t run = len >= kChunk ? kChunk : (len & ~size_t{15});
    // Decryption hashes the ciphertext before it may be overwritten in place.
    if (!enc) ghash(ctx, in, run);
    if (stream != nullptr)
      ctr_stream(ctx, in, out, run, ctr, stream);
    else
      ctr_blocks(ctx, block, in, out, run, ctr);
    // When encrypting, the ciphertext exists only after the run, so the hash comes second.
    if (enc) ghash(ctx, out, run);
    in += run;
    out += run;
    len -= run;
  }
  text_tail(ctx, block, in, out, len, ctr, enc);
  return 0;
}

}  // namespace

extern "C" {

// The key pointer is stored, not copied, so the key must outlive the context.
void CRYPTO_gcm128_init(GCM128_CONTEXT *ctx, const void *key, block128_f block) {
  std::memset(ctx, 0, sizeof(*ctx));
  ctx->block = block;
  ctx->key = key;
  // H is still zero from the memset and is encrypted in place, giving the hash key E(0).
  run_block(block, ctx->H, ctx->H, key);
  ctx->ginit = krvn_gcm_init_4bit;
  ctx->ghash = krvn_gcm_ghash_4bit;
  ctx->gmult = krvn_gcm_gmult_4bit;
  const uint64_t h[2] = {krvn::load_be64(ctx->H), krvn::load_be64(ctx->H + 8)};
  krvn_call(ctx->ginit, ctx->Htable, static_cast<const uint64_t *>(h));
}

GCM128_CONTEXT *CRYPTO_gcm128_new(const void *key, block128_f block) {
  GCM128_CONTEXT *ctx = static_cast<GCM128_CONTEXT *>(KRVN_malloc(sizeof(GCM128_CONTEXT)));
  if (ctx != nullptr) CRYPTO_gcm128_init(ctx, key, block);
  return ctx;
}

void CRYPTO_gcm128_release(GCM128_CONTEXT *ctx) { KRVN_clear_free(ctx, sizeof(*ctx)); }

// Starts a new message under the same key: lengths, partial counts and Xi are reset while H and
// Htable stay. It needs a context already set up by init, because other IV lengths are hashed with
// Htable.
void CRYPTO_gcm128_setiv(GCM128_CONTEXT *ctx, const unsigned char *iv, size_t len) {
  ctx->len[0] = ctx->len[1] = 0;
  ctx->ares = ctx->mres = 0;
  uint32_t ctr;
  if (len == 12) {
    std::memcpy(ctx->Yi, iv, 12);
    set_counter(ctx, 1);
    ctr = 1;
  } else {
    // Any length but 12 hashes the zero-padded IV and then a length block, with Xi borrowed as the
    // accumulator. An 8-byte IV takes two multiplications, the second after XORing in the bit
    // count 64. Only Xi + 8 is touched there because the upper half of the length block is zero.
    std::memset(ctx->Xi, 0, 16);
    const uint64_t bits = static_cast<uint64_t>(len) * 8;
    for (; len >= 16; len -= 16, iv += 16) {
      krvn::modes::xor16(ctx->Xi, ctx->Xi, iv);
      gmult(ctx);
    }
    if (len != 0) {
      krvn::modes::xor_bytes(ctx->Xi, ctx->Xi, iv, len);
      gmult(ctx);
    }
    unsigned char lenblock[8];
    krvn::store_be64(lenblock, bits);
    krvn::modes::xor_bytes(ctx->Xi + 8, ctx->Xi + 8, lenblock, 8);
    gmult(ctx);
    std::memcpy(ctx->Yi, ctx->Xi, 16);
    ctr = krvn::load_be32(ctx->Yi + 12);
  }
  std::memset(ctx->Xi, 0, 16);
  // EK0 is set aside to mask the tag in finish. The counter then moves on, so no text is encrypted
  // with the same block.
  run_block(ctx->block, ctx->Yi, ctx->EK0, ctx->key);
  set_counter(ctx, ctr + 1);
}

// AAD may come in pieces of any size. A partial block is XORed into Xi at once, and ares records
// how many bytes it has; the multiplication waits until it is full. Pieces of 20 and 12 bytes hash
// 16, leave ares at 4, then fill the block and bring ares back to 0.
int CRYPTO_gcm128_aad(GCM128_CONTEXT *ctx, const unsigned char *aad, size_t len) {
  if (ctx->len[1] != 0) return -2;
  const uint64_t total = ctx->len[0] + len;
  if (total > kMaxAad || total < len) return -1;
  ctx->len[0] = total;
  unsigned int n = ctx->ares;
  if (n != 0) {
    while (n != 0 && len != 0) {
      ctx->Xi[n] ^= *aad++;
      --len;
      n = (n + 1) % 16;
    }
    if (n != 0) {
      ctx->ares = n;
      return 0;
    }
    gmult(ctx);
  }
  const size_t whole = len & ~size_t{15};
  if (whole != 0) {
    ghash(ctx, aad, whole);
    aad += whole;
    len -= whole;
  }
  krvn::modes::xor_bytes(ctx->Xi, ctx->Xi, aad, len);
  ctx->ares = static_cast<uint32_t>(len);
  return 0;
}

int CRYPTO_gcm128_encrypt(GCM128_CONTEXT *ctx, const unsigned char *in, unsigned char *out, size_t len) {
  return crypt(ctx, in, out, len, true, nullptr);
}

int CRYPTO_gcm128_decrypt(GCM128_CONTEXT *ctx, const unsigned char *in, unsigned char *out, size_t len) {
  return crypt(ctx, in, out, len, false, nullptr);
}

int CRYPTO_gcm128_encrypt_ctr32(GCM128_CONTEXT *ctx, const unsigned char *in, unsigned char *out, size_t len,
                                ctr128_f stream) {
  return crypt(ctx, in, out, len, true, stream);
}

int CRYPTO_gcm128_decrypt_ctr32(GCM128_CONTEXT *ctx, const unsigned char *in, unsigned char *out, size_t len,
                                ctr128_f stream) {
  return crypt(ctx, in, out, len, false, stream);
}

int CRYPTO_gcm128_finish(GCM128_CONTEXT *ctx, const unsigned char *tag, size_t len) {
  unsigned int mres = ctx->mres;
  if (mres != 0) {
    const unsigned int padded = (mres + 15) & ~15u;
    // With mres 21, 11 zeros pad the data to 32, the two bit lengths go in at Xn[32], and one
    // ghash call covers all 48 bytes.
    std::memset(ctx->Xn + mres, 0, padded - mres);
    mres = padded;
    if (mres == 48) {
      ghash(ctx, ctx->Xn, 48);
      mres = 0;
    }
  } else if (ctx->ares != 0) {
    // No text bytes are pending, but a partial AAD block still owes its multiplication.
    gmult(ctx);
  }
  krvn::store_be64(ctx->Xn + mres, ctx->len[0] * 8);
  krvn::store_be64(ctx->Xn + mres + 8, ctx->len[1] * 8);
  ghash(ctx, ctx->Xn, mres + 16);
  krvn::modes::xor16(ctx->Xi, ctx->Xi, ctx->EK0);
  // Zero means the tag matches. Without a tag to compare the result is -1, but Xi holds the
  // computed tag either way. Call this once per message, since a second call would hash the
  // lengths into Xi again.
  if (tag != nullptr && len <= 16) return CRYPTO_memcmp(ctx->Xi, tag, len);
  return -1;
}

void CRYPTO_gcm128_tag(GCM128_CONTEXT *ctx, unsigned char *tag, size_t len) {
  // Called only for its effect on Xi; the -1 it returns without a tag is expected.
  CRYPTO_gcm128_finish(ctx, nullptr, 0);
  std::memcpy(tag, ctx->Xi, len <= 16 ? len : 16);
}

}  // extern "C"
