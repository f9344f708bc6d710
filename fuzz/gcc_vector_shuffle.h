/* clang knows GCC's vector types but not its run-time vector shuffle; the
 * fuzz build, the only one compiled by clang, puts this element-wise
 * equivalent in front of every source. */
#ifndef QUORIX_FUZZ_GCC_VECTOR_SHUFFLE_H
#define QUORIX_FUZZ_GCC_VECTOR_SHUFFLE_H

#if defined(__cplusplus) && defined(__clang__)

template <class V, class M>
inline V krvn_fuzz_shuffle(V a, M mask) {
  constexpr int n = static_cast<int>(sizeof(V) / sizeof(a[0]));
  V r = a;
  for (int i = 0; i < n; i++) r[i] = a[static_cast<int>(mask[i]) & (n - 1)];
  return r;
}

template <class V, class M>
inline V krvn_fuzz_shuffle(V a, V b, M mask) {
  constexpr int n = static_cast<int>(sizeof(V) / sizeof(a[0]));
  V r = a;
  for (int i = 0; i < n; i++) {
    const int k = static_cast<int>(mask[i]) & (2 * n - 1);
    r[i] = k < n ? a[k] : b[k - n];
  }
  return r;
}

#define __builtin_shuffle krvn_fuzz_shuffle

#endif

#endif
