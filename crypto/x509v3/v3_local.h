// What the extension sources share beyond the public header.
#ifndef QUORIX_CRYPTO_X509V3_V3_LOCAL_H
#define QUORIX_CRYPTO_X509V3_V3_LOCAL_H

#include <stddef.h>

#include "include/internal/x509v3_value.h"
#include "include/korvane/x509v3.h"

// Appends a pair with a copy of name and of the first len bytes of value
// (either may be null), creating the list when *extlist is null; a value
// with a NUL within len is refused. 1, or 0 with a list made here freed
// and *extlist null again.
int x509v3_add_len_value(const char *name, const char *value, size_t vallen,
                         KORVANE_STACK_OF(CONF_VALUE) **extlist);
int x509v3_add_len_value_uchar(const char *name, const unsigned char *value, size_t vallen,
                               KORVANE_STACK_OF(CONF_VALUE) **extlist);

// Adds "section:S,name:N,value:V" of a configuration line to the newest
// error's data.
void x509v3_conf_err(const CONF_VALUE *val);

// 0 when key is name or name "." followed by anything (DNS.1 matches DNS).
int v3_name_cmp(const char *key, const char *name);

// The value of an extension decoded by its method (its item, else its own
// d2i); null when it does not decode.
void *krvn_v3_decode(const X509V3_EXT_METHOD *method, const ASN1_OCTET_STRING *octets);
// A new extension holding value encoded by method; null on failure.
X509_EXTENSION *do_ext_i2d(const X509V3_EXT_METHOD *method, int ext_nid, int crit, void *ext_struc);

// 1 when the n bytes agree with only the letters A to Z folded; any other
// byte, NUL included, must be identical.
bool krvn_ascii_caseeq(const unsigned char *a, const unsigned char *b, size_t n);

// Where the one "*" of a DNS name stands when the host check, under
// flags, takes the name for a wildcard; null when it matches only itself.
const unsigned char *krvn_dns_wildcard(const unsigned char *pattern, size_t len, unsigned int flags);

// The text forms of a NULL-valued extension, whose presence is the whole
// message: printed as nothing, written as "NULL", any text builds one.
char *krvn_v3_null_i2s(const X509V3_EXT_METHOD *method, void *value);
void *krvn_v3_null_s2i(const X509V3_EXT_METHOD *method, X509V3_CTX *ctx, const char *str);
int krvn_v3_null_i2r(const X509V3_EXT_METHOD *method, void *value, BIO *out, int indent);

// The standard table, for the tests that hold it sorted.
int krvn_v3_standard_count(void);
const X509V3_EXT_METHOD *krvn_v3_standard_at(int index);

#endif
