// SHA-1 (FIPS 180-4) and the SSL 3.0 master-secret step.
#include <cstring>

#include "include/internal/sha.h"
#include "include/internal/block_hash.h"
#include "runtime/runtime.h"

using krvn::rotl32;
namespace bh = krvn::block_hash;

namespace {

// Round functions in forms with one fewer operation than the textbook ones.
inline uint32_t ch(uint32_t b, uint32_t c, uint32_t d) { return d ^ (b & (c ^ d)); }
inline uint32_t parity(uint32_t b, uint32_t c, uint32_t d) { return b ^ c ^ d; }
// The two terms have no bit in common, so they may be added.
inline uint32_t maj(uint32_t b, uint32_t c, uint32_t d) { return (b & c) + (d & (b ^ c)); }

}  // namespace

// The schedule lives in a ring of 16 words; rounds are written out so that
// the variables rotate by name instead of by copying, and the choice of
// round function and schedule step is made at compile time.
#define SHA1_W(t) w[(t) & 15]
#define SHA1_X(t) \
  ((t) < 16 ? SHA1_W(t) : (SHA1_W(t) = rotl32(SHA1_W((t) + 13) ^ SHA1_W((t) + 8) ^ SHA1_W((t) + 2) ^ SHA1_W(t), 1)))
#define SHA1_R(a, b, c, d, e, f, k, t)              \
  do {                                              \
    e += rotl32(a, 5) + f(b, c, d) + (k) + SHA1_X(t); \
    b = rotl32(b, 30);                              \
  } while (0)
#define SHA1_R5(f, k, t)                  \
  SHA1_R(a, b, cc, d, e, f, k, (t));     \
  SHA1_R(e, a, b, cc, d, f, k, (t) + 1); \
  SHA1_R(d, e, a, b, cc, f, k, (t) + 2); \
  SHA1_R(cc, d, e, a, b, f, k, (t) + 3); \
  SHA1_R(b, cc, d, e, a, f, k, (t) + 4)
#define SHA1_R20(f, k, t) \
  SHA1_R5(f, k, (t));     \
  SHA1_R5(f, k, (t) + 5); \
  SHA1_R5(f, k, (t) + 10); \
  SHA1_R5(f, k, (t) + 15)

extern "C" void sha1_blocks_portable(SHA_CTX *c, const void *in, size_t blocks) {
  auto *p = static_cast<const unsigned char *>(in);
  uint32_t w[16];
  for (; blocks > 0; --blocks, p += 64) {
    for (int t = 0; t < 16; ++t) w[t] = krvn::load_be32(p + 4 * t);
    uint32_t a = c->h[0], b = c->h[1], cc = c->h[2], d = c->h[3], e = c->h[4];
    SHA1_R20(ch, 0x5A827999u, 0);
    SHA1_R20(parity, 0x6ED9EBA1u, 20);
    SHA1_R20(maj, 0x8F1BBCDCu, 40);
    SHA1_R20(parity, 0xCA62C1D6u, 60);
    c->h[0] += a;
    c->h[1] += b;
    c->h[2] += cc;
    c->h[3] += d;
    c->h[4] += e;
  }
}

#undef SHA1_R20
#undef SHA1_R5
#undef SHA1_R
#undef SHA1_X
#undef SHA1_W

namespace {
constexpr uint32_t kIv[5] = {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476, 0xC3D2E1F0};
}  // namespace

extern "C" {

int SHA1_Init(SHA_CTX *c) { return bh::init(c, kIv); }

int SHA1_Update(SHA_CTX *c, const void *data, size_t len) {
  return bh::update<SHA_CTX, krvn::sha::sha1_blocks>(c, data, len);
}

int SHA1_Final(unsigned char *md, SHA_CTX *c) {
  return bh::final_all_words<SHA_CTX, bh::Order::kBig, krvn::sha::sha1_blocks>(md, c);
}

void SHA1_Transform(SHA_CTX *c, const unsigned char *data) { krvn::sha::sha1_blocks(c, data, 1); }

int krvn_sha1_ctrl(SHA_CTX *c, int code, int len, void *secret) {
  constexpr int kSsl3MasterSecret = 29;
  if (code != kSsl3MasterSecret) return -2;
  if (c == nullptr || len != 48) return 0;
  unsigned char pad[40];
  unsigned char inner[SHA_DIGEST_LENGTH];
  std::memset(pad, 0x36, sizeof pad);
  SHA1_Update(c, secret, 48);
  SHA1_Update(c, pad, sizeof pad);
  SHA1_Final(inner, c);
  SHA1_Init(c);
  std::memset(pad, 0x5C, sizeof pad);
  SHA1_Update(c, secret, 48);
  SHA1_Update(c, pad, sizeof pad);
  SHA1_Update(c, inner, sizeof inner);
  KORVANE_cleanse(inner, sizeof inner);
  return 1;
}

}  // extern "C"

namespace {
struct Sha1Out {
  unsigned char md[SHA_DIGEST_LENGTH];
};
KRVN_GLOBAL(static, Sha1Out, sha1_static_out, {});
}  // namespace

extern "C" unsigned char *krvn_sha1(const unsigned char *data, size_t len, unsigned char *md) {
  if (md == nullptr) md = KRVN_G(sha1_static_out).md;  // one per opener: not re-entrant
  return bh::one_shot<SHA_CTX, SHA1_Init, SHA1_Update, SHA1_Final>(data, len, md);
}
