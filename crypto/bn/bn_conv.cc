// Hexadecimal and decimal text of values, both ways, and the combined
// reader that takes either.
#include <cstdint>
#include <cstring>

#include "crypto/bn/bn_local.h"
#include "include/internal/err.h"
#include "include/korvane/crypto.h"
#include "include/korvane/crypto_str.h"
#include "include/korvane/err.h"

namespace {

constexpr BN_ULONG kDecBlock = 1000000000u;  // 10^9, the largest power of ten in a word
constexpr int kDecBlockDigits = 9;
// Digit counts from here on would overflow the bit count of the value.
constexpr int kMaxDigits = 1 << 29;

constexpr char kHexDigits[] = "0123456789ABCDEF";

bool is_hex(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
bool is_dec(char c) { return c >= '0' && c <= '9'; }

// Writes v in decimal, zero-padded to width digits; returns the digit count.
int put_decimal(char *out, BN_ULONG v, int width) {
  char digits[10];
  int n = 0;
  do {
    digits[n++] = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v != 0);
  while (n < width) digits[n++] = '0';
  for (int i = 0; i < n; ++i) out[i] = digits[n - 1 - i];
  return n;
}

// The counting and checking common to both readers: the number of digits
// after an optional "-", or 0 when there are none or too many.
int count_digits(const char *a, bool (*digit)(char), int *neg) {
  *neg = 0;
  if (a == nullptr || *a == '\0') return 0;
  if (*a == '-') {
    *neg = 1;
    ++a;
  }
  int i = 0;
  while (i < kMaxDigits && digit(a[i])) ++i;
  if (i == 0 || i >= kMaxDigits) return 0;
  return i;
}

// Zeroes the destination, or makes one; nullptr when that fails.
BIGNUM *destination(BIGNUM **bn) {
  if (*bn == nullptr) return BN_new();
  BN_zero(*bn);
  return *bn;
}

void finish(BIGNUM **bn, BIGNUM *ret, int neg) {
  bn_correct_top(ret);
  *bn = ret;
  if (ret->top != 0) ret->neg = neg;
}

}  // namespace

extern "C" {

char *BN_bn2hex(const BIGNUM *a) {
  if (BN_is_zero(a)) return KRVN_strdup("0");
  auto *buf = static_cast<char *>(KRVN_malloc(static_cast<uint32_t>(a->top) * 8 + 2));
  if (buf == nullptr) return nullptr;
  char *p = buf;
  if (a->neg != 0) *p++ = '-';
  bool started = false;
  for (int i = a->top - 1; i >= 0; --i) {
    for (int j = BN_BITS2 - 8; j >= 0; j -= 8) {
      const unsigned v = static_cast<unsigned>(a->d[i] >> j) & 0xFFu;
      if (started || v != 0) {
        *p++ = kHexDigits[v >> 4];
        *p++ = kHexDigits[v & 15];
        started = true;
      }
    }
  }
  *p = '\0';
  return buf;
}

char *BN_bn2dec(const BIGNUM *a) {
  const int bits = BN_num_bits(a);
  const int i = 3 * bits;
  const int num = i / 10 + i / 1000 + 2;
  const int blocks = num / kDecBlockDigits + 1;
  auto *bn_data = static_cast<BN_ULONG *>(KRVN_malloc(static_cast<uint32_t>(blocks) * sizeof(BN_ULONG)));
  auto *buf = static_cast<char *>(KRVN_malloc(static_cast<uint32_t>(num) + 3));
  BIGNUM *t = BN_dup(a);
  char *p = buf;
  if (bn_data == nullptr || buf == nullptr || t == nullptr) goto err;
  if (BN_is_zero(t)) {
    std::strcpy(p, "0");
  } else {
    if (BN_is_negative(t)) *p++ = '-';
    int n = 0;
    while (!BN_is_zero(t)) {
      if (n >= blocks) goto err;
      const BN_ULONG w = BN_div_word(t, kDecBlock);
      if (w == BN_MASK2) goto err;
      bn_data[n++] = w;
    }
    p += put_decimal(p, bn_data[--n], 0);
    while (n > 0) p += put_decimal(p, bn_data[--n], kDecBlockDigits);
    *p = '\0';
  }
  KRVN_free(bn_data);
  BN_free(t);
  return buf;
err:
  KRVN_free(bn_data);
  KRVN_free(buf);
  BN_free(t);
  return nullptr;
}

int BN_hex2bn(BIGNUM **bn, const char *a) {
  int neg;
  const int digits = count_digits(a, is_hex, &neg);
  if (digits == 0) return 0;
  const int num = digits + neg;
  if (bn == nullptr) return num;
  KRVN_RAISE_RETURN_IF(*bn != nullptr && ((*bn)->flags & BN_FLG_STATIC_DATA) != 0,
                       ERR_LIB_BN, ERR_R_PASSED_INVALID_ARGUMENT, 0);
  BIGNUM *ret = destination(bn);
  if (ret == nullptr) return 0;
  if (bn_expand_bits(ret, digits * 4) == nullptr) {
    if (*bn == nullptr) BN_free(ret);
    return 0;
  }
  const char *text = a + neg;
  int j = digits;  // digits not yet taken, counted from the left
  int h = 0;
  while (j > 0) {
    const int m = j < 8 ? j : 8;
    BN_ULONG l = 0;
    for (int k = j - m; k < j; ++k) l = (l << 4) | static_cast<BN_ULONG>(KORVANE_hexchar2int(text[k]));
    ret->d[h++] = l;
    j -= m;
  }
  ret->top = h;
  finish(bn, ret, neg);
  return num;
}

int BN_dec2bn(BIGNUM **bn, const char *a) {
  int neg;
  const int digits = count_digits(a, is_dec, &neg);
  if (digits == 0) return 0;
  const int num = digits + neg;
  if (bn == nullptr) return num;
  BIGNUM *ret = destination(bn);
  if (ret == nullptr) return 0;
  // Four bits a digit over-estimates, so the value never grows again.
  if (bn_expand_bits(ret, digits * 4) == nullptr) goto err;
  {
    const char *text = a + neg;
    int j = kDecBlockDigits - digits % kDecBlockDigits;
    if (j == kDecBlockDigits) j = 0;
    BN_ULONG l = 0;
    for (int k = 0; k < digits; ++k) {
      l = l * 10 + static_cast<BN_ULONG>(text[k] - '0');
      if (++j == kDecBlockDigits) {
        if (!BN_mul_word(ret, kDecBlock) || !BN_add_word(ret, l)) goto err;
        l = 0;
        j = 0;
      }
    }
  }
  finish(bn, ret, neg);
  return num;
err:
  if (*bn == nullptr) BN_free(ret);
  return 0;
}

int BN_asc2bn(BIGNUM **bn, const char *a) {
  const char *p = a;
  if (*p == '-') ++p;
  if (p[0] == '0' && (p[1] == 'X' || p[1] == 'x')) {
    if (!BN_hex2bn(bn, p + 2)) return 0;
  } else {
    if (!BN_dec2bn(bn, p)) return 0;
  }
  // Negative only when the text says so and the value is not zero.
  if (*a == '-' && (*bn)->top != 0) (*bn)->neg = 1;
  return 1;
}

}  // extern "C"
