// The line handler of the string-table configuration module.
#ifndef QUORIX_CRYPTO_ASN1_ASN1_STABLE_LINE_H
#define QUORIX_CRYPTO_ASN1_ASN1_STABLE_LINE_H

// Applies one "name = value" line of the module's section to the string
// table: name an object's short or long name, value a comma-separated list
// of min:, max:, mask: and flags: settings. 1, or 0 after recording why
// (the line's failure last, as "invalid value").
int krvn_asn1_stable_line(const char *name, const char *value);

#endif
