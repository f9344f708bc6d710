// The prime-field curve method in Jacobian coordinates: group and point set-up,
// addition, doubling, the curve equation and conversion to affine form. Products
// go through the method's field slots so that the Montgomery and NIST methods
// reuse every routine here unchanged.
#include "crypto/ec/ec_local.h"
#include "crypto/ec/ecp_field.h"
#include "crypto/ec/ecp_jacobian.h"
#include "crypto/ec/ecp_ladder_words.h"
#include "crypto/ec/ec_pool.h"
#include "crypto/ec/ecp_table.h"
#include "crypto/ec/ec_wnaf_sum.h"
#include "include/korvane/crypto.h"
#include "include/korvane/err.h"

using Field = ec::Field;
using ec::jacobian::add_steps;
using ec::jacobian::dbl_steps;
using ec::jacobian::Jac;
using ec::jacobian::Sum;

namespace {

// The returned view borrows the point's three numbers, so writing through it changes the point.
// The flag is only a snapshot of Z_is_one, which means whoever writes a result through the view
// has to set the point's own flag afterwards.
Jac<BIGNUM *> coordinates(EC_POINT *p) { return {p->X, p->Y, p->Z, p->Z_is_one != 0}; }
Jac<const BIGNUM *> coordinates(const EC_POINT *p) { return {p->X, p->Y, p->Z, p->Z_is_one != 0}; }

// 1 when Y² = X³ + a·X·Z⁴ + b·Z⁶, 0 when not, −1 on failure; t four
// temporaries.
template <class F, class V, class W, class C>
int on_curve_steps(const F &f, const Jac<W> &p, C a, C b, bool a_minus3, V const (&t)[4]) {
  // rh gathers the right-hand side in nested form, ((X² + a·Z⁴)·X + b·Z⁶), which needs no separate
  // X³. In plain residues mod 7 with a = b = 1, the point (2, 2) with Z = 1 gives rh = 4, then 4 +
  // 1 = 5, 5·2 = 3 and 3 + 1 = 4. Y² is also 4, so the difference is zero and the result is 1.
  V rh = t[0], u = t[1], z4 = t[2], z6 = t[3];
  if (!f.sqr(rh, p.X)) return -1;
  // The powers of Z are only worked out when Z is not known to be one. With the flag set, a and b
  // are used as they stand and Z is never read, so a wrongly set flag would test a different
  // equation.
  if (!p.z_one) {
    if (!f.sqr(u, p.Z) || !f.sqr(z4, u) || !f.mul(z6, z4, u)) return -1;
    if (a_minus3) {
      // For a = −3 the term a·Z⁴ is taken off as 2·Z⁴ + Z⁴, which replaces a multiplication by a
      // with two additions and a subtraction.
      if (!f.dbl(u, z4) || !f.add(u, u, z4) || !f.sub(rh, rh, u)) return -1;
    } else if (!f.mul(u, z4, a) || !f.add(rh, rh, u)) {
      return -1;
    }
    if (!f.mul(rh, rh, p.X) || !f.mul(u, b, z6) || !f.add(rh, rh, u)) return -1;
  } else if (!f.add(rh, rh, a) || !f.mul(rh, rh, p.X) || !f.add(rh, rh, b)) {
    return -1;
  }
  // Both sides are compared by subtracting and testing for zero, so u is reused here once its
  // earlier value has been folded into rh.
  if (!f.sqr(u, p.Y) || !f.sub(u, u, rh)) return -1;
  return f.is_zero(u) ? 1 : 0;
}

// A 256-bit prime in Montgomery form (P-256, and any other curve of eight
// words) takes the formulas on fixed-width words on the stack: no pool, no
// number objects, products straight to the word routine, P-256's with its
// own reduction. Its values are the big-number field's bit for
// bit, so a point reads the same whichever path made it.
constexpr int k256Words = 8;
using Field256 = ec::words::Field<k256Words>;
using Value256 = Field256::V;

// Decides whether a group can use the fixed-width words. The length of the field prime is tested
// first, as a cheap way out for other sizes. A null result means the caller has to take the
// number-object path or decline the work.
const BN_MONT_CTX *words256(const EC_GROUP *group) {
  if (group->field->top != k256Words) return nullptr;
  const BN_MONT_CTX *mont = ec::words::served(group);
  return mont != nullptr && Field256::kWords == mont->N.top ? mont : nullptr;
}

// The struct keeps no record of whether Z is one. That fact travels beside it as a separate z_one
// argument, and jac() and in() put the two together for the step templates.
struct Point256 {
  Value256 X, Y, Z;
  Jac<Value256 *> jac(bool z_one) { return {&X, &Y, &Z, z_one}; }
  Jac<const Value256 *> in(bool z_one) const { return {&X, &Y, &Z, z_one}; }
  void load(const EC_POINT *p) {
    ec::words::load(&X, p->X);
    ec::words::load(&Y, p->Y);
    ec::words::load(&Z, p->Z);
  }
  // The coordinates at their own length, as the number-object path leaves them.
  // Once an operation: called, so its three stores are one copy of code.
  [[gnu::noinline]] bool store(EC_POINT *p) const {
    // A store that fails part way can leave p with a mix of new and old coordinates, so p is only
    // meaningful when this returns true.
    if (!ec::words::store(p->X, X) || !ec::words::store(p->Y, Y) || !ec::words::store(p->Z, Z))
      return false;
    // A fixed-width value may have zero high words, while number objects expect none: a value
    // whose eighth word is zero must end with a top of 7, and zero with a top of 0. The
    // comparisons and zero tests on points elsewhere depend on this.
    bn_correct_top(p->X);
    bn_correct_top(p->Y);
    bn_correct_top(p->Z);
    // The flag is cleared without looking at Z. Callers that know Z is one, such as
    // WordsSum::finish and the octet decoder, set it again after the store, and doing it before
    // would be lost.
    p->Z_is_one = 0;
    return true;
  }
};

// out = 2 in and out = a + b on the words, with their temporaries; out may
// be an operand. a_coeff is the curve's a in the field's form.
bool dbl_words(const Field256 &f, Point256 &out, const Point256 &in, bool z_one, const Value256 &a_coeff,
               bool a_minus3) {
  Value256 t[4];
  // The step templates take an array of pointers, since they also run on BIGNUM pointers. This
  // array gives the stack values that shape.
  Value256 *tp[4] = {&t[0], &t[1], &t[2], &t[3]};
  Jac<Value256 *> o = out.jac(false);
  return dbl_steps(f, o, in.in(z_one), &a_coeff, a_minus3, tp);
}

Sum add_words(const Field256 &f, Point256 &out, const Point256 &a, bool a_z_one, const Point256 &b,
              bool b_z_one) {
  Value256 t[7];
  Value256 *tp[7] = {&t[0], &t[1], &t[2], &t[3], &t[4], &t[5], &t[6]};
  Jac<Value256 *> o = out.jac(false);
  return add_steps(f, o, a.in(a_z_one), b.in(b_z_one), tp);
}

// Takes a point that is already loaded, so add256 can turn to doubling without reading its operand
// again. The result is built in a local and reaches r only through the final store.
int dbl256_from(const EC_GROUP *group, const Field256 &f, const Point256 &in, bool z_one, EC_POINT *r) {
  Value256 c;
  ec::words::load(&c, group->a);
  Point256 out;
  return dbl_words(f, out, in, z_one, c, group->a_is_minus3 != 0) && out.store(r);
}

// The operand is copied into words before anything is written, so r may be the same point as a.
int dbl256(const EC_GROUP *group, const BN_MONT_CTX *mont, EC_POINT *r, const EC_POINT *a) {
  const Field256 f(mont, group->a_is_minus3 != 0);
  Point256 in;
  in.load(a);
  return dbl256_from(group, f, in, a->Z_is_one != 0, r);
}

int add256(const EC_GROUP *group, const BN_MONT_CTX *mont, EC_POINT *r, const EC_POINT *a,
             const EC_POINT *b) {
  const Field256 f(mont, group->a_is_minus3 != 0);
  Point256 pa, pb, out;
  pa.load(a);
  pb.load(b);
  // The sum goes to a separate out, so pa is still whole when the operands turn out to be the same
  // point and the doubling formula has to take over.
  switch (add_words(f, out, pa, a->Z_is_one != 0, pb, b->Z_is_one != 0)) {
    case Sum::kDouble:
      return dbl256_from(group, f, pa, a->Z_is_one != 0, r);
    case Sum::kInfinity:
      // Infinity is marked by a zero Z alone. X and Y of r keep whatever they held, and nothing
      // may read them while Z is zero.
      BN_zero(r->Z);
      r->Z_is_one = 0;
      return 1;
    default:
      return out.store(r);
  }
}

// A curve constant or a coordinate the point checks read once, called for
// the same reason.
[[gnu::noinline]] void load_value(Value256 *out, const BIGNUM *a) { ec::words::load(out, a); }

// The field with its products called, not inlined: the point checks of
// decoding run each once per key, where code size costs more than a call.
class Called256 {
 public:
  // Only a reference to the field is kept, so the field object must outlive this wrapper. The
  // members are the set of operations on_curve_steps calls on its field argument.
  explicit Called256(const Field256 &f) : f_(f) {}
  [[gnu::noinline]] bool mul(Value256 *r, const Value256 *a, const Value256 *b) const { return f_.mul(r, a, b); }
  [[gnu::noinline]] bool sqr(Value256 *r, const Value256 *a) const { return f_.sqr(r, a); }
  bool add(Value256 *r, const Value256 *a, const Value256 *b) const { return f_.add(r, a, b); }
  bool sub(Value256 *r, const Value256 *a, const Value256 *b) const { return f_.sub(r, a, b); }
  bool dbl(Value256 *r, const Value256 *a) const { return f_.dbl(r, a); }
  bool is_zero(const Value256 *a) const { return f_.is_zero(a); }

 private:
  const Field256 &f_;
};

int on_curve256(const EC_GROUP *group, const Field256 &field, const Point256 &p, bool z_one) {
  const Called256 f(field);
  Value256 a, b, t[4];
  load_value(&a, group->a);
  load_value(&b, group->b);
  Value256 *tp[4] = {&t[0], &t[1], &t[2], &t[3]};
  return on_curve_steps(f, p.in(z_one), static_cast<const Value256 *>(&a),
                        static_cast<const Value256 *>(&b), group->a_is_minus3 != 0, tp);
}

// The windowed-NAF sum held in words for the whole loop: the same steps
// as the slots would take on the result point (an empty sum or a table
// point at infinity read from Z, a sum equal to the double, the negation
// that leaves a zero Y alone), with one store at the end. The scalars are
// public, so the branches on the special cases are as in the slot form.
class WordsSum {
 public:
  // The group, the result point and the context are borrowed for the lifetime of the sum. The
  // curve's a is loaded once here because each doubling in the loop needs it.
  WordsSum(const EC_GROUP *group, const BN_MONT_CTX *mont, EC_POINT *r, BN_CTX *ctx)
      : group_(group), r_(r), ctx_(ctx), f_(mont, group->a_is_minus3 != 0) {
    ec::words::load(&a_, group->a);
  }
  bool first(const EC_POINT *p) {
    // The first point is written into the real result point by the shared helper and then read
    // back into words. From here until finish(), the running value lives in sum_ and r_ is out of
    // date.
    if (!ec::wnaf_first_point(group_, r_, p, ctx_)) return false;
    set(r_);
    return true;
  }
  bool add(const EC_POINT *b) {
    // An empty running sum simply becomes b, taking over b's Z flag as well. The addition formulas
    // do not cover a point at infinity, so both operands are tested before add_words.
    if (at_infinity()) {
      set(b);
      return true;
    }
    if (BN_is_zero(b->Z)) return true;
    Point256 pb;
    pb.load(b);
    switch (add_words(f_, sum_, sum_, z_one_, pb, b->Z_is_one != 0)) {
      case Sum::kFailed:
        return false;
      case Sum::kDouble:
        // The sum is both operand and output of add_words, so this doubling relies on add_steps
        // reporting kDouble before it has overwritten any coordinate of the output.
        return dbl();
      case Sum::kInfinity:
        // Clearing Z is enough, because at_infinity() looks at nothing else. The next add() then
        // replaces all three coordinates through set().
        sum_.Z = Value256{};
        break;
      default:
        break;
    }
    z_one_ = false;
    return true;
  }
  bool dbl() {
    // Doubling infinity leaves it as it is. In both cases the flag is dropped, since the new Z is
    // no longer known to be one.
    if (!at_infinity() && !dbl_words(f_, sum_, sum_, z_one_, a_, group_->a_is_minus3 != 0)) return false;
    z_one_ = false;
    return true;
  }
  bool invert() {
    // A zero Y is its own negative, and at infinity Y has no meaning, so neither is touched.
    // Negation leaves Z alone, so z_one_ stays valid.
    if (at_infinity() || f_.is_zero(&sum_.Y)) return true;
    const Value256 zero{};
    return f_.sub(&sum_.Y, &zero, &sum_.Y);
  }
  bool finish(bool empty, bool inverted) {
    // An empty sum may never have loaded sum_, so this has to return before anything reads it.
    if (empty) return EC_POINT_set_to_infinity(group_, r_) != 0;
    if ((inverted && !invert()) || !sum_.store(r_)) return false;
    // This must follow store(), which always clears the flag. The flag is still set when the sum
    // is a single table point with Z equal to one, with no addition or doubling after it.
    r_->Z_is_one = z_one_ ? 1 : 0;
    return true;
  }

 private:
  bool at_infinity() const { return f_.is_zero(&sum_.Z); }
  void set(const EC_POINT *p) {
    sum_.load(p);
    z_one_ = p->Z_is_one != 0;
  }
  const EC_GROUP *group_;
  EC_POINT *r_;
  BN_CTX *ctx_;
  const Field256 f_;
  Value256 a_;
  Point256 sum_;
  bool z_one_ = false;
};

}  // namespace

extern "C" {

int krvn_ec_GFp_simple_group_init(EC_GROUP *group) {
  group->field = BN_new();
  group->a = BN_new();
  group->b = BN_new();
  if (group->field == nullptr || group->a == nullptr || group->b == nullptr) {
    // Freeing a null number does nothing, so whichever allocations succeeded are released by the
    // same three calls. The pointers are then nulled so that a later finish on this group cannot
    // free them twice.
    BN_free(group->field);
    BN_free(group->a);
    BN_free(group->b);
    group->field = group->a = group->b = nullptr;
    return 0;
  }
  group->a_is_minus3 = 0;
  return 1;
}

void krvn_ec_GFp_simple_group_finish(EC_GROUP *group) {
  BN_free(group->field);
  BN_free(group->a);
  BN_free(group->b);
}

void krvn_ec_GFp_simple_group_clear_finish(EC_GROUP *group) {
  BN_clear_free(group->field);
  BN_clear_free(group->a);
  BN_clear_free(group->b);
}

int krvn_ec_GFp_simple_group_copy(EC_GROUP *dest, const EC_GROUP *src) {
  // The destination's own numbers are overwritten, so it must have been through group_init. If a
  // later copy fails, the earlier ones have already taken effect.
  if (BN_copy(dest->field, src->field) == nullptr || BN_copy(dest->a, src->a) == nullptr ||
      BN_copy(dest->b, src->b) == nullptr)
    return 0;
  dest->a_is_minus3 = src->a_is_minus3;
  return 1;
}

int krvn_ec_GFp_simple_group_set_curve(EC_GROUP *group, const BIGNUM *p, const BIGNUM *a,
                                       const BIGNUM *b, BN_CTX *ctx) {
  // More than two bits means p is at least 5, as 3 has two bits. This keeps out characteristics 2
  // and 3, where the short curve equation and its discriminant test do not hold. Primality itself
  // is not tested.
  if (BN_num_bits(p) <= 2 || !BN_is_odd(p)) {
    ERR_raise(ERR_LIB_EC, EC_R_INVALID_FIELD);
    return 0;
  }
  ec::Pool pool(group, ctx);
  BIGNUM *t = pool.get();
  if (t == nullptr) return 0;
  if (BN_copy(group->field, p) == nullptr) return 0;
  BN_set_negative(group->field, 0);
  // t keeps the plain residue of a, apart from the encoded copy that goes into the group, because
  // the test for −3 below needs the plain value.
  if (!BN_nnmod(t, a, p, pool.ctx())) return 0;
  if (group->meth->field_encode != nullptr) {
    if (!group->meth->field_encode(group, group->a, t, pool.ctx())) return 0;
  } else if (BN_copy(group->a, t) == nullptr) {
    return 0;
  }
  if (!BN_nnmod(group->b, b, p, pool.ctx())) return 0;
  if (group->meth->field_encode != nullptr &&
      !group->meth->field_encode(group, group->b, group->b, pool.ctx()))
    return 0;
  // a is −3 exactly when its plain residue plus 3 equals the prime. For p = 23 and a = −3, t is
  // 20, and 20 + 3 = 23 sets the flag. The doubling and curve-check formulas choose their shortcut
  // by this flag, so it must match the stored a.
  if (!BN_add_word(t, 3)) return 0;
  group->a_is_minus3 = BN_cmp(t, group->field) == 0;
  return 1;
}

int krvn_ec_GFp_simple_group_get_curve(const EC_GROUP *group, BIGNUM *p, BIGNUM *a, BIGNUM *b,
                                       BN_CTX *ctx) {
  // The prime is stored plain and can be copied out directly, while a and b are held in the
  // method's form and have to be decoded. Any of the three outputs may be null.
  if (p != nullptr && BN_copy(p, group->field) == nullptr) return 0;
  if (a == nullptr && b == nullptr) return 1;
  ec::Pool pool(group, ctx);
  if (!pool.ok()) return 0;
  const Field f{group, pool.ctx()};
  if (a != nullptr && !f.decode(a, group->a)) return 0;
  if (b != nullptr && !f.decode(b, group->b)) return 0;
  return 1;
}

int krvn_ec_GFp_simple_group_get_degree(const EC_GROUP *group) { return BN_num_bits(group->field); }

int krvn_ec_GFp_simple_group_check_discriminant(const EC_GROUP *group, BN_CTX *ctx) {
  ec::Pool pool(group, ctx);
  if (!pool.ok()) {
    ERR_raise(ERR_LIB_EC, ERR_R_BN_LIB);
    return 0;
  }
  BIGNUM *a = pool.get(), *b = pool.get(), *t1 = pool.get(), *t2 = pool.get(), *sum = pool.get();
  if (sum == nullptr) return 0;
  const Field f{group, pool.ctx()};
  // The arithmetic below uses the plain modular routines rather than the field slots, so both
  // constants must be decoded first.
  if (!f.decode(a, group->a) || !f.decode(b, group->b)) return 0;
  const BIGNUM *p = group->field;
  // With one constant zero the answer is known without arithmetic: the remaining term, 4a³ or
  // 27b², cannot vanish modulo a prime above 3. Only a = b = 0 is singular here.
  if (BN_is_zero(a)) return BN_is_zero(b) ? 0 : 1;
  if (BN_is_zero(b)) return 1;
  // 4a^3 + 27b^2 vanishes exactly for singular curves.
  if (!BN_mod_sqr(t1, a, p, pool.ctx()) || !BN_mod_mul(t2, t1, a, p, pool.ctx()) ||
      !BN_lshift(t1, t2, 2) || !BN_mod_sqr(t2, b, p, pool.ctx()) || !BN_mul_word(t2, 27) ||
      !BN_mod_add(sum, t1, t2, p, pool.ctx()))
    return 0;
  // Traced for p = 23, a = 20 (that is, −3) and b = 2: a³ is 19 and 4·19 = 76, b² is 4 and 4·27 =
  // 108. The sum 184 is 8·23, so the residue is zero and the curve is refused.
  return BN_is_zero(sum) ? 0 : 1;
}

// The numbers live in the point's own record, not marked as allocated, so
// freeing one releases its words and leaves the record to the point.
int krvn_ec_GFp_simple_point_init(EC_POINT *point) {
  // Each number starts as zero, and a zero Z is what marks infinity, so a freshly initialised
  // point already reads as the point at infinity.
  for (BIGNUM &c : point->coords) c = BIGNUM{};
  point->X = &point->coords[0];
  point->Y = &point->coords[1];
  point->Z = &point->coords[2];
  point->Z_is_one = 0;
  return 1;
}

void krvn_ec_GFp_simple_point_finish(EC_POINT *point) {
  BN_free(point->X);
  BN_free(point->Y);
  BN_free(point->Z);
}

void krvn_ec_GFp_simple_point_clear_finish(EC_POINT *point) {
  BN_clear_free(point->X);
  BN_clear_free(point->Y);
  BN_clear_free(point->Z);
  point->Z_is_one = 0;
}

int krvn_ec_GFp_simple_point_copy(EC_POINT *dest, const EC_POINT *src) {
  if (BN_copy(dest->X, src->X) == nullptr || BN_copy(dest->Y, src->Y) == nullptr ||
      BN_copy(dest->Z, src->Z) == nullptr)
    return 0;
  dest->curve_name = src->curve_name;
  dest->Z_is_one = src->Z_is_one;
  return 1;
}

int krvn_ec_GFp_simple_point_set_to_infinity(const EC_GROUP *, EC_POINT *point) {
  point->Z_is_one = 0;
  BN_zero(point->Z);
  return 1;
}

namespace {

// a mod the field prime. Coordinates are public and nearly always given
// reduced already, which a copy serves without the division.
bool reduce_coordinate(BIGNUM *r, const BIGNUM *a, const BIGNUM *field, BN_CTX *ctx) {
  // BN_ucmp compares magnitudes only, so the sign has to be tested as well: −1 would otherwise
  // pass as reduced, when its residue is the prime minus 1.
  if (!BN_is_negative(a) && BN_ucmp(a, field) < 0) return BN_copy(r, a) != nullptr;
  return BN_nnmod(r, a, field, ctx) != 0;
}

}  // namespace

int krvn_ec_GFp_simple_set_Jprojective_coordinates_GFp(const EC_GROUP *group, EC_POINT *point,
                                                       const BIGNUM *x, const BIGNUM *y,
                                                       const BIGNUM *z, BN_CTX *ctx) {
  ec::Pool pool(group, ctx);
  if (!pool.ok()) return 0;
  const EC_METHOD *m = group->meth;
  BN_CTX *c = pool.ctx();
  const BIGNUM *coords[2] = {x, y};
  BIGNUM *dest[2] = {point->X, point->Y};
  for (int i = 0; i < 2; ++i) {
    // A null x or y leaves that coordinate of the point as it was, and a null z below keeps both Z
    // and its flag.
    if (coords[i] == nullptr) continue;
    if (!reduce_coordinate(dest[i], coords[i], group->field, c)) return 0;
    if (m->field_encode != nullptr && !m->field_encode(group, dest[i], dest[i], c)) return 0;
  }
  if (z != nullptr) {
    if (!reduce_coordinate(point->Z, z, group->field, c)) return 0;
    // The test for one has to come before encoding, because in Montgomery form one is stored as a
    // different number. The method's ready-made one then saves a conversion.
    const int z_is_one = BN_is_one(point->Z);
    if (m->field_encode != nullptr) {
      if (z_is_one && m->field_set_to_one != nullptr) {
        if (!m->field_set_to_one(group, point->Z, c)) return 0;
      } else if (!m->field_encode(group, point->Z, point->Z, c)) {
        return 0;
      }
    }
    point->Z_is_one = z_is_one;
  }
  return 1;
}

int krvn_ec_GFp_simple_get_Jprojective_coordinates_GFp(const EC_GROUP *group,
                                                       const EC_POINT *point, BIGNUM *x,
                                                       BIGNUM *y, BIGNUM *z, BN_CTX *ctx) {
  ec::Pool pool(group, ctx);
  if (!pool.ok()) return 0;
  const Field f{group, pool.ctx()};
  if (x != nullptr && !f.decode(x, point->X)) return 0;
  if (y != nullptr && !f.decode(y, point->Y)) return 0;
  if (z != nullptr && !f.decode(z, point->Z)) return 0;
  return 1;
}

int krvn_ec_GFp_simple_point_set_affine_coordinates(const EC_GROUP *group, EC_POINT *point,
                                                    const BIGNUM *x, const BIGNUM *y,
                                                    BN_CTX *ctx) {
  if (x == nullptr || y == nullptr) {
    ERR_raise(ERR_LIB_EC, ERR_R_PASSED_NULL_PARAMETER);
    return 0;
  }
  // Passing a plain one as z makes the projective setter store the method's form of one and set
  // Z_is_one, which the shortcuts in the other routines depend on.
  return EC_POINT_set_Jprojective_coordinates_GFp(group, point, x, y, BN_value_one(), ctx);
}

int krvn_ec_GFp_simple_point_get_affine_coordinates(const EC_GROUP *group, const EC_POINT *point,
                                                    BIGNUM *x, BIGNUM *y, BN_CTX *ctx) {
  if (EC_POINT_is_at_infinity(group, point)) {
    ERR_raise(ERR_LIB_EC, EC_R_POINT_AT_INFINITY);
    return 0;
  }
  ec::Pool pool(group, ctx);
  BIGNUM *zd = pool.get(), *z1 = pool.get(), *z2 = pool.get(), *z3 = pool.get();
  if (z3 == nullptr) return 0;
  const Field f{group, pool.ctx()};
  const EC_METHOD *m = group->meth;
  const BIGNUM *z = point->Z;
  if (m->field_decode != nullptr) {
    if (!m->field_decode(group, zd, point->Z, pool.ctx())) return 0;
    z = zd;
  }
  // The decoded Z is tested rather than the flag, so a point whose Z happens to be one skips the
  // inversion even when Z_is_one is clear.
  if (BN_is_one(z)) {
    if (x != nullptr && !f.decode(x, point->X)) return 0;
    if (y != nullptr && !f.decode(y, point->Y)) return 0;
    return 1;
  }
  if (!m->field_inv(group, z1, z, pool.ctx())) {
    ERR_raise(ERR_LIB_EC, ERR_R_BN_LIB);
    return 0;
  }
  // z1 is a plain residue; with an encoding method the powers stay plain and
  // one product with the encoded coordinate yields a plain result.
  const bool encoded = m->field_encode != nullptr;
  if (encoded ? !BN_mod_sqr(z2, z1, group->field, pool.ctx()) : !f.sqr(z2, z1)) return 0;
  // With R the Montgomery factor, the stored coordinate is X·R and z2 is plain, so the field
  // product X·R·z2·R⁻¹ comes out as plain X/Z² with no separate decoding.
  if (x != nullptr && !f.mul(x, point->X, z2)) return 0;
  if (y != nullptr) {
    if (encoded ? !BN_mod_mul(z3, z2, z1, group->field, pool.ctx()) : !f.mul(z3, z2, z1)) return 0;
    if (!f.mul(y, point->Y, z3)) return 0;
  }
  return 1;
}

int krvn_ec_GFp_simple_add(const EC_GROUP *group, EC_POINT *r, const EC_POINT *a,
                           const EC_POINT *b, BN_CTX *ctx) {
  // This catches only the same object passed twice. Equal points held in different objects are
  // found by the formulas, which report kDouble. Infinity must be ruled out next, before either
  // path runs the formulas.
  if (a == b) return EC_POINT_dbl(group, r, a, ctx);
  if (EC_POINT_is_at_infinity(group, a)) return EC_POINT_copy(r, b);
  if (EC_POINT_is_at_infinity(group, b)) return EC_POINT_copy(r, a);
  if (const BN_MONT_CTX *mont = words256(group)) return add256(group, mont, r, a, b);

  ec::Pool pool(group, ctx);
  BIGNUM *t[7];
  for (BIGNUM *&v : t) v = pool.get();
  // Checking only the last temporary relies on the pool returning null for every later request
  // once one has failed.
  if (t[6] == nullptr) return 0;
  const Field f{group, pool.ctx()};
  Jac<BIGNUM *> out = coordinates(r);
  switch (add_steps(f, out, coordinates(a), coordinates(b), t)) {
    case Sum::kFailed:
      return 0;
    case Sum::kDouble:
      return EC_POINT_dbl(group, r, a, pool.ctx());
    case Sum::kInfinity:
      BN_zero(r->Z);
      break;
    case Sum::kDone:
      break;
  }
  // The flag is cleared only after the formulas have run, because r may be a or b and the views
  // took their flags from the points as they were on entry.
  r->Z_is_one = 0;
  return 1;
}

int krvn_ec_GFp_simple_dbl(const EC_GROUP *group, EC_POINT *r, const EC_POINT *a, BN_CTX *ctx) {
  if (EC_POINT_is_at_infinity(group, a)) {
    BN_zero(r->Z);
    r->Z_is_one = 0;
    return 1;
  }
  if (const BN_MONT_CTX *mont = words256(group)) return dbl256(group, mont, r, a);
  ec::Pool pool(group, ctx);
  BIGNUM *t[4];
  for (BIGNUM *&v : t) v = pool.get();
  if (t[3] == nullptr) return 0;
  const Field f{group, pool.ctx()};
  Jac<BIGNUM *> out = coordinates(r);
  if (!dbl_steps(f, out, coordinates(a), group->a, group->a_is_minus3 != 0, t)) return 0;
  r->Z_is_one = 0;
  return 1;
}

int krvn_ec_GFp_simple_invert(const EC_GROUP *group, EC_POINT *point, BN_CTX *) {
  // A zero Y has to be skipped: the prime minus 0 would store the prime itself, which is not a
  // reduced residue and would not compare equal to zero.
  if (EC_POINT_is_at_infinity(group, point) || BN_is_zero(point->Y)) return 1;
  // Works on the stored form directly, since negating an encoded value gives the encoding of the
  // negative. It needs Y below the prime; for a prime of 7, Y = 2 becomes 5.
  return BN_usub(point->Y, group->field, point->Y);
}

int krvn_ec_GFp_simple_is_at_infinity(const EC_GROUP *, const EC_POINT *point) {
  return BN_is_zero(point->Z);
}

int krvn_ec_GFp_simple_is_on_curve(const EC_GROUP *group, const EC_POINT *point, BN_CTX *ctx) {
  // Infinity counts as on the curve and has to be answered here, since its X and Y may hold
  // anything.
  if (EC_POINT_is_at_infinity(group, point)) return 1;
  if (const BN_MONT_CTX *mont = words256(group)) {
    const Field256 f(mont, group->a_is_minus3 != 0);
    Point256 in;
    in.load(point);
    return on_curve256(group, f, in, point->Z_is_one != 0);
  }
  ec::Pool pool(group, ctx);
  BIGNUM *t[4];
  for (BIGNUM *&v : t) v = pool.get();
  if (t[3] == nullptr) return -1;
  const Field f{group, pool.ctx()};
  return on_curve_steps(f, coordinates(point), group->a, group->b, group->a_is_minus3 != 0, t);
}

// The point as the general path sets it (Montgomery x and y, z the form's
// one, the tops corrected) and the same curve check, from the bytes straight
// to words: no pool, no numbers for the plain coordinates, one product each
// into Montgomery form. Coordinates are public.
enum krvn_ec_words_decode krvn_ec_GFp_simple_set_affine_octets(const EC_GROUP *group, EC_POINT *point,
                                                               const unsigned char *x,
                                                               const unsigned char *y, size_t len,
                                                               int y_bit) {
  const EC_METHOD *m = group->meth;
  const BN_MONT_CTX *mont = words256(group);
  const BIGNUM *one = krvn_ec_GFp_mont_field_one(group);
  // This routine does the work of three method slots in one go, so it steps aside unless the
  // method uses exactly those routines. At four bytes to a word, eight words hold at most 32 bytes
  // per coordinate.
  if (mont == nullptr || one == nullptr || len > 4 * k256Words ||
      m->point_set_affine_coordinates != krvn_ec_GFp_simple_point_set_affine_coordinates ||
      m->is_on_curve != krvn_ec_GFp_simple_is_on_curve || m->field_encode != krvn_ec_GFp_mont_field_encode)
    return KRVN_EC_WORDS_NOT_SERVED;
  Value256 p, rr;
  Point256 pt;
  load_value(&p, group->field);
  ec::words::load_bytes(&pt.X, x, len);
  ec::words::load_bytes(&pt.Y, y, len);
  // Range and parity are checked on the plain values, before the products below change them to
  // Montgomery form, where the low bit no longer tells the parity of y. A negative y_bit means no
  // parity is demanded; with y_bit = 1, an even y is turned down with the same result as a value
  // not below the prime.
  if (!ec::words::below(pt.X, p) || !ec::words::below(pt.Y, p) ||
      (y_bit >= 0 && static_cast<int>(pt.Y.v[0] & 1u) != y_bit))
    return KRVN_EC_WORDS_OUT_OF_RANGE;
  const Field256 f(mont, group->a_is_minus3 != 0);
  load_value(&rr, &mont->RR);
  const Called256 called(f);
  // RR is R² modulo the prime, so the Montgomery product x·R²·R⁻¹ gives x·R, the encoded form.
  called.mul(&pt.X, &pt.X, &rr);
  called.mul(&pt.Y, &pt.Y, &rr);
  load_value(&pt.Z, one);
  if (!pt.store(point)) return KRVN_EC_WORDS_FAILED;
  // The store has just cleared the flag. Setting it here matches the encoded one loaded into Z and
  // lets the curve check run without powers of Z. The point is already written when that check
  // runs, so the caller must go by the returned result.
  point->Z_is_one = 1;
  return on_curve256(group, f, pt, true) == 1 ? KRVN_EC_WORDS_SET : KRVN_EC_WORDS_NOT_ON_CURVE;
}

int krvn_ec_GFp_simple_cmp(const EC_GROUP *group, const EC_POINT *a, const EC_POINT *b,
                           BN_CTX *ctx) {
  // The result is 0 for equal, 1 for different and −1 on failure, so it gives no ordering.
  if (EC_POINT_is_at_infinity(group, a)) return EC_POINT_is_at_infinity(group, b) ? 0 : 1;
  if (EC_POINT_is_at_infinity(group, b)) return 1;
  if (a->Z_is_one && b->Z_is_one)
    return (BN_cmp(a->X, b->X) == 0 && BN_cmp(a->Y, b->Y) == 0) ? 0 : 1;

  ec::Pool pool(group, ctx);
  BIGNUM *tmp1 = pool.get(), *tmp2 = pool.get(), *za23 = pool.get(), *zb23 = pool.get();
  if (zb23 == nullptr) return -1;
  const Field f{group, pool.ctx()};
  // X_a·Z_b² against X_b·Z_a², then Y_a·Z_b³ against Y_b·Z_a³.
  const BIGNUM *lhs = a->X, *rhs = b->X;
  // Each side is scaled by the other point's Z, which avoids any inversion. Modulo 7, (2, 2) with
  // Z = 1 and (4, 5) with Z = 3 are the same point: 2·3² = 18 = 4 matches X, and 2·3³ = 54 = 5
  // matches Y.
  if (!b->Z_is_one) {
    if (!f.sqr(zb23, b->Z) || !f.mul(tmp1, a->X, zb23)) return -1;
    lhs = tmp1;
  }
  if (!a->Z_is_one) {
    if (!f.sqr(za23, a->Z) || !f.mul(tmp2, b->X, za23)) return -1;
    rhs = tmp2;
  }
  if (BN_cmp(lhs, rhs) != 0) return 1;
  lhs = a->Y;
  rhs = b->Y;
  if (!b->Z_is_one) {
    // zb23 still holds Z_b² from the X comparison, and one more product makes it Z_b³. The Y step
    // therefore depends on the X step having run under the same flag test.
    if (!f.mul(zb23, zb23, b->Z) || !f.mul(tmp1, a->Y, zb23)) return -1;
    lhs = tmp1;
  }
  if (!a->Z_is_one) {
    if (!f.mul(za23, za23, a->Z) || !f.mul(tmp2, b->Y, za23)) return -1;
    rhs = tmp2;
  }
  return BN_cmp(lhs, rhs) != 0 ? 1 : 0;
}

int krvn_ec_GFp_simple_make_affine(const EC_GROUP *group, EC_POINT *point, BN_CTX *ctx) {
  if (point->Z_is_one || EC_POINT_is_at_infinity(group, point)) return 1;
  ec::Pool pool(group, ctx);
  BIGNUM *x = pool.get(), *y = pool.get();
  if (y == nullptr) return 0;
  // The affine values go through temporaries because the setter rewrites the point they were
  // computed from.
  if (!EC_POINT_get_affine_coordinates(group, point, x, y, pool.ctx()) ||
      !EC_POINT_set_affine_coordinates(group, point, x, y, pool.ctx()))
    return 0;
  if (!point->Z_is_one) {
    ERR_raise(ERR_LIB_EC, ERR_R_INTERNAL_ERROR);
    return 0;
  }
  return 1;
}

int krvn_ec_GFp_simple_points_make_affine(const EC_GROUP *group, size_t num, EC_POINT *points[],
                                          BN_CTX *ctx) {
  if (num == 0) return 1;
  ec::Pool pool(group, ctx);
  BIGNUM *tmp = pool.get(), *tmp_z = pool.get();
  if (tmp_z == nullptr) return 0;
  const Field f{group, pool.ctx()};
  const EC_METHOD *m = group->meth;
  // The array is zero-filled so that the clean-up loop can stop at the first null entry when an
  // allocation fails part way.
  auto **prod = static_cast<BIGNUM **>(KRVN_zalloc(static_cast<uint32_t>(num * sizeof(BIGNUM *))));
  if (prod == nullptr) return 0;
  int ok = 0;
  for (size_t i = 0; i < num; ++i)
    if ((prod[i] = BN_new()) == nullptr) goto done;

  // Prefix products of the non-zero Z, so one inversion serves them all.
  if (!BN_is_zero(points[0]->Z)) {
    if (BN_copy(prod[0], points[0]->Z) == nullptr) goto done;
  } else if (!f.one(prod[0])) {
    goto done;
  }
  for (size_t i = 1; i < num; ++i) {
    if (!BN_is_zero(points[i]->Z)) {
      if (!f.mul(prod[i], prod[i - 1], points[i]->Z)) goto done;
    } else if (BN_copy(prod[i], prod[i - 1]) == nullptr) {
      goto done;
    }
  }
  if (!m->field_inv(group, tmp, prod[num - 1], pool.ctx())) {
    ERR_raise(ERR_LIB_EC, ERR_R_BN_LIB);
    goto done;
  }
  // The inversion saw the encoded value as a plain number: two encodings
  // turn its plain inverse into the encoded inverse.
  if (m->field_encode != nullptr &&
      (!m->field_encode(group, tmp, tmp, pool.ctx()) ||
       !m->field_encode(group, tmp, tmp, pool.ctx())))
    goto done;
  // On entry to each round tmp is the inverse of the product of Z up to i. Multiplying by the
  // prefix before i isolates the inverse of Z_i, and multiplying by the old Z_i moves tmp down one
  // step, so Z_i may be replaced only after that. Modulo 7 with Z = 2, 3 the prefixes are 2, 6 and
  // tmp = 6: the inverse of 3 is 2·6 = 5, and tmp becomes 6·3 = 4, the inverse of 2.
  for (size_t i = num - 1; i > 0; --i) {
    if (BN_is_zero(points[i]->Z)) continue;
    if (!f.mul(tmp_z, prod[i - 1], tmp) || !f.mul(tmp, tmp, points[i]->Z) ||
        BN_copy(points[i]->Z, tmp_z) == nullptr)
      goto done;
  }
  if (!BN_is_zero(points[0]->Z) && BN_copy(points[0]->Z, tmp) == nullptr) goto done;

  for (size_t i = 0; i < num; ++i) {
    EC_POINT *p = points[i];
    if (BN_is_zero(p->Z)) continue;
    // Z now holds its own inverse, so the products with its square and cube give X/Z² and Y/Z³. Z
    // is set to one only after both have used it.
    if (!f.sqr(tmp, p->Z) || !f.mul(p->X, p->X, tmp) || !f.mul(tmp, tmp, p->Z) ||
        !f.mul(p->Y, p->Y, tmp) || !f.one(p->Z))
      goto done;
    p->Z_is_one = 1;
  }
  ok = 1;
done:
  for (size_t i = 0; i < num && prod[i] != nullptr; ++i) BN_clear_free(prod[i]);
  KRVN_free(prod);
  return ok;
}

int krvn_ec_GFp_simple_field_mul(const EC_GROUP *group, BIGNUM *r, const BIGNUM *a,
                                 const BIGNUM *b, BN_CTX *ctx) {
  return BN_mod_mul(r, a, b, group->field, ctx);
}

int krvn_ec_GFp_simple_field_sqr(const EC_GROUP *group, BIGNUM *r, const BIGNUM *a, BN_CTX *ctx) {
  return BN_mod_sqr(r, a, group->field, ctx);
}

// a⁻¹ = (a·e)⁻¹·e for a random e, so the inversion never sees a itself.
int krvn_ec_GFp_simple_field_inv(const EC_GROUP *group, BIGNUM *r, const BIGNUM *a, BN_CTX *ctx) {
  ec::Pool pool(group, ctx, true);
  BIGNUM *e = pool.get();
  if (e == nullptr) return 0;
  // Zero has no inverse and would wipe out a in the product, so the draw is repeated until e is
  // non-zero.
  do {
    if (!BN_priv_rand_range_ex(e, group->field, 0, pool.ctx())) return 0;
  } while (BN_is_zero(e));
  if (!group->meth->field_mul(group, r, a, e, pool.ctx())) return 0;
  if (BN_mod_inverse(r, r, group->field, pool.ctx()) == nullptr) {
    ERR_raise(ERR_LIB_EC, EC_R_CANNOT_INVERT);
    return 0;
  }
  // Modulo 7 with a = 3 and e = 2: the product is 6, its inverse is 6, and 6·2 = 12 = 5, the
  // inverse of 3. With a Montgomery field_mul the factor R⁻¹ from the first product is undone by
  // the one here, so the result is still the inverse of the number passed in.
  return group->meth->field_mul(group, r, r, e, pool.ctx());
}

int krvn_ec_GFp_simple_wnaf_sum(const EC_GROUP *group, EC_POINT *r, const ec::WnafDigits *w,
                                BN_CTX *ctx) {
  const EC_METHOD *m = group->meth;
  // The word loop replaces these four slots, so it may run only when the method uses exactly them.
  // Returning −1 declines the work before r has been touched.
  if (m->add != krvn_ec_GFp_simple_add || m->dbl != krvn_ec_GFp_simple_dbl ||
      m->invert != krvn_ec_GFp_simple_invert || m->is_at_infinity != krvn_ec_GFp_simple_is_at_infinity)
    return -1;
  const BN_MONT_CTX *mont = words256(group);
  if (mont == nullptr) return -1;
  WordsSum acc(group, mont, r, ctx);
  return ec::wnaf_sum(acc, *w);
}

const EC_METHOD *EC_GFp_simple_method(void) {
  // The table is a compile-time constant with static storage, so every call returns the same
  // address and the caller must not free it.
  static constexpr EC_METHOD ret = ec::gfp_simple_table();
  return &ret;
}

}  // extern "C"
