// The hexadecimal text form of INTEGER, ENUMERATED and any string value:
// upper-case digit pairs, 35 bytes to a line, a backslash closing every line
// that continues. Reading takes the caller's line buffer and a stream.
#include <stddef.h>
#include <stdint.h>

#include "crypto/asn1/asn1_local.h"
#include "include/internal/ctype.h"
#include "include/internal/err.h"
#include "include/internal/str_util.h"
#include "include/korvane/bio.h"
#include "include/korvane/crypto.h"
#include "include/korvane/crypto_str.h"
#include "include/korvane/err.h"

namespace {

// The integer and the string forms record under their own module names.
constexpr const char kIntegerModule[] = "crypto/asn1/f_int";
constexpr const char kStringModule[] = "crypto/asn1/f_string";

constexpr int kBytesPerLine = 35;
constexpr size_t kMaxBytes = 0x7ffffffe;

bool put(BIO *bp, const char *text, int n) { return BIO_write(bp, text, n) == n; }

// The digit pairs of d with their line breaks: the characters written, or
// -1 when the stream took less than it was given.
int put_hex_lines(BIO *bp, const unsigned char *d, int len) {
  int n = 0;
  for (int i = 0; i < len; i++) {
    if (i != 0 && i % kBytesPerLine == 0) {
      if (!put(bp, "\\\n", 2)) return -1;
      n += 2;
    }
    char pair[2];
    krvn_to_hex(pair, d[i]);
    if (!put(bp, pair, 2)) return -1;
    n += 2;
  }
  return n;
}

bool is_hex(char c) {
  return krvn_ctype_check(static_cast<unsigned char>(c), CTYPE_MASK_xdigit) != 0;
}

// One line into buf without one trailing "\n" and then one "\r": its
// length, 0 when nothing is left of it, -1 when nothing was read.
int get_line(BIO *bp, char *buf, int size) {
  int n = BIO_gets(bp, buf, size);
  if (n < 1) return -1;
  if (buf[n - 1] == '\n') {
    buf[--n] = 0;
    if (n == 0) return 0;
  }
  if (buf[n - 1] == '\r') buf[--n] = 0;
  return n;
}

// The bytes of a line's digit pairs, appended at out; false at the first
// character that is not a digit.
bool put_pairs(unsigned char *out, const char *digits, size_t pairs) {
  for (size_t k = 0; k < pairs; k++) {
    const int hi = KORVANE_hexchar2int(static_cast<unsigned char>(digits[2 * k]));
    const int lo = KORVANE_hexchar2int(static_cast<unsigned char>(digits[2 * k + 1]));
    if (hi < 0 || lo < 0) return false;
    out[k] = static_cast<unsigned char>((hi << 4) | lo);
  }
  return true;
}

// The bytes read so far and the room for them.
struct Collected {
  unsigned char *s = nullptr;
  size_t num = 0;
  size_t room = 0;
};

// Room for pairs more bytes; the growth asks for twice what the line needs,
// which spares a reallocation for most continuation lines.
bool make_room(Collected *c, size_t pairs, bool clear) {
  if (c->num + pairs <= c->room) return true;
  if (pairs > kMaxBytes / 2 || c->num > kMaxBytes - 2 * pairs) return false;
  const size_t want = c->num + 2 * pairs;
  void *grown = clear ? KRVN_clear_realloc(c->s, static_cast<uint32_t>(c->room),
                                           static_cast<uint32_t>(want))
                      : KRVN_realloc(c->s, static_cast<uint32_t>(want));
  if (grown == nullptr) return false;
  c->s = static_cast<unsigned char *>(grown);
  c->room = want;
  return true;
}

}  // namespace

extern "C" {

int i2a_ASN1_INTEGER(BIO *bp, const ASN1_INTEGER *a) {
  if (a == nullptr) return 0;
  int n = 0;
  if ((a->type & V_ASN1_NEG) != 0) {
    if (!put(bp, "-", 1)) return -1;
    n = 1;
  }
  if (a->length <= 0) {
    if (!put(bp, "00", 2)) return -1;
    return n + 2;
  }
  const int digits = put_hex_lines(bp, a->data, a->length);
  return digits < 0 ? -1 : n + digits;
}

int i2a_ASN1_ENUMERATED(BIO *bp, const ASN1_ENUMERATED *a) { return i2a_ASN1_INTEGER(bp, a); }

int i2a_ASN1_STRING(BIO *bp, const ASN1_STRING *a, int type) {
  (void)type;
  if (a == nullptr) return 0;
  if (a->length <= 0) return put(bp, "0", 1) ? 1 : -1;
  return put_hex_lines(bp, a->data, a->length);
}

int a2i_ASN1_INTEGER(BIO *bp, ASN1_INTEGER *bs, char *buf, int size) {
  bs->type = V_ASN1_INTEGER;
  Collected c;
  bool first = true;
  int reason = 0;
  for (;;) {
    int i = get_line(bp, buf, size);
    if (i < 1) {
      reason = ASN1_R_SHORT_LINE;
      break;
    }
    const bool again = buf[i - 1] == '\\';
    int j = 0;
    while (j < i && is_hex(buf[j])) j++;
    buf[j] = 0;
    i = j;
    if (i < 2) {
      reason = ASN1_R_SHORT_LINE;
      break;
    }
    const char *digits = buf;
    if (first) {
      first = false;
      if (digits[0] == '0' && digits[1] == '0') {
        digits += 2;
        i -= 2;
      }
    }
    if (i % 2 != 0) {
      reason = ASN1_R_ODD_NUMBER_OF_CHARS;
      break;
    }
    const size_t pairs = static_cast<size_t>(i) / 2;
    if (!make_room(&c, pairs, true)) {
      KRVN_clear_free(c.s, static_cast<uint32_t>(c.room));
      return 0;
    }
    if (!put_pairs(c.s + c.num, digits, pairs)) {
      KRVN_RAISE_AT(kIntegerModule, __LINE__, __func__, ERR_LIB_ASN1, ASN1_R_NON_HEX_CHARACTERS);
      reason = ASN1_R_SHORT_LINE;
      break;
    }
    c.num += pairs;
    if (!again) {
      ASN1_STRING_set0(bs, c.s, static_cast<int>(c.num));
      return 1;
    }
  }
  KRVN_RAISE_AT(kIntegerModule, __LINE__, __func__, ERR_LIB_ASN1, reason);
  KRVN_clear_free(c.s, static_cast<uint32_t>(c.room));
  return 0;
}

int a2i_ASN1_ENUMERATED(BIO *bp, ASN1_ENUMERATED *bs, char *buf, int size) {
  const int ret = a2i_ASN1_INTEGER(bp, bs, buf, size);
  if (ret == 1) bs->type = V_ASN1_ENUMERATED | (bs->type & V_ASN1_NEG);
  return ret;
}

int a2i_ASN1_STRING(BIO *bp, ASN1_STRING *bs, char *buf, int size) {
  Collected c;
  bool first = true;
  int reason = 0;
  for (;;) {
    int i = get_line(bp, buf, size);
    if (i < 0 && first) {
      ASN1_STRING_set0(bs, nullptr, 0);
      return 1;
    }
    first = false;
    if (i < 1) {
      reason = ASN1_R_SHORT_LINE;
      break;
    }
    const bool again = buf[i - 1] == '\\';
    // Only the end of the line is trimmed: what is left must be all digits.
    for (int j = i - 1; j > 0; j--) {
      if (!is_hex(buf[j])) {
        i = j;
        break;
      }
    }
    buf[i] = 0;
    if (i < 2) {
      reason = ASN1_R_SHORT_LINE;
      break;
    }
    if (i % 2 != 0) {
      reason = ASN1_R_ODD_NUMBER_OF_CHARS;
      break;
    }
    const size_t pairs = static_cast<size_t>(i) / 2;
    if (!make_room(&c, pairs, false)) {
      KRVN_free(c.s);
      return 0;
    }
    if (!put_pairs(c.s + c.num, buf, pairs)) {
      reason = ASN1_R_NON_HEX_CHARACTERS;
      break;
    }
    c.num += pairs;
    if (!again) {
      ASN1_STRING_set0(bs, c.s, static_cast<int>(c.num));
      return 1;
    }
  }
  KRVN_RAISE_AT(kStringModule, __LINE__, __func__, ERR_LIB_ASN1, reason);
  KRVN_free(c.s);
  return 0;
}

}  // extern "C"
