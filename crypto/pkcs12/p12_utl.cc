// Passwords and friendly names between single-byte, UTF-8 and BMP
// (UTF-16 big-endian) forms. Every result is a fresh buffer; the BMP forms
// made for the key derivation end with a zero code unit.
#include <climits>
#include <cstring>

#include "crypto/pkcs12/p12_local.h"
#include "include/internal/err.h"
#include "include/korvane/asn1.h"
#include "include/korvane/crypto.h"
#include "include/korvane/err.h"
#include "include/korvane/pkcs12.h"

namespace {

// The byte size a BMP result of `units` code units plus a terminator
// needs, or -1 when it would not fit an int: a length near INT_MAX must
// not wrap into a small allocation.
int bmp_size(long long units) {
  if (units < 0 || units > (INT_MAX - 2) / 2) return -1;
  return static_cast<int>(units * 2 + 2);
}

void put_unit(unsigned char *p, unsigned long u) {
  p[0] = static_cast<unsigned char>(u >> 8);
  p[1] = static_cast<unsigned char>(u & 0xFF);
}

unsigned long get_unit(const unsigned char *p) { return (static_cast<unsigned long>(p[0]) << 8) | p[1]; }

// One code point read from BMP bytes at p (room bytes left): the number of
// bytes used (2 or 4), or -1 for a malformed surrogate.
int read_code_point(const unsigned char *p, int room, unsigned long *cp) {
  const unsigned long hi = get_unit(p);
  if (hi < 0xD800 || hi > 0xDFFF) {
    *cp = hi;
    return 2;
  }
  if (room < 4) return -1;
  const unsigned long lo = get_unit(p + 2);
  if (hi > 0xDBFF || lo < 0xDC00 || lo > 0xDFFF) return -1;
  *cp = 0x10000 + (((hi & 0x3FF) << 10) | (lo & 0x3FF));
  return 4;
}

}  // namespace

extern "C" {

unsigned char *KORVANE_asc2uni(const char *asc, int asclen, unsigned char **uni, int *unilen) {
  if (asc == nullptr) return nullptr;
  if (asclen == -1) asclen = static_cast<int>(strnlen(asc, INT_MAX));
  if (asclen < 0) return nullptr;
  const int size = bmp_size(asclen);
  KRVN_RAISE_RETURN_IF(size < 0, ERR_LIB_PKCS12, krvn::pkcs12::kPasswordConversion, nullptr);
  auto *out = static_cast<unsigned char *>(KRVN_malloc(static_cast<size_t>(size)));
  if (out == nullptr) return nullptr;
  for (int i = 0; i < asclen; ++i) {
    out[2 * i] = 0;
    out[2 * i + 1] = static_cast<unsigned char>(asc[i]);
  }
  out[size - 2] = 0;
  out[size - 1] = 0;
  if (unilen != nullptr) *unilen = size;
  if (uni != nullptr) *uni = out;
  return out;
}

char *KORVANE_uni2asc(const unsigned char *uni, int unilen) {
  if (uni == nullptr || unilen < 0 || (unilen & 1) != 0) return nullptr;
  int size = unilen / 2;
  if (unilen == 0 || uni[unilen - 1] != 0) ++size;
  auto *out = static_cast<char *>(KRVN_malloc(static_cast<size_t>(size)));
  if (out == nullptr) return nullptr;
  int i = 0;
  for (; i < unilen / 2; ++i) out[i] = static_cast<char>(uni[2 * i + 1]);
  if (i < size) out[i] = 0;
  return out;
}

unsigned char *KORVANE_utf82uni(const char *utf8, int utf8len, unsigned char **uni, int *unilen) {
  if (utf8 == nullptr) return nullptr;
  if (utf8len == -1) utf8len = static_cast<int>(strnlen(utf8, INT_MAX));
  if (utf8len < 0) return nullptr;
  const auto *in = reinterpret_cast<const unsigned char *>(utf8);
  long long units = 0;
  for (int i = 0; i < utf8len;) {
    unsigned long cp = 0;
    const int n = UTF8_getc(in + i, utf8len - i, &cp);
    // Not UTF-8 after all: the text is taken byte by byte.
    if (n <= 0) return KORVANE_asc2uni(utf8, utf8len, uni, unilen);
    if (cp > 0x10FFFF) return nullptr;
    units += cp > 0xFFFF ? 2 : 1;
    i += n;
  }
  const int size = bmp_size(units);
  KRVN_RAISE_RETURN_IF(size < 0, ERR_LIB_PKCS12, krvn::pkcs12::kPasswordConversion, nullptr);
  auto *out = static_cast<unsigned char *>(KRVN_malloc(static_cast<size_t>(size)));
  if (out == nullptr) return nullptr;
  unsigned char *p = out;
  for (int i = 0; i < utf8len;) {
    unsigned long cp = 0;
    i += UTF8_getc(in + i, utf8len - i, &cp);
    if (cp > 0xFFFF) {
      put_unit(p, 0xD800 + ((cp - 0x10000) >> 10));
      put_unit(p + 2, 0xDC00 + ((cp - 0x10000) & 0x3FF));
      p += 4;
    } else {
      put_unit(p, cp);
      p += 2;
    }
  }
  p[0] = 0;
  p[1] = 0;
  if (unilen != nullptr) *unilen = size;
  if (uni != nullptr) *uni = out;
  return out;
}

char *KORVANE_uni2utf8(const unsigned char *uni, int unilen) {
  if (uni == nullptr || unilen < 0 || (unilen & 1) != 0) return nullptr;
  long long size = 0;
  for (int i = 0; i < unilen;) {
    unsigned long cp = 0;
    const int n = read_code_point(uni + i, unilen - i, &cp);
    const int w = n < 0 ? -1 : UTF8_putc(nullptr, 4, cp);
    // A unit that is no character: every unit is taken as a single byte.
    if (w < 0) return KORVANE_uni2asc(uni, unilen);
    size += w;
    i += n;
  }
  if (unilen == 0 || uni[unilen - 1] != 0 || uni[unilen - 2] != 0) ++size;
  KRVN_RAISE_RETURN_IF(size > INT_MAX, ERR_LIB_PKCS12, krvn::pkcs12::kPasswordConversion, nullptr);
  auto *out = static_cast<char *>(KRVN_malloc(static_cast<size_t>(size)));
  if (out == nullptr) return nullptr;
  auto *p = reinterpret_cast<unsigned char *>(out);
  for (int i = 0; i < unilen;) {
    unsigned long cp = 0;
    i += read_code_point(uni + i, unilen - i, &cp);
    p += UTF8_putc(p, 4, cp);
  }
  if (p < reinterpret_cast<unsigned char *>(out) + size) *p = 0;
  return out;
}

void PKCS12_PBE_add(void) {}

}  // extern "C"
