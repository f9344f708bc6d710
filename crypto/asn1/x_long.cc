// INTEGER fields kept as a 32-bit long in the field itself; the item's size
// word is the value that marks the field absent.
#include "crypto/asn1/asn1_local.h"
#include "include/internal/err.h"
#include "include/korvane/bio.h"
#include "include/korvane/err.h"

namespace {

// Stores an INTEGER straight in the field as a long, with no allocation. One value per item, held
// in its size word, means "absent": creating, freeing and clearing write it, encoding skips it and
// decoding refuses it. Encoding and decoding both treat a negative number as the complement of a
// non-negative one, so a single byte loop serves both signs. Decoding accepts the signed 32-bit
// range only, whatever the width of long.
constexpr uint32_t kMaxMagnitude = 0x7fffffffu;

// The slot itself is the number here, not a pointer to one.
long &field(ASN1_VALUE **pval) { return *reinterpret_cast<long *>(pval); }

int long_new(ASN1_VALUE **pval, const ASN1_ITEM *it) {
  field(pval) = it->size;
  return 1;
}

// Nothing is owned, so releasing means marking absent; the table uses the same function for clear.
void long_free(ASN1_VALUE **pval, const ASN1_ITEM *it) { field(pval) = it->size; }

int num_bits(unsigned long v) {
  int n = 0;
  while (v != 0) {
    ++n;
    v >>= 1;
  }
  return n;
}

int long_i2c(const ASN1_VALUE **pval, unsigned char *cont, int *, const ASN1_ITEM *it) {
  const long ltmp = *reinterpret_cast<const long *>(pval);
  if (ltmp == it->size) return -1;
  // Negative values are written as the complement under a sign of ones.
  const unsigned char sign = ltmp < 0 ? 0xff : 0x00;
  // The complement is computed unsigned, so the most negative long does not overflow. -128 gives
  // 127, 7 bits, written as 7F ^ FF = 80. -129 gives 128, 8 bits, which needs a sign octet: FF 7F.
  // Zero has no bits and is written as the pad alone, 00.
  unsigned long utmp = ltmp < 0 ? 0 - static_cast<unsigned long>(ltmp) - 1 : static_cast<unsigned long>(ltmp);
  const int bits = num_bits(utmp);
  const int pad = (bits & 0x7) == 0 ? 1 : 0;
  const int clen = (bits + 7) / 8;
  if (cont != nullptr) {
    if (pad != 0) *cont++ = sign;
    for (int i = clen - 1; i >= 0; --i) {
      cont[i] = static_cast<unsigned char>((utmp & 0xff) ^ sign);
      utmp >>= 8;
    }
  }
  return clen + pad;
}

int long_c2i(ASN1_VALUE **pval, const unsigned char *cont, int len, int, char *, const ASN1_ITEM *it) {
  unsigned char sign = 0;
  bool pad = false;
  // A first octet of 00 or FF may be pure sign, so it is set aside. A single octet is kept, as it
  // is the value itself.
  if (len > 1 && (cont[0] == 0x00 || cont[0] == 0xff)) {
    sign = cont[0];
    pad = true;
    ++cont;
    --len;
  }
  KRVN_RAISE_RETURN_IF(len > 4, ERR_LIB_ASN1, ASN1_R_INTEGER_TOO_LARGE_FOR_LONG, 0);
  if (!pad) {
    sign = len > 0 && (cont[0] & 0x80) != 0 ? 0xff : 0x00;
  } else if (((sign ^ cont[0]) & 0x80) == 0) {
    // A sign octet is justified only if the next octet's top bit would give the opposite sign: 00
    // 80 is 128, but 00 7F must be written as 7F.
    KRVN_RAISE_RETURN(ERR_LIB_ASN1, ASN1_R_ILLEGAL_PADDING, 0);
  }
  uint32_t utmp = 0;
  for (int i = 0; i < len; ++i) utmp = (utmp << 8) | static_cast<uint32_t>(cont[i] ^ sign);
  // Four octets can still be too large: 00 80 00 00 00 passes the length check but has magnitude
  // 0x80000000.
  KRVN_RAISE_RETURN_IF(utmp > kMaxMagnitude, ERR_LIB_ASN1, ASN1_R_INTEGER_TOO_LARGE_FOR_LONG, 0);
  long ltmp = static_cast<long>(utmp);
  // Undoes the complement: FF 7F leaves 7F ^ FF = 128, so the result is -129. The lowest result,
  // -0x7fffffff - 1, still fits a 32-bit long.
  if (sign != 0) ltmp = -ltmp - 1;
  // Once stored, this value would read as an absent field, so LONG cannot carry 0x7fffffff and
  // ZLONG cannot carry an explicit 0.
  KRVN_RAISE_RETURN_IF(ltmp == it->size, ERR_LIB_ASN1, ASN1_R_INTEGER_TOO_LARGE_FOR_LONG, 0);
  field(pval) = ltmp;
  return 1;
}

int long_print(BIO *out, const ASN1_VALUE **pval, const ASN1_ITEM *, int, const ASN1_PCTX *) {
  return BIO_printf(out, "%ld\n", *reinterpret_cast<const long *>(pval));
}

const ASN1_PRIMITIVE_FUNCS kLongFuncs = {nullptr, 0, long_new, long_free, long_free, long_c2i, long_i2c, long_print};

}  // namespace

KRVN_ASN1_PRIMITIVE_FUNCS_ITEM(LONG, V_ASN1_INTEGER, &kLongFuncs, 0x7fffffff)
KRVN_ASN1_PRIMITIVE_FUNCS_ITEM(ZLONG, V_ASN1_INTEGER, &kLongFuncs, 0)
