// Numbers in and out of parameter records. Integer records hold a value of
// any size in the machine's byte order; 4 and 8 bytes are loaded and stored
// directly, every other size is converted byte by byte. A value that does
// not fit its destination is refused, never cut down.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <type_traits>
#include <utility>

#include "crypto/params_local.h"
#include "include/korvane/err.h"
#include "include/korvane/params.h"

// The conversions belong to the record module and report under its name.
#undef KRVN_FILE
#define KRVN_FILE "crypto/params"

namespace {

constexpr bool kBigEndian = std::endian::native == std::endian::big;

// 2^53: from here on doubles no longer hold every integer.
constexpr int64_t kExactIntLimit = int64_t{1} << 53;
constexpr double kTwo63 = 9223372036854775808.0;
constexpr double kTwo64 = 18446744073709551616.0;

// Position of the byte of rank k (0 = most significant) in an n-byte integer.
inline size_t at(size_t k, size_t n) { return kBigEndian ? k : n - 1 - k; }

inline unsigned char top_byte(const unsigned char *v, size_t n) { return n == 0 ? 0 : v[at(0, n)]; }

template <class T>
inline T load(const void *p) {
  T v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
template <class T>
inline void store(void *p, T v) {
  std::memcpy(p, &v, sizeof v);
}

// Copies an integer of src_len bytes into dest_len bytes: widening pads with
// `pad`; narrowing requires every dropped byte to equal `pad` and, for a
// signed result, the kept top bit to agree with the pad's sign.
int copy_integer(unsigned char *dest, size_t dest_len, const unsigned char *src, size_t src_len,
                 unsigned char pad, int signed_int) {
  if (src_len < dest_len) {
    size_t n = dest_len - src_len;
    for (size_t k = 0; k < n; ++k) dest[at(k, dest_len)] = pad;
    for (size_t k = 0; k < src_len; ++k) dest[at(n + k, dest_len)] = src[at(k, src_len)];
    return 1;
  }
  size_t n = src_len - dest_len;
  bool fits = true;
  for (size_t k = 0; k < n && fits; ++k) fits = src[at(k, src_len)] == pad;
  if (fits && dest_len == 0) fits = pad == 0;  // nothing but zero fits in no bytes
  if (fits && signed_int && dest_len != 0) fits = ((pad ^ src[at(n, src_len)]) & 0x80) == 0;
  if (!fits) return PARAM_REFUSE(CRYPTO_R_PARAM_VALUE_TOO_LARGE_FOR_DESTINATION);
  for (size_t k = 0; k < dest_len; ++k) dest[at(k, dest_len)] = src[at(n + k, src_len)];
  return 1;
}

int signed_from_signed(void *dest, size_t dest_len, const void *src, size_t src_len) {
  auto *s = static_cast<const unsigned char *>(src);
  unsigned char pad = (top_byte(s, src_len) & 0x80) != 0 ? 0xFF : 0x00;
  return copy_integer(static_cast<unsigned char *>(dest), dest_len, s, src_len, pad, 1);
}

int signed_from_unsigned(void *dest, size_t dest_len, const void *src, size_t src_len) {
  return copy_integer(static_cast<unsigned char *>(dest), dest_len,
                      static_cast<const unsigned char *>(src), src_len, 0, 1);
}

int unsigned_from_signed(void *dest, size_t dest_len, const void *src, size_t src_len) {
  auto *s = static_cast<const unsigned char *>(src);
  if ((top_byte(s, src_len) & 0x80) != 0) return PARAM_REFUSE(CRYPTO_R_PARAM_UNSIGNED_INTEGER_NEGATIVE_VALUE_UNSUPPORTED);
  return copy_integer(static_cast<unsigned char *>(dest), dest_len, s, src_len, 0, 0);
}

int unsigned_from_unsigned(void *dest, size_t dest_len, const void *src, size_t src_len) {
  return copy_integer(static_cast<unsigned char *>(dest), dest_len,
                      static_cast<const unsigned char *>(src), src_len, 0, 0);
}

int general_set_int(KRVN_PARAM *p, const void *val, uint32_t val_size) {
  int r = 0;
  p->return_size = val_size;
  if (p->data == nullptr) return 1;
  if (p->data_type == KRVN_PARAM_INTEGER)
    r = signed_from_signed(p->data, p->data_size, val, val_size);
  else if (p->data_type == KRVN_PARAM_UNSIGNED_INTEGER)
    r = unsigned_from_signed(p->data, p->data_size, val, val_size);
  else
    ERR_raise(ERR_LIB_CRYPTO, CRYPTO_R_PARAM_NOT_INTEGER_TYPE);
  p->return_size = r ? p->data_size : val_size;
  return r;
}

int general_set_uint(KRVN_PARAM *p, const void *val, uint32_t val_size) {
  int r = 0;
  p->return_size = val_size;
  if (p->data == nullptr) return 1;
  if (p->data_type == KRVN_PARAM_INTEGER)
    r = signed_from_unsigned(p->data, p->data_size, val, val_size);
  else if (p->data_type == KRVN_PARAM_UNSIGNED_INTEGER)
    r = unsigned_from_unsigned(p->data, p->data_size, val, val_size);
  else
    ERR_raise(ERR_LIB_CRYPTO, CRYPTO_R_PARAM_NOT_INTEGER_TYPE);
  p->return_size = r ? p->data_size : val_size;
  return r;
}

// The generic getters convert into a scratch copy so that a refused value
// leaves the caller's variable as it was.
template <class T>
int general_get_int(const KRVN_PARAM *p, T *val) {
  if (p->data == nullptr) return PARAM_REFUSE(ERR_R_PASSED_NULL_PARAMETER);
  T v{};
  int r = 0;
  if (p->data_type == KRVN_PARAM_INTEGER)
    r = signed_from_signed(&v, sizeof v, p->data, p->data_size);
  else if (p->data_type == KRVN_PARAM_UNSIGNED_INTEGER)
    r = signed_from_unsigned(&v, sizeof v, p->data, p->data_size);
  else
    ERR_raise(ERR_LIB_CRYPTO, CRYPTO_R_PARAM_NOT_INTEGER_TYPE);
  if (r) *val = v;
  return r;
}

template <class T>
int general_get_uint(const KRVN_PARAM *p, T *val) {
  if (p->data == nullptr) return PARAM_REFUSE(ERR_R_PASSED_NULL_PARAMETER);
  T v{};
  int r = 0;
  if (p->data_type == KRVN_PARAM_INTEGER)
    r = unsigned_from_signed(&v, sizeof v, p->data, p->data_size);
  else if (p->data_type == KRVN_PARAM_UNSIGNED_INTEGER)
    r = unsigned_from_unsigned(&v, sizeof v, p->data, p->data_size);
  else
    ERR_raise(ERR_LIB_CRYPTO, CRYPTO_R_PARAM_NOT_INTEGER_TYPE);
  if (r) *val = v;
  return r;
}

bool is_int32(double d) {
  return d >= -2147483648.0 && d <= 2147483647.0 && d == static_cast<double>(static_cast<int32_t>(d));
}
bool is_uint32(double d) {
  return d >= 0.0 && d <= 4294967295.0 && d == static_cast<double>(static_cast<uint32_t>(d));
}
bool is_int64(double d) {
  return d >= -kTwo63 && d < kTwo63 && d == static_cast<double>(static_cast<int64_t>(d));
}
bool is_uint64(double d) {
  return d >= 0.0 && d < kTwo64 && d == static_cast<double>(static_cast<uint64_t>(d));
}

// The checks give the reason of a refusal (0: none), which the public
// operation records under its own name.
int getter_args_reason(const KRVN_PARAM *p, const void *val) {
  return p == nullptr || val == nullptr || p->data == nullptr ? ERR_R_PASSED_NULL_PARAMETER : 0;
}

// A real record must hold exactly one double.
int real_size_reason(const KRVN_PARAM *p) {
  return p->data_size == sizeof(double) ? 0 : CRYPTO_R_PARAM_UNSUPPORTED_FLOATING_POINT_FORMAT;
}

// The integer getters share one rule: a 4- or 8-byte record is loaded
// directly and range-checked against the target, other sizes take the
// byte-wise path, and a real must be an integer the target holds exactly.
// Result: 1 when stored, minus the reason of a refusal to record under the
// public name, 0 when the byte-wise path has recorded its own.
template <class T>
int get_integer(const KRVN_PARAM *p, T *val) {
  constexpr bool kSigned = std::is_signed_v<T>;
  constexpr auto kMin = std::numeric_limits<T>::min();
  constexpr auto kMax = std::numeric_limits<T>::max();
  const bool fast = p->data_size == 4 || p->data_size == 8;
  switch (p->data_type) {
    case KRVN_PARAM_INTEGER: {
      if (!fast) return kSigned ? general_get_int(p, val) : general_get_uint(p, val);
      int64_t v = p->data_size == 4 ? load<int32_t>(p->data) : load<int64_t>(p->data);
      if (!kSigned && v < 0) return -CRYPTO_R_PARAM_UNSIGNED_INTEGER_NEGATIVE_VALUE_UNSUPPORTED;
      if (std::cmp_less(v, kMin) || std::cmp_greater(v, kMax))
        return -CRYPTO_R_PARAM_VALUE_TOO_LARGE_FOR_DESTINATION;
      *val = static_cast<T>(v);
      return 1;
    }
    case KRVN_PARAM_UNSIGNED_INTEGER: {
      if (!fast) return kSigned ? general_get_int(p, val) : general_get_uint(p, val);
      uint64_t v = p->data_size == 4 ? load<uint32_t>(p->data) : load<uint64_t>(p->data);
      if (std::cmp_greater(v, kMax)) return -CRYPTO_R_PARAM_VALUE_TOO_LARGE_FOR_DESTINATION;
      *val = static_cast<T>(v);
      return 1;
    }
    case KRVN_PARAM_REAL: {
      if (int r = real_size_reason(p)) return -r;
      double d = load<double>(p->data);
      bool exact = sizeof(T) == 4 ? (kSigned ? is_int32(d) : is_uint32(d))
                                  : (kSigned ? is_int64(d) : is_uint64(d));
      if (!exact)
        return std::is_same_v<T, int32_t> ? -CRYPTO_R_PARAM_VALUE_TOO_LARGE_FOR_DESTINATION
                                          : -CRYPTO_R_PARAM_CANNOT_BE_REPRESENTED_EXACTLY;
      *val = static_cast<T>(d);
      return 1;
    }
    default:
      return -CRYPTO_R_PARAM_OF_INCOMPATIBLE_TYPE;
  }
}

// Getter of a native type by its width: int, long, size and the time value
// are 4 bytes on the target and may be 8 elsewhere.
template <class T>
int get_signed_native(const KRVN_PARAM *p, T *val) {
  static_assert(sizeof(T) == 4 || sizeof(T) == 8);
  if (val == nullptr) {
    int32_t *none = nullptr;
    return KRVN_PARAM_get_int32(p, none);
  }
  if constexpr (sizeof(T) == 4) {
    int32_t v;
    if (!KRVN_PARAM_get_int32(p, &v)) return 0;
    *val = static_cast<T>(v);
  } else {
    int64_t v;
    if (!KRVN_PARAM_get_int64(p, &v)) return 0;
    *val = static_cast<T>(v);
  }
  return 1;
}

template <class T>
int get_unsigned_native(const KRVN_PARAM *p, T *val) {
  static_assert(sizeof(T) == 4 || sizeof(T) == 8);
  if (val == nullptr) {
    uint32_t *none = nullptr;
    return KRVN_PARAM_get_uint32(p, none);
  }
  if constexpr (sizeof(T) == 4) {
    uint32_t v;
    if (!KRVN_PARAM_get_uint32(p, &v)) return 0;
    *val = static_cast<T>(v);
  } else {
    uint64_t v;
    if (!KRVN_PARAM_get_uint64(p, &v)) return 0;
    *val = static_cast<T>(v);
  }
  return 1;
}

template <class T>
int set_signed_native(KRVN_PARAM *p, T val) {
  static_assert(sizeof(T) == 4 || sizeof(T) == 8);
  if constexpr (sizeof(T) == 4)
    return KRVN_PARAM_set_int32(p, static_cast<int32_t>(val));
  else
    return KRVN_PARAM_set_int64(p, static_cast<int64_t>(val));
}

template <class T>
int set_unsigned_native(KRVN_PARAM *p, T val) {
  static_assert(sizeof(T) == 4 || sizeof(T) == 8);
  if constexpr (sizeof(T) == 4)
    return KRVN_PARAM_set_uint32(p, static_cast<uint32_t>(val));
  else
    return KRVN_PARAM_set_uint64(p, static_cast<uint64_t>(val));
}

// The setters' source types. One routine serves them all: the descriptor
// says how wide the caller's value is, whether it is signed and whether it
// is a real.
struct NumType {
  uint8_t width;
  bool is_signed;
  bool real;
};
constexpr NumType kInt32{4, true, false};
constexpr NumType kUint32{4, false, false};
constexpr NumType kInt64{8, true, false};
constexpr NumType kUint64{8, false, false};
constexpr NumType kReal{8, true, true};

// An integer on its way into a record, held at full width.
struct Wide {
  bool is_signed;
  int64_t s;   // the value when is_signed
  uint64_t u;  // the value otherwise
};

Wide widen(const NumType &t, const void *val) {
  Wide w{t.is_signed, 0, 0};
  if (t.is_signed)
    w.s = t.width == 4 ? load<int32_t>(val) : load<int64_t>(val);
  else
    w.u = t.width == 4 ? load<uint32_t>(val) : load<uint64_t>(val);
  return w;
}

template <class D>
bool wide_fits(const Wide &w) {
  return w.is_signed ? std::in_range<D>(w.s) : std::in_range<D>(w.u);
}

// Whether the value fits a 4- or 8-byte record of the given signedness.
bool fits_record(const Wide &w, bool dest_signed, uint32_t size) {
  if (size == 4) return dest_signed ? wide_fits<int32_t>(w) : wide_fits<uint32_t>(w);
  return dest_signed ? wide_fits<int64_t>(w) : wide_fits<uint64_t>(w);
}

// Stores a value that fits into a 4- or 8-byte record: its low bytes are the
// record's two's complement either way.
void store_wide(void *dest, uint32_t size, const Wide &w) {
  const uint64_t bits = w.is_signed ? static_cast<uint64_t>(w.s) : w.u;
  if (size == 4)
    store<uint32_t>(dest, static_cast<uint32_t>(bits));
  else
    store<uint64_t>(dest, bits);
}

// A double for a record holds every 4-byte integer and 8-byte ones below 2^53.
bool wide_exact_in_double(const Wide &w) {
  if (w.is_signed) return w.s > -kExactIntLimit && w.s < kExactIntLimit;
  return w.u < static_cast<uint64_t>(kExactIntLimit);
}

int set_number(KRVN_PARAM *p, const NumType &t, const void *val) {
  if (p == nullptr) return PARAM_REFUSE(ERR_R_PASSED_NULL_PARAMETER);
  p->return_size = 0;
  const bool dest_int = p->data_type == KRVN_PARAM_INTEGER;
  const bool dest_uint = p->data_type == KRVN_PARAM_UNSIGNED_INTEGER;
  if (p->data_type == KRVN_PARAM_REAL) {
    p->return_size = 8;
    if (p->data == nullptr) return 1;
    if (int r = real_size_reason(p)) return PARAM_REFUSE(r);
    double d;
    if (t.real) {
      d = load<double>(val);
    } else {
      const Wide w = widen(t, val);
      if (t.width == 8 && !wide_exact_in_double(w))
        return PARAM_REFUSE(CRYPTO_R_PARAM_CANNOT_BE_REPRESENTED_EXACTLY);
      d = w.is_signed ? static_cast<double>(w.s) : static_cast<double>(w.u);
    }
    store<double>(p->data, d);
    return 1;
  }
  if (!dest_int && !dest_uint) return PARAM_REFUSE(CRYPTO_R_PARAM_OF_INCOMPATIBLE_TYPE);

  Wide w{};
  if (t.real) {
    // A real must be an integer of the record's signedness, held exactly;
    // only the direct record sizes take one.
    p->return_size = 8;
    if (p->data == nullptr) return 1;
    const double d = load<double>(val);
    if (!(dest_int ? is_int64(d) : is_uint64(d)))
      return PARAM_REFUSE(CRYPTO_R_PARAM_CANNOT_BE_REPRESENTED_EXACTLY);
    w = dest_int ? Wide{true, static_cast<int64_t>(d), 0} : Wide{false, 0, static_cast<uint64_t>(d)};
    if (p->data_size != 4 && p->data_size != 8)
      return PARAM_REFUSE(CRYPTO_R_PARAM_OF_INCOMPATIBLE_TYPE);
  } else {
    w = widen(t, val);
    // A negative value has no unsigned record.
    if (dest_uint && w.is_signed && w.s < 0) return PARAM_REFUSE(CRYPTO_R_PARAM_OF_INCOMPATIBLE_TYPE);
    p->return_size = t.width;
    if (p->data == nullptr) return 1;
    if (p->data_size != 4 && p->data_size != 8)
      return t.is_signed ? general_set_int(p, val, t.width) : general_set_uint(p, val, t.width);
  }
  if (!fits_record(w, dest_int, p->data_size))
    return PARAM_REFUSE(CRYPTO_R_PARAM_VALUE_TOO_LARGE_FOR_DESTINATION);
  p->return_size = p->data_size;
  store_wide(p->data, p->data_size, w);
  return 1;
}

}  // namespace

extern "C" {

int KRVN_PARAM_get_int32(const KRVN_PARAM *p, int32_t *val) {
  if (int r = getter_args_reason(p, val)) return PARAM_REFUSE(r);
  if (int r = get_integer(p, val)) return r > 0 ? 1 : PARAM_REFUSE(-r);
  return 0;
}

int KRVN_PARAM_get_uint32(const KRVN_PARAM *p, uint32_t *val) {
  if (int r = getter_args_reason(p, val)) return PARAM_REFUSE(r);
  if (int r = get_integer(p, val)) return r > 0 ? 1 : PARAM_REFUSE(-r);
  return 0;
}

int KRVN_PARAM_get_int64(const KRVN_PARAM *p, int64_t *val) {
  if (int r = getter_args_reason(p, val)) return PARAM_REFUSE(r);
  if (int r = get_integer(p, val)) return r > 0 ? 1 : PARAM_REFUSE(-r);
  return 0;
}

int KRVN_PARAM_get_uint64(const KRVN_PARAM *p, uint64_t *val) {
  if (int r = getter_args_reason(p, val)) return PARAM_REFUSE(r);
  if (int r = get_integer(p, val)) return r > 0 ? 1 : PARAM_REFUSE(-r);
  return 0;
}

int KRVN_PARAM_get_double(const KRVN_PARAM *p, double *val) {
  if (int r = getter_args_reason(p, val)) return PARAM_REFUSE(r);
  switch (p->data_type) {
    case KRVN_PARAM_REAL:
      if (int r = real_size_reason(p)) return PARAM_REFUSE(r);
      *val = load<double>(p->data);
      return 1;
    case KRVN_PARAM_UNSIGNED_INTEGER:
      if (p->data_size == 4) {
        *val = load<uint32_t>(p->data);
        return 1;
      }
      if (p->data_size == 8) {
        uint64_t v = load<uint64_t>(p->data);
        if (v < static_cast<uint64_t>(kExactIntLimit)) {
          *val = static_cast<double>(v);
          return 1;
        }
        return PARAM_REFUSE(CRYPTO_R_PARAM_CANNOT_BE_REPRESENTED_EXACTLY);
      }
      break;
    case KRVN_PARAM_INTEGER:
      if (p->data_size == 4) {
        *val = load<int32_t>(p->data);
        return 1;
      }
      if (p->data_size == 8) {
        int64_t v = load<int64_t>(p->data);
        if (v > -kExactIntLimit && v < kExactIntLimit) {
          *val = static_cast<double>(v);
          return 1;
        }
        return PARAM_REFUSE(CRYPTO_R_PARAM_CANNOT_BE_REPRESENTED_EXACTLY);
      }
      break;
    default:
      break;
  }
  return PARAM_REFUSE(CRYPTO_R_PARAM_OF_INCOMPATIBLE_TYPE);
}

int KRVN_PARAM_set_int32(KRVN_PARAM *p, int32_t val) { return set_number(p, kInt32, &val); }
int KRVN_PARAM_set_uint32(KRVN_PARAM *p, uint32_t val) { return set_number(p, kUint32, &val); }
int KRVN_PARAM_set_int64(KRVN_PARAM *p, int64_t val) { return set_number(p, kInt64, &val); }
int KRVN_PARAM_set_uint64(KRVN_PARAM *p, uint64_t val) { return set_number(p, kUint64, &val); }
int KRVN_PARAM_set_double(KRVN_PARAM *p, double val) { return set_number(p, kReal, &val); }

int KRVN_PARAM_get_int(const KRVN_PARAM *p, int *val) { return get_signed_native(p, val); }
int KRVN_PARAM_get_long(const KRVN_PARAM *p, long *val) { return get_signed_native(p, val); }
int KRVN_PARAM_get_time_t(const KRVN_PARAM *p, time_t *val) { return get_signed_native(p, val); }
int KRVN_PARAM_get_uint(const KRVN_PARAM *p, unsigned int *val) {
  return get_unsigned_native(p, val);
}
int KRVN_PARAM_get_ulong(const KRVN_PARAM *p, unsigned long *val) {
  return get_unsigned_native(p, val);
}
int KRVN_PARAM_get_size_t(const KRVN_PARAM *p, size_t *val) { return get_unsigned_native(p, val); }

int KRVN_PARAM_set_int(KRVN_PARAM *p, int val) { return set_signed_native(p, val); }
int KRVN_PARAM_set_long(KRVN_PARAM *p, long val) { return set_signed_native(p, val); }
int KRVN_PARAM_set_time_t(KRVN_PARAM *p, time_t val) { return set_signed_native(p, val); }
int KRVN_PARAM_set_uint(KRVN_PARAM *p, unsigned int val) { return set_unsigned_native(p, val); }
int KRVN_PARAM_set_ulong(KRVN_PARAM *p, unsigned long val) { return set_unsigned_native(p, val); }
int KRVN_PARAM_set_size_t(KRVN_PARAM *p, size_t val) { return set_unsigned_native(p, val); }

}  // extern "C"
