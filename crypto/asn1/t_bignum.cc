// The printers of key components: a byte string as lower-case hexadecimal
// with colons, fifteen bytes to a line, and a big number either on one line
// (one word) or as such a byte dump under its label.
#include <cstddef>
#include <cstdint>

#include "include/internal/asn1_hex_print.h"
#include "include/korvane/asn1.h"
#include "include/korvane/bio.h"
#include "include/korvane/bn.h"
#include "include/korvane/crypto.h"
#include "include/korvane/x509.h"

namespace {

constexpr int kMaxIndent = 128;
constexpr size_t kBytesPerLine = 15;
constexpr int kWordBytes = 4;

}  // namespace

extern "C" {

int krvn_asn1_hex_lines(BIO *bp, const unsigned char *buf, size_t buflen, int indent, int max_indent) {
  return krvn_asn1_hex_lines_of(bp, buf, buflen, indent, max_indent, kBytesPerLine);
}

int krvn_asn1_hex_lines_of(BIO *bp, const unsigned char *buf, size_t buflen, int indent, int max_indent,
                           size_t per_line) {
  for (size_t i = 0; i < buflen; i++) {
    if (i % per_line == 0) {
      if (i > 0 && BIO_puts(bp, "\n") <= 0) return 0;
      if (BIO_indent(bp, indent, max_indent) == 0) return 0;
    }
    if (BIO_printf(bp, "%02x%s", buf[i], i + 1 == buflen ? "" : ":") <= 0) return 0;
  }
  return BIO_write(bp, "\n", 1) > 0 ? 1 : 0;
}

int ASN1_buf_print(BIO *bp, const unsigned char *buf, size_t buflen, int indent) {
  return krvn_asn1_hex_lines(bp, buf, buflen, indent, kMaxIndent);
}

int ASN1_bn_print(BIO *bp, const char *number, const BIGNUM *num, unsigned char *ign,
                  int indent) {
  (void)ign;
  if (num == nullptr) return 1;
  const char *neg = BN_is_negative(num) != 0 ? "-" : "";
  if (BIO_indent(bp, indent, kMaxIndent) == 0) return 0;
  if (BN_is_zero(num) != 0) return BIO_printf(bp, "%s 0\n", number) > 0 ? 1 : 0;

  const int nbytes = BN_num_bytes(num);
  if (nbytes <= kWordBytes) {
    const unsigned long w = BN_get_word(num);
    return BIO_printf(bp, "%s %s%lu (%s0x%lx)\n", number, neg, w, neg, w) > 0 ? 1 : 0;
  }

  // One byte more than the magnitude: a value whose top bit is set is
  // printed with a leading 00, as its unsigned encoding reads.
  const uint32_t buflen = static_cast<uint32_t>(nbytes) + 1;
  unsigned char *buf = static_cast<unsigned char *>(KRVN_malloc(buflen));
  if (buf == nullptr) return 0;
  int ret = 0;
  buf[0] = 0;
  if (BIO_printf(bp, "%s%s\n", number, *neg != '\0' ? " (Negative)" : "") > 0) {
    const int n = BN_bn2bin(num, buf + 1);
    const unsigned char *start = (buf[1] & 0x80) != 0 ? buf : buf + 1;
    const size_t len = static_cast<size_t>(n) + ((buf[1] & 0x80) != 0 ? 1 : 0);
    ret = ASN1_buf_print(bp, start, len, indent + 4);
  }
  KRVN_clear_free(buf, buflen);
  return ret;
}

}  // extern "C"
