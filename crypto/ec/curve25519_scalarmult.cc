// Scalar multiplication on edwards25519: the constant-time product with the
// base point from its table of multiples, and the variable-time double
// product that verification uses.
#include "include/internal/cleanse.h"
#include "include/internal/curve25519.h"
#include "include/korvane/crypto.h"

#include <iterator>
#include <type_traits>

namespace {

void ext_neutral(ed25519_point_ext *h) {
  fe25519_zero(&h->X);
  fe25519_one(&h->Y);
  fe25519_one(&h->Z);
  fe25519_zero(&h->T);
}

using Limb = std::remove_cvref_t<decltype(fe25519{}.v[0])>;
using ULimb = std::make_unsigned_t<Limb>;
constexpr size_t kFieldLimbs = std::size(fe25519{}.v);

// A selection's running value: the three coordinates' limbs, unsigned, in one
// run the compiler can keep in vector registers across a row.
struct PrecompLimbs {
  ULimb v[3 * kFieldLimbs];
};

void or_masked(PrecompLimbs *acc, const ed25519_point_precomp &p, ULimb mask) {
  for (size_t i = 0; i < kFieldLimbs; ++i) {
    acc->v[i] |= static_cast<ULimb>(p.yplusx.v[i]) & mask;
    acc->v[kFieldLimbs + i] |= static_cast<ULimb>(p.yminusx.v[i]) & mask;
    acc->v[2 * kFieldLimbs + i] |= static_cast<ULimb>(p.xy2d.v[i]) & mask;
  }
}

// Digit b's entry of row pos for each of the N digits, under masks: every
// entry of the row is read for each digit. At most one mask per digit is
// set, so the entries are ORed in rather than moved over a running value,
// and the neutral point enters under the mask of a zero digit.
template <int N>
void select_rows(ed25519_point_precomp t[N], int pos, const signed char b[N]) {
  ULimb bnegative[N], babs[N];
  PrecompLimbs acc[N];
  for (int n = 0; n < N; ++n) {
    const auto bu = static_cast<uint8_t>(b[n]);
    bnegative[n] = bu >> 7;
    babs[n] = static_cast<uint8_t>(bu - ((-bnegative[n] & bu) * 2));
    // The neutral point is y + x = y - x = 1, xy2d = 0.
    const ULimb zero_digit = ULimb{0} - ((babs[n] - 1) >> (8 * sizeof(ULimb) - 1));
    for (auto &x : acc[n].v) x = 0;
    acc[n].v[0] = zero_digit & 1;
    acc[n].v[kFieldLimbs] = zero_digit & 1;
  }
  for (int n = 0; n < N; ++n) {
    for (uint32_t k = 1; k <= 8; ++k) {
      const ULimb mask = ULimb{0} - (((babs[n] ^ k) - 1) >> (8 * sizeof(ULimb) - 1));
      or_masked(&acc[n], ed25519_base_table[pos][k - 1], mask);
    }
  }
  // -P is P with y + x and y - x exchanged and xy2d negated.
  for (int n = 0; n < N; ++n) {
    const ULimb neg = ULimb{0} - bnegative[n];
    for (size_t i = 0; i < kFieldLimbs; ++i) {
      const ULimb swap = neg & (acc[n].v[i] ^ acc[n].v[kFieldLimbs + i]);
      const ULimb xy2d = acc[n].v[2 * kFieldLimbs + i];
      t[n].yplusx.v[i] = static_cast<Limb>(acc[n].v[i] ^ swap);
      t[n].yminusx.v[i] = static_cast<Limb>(acc[n].v[kFieldLimbs + i] ^ swap);
      t[n].xy2d.v[i] = static_cast<Limb>(xy2d ^ (neg & (xy2d ^ (ULimb{0} - xy2d))));
    }
  }
  krvn::cleanse_object(&acc);
  KORVANE_cleanse(bnegative, sizeof bnegative);
  KORVANE_cleanse(babs, sizeof babs);
}

// a = sum e[i] 16^i with signed digits in -8 ... 8.
void signed_digits(signed char e[64], const uint8_t a[32]) {
  for (int i = 0; i < 32; ++i) {
    e[2 * i] = static_cast<signed char>(a[i] & 15);
    e[2 * i + 1] = static_cast<signed char>(a[i] >> 4);
  }
  signed char carry = 0;
  for (int i = 0; i < 63; ++i) {
    e[i] = static_cast<signed char>(e[i] + carry);
    carry = static_cast<signed char>((e[i] + 8) >> 4);
    e[i] = static_cast<signed char>(e[i] - carry * 16);
  }
  e[63] = static_cast<signed char>(e[63] + carry);
  KORVANE_cleanse(&carry, sizeof carry);
}

struct BaseProduct {
  signed char e[64];
  ed25519_point_completed r;
  ed25519_point_proj s;
};

// h[n] += the table's multiple for digit e[i] of each position in the run.
template <int N>
void add_digits(ed25519_point_ext *h[N], BaseProduct w[N], int first) {
  ed25519_point_precomp t[N];
  for (int i = first; i < 64; i += 2) {
    signed char b[N];
    for (int n = 0; n < N; ++n) b[n] = w[n].e[i];
    select_rows<N>(t, i / 2, b);
    for (int n = 0; n < N; ++n) {
      ed25519_point_add_precomp(&w[n].r, h[n], &t[n]);
      ed25519_completed_to_ext(h[n], &w[n].r);
    }
    KORVANE_cleanse(b, sizeof b);
  }
  krvn::cleanse_object(&t);
}

// The odd digits' sum is taken first and multiplied by 16, so that one
// table row serves both digits of a byte.
template <int N>
void scalarmult_base(ed25519_point_ext *h[N], const uint8_t *a[N]) {
  BaseProduct w[N];
  for (int n = 0; n < N; ++n) {
    signed_digits(w[n].e, a[n]);
    ext_neutral(h[n]);
  }
  add_digits<N>(h, w, 1);
  for (int n = 0; n < N; ++n) {
    ed25519_point_ext_double(&w[n].r, h[n]);
    for (int i = 0; i < 3; ++i) {
      ed25519_completed_to_proj(&w[n].s, &w[n].r);
      ed25519_point_double(&w[n].r, &w[n].s);
    }
    ed25519_completed_to_ext(h[n], &w[n].r);
  }
  add_digits<N>(h, w, 0);
  krvn::cleanse_object(&w);
}

}  // namespace

void ed25519_base_table_select(ed25519_point_precomp *t, int pos, signed char b) { select_rows<1>(t, pos, &b); }

void ed25519_scalarmult_base(ed25519_point_ext *h, const uint8_t a[32]) {
  ed25519_point_ext *hs[1] = {h};
  const uint8_t *as[1] = {a};
  scalarmult_base<1>(hs, as);
}

void ed25519_scalarmult_base2(ed25519_point_ext *h1, const uint8_t a1[32], ed25519_point_ext *h2,
                              const uint8_t a2[32]) {
  ed25519_point_ext *hs[2] = {h1, h2};
  const uint8_t *as[2] = {a1, a2};
  scalarmult_base<2>(hs, as);
}

void ed25519_slide(signed char r[256], const uint8_t a[32]) {
  for (int i = 0; i < 256; ++i) r[i] = static_cast<signed char>(1 & (a[i >> 3] >> (i & 7)));
  for (int i = 0; i < 256; ++i) {
    if (r[i] == 0) continue;
    for (int b = 1; b <= 6 && i + b < 256; ++b) {
      if (r[i + b] == 0) continue;
      const int shifted = r[i + b] * (1 << b);
      if (r[i] + shifted <= 15) {
        r[i] = static_cast<signed char>(r[i] + shifted);
        r[i + b] = 0;
      } else if (r[i] - shifted >= -15) {
        r[i] = static_cast<signed char>(r[i] - shifted);
        for (int k = i + b; k < 256; ++k) {
          if (r[k] == 0) {
            r[k] = 1;
            break;
          }
          r[k] = 0;
        }
      } else {
        break;
      }
    }
  }
}

void ed25519_double_scalarmult_vartime(ed25519_point_proj *r, const uint8_t a[32], const ed25519_point_ext *A,
                                       const uint8_t b[32]) {
  signed char aslide[256], bslide[256];
  ed25519_slide(aslide, a);
  ed25519_slide(bslide, b);

  ed25519_point_cached Ai[8];  // (2i + 1) A
  ed25519_point_completed t;
  ed25519_point_ext A2, u;
  ed25519_ext_to_cached(&Ai[0], A);
  ed25519_point_ext_double(&t, A);
  ed25519_completed_to_ext(&A2, &t);
  for (int i = 1; i < 8; ++i) {
    ed25519_point_add_cached(&t, &A2, &Ai[i - 1]);
    ed25519_completed_to_ext(&u, &t);
    ed25519_ext_to_cached(&Ai[i], &u);
  }

  fe25519_zero(&r->X);
  fe25519_one(&r->Y);
  fe25519_one(&r->Z);
  int i = 255;
  while (i >= 0 && aslide[i] == 0 && bslide[i] == 0) --i;
  for (; i >= 0; --i) {
    ed25519_point_double(&t, r);
    if (aslide[i] > 0) {
      ed25519_completed_to_ext(&u, &t);
      ed25519_point_add_cached(&t, &u, &Ai[aslide[i] / 2]);
    } else if (aslide[i] < 0) {
      ed25519_completed_to_ext(&u, &t);
      ed25519_point_sub_cached(&t, &u, &Ai[-aslide[i] / 2]);
    }
    if (bslide[i] > 0) {
      ed25519_completed_to_ext(&u, &t);
      ed25519_point_add_precomp(&t, &u, &ed25519_base_odd_multiples[bslide[i] / 2]);
    } else if (bslide[i] < 0) {
      ed25519_completed_to_ext(&u, &t);
      ed25519_point_sub_precomp(&t, &u, &ed25519_base_odd_multiples[-bslide[i] / 2]);
    }
    ed25519_completed_to_proj(r, &t);
  }
}
