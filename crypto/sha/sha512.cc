// SHA-384, SHA-512, SHA-512/224 and SHA-512/256 (FIPS 180-4): the 128-byte
// block variant with a 128-bit bit count.
#include <cstring>

#include "crypto/sha/sha2_compress.h"
#include "include/internal/sha.h"
#include "include/internal/byte_order.h"

using krvn::rotr64;

namespace {

// One constant for each of the 80 rounds, in round order.
constexpr uint64_t kK[80] = {
    0x428a2f98d728ae22, 0x7137449123ef65cd, 0xb5c0fbcfec4d3b2f, 0xe9b5dba58189dbbc, 0x3956c25bf348b538,
    0x59f111f1b605d019, 0x923f82a4af194f9b, 0xab1c5ed5da6d8118, 0xd807aa98a3030242, 0x12835b0145706fbe,
    0x243185be4ee4b28c, 0x550c7dc3d5ffb4e2, 0x72be5d74f27b896f, 0x80deb1fe3b1696b1, 0x9bdc06a725c71235,
    0xc19bf174cf692694, 0xe49b69c19ef14ad2, 0xefbe4786384f25e3, 0x0fc19dc68b8cd5b5, 0x240ca1cc77ac9c65,
    0x2de92c6f592b0275, 0x4a7484aa6ea6e483, 0x5cb0a9dcbd41fbd4, 0x76f988da831153b5, 0x983e5152ee66dfab,
    0xa831c66d2db43210, 0xb00327c898fb213f, 0xbf597fc7beef0ee4, 0xc6e00bf33da88fc2, 0xd5a79147930aa725,
    0x06ca6351e003826f, 0x142929670a0e6e70, 0x27b70a8546d22ffc, 0x2e1b21385c26c926, 0x4d2c6dfc5ac42aed,
    0x53380d139d95b3df, 0x650a73548baf63de, 0x766a0abb3c77b2a8, 0x81c2c92e47edaee6, 0x92722c851482353b,
    0xa2bfe8a14cf10364, 0xa81a664bbc423001, 0xc24b8b70d0f89791, 0xc76c51a30654be30, 0xd192e819d6ef5218,
    0xd69906245565a910, 0xf40e35855771202a, 0x106aa07032bbd1b8, 0x19a4c116b8d2d0c8, 0x1e376c085141ab53,
    0x2748774cdf8eeb99, 0x34b0bcb5e19b48a8, 0x391c0cb3c5c95a63, 0x4ed8aa4ae3418acb, 0x5b9cca4f7763e373,
    0x682e6ff3d6b2b8a3, 0x748f82ee5defb2fc, 0x78a5636f43172f60, 0x84c87814a1f0ab72, 0x8cc702081a6439ec,
    0x90befffa23631e28, 0xa4506cebde82bde9, 0xbef9a3f7b2c67915, 0xc67178f2e372532b, 0xca273eceea26619c,
    0xd186b8c721c0c207, 0xeada7dd6cde0eb1e, 0xf57d4f7fee6ed178, 0x06f067aa72176fba, 0x0a637dc5a2c898a6,
    0x113f9804bef90dae, 0x1b710b35131c471b, 0x28db77f523047d84, 0x32caab7b40c72493, 0x3c9ebe0a15c9bebc,
    0x431d67c49c100d4c, 0x4cc5d4becb3e42b6, 0x597f299cfc657e2a, 0x5fcb6fab3ad6faec, 0x6c44198c4a475817};

// The low 32 bits of these words are SHA-224's initial values, and the high 32 bits of kInit512
// are SHA-256's.
constexpr uint64_t kInit384[8] = {0xcbbb9d5dc1059ed8, 0x629a292a367cd507, 0x9159015a3070dd17,
                                  0x152fecd8f70e5939, 0x67332667ffc00b31, 0x8eb44a8768581511,
                                  0xdb0c2e0d64f98fa7, 0x47b5481dbefa4fa4};
constexpr uint64_t kInit512[8] = {0x6a09e667f3bcc908, 0xbb67ae8584caa73b, 0x3c6ef372fe94f82b,
                                  0xa54ff53a5f1d36f1, 0x510e527fade682d1, 0x9b05688c2b3e6c1f,
                                  0x1f83d9abfb41bd6b, 0x5be0cd19137e2179};
constexpr uint64_t kInit512_224[8] = {0x8C3D37C819544DA2, 0x73E1996689DCD4D6, 0x1DFAB7AE32FF9C82,
                                      0x679DD514582F9FCF, 0x0F6D2B697BD44DA8, 0x77E36F7304C48942,
                                      0x3F9D85A86A1D36C8, 0x1112E6AD91D692A1};
constexpr uint64_t kInit512_256[8] = {0x22312194FC2BF72C, 0x9F555FA3C84C64C2, 0x2393B86B6F53B151,
                                      0x963877195940EABD, 0x96283EE2A88EFFE3, 0xBE5E1E2553863992,
                                      0x2B0199FC2C85B8AA, 0x0EB72DDC81C52CA2};

// iv must supply as many bytes as c->h holds, since the copy takes its size from the destination;
// the callers pass eight-word tables.
int init(SHA512_CTX *c, const uint64_t *iv, uint32_t md_len) {
  // The block buffer is left as it is: it is written before it is read.
  std::memcpy(c->h, iv, sizeof c->h);
  // Nh and Nl are the high and low halves of one 128-bit count of message bits, not bytes.
  c->Nl = c->Nh = 0;
  c->num = 0;
  c->md_len = md_len;
  return 1;
}

// The word size, rotation counts and constants of this compression.
struct Rounds {
  using Word = uint64_t;
  // A multiple of 16, as sha2_compress requires: one pass over the message words and four over the
  // extended schedule.
  static constexpr int kRounds = 80;
  static constexpr const Word *kK = ::kK;
  static Word load(const unsigned char *p) { return krvn::load_be64(p); }
  // Rotations of partial sums, as in SHA-256's rounds.
  static Word big_sigma0(Word x) { return rotr64(rotr64(rotr64(x, 5) ^ x, 6) ^ x, 28); }
  // Counts add up from the inside: 23 + 4 + 14 = 41, then 4 + 14 = 18, then 14.
  static Word big_sigma1(Word x) { return rotr64(rotr64(rotr64(x, 23) ^ x, 4) ^ x, 14); }
  static Word sigma0(Word x) { return rotr64(rotr64(x, 7) ^ x, 1) ^ (x >> 7); }
  static Word sigma1(Word x) { return rotr64(rotr64(x, 42) ^ x, 19) ^ (x >> 6); }
};

}  // namespace

extern "C" {

void sha512_blocks_portable(SHA512_CTX *c, const void *in, size_t blocks) {
  krvn::sha::sha2_compress<Rounds>(c->h, static_cast<const unsigned char *>(in), blocks);
}

// Update, Final and Transform all compress through this function, so the choice of implementation
// is made in one place.
void sha512_blocks(SHA512_CTX *c, const void *in, size_t blocks) {
#if defined(__powerpc__)
  sha512_blocks_ppc(c, in, blocks);
#else
  sha512_blocks_portable(c, in, blocks);
#endif
}

int SHA384_Init(SHA512_CTX *c) { return init(c, kInit384, SHA384_DIGEST_LENGTH); }
int SHA512_Init(SHA512_CTX *c) { return init(c, kInit512, SHA512_DIGEST_LENGTH); }
// Has initial values of its own, so its digest is not a shortened SHA-512 digest. The 28-byte
// length leads to the half-word case in SHA512_Final.
int krvn_sha512_224_init(SHA512_CTX *c) { return init(c, kInit512_224, SHA224_DIGEST_LENGTH); }
int krvn_sha512_256_init(SHA512_CTX *c) { return init(c, kInit512_256, SHA256_DIGEST_LENGTH); }

// Between calls num stays in 0 to 127: a block that becomes full is compressed at once, never left
// waiting in the buffer. SHA512_Final relies on this for room to add its first padding byte.
int SHA512_Update(SHA512_CTX *c, const void *data_, size_t len) {
  if (len == 0) return 1;
  auto *data = static_cast<const unsigned char *>(data_);
  // The shift turns bytes into bits and loses the top three bits of len, which are added to Nh
  // below. The sum may wrap, and a result smaller than the old Nl shows it: with Nl = 2^64 - 8 and
  // len = 2, l is 8 and Nh takes a carry. The test must therefore come before Nl is overwritten.
  uint64_t l = c->Nl + (static_cast<uint64_t>(len) << 3);
  if (l < c->Nl) ++c->Nh;
  // The cast matters where size_t has 32 bits, as a shift by 61 would be undefined there. For len
  // = 2^61 the low sum gains 0 and this adds 1.
  c->Nh += static_cast<uint64_t>(len) >> 61;
  c->Nl = l;
  if (c->num != 0) {
    size_t n = c->num;
    // Strictly less, so input that exactly fills the block goes on to be compressed. With 100
    // bytes held and len = 50, 28 bytes complete the block and 22 remain for the code below.
    if (len < 128 - n) {
      std::memcpy(c->data + n, data, len);
      c->num += static_cast<uint32_t>(len);
      return 1;
    }
    std::memcpy(c->data + n, data, 128 - n);
    // Needed when the input ends exactly at the block's end: the tail copy below is then skipped
    // and would not reset num. n still holds the old count for the two adjustments that follow.
    c->num = 0;
    sha512_blocks(c, c->data, 1);
    data += 128 - n;
    len -= 128 - n;
  }
  if (len >= 128) {
    // Whole blocks are compressed from the caller's memory without passing through the buffer. For
    // len = 300 that is 2 blocks, with 44 bytes left to keep.
    sha512_blocks(c, data, len / 128);
    // The pointer moves before len is reduced, because the step is computed from the old len.
    data += len / 128 * 128;
    len %= 128;
  }
  if (len != 0) {
    std::memcpy(c->data, data, len);
    c->num = static_cast<uint32_t>(len);
  }
  return 1;
}
int SHA384_Update(SHA512_CTX *c, const void *data, size_t len) { return SHA512_Update(c, data, len); }

// Finishing changes h and the buffer but does not reset num or the bit count, so the record needs
// a new init before it can take another message.
int SHA512_Final(unsigned char *md, SHA512_CTX *c) {
  size_t n = c->num;
  c->data[n++] = 0x80;
  // The last 16 bytes of the final block hold the bit count, so the message and the 0x80 byte may
  // take at most 112. With 111 bytes held, n is 112 and one block is enough; with 112 held, n is
  // 113, so this block is filled with zeros and compressed, and the count goes into a second one.
  if (n > 112) {
    std::memset(c->data + n, 0, 128 - n);
    sha512_blocks(c, c->data, 1);
    n = 0;
  }
  std::memset(c->data + n, 0, 112 - n);
  // High half first, both big-endian, which makes the two stores one 128-bit big-endian number.
  krvn::store_be64(c->data + 112, c->Nh);
  krvn::store_be64(c->data + 120, c->Nl);
  sha512_blocks(c, c->data, 1);
  // Checked after the last compression, so a null md still uses up the record.
  if (md == nullptr) return 0;
  switch (c->md_len) {
    case SHA224_DIGEST_LENGTH:
      for (int i = 0; i < 3; ++i) krvn::store_be64(md + 8 * i, c->h[i]);
      // 28 bytes are three and a half words: the last four come from the high half of h[3]. The
      // division by 8 in the next case would drop them.
      krvn::store_be32(md + 24, static_cast<uint32_t>(c->h[3] >> 32));
      return 1;
    case SHA256_DIGEST_LENGTH:
    case SHA384_DIGEST_LENGTH:
    case SHA512_DIGEST_LENGTH:
      for (uint32_t i = 0; i < c->md_len / 8; ++i) krvn::store_be64(md + 8 * i, c->h[i]);
      return 1;
    // A length that none of the inits sets is refused with nothing written to md.
    default:
      return 0;
  }
}
int SHA384_Final(unsigned char *md, SHA512_CTX *c) { return SHA512_Final(md, c); }

void SHA512_Transform(SHA512_CTX *c, const unsigned char *data) { sha512_blocks(c, data, 1); }

}  // extern "C"
