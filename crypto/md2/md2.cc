// MD2 (RFC 1319): 16-byte blocks and a running checksum hashed last.
#include <cstring>

#include "include/internal/block_hash.h"
#include "runtime/runtime.h"
#include "include/korvane/crypto.h"
#include "include/korvane/md2.h"

// Computes MD2 digests, either incrementally or in one call. Update collects input in the context
// until 16 bytes are there and passes whole blocks to md2_block, which advances both the checksum
// and the state. Final pads the held bytes, feeds the checksum through as one more block, copies
// out the state and wipes the context. Init has to come before the first Update.
extern "C" void md2_block(MD2_CTX *c, const unsigned char *block);

namespace {

// The permutation of RFC 1319 built from the digits of pi.
constexpr unsigned char kS[256] = {
    41,  46,  67,  201, 162, 216, 124, 1,   61,  54,  84,  161, 236, 240, 6,   19,  98,  167, 5,   243, 192,
    199, 115, 140, 152, 147, 43,  217, 188, 76,  130, 202, 30,  155, 87,  60,  253, 212, 224, 22,  103, 66,
    111, 24,  138, 23,  229, 18,  190, 78,  196, 214, 218, 158, 222, 73,  160, 251, 245, 142, 187, 47,  238,
    122, 169, 104, 121, 145, 21,  178, 7,   63,  148, 194, 16,  137, 11,  34,  95,  33,  128, 127, 93,  154,
    90,  144, 50,  39,  53,  62,  204, 231, 191, 247, 151, 3,   255, 25,  48,  179, 72,  165, 181, 209, 215,
    94,  146, 42,  172, 86,  170, 198, 79,  184, 56,  210, 150, 164, 125, 182, 118, 252, 107, 226, 156, 116,
    4,   241, 69,  157, 112, 89,  100, 113, 135, 32,  134, 91,  207, 101, 230, 45,  168, 2,   27,  96,  37,
    173, 174, 176, 185, 246, 28,  70,  97,  105, 52,  64,  126, 15,  85,  71,  163, 35,  221, 81,  175, 58,
    195, 92,  249, 206, 186, 197, 234, 38,  44,  83,  13,  110, 133, 40,  132, 9,   211, 223, 205, 244, 65,
    129, 77,  82,  106, 220, 55,  200, 108, 193, 171, 250, 36,  225, 123, 8,   12,  189, 177, 74,  120, 136,
    149, 139, 227, 99,  232, 109, 233, 203, 213, 254, 59,  0,   29,  57,  242, 239, 183, 14,  102, 88,  208,
    228, 166, 119, 114, 248, 235, 117, 75,  10,  49,  68,  80,  180, 143, 237, 31,  26,  219, 153, 141, 51,
    159, 17,  131, 20,
};

struct Md2Out {
  unsigned char md[MD2_DIGEST_LENGTH];
};
// Receives the digest when MD2 gets a null `md`; the next such call overwrites it.
KRVN_GLOBAL(static, Md2Out, md2_static_out, {});

}  // namespace

extern "C" {

void md2_block(MD2_CTX *c, const unsigned char *block) {
  // Starting from the last checksum byte chains this block's checksum to that of the block before.
  unsigned char l = c->cksm[15];
  for (int i = 0; i < 16; ++i) l = c->cksm[i] ^= kS[block[i] ^ l];
  unsigned char x[48];
  for (int i = 0; i < 16; ++i) {
    x[i] = c->state[i];
    x[16 + i] = block[i];
    x[32 + i] = c->state[i] ^ block[i];
  }
  // `t` runs on through all 48 bytes and from round to round, so the passes must stay in order.
  // The mask keeps it a valid index into kS: 250 + 17 = 267 becomes 11.
  unsigned t = 0;
  for (unsigned r = 0; r < 18; ++r) {
    for (unsigned char &b : x) t = b ^= kS[t];
    t = (t + r) & 0xff;
  }
  std::memcpy(c->state, x, 16);
  KORVANE_cleanse(x, sizeof x);
}

const char *MD2_options(void) { return "md2(char)"; }

int MD2_Init(MD2_CTX *c) {
  std::memset(c, 0, sizeof *c);
  return 1;
}

int MD2_Update(MD2_CTX *c, const unsigned char *data, size_t len) {
  // Lets an empty update carry a null pointer, which must not reach memcpy.
  if (len == 0) return 1;
  if (c->num != 0) {
    // With 10 bytes held, 5 more are only stored, while 6 more complete the block and run it at
    // once.
    if (c->num + len < MD2_BLOCK) {
      std::memcpy(c->data + c->num, data, len);
      c->num += static_cast<uint32_t>(len);
      return 1;
    }
    size_t fill = MD2_BLOCK - c->num;
    std::memcpy(c->data + c->num, data, fill);
    md2_block(c, c->data);
    c->num = 0;
    data += fill;
    len -= fill;
  }
  for (; len >= MD2_BLOCK; data += MD2_BLOCK, len -= MD2_BLOCK) md2_block(c, data);
  // Fewer than 16 bytes are left here, so `num` stays below 16 between calls and Final has room
  // for at least one padding byte.
  std::memcpy(c->data, data, len);
  c->num = static_cast<uint32_t>(len);
  return 1;
}

int MD2_Final(unsigned char *md, MD2_CTX *c) {
  // The pad byte is also the pad count, from 1 to 16: 13 held bytes get three bytes of 3, and none
  // held gives a full block of 16s.
  unsigned char v = static_cast<unsigned char>(MD2_BLOCK - c->num);
  std::memset(c->data + c->num, v, v);
  md2_block(c, c->data);
  // md2_block rewrites `cksm` while it reads its block, so the checksum has to be passed as a
  // copy.
  std::memcpy(c->data, c->cksm, MD2_BLOCK);
  md2_block(c, c->data);
  std::memcpy(md, c->state, MD2_DIGEST_LENGTH);
  KORVANE_cleanse(c, sizeof *c);
  return 1;
}

unsigned char *MD2(const unsigned char *d, size_t n, unsigned char *md) {
  if (md == nullptr) md = KRVN_G(md2_static_out).md;  // one per opener: not re-entrant
  return krvn::block_hash::one_shot<MD2_CTX, MD2_Init, MD2_Update, MD2_Final>(d, n, md);
}

}  // extern "C"
