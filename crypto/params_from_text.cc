// A parameter record from a textual setting ("name", "value"), typed by a
// description array: the control commands and configuration files of the
// toolkit speak text, the receivers want records.
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "crypto/params_local.h"
#include "include/internal/err.h"
#include "include/korvane/bn.h"
#include "include/korvane/crypto.h"
#include "include/korvane/crypto_str.h"
#include "include/korvane/err.h"
#include "include/korvane/params.h"

namespace {

// An integer read from text; freed whatever the outcome.
struct TextNumber {
  BIGNUM *bn = nullptr;
  bool negative = false;

  ~TextNumber() { BN_clear_free(bn); }
};

// Hexadecimal digits, or decimal (hexadecimal after "0x" or "0X"), each
// with an optional "-".
bool parse_number(const char *s, bool hex, TextNumber &n) {
  return (hex ? BN_hex2bn(&n.bn, s) : BN_asc2bn(&n.bn, s)) != 0;
}

// The buffer size of an integer for `def`; false on failure (recorded). A
// negative number is lowered in magnitude by one here, so that inverting
// its bytes later yields the two's complement.
bool integer_size(const KRVN_PARAM *def, TextNumber &n, size_t *buf_n) {
  const bool is_signed = def->data_type == KRVN_PARAM_INTEGER;
  if (BN_is_negative(n.bn)) {
    KRVN_RAISE_RETURN_IF(!is_signed, ERR_LIB_CRYPTO, CRYPTO_R_INVALID_NEGATIVE_VALUE, false);
    n.negative = true;
    if (!BN_add_word(n.bn, 1)) return false;
  }
  size_t bits = static_cast<size_t>(BN_num_bits(n.bn));
  if (is_signed && bits % 8 == 0) bits += 8;  // room for the sign
  *buf_n = (bits + 7) / 8;
  if (def->data_size != 0) {
    KRVN_RAISE_RETURN_IF(bits > size_t{8} * def->data_size,
                         ERR_LIB_CRYPTO, CRYPTO_R_TOO_SMALL_BUFFER, false);
    *buf_n = def->data_size;
  }
  return true;
}

// The magnitude in buf_n bytes in the machine's order; a negative number,
// already lowered by one, becomes two's complement by inversion.
bool store_integer(unsigned char *buf, size_t buf_n, const TextNumber &n) {
  if (buf_n > INT_MAX ||
      krvn::params::bn_to_record(n.bn, buf, static_cast<int>(buf_n), false) < 0)
    return false;
  if (n.negative)
    for (size_t i = 0; i < buf_n; ++i) buf[i] = static_cast<unsigned char>(~buf[i]);
  return true;
}

}  // namespace

extern "C" {

int KRVN_PARAM_allocate_from_text(KRVN_PARAM *to, const KRVN_PARAM *paramdefs, const char *key,
                                  const char *value, size_t value_n, int *found) {
  if (to == nullptr || paramdefs == nullptr) return 0;
  KRVN_RAISE_RETURN_IF(value == nullptr, ERR_LIB_CRYPTO, ERR_R_PASSED_NULL_PARAMETER, 0);
  bool ishex = false;
  if (key != nullptr && std::strncmp(key, "hex", 3) == 0) {
    ishex = true;
    key += 3;
  }
  const KRVN_PARAM *def = KRVN_PARAM_locate_const(paramdefs, key);
  if (found != nullptr) *found = def != nullptr;
  if (def == nullptr) return 0;

  TextNumber num;
  size_t buf_n = 0;
  switch (def->data_type) {
    case KRVN_PARAM_INTEGER:
    case KRVN_PARAM_UNSIGNED_INTEGER: {
      if (!parse_number(value, ishex, num) || !integer_size(def, num, &buf_n)) return 0;
      break;
    }
    case KRVN_PARAM_UTF8_STRING:
      KRVN_RAISE_RETURN_IF(ishex, ERR_LIB_CRYPTO, ERR_R_PASSED_INVALID_ARGUMENT, 0);
      buf_n = std::strlen(value) + 1;
      break;
    case KRVN_PARAM_OCTET_STRING:
      if (ishex) {
        size_t l = std::strlen(value);
        KRVN_RAISE_RETURN_IF((l & 1) != 0, ERR_LIB_CRYPTO, CRYPTO_R_ODD_NUMBER_OF_DIGITS, 0);
        buf_n = l / 2;
      } else {
        buf_n = value_n;
      }
      break;
    default:
      break;
  }
  KRVN_RAISE_RETURN_IF(buf_n > UINT32_MAX - 1, ERR_LIB_CRYPTO, CRYPTO_R_TOO_MANY_BYTES, 0);
  auto *buf = static_cast<unsigned char *>(KRVN_zalloc(static_cast<uint32_t>(buf_n > 0 ? buf_n : 1)));
  if (buf == nullptr) return 0;
  size_t size = buf_n;
  if (buf_n > 0) {
    switch (def->data_type) {
      case KRVN_PARAM_INTEGER:
      case KRVN_PARAM_UNSIGNED_INTEGER:
        if (!store_integer(buf, buf_n, num)) {
          KRVN_free(buf);
          return 0;
        }
        break;
      case KRVN_PARAM_UTF8_STRING:
        std::strncpy(reinterpret_cast<char *>(buf), value, buf_n);
        size = buf_n - 1;
        break;
      case KRVN_PARAM_OCTET_STRING:
        if (ishex) {
          if (!KORVANE_hexstr2buf_ex(buf, buf_n, &size, value, ':')) {
            KRVN_free(buf);
            return 0;
          }
        } else {
          std::memcpy(buf, value, buf_n);
        }
        break;
      default:
        break;
    }
  }
  to->key = def->key;
  to->data_type = def->data_type;
  to->data = buf;
  to->data_size = static_cast<uint32_t>(size);
  to->return_size = KRVN_PARAM_NOT_MODIFIED;
  return 1;
}

}  // extern "C"
