// Numbers in and out of parameter records. Integer records hold a value of
// any size in the machine's byte order; 4 and 8 bytes are loaded and stored
// directly, every other size is converted byte by byte. A value that does
// not fit its destination is refused, never cut down.
// One routine each way (set_number, get_number) over a descriptor of the
// caller's type decides load, conversion or refusal for every pair of
// caller and record type, so each range, sign and precision refusal is
// written once; it hands the reason back and the public function records
// it under its own name.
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

// The checks give the reason of a refusal (0: none), which the public
// operation records under its own name.
int getter_args_reason(const KRVN_PARAM *p, const void *val) {
  return p == nullptr || val == nullptr || p->data == nullptr ? ERR_R_PASSED_NULL_PARAMETER : 0;
}

// A real record must hold exactly one double.
int real_size_reason(const KRVN_PARAM *p) {
  return p->data_size == sizeof(double) ? 0 : CRYPTO_R_PARAM_UNSUPPORTED_FLOATING_POINT_FORMAT;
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

// The caller's side of every conversion. One routine each way serves them
// all: the descriptor says how wide the caller's value is, whether it is
// signed and whether it is a real.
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

// An integer on its way between caller and record, held at full width.
struct Wide {
  bool is_signed;
  int64_t s;   // the value when is_signed
  uint64_t u;  // the value otherwise
};

Wide load_wide(const void *src, size_t width, bool is_signed) {
  Wide w{is_signed, 0, 0};
  if (is_signed)
    w.s = width == 4 ? load<int32_t>(src) : load<int64_t>(src);
  else
    w.u = width == 4 ? load<uint32_t>(src) : load<uint64_t>(src);
  return w;
}

bool is_negative(const Wide &w) { return w.is_signed && w.s < 0; }

template <class D>
bool wide_fits(const Wide &w) {
  return w.is_signed ? std::in_range<D>(w.s) : std::in_range<D>(w.u);
}

// Whether the value fits 4 or 8 bytes of the given signedness.
bool fits(const Wide &w, bool dest_signed, size_t width) {
  if (width == 4) return dest_signed ? wide_fits<int32_t>(w) : wide_fits<uint32_t>(w);
  return dest_signed ? wide_fits<int64_t>(w) : wide_fits<uint64_t>(w);
}

// Stores a value that fits into 4 or 8 bytes: its low bytes are the two's
// complement either way.
void store_wide(void *dest, size_t width, const Wide &w) {
  const uint64_t bits = w.is_signed ? static_cast<uint64_t>(w.s) : w.u;
  if (width == 4)
    store<uint32_t>(dest, static_cast<uint32_t>(bits));
  else
    store<uint64_t>(dest, bits);
}

double wide_to_double(const Wide &w) {
  return w.is_signed ? static_cast<double>(w.s) : static_cast<double>(w.u);
}

// A double holds every 4-byte integer and the 8-byte ones of magnitude
// below 2^53.
bool exact_in_double(const Wide &w, size_t width) {
  if (width == 4) return true;
  if (w.is_signed) return w.s > -kExactIntLimit && w.s < kExactIntLimit;
  return w.u < static_cast<uint64_t>(kExactIntLimit);
}

// An integral double as an integer of the given signedness; false when it
// is not one that 8 bytes of that signedness hold.
bool double_to_wide(double d, bool is_signed, Wide *w) {
  if (is_signed ? !is_int64(d) : !is_uint64(d)) return false;
  *w = is_signed ? Wide{true, static_cast<int64_t>(d), 0} : Wide{false, 0, static_cast<uint64_t>(d)};
  return true;
}

bool is_integer_record(const KRVN_PARAM *p) {
  return p->data_type == KRVN_PARAM_INTEGER || p->data_type == KRVN_PARAM_UNSIGNED_INTEGER;
}

// Records of other sizes than 4 and 8 are converted byte by byte.
bool direct_size(const KRVN_PARAM *p) { return p->data_size == 4 || p->data_size == 8; }

// The results of both routines: 1 when converted, minus the reason of a
// refusal for the public function to record under its own name, 0 when the
// byte-wise path has recorded its own.

int set_number(KRVN_PARAM *p, const NumType &t, const void *val) {
  p->return_size = 0;
  const bool dest_signed = p->data_type == KRVN_PARAM_INTEGER;
  if (p->data_type == KRVN_PARAM_REAL) {
    p->return_size = 8;
    if (p->data == nullptr) return 1;
    if (int r = real_size_reason(p)) return -r;
    double d = 0;
    if (t.real) {
      d = load<double>(val);
    } else {
      const Wide w = load_wide(val, t.width, t.is_signed);
      if (!exact_in_double(w, t.width)) return -CRYPTO_R_PARAM_CANNOT_BE_REPRESENTED_EXACTLY;
      d = wide_to_double(w);
    }
    store<double>(p->data, d);
    return 1;
  }
  if (!is_integer_record(p)) return -CRYPTO_R_PARAM_OF_INCOMPATIBLE_TYPE;

  Wide w{};
  if (t.real) {
    // A real must be an integer of the record's signedness, held exactly;
    // only the direct record sizes take one.
    p->return_size = 8;
    if (p->data == nullptr) return 1;
    if (!double_to_wide(load<double>(val), dest_signed, &w))
      return -CRYPTO_R_PARAM_CANNOT_BE_REPRESENTED_EXACTLY;
    if (!direct_size(p)) return -CRYPTO_R_PARAM_OF_INCOMPATIBLE_TYPE;
  } else {
    w = load_wide(val, t.width, t.is_signed);
    // A negative value has no unsigned record.
    if (!dest_signed && is_negative(w)) return -CRYPTO_R_PARAM_OF_INCOMPATIBLE_TYPE;
    p->return_size = t.width;
    if (p->data == nullptr) return 1;
    if (!direct_size(p)) {
      // The byte-wise path reports the caller's width until it has stored.
      const int r = t.is_signed ? (dest_signed ? signed_from_signed : unsigned_from_signed)(
                                      p->data, p->data_size, val, t.width)
                                : (dest_signed ? signed_from_unsigned : unsigned_from_unsigned)(
                                      p->data, p->data_size, val, t.width);
      if (r) p->return_size = p->data_size;
      return r;
    }
  }
  if (!fits(w, dest_signed, p->data_size)) return -CRYPTO_R_PARAM_VALUE_TOO_LARGE_FOR_DESTINATION;
  p->return_size = p->data_size;
  store_wide(p->data, p->data_size, w);
  return 1;
}

// A 4- or 8-byte record is loaded directly and range-checked against the
// caller's type, other sizes take the byte-wise path into a scratch copy
// (so that a refused value leaves the caller's variable as it was), and a
// real must be an integer the caller's type holds exactly.
int get_number(const KRVN_PARAM *p, const NumType &t, void *val) {
  if (is_integer_record(p)) {
    const bool src_signed = p->data_type == KRVN_PARAM_INTEGER;
    if (!direct_size(p)) {
      if (t.real) return -CRYPTO_R_PARAM_OF_INCOMPATIBLE_TYPE;
      unsigned char v[8] = {};
      const int r = t.is_signed ? (src_signed ? signed_from_signed : signed_from_unsigned)(
                                      v, t.width, p->data, p->data_size)
                                : (src_signed ? unsigned_from_signed : unsigned_from_unsigned)(
                                      v, t.width, p->data, p->data_size);
      if (r) std::memcpy(val, v, t.width);
      return r;
    }
    const Wide w = load_wide(p->data, p->data_size, src_signed);
    if (t.real) {
      if (!exact_in_double(w, p->data_size)) return -CRYPTO_R_PARAM_CANNOT_BE_REPRESENTED_EXACTLY;
      store<double>(val, wide_to_double(w));
      return 1;
    }
    if (!t.is_signed && is_negative(w))
      return -CRYPTO_R_PARAM_UNSIGNED_INTEGER_NEGATIVE_VALUE_UNSUPPORTED;
    if (!fits(w, t.is_signed, t.width)) return -CRYPTO_R_PARAM_VALUE_TOO_LARGE_FOR_DESTINATION;
    store_wide(val, t.width, w);
    return 1;
  }
  if (p->data_type == KRVN_PARAM_REAL) {
    if (int r = real_size_reason(p)) return -r;
    const double d = load<double>(p->data);
    if (t.real) {
      store<double>(val, d);
      return 1;
    }
    const bool exact = t.width == 4 ? (t.is_signed ? is_int32(d) : is_uint32(d))
                                    : (t.is_signed ? is_int64(d) : is_uint64(d));
    // A 32-bit signed target has long refused any real it cannot take as
    // too large; the other targets say it cannot be represented.
    if (!exact)
      return t.width == 4 && t.is_signed ? -CRYPTO_R_PARAM_VALUE_TOO_LARGE_FOR_DESTINATION
                                         : -CRYPTO_R_PARAM_CANNOT_BE_REPRESENTED_EXACTLY;
    Wide w{};
    double_to_wide(d, t.is_signed, &w);
    store_wide(val, t.width, w);
    return 1;
  }
  return -CRYPTO_R_PARAM_OF_INCOMPATIBLE_TYPE;
}

// The public side of a conversion, expanded in the public function so that
// a refusal is recorded under its name.
#define PARAM_FINISH(r) ((r) > 0 ? 1 : (r) < 0 ? PARAM_REFUSE(-(r)) : 0)
#define PARAM_GET(type)                                                        \
  if (int reason = getter_args_reason(p, val)) return PARAM_REFUSE(reason); \
  const int r = get_number(p, (type), val);                                  \
  return PARAM_FINISH(r)
#define PARAM_SET(type)                                              \
  if (p == nullptr) return PARAM_REFUSE(ERR_R_PASSED_NULL_PARAMETER); \
  const int r = set_number(p, (type), &val);                         \
  return PARAM_FINISH(r)

// The fixed-width public conversions by type, for the native ones below
// (on the target every native type is 4 bytes, so the 8-byte forms go unused).
int get_fixed(const KRVN_PARAM *p, int32_t *v) { return KRVN_PARAM_get_int32(p, v); }
int get_fixed(const KRVN_PARAM *p, uint32_t *v) { return KRVN_PARAM_get_uint32(p, v); }
[[maybe_unused]] int get_fixed(const KRVN_PARAM *p, int64_t *v) { return KRVN_PARAM_get_int64(p, v); }
[[maybe_unused]] int get_fixed(const KRVN_PARAM *p, uint64_t *v) { return KRVN_PARAM_get_uint64(p, v); }
int set_fixed(KRVN_PARAM *p, int32_t v) { return KRVN_PARAM_set_int32(p, v); }
int set_fixed(KRVN_PARAM *p, uint32_t v) { return KRVN_PARAM_set_uint32(p, v); }
[[maybe_unused]] int set_fixed(KRVN_PARAM *p, int64_t v) { return KRVN_PARAM_set_int64(p, v); }
[[maybe_unused]] int set_fixed(KRVN_PARAM *p, uint64_t v) { return KRVN_PARAM_set_uint64(p, v); }

// The fixed-width type of a native one: int, long, size and the time value
// are 4 bytes on the target and may be 8 elsewhere.
template <class T>
using FixedOf = std::conditional_t<
    std::is_signed_v<T>, std::conditional_t<sizeof(T) == 4, int32_t, int64_t>,
    std::conditional_t<sizeof(T) == 4, uint32_t, uint64_t>>;

template <class T>
int get_native(const KRVN_PARAM *p, T *val) {
  static_assert(sizeof(T) == 4 || sizeof(T) == 8);
  if (val == nullptr) {
    // Refused by the 32-bit getter whatever the width.
    std::conditional_t<std::is_signed_v<T>, int32_t, uint32_t> *none = nullptr;
    return get_fixed(p, none);
  }
  FixedOf<T> v;
  if (!get_fixed(p, &v)) return 0;
  *val = static_cast<T>(v);
  return 1;
}

template <class T>
int set_native(KRVN_PARAM *p, T val) {
  static_assert(sizeof(T) == 4 || sizeof(T) == 8);
  return set_fixed(p, static_cast<FixedOf<T>>(val));
}

}  // namespace

extern "C" {

int KRVN_PARAM_get_int32(const KRVN_PARAM *p, int32_t *val) { PARAM_GET(kInt32); }
int KRVN_PARAM_get_uint32(const KRVN_PARAM *p, uint32_t *val) { PARAM_GET(kUint32); }
int KRVN_PARAM_get_int64(const KRVN_PARAM *p, int64_t *val) { PARAM_GET(kInt64); }
int KRVN_PARAM_get_uint64(const KRVN_PARAM *p, uint64_t *val) { PARAM_GET(kUint64); }
int KRVN_PARAM_get_double(const KRVN_PARAM *p, double *val) { PARAM_GET(kReal); }

int KRVN_PARAM_set_int32(KRVN_PARAM *p, int32_t val) { PARAM_SET(kInt32); }
int KRVN_PARAM_set_uint32(KRVN_PARAM *p, uint32_t val) { PARAM_SET(kUint32); }
int KRVN_PARAM_set_int64(KRVN_PARAM *p, int64_t val) { PARAM_SET(kInt64); }
int KRVN_PARAM_set_uint64(KRVN_PARAM *p, uint64_t val) { PARAM_SET(kUint64); }
int KRVN_PARAM_set_double(KRVN_PARAM *p, double val) { PARAM_SET(kReal); }

int KRVN_PARAM_get_int(const KRVN_PARAM *p, int *val) { return get_native(p, val); }
int KRVN_PARAM_get_long(const KRVN_PARAM *p, long *val) { return get_native(p, val); }
int KRVN_PARAM_get_time_t(const KRVN_PARAM *p, time_t *val) { return get_native(p, val); }
int KRVN_PARAM_get_uint(const KRVN_PARAM *p, unsigned int *val) {
  return get_native(p, val);
}
int KRVN_PARAM_get_ulong(const KRVN_PARAM *p, unsigned long *val) {
  return get_native(p, val);
}
int KRVN_PARAM_get_size_t(const KRVN_PARAM *p, size_t *val) { return get_native(p, val); }

int KRVN_PARAM_set_int(KRVN_PARAM *p, int val) { return set_native(p, val); }
int KRVN_PARAM_set_long(KRVN_PARAM *p, long val) { return set_native(p, val); }
int KRVN_PARAM_set_time_t(KRVN_PARAM *p, time_t val) { return set_native(p, val); }
int KRVN_PARAM_set_uint(KRVN_PARAM *p, unsigned int val) { return set_native(p, val); }
int KRVN_PARAM_set_ulong(KRVN_PARAM *p, unsigned long val) { return set_native(p, val); }
int KRVN_PARAM_set_size_t(KRVN_PARAM *p, size_t val) { return set_native(p, val); }

}  // extern "C"
