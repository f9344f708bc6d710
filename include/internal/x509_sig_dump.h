// The hexadecimal dump of a signature value, shared by the signature
// printers of the key methods and the certificate printers.
#ifndef QUORIX_INCLUDE_INTERNAL_X509_SIG_DUMP_H
#define QUORIX_INCLUDE_INTERNAL_X509_SIG_DUMP_H

#include "include/korvane/types.h"

extern "C" {

// The bytes as lower-case two-digit hexadecimal separated by ":", 18 to a
// line, each line after the first begun on a new line with indent spaces,
// the whole ended with a newline; 1, or 0 when a write fails.
int X509_signature_hex_dump(BIO *bp, const ASN1_STRING *sig, int indent);

}

#endif
