// The keystream position over ChaCha20_ctr32, which reads the counter block
// and never carries: runs of whole blocks go to it in one call, cut where
// the 32-bit block counter wraps, and only a trailing part-block goes
// through the keystream buffer.
#include "include/internal/chacha_stream.h"

#include <cstring>

#include "include/internal/byte_order.h"
#include "include/internal/chacha.h"

namespace {

constexpr size_t kBlock = 64;
// The core counts bytes in 32 bits: the largest whole-block run it takes.
constexpr size_t kMaxRunBlocks = (UINT32_MAX / kBlock);

// Counter word 0 moves on by n blocks; its wrap carries into word 1.
void advance(KRVN_CHACHA_STREAM *st, uint32_t n) {
  st->counter[0] += n;
  if (st->counter[0] == 0) ++st->counter[1];
}

}  // namespace

extern "C" {

void krvn_chacha_stream_set_key(KRVN_CHACHA_STREAM *st, const unsigned char key[32]) {
  for (int i = 0; i < 8; ++i) st->key_words[i] = krvn::load_le32(key + 4 * i);
  st->partial_len = 0;
}

void krvn_chacha_stream_set_iv(KRVN_CHACHA_STREAM *st, const unsigned char iv[16]) {
  for (int i = 0; i < 4; ++i) st->counter[i] = krvn::load_le32(iv + 4 * i);
  st->partial_len = 0;
}

void krvn_chacha_stream_xor(KRVN_CHACHA_STREAM *st, unsigned char *out, const unsigned char *in, size_t len) {
  unsigned int n = st->partial_len;
  if (n > 0) {
    while (len > 0 && n < kBlock) {
      *out++ = *in++ ^ st->keystream[n++];
      --len;
    }
    st->partial_len = n;
    if (len == 0) return;
    // The block is used up.
    st->partial_len = 0;
    advance(st, 1);
  }

  const size_t rem = len % kBlock;
  len -= rem;
  while (len > 0) {
    size_t blocks = len / kBlock;
    if (blocks > kMaxRunBlocks) blocks = kMaxRunBlocks;
    // Up to the wrap at most: the core would go on from 0 with the same
    // nonce words.
    const uint64_t to_wrap = (uint64_t{1} << 32) - st->counter[0];
    if (blocks > to_wrap) blocks = static_cast<size_t>(to_wrap);
    ChaCha20_ctr32(out, in, static_cast<uint32_t>(blocks * kBlock), st->key_words, st->counter);
    advance(st, static_cast<uint32_t>(blocks));
    out += blocks * kBlock;
    in += blocks * kBlock;
    len -= blocks * kBlock;
  }

  if (rem > 0) {
    std::memset(st->keystream, 0, sizeof(st->keystream));
    ChaCha20_ctr32(st->keystream, st->keystream, kBlock, st->key_words, st->counter);
    for (size_t i = 0; i < rem; ++i) out[i] = in[i] ^ st->keystream[i];
    st->partial_len = static_cast<unsigned int>(rem);
  }
}
}
