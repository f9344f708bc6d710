// The buffering and padding shared by the digests on 64-byte blocks with a
// 64-bit bit count (MD4, MD5, SHA-1, SHA-256, RIPEMD-160, SM3). An instance
// gives its record type, its byte order and its block function; the record
// has the fields Nl, Nh, data[64] and num after its state words.
#ifndef QUORIX_INTERNAL_BLOCK_HASH_H
#define QUORIX_INTERNAL_BLOCK_HASH_H

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "include/internal/byte_order.h"
#include "include/internal/cleanse.h"
#include "include/korvane/crypto.h"

namespace krvn::block_hash {

enum class Order { kBig, kLittle };

// Init: a zeroed record with the digest's initial state words.
template <class Ctx, size_t N>
int init(Ctx *c, const uint32_t (&iv)[N]) {
  static_assert(sizeof c->h == sizeof iv, "one initial value per state word");
  std::memset(c, 0, sizeof *c);
  for (size_t i = 0; i < N; ++i) c->h[i] = iv[i];
  return 1;
}

template <class Ctx, void (*Blocks)(Ctx *, const void *, size_t)>
int update(Ctx *c, const void *data_, size_t len) {
  if (len == 0) return 1;
  auto *data = static_cast<const unsigned char *>(data_);
  uint32_t l = c->Nl + static_cast<uint32_t>(len << 3);
  if (l < c->Nl) ++c->Nh;
  c->Nh += static_cast<uint32_t>(static_cast<uint64_t>(len) >> 29);
  c->Nl = l;
  uint32_t n = c->num;
  if (n != 0) {
    if (len < 64 && n + len < 64) {
      std::memcpy(c->data + n, data, len);
      c->num = n + static_cast<uint32_t>(len);
      return 1;
    }
    std::memcpy(c->data + n, data, 64 - n);
    Blocks(c, c->data, 1);
    c->num = 0;
    std::memset(c->data, 0, 64);
    data += 64 - n;
    len -= 64 - n;
  }
  if (len >= 64) {
    Blocks(c, data, len / 64);
    data += len / 64 * 64;
    len %= 64;
  }
  if (len != 0) {
    std::memcpy(c->data, data, len);
    c->num = static_cast<uint32_t>(len);
  }
  return 1;
}

// Pads and compresses the last block or blocks; the caller writes the state.
template <class Ctx, Order O, void (*Blocks)(Ctx *, const void *, size_t)>
void finish(Ctx *c) {
  size_t n = c->num;
  c->data[n++] = 0x80;
  if (n > 56) {
    std::memset(c->data + n, 0, 64 - n);
    Blocks(c, c->data, 1);
    n = 0;
  }
  std::memset(c->data + n, 0, 56 - n);
  if constexpr (O == Order::kBig) {
    store_be32(c->data + 56, c->Nh);
    store_be32(c->data + 60, c->Nl);
  } else {
    store_le32(c->data + 56, c->Nl);
    store_le32(c->data + 60, c->Nh);
  }
  Blocks(c, c->data, 1);
  c->num = 0;
  cleanse_fixed<sizeof c->data>(c->data);
}

template <Order O>
void write_words(unsigned char *out, const uint32_t *words, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    if constexpr (O == Order::kBig)
      store_be32(out + 4 * i, words[i]);
    else
      store_le32(out + 4 * i, words[i]);
  }
}

// Final for a digest that is all of its state words.
template <class Ctx, Order O, void (*Blocks)(Ctx *, const void *, size_t)>
int final_all_words(unsigned char *md, Ctx *c) {
  finish<Ctx, O, Blocks>(c);
  write_words<O>(md, c->h, sizeof c->h / sizeof c->h[0]);
  return 1;
}

// The compression of the digests of four little-endian state words (MD4,
// MD5): Rounds(x, a, b, c, d) runs over each block's sixteen words and a
// copy of the state, which is then added back on.
template <class Ctx, class Rounds>
void le4_blocks(Ctx *c, const void *in, size_t blocks, Rounds rounds) {
  auto *p = static_cast<const unsigned char *>(in);
  uint32_t x[16];
  for (; blocks > 0; --blocks, p += 64) {
    for (int i = 0; i < 16; ++i) x[i] = load_le32(p + 4 * i);
    uint32_t a = c->h[0], b = c->h[1], cc = c->h[2], d = c->h[3];
    rounds(static_cast<const uint32_t *>(x), a, b, cc, d);
    c->h[0] += a;
    c->h[1] += b;
    c->h[2] += cc;
    c->h[3] += d;
  }
  KORVANE_cleanse(x, sizeof x);
}

// The one-shot form over a digest's record on the stack; the caller picks
// the output (its own static buffer when given none).
template <class Ctx, auto Init, auto Update, auto Final>
unsigned char *one_shot(const unsigned char *data, size_t len, unsigned char *md) {
  Ctx c;
  if (Init(&c) != 1) return nullptr;
  Update(&c, data, len);
  Final(md, &c);
  KORVANE_cleanse(&c, sizeof c);
  return md;
}

}  // namespace krvn::block_hash

#endif
