// The prime-field method in Montgomery form: coefficients and coordinates are
// held as x·R mod p so every field product is one Montgomery multiplication.
#include "include/internal/bn_fermat.h"
#include "crypto/ec/ec_local.h"
#include "crypto/ec/ec_pool.h"
#include "include/internal/bignum.h"
#include "crypto/ec/ecp_table.h"
#include "include/korvane/err.h"

namespace {

// Borrowed, not handed over: the group owns the context, and the pointer is null until a curve has
// been set, which is what the field slots test for.
BN_MONT_CTX *mont_of(const EC_GROUP *group) {
  return static_cast<BN_MONT_CTX *>(group->field_data1);
}
// The number 1 in this form, R mod p, owned by the group like the context.
BIGNUM *one_of(const EC_GROUP *group) { return static_cast<BIGNUM *>(group->field_data2); }

// Returns 0 so that a slot can raise the error and fail in one return statement.
int not_initialized() {
  ERR_raise(ERR_LIB_EC, EC_R_NOT_INITIALIZED);
  return 0;
}

// Nulling both pointers makes a second drop harmless: set_curve drops on entry and again when the
// curve is refused, and finish may follow either.
void drop_field_data(EC_GROUP *group, bool wipe) {
  BN_MONT_CTX_free(mont_of(group));
  if (wipe)
    BN_clear_free(one_of(group));
  else
    BN_free(one_of(group));
  group->field_data1 = nullptr;
  group->field_data2 = nullptr;
}

}  // namespace

extern "C" {

// The pointers are cleared whatever the simple set-up returned, so a later drop frees nothing
// stray.
int krvn_ec_GFp_mont_group_init(EC_GROUP *group) {
  const int ok = krvn_ec_GFp_simple_group_init(group);
  group->field_data1 = nullptr;
  group->field_data2 = nullptr;
  return ok;
}

void krvn_ec_GFp_mont_group_finish(EC_GROUP *group) {
  drop_field_data(group, false);
  krvn_ec_GFp_simple_group_finish(group);
}

void krvn_ec_GFp_mont_group_clear_finish(EC_GROUP *group) {
  drop_field_data(group, true);
  krvn_ec_GFp_simple_group_clear_finish(group);
}

// A deep copy: each group frees its own context and one. The old data goes first, so a failure
// does not leave dest with a context for its former prime. A source with no curve set yet has two
// null pointers, and the copy still succeeds.
int krvn_ec_GFp_mont_group_copy(EC_GROUP *dest, const EC_GROUP *src) {
  drop_field_data(dest, false);
  if (!krvn_ec_GFp_simple_group_copy(dest, src)) return 0;
  if (mont_of(src) != nullptr) {
    BN_MONT_CTX *m = BN_MONT_CTX_new();
    // m reaches dest only once it is filled; until then this function has to free it, null
    // included.
    if (m == nullptr || BN_MONT_CTX_copy(m, mont_of(src)) == nullptr) {
      BN_MONT_CTX_free(m);
      return 0;
    }
    dest->field_data1 = m;
  }
  if (one_of(src) != nullptr) {
    // A failed BN_dup has already stored null in field_data2, so only the context is undone. Its
    // pointer must be cleared too, or the next drop would free it twice.
    if ((dest->field_data2 = BN_dup(one_of(src))) == nullptr) {
      BN_MONT_CTX_free(mont_of(dest));
      dest->field_data1 = nullptr;
      return 0;
    }
  }
  return 1;
}

int krvn_ec_GFp_mont_group_set_curve(EC_GROUP *group, const BIGNUM *p, const BIGNUM *a,
                                     const BIGNUM *b, BN_CTX *ctx) {
  // The old context belongs to the old prime. From here a failure leaves the group without field
  // data, and its products then report that it is not initialized.
  drop_field_data(group, false);
  ec::Pool pool(group, ctx);
  if (!pool.ok()) return 0;
  BN_MONT_CTX *mont = BN_MONT_CTX_new();
  if (mont == nullptr) return 0;
  if (!BN_MONT_CTX_set(mont, p, pool.ctx())) {
    ERR_raise(ERR_LIB_EC, ERR_R_BN_LIB);
    BN_MONT_CTX_free(mont);
    return 0;
  }
  BIGNUM *one = BN_new();
  // With p = 13 and R = 16, one is 16 mod 13 = 3, and 3·3/16 = 3 mod 13, as a one must behave.
  if (one == nullptr || !BN_to_montgomery(one, BN_value_one(), mont, pool.ctx())) {
    BN_free(one);
    BN_MONT_CTX_free(mont);
    return 0;
  }
  // Installed before the simple set-up runs, because the coefficients are kept encoded and the
  // encode slot refuses a group that has no context.
  group->field_data1 = mont;
  group->field_data2 = one;
  const int ok = krvn_ec_GFp_simple_group_set_curve(group, p, a, b, pool.ctx());
  if (!ok) drop_field_data(group, false);
  return ok;
}

// Both operands must be encoded: (xR)(yR)/R = xyR. With p = 13 and R = 16, 2 and 3 are held as 6
// and 9, and 6·9/16 = 5 mod 13, which is 6 encoded.
int krvn_ec_GFp_mont_field_mul(const EC_GROUP *group, BIGNUM *r, const BIGNUM *a, const BIGNUM *b,
                               BN_CTX *ctx) {
  if (mont_of(group) == nullptr) return not_initialized();
  return BN_mod_mul_montgomery(r, a, b, mont_of(group), ctx);
}

int krvn_ec_GFp_mont_field_sqr(const EC_GROUP *group, BIGNUM *r, const BIGNUM *a, BN_CTX *ctx) {
  if (mont_of(group) == nullptr) return not_initialized();
  return BN_mod_mul_montgomery(r, a, a, mont_of(group), ctx);
}

// Fermat's exponent: the time does not depend on the value inverted, which
// may be a secret coordinate. At a curve's word count the power runs on the
// fixed-width Montgomery products; any other shape takes the general
// constant-time exponentiation, with the same value.
int krvn_ec_GFp_mont_field_inv(const EC_GROUP *group, BIGNUM *r, const BIGNUM *a, BN_CTX *ctx) {
  BN_MONT_CTX *mont = mont_of(group);
  if (mont == nullptr) return 0;
  if (krvn_bn_mod_inverse_fermat_fixed_top(r, a, mont)) {
    // The fixed-width result may carry leading zero words; BN_is_zero below needs them trimmed.
    bn_correct_top(r);
  } else {
    ec::Pool pool(group, ctx, true);
    BIGNUM *e = pool.get();
    if (e == nullptr) return 0;
    // The exponent is p - 2: for p = 13, 2^11 = 2048 = 7, and 2·7 = 1 mod 13. The exponentiation
    // converts in and out of Montgomery form itself, so this slot inverts the number as it stands:
    // given xR it yields 1/(xR), not the encoded 1/x.
    if (!BN_set_word(e, 2) || !BN_sub(e, group->field, e) ||
        !BN_mod_exp_mont_consttime(r, a, e, group->field, pool.ctx(), mont))
      return 0;
  }
  // Zero is the one residue without an inverse, and its power is zero, so testing the result finds
  // it without a test on the input beforehand.
  if (BN_is_zero(r)) {
    ERR_raise(ERR_LIB_EC, EC_R_CANNOT_INVERT);
    return 0;
  }
  return 1;
}

int krvn_ec_GFp_mont_field_encode(const EC_GROUP *group, BIGNUM *r, const BIGNUM *a, BN_CTX *ctx) {
  if (mont_of(group) == nullptr) return not_initialized();
  return BN_to_montgomery(r, a, mont_of(group), ctx);
}

// Divides by R, undoing encode. That this slot is filled also tells the point codec that the
// group's a and b are not plain residues.
int krvn_ec_GFp_mont_field_decode(const EC_GROUP *group, BIGNUM *r, const BIGNUM *a, BN_CTX *ctx) {
  if (mont_of(group) == nullptr) return not_initialized();
  return BN_from_montgomery(r, a, mont_of(group), ctx);
}

int krvn_ec_GFp_mont_field_set_to_one(const EC_GROUP *group, BIGNUM *r, BN_CTX *) {
  if (one_of(group) == nullptr) return not_initialized();
  return BN_copy(r, one_of(group)) != nullptr;
}

// Null before a curve is set. The pointer dies with the group's next set_curve, copy into it, or
// finish.
BN_MONT_CTX *krvn_ec_GFp_mont_field_ctx(const EC_GROUP *group) { return mont_of(group); }
const BIGNUM *krvn_ec_GFp_mont_field_one(const EC_GROUP *group) { return one_of(group); }

const EC_METHOD *EC_GFp_mont_method(void) {
  static constexpr EC_METHOD ret = [] {
    // Slots not assigned below keep the simple method's functions.
    EC_METHOD m = ec::gfp_simple_table();
    m.group_init = krvn_ec_GFp_mont_group_init;
    m.group_finish = krvn_ec_GFp_mont_group_finish;
    m.group_clear_finish = krvn_ec_GFp_mont_group_clear_finish;
    m.group_copy = krvn_ec_GFp_mont_group_copy;
    m.group_set_curve = krvn_ec_GFp_mont_group_set_curve;
    // The stack-word field recognises this method by comparing this slot with this very function,
    // so a method that replaces it no longer takes that path.
    m.field_mul = krvn_ec_GFp_mont_field_mul;
    m.field_sqr = krvn_ec_GFp_mont_field_sqr;
    m.field_inv = krvn_ec_GFp_mont_field_inv;
    m.field_encode = krvn_ec_GFp_mont_field_encode;
    m.field_decode = krvn_ec_GFp_mont_field_decode;
    m.field_set_to_one = krvn_ec_GFp_mont_field_set_to_one;
    return m;
  }();
  return &ret;
}

}  // extern "C"
