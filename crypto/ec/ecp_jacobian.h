// The Jacobian sum and double of a prime-field curve, written once over a
// field's value form: number objects through the method's slots, or
// fixed-width words on the stack. Whoever calls them catches the cases the
// sum hands back (a double, the point at infinity); the values each form
// gives are the same residues, so a point reads the same whichever made it.
#ifndef QUORIX_CRYPTO_EC_ECP_JACOBIAN_H
#define QUORIX_CRYPTO_EC_ECP_JACOBIAN_H

namespace ec::jacobian {

// One point's Jacobian coordinates in a field's value form (BIGNUM pointers
// or word values on the stack), so that one body of each formula serves both.
template <class V>
struct Jac {
  V X, Y, Z;
  bool z_one;
};

// r = 2a, r may be a; c is the curve's a in the field's form, t four
// temporaries.
template <class F, class V, class W, class C>
bool dbl_steps(const F &f, Jac<V> &r, const Jac<W> &a, C c, bool a_minus3, V const (&t)[4]) {
  V t0 = t[0], t1 = t[1], t2 = t[2], t3 = t[3];
  // t1 = 3X² + a·Z⁴
  if (a.z_one) {
    if (!f.sqr(t0, a.X) || !f.dbl(t1, t0) || !f.add(t0, t0, t1) || !f.add(t1, t0, c)) return false;
  } else if (a_minus3) {
    if (!f.sqr(t1, a.Z) || !f.add(t0, a.X, t1) || !f.sub(t2, a.X, t1) || !f.mul(t1, t0, t2) ||
        !f.dbl(t0, t1) || !f.add(t1, t0, t1))
      return false;
  } else {
    if (!f.sqr(t0, a.X) || !f.dbl(t1, t0) || !f.add(t0, t0, t1) || !f.sqr(t1, a.Z) ||
        !f.sqr(t1, t1) || !f.mul(t1, t1, c) || !f.add(t1, t1, t0))
      return false;
  }
  // Zr = 2·Y·Z
  if (a.z_one ? !f.copy(t0, a.Y) : !f.mul(t0, a.Y, a.Z)) return false;
  if (!f.dbl(r.Z, t0)) return false;
  // Xr = t1² − 2·(4·X·Y²)
  if (!f.sqr(t3, a.Y) || !f.mul(t2, a.X, t3) || !f.shl(t2, t2, 2) || !f.dbl(t0, t2) ||
      !f.sqr(r.X, t1) || !f.sub(r.X, r.X, t0))
    return false;
  // Yr = t1·(4·X·Y² − Xr) − 8·Y⁴
  return f.sqr(t0, t3) && f.shl(t3, t0, 3) && f.sub(t0, t2, r.X) && f.mul(t0, t1, t0) &&
         f.sub(r.Y, t0, t3);
}

// How a sum ended: written to r, or left to the caller as the double of a
// (a == b) or the point at infinity (a == −b).
enum class Sum { kFailed, kDone, kDouble, kInfinity };

// r = a + b for points not at infinity; r may be a or b; t seven temporaries.
template <class F, class V, class W>
Sum add_steps(const F &f, Jac<V> &r, const Jac<W> &a, const Jac<W> &b, V const (&t)[7]) {
  V t0 = t[0], t1 = t[1], t2 = t[2], t3 = t[3], t4 = t[4], t5 = t[5], t6 = t[6];
  // t1, t2 = Xa·Zb², Ya·Zb³
  if (!b.z_one) {
    if (!f.sqr(t0, b.Z) || !f.mul(t1, a.X, t0) || !f.mul(t0, t0, b.Z) || !f.mul(t2, a.Y, t0))
      return Sum::kFailed;
  } else if (!f.copy(t1, a.X) || !f.copy(t2, a.Y)) {
    return Sum::kFailed;
  }
  // t3, t4 = Xb·Za², Yb·Za³
  if (!a.z_one) {
    if (!f.sqr(t0, a.Z) || !f.mul(t3, b.X, t0) || !f.mul(t0, t0, a.Z) || !f.mul(t4, b.Y, t0))
      return Sum::kFailed;
  } else if (!f.copy(t3, b.X) || !f.copy(t4, b.Y)) {
    return Sum::kFailed;
  }
  if (!f.sub(t5, t1, t3) || !f.sub(t6, t2, t4)) return Sum::kFailed;
  if (f.is_zero(t5)) return f.is_zero(t6) ? Sum::kDouble : Sum::kInfinity;
  if (!f.add(t1, t1, t3) || !f.add(t2, t2, t4)) return Sum::kFailed;

  if (a.z_one && b.z_one) {
    if (!f.copy(r.Z, t5)) return Sum::kFailed;
  } else {
    if (a.z_one ? !f.copy(t0, b.Z) : b.z_one ? !f.copy(t0, a.Z) : !f.mul(t0, a.Z, b.Z))
      return Sum::kFailed;
    if (!f.mul(r.Z, t0, t5)) return Sum::kFailed;
  }
  // Xr = t6² − (t1 + t3)·t5²
  if (!f.sqr(t0, t6) || !f.sqr(t4, t5) || !f.mul(t3, t1, t4) || !f.sub(r.X, t0, t3))
    return Sum::kFailed;
  // 2·Yr = t6·(t1·t5² − 2·Xr) − (t2 + t4)·t5³
  if (!f.dbl(t0, r.X) || !f.sub(t0, t3, t0) || !f.mul(t0, t0, t6) || !f.mul(t5, t4, t5) ||
      !f.mul(t1, t2, t5) || !f.sub(t0, t0, t1) || !f.half(r.Y, t0))
    return Sum::kFailed;
  return Sum::kDone;
}

}  // namespace ec::jacobian

#endif
