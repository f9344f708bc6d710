// The hexadecimal dump of a signature value: 18 bytes a line.
#include "include/internal/asn1_hex_print.h"
#include "include/korvane/asn1.h"
#include "include/korvane/bio.h"

extern "C" int X509_signature_hex_dump(BIO *bp, const ASN1_STRING *sig, int indent) {
  constexpr size_t kPerLine = 18;
  const int n = ASN1_STRING_length(sig);
  return krvn_asn1_hex_lines_of(bp, ASN1_STRING_get0_data(sig), n > 0 ? static_cast<size_t>(n) : 0, indent, indent,
                                kPerLine);
}
