// The hexadecimal dump of a signature value: 18 bytes a line.
#include "include/internal/x509_sig_dump.h"
#include "include/korvane/asn1.h"
#include "include/korvane/bio.h"

// Writes indented rows of colon-separated hex and returns 0 at the first failed write. With 20
// bytes, the first row holds 18 and ends in a colon, the second holds 2.
extern "C" int X509_signature_hex_dump(BIO *bp, const ASN1_STRING *sig, int indent) {
  constexpr int kPerLine = 18;
  const unsigned char *s = ASN1_STRING_get0_data(sig);
  const int n = ASN1_STRING_length(sig);
  for (int i = 0; i < n; ++i) {
    if (i % kPerLine == 0) {
      if (i != 0 && BIO_write(bp, "\n", 1) <= 0) return 0;
      if (BIO_indent(bp, indent, indent) <= 0) return 0;
    }
    if (BIO_printf(bp, "%02x%s", s[i], i + 1 == n ? "" : ":") <= 0) return 0;
  }
  return BIO_write(bp, "\n", 1) == 1 ? 1 : 0;
}
