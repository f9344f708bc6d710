// The callbacks of extension methods that the method tables call and the
// toolkit's own printers and tests use: programs reach them through the
// methods (X509V3_EXT_get_nid and the printing and configuration calls),
// so interface "main" offers them no slot of their own.
#ifndef QUORIX_INTERNAL_X509V3_EXT_CALLBACKS_H
#define QUORIX_INTERNAL_X509V3_EXT_CALLBACKS_H

#include "include/korvane/x509v3.h"

#ifdef __cplusplus
extern "C" {
#endif

KORVANE_STACK_OF(CONF_VALUE) *i2v_ASN1_BIT_STRING(const X509V3_EXT_METHOD *method,
                                                  const ASN1_BIT_STRING *bits,
                                                  KORVANE_STACK_OF(CONF_VALUE) *extlist);

void *v2i_IPAddrBlocks(const X509V3_EXT_METHOD *method, X509V3_CTX *ctx,
                       KORVANE_STACK_OF(CONF_VALUE) *values);
int i2r_IPAddrBlocks(const X509V3_EXT_METHOD *method, void *ext, BIO *out, int indent);

void *v2i_ASIdentifiers(const X509V3_EXT_METHOD *method, X509V3_CTX *ctx,
                        KORVANE_STACK_OF(CONF_VALUE) *values);
int i2r_ASIdentifiers(const X509V3_EXT_METHOD *method, void *ext, BIO *out, int indent);

int i2r_TARGETING_INFORMATION(const X509V3_EXT_METHOD *method, const KRVN_TARGETING_INFORMATION *tinfo,
                              BIO *out, int indent);
int i2r_ATTRIBUTES_SYNTAX(const X509V3_EXT_METHOD *method, const KRVN_ATTRIBUTES_SYNTAX *attrlst,
                          BIO *out, int indent);

/* The NULL-valued extensions: their presence is the whole message. */
#define KRVN_DECLARE_NULL_EXT_FUNCS(name)                                                      \
  int i2r_##name(const X509V3_EXT_METHOD *method, void *value, BIO *out, int indent);          \
  void *r2i_##name(const X509V3_EXT_METHOD *method, X509V3_CTX *ctx, const char *value);      \
  char *i2s_##name(const X509V3_EXT_METHOD *method, void *value);                             \
  void *s2i_##name(const X509V3_EXT_METHOD *method, X509V3_CTX *ctx, const char *value);
KRVN_DECLARE_NULL_EXT_FUNCS(NO_REV_AVAIL)
KRVN_DECLARE_NULL_EXT_FUNCS(NO_ASSERTION)
KRVN_DECLARE_NULL_EXT_FUNCS(SINGLE_USE)
KRVN_DECLARE_NULL_EXT_FUNCS(SOA_ID)

#ifdef __cplusplus
}
#endif

#endif
