// MDC-2 with DES as its block cipher (ISO/IEC 10118-2).
#include <cstring>

#include "include/internal/byte_order.h"
#include "runtime/runtime.h"
#include "include/korvane/crypto.h"
#include "include/korvane/des.h"
#include "include/korvane/mdc2.h"

namespace {

// One DES encryption of the block words under a key derived from `half`.
// The two bit forcings keep the two halves' keys apart.
void encrypt_under(unsigned char *half, unsigned char force, uint32_t *words, DES_key_schedule *ks) {
  // The mask clears bits 5 and 6 and force sets one of them, so the keys differ even when both
  // halves hold equal bytes. The change lands in the chaining value itself, which mdc2_body
  // overwrites after both encryptions.
  half[0] = static_cast<unsigned char>((half[0] & 0x9F) | force);
  DES_cblock key;
  std::memcpy(key, half, sizeof key);
  // Parity is set on the copy, so the chaining bytes keep their low bits.
  DES_set_odd_parity(&key);
  DES_set_key_unchecked(&key, ks);
  DES_encrypt1(words, ks, DES_ENCRYPT);
}

void mdc2_body(MDC2_CTX *c, const unsigned char *in, size_t len) {
  DES_key_schedule ks;
  for (size_t i = 0; i + MDC2_BLOCK <= len; i += MDC2_BLOCK) {
    uint32_t tin0 = krvn::load_le32(in + i);
    uint32_t tin1 = krvn::load_le32(in + i + 4);
    // DES_encrypt1 works in place, so each half needs its own copy, while tin0 and tin1 stay
    // intact for the XOR below.
    uint32_t d[2] = {tin0, tin1};
    uint32_t dd[2] = {tin0, tin1};
    encrypt_under(c->h, 0x40, d, &ks);
    encrypt_under(c->hh, 0x20, dd, &ks);
    krvn::store_le32(c->h, tin0 ^ d[0]);
    // The second words are crossed over: h takes its own d[0] but dd[1] from the other half, and
    // hh the reverse.
    krvn::store_le32(c->h + 4, tin1 ^ dd[1]);
    krvn::store_le32(c->hh, tin0 ^ dd[0]);
    krvn::store_le32(c->hh + 4, tin1 ^ d[1]);
  }
}

struct Mdc2Out {
  unsigned char md[MDC2_DIGEST_LENGTH];
};
KRVN_GLOBAL(static, Mdc2Out, mdc2_static_out, {});

}  // namespace

extern "C" {

int MDC2_Init(MDC2_CTX *c) {
  c->num = 0;
  c->pad_type = 1;
  std::memset(c->h, 0x52, MDC2_BLOCK);
  std::memset(c->hh, 0x25, MDC2_BLOCK);
  return 1;
}

int MDC2_Update(MDC2_CTX *c, const unsigned char *in, size_t len) {
  if (c->num != 0) {
    size_t room = MDC2_BLOCK - c->num;
    // A short input only joins the buffer, so num stays below MDC2_BLOCK between calls.
    if (len < room) {
      std::memcpy(c->data + c->num, in, len);
      c->num += static_cast<uint32_t>(len);
      return 1;
    }
    std::memcpy(c->data + c->num, in, room);
    c->num = 0;
    mdc2_body(c, c->data, MDC2_BLOCK);
    in += room;
    len -= room;
  }
  // The mask rounds down to whole blocks: with 8-byte blocks, 21 bytes give 16 hashed now and 5
  // kept in data.
  size_t whole = len & ~static_cast<size_t>(MDC2_BLOCK - 1);
  mdc2_body(c, in, whole);
  size_t rest = len - whole;
  if (rest != 0) {
    std::memcpy(c->data, in + whole, rest);
    c->num = static_cast<uint32_t>(rest);
  }
  return 1;
}

int MDC2_Final(unsigned char *md, MDC2_CTX *c) {
  uint32_t num = c->num;
  // With pad type 1 a message that ends on a block boundary gets no extra block, and an empty one
  // yields the two starting values. Type 2 adds a block even then, because its 0x80 byte must go
  // somewhere.
  if (num > 0 || c->pad_type == 2) {
    if (c->pad_type == 2) c->data[num++] = 0x80;
    std::memset(c->data + num, 0, MDC2_BLOCK - num);
    mdc2_body(c, c->data, MDC2_BLOCK);
  }
  std::memcpy(md, c->h, MDC2_BLOCK);
  std::memcpy(md + MDC2_BLOCK, c->hh, MDC2_BLOCK);
  return 1;
}

unsigned char *MDC2(const unsigned char *d, size_t n, unsigned char *md) {
  if (md == nullptr) md = KRVN_G(mdc2_static_out).md;  // one per opener: not re-entrant
  MDC2_CTX c;
  if (!MDC2_Init(&c)) return nullptr;
  MDC2_Update(&c, d, n);
  MDC2_Final(md, &c);
  KORVANE_cleanse(&c, sizeof c);
  return md;
}

}  // extern "C"
