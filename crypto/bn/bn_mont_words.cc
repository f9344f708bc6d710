// The straight-line Montgomery forms of bn_mont_words.h laid out once per
// count, and the entry that picks one for a modulus of words.
#include "include/internal/bn_mont_words.h"

#include "include/korvane/crypto.h"

namespace krvn::bn::mont_words {

template <int N>
void mont_mul(uint32_t *r, const uint32_t *a, const uint32_t *b, const uint32_t *p, uint32_t n0, uint32_t *s) {
  // The scratch s belongs to the caller and is not cleansed here, unlike the local one in
  // mont_any.
  mul<N>(r, a, b, p, n0, s);
}
template <int N>
void mont_sqr(uint32_t *r, const uint32_t *a, const uint32_t *p, uint32_t n0, uint32_t *s) {
  sqr<N>(r, a, p, n0, s);
}
#define KRVN_MONT_WORDS_AT(N)                                                                                \
  template void mont_mul<N>(uint32_t *, const uint32_t *, const uint32_t *, const uint32_t *, uint32_t, uint32_t *); \
  template void mont_sqr<N>(uint32_t *, const uint32_t *, const uint32_t *, uint32_t, uint32_t *);
// The template bodies live in this file, so other files can link only to the counts instantiated
// through this list.
KRVN_MONT_WORDS_COUNTS(KRVN_MONT_WORDS_AT)
#undef KRVN_MONT_WORDS_AT

template <class P>
void sparse_mul(uint32_t *r, const uint32_t *a, const uint32_t *b, uint32_t *s) {
  // The modulus is the type P, so neither its words nor n0 is passed at run time.
  mul_sparse<P>(r, a, b, s);
}
template <class P>
void sparse_sqr(uint32_t *r, const uint32_t *a, uint32_t *s) {
  sqr_sparse<P>(r, a, s);
}
template void sparse_mul<P256>(uint32_t *, const uint32_t *, const uint32_t *, uint32_t *);
template void sparse_sqr<P256>(uint32_t *, const uint32_t *, uint32_t *);
template void sparse_mul<P384>(uint32_t *, const uint32_t *, const uint32_t *, uint32_t *);
template void sparse_sqr<P384>(uint32_t *, const uint32_t *, uint32_t *);

// Returns false for a count that at_served does not take; bn_mul_mont then reports 0 and
// bn_mul_mont_fixed_top falls back to multiplying and reducing separately.
bool mont_any(uint32_t *r, const uint32_t *a, const uint32_t *b, const uint32_t *p, uint32_t n0, int n) {
  uint32_t s[kMaxScratch];
  const Reduction red = reduction_of(p, n);
  const bool done =
      at_served(n, [&](auto count) { mont_at<decltype(count)::value>(r, a, b, p, n0, red, s); });
  // Clears the first 3 * n words rather than the whole array: 24 words, or 96 bytes, for n = 8.
  if (done) KORVANE_cleanse(s, sizeof(uint32_t) * static_cast<size_t>(3 * n));
  return done;
}

}  // namespace krvn::bn::mont_words
