// Text in one of four input forms becomes the most restrictive string type
// the caller's mask allows, stored in that type's own encoding.
#include <climits>
#include <cstdint>
#include <cstring>

#include "crypto/asn1/asn1_local.h"
#include "runtime/runtime.h"
#include "include/internal/ctype.h"
#include "include/internal/err.h"
#include "include/korvane/crypto.h"
#include "include/korvane/err.h"

namespace {

// Type-mask bits of the string types.
constexpr unsigned long kMaskNumeric = 0x1;
constexpr unsigned long kMaskPrintable = 0x2;
constexpr unsigned long kMaskT61 = 0x4;
constexpr unsigned long kMaskIa5 = 0x10;
constexpr unsigned long kMaskUniversal = 0x100;
constexpr unsigned long kMaskBmp = 0x800;
constexpr unsigned long kMaskUtf8 = 0x2000;

// One below INT_MAX, so that a length plus its closing zero byte still fits an int.
constexpr int32_t kMaxLength = 0x7ffffffe;

using CharFn = int (*)(unsigned long value, void *arg);

// Surrogates D800 to DFFF are code units of UTF-16, not characters, and 10FFFF is the last code
// point.
bool valid_unicode(unsigned long v) { return v <= 0x10FFFF && !(v >= 0xD800 && v <= 0xDFFF); }

// Hands each character of the input to rfunc; 1 at the end of the input,
// -1 for a malformed UTF-8 sequence or a length that is no whole number of
// characters, or the first result of rfunc that is 0 or less.
int traverse_string(const unsigned char *p, int len, int inform, CharFn rfunc, void *arg) {
  // The loop takes two or four bytes at a time, so a partial last character would be read past the
  // end of the input.
  if (inform == MBSTRING_BMP && (len & 1) != 0) return -1;
  if (inform == MBSTRING_UNIV && (len & 3) != 0) return -1;
  while (len > 0) {
    unsigned long value = 0;
    if (inform == MBSTRING_ASC) {
      value = *p++;
      len--;
    } else if (inform == MBSTRING_BMP) {
      value = (static_cast<unsigned long>(p[0]) << 8) | p[1];
      p += 2;
      len -= 2;
    } else if (inform == MBSTRING_UNIV) {
      value = (static_cast<unsigned long>(p[0]) << 24) | (static_cast<unsigned long>(p[1]) << 16) |
              (static_cast<unsigned long>(p[2]) << 8) | p[3];
      p += 4;
      len -= 4;
    } else {
      // Any form other than the three above is read as UTF-8, where each character reports its own
      // byte count.
      const int ret = UTF8_getc(p, len, &value);
      if (ret < 0) return -1;
      p += ret;
      len -= ret;
    }
    if (rfunc != nullptr) {
      const int ret = krvn_call(rfunc, value, arg);
      if (ret <= 0) return ret;
    }
  }
  return 1;
}

// Counts characters of UTF-8 input and refuses those no UTF-8 text may hold.
int in_utf8(unsigned long value, void *arg) {
  if (!valid_unicode(value)) return -1;
  ++*static_cast<int64_t *>(arg);
  return 1;
}

// State that type_str carries from character to character. Bits of mask are cleared and never set
// again. utf8_ok is kept apart from the mask because ASN1_mbstring_ncopy can fall back to
// UTF8String even when the caller's mask lacks that bit.
struct Narrowing {
  unsigned long mask;
  bool utf8_ok;  // every character so far can be written as UTF-8
};

// Clears the mask bits of the types that cannot hold the character.
int type_str(unsigned long value, void *arg) {
  auto *st = static_cast<Narrowing *>(arg);
  // The character tests take an int, so larger values are clamped to INT_MAX. That is still above
  // every limit tested below, so the outcome is the same.
  const unsigned long v = value > static_cast<unsigned long>(INT_MAX) ? INT_MAX : value;
  unsigned long types = st->mask;
  if ((types & kMaskNumeric) != 0 && !(krvn_ascii_isdigit(static_cast<int>(v)) || v == ' '))
    types &= ~kMaskNumeric;
  if ((types & kMaskPrintable) != 0 && krvn_ctype_check(static_cast<int>(v), CTYPE_MASK_asn1print) == 0)
    types &= ~kMaskPrintable;
  // With a mask of 0x803, 'A' clears the numeric bit and leaves 0x802; a following 0x20AC clears
  // the printable bit and leaves 0x800, BMPString. UniversalString has no test, as its four bytes
  // hold any value.
  if ((types & kMaskIa5) != 0 && v > 127) types &= ~kMaskIa5;
  if ((types & kMaskT61) != 0 && v > 0xFF) types &= ~kMaskT61;
  if ((types & kMaskBmp) != 0 && v > 0xFFFF) types &= ~kMaskBmp;
  if (!valid_unicode(v)) {
    types &= ~kMaskUtf8;
    st->utf8_ok = false;
  }
  if (types == 0) return -1;
  st->mask = types;
  return 1;
}

// Adds up the UTF-8 size: with a null buffer UTF8_putc reports the length and writes nothing. The
// total sizes the buffer that cpy_utf8 later fills.
int out_utf8(unsigned long value, void *arg) {
  const int len = UTF8_putc(nullptr, -1, value);
  if (len <= 0) return len;
  *static_cast<int64_t *>(arg) += len;
  return 1;
}

// The output buffer and where the next character goes.
struct Writer {
  unsigned char *p;
  unsigned char *end;
};

// No bounds check: the buffer holds one byte per character, and type_str has already ruled out
// values above 0xFF for the single-byte types.
int cpy_asc(unsigned long value, void *arg) {
  auto *w = static_cast<Writer *>(arg);
  *w->p++ = static_cast<unsigned char>(value);
  return 1;
}

// High byte first, so 0x20AC becomes 20 AC. Values above 0xFFFF have been ruled out by type_str.
int cpy_bmp(unsigned long value, void *arg) {
  auto *w = static_cast<Writer *>(arg);
  *w->p++ = static_cast<unsigned char>(value >> 8);
  *w->p++ = static_cast<unsigned char>(value);
  return 1;
}

int cpy_univ(unsigned long value, void *arg) {
  auto *w = static_cast<Writer *>(arg);
  *w->p++ = static_cast<unsigned char>(value >> 24);
  *w->p++ = static_cast<unsigned char>(value >> 16);
  *w->p++ = static_cast<unsigned char>(value >> 8);
  *w->p++ = static_cast<unsigned char>(value);
  return 1;
}

int cpy_utf8(unsigned long value, void *arg) {
  auto *w = static_cast<Writer *>(arg);
  const int ret = UTF8_putc(w->p, static_cast<int>(w->end - w->p), value);
  if (ret <= 0) return ret;
  w->p += ret;
  return 1;
}

}  // namespace

extern "C" {

// Limits of 0 switch off both length checks.
int ASN1_mbstring_copy(ASN1_STRING **out, const unsigned char *in, int len, int inform,
                       unsigned long mask) {
  return ASN1_mbstring_ncopy(out, in, len, inform, mask, 0, 0);
}

// Counts the characters, checks the limits, narrows the mask and picks a type before *out is
// touched, so a refusal up to that point leaves the caller's string as it was. Returns the chosen
// type, or -1.
int ASN1_mbstring_ncopy(ASN1_STRING **out, const unsigned char *in, int len, int inform,
                        unsigned long mask, long minsize, long maxsize) {
  // The length is taken up to the first zero byte, so -1 suits the one-byte and UTF-8 forms; the
  // wider forms hold zero bytes within ordinary characters.
  if (len == -1) {
    const size_t n = strlen(reinterpret_cast<const char *>(in));
    KRVN_RAISE_RETURN_IF(n > static_cast<size_t>(kMaxLength), ERR_LIB_ASN1, ASN1_R_TOO_LARGE, -1);
    len = static_cast<int>(n);
  }
  if (mask == 0) mask = DIRSTRING_TYPE;
  if (len < 0) return -1;

  int64_t nchar = 0;
  switch (inform) {
    case MBSTRING_BMP:
      KRVN_RAISE_RETURN_IF((len & 1) != 0, ERR_LIB_ASN1, ASN1_R_INVALID_BMPSTRING_LENGTH, -1);
      nchar = len >> 1;
      break;
    case MBSTRING_UNIV:
      KRVN_RAISE_RETURN_IF((len & 3) != 0, ERR_LIB_ASN1, ASN1_R_INVALID_UNIVERSALSTRING_LENGTH, -1);
      nchar = len >> 2;
      break;
    case MBSTRING_UTF8:
      // Validates and counts in one pass. The size limits below are in characters, not bytes: C3
      // A9 counts as one.
      KRVN_RAISE_RETURN_IF(traverse_string(in, len, MBSTRING_UTF8, in_utf8, &nchar) < 0,
                           ERR_LIB_ASN1, ASN1_R_INVALID_UTF8STRING, -1);
      break;
    case MBSTRING_ASC:
      nchar = len;
      break;
    default:
      KRVN_RAISE_RETURN(ERR_LIB_ASN1, ASN1_R_UNKNOWN_FORMAT, -1);
  }

  if (minsize > 0 && nchar < minsize) {
    ERR_raise_data(ERR_LIB_ASN1, ASN1_R_STRING_TOO_SHORT, "minsize=%ld", minsize);
    return -1;
  }
  if (maxsize > 0 && nchar > maxsize) {
    ERR_raise_data(ERR_LIB_ASN1, ASN1_R_STRING_TOO_LONG, "maxsize=%ld", maxsize);
    return -1;
  }

  // Every character must leave at least one permitted type. Empty input clears nothing, so the
  // choice below then follows the caller's mask alone.
  Narrowing narrow{mask, true};
  KRVN_RAISE_RETURN_IF(traverse_string(in, len, inform, type_str, &narrow) < 0,
                       ERR_LIB_ASN1, ASN1_R_ILLEGAL_CHARACTERS, -1);
  mask = narrow.mask;

  int str_type = V_ASN1_UTF8STRING;
  int outform = MBSTRING_UTF8;
  // The order of these tests is the order of preference. Text that fits both PrintableString and
  // UTF8String becomes PrintableString; UTF8String is what remains when no other bit is left.
  if ((mask & kMaskNumeric) != 0) {
    str_type = V_ASN1_NUMERICSTRING;
    outform = MBSTRING_ASC;
  } else if ((mask & kMaskPrintable) != 0) {
    str_type = V_ASN1_PRINTABLESTRING;
    outform = MBSTRING_ASC;
  } else if ((mask & kMaskIa5) != 0) {
    str_type = V_ASN1_IA5STRING;
    outform = MBSTRING_ASC;
  } else if ((mask & kMaskT61) != 0) {
    str_type = V_ASN1_T61STRING;
    outform = MBSTRING_ASC;
  } else if ((mask & kMaskBmp) != 0) {
    str_type = V_ASN1_BMPSTRING;
    outform = MBSTRING_BMP;
  } else if ((mask & kMaskUniversal) != 0) {
    str_type = V_ASN1_UNIVERSALSTRING;
    outform = MBSTRING_UNIV;
  } else if (!narrow.utf8_ok) {
    KRVN_RAISE_RETURN(ERR_LIB_ASN1, ASN1_R_ILLEGAL_CHARACTERS, -1);
  }

  // A null out asks just for the type that would be chosen.
  if (out == nullptr) return str_type;

  ASN1_STRING *dest = nullptr;
  bool free_out = false;
  if (*out != nullptr) {
    dest = *out;
    // The old content is released here, before in is read again, so in must not point into the
    // string being replaced.
    ASN1_STRING_set0(dest, nullptr, 0);
    dest->type = str_type;
  } else {
    free_out = true;
    dest = ASN1_STRING_type_new(str_type);
    KRVN_RAISE_RETURN_IF(dest == nullptr, ERR_LIB_ASN1, ERR_R_ASN1_LIB, -1);
    *out = dest;
  }
  // Undoes a failure: a string made here is freed and *out reset to null, while a caller's own
  // string is left in place, emptied.
  auto drop_dest = [&]() {
    if (free_out) {
      ASN1_STRING_free(dest);
      *out = nullptr;
    }
  };

  // Input and output share an encoding, so the bytes are copied unchanged.
  if (inform == outform) {
    if (ASN1_STRING_set(dest, in, len) == 0) {
      drop_dest();
      KRVN_RAISE_RETURN(ERR_LIB_ASN1, ERR_R_ASN1_LIB, -1);
    }
    return str_type;
  }

  int64_t outlen = 0;
  CharFn cpyfunc = nullptr;
  switch (outform) {
    case MBSTRING_ASC:
      outlen = nchar;
      cpyfunc = cpy_asc;
      break;
    case MBSTRING_BMP:
      outlen = nchar * 2;
      cpyfunc = cpy_bmp;
      break;
    case MBSTRING_UNIV:
      outlen = nchar * 4;
      cpyfunc = cpy_univ;
      break;
    default:
      // The result needs no check, because UTF-8 is chosen only after type_str has found every
      // character encodable.
      traverse_string(in, len, inform, out_utf8, &outlen);
      cpyfunc = cpy_utf8;
      break;
  }
  // Four bytes per character of a long ASCII text would not fit a length.
  if (outlen > kMaxLength) {
    drop_dest();
    KRVN_RAISE_RETURN(ERR_LIB_ASN1, ASN1_R_TOO_LARGE, -1);
  }
  // The extra byte holds a closing zero that is not counted in the length.
  auto *p = static_cast<unsigned char *>(KRVN_malloc(static_cast<uint32_t>(outlen) + 1));
  if (p == nullptr) {
    drop_dest();
    return -1;
  }
  p[outlen] = 0;
  // dest takes ownership of p before it is filled, so nothing after this has to free it.
  ASN1_STRING_set0(dest, p, static_cast<int>(outlen));
  Writer w{p, p + outlen};
  traverse_string(in, len, inform, cpyfunc, &w);
  return str_type;
}

}  // extern "C"
