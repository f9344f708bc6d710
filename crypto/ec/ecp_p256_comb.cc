// k·G on P-256 from a table of multiples of the generator, for the nonce
// point of a signature and the public point of a new key. The generator
// never changes, so its multiples are constant data: the scalar is cut
// into 64 signed digits of four bits, and each digit's point is read from
// its row by scanning all eight entries, so neither a branch nor an
// address follows the scalar. 64 additions and four doublings replace the
// ladder's 257 steps.
//
// The sums use the complete formulas of Renes, Costello and Batina for
// a = -3 (homogeneous coordinates; the mixed sum with an affine point is
// complete for every accumulator, the point at infinity included), so no
// case of the Jacobian formulas has to be caught by a test on a secret. A
// zero digit still adds some point and then keeps the old sum by a mask.
//
// The field is the ladder's stack form of the Montgomery method
// (ecp_ladder_words.h), so the table holds Montgomery residues and the
// point left behind reads as any other of the group's points.
#include <cstdint>

#include "crypto/ec/ec_local.h"
#include "crypto/ec/ecp_jacobian.h"
#include "crypto/ec/ecp_ladder_words.h"
#include "include/internal/bignum.h"
#include "include/internal/constant_time.h"
#include "include/korvane/crypto.h"

namespace {

namespace ct = krvn::ct;
using ec::words::Limb;
using Field = ec::words::Field<8>;
using V = Field::V;
constexpr int kLimbs = Field::K;

struct Affine {
  uint32_t x[8], y[8];
};

#include "crypto/ec/ecp_p256_table.inc"

void from_words(V *out, const uint32_t *w) {
  for (int i = 0; i < kLimbs; ++i) {
    Limb v = 0;
    for (int h = 0; h < ec::words::kWordsPerLimb; ++h)
      v |= static_cast<Limb>(w[i * ec::words::kWordsPerLimb + h]) << (32 * h);
    out->v[i] = v;
  }
}

// Whether a public number is the value of eight words.
bool equals(const BIGNUM *a, const uint32_t (&w)[8]) {
  if (a == nullptr || BN_is_negative(a) || bn_get_top(a) > 8) return false;
  const BN_ULONG *d = bn_get_words(a);
  for (int i = 0; i < 8; ++i)
    if ((i < bn_get_top(a) ? d[i] : 0) != w[i]) return false;
  return true;
}

// The products called, not inlined: 13 of them in a sum would otherwise
// be laid out 13 times, and a call costs little beside a product.
class Products {
 public:
  explicit Products(const Field &f) : f_(f) {}
  [[gnu::noinline]] void mul(V *r, const V *a, const V *b) const { f_.mul(r, a, b); }
  [[gnu::noinline]] void sqr(V *r, const V *a, int times = 1) const {
    for (int i = 0; i < times; ++i) f_.sqr(r, i == 0 ? a : r);
  }
  void add(V *r, const V *a, const V *b) const { f_.add(r, a, b); }
  void sub(V *r, const V *a, const V *b) const { f_.sub(r, a, b); }

 private:
  const Field &f_;
};

struct Proj {
  V X, Y, Z;
};

// Everything the scalar shapes, in one record so that one wipe clears it.
struct Work {
  uint32_t k[8], t[8];
  int32_t digit[64];
  Proj sum, next;
  V x, y, t0, t1, t2, t3, t4, inv[8];
};

// r = p + (x, y), p anything, (x, y) an affine point (algorithm 5 of the
// paper, a = -3); r is not p.
void add_affine(const Products &f, Proj *r, const Proj &p, const V &x, const V &y, const V &b,
                Work *w) {
  V &t0 = w->t0, &t1 = w->t1, &t2 = w->t2, &t3 = w->t3, &t4 = w->t4;
  V &X3 = r->X, &Y3 = r->Y, &Z3 = r->Z;
  f.mul(&t0, &p.X, &x);
  f.mul(&t1, &p.Y, &y);
  f.add(&t3, &x, &y);
  f.add(&t4, &p.X, &p.Y);
  f.mul(&t3, &t3, &t4);
  f.add(&t4, &t0, &t1);
  f.sub(&t3, &t3, &t4);
  f.mul(&t4, &y, &p.Z);
  f.add(&t4, &t4, &p.Y);
  f.mul(&Y3, &x, &p.Z);
  f.add(&Y3, &Y3, &p.X);
  f.mul(&Z3, &b, &p.Z);
  f.sub(&X3, &Y3, &Z3);
  f.add(&Z3, &X3, &X3);
  f.add(&X3, &X3, &Z3);
  f.sub(&Z3, &t1, &X3);
  f.add(&X3, &t1, &X3);
  f.mul(&Y3, &b, &Y3);
  f.add(&t1, &p.Z, &p.Z);
  f.add(&t2, &t1, &p.Z);
  f.sub(&Y3, &Y3, &t2);
  f.sub(&Y3, &Y3, &t0);
  f.add(&t1, &Y3, &Y3);
  f.add(&Y3, &t1, &Y3);
  f.add(&t1, &t0, &t0);
  f.add(&t0, &t1, &t0);
  f.sub(&t0, &t0, &t2);
  f.mul(&t1, &t4, &Y3);
  f.mul(&t2, &t0, &Y3);
  f.mul(&Y3, &X3, &Z3);
  f.add(&Y3, &Y3, &t2);
  f.mul(&X3, &t3, &X3);
  f.sub(&X3, &X3, &t1);
  f.mul(&Z3, &t4, &Z3);
  f.mul(&t1, &t3, &t0);
  f.add(&Z3, &Z3, &t1);
}

// r = 2p (algorithm 6, a = -3); r is not p.
void dbl(const Products &f, Proj *r, const Proj &p, const V &b, Work *w) {
  V &t0 = w->t0, &t1 = w->t1, &t2 = w->t2, &t3 = w->t3;
  V &X3 = r->X, &Y3 = r->Y, &Z3 = r->Z;
  f.sqr(&t0, &p.X);
  f.sqr(&t1, &p.Y);
  f.sqr(&t2, &p.Z);
  f.mul(&t3, &p.X, &p.Y);
  f.add(&t3, &t3, &t3);
  f.mul(&Z3, &p.X, &p.Z);
  f.add(&Z3, &Z3, &Z3);
  f.mul(&Y3, &b, &t2);
  f.sub(&Y3, &Y3, &Z3);
  f.add(&X3, &Y3, &Y3);
  f.add(&Y3, &X3, &Y3);
  f.sub(&X3, &t1, &Y3);
  f.add(&Y3, &t1, &Y3);
  f.mul(&Y3, &X3, &Y3);
  f.mul(&X3, &X3, &t3);
  f.add(&t3, &t2, &t2);
  f.add(&t2, &t2, &t3);
  f.mul(&Z3, &b, &Z3);
  f.sub(&Z3, &Z3, &t2);
  f.sub(&Z3, &Z3, &t0);
  f.add(&t3, &Z3, &Z3);
  f.add(&Z3, &Z3, &t3);
  f.add(&t3, &t0, &t0);
  f.add(&t0, &t3, &t0);
  f.sub(&t0, &t0, &t2);
  f.mul(&t0, &t0, &Z3);
  f.add(&Y3, &Y3, &t0);
  f.mul(&t0, &p.Y, &p.Z);
  f.add(&t0, &t0, &t0);
  f.mul(&Z3, &t0, &Z3);
  f.sub(&X3, &X3, &Z3);
  f.mul(&Z3, &t0, &t1);
  f.add(&Z3, &Z3, &Z3);
  f.add(&Z3, &Z3, &Z3);
}

// a where mask is set, else b kept, limb by limb.
void select_into(Limb mask, V *b, const V &a) {
  for (int i = 0; i < kLimbs; ++i) b->v[i] = ct::select<Limb>(mask, a.v[i], b->v[i]);
}

// sum += d · (the row's point), d in [-8, 8]: the entry |d| read by scanning
// the whole row, its y negated for a negative d, the new sum kept unless d
// is zero.
void add_digit(const Products &f, Work *w, const Affine (&row)[8], int32_t d, const V &b) {
  const uint32_t du = static_cast<uint32_t>(d);
  const uint32_t neg = ct::msb<uint32_t>(du);
  const uint32_t mag = (du ^ neg) - neg;
  uint32_t x[8] = {}, y[8] = {};
  for (uint32_t j = 0; j < 8; ++j) {
    const uint32_t m = ct::barrier(ct::eq<uint32_t>(mag, j + 1));
    for (int i = 0; i < 8; ++i) {
      x[i] |= row[j].x[i] & m;
      y[i] |= row[j].y[i] & m;
    }
  }
  from_words(&w->x, x);
  from_words(&w->y, y);
  KORVANE_cleanse(x, sizeof x);
  KORVANE_cleanse(y, sizeof y);
  const V zero{};
  f.sub(&w->t0, &zero, &w->y);
  select_into(static_cast<Limb>(0) - (neg & 1u), &w->y, w->t0);
  add_affine(f, &w->next, w->sum, w->x, w->y, b, w);
  const Limb used = static_cast<Limb>(0) - (~ct::is_zero<uint32_t>(mag) & 1u);
  select_into(used, &w->sum.X, w->next.X);
  select_into(used, &w->sum.Y, w->next.Y);
  select_into(used, &w->sum.Z, w->next.Z);
}

// out = z^(p - 2) = 1/z (0 for 0), by a chain of 255 squares and 12
// products over the prime's runs of ones: p - 2 is 32 ones, 31 zeros and a
// one, 96 zeros, 94 ones, a zero and a one.
void invert(const Products &f, V *out, const V &z, V (&t)[8]) {
  V &x2 = t[0], &x3 = t[1], &x6 = t[2], &x12 = t[3], &x15 = t[4], &x30 = t[5], &x32 = t[6];
  f.sqr(&x2, &z);
  f.mul(&x2, &x2, &z);
  f.sqr(&x3, &x2);
  f.mul(&x3, &x3, &z);
  f.sqr(&x6, &x3, 3);
  f.mul(&x6, &x6, &x3);
  f.sqr(&x12, &x6, 6);
  f.mul(&x12, &x12, &x6);
  f.sqr(&x15, &x12, 3);
  f.mul(&x15, &x15, &x3);
  f.sqr(&x30, &x15, 15);
  f.mul(&x30, &x30, &x15);
  f.sqr(&x32, &x30, 2);
  f.mul(&x32, &x32, &x2);
  V &r = t[7];
  f.sqr(&r, &x32, 32);
  f.mul(&r, &r, &z);
  f.sqr(&r, &r, 128);
  f.mul(&r, &r, &x32);
  f.sqr(&r, &r, 32);
  f.mul(&r, &r, &x32);
  f.sqr(&r, &r, 30);
  f.mul(&r, &r, &x30);
  f.sqr(&r, &r, 2);
  f.mul(out, &r, &z);
}

// r = (x, y) with Z the form's one, published as a public product is.
int store_affine(const EC_GROUP *group, EC_POINT *r, const V &x, const V &y) {
  V one;
  ec::words::load(&one, krvn_ec_GFp_mont_field_one(group));
  if (!ec::words::store(r->X, x) || !ec::words::store(r->Y, y) || !ec::words::store(r->Z, one)) return 0;
  r->Z_is_one = 1;
  krvn_ec_point_publish(r);
  return 1;
}

// The digits of k in [-8, 8), the top one in [0, 8] for k below 2^255.
void recode(Work *w) {
  for (int i = 0; i < 32; ++i) {
    const uint32_t byte = (w->k[i / 4] >> (8 * (i % 4))) & 0xffu;
    w->digit[2 * i] = static_cast<int32_t>(byte & 15u);
    w->digit[2 * i + 1] = static_cast<int32_t>(byte >> 4);
  }
  int32_t carry = 0;
  for (int i = 0; i < 63; ++i) {
    w->digit[i] += carry;
    carry = (w->digit[i] + 8) >> 4;
    w->digit[i] -= carry * 16;
  }
  w->digit[63] += carry;
}

int multiply(const EC_GROUP *group, EC_POINT *r, const BN_ULONG *scalar, Work *w) {
  const Field field(ec::words::served(group), true);
  const Products f(field);
  V b;
  from_words(&b, kP256B);

  // k or n - k, whichever is below n / 2, so that the top digit fits the
  // table; the point is negated at the end when n - k was taken.
  uint32_t borrow = 0;
  for (int i = 0; i < 8; ++i) {
    const uint64_t d = static_cast<uint64_t>(kP256Order[i]) - scalar[i] - borrow;
    w->t[i] = static_cast<uint32_t>(d);
    borrow = static_cast<uint32_t>(d >> 32) & 1u;
  }
  borrow = 0;
  for (int i = 0; i < 8; ++i) {
    const uint64_t d = static_cast<uint64_t>(w->t[i]) - scalar[i] - borrow;
    borrow = static_cast<uint32_t>(d >> 32) & 1u;
  }
  const uint32_t flip = 0u - borrow;  // n - k < k
  for (int i = 0; i < 8; ++i) w->k[i] = ct::select<uint32_t>(flip, w->t[i], scalar[i]);
  recode(w);

  // The sum starts at infinity, (0 : 1 : 0); the odd digits' terms are
  // multiplied by 16 before the even digits' join them.
  w->sum = Proj{};
  ec::words::load(&w->sum.Y, krvn_ec_GFp_mont_field_one(group));
  for (int i = 1; i < 64; i += 2) add_digit(f, w, kP256Base[i / 2], w->digit[i], b);
  for (int i = 0; i < 4; ++i) {
    dbl(f, &w->next, w->sum, b, w);
    w->sum = w->next;
  }
  for (int i = 0; i < 64; i += 2) add_digit(f, w, kP256Base[i / 2], w->digit[i], b);

  invert(f, &w->t1, w->sum.Z, w->inv);
  f.mul(&w->x, &w->sum.X, &w->t1);
  f.mul(&w->y, &w->sum.Y, &w->t1);
  const V zero{};
  f.sub(&w->t0, &zero, &w->y);
  select_into(static_cast<Limb>(0) - (flip & 1u), &w->y, w->t0);

  // Only a scalar that is a multiple of n gives infinity; that it did is
  // the one fact read from the product before it is published.
  Limb any = 0;
  for (int i = 0; i < kLimbs; ++i) any |= w->sum.Z.v[i];
  if (ct::declassify(ct::is_zero<Limb>(any)) != 0) return EC_POINT_set_to_infinity(group, r);
  return store_affine(group, r, w->x, w->y);
}


// u1·G + u2·Q for public scalars and a public point, the sum of a
// verification: one run of doublings with the digits of both scalars
// added in, G's odd multiples read straight from constant data (an entry
// of a public digit needs no scan) and Q's made here. G's window is wide
// since its multiples cost nothing; Q's is where making more multiples
// stops paying for the additions it saves. Nothing is secret, so the
// Jacobian formulas with their special cases serve.

constexpr int kQWindow = 5;          // Q, 3Q, ..., 15Q
constexpr int kGWindow = 7;          // G, 3G, ..., 63G: kP256Odd
constexpr int kDigits = 8 * 32 + 1;  // a windowed NAF of a 256-bit number
static_assert(sizeof kP256Odd / sizeof kP256Odd[0] == 1 << (kGWindow - 2));
namespace jac = ec::jacobian;

struct Point {
  V X, Y, Z;
  bool z_one;
  jac::Jac<V *> out() { return {&X, &Y, &Z, false}; }
  jac::Jac<const V *> in() const { return {&X, &Y, &Z, z_one}; }
};

// The windowed NAF of an eight-word number: each digit odd and below
// 2^(w-1) in magnitude, or zero, no two non-zero ones within w places.
// Returns the count of digits, the last one non-zero. The number is walked
// in place, not shifted: a set bit takes the w bits from it as a signed
// digit and clears them, a negative digit carrying one past them.
int public_wnaf(int8_t (&out)[kDigits], const BN_ULONG *k8, int w) {
  uint32_t k[9] = {};  // a word above the number for that carry
  for (int i = 0; i < 8; ++i) k[i] = static_cast<uint32_t>(k8[i]);
  const uint32_t mask = (1u << w) - 1;
  int len = 0;
  for (int bit = 0; bit < kDigits; ++bit) {
    const int word = bit / 32, at = bit % 32;
    if (((k[word] >> at) & 1u) == 0) {
      out[bit] = 0;
      continue;
    }
    const bool next = word + 1 < 9;
    uint64_t pair = k[word] | (next ? static_cast<uint64_t>(k[word + 1]) << 32 : 0);
    const uint32_t v = static_cast<uint32_t>(pair >> at) & mask;
    pair &= ~(static_cast<uint64_t>(mask) << at);
    k[word] = static_cast<uint32_t>(pair);
    if (next) k[word + 1] = static_cast<uint32_t>(pair >> 32);
    int32_t d = static_cast<int32_t>(v);
    if ((v >> (w - 1)) != 0) {
      d -= 1 << w;
      const int up = bit + w;
      uint32_t add = 1u << (up % 32);
      for (int j = up / 32; j < 9; ++j, add = 1) {
        k[j] += add;
        if (k[j] >= add) break;
      }
    }
    out[bit] = static_cast<int8_t>(d);
    len = bit + 1;
  }
  return len;
}

class PublicSum {
 public:
  PublicSum(const Field &f, const EC_GROUP *group) : f_(f) { ec::words::load(&a_, group->a); }
  bool at_infinity() const { return empty_; }
  const Point &point() const { return sum_; }

  void dbl() {
    if (empty_) return;
    jac::Jac<V *> o = sum_.out();
    jac::dbl_steps(f_, o, sum_.in(), static_cast<const V *>(&a_), true, t4_);
    sum_.z_one = false;
  }
  // sum += ±p; a sum equal to p doubles, one equal to -p is infinity.
  void add(const Point &p, bool negate) {
    Point q;
    const Point *b = &p;
    if (negate) {
      const V zero{};
      q = p;
      f_.sub(&q.Y, &zero, &p.Y);
      b = &q;
    }
    if (empty_) {
      sum_ = *b;
      empty_ = false;
      return;
    }
    jac::Jac<V *> o = sum_.out();
    switch (jac::add_steps(f_, o, sum_.in(), b->in(), t7_)) {
      case jac::Sum::kDouble:
        dbl();
        return;
      case jac::Sum::kInfinity:
        empty_ = true;
        return;
      default:
        sum_.z_one = false;
    }
  }
  // Q's multiples (infinity among them only for a point off the curve, or
  // at infinity: then false, and the caller takes the general sum).
  bool odd_multiples(Point (&q)[1 << (kQWindow - 2)], const Point &p) {
    Point twice;
    jac::Jac<V *> o = twice.out();
    jac::dbl_steps(f_, o, p.in(), static_cast<const V *>(&a_), true, t4_);
    twice.z_one = false;
    if (f_.is_zero(&twice.Z)) return false;
    q[0] = p;
    for (int j = 1; j < (1 << (kQWindow - 2)); ++j) {
      jac::Jac<V *> oj = q[j].out();
      if (jac::add_steps(f_, oj, q[j - 1].in(), twice.in(), t7_) != jac::Sum::kDone) return false;
      q[j].z_one = false;
    }
    return true;
  }

 private:
  const Field &f_;
  V a_, t_[7];
  V *const t4_[4] = {&t_[0], &t_[1], &t_[2], &t_[3]};
  V *const t7_[7] = {&t_[0], &t_[1], &t_[2], &t_[3], &t_[4], &t_[5], &t_[6]};
  Point sum_{};
  bool empty_ = true;
};

int public_sum(const EC_GROUP *group, EC_POINT *r, const BN_ULONG *u1, const EC_POINT *q,
               const BN_ULONG *u2) {
  const Field field(ec::words::served(group), true);
  PublicSum sum(field, group);
  Point p;
  ec::words::load(&p.X, q->X);
  ec::words::load(&p.Y, q->Y);
  ec::words::load(&p.Z, q->Z);
  p.z_one = q->Z_is_one != 0;
  Point qm[1 << (kQWindow - 2)];
  if (!sum.odd_multiples(qm, p)) return -1;

  int8_t d1[kDigits], d2[kDigits];
  const int l1 = public_wnaf(d1, u1, kGWindow), l2 = public_wnaf(d2, u2, kQWindow);
  Point g;
  ec::words::load(&g.Z, krvn_ec_GFp_mont_field_one(group));
  g.z_one = true;
  for (int i = (l1 > l2 ? l1 : l2) - 1; i >= 0; --i) {
    sum.dbl();
    if (i < l1 && d1[i] != 0) {
      const int m = d1[i] < 0 ? -d1[i] : d1[i];
      const Affine &e = kP256Odd[m >> 1];
      from_words(&g.X, e.x);
      from_words(&g.Y, e.y);
      sum.add(g, d1[i] < 0);
    }
    if (i < l2 && d2[i] != 0) {
      const int m = d2[i] < 0 ? -d2[i] : d2[i];
      sum.add(qm[m >> 1], d2[i] < 0);
    }
  }
  if (sum.at_infinity()) return EC_POINT_set_to_infinity(group, r);

  // Affine on the way out, so that reading the coordinates costs no
  // inversion through the number objects.
  const Products f(field);
  const Point &s = sum.point();
  V inv[8], zi, zi2, x, y;
  invert(f, &zi, s.Z, inv);
  f.sqr(&zi2, &zi);
  f.mul(&x, &s.X, &zi2);
  f.mul(&zi2, &zi2, &zi);
  f.mul(&y, &s.Y, &zi2);
  return store_affine(group, r, x, y);
}

}  // namespace

extern "C" {

int krvn_ec_GFp_p256_base_serves(const EC_GROUP *group) {
  // Every fact the table stands on, each public: the method's stack field,
  // the prime, the curve's b, its generator as first set and its order.
  const EC_POINT *g = group->generator;
  return ec::words::served(group) != nullptr && group->a_is_minus3 && equals(group->field, kP256Prime) &&
         equals(group->b, kP256B) && equals(group->order, kP256Order) && group->cofactor != nullptr &&
         BN_is_one(group->cofactor) && g != nullptr && g->Z_is_one && equals(g->X, kP256Base[0][0].x) &&
         equals(g->Y, kP256Base[0][0].y);
}

int krvn_ec_GFp_p256_base_mul(const EC_GROUP *group, EC_POINT *r, const BN_ULONG *k) {
  Work w;
  const int ret = multiply(group, r, k, &w);
  KORVANE_cleanse(&w, sizeof w);
  return ret;
}

int krvn_ec_GFp_p256_sum_mul(const EC_GROUP *group, EC_POINT *r, const BN_ULONG *u1, const EC_POINT *q,
                             const BN_ULONG *u2) {
  return public_sum(group, r, u1, q, u2);
}

}  // extern "C"
