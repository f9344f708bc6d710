// What the certificate, request, list and attribute-certificate printers
// share: where a name starts and how far it is indented, the name line
// itself, and the public-key block.
#ifndef QUORIX_CRYPTO_X509_X509_PRINT_LOCAL_H
#define QUORIX_CRYPTO_X509_X509_PRINT_LOCAL_H

#include "include/korvane/asn1.h"
#include "include/korvane/bio.h"
#include "include/korvane/x509.h"

namespace krvn::x509print {

// Multi-line names start on a line of their own, indented 12.
struct NameLayout {
  char sep;
  int indent;
};
NameLayout name_layout(unsigned long nmflags);

// label, the separator, the name and a line break; false when a write or
// the name printer fails (with compatible flags, a result below 1 fails).
bool name_line(BIO *bp, const char *label, const X509_NAME *name, unsigned long nmflags);

// "Subject Public Key Info" with the algorithm and the key at indent 16,
// or the note that it cannot be loaded and the error queue.
bool pubkey_block(BIO *bp, const X509_PUBKEY *key);

// The raw bytes of a string-typed attribute value and a line break, or
// false when the type is not one printed as text.
bool is_text_value(int type);

}  // namespace krvn::x509print

#endif
