// The Whirlpool record: a 64-byte buffer filled bit by bit, a 256-bit
// message length, and the padding of ISO/IEC 10118-3.
#include <cstring>

#include "crypto/whrlpool/wp_local.h"
#include "include/internal/byte_order.h"
#include "runtime/runtime.h"
#include "include/korvane/crypto.h"

namespace {

constexpr uint32_t kBlockBits = WHIRLPOOL_BBLOCK;
constexpr size_t kBlockBytes = WHIRLPOOL_BBLOCK / 8;
constexpr unsigned kCountWords = WHIRLPOOL_COUNTER / 4;
// Whole-byte input goes to the bit path in pieces whose bit count fits
// 32 bits.
constexpr size_t kChunkBytes = size_t{1} << 28;

struct OneShotOut {
  unsigned char md[WHIRLPOOL_DIGEST_LENGTH];
};

void add_to_count(WHIRLPOOL_CTX *c, size_t bits) {
  // Added as a 64-bit quantity so that a long bit string passed at once on
  // a 64-bit host is counted in full.
  uint64_t add = bits;
  for (unsigned i = 0; i < kCountWords && add != 0; ++i) {
    uint64_t sum = uint64_t{c->bitlen[i]} + (add & 0xFFFFFFFFu);
    c->bitlen[i] = static_cast<uint32_t>(sum);
    add = (add >> 32) + (sum >> 32);
  }
}

// Appends the low `k` bits of v (1 to 8) at the bit offset.
void put_bits(WHIRLPOOL_CTX *c, unsigned v, unsigned k) {
  uint32_t off = c->bitoff;
  unsigned char *buf = c->data.c;
  unsigned used = off & 7, room = 8 - used;
  // A byte the offset has not reached yet may hold bits of the last block.
  unsigned cur = used != 0 ? buf[off >> 3] : 0;
  if (k < room) {
    buf[off >> 3] = static_cast<unsigned char>(cur | (v << (room - k)));
    c->bitoff = off + k;
    return;
  }
  unsigned rest = k - room;
  buf[off >> 3] = static_cast<unsigned char>(cur | (v >> rest));
  off += room;
  if (off == kBlockBits) {
    whirlpool_blocks(c, buf, 1);
    off = 0;
  }
  if (rest != 0) {
    buf[off >> 3] = static_cast<unsigned char>(v << (8 - rest));
    off += rest;
  }
  c->bitoff = off;
}

// Whole bytes at a byte-aligned offset.
void put_bytes(WHIRLPOOL_CTX *c, const unsigned char *p, size_t n) {
  size_t have = c->bitoff / 8;
  if (have == 0 && n >= kBlockBytes) {
    size_t blocks = n / kBlockBytes;
    whirlpool_blocks(c, p, blocks);
    p += blocks * kBlockBytes;
    n -= blocks * kBlockBytes;
  }
  while (n > 0) {
    size_t take = kBlockBytes - have < n ? kBlockBytes - have : n;
    std::memcpy(c->data.c + have, p, take);
    p += take;
    n -= take;
    have += take;
    if (have == kBlockBytes) {
      whirlpool_blocks(c, c->data.c, 1);
      have = 0;
      if (n >= kBlockBytes) {
        size_t blocks = n / kBlockBytes;
        whirlpool_blocks(c, p, blocks);
        p += blocks * kBlockBytes;
        n -= blocks * kBlockBytes;
      }
    }
  }
  c->bitoff = static_cast<uint32_t>(have * 8);
}

KRVN_GLOBAL(static, OneShotOut, whirlpool_static_out, {});

}  // namespace

extern "C" {

int WHIRLPOOL_Init(WHIRLPOOL_CTX *c) {
  std::memset(c, 0, sizeof *c);
  return 1;
}

void WHIRLPOOL_BitUpdate(WHIRLPOOL_CTX *c, const void *inp, size_t bits) {
  add_to_count(c, bits);
  if (bits == 0) return;
  auto *p = static_cast<const unsigned char *>(inp);
  unsigned lead = static_cast<unsigned>(bits & 7);
  if (lead != 0) {
    put_bits(c, *p++ & ((1u << lead) - 1), lead);
    bits -= lead;
  }
  // Once the offset is byte-aligned the rest goes byte-wise.
  while (bits > 0 && (c->bitoff & 7) != 0) {
    put_bits(c, *p++, 8);
    bits -= 8;
  }
  if (bits > 0) put_bytes(c, p, bits / 8);
}

int WHIRLPOOL_Update(WHIRLPOOL_CTX *c, const void *inp, size_t bytes) {
  auto *p = static_cast<const unsigned char *>(inp);
  while (bytes >= kChunkBytes) {
    WHIRLPOOL_BitUpdate(c, p, kChunkBytes * 8);
    p += kChunkBytes;
    bytes -= kChunkBytes;
  }
  if (bytes != 0) WHIRLPOOL_BitUpdate(c, p, bytes * 8);
  return 1;
}

int WHIRLPOOL_Final(unsigned char *md, WHIRLPOOL_CTX *c) {
  unsigned char *buf = c->data.c;
  uint32_t b = c->bitoff;
  size_t k = b / 8;
  if (b % 8 != 0)
    buf[k] = static_cast<unsigned char>(buf[k] | (0x80u >> (b % 8)));
  else
    buf[k] = 0x80;
  ++k;
  if (k > kBlockBytes - WHIRLPOOL_COUNTER) {
    if (k < kBlockBytes) std::memset(buf + k, 0, kBlockBytes - k);
    whirlpool_blocks(c, buf, 1);
    k = 0;
  }
  std::memset(buf + k, 0, kBlockBytes - WHIRLPOOL_COUNTER - k);
  unsigned char *len = buf + kBlockBytes - WHIRLPOOL_COUNTER;
  for (unsigned i = 0; i < kCountWords; ++i) krvn::store_be32(len + 4 * i, c->bitlen[kCountWords - 1 - i]);
  whirlpool_blocks(c, buf, 1);
  if (md == nullptr) return 0;
  std::memcpy(md, c->H.c, WHIRLPOOL_DIGEST_LENGTH);
  KORVANE_cleanse(c, sizeof *c);
  return 1;
}

unsigned char *WHIRLPOOL(const void *inp, size_t bytes, unsigned char *md) {
  if (md == nullptr) md = KRVN_G(whirlpool_static_out).md;  // one per opener: not re-entrant
  WHIRLPOOL_CTX c;
  WHIRLPOOL_Init(&c);
  WHIRLPOOL_Update(&c, inp, bytes);
  WHIRLPOOL_Final(md, &c);
  return md;
}

}  // extern "C"
