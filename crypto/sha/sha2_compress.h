// The compression shared by SHA-256 and SHA-512, which differ only in word
// size, rotation counts, round count and constants. A traits type gives
// those: Word, kRounds, kK, load (one big-endian word), big_sigma0/1 and
// sigma0/1.
#ifndef QUORIX_CRYPTO_SHA_SHA2_COMPRESS_H
#define QUORIX_CRYPTO_SHA_SHA2_COMPRESS_H

#include <cstddef>

namespace krvn::sha {

// The working variables rotate by name instead of by copying, and the
// schedule lives in a ring of 16 words: word j of a later pass of 16 is
// w[j] + sigma0(w[j+1]) + w[j+9] + sigma1(w[j+14]). Maj(a, b, c) is
// b ^ ((a ^ b) & (b ^ c)), and this round's a ^ b is the next round's
// b ^ c, so p0 and p1 take turns.
#define KRVN_SHA2_W(j) w[(j) & 15]
#define KRVN_SHA2_LOAD(j) KRVN_SHA2_W(j)
#define KRVN_SHA2_EXTEND(j) \
  (KRVN_SHA2_W(j) += T::sigma0(KRVN_SHA2_W((j) + 1)) + KRVN_SHA2_W((j) + 9) + T::sigma1(KRVN_SHA2_W((j) + 14)))
#define KRVN_SHA2_R(a, b, c, d, e, f, g, h, j, x, ab, bc)              \
  do {                                                                  \
    Word t1 = h + T::big_sigma1(e) + (g ^ (e & (f ^ g))) + k[j] + x(j); \
    ab = a ^ b;                                                         \
    d += t1;                                                            \
    h = t1 + T::big_sigma0(a) + (b ^ (ab & bc));                        \
  } while (0)
#define KRVN_SHA2_R8(j, x)                                   \
  KRVN_SHA2_R(a, b, cc, d, e, f, g, h, (j), x, p0, p1);     \
  KRVN_SHA2_R(h, a, b, cc, d, e, f, g, (j) + 1, x, p1, p0); \
  KRVN_SHA2_R(g, h, a, b, cc, d, e, f, (j) + 2, x, p0, p1); \
  KRVN_SHA2_R(f, g, h, a, b, cc, d, e, (j) + 3, x, p1, p0); \
  KRVN_SHA2_R(e, f, g, h, a, b, cc, d, (j) + 4, x, p0, p1); \
  KRVN_SHA2_R(d, e, f, g, h, a, b, cc, (j) + 5, x, p1, p0); \
  KRVN_SHA2_R(cc, d, e, f, g, h, a, b, (j) + 6, x, p0, p1); \
  KRVN_SHA2_R(b, cc, d, e, f, g, h, a, (j) + 7, x, p1, p0)
#define KRVN_SHA2_R16(x) \
  KRVN_SHA2_R8(0, x);    \
  KRVN_SHA2_R8(8, x)

template <class T>
void sha2_compress(typename T::Word *state, const unsigned char *p, size_t blocks) {
  using Word = typename T::Word;
  Word w[16];
  for (; blocks > 0; --blocks, p += 16 * sizeof(Word)) {
    for (int t = 0; t < 16; ++t) w[t] = T::load(p + sizeof(Word) * t);
    Word a = state[0], b = state[1], cc = state[2], d = state[3];
    Word e = state[4], f = state[5], g = state[6], h = state[7];
    // The first 16 rounds take the message words, the later passes extend
    // the schedule in place.
    const Word *k = T::kK;
    Word p0, p1 = b ^ cc;
    KRVN_SHA2_R16(KRVN_SHA2_LOAD);
    for (k += 16; k != T::kK + T::kRounds; k += 16) {
      KRVN_SHA2_R16(KRVN_SHA2_EXTEND);
    }
    state[0] += a;
    state[1] += b;
    state[2] += cc;
    state[3] += d;
    state[4] += e;
    state[5] += f;
    state[6] += g;
    state[7] += h;
  }
}

#undef KRVN_SHA2_R16
#undef KRVN_SHA2_R8
#undef KRVN_SHA2_R
#undef KRVN_SHA2_EXTEND
#undef KRVN_SHA2_LOAD
#undef KRVN_SHA2_W

}  // namespace krvn::sha

#endif
