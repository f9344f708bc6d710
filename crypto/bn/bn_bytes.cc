// Values to and from byte strings: big-endian, little-endian and native
// order, as unsigned magnitudes or in two's complement. One reader and one
// writer serve every form.
#include <cstdint>

#include "crypto/bn/bn_local.h"
#include "include/internal/constant_time.h"

namespace {

namespace ct = krvn::ct;
using krvn::bn::Order;
using krvn::bn::Sign;

// The native order of the target machine, whatever the host running tests.
constexpr Order kNative = Order::big;

// The fit of a value in a byte count, judged on the normalised magnitude
// without a branch on its digits: the value is often a secret result whose
// leading words may be zero. Only the verdict, which the caller reports,
// leaves as a public answer.
bool fits(const BIGNUM *a, int tolen, Sign sign) {
  bignum_st m = *a;
  m.flags |= BN_FLG_CONSTTIME;
  bn_correct_top_consttime(&m);
  const uint64_t bits = static_cast<uint64_t>(BN_num_bits(&m));
  const uint64_t room = uint64_t{8} * static_cast<uint64_t>(tolen);
  if (sign == Sign::unsigned_form) return ct::declassify(ct::ge<uint64_t>(room, bits)) != 0;
  // A power of two: no bit below the top one.
  uint32_t low = 0;
  const uint32_t top = static_cast<uint32_t>(m.top);
  for (uint32_t i = 0; i < static_cast<uint32_t>(m.dmax); ++i) {
    const BN_ULONG w = m.d[i];
    const uint32_t below = ct::lt<uint32_t>(i + 1, top);
    const uint32_t at = ct::eq<uint32_t>(i + 1, top);
    low |= (static_cast<uint32_t>(w) & below) | (static_cast<uint32_t>(w & (w - 1)) & at);
  }
  const uint64_t zero = ct::is_zero<uint64_t>(bits);
  const uint64_t short_enough = ct::lt<uint64_t>(bits, room);
  // Zero fits even no bytes at all; a negative value may reach the edge of
  // its range when it is a power of two.
  const uint64_t ok = a->neg == 0 ? (zero | short_enough)
                                  : (short_enough | (ct::eq<uint64_t>(bits, room) & ct::is_zero<uint64_t>(low)));
  return ct::declassify(ok) != 0;
}

}  // namespace

namespace krvn::bn {

int bn2binpad(const BIGNUM *a, unsigned char *to, int tolen, Order order, Sign sign) {
  const int n = (BN_num_bits(a) + 7) / 8;
  const bool twos = sign == Sign::twos_complement;
  const unsigned xor_byte = twos && a->neg != 0 ? 0xFFu : 0u;
  unsigned carry = xor_byte & 1u;
  if (tolen == -1) tolen = n;
  if (tolen < 0) return -1;
  if (!fits(a, tolen, sign)) return -1;
  if (a->dmax == 0) {
    for (int j = 0; j < tolen; ++j) to[j] = 0;
    return tolen;
  }
  const uint32_t last = static_cast<uint32_t>(a->dmax) * 4 - 1;
  const uint32_t used = static_cast<uint32_t>(a->top) * 4;
  uint32_t i = 0;
  for (uint32_t j = 0; j < static_cast<uint32_t>(tolen); ++j) {
    const BN_ULONG word = a->d[i / 4];
    unsigned byte = static_cast<unsigned>(word >> (8 * (i % 4))) & 0xFFu;
    byte &= ct::lt<uint32_t>(j, used) & 0xFFu;
    const unsigned x = byte ^ xor_byte;
    const unsigned out = (x + carry) & 0xFFu;
    carry = static_cast<unsigned>(ct::lt<uint32_t>(out, x) & 1u);
    to[order == Order::little ? j : static_cast<uint32_t>(tolen) - 1 - j] =
        static_cast<unsigned char>(out);
    // Advance while below the last allocated byte, then stay there.
    i += (i - last) >> 31;
  }
  return tolen;
}

BIGNUM *bin2bn(const unsigned char *s, int len, BIGNUM *ret, Order order, Sign sign) {
  if (len < 0) return nullptr;
  BIGNUM *made = nullptr;
  if (ret == nullptr) {
    ret = made = BN_new();
    if (ret == nullptr) return nullptr;
  }
  if (len == 0) {
    BN_clear(ret);
    return ret;
  }
  // Byte k counted from the most significant end.
  auto at = [&](int k) -> unsigned {
    return order == Order::big ? s[k] : s[len - 1 - k];
  };
  const bool twos = sign == Sign::twos_complement;
  const int neg = twos && (at(0) & 0x80u) != 0 ? 1 : 0;
  const unsigned xor_byte = neg != 0 ? 0xFFu : 0u;
  unsigned carry = static_cast<unsigned>(neg);

  int skip = 0;
  while (skip < len && at(skip) == xor_byte) ++skip;
  // All-ones runs keep one byte when the rest would read as positive.
  if (xor_byte == 0xFFu && (skip == len || (at(skip) & 0x80u) == 0)) --skip;
  const int left = len - skip;
  if (left == 0) {
    ret->top = 0;
    ret->neg = 0;
    return ret;
  }
  const int words = (left - 1) / 4 + 1;
  if (bn_expand_words(ret, words) == nullptr) {
    BN_free(made);
    return nullptr;
  }
  ret->top = words;
  ret->neg = neg;
  if (!twos) {
    // Without a sign to undo, each word is its four bytes as they stand:
    // the full words are read whole, the top one byte by byte.
    const int full = left / 4;
    for (int w = 0; w < full; ++w) {
      const int lo = 4 * w;
      const unsigned char *p = order == Order::big ? s + len - lo - 4 : s + lo;
      ret->d[w] = order == Order::big ? (static_cast<BN_ULONG>(p[0]) << 24) | (static_cast<BN_ULONG>(p[1]) << 16) |
                                            (static_cast<BN_ULONG>(p[2]) << 8) | p[3]
                                      : (static_cast<BN_ULONG>(p[3]) << 24) | (static_cast<BN_ULONG>(p[2]) << 16) |
                                            (static_cast<BN_ULONG>(p[1]) << 8) | p[0];
    }
    if (full < words) {
      BN_ULONG v = 0;
      for (int k = left - 1; k >= 4 * full; --k) v = (v << 8) | at(len - 1 - k);
      ret->d[full] = v;
    }
    bn_correct_top(ret);
    return ret;
  }
  for (int w = 0; w < words; ++w) ret->d[w] = 0;
  for (int k = 0; k < left; ++k) {
    // k counts from the least significant byte up.
    const unsigned x = at(len - 1 - k) ^ xor_byte;
    const unsigned b = (x + carry) & 0xFFu;
    carry = b < x ? 1u : 0u;
    ret->d[k / 4] |= static_cast<BN_ULONG>(b) << (8 * (k % 4));
  }
  bn_correct_top(ret);
  return ret;
}

}  // namespace krvn::bn

using krvn::bn::bin2bn;
using krvn::bn::bn2binpad;

extern "C" {

// Neither leading zero bytes are skipped nor the top corrected: the word
// count follows the length alone.
int krvn_bn_bin2bn_fixed_top(BIGNUM *r, const unsigned char *s, int len) {
  if (len <= 0) return 0;
  const int words = (len + 3) / 4;
  if (bn_expand_words(r, words) == nullptr) return 0;
  for (int w = 0; w < words; ++w) r->d[w] = 0;
  for (int k = 0; k < len; ++k) r->d[k / 4] |= static_cast<BN_ULONG>(s[len - 1 - k]) << (8 * (k % 4));
  r->top = words;
  r->neg = 0;
  BN_set_flags(r, BN_FLG_CONSTTIME);
  return 1;
}

BIGNUM *BN_bin2bn(const unsigned char *s, int len, BIGNUM *ret) {
  return bin2bn(s, len, ret, Order::big, Sign::unsigned_form);
}
BIGNUM *BN_signed_bin2bn(const unsigned char *s, int len, BIGNUM *ret) {
  return bin2bn(s, len, ret, Order::big, Sign::twos_complement);
}
BIGNUM *BN_lebin2bn(const unsigned char *s, int len, BIGNUM *ret) {
  return bin2bn(s, len, ret, Order::little, Sign::unsigned_form);
}
BIGNUM *BN_signed_lebin2bn(const unsigned char *s, int len, BIGNUM *ret) {
  return bin2bn(s, len, ret, Order::little, Sign::twos_complement);
}
BIGNUM *BN_native2bn(const unsigned char *s, int len, BIGNUM *ret) {
  return bin2bn(s, len, ret, kNative, Sign::unsigned_form);
}
BIGNUM *BN_signed_native2bn(const unsigned char *s, int len, BIGNUM *ret) {
  return bin2bn(s, len, ret, kNative, Sign::twos_complement);
}

int BN_bn2bin(const BIGNUM *a, unsigned char *to) {
  return bn2binpad(a, to, -1, Order::big, Sign::unsigned_form);
}
int BN_bn2binpad(const BIGNUM *a, unsigned char *to, int tolen) {
  if (tolen < 0) return -1;
  return bn2binpad(a, to, tolen, Order::big, Sign::unsigned_form);
}
int BN_signed_bn2bin(const BIGNUM *a, unsigned char *to, int tolen) {
  if (tolen < 0) return -1;
  return bn2binpad(a, to, tolen, Order::big, Sign::twos_complement);
}
int BN_bn2lebinpad(const BIGNUM *a, unsigned char *to, int tolen) {
  if (tolen < 0) return -1;
  return bn2binpad(a, to, tolen, Order::little, Sign::unsigned_form);
}
int BN_signed_bn2lebin(const BIGNUM *a, unsigned char *to, int tolen) {
  if (tolen < 0) return -1;
  return bn2binpad(a, to, tolen, Order::little, Sign::twos_complement);
}
int BN_bn2nativepad(const BIGNUM *a, unsigned char *to, int tolen) {
  if (tolen < 0) return -1;
  return bn2binpad(a, to, tolen, kNative, Sign::unsigned_form);
}
int BN_signed_bn2native(const BIGNUM *a, unsigned char *to, int tolen) {
  if (tolen < 0) return -1;
  return bn2binpad(a, to, tolen, kNative, Sign::twos_complement);
}

}  // extern "C"
