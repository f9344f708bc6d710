// The colon-separated hexadecimal lines of the key printers, fifteen bytes
// a line, each line indented, and the signature dump the key and
// certificate printers share, eighteen a line. The printers differ in how far they let the
// indentation grow, so the caller names its own cap: ASN1_buf_print stops at
// 128 spaces, while the EC group's labelled bytes step 4 spaces past a label
// that may itself stand at 128.
#ifndef QUORIX_INTERNAL_ASN1_HEX_PRINT_H
#define QUORIX_INTERNAL_ASN1_HEX_PRINT_H

#include <cstddef>

#include "include/korvane/types.h"

extern "C" {

// 1, or 0 when a write fails; no bytes write a lone newline. Lines hold
// 15 bytes, or per_line.
int krvn_asn1_hex_lines(BIO *bp, const unsigned char *buf, size_t buflen, int indent, int max_indent);
int krvn_asn1_hex_lines_of(BIO *bp, const unsigned char *buf, size_t buflen, int indent, int max_indent,
                           size_t per_line);

// The bytes as lower-case two-digit hexadecimal separated by ":", 18 to a
// line, each line after the first begun on a new line with indent spaces,
// the whole ended with a newline; 1, or 0 when a write fails.
int X509_signature_hex_dump(BIO *bp, const ASN1_STRING *sig, int indent);
}

#endif
