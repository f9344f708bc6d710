// The octet framing both point codecs share: form bytes, lengths, the
// coordinate layout, and the translation of a failed root into EC reasons.
// The codecs differ only in the field length, the range of a coordinate,
// the compressed bit and the equation they solve.
#ifndef QUORIX_CRYPTO_EC_EC_OCT_FRAME_H
#define QUORIX_CRYPTO_EC_EC_OCT_FRAME_H

#include "crypto/ec/ec_local.h"
#include "include/korvane/err.h"

namespace ec {

inline int oct_fail(int reason) {
  ERR_raise(ERR_LIB_EC, reason);
  return 0;
}

inline bool oct_refuse(int reason) {
  ERR_raise(ERR_LIB_EC, reason);
  return false;
}

// The encoding's length, or 0 with the reason recorded. *final is set when
// no coordinates are needed: a length query, or the point at infinity.
inline size_t oct_encoded_length(const EC_GROUP *group, const EC_POINT *point,
                                 point_conversion_form_t form, unsigned char *buf, size_t len,
                                 size_t field_len, bool *final) {
  *final = true;
  if (form != POINT_CONVERSION_COMPRESSED && form != POINT_CONVERSION_UNCOMPRESSED &&
      form != POINT_CONVERSION_HYBRID)
    return static_cast<size_t>(oct_fail(EC_R_INVALID_FORM));
  if (EC_POINT_is_at_infinity(group, point)) {
    if (buf != nullptr) {
      if (len < 1) return static_cast<size_t>(oct_fail(EC_R_BUFFER_TOO_SMALL));
      buf[0] = 0;
    }
    return 1;
  }
  const size_t ret = form == POINT_CONVERSION_COMPRESSED ? 1 + field_len : 1 + 2 * field_len;
  if (buf == nullptr) return ret;
  if (len < ret) return static_cast<size_t>(oct_fail(EC_R_BUFFER_TOO_SMALL));
  *final = false;
  return ret;
}

// Writes the form byte with the compressed bit, x, and y unless compressed,
// each left-padded to field_len bytes; ret on success.
inline size_t oct_write(unsigned char *buf, point_conversion_form_t form, int y_bit,
                        const BIGNUM *x, const BIGNUM *y, size_t field_len, size_t ret) {
  buf[0] = static_cast<unsigned char>(form + (form != POINT_CONVERSION_UNCOMPRESSED ? y_bit : 0));
  const int n = static_cast<int>(field_len);
  if (BN_bn2binpad(x, buf + 1, n) != n ||
      (form != POINT_CONVERSION_COMPRESSED && BN_bn2binpad(y, buf + 1 + field_len, n) != n))
    return static_cast<size_t>(oct_fail(ERR_R_INTERNAL_ERROR));
  return ret;
}

struct OctHeader {
  int form;
  int y_bit;
};

// Checks the first byte and the length. False when decoding ends here, with
// *result the answer: 0 with the reason recorded, or the result of setting
// the point to infinity.
inline bool oct_read_header(const EC_GROUP *group, EC_POINT *point, const unsigned char *buf,
                            size_t len, size_t field_len, OctHeader *h, int *result) {
  *result = 0;
  if (len == 0) return oct_refuse(EC_R_BUFFER_TOO_SMALL);
  h->form = buf[0] & ~1;
  h->y_bit = buf[0] & 1;
  const int form = h->form;
  if ((form != 0 && form != POINT_CONVERSION_COMPRESSED && form != POINT_CONVERSION_UNCOMPRESSED &&
       form != POINT_CONVERSION_HYBRID) ||
      ((form == 0 || form == POINT_CONVERSION_UNCOMPRESSED) && h->y_bit))
    return oct_refuse(EC_R_INVALID_ENCODING);
  if (form == 0) {
    if (len != 1) return oct_refuse(EC_R_INVALID_ENCODING);
    *result = EC_POINT_set_to_infinity(group, point);
    return false;
  }
  if (len != (form == POINT_CONVERSION_COMPRESSED ? 1 + field_len : 1 + 2 * field_len))
    return oct_refuse(EC_R_INVALID_ENCODING);
  return true;
}

// After a root finder failed under an error mark: its "no root" reason
// becomes "invalid compressed point" and leaves nothing behind; any other
// failure stays queued below "BN lib". Returns 0.
inline int oct_root_failed(int no_root_reason) {
  const uint32_t err = ERR_peek_last_error();
  if (ERR_GET_LIB(err) == ERR_LIB_BN && ERR_GET_REASON(err) == no_root_reason) {
    ERR_pop_to_mark();
    return oct_fail(EC_R_INVALID_COMPRESSED_POINT);
  }
  ERR_clear_last_mark();
  return oct_fail(ERR_R_BN_LIB);
}

}  // namespace ec

#endif
