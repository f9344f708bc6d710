// The characteristic-two point codec: the X9.62 / SEC 1 octet forms over
// GF(2^m), where the compressed bit is the low bit of y/x, and the solver
// that recovers y from x through z² + z = x + a + b/x².
#include "crypto/ec/ec2_field.h"
#include "crypto/ec/ec_local.h"
#include "crypto/ec/ec_oct_frame.h"
#include "crypto/ec/ec_pool.h"
#include "include/korvane/bnerr.h"
#include "include/korvane/err.h"

namespace {

using ec::oct_fail;

size_t field_bytes(const EC_GROUP *group) {
  return static_cast<size_t>(EC_GROUP_get_degree(group) + 7) / 8;
}

// The compressed bit of (x, y): the low bit of y/x, and 0 for x = 0.
bool y_bit_of(const EC_GROUP *group, const BIGNUM *x, const BIGNUM *y, BIGNUM *t, BN_CTX *ctx,
              int *bit) {
  *bit = 0;
  if (BN_is_zero(x)) return true;
  if (!ec::Gf2mField{group, ctx}.div(t, y, x)) return false;
  *bit = BN_is_odd(t);
  return true;
}

}  // namespace

extern "C" {

int krvn_ec_GF2m_simple_set_compressed_coordinates(const EC_GROUP *group, EC_POINT *point,
                                                   const BIGNUM *x_in, int y_bit, BN_CTX *ctx) {
  ec::Pool pool(group, ctx);
  BIGNUM *t = pool.get(), *x = pool.get(), *y = pool.get(), *z = pool.get();
  if (z == nullptr) return 0;
  BN_CTX *c = pool.ctx();
  const ec::Gf2mField f{group, c};
  if (!BN_GF2m_mod_arr(x, x_in, group->poly)) return 0;
  if (BN_is_zero(x)) {
    // The curve meets x = 0 once, at the point of order two.
    if (!BN_GF2m_mod_sqrt_arr(y, group->b, group->poly, c)) return 0;
    return EC_POINT_set_affine_coordinates(group, point, x, y, c);
  }
  // Dividing the equation by x² with y = x·z gives z² + z = x + a + b/x².
  if (!f.sqr(t, x) || !f.div(t, group->b, t) || !f.add(t, group->a, t) || !f.add(t, x, t))
    return 0;
  ERR_set_mark();
  if (!BN_GF2m_mod_solve_quad_arr(z, t, group->poly, c))
    return ec::oct_root_failed(BN_R_NO_SOLUTION);
  ERR_clear_last_mark();
  // The other root is z + 1, which flips the low bit of y/x.
  if (!f.mul(y, x, z)) return 0;
  if (BN_is_odd(z) != (y_bit != 0) && !f.add(y, y, x)) return 0;
  return EC_POINT_set_affine_coordinates(group, point, x, y, c);
}

size_t krvn_ec_GF2m_simple_point2oct(const EC_GROUP *group, const EC_POINT *point,
                                     point_conversion_form_t form, unsigned char *buf, size_t len,
                                     BN_CTX *ctx) {
  const size_t field_len = field_bytes(group);
  bool final = true;
  const size_t ret = ec::oct_encoded_length(group, point, form, buf, len, field_len, &final);
  if (final) return ret;
  ec::Pool pool(group, ctx);
  BIGNUM *x = pool.get(), *y = pool.get(), *t = pool.get();
  if (t == nullptr) return 0;
  if (!EC_POINT_get_affine_coordinates(group, point, x, y, pool.ctx())) return 0;
  int bit = 0;
  if (form != POINT_CONVERSION_UNCOMPRESSED && !y_bit_of(group, x, y, t, pool.ctx(), &bit))
    return 0;
  return ec::oct_write(buf, form, bit, x, y, field_len, ret);
}

int krvn_ec_GF2m_simple_oct2point(const EC_GROUP *group, EC_POINT *point,
                                  const unsigned char *buf, size_t len, BN_CTX *ctx) {
  const size_t field_len = field_bytes(group);
  ec::OctHeader h;
  int result = 0;
  if (!ec::oct_read_header(group, point, buf, len, field_len, &h, &result)) return result;
  const int m = EC_GROUP_get_degree(group);
  ec::Pool pool(group, ctx);
  BIGNUM *x = pool.get(), *y = pool.get(), *t = pool.get();
  if (t == nullptr) return 0;
  const int n = static_cast<int>(field_len);
  if (BN_bin2bn(buf + 1, n, x) == nullptr) return 0;
  if (BN_num_bits(x) > m) return oct_fail(EC_R_INVALID_ENCODING);
  if (h.form == POINT_CONVERSION_COMPRESSED)
    return EC_POINT_set_compressed_coordinates(group, point, x, h.y_bit, pool.ctx());
  if (BN_bin2bn(buf + 1 + field_len, n, y) == nullptr) return 0;
  if (BN_num_bits(y) > m) return oct_fail(EC_R_INVALID_ENCODING);
  if (h.form == POINT_CONVERSION_HYBRID) {
    int bit = 0;
    if (!y_bit_of(group, x, y, t, pool.ctx(), &bit)) return 0;
    if (bit != h.y_bit) return oct_fail(EC_R_INVALID_ENCODING);
  }
  return EC_POINT_set_affine_coordinates(group, point, x, y, pool.ctx());
}

}  // extern "C"
