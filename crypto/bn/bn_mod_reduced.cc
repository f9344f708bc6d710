// Sums, differences and doublings of residues already below the modulus,
// for the curve formulas' field steps, thousands of them in one scalar
// multiplication. A modulus of a curve's size works on stack words at its own
// word count: one carry chain and one masked correction in place of the
// quick forms' comparisons, copies and length tests. The result is the
// quick forms' to the word, normalised as they leave it; any other shape
// takes them.
#include <cstdint>
#include <utility>

#include "crypto/bn/bn_local.h"
#include "include/internal/bignum.h"
#include "include/internal/constant_time.h"

namespace {

namespace ct = krvn::ct;

// P-521's words, the widest curve prime.
constexpr int kMaxWords = 17;

bool fits(const BIGNUM *x, int n) { return x->neg == 0 && x->top <= n; }

// The rows at one word count, so that every loop has a fixed length and
// the compiler lays it out as one carry chain.
template <int N>
struct Rows {
  // x's words at the full count: its own when it has them, else a
  // zero-extended copy in spare.
  static const BN_ULONG *view(const BIGNUM *x, BN_ULONG *spare) {
    const int top = x->top;
    if (top == N) return x->d;
    for (int i = 0; i < N; ++i) spare[i] = i < top ? x->d[i] : 0;
    return spare;
  }
  static BN_ULONG add(BN_ULONG *r, const BN_ULONG *a, const BN_ULONG *b) {
    uint64_t c = 0;
    for (int i = 0; i < N; ++i) {
      c += static_cast<uint64_t>(a[i]) + b[i];
      r[i] = static_cast<BN_ULONG>(c);
      c >>= 32;
    }
    return static_cast<BN_ULONG>(c);
  }
  // Returns the borrow as a mask.
  static BN_ULONG sub(BN_ULONG *r, const BN_ULONG *a, const BN_ULONG *b) {
    int64_t c = 0;
    for (int i = 0; i < N; ++i) {
      c += static_cast<int64_t>(a[i]) - b[i];
      r[i] = static_cast<BN_ULONG>(c);
      c >>= 32;
    }
    return static_cast<BN_ULONG>(c);
  }
  // x = x − m unless the carry-extended x is below m.
  static void reduce(BN_ULONG *x, BN_ULONG carry, const BN_ULONG *m) {
    BN_ULONG t[N];
    // All ones exactly when carry:x < m, the value standing.
    const BN_ULONG keep = carry + sub(t, x, m);
    for (int i = 0; i < N; ++i) x[i] = ct::select<BN_ULONG>(keep, x[i], t[i]);
  }
  // r = w at its normalised length.
  static int store(BIGNUM *r, const BN_ULONG *w) {
    if (r->dmax < N && bn_expand_words(r, N) == nullptr) return 0;
    int top = 0;
    for (int i = 0; i < N; ++i) {
      r->d[i] = w[i];
      if (w[i] != 0) top = i + 1;
    }
    r->top = top;
    r->neg = 0;
    return 1;
  }

  static int mod_add(BIGNUM *r, const BIGNUM *a, const BIGNUM *b, const BIGNUM *m) {
    BN_ULONG x[N], y[N], sum[N];
    reduce(sum, add(sum, view(a, x), view(b, y)), m->d);
    return store(r, sum);
  }
  static int mod_sub(BIGNUM *r, const BIGNUM *a, const BIGNUM *b, const BIGNUM *m) {
    BN_ULONG x[N], y[N], diff[N];
    const BN_ULONG mask = sub(diff, view(a, x), view(b, y));
    for (int i = 0; i < N; ++i) y[i] = m->d[i] & mask;
    add(diff, diff, y);
    return store(r, diff);
  }
  static int mod_lshift(BIGNUM *r, const BIGNUM *a, int shift, const BIGNUM *m) {
    BN_ULONG x[N], w[N];
    const BN_ULONG *v = view(a, x);
    for (int i = 0; i < N; ++i) w[i] = v[i];
    for (int s = 0; s < shift; ++s) reduce(w, add(w, w, w), m->d);
    return store(r, w);
  }
};

struct Entry {
  int (*add)(BIGNUM *, const BIGNUM *, const BIGNUM *, const BIGNUM *);
  int (*sub)(BIGNUM *, const BIGNUM *, const BIGNUM *, const BIGNUM *);
  int (*lshift)(BIGNUM *, const BIGNUM *, int, const BIGNUM *);
};

template <int... I>
struct Table {
  static constexpr Entry rows[] = {{Rows<I + 1>::mod_add, Rows<I + 1>::mod_sub, Rows<I + 1>::mod_lshift}...};
};

template <int... I>
constexpr const Entry *table_of(std::integer_sequence<int, I...>) {
  return Table<I...>::rows;
}

// The row routines of m's word count, or none for another modulus.
const Entry *rows_for(const BIGNUM *m) {
  static constexpr const Entry *kRows = table_of(std::make_integer_sequence<int, kMaxWords>{});
  if (m->neg != 0 || m->top <= 0 || m->top > kMaxWords) return nullptr;
  return &kRows[m->top - 1];
}

}  // namespace

extern "C" {

int krvn_bn_mod_add_reduced(BIGNUM *r, const BIGNUM *a, const BIGNUM *b, const BIGNUM *m) {
  const Entry *e = rows_for(m);
  if (e == nullptr || !fits(a, m->top) || !fits(b, m->top)) return BN_mod_add_quick(r, a, b, m);
  return e->add(r, a, b, m);
}

int krvn_bn_mod_sub_reduced(BIGNUM *r, const BIGNUM *a, const BIGNUM *b, const BIGNUM *m) {
  const Entry *e = rows_for(m);
  if (r == m || e == nullptr || !fits(a, m->top) || !fits(b, m->top)) return BN_mod_sub_quick(r, a, b, m);
  return e->sub(r, a, b, m);
}

int krvn_bn_mod_lshift_reduced(BIGNUM *r, const BIGNUM *a, int shift, const BIGNUM *m) {
  const Entry *e = rows_for(m);
  if (shift < 0 || e == nullptr || !fits(a, m->top)) return BN_mod_lshift_quick(r, a, shift, m);
  return e->lshift(r, a, shift, m);
}

}  // extern "C"
