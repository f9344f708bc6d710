// Classifying and printing the bytes of a string value.
#include <cstdint>
#include <cstring>

#include "include/internal/ctype.h"
#include "include/korvane/asn1.h"
#include "include/korvane/bio.h"

namespace {

constexpr int kPrintChunk = 80;

bool is_printable_char(unsigned char c) { return krvn_ctype_check(c, CTYPE_MASK_asn1print) != 0; }

}  // namespace

extern "C" {

// Picks the narrowest of three types: one byte of 0x80 or above settles on T61String at once,
// otherwise one character outside the printable set makes it IA5String. A negative len means
// zero-terminated text.
int ASN1_PRINTABLE_type(const unsigned char *s, int len) {
  if (s == nullptr) return V_ASN1_PRINTABLESTRING;
  size_t n = len < 0 ? strlen(reinterpret_cast<const char *>(s)) : static_cast<size_t>(len);
  bool ia5 = false;
  for (size_t i = 0; i < n; i++) {
    const unsigned char c = s[i];
    if (c >= 0x80) return V_ASN1_T61STRING;
    if (!is_printable_char(c)) ia5 = true;
  }
  return ia5 ? V_ASN1_IA5STRING : V_ASN1_PRINTABLESTRING;
}

// Narrows the value in place to one byte per character. The checks come before any move, so a
// return of 0 leaves the value unchanged.
int ASN1_UNIVERSALSTRING_to_string(ASN1_UNIVERSALSTRING *s) {
  if (s->type != V_ASN1_UNIVERSALSTRING) return 0;
  if ((s->length % 4) != 0) return 0;
  unsigned char *p = s->data;
  const int32_t n = s->length / 4;
  for (int32_t i = 0; i < n; i++)
    if (p[4 * i] != 0 || p[4 * i + 1] != 0 || p[4 * i + 2] != 0) return 0;
  // An empty value may have no buffer at all; there is nothing to move.
  if (p != nullptr) {
    // Going upwards is what makes this work in place: byte 7 moves to 1 and byte 11 to 2, so a
    // write lands on bytes already read.
    for (int32_t i = 0; i < n; i++) p[i] = p[4 * i + 3];
    p[n] = 0;
  }
  s->length = n;
  s->type = ASN1_PRINTABLE_type(p, n);
  return 1;
}

int ASN1_STRING_print(BIO *bp, const ASN1_STRING *v) {
  if (v == nullptr) return 0;
  char buf[kPrintChunk];
  int n = 0;
  for (int32_t i = 0; i < v->length; i++) {
    char c = static_cast<char>(v->data[i]);
    const unsigned char u = v->data[i];
    // Line feed and carriage return pass through; other control characters, tab included, and
    // bytes above '~' print as a dot.
    if (u > '~' || (u < ' ' && u != '\n' && u != '\r')) c = '.';
    buf[n++] = c;
    if (n >= kPrintChunk) {
      if (BIO_write(bp, buf, n) <= 0) return 0;
      n = 0;
    }
  }
  // Writes what is left of the last chunk; an empty value writes nothing and succeeds.
  if (n > 0 && BIO_write(bp, buf, n) <= 0) return 0;
  return 1;
}

}  // extern "C"
