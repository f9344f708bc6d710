// Field arithmetic of one prime-field group through its method's slots,
// shared by the Jacobian formulas and the x-only ladder. The ladder's form
// (SecretField) keeps every value at the prime's word count and uses only
// operations whose branches and addresses do not follow the values, since
// its registers carry a secret scalar's bits.
#ifndef QUORIX_CRYPTO_EC_ECP_FIELD_H
#define QUORIX_CRYPTO_EC_ECP_FIELD_H

#include "include/internal/bn_modular.h"
#include "crypto/ec/ec_local.h"
#include "include/internal/bignum.h"
#include "include/korvane/err.h"

extern "C" {
int krvn_ec_GFp_mont_field_mul(const EC_GROUP *group, BIGNUM *r, const BIGNUM *a, const BIGNUM *b,
                               BN_CTX *ctx);
int krvn_ec_GFp_nist_field_mul(const EC_GROUP *group, BIGNUM *r, const BIGNUM *a, const BIGNUM *b,
                               BN_CTX *ctx);
BN_MONT_CTX *krvn_ec_GFp_mont_field_ctx(const EC_GROUP *group);
}

namespace ec {

// Bound to one pool.
struct Field {
  // How products are formed: through the method's slots (values normalised,
  // time may follow them); at full width in Montgomery or NIST form; or,
  // for plain residues of a method that reduces by division, as two
  // Montgomery products (a·b·R⁻¹, then ·R²) with a context of the caller's.
  enum class Form { slots, mont, nist, plain };

  const EC_GROUP *g;
  BN_CTX *ctx;
  Form form = Form::slots;
  bool fixed = false;
  BN_MONT_CTX *mont = nullptr;  // the Montgomery and plain forms' context
  // The Montgomery method's context, whose products the slots form takes
  // straight to the word routine; none for another method.
  BN_MONT_CTX *slot_ctx = fixed ? nullptr : slot_mont(g);

  // The full-width form for the group's method; `plain` is a Montgomery
  // context of the prime for a method with neither product form.
  static Field secret(const EC_GROUP *g, BN_CTX *ctx, BN_MONT_CTX *plain) {
    Form form = Form::plain;
    BN_MONT_CTX *mont = plain;
    if (g->meth->field_mul == krvn_ec_GFp_mont_field_mul &&
        (mont = krvn_ec_GFp_mont_field_ctx(g)) != nullptr)
      form = Form::mont;
    else if (g->meth->field_mul == krvn_ec_GFp_nist_field_mul && g->field_mod_func != nullptr)
      form = Form::nist;
    else if ((mont = plain) == nullptr)
      form = Form::slots;
    return Field{g, ctx, form, true, mont};
  }
  // Whether the full-width form needs a context of the caller's.
  static bool needs_plain(const EC_GROUP *g) {
    return g->meth->field_mul != krvn_ec_GFp_mont_field_mul &&
           g->meth->field_mul != krvn_ec_GFp_nist_field_mul;
  }

  const BIGNUM *p() const { return g->field; }
  int words() const { return g->field->top; }

  bool mul(BIGNUM *r, const BIGNUM *a, const BIGNUM *b) const {
    switch (form) {
      case Form::slots:
        // The Montgomery method's slot product without the slot's calls.
        if (slot_ctx != nullptr) {
          if (!mont_mul(slot_ctx, r, a, b)) return false;
          while (r->top > 0 && r->d[r->top - 1] == 0) --r->top;
          return true;
        }
        return g->meth->field_mul(g, r, a, b, ctx) != 0 && padded(r);
      case Form::mont:
        return mont_mul(mont, r, a, b);
      case Form::plain:
        return mont_mul(mont, r, a, b) && mont_mul(mont, r, r, &mont->RR);
      case Form::nist:
        return krvn_bn_nist_mul_fixed_top(r, a, b, g->field_mod_func) != 0;
    }
    return false;
  }
  // r = a·v; the word-vector field's counterpart takes sums for a = −3.
  bool mul_a(BIGNUM *r, const BIGNUM *v, const BIGNUM *a) const { return mul(r, a, v); }
  bool sqr(BIGNUM *r, const BIGNUM *a) const {
    if (form == Form::slots && slot_ctx == nullptr)
      return g->meth->field_sqr(g, r, a, ctx) != 0 && padded(r);
    return mul(r, a, a);
  }
  bool add(BIGNUM *r, const BIGNUM *a, const BIGNUM *b) const {
    if (fixed) return krvn_bn_mod_add_full_width(r, a, b, g->field) != 0;
    return krvn_bn_mod_add_reduced(r, a, b, g->field) != 0;
  }
  bool sub(BIGNUM *r, const BIGNUM *a, const BIGNUM *b) const {
    if (fixed) return krvn_bn_mod_sub_full_width(r, a, b, g->field) != 0;
    return krvn_bn_mod_sub_reduced(r, a, b, g->field) != 0;
  }
  bool dbl(BIGNUM *r, const BIGNUM *a) const {
    if (fixed) return add(r, a, a);
    return krvn_bn_mod_lshift_reduced(r, a, 1, g->field) != 0;
  }
  bool shl(BIGNUM *r, const BIGNUM *a, int n) const {
    if (!fixed) return krvn_bn_mod_lshift_reduced(r, a, n, g->field) != 0;
    const BIGNUM *from = a;
    for (int i = 0; i < n; ++i, from = r)
      if (!add(r, from, from)) return false;
    return n > 0 || BN_copy(r, a) != nullptr;
  }
  // r = a / 2 mod p for a below p.
  bool half(BIGNUM *r, BIGNUM *a) const {
    if (BN_is_odd(a) && !BN_add(a, a, g->field)) return false;
    return BN_rshift1(r, a) != 0;
  }
  bool copy(BIGNUM *r, const BIGNUM *a) const { return BN_copy(r, a) != nullptr; }
  bool is_zero(const BIGNUM *a) const { return BN_is_zero(a); }
  // Brings a value out of the method's form; a plain copy when the method has none.
  bool decode(BIGNUM *r, const BIGNUM *a) const {
    if (form == Form::mont) return bn_from_mont_fixed_top(r, a, mont, ctx) != 0;
    if (g->meth->field_decode != nullptr) return g->meth->field_decode(g, r, a, ctx) != 0 && padded(r);
    return BN_copy(r, a) != nullptr && padded(r);
  }
  // Brings a plain value into the method's form; a copy when the method has none.
  bool encode(BIGNUM *r, const BIGNUM *a) const {
    if (form == Form::mont) return bn_to_mont_fixed_top(r, a, mont, ctx) != 0;
    if (g->meth->field_encode != nullptr) return g->meth->field_encode(g, r, a, ctx) != 0 && padded(r);
    return BN_copy(r, a) != nullptr && padded(r);
  }
  bool one(BIGNUM *r) const {
    if (g->meth->field_set_to_one != nullptr) return g->meth->field_set_to_one(g, r, ctx) != 0 && padded(r);
    return BN_one(r) != 0 && padded(r);
  }
  // r = a⁻¹ in the method's form, through the inversion of a·e for a
  // random non-zero e: the blinded product is uniform over the non-zero
  // residues whatever a is, so it may be inverted by a variable-time
  // routine and counts as public. e is a caller's temporary.
  bool inv(BIGNUM *r, const BIGNUM *a, BIGNUM *e) const {
    do {
      if (!BN_priv_rand_range_ex(e, g->field, 0, ctx)) return false;
    } while (BN_is_zero(e));
    if (!padded(e) || !encode(e, e) || !mul(r, a, e)) return false;
    krvn_bn_publish(r);
    if (g->meth->field_decode != nullptr && !g->meth->field_decode(g, r, r, ctx)) return false;
    if (BN_mod_inverse(r, r, g->field, ctx) == nullptr) {
      ERR_raise(ERR_LIB_EC, EC_R_CANNOT_INVERT);
      return false;
    }
    if (g->meth->field_encode != nullptr && !g->meth->field_encode(g, r, r, ctx)) return false;
    return padded(r) && mul(r, r, e);
  }
  // A public value at the prime's width: itself when it already is, else a
  // padded copy in spare.
  const BIGNUM *wide(const BIGNUM *v, BIGNUM *spare) const {
    if (!fixed || v->top == words()) return v;
    return BN_copy(spare, v) != nullptr && padded(spare) ? spare : nullptr;
  }

 private:
  bool padded(BIGNUM *r) const { return !fixed || krvn_bn_widen_fixed_top(r, words()) != 0; }
  static BN_MONT_CTX *slot_mont(const EC_GROUP *group) {
    return group->meth->field_mul == krvn_ec_GFp_mont_field_mul ? krvn_ec_GFp_mont_field_ctx(group)
                                                                : nullptr;
  }
  // Operands at the modulus' width go to the word routine directly.
  bool mont_mul(BN_MONT_CTX *mc, BIGNUM *r, const BIGNUM *a, const BIGNUM *b) const {
    const int n = mc->N.top;
    if (a->top == n && b->top == n && (r->dmax >= n || bn_expand_words(r, n) != nullptr) &&
        bn_mul_mont(r->d, a->d, b->d, mc->N.d, mc->nprime, n)) {
      r->top = n;
      r->neg = 0;
      return true;
    }
    return bn_mul_mont_fixed_top(r, a, b, mc, ctx) != 0;
  }
};

// The ladder's field for the length of one slot call, with the Montgomery
// context of the prime that the plain form needs made here and released
// with it.
class SecretField {
 public:
  SecretField(const EC_GROUP *g, BN_CTX *ctx) : field_(Field{g, ctx}) {
    if (Field::needs_plain(g)) {
      own_ = BN_MONT_CTX_new();
      if (own_ == nullptr || !BN_MONT_CTX_set(own_, g->field, ctx)) return;
    }
    field_ = Field::secret(g, ctx, own_);
    ok_ = true;
  }
  ~SecretField() { BN_MONT_CTX_free(own_); }
  SecretField(const SecretField &) = delete;
  SecretField &operator=(const SecretField &) = delete;

  bool ok() const { return ok_; }
  const Field &field() const { return field_; }

 private:
  BN_MONT_CTX *own_ = nullptr;
  Field field_;
  bool ok_ = false;
};

}  // namespace ec

#endif
