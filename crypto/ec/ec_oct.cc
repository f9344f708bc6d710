// Points as octet strings, big numbers and hexadecimal text: the generic
// front ends, which pick the codec of the group's field type.
#include <cstring>

#include "crypto/ec/ec_local.h"
#include "include/korvane/crypto.h"
#include "include/korvane/crypto_str.h"
#include "include/korvane/err.h"

namespace {

// 1 when the call may go on: the point fits the group and a codec exists.
int codec_ready(const EC_GROUP *group, const EC_POINT *point, bool slot) {
  // A method passes either by carrying the default flag or by filling the slot the caller tested.
  // This check runs before any slot is called, so the unguarded calls through group->meth further
  // down never meet a null pointer.
  if ((group->meth->flags & EC_FLAGS_DEFAULT_OCT) == 0 && !slot) {
    ERR_raise(ERR_LIB_EC, ERR_R_SHOULD_NOT_HAVE_BEEN_CALLED);
    return 0;
  }
  if (!krvn_ec_point_is_compat(point, group)) {
    ERR_raise(ERR_LIB_EC, EC_R_INCOMPATIBLE_OBJECTS);
    return 0;
  }
  return 1;
}

// The flag outranks the method's own slot: where it is set, the entry points below go to the
// built-in codecs and leave the slot unread.
bool default_oct(const EC_GROUP *group) { return (group->meth->flags & EC_FLAGS_DEFAULT_OCT) != 0; }

// There is no third outcome: under the default flag, every field type other than this one is
// handed to the GF2m codec.
bool prime_field(const EC_GROUP *group) { return group->meth->field_type == 406; }

}  // namespace

extern "C" {

int EC_POINT_set_compressed_coordinates(const EC_GROUP *group, EC_POINT *point, const BIGNUM *x,
                                        int y_bit, BN_CTX *ctx) {
  if (!codec_ready(group, point, group->meth->point_set_compressed_coordinates != nullptr))
    return 0;
  if (default_oct(group))
    return prime_field(group)
               ? krvn_ec_GFp_simple_set_compressed_coordinates(group, point, x, y_bit, ctx)
               : krvn_ec_GF2m_simple_set_compressed_coordinates(group, point, x, y_bit, ctx);
  return group->meth->point_set_compressed_coordinates(group, point, x, y_bit, ctx);
}

// The suffix selects nothing. The codec still follows the group's flag and field type, so this
// call and its GF2m twin behave identically on the same group.
int EC_POINT_set_compressed_coordinates_GFp(const EC_GROUP *group, EC_POINT *point,
                                            const BIGNUM *x, int y_bit, BN_CTX *ctx) {
  return EC_POINT_set_compressed_coordinates(group, point, x, y_bit, ctx);
}

int EC_POINT_set_compressed_coordinates_GF2m(const EC_GROUP *group, EC_POINT *point,
                                             const BIGNUM *x, int y_bit, BN_CTX *ctx) {
  return EC_POINT_set_compressed_coordinates(group, point, x, y_bit, ctx);
}

// Returns the encoded length, with 0 as the failure value. A null buf with len 0 is the size query
// that EC_POINT_point2oct_alloc makes before it allocates.
size_t EC_POINT_point2oct(const EC_GROUP *group, const EC_POINT *point,
                          point_conversion_form_t form, unsigned char *buf, size_t len,
                          BN_CTX *ctx) {
  if (point == nullptr) {
    ERR_raise(ERR_LIB_EC, ERR_R_PASSED_NULL_PARAMETER);
    return 0;
  }
  if (!codec_ready(group, point, group->meth->point2oct != nullptr)) return 0;
  if (default_oct(group))
    return prime_field(group) ? krvn_ec_GFp_simple_point2oct(group, point, form, buf, len, ctx)
                              : krvn_ec_GF2m_simple_point2oct(group, point, form, buf, len, ctx);
  return group->meth->point2oct(group, point, form, buf, len, ctx);
}

int EC_POINT_oct2point(const EC_GROUP *group, EC_POINT *point, const unsigned char *buf,
                       size_t len, BN_CTX *ctx) {
  if (point == nullptr) {
    ERR_raise(ERR_LIB_EC, ERR_R_PASSED_NULL_PARAMETER);
    return 0;
  }
  if (!codec_ready(group, point, group->meth->oct2point != nullptr)) return 0;
  if (default_oct(group))
    return prime_field(group) ? krvn_ec_GFp_simple_oct2point(group, point, buf, len, ctx)
                              : krvn_ec_GF2m_simple_oct2point(group, point, buf, len, ctx);
  return group->meth->oct2point(group, point, buf, len, ctx);
}

// Encodes in two passes, one to learn the length and one to write. *pbuf is set only on success,
// and the buffer then belongs to the caller, who releases it with KRVN_free.
size_t EC_POINT_point2oct_alloc(const EC_GROUP *group, const EC_POINT *point,
                          point_conversion_form_t form, unsigned char **pbuf, BN_CTX *ctx) {
  const size_t len = EC_POINT_point2oct(group, point, form, nullptr, 0, nullptr);
  if (len == 0) return 0;
  auto *buf = static_cast<unsigned char *>(KRVN_malloc(static_cast<uint32_t>(len)));
  if (buf == nullptr) return 0;
  // The second pass must write exactly the length the first one promised; a failure, which returns
  // 0, is caught by the same comparison.
  if (EC_POINT_point2oct(group, point, form, buf, len, ctx) != len) {
    KRVN_free(buf);
    return 0;
  }
  *pbuf = buf;
  return len;
}

// Reads the whole encoding as one big-endian number. The point at infinity, a single 00 octet,
// becomes 0, which EC_POINT_bn2point has to treat specially on the way back.
BIGNUM *EC_POINT_point2bn(const EC_GROUP *group, const EC_POINT *point,
                          point_conversion_form_t form, BIGNUM *ret, BN_CTX *ctx) {
  unsigned char *buf = nullptr;
  const size_t len = EC_POINT_point2oct_alloc(group, point, form, &buf, ctx);
  if (len == 0) return nullptr;
  ret = BN_bin2bn(buf, static_cast<int>(len), ret);
  KRVN_free(buf);
  return ret;
}

EC_POINT *EC_POINT_bn2point(const EC_GROUP *group, const BIGNUM *bn, EC_POINT *point,
                            BN_CTX *ctx) {
  int len = BN_num_bytes(bn);
  // Zero has no significant bytes, yet infinity is encoded as one 00 octet. Raising the length to
  // 1 makes the padded write below produce that octet instead of an empty string.
  if (len == 0) len = 1;
  auto *buf = static_cast<unsigned char *>(KRVN_malloc(static_cast<uint32_t>(len)));
  if (buf == nullptr) return nullptr;
  if (BN_bn2binpad(bn, buf, len) < 0) {
    KRVN_free(buf);
    return nullptr;
  }
  EC_POINT *ret = point != nullptr ? point : EC_POINT_new(group);
  if (ret == nullptr) {
    KRVN_free(buf);
    return nullptr;
  }
  if (!EC_POINT_oct2point(group, ret, buf, static_cast<size_t>(len), ctx)) {
    // Only a point created here is released; one passed in stays the caller's to free, even on
    // failure.
    if (ret != point) EC_POINT_clear_free(ret);
    KRVN_free(buf);
    return nullptr;
  }
  KRVN_free(buf);
  return ret;
}

char *EC_POINT_point2hex(const EC_GROUP *group, const EC_POINT *point,
                         point_conversion_form_t form, BN_CTX *ctx) {
  static const char kDigits[] = "0123456789ABCDEF";
  unsigned char *buf = nullptr;
  const size_t len = EC_POINT_point2oct_alloc(group, point, form, &buf, ctx);
  if (len == 0) return nullptr;
  // Two digits for each byte plus the terminator: a 33-byte encoding gives 66 digits with the
  // terminator at index 66. If this allocation fails, control still reaches the release of buf and
  // null is returned.
  auto *ret = static_cast<char *>(KRVN_malloc(static_cast<uint32_t>(2 * len + 2)));
  if (ret != nullptr) {
    for (size_t i = 0; i < len; ++i) {
      // High nibble first, so byte 0x4A is written as "4A".
      ret[2 * i] = kDigits[buf[i] >> 4];
      ret[2 * i + 1] = kDigits[buf[i] & 15];
    }
    ret[2 * len] = '\0';
  }
  KRVN_free(buf);
  return ret;
}

EC_POINT *EC_POINT_hex2point(const EC_GROUP *group, const char *hex, EC_POINT *point,
                             BN_CTX *ctx) {
  if (group == nullptr || hex == nullptr) return nullptr;
  EC_POINT *ret = point != nullptr ? point : EC_POINT_new(group);
  if (ret == nullptr) return nullptr;
  // Two digits make one byte, so half the text length bounds the decoded size; got receives the
  // actual count.
  const size_t n = std::strlen(hex) / 2;
  auto *buf = static_cast<unsigned char *>(KRVN_malloc(static_cast<uint32_t>(n > 0 ? n : 1)));
  size_t got = 0;
  // The order matters: the text is decoded only into an allocated buffer, and got is read only
  // after decoding has succeeded.
  const bool ok = buf != nullptr && KORVANE_hexstr2buf_ex(buf, n, &got, hex, '\0') &&
                  EC_POINT_oct2point(group, ret, buf, got, ctx);
  if (buf != nullptr) KRVN_clear_free(buf, static_cast<uint32_t>(n > 0 ? n : 1));
  if (!ok) {
    if (ret != point) EC_POINT_clear_free(ret);
    return nullptr;
  }
  return ret;
}

}  // extern "C"
