// Copies, bounded texts, ASCII comparison and strict number parsing.
#include <cstdint>
#include <cstring>

#include "include/internal/ctype.h"
#include "include/internal/rt_errno.h"
#include "include/korvane/crypto.h"
#include "include/korvane/crypto_str.h"

namespace {

// Allocation sizes are 32-bit; a copy that cannot be described in one
// fails instead of being cut short by the conversion.
constexpr size_t kMaxCopy = 0x7FFFFFFF;

int digit_value(int c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'z') return c - 'a' + 10;
  if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
  return 99;
}

// The platform C runtime's unsigned conversion: unsigned long is 32 bits
// there, so a value above 0xFFFFFFFF overflows on every build alike. On
// overflow the result is the largest value and nothing counts as consumed.
// The error number goes to *error (left alone on success).
uint32_t rt_strtoul32(const char *str, const char **end, int base, int32_t *error) {
  const char *p = str;
  *end = str;
  if (base < 0 || base == 1 || base > 36) {
    *error = KRVN_EINVAL;
    return 0;
  }
  while (krvn_ctype_check(static_cast<unsigned char>(*p), CTYPE_MASK_space)) ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  bool hex_prefix = p[0] == '0' && (p[1] == 'x' || p[1] == 'X') && digit_value(p[2]) < 16;
  if ((base == 0 || base == 16) && hex_prefix) {
    p += 2;
    base = 16;
  } else if (base == 0) {
    base = p[0] == '0' ? 8 : 10;
  }
  uint32_t value = 0;
  bool overflow = false;
  const char *digits = p;
  for (int d; (d = digit_value(*p)) < base; ++p) {
    auto b = static_cast<uint32_t>(base);
    if (value > (UINT32_MAX - static_cast<uint32_t>(d)) / b) overflow = true;
    value = value * b + static_cast<uint32_t>(d);
  }
  if (p == digits) return 0;
  if (overflow) {
    *error = KRVN_ERANGE;
    return UINT32_MAX;
  }
  *end = p;
  return negative ? 0u - value : value;
}

}  // namespace

extern "C" {

char *CRYPTO_strdup(const char *str, const char *file, int line) {
  if (str == nullptr) return nullptr;
  size_t len = std::strlen(str);
  if (len >= kMaxCopy) return nullptr;
  auto *copy = static_cast<char *>(CRYPTO_malloc(static_cast<uint32_t>(len + 1), file, line));
  if (copy != nullptr) std::memcpy(copy, str, len + 1);
  return copy;
}

char *CRYPTO_strndup(const char *str, size_t s, const char *file, int line) {
  if (str == nullptr) return nullptr;
  size_t len = KORVANE_strnlen(str, s);
  if (len >= kMaxCopy) return nullptr;
  auto *copy = static_cast<char *>(CRYPTO_malloc(static_cast<uint32_t>(len + 1), file, line));
  if (copy == nullptr) return nullptr;
  std::memcpy(copy, str, len);
  copy[len] = '\0';
  return copy;
}

void *CRYPTO_memdup(const void *data, size_t siz, const char *file, int line) {
  if (data == nullptr || siz >= kMaxCopy) return nullptr;
  void *copy = CRYPTO_malloc(static_cast<uint32_t>(siz), file, line);
  if (copy != nullptr) std::memcpy(copy, data, siz);
  return copy;
}

size_t KORVANE_strnlen(const char *str, size_t maxlen) {
  size_t n = 0;
  while (n < maxlen && str[n] != '\0') ++n;
  return n;
}

size_t KORVANE_strlcpy(char *dst, const char *src, size_t size) {
  size_t copied = 0;
  for (; copied + 1 < size && src[copied] != '\0'; ++copied) dst[copied] = src[copied];
  if (size != 0) dst[copied] = '\0';
  return copied + std::strlen(src + copied);
}

size_t KORVANE_strlcat(char *dst, const char *src, size_t size) {
  size_t used = KORVANE_strnlen(dst, size);
  if (used == size) return size + std::strlen(src);  // no terminator: leave it so
  return used + KORVANE_strlcpy(dst + used, src, size - used);
}

int KORVANE_strcasecmp(const char *s1, const char *s2) {
  // Names mostly meet in the same case: letters are lowered only where the
  // bytes differ.
  for (;; ++s1, ++s2) {
    const unsigned char c1 = static_cast<unsigned char>(*s1), c2 = static_cast<unsigned char>(*s2);
    if (c1 == c2) {
      if (c1 == '\0') return 0;
      continue;
    }
    const int a = krvn_tolower_inline(c1), b = krvn_tolower_inline(c2);
    if (a != b) return a - b;
  }
}

int KORVANE_strncasecmp(const char *s1, const char *s2, size_t n) {
  for (; n > 0; --n, ++s1, ++s2) {
    int a = krvn_tolower_inline(static_cast<unsigned char>(*s1));
    int b = krvn_tolower_inline(static_cast<unsigned char>(*s2));
    if (a != b) return a - b;
    if (a == '\0') return 0;
  }
  return 0;
}

int KORVANE_strtoul(const char *str, char **endptr, int base, unsigned long *num) {
  // The verdict is decided from the local number, not by reading the
  // task's word back; only the conversion's own failure leaves a number.
  int32_t error = 0;
  rt_set_toolkit_errno(0);
  const char *end = str;
  if (endptr != nullptr) *endptr = const_cast<char *>(str);
  if (num == nullptr || str == nullptr) return 0;
  // A minus sign would wrap the value round to a huge one; white space
  // ahead of it must not let it through.
  const char *first = str;
  while (krvn_ctype_check(static_cast<unsigned char>(*first), CTYPE_MASK_space)) ++first;
  if (*first == '-') return 0;
  *num = rt_strtoul32(str, &end, base, &error);
  if (endptr != nullptr) *endptr = const_cast<char *>(end);
  if (error != 0) {
    rt_set_toolkit_errno(error);
    return 0;
  }
  if (endptr == nullptr && *end != '\0') return 0;
  if (end == str) return 0;
  return 1;
}

const char *KORVANE_DIR_read(KORVANE_DIR_CTX **) {
  rt_set_toolkit_errno(KRVN_EINVAL);
  return nullptr;
}

int KORVANE_DIR_end(KORVANE_DIR_CTX **) {
  rt_set_toolkit_errno(KRVN_EINVAL);
  return 0;
}

}  // extern "C"
