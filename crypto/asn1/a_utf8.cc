// One character of UTF-8 at a time. Overlong forms and surrogates are
// refused on the way in, so no other module has to look for them.
#include <cstdint>

#include "include/korvane/asn1.h"

namespace {

// Converts between UTF-8 bytes and character values, one character per call. UTF8_getc takes the
// length from the lead byte, then checks that enough bytes are there, that they are continuation
// bytes and that the value needed that many; it writes *val only on success. UTF8_putc takes the
// length from the value. Both return the number of bytes, or a negative code: -1 for too little
// room or input, -2 for a value or lead byte they refuse, and from UTF8_getc -3 for a bad
// continuation and -4 for an overlong form.
bool is_continuation(unsigned char c) { return (c & 0xC0) == 0x80; }

bool is_surrogate(unsigned long v) { return v >= 0xD800 && v <= 0xDFFF; }

}  // namespace

extern "C" {

int UTF8_getc(const unsigned char *str, int len, unsigned long *val) {
  if (len <= 0) return 0;
  const unsigned char *p = str;
  const unsigned char c = p[0];
  unsigned long value = 0;
  if (c < 0x80) {
    *val = c;
    return 1;
  }
  if ((c & 0xE0) == 0xC0) {
    if (len < 2) return -1;
    if (!is_continuation(p[1])) return -3;
    // C3 A9 gives (3 << 6) | 0x29 = 0xE9.
    value = (static_cast<unsigned long>(c & 0x1F) << 6) | (p[1] & 0x3FUL);
    // C0 80 would decode to 0, which fits in one byte, so it is refused.
    if (value < 0x80) return -4;
    *val = value;
    return 2;
  }
  if ((c & 0xF0) == 0xE0) {
    if (len < 3) return -1;
    if (!is_continuation(p[1]) || !is_continuation(p[2])) return -3;
    value = (static_cast<unsigned long>(c & 0x0F) << 12) |
            (static_cast<unsigned long>(p[1] & 0x3F) << 6) | (p[2] & 0x3FUL);
    if (value < 0x800) return -4;
    // ED A0 80 decodes to 0xD800 and is refused here.
    if (is_surrogate(value)) return -2;
    *val = value;
    return 3;
  }
  if ((c & 0xF8) == 0xF0) {
    if (len < 4) return -1;
    if (!is_continuation(p[1]) || !is_continuation(p[2]) || !is_continuation(p[3])) return -3;
    value = (static_cast<unsigned long>(c & 0x07) << 18) |
            (static_cast<unsigned long>(p[1] & 0x3F) << 12) |
            (static_cast<unsigned long>(p[2] & 0x3F) << 6) | (p[3] & 0x3FUL);
    if (value < 0x10000) return -4;
    *val = value;
    return 4;
  }
  // A stray continuation byte (80 to BF) or a lead byte from F8 up arrives here.
  return -2;
}

int UTF8_putc(unsigned char *str, int len, unsigned long value) {
  if (str == nullptr)
    len = 4;
  else if (len <= 0)
    return -1;
  if (value < 0x80) {
    if (str != nullptr) str[0] = static_cast<unsigned char>(value);
    return 1;
  }
  if (value < 0x800) {
    if (len < 2) return -1;
    if (str != nullptr) {
      str[0] = static_cast<unsigned char>(0xC0 | (value >> 6));
      str[1] = static_cast<unsigned char>(0x80 | (value & 0x3F));
    }
    return 2;
  }
  if (value < 0x10000) {
    if (is_surrogate(value)) return -2;
    if (len < 3) return -1;
    if (str != nullptr) {
      // 0x20AC becomes E2 82 AC.
      str[0] = static_cast<unsigned char>(0xE0 | (value >> 12));
      str[1] = static_cast<unsigned char>(0x80 | ((value >> 6) & 0x3F));
      str[2] = static_cast<unsigned char>(0x80 | (value & 0x3F));
    }
    return 3;
  }
  if (value < 0x110000) {
    if (len < 4) return -1;
    if (str != nullptr) {
      str[0] = static_cast<unsigned char>(0xF0 | (value >> 18));
      str[1] = static_cast<unsigned char>(0x80 | ((value >> 12) & 0x3F));
      str[2] = static_cast<unsigned char>(0x80 | ((value >> 6) & 0x3F));
      str[3] = static_cast<unsigned char>(0x80 | (value & 0x3F));
    }
    return 4;
  }
  return -2;
}

}  // extern "C"
