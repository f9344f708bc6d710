// The prime-field point codec: the X9.62 / SEC 1 octet forms and the solver
// that recovers y from x and its parity.
#include "crypto/ec/ec_local.h"
#include "crypto/ec/ec_oct_frame.h"
#include "crypto/ec/ec_pool.h"
#include "include/korvane/bnerr.h"
#include "include/korvane/err.h"

using ec::oct_fail;

extern "C" {

// Solves y² = x³ + ax + b and keeps the root whose parity is y_bit. On y² = x³ + x + 1 mod 23, x =
// 3 gives 31 = 8, whose roots are 10 and 13; y_bit 1 selects 13.
int krvn_ec_GFp_simple_set_compressed_coordinates(const EC_GROUP *group, EC_POINT *point,
                                                  const BIGNUM *x_in, int y_bit, BN_CTX *ctx) {
  ec::Pool pool(group, ctx);
  BIGNUM *t1 = pool.get(), *t2 = pool.get(), *x = pool.get(), *y = pool.get();
  // Testing the last number alone relies on get() continuing to fail once it has failed.
  if (y == nullptr) return 0;
  BN_CTX *c = pool.ctx();
  const EC_METHOD *m = group->meth;
  const BIGNUM *p = group->field;
  y_bit = y_bit != 0;
  // Brings a negative or oversized x into [0, p), the range the quick additions below require of
  // their operands.
  if (!BN_nnmod(x, x_in, p, c)) return 0;

  // t1 = x³ + a·x + b as a plain residue, whatever the method's form.
  const bool encoded = m->field_decode != nullptr;
  // An encoded method's own product would divide these plain values by R, so the general modular
  // routines are used instead; a plain method can use its own products.
  if (encoded) {
    if (!BN_mod_sqr(t2, x, p, c) || !BN_mod_mul(t1, t2, x, p, c)) return 0;
  } else if (!m->field_sqr(group, t2, x, c) || !m->field_mul(group, t1, t2, x, c)) {
    return 0;
  }
  // For a = -3 the term is 3x, made as 2x + x and subtracted, which saves a product and the
  // decoding of a.
  if (group->a_is_minus3) {
    if (!BN_mod_lshift1_quick(t2, x, p) || !BN_mod_add_quick(t2, t2, x, p) ||
        !BN_mod_sub_quick(t1, t1, t2, p))
      return 0;
  } else {
    if (encoded) {
      if (!m->field_decode(group, t2, group->a, c) || !BN_mod_mul(t2, t2, x, p, c)) return 0;
    } else if (!m->field_mul(group, t2, group->a, x, c)) {
      return 0;
    }
    if (!BN_mod_add_quick(t1, t1, t2, p)) return 0;
  }
  if (encoded) {
    if (!m->field_decode(group, t2, group->b, c) || !BN_mod_add_quick(t1, t1, t2, p)) return 0;
  } else if (!BN_mod_add_quick(t1, t1, group->b, p)) {
    return 0;
  }

  // The mark separates errors raised by the square root from older ones in the queue, for the
  // failure helper to work with; success only drops the mark.
  ERR_set_mark();
  if (BN_mod_sqrt(y, t1, p, c) == nullptr) return ec::oct_root_failed(BN_R_NOT_A_SQUARE);
  ERR_clear_last_mark();

  // The roots are y and p - y, and since p is odd they differ in parity, so a mismatch means the
  // other one is wanted.
  if (y_bit != BN_is_odd(y)) {
    // Zero is its own negative, so no odd root exists, and p - 0 would not be a residue. The
    // Kronecker symbol only picks which error is reported; -2 means that it failed itself.
    if (BN_is_zero(y)) {
      const int kron = BN_kronecker(x, p, c);
      if (kron == -2) return 0;
      return oct_fail(kron == 1 ? EC_R_INVALID_COMPRESSION_BIT : EC_R_INVALID_COMPRESSED_POINT);
    }
    if (!BN_usub(y, p, y)) return 0;
  }
  if (y_bit != BN_is_odd(y)) return oct_fail(ERR_R_INTERNAL_ERROR);
  return EC_POINT_set_affine_coordinates(group, point, x, y, c);
}

size_t krvn_ec_GFp_simple_point2oct(const EC_GROUP *group, const EC_POINT *point,
                                    point_conversion_form_t form, unsigned char *buf, size_t len,
                                    BN_CTX *ctx) {
  // Rounded up to whole bytes: a 521-bit prime takes 66 per coordinate.
  const size_t field_len = static_cast<size_t>(BN_num_bytes(group->field));
  bool final = true;
  const size_t ret = ec::oct_encoded_length(group, point, form, buf, len, field_len, &final);
  // The length helper leaves final set when its return value is already the whole answer and no
  // coordinates are to be written.
  if (final) return ret;
  ec::Pool pool(group, ctx);
  BIGNUM *x = pool.get(), *y = pool.get();
  if (y == nullptr) return 0;
  if (!EC_POINT_get_affine_coordinates(group, point, x, y, pool.ctx())) return 0;
  return ec::oct_write(buf, form, BN_is_odd(y), x, y, field_len, ret);
}

int krvn_ec_GFp_simple_oct2point(const EC_GROUP *group, EC_POINT *point, const unsigned char *buf,
                                 size_t len, BN_CTX *ctx) {
  const size_t field_len = static_cast<size_t>(BN_num_bytes(group->field));
  ec::OctHeader h;
  int result = 0;
  // A false return means the header settled the outcome, and result carries it.
  if (!ec::oct_read_header(group, point, buf, len, field_len, &h, &result)) return result;
  if (h.form != POINT_CONVERSION_COMPRESSED) {
    // The fixed-width path takes both coordinates straight from the buffer: for a 32-byte field, x
    // at byte 1 and y at byte 33. Only the hybrid form has a parity to compare, so the
    // uncompressed one passes -1.
    switch (krvn_ec_GFp_simple_set_affine_octets(group, point, buf + 1, buf + 1 + field_len, field_len,
                                                 h.form == POINT_CONVERSION_HYBRID ? h.y_bit : -1)) {
      // The sole outcome that goes on to the number-object path below; the others end the call.
      case KRVN_EC_WORDS_NOT_SERVED:
        break;
      case KRVN_EC_WORDS_OUT_OF_RANGE:
        return oct_fail(EC_R_INVALID_ENCODING);
      case KRVN_EC_WORDS_NOT_ON_CURVE:
        return oct_fail(EC_R_POINT_IS_NOT_ON_CURVE);
      case KRVN_EC_WORDS_FAILED:
        return 0;
      case KRVN_EC_WORDS_SET:
        return 1;
    }
  }
  ec::Pool pool(group, ctx);
  BIGNUM *x = pool.get(), *y = pool.get();
  if (y == nullptr) return 0;
  const int flen = static_cast<int>(field_len);
  if (BN_bin2bn(buf + 1, flen, x) == nullptr) return 0;
  // Refused rather than reduced, so that a coordinate has a single encoding; the compressed solver
  // would quietly accept p + 1 as 1.
  if (BN_ucmp(x, group->field) >= 0) return oct_fail(EC_R_INVALID_ENCODING);
  if (h.form == POINT_CONVERSION_COMPRESSED)
    return EC_POINT_set_compressed_coordinates(group, point, x, h.y_bit, pool.ctx());
  if (BN_bin2bn(buf + 1 + field_len, flen, y) == nullptr) return 0;
  if (BN_ucmp(y, group->field) >= 0) return oct_fail(EC_R_INVALID_ENCODING);
  // A hybrid string states y's parity twice, in the header and in y itself, and the two must
  // agree.
  if (h.form == POINT_CONVERSION_HYBRID && h.y_bit != BN_is_odd(y))
    return oct_fail(EC_R_INVALID_ENCODING);
  return EC_POINT_set_affine_coordinates(group, point, x, y, pool.ctx());
}

}  // extern "C"
