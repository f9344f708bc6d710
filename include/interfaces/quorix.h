/* The interface "main" of quorix_v341.library as a record: the interface
 * data, then one member per slot in slot order; slots that lead to no
 * function yet are reserved. */
/* Made by scripts/gen/gen_interface_headers.py from frame/slot_manifest.inc and
 * the public headers; do not edit. */
#ifndef INTERFACES_QUORIX_H
#define INTERFACES_QUORIX_H

#include "exec/types.h"

#include "korvane/aes.h"
#include "korvane/asn1.h"
#include "korvane/asn1err.h"
#include "korvane/asn1t.h"
#include "korvane/async.h"
#include "korvane/asyncerr.h"
#include "korvane/bio.h"
#include "korvane/bioerr.h"
#include "korvane/blowfish.h"
#include "korvane/bn.h"
#include "korvane/bnerr.h"
#include "korvane/buffer.h"
#include "korvane/camellia.h"
#include "korvane/cast.h"
#include "korvane/cmac.h"
#include "korvane/cmp.h"
#include "korvane/cmperr.h"
#include "korvane/cms.h"
#include "korvane/cmserr.h"
#include "korvane/comp.h"
#include "korvane/comperr.h"
#include "korvane/conf.h"
#include "korvane/conferr.h"
#include "korvane/core.h"
#include "korvane/core_dispatch.h"
#include "korvane/core_names.h"
#include "korvane/crmf.h"
#include "korvane/crmferr.h"
#include "korvane/crypto.h"
#include "korvane/crypto_str.h"
#include "korvane/cryptoerr.h"
#include "korvane/ct.h"
#include "korvane/cterr.h"
#include "korvane/decoder.h"
#include "korvane/des.h"
#include "korvane/dh.h"
#include "korvane/dherr.h"
#include "korvane/dsa.h"
#include "korvane/dsaerr.h"
#include "korvane/dso.h"
#include "korvane/dsoerr.h"
#include "korvane/ec.h"
#include "korvane/ecerr.h"
#include "korvane/encoder.h"
#include "korvane/engine.h"
#include "korvane/engineerr.h"
#include "korvane/err.h"
#include "korvane/ess.h"
#include "korvane/esserr.h"
#include "korvane/evp.h"
#include "korvane/evperr.h"
#include "korvane/ex_data.h"
#include "korvane/fatal.h"
#include "korvane/hmac.h"
#include "korvane/hpke.h"
#include "korvane/http.h"
#include "korvane/httperr.h"
#include "korvane/idea.h"
#include "korvane/init.h"
#include "korvane/krvn_decodererr.h"
#include "korvane/krvn_encodererr.h"
#include "korvane/krvn_storeerr.h"
#include "korvane/lhash.h"
#include "korvane/lhash_forward.h"
#include "korvane/lib_ctx.h"
#include "korvane/md2.h"
#include "korvane/md4.h"
#include "korvane/md5.h"
#include "korvane/mdc2.h"
#include "korvane/modes.h"
#include "korvane/objects.h"
#include "korvane/objerr.h"
#include "korvane/ocsp.h"
#include "korvane/ocsperr.h"
#include "korvane/params.h"
#include "korvane/pem.h"
#include "korvane/pemerr.h"
#include "korvane/pkcs12.h"
#include "korvane/pkcs12err.h"
#include "korvane/pkcs7.h"
#include "korvane/pkcs7err.h"
#include "korvane/properr.h"
#include "korvane/proverr.h"
#include "korvane/provider.h"
#include "korvane/rand.h"
#include "korvane/randerr.h"
#include "korvane/rc2.h"
#include "korvane/rc4.h"
#include "korvane/rc5.h"
#include "korvane/ripemd.h"
#include "korvane/rsa.h"
#include "korvane/rsaerr.h"
#include "korvane/seed.h"
#include "korvane/self_test.h"
#include "korvane/sha.h"
#include "korvane/sm2err.h"
#include "korvane/srp.h"
#include "korvane/ssl.h"
#include "korvane/sslerr.h"
#include "korvane/stack.h"
#include "korvane/stack_forward.h"
#include "korvane/store.h"
#include "korvane/trace.h"
#include "korvane/ts.h"
#include "korvane/tserr.h"
#include "korvane/txt_db.h"
#include "korvane/types.h"
#include "korvane/ui.h"
#include "korvane/ui_requester.h"
#include "korvane/uierr.h"
#include "korvane/version.h"
#include "korvane/whrlpool.h"
#include "korvane/x509.h"
#include "korvane/x509_acert.h"
#include "korvane/x509_vfy.h"
#include "korvane/x509err.h"
#include "korvane/x509v3.h"
#include "korvane/x509v3err.h"
#include "quorix/quorix.h"
#include "quorix/slots.h"

#ifdef __cplusplus
extern "C" {
#endif

struct QuorixIFace {
  struct InterfaceData Data;

  ULONG (*Obtain)(struct QuorixIFace *Self); /* 0 */
  ULONG (*Release)(struct QuorixIFace *Self); /* 1 */
  void (*Expunge)(struct QuorixIFace *Self); /* 2 */
  struct Interface *(*Clone)(struct QuorixIFace *Self); /* 3 */
  APTR Reserved4; /* 4 */
  int (*frame_task_init)(struct QuorixIFace *Self, const struct TagItem *tags); /* 5 */
  int (*frame_task_init_tags)(struct QuorixIFace *Self, ...); /* 6 */
  int (*frame_task_cleanup)(struct QuorixIFace *Self); /* 7 */
  int (*frame_task_cleanup_tags)(struct QuorixIFace *Self, ...); /* 8 */
  APTR Reserved9; /* 9 */
  APTR Reserved10; /* 10 */
  APTR Reserved11; /* 11 */
  APTR Reserved12; /* 12 */
  APTR Reserved13; /* 13 */
  APTR Reserved14; /* 14 */
  APTR Reserved15; /* 15 */
  APTR Reserved16; /* 16 */
  APTR Reserved17; /* 17 */
  ASN1_TYPE *(*ASN1_TYPE_new)(struct QuorixIFace *Self); /* 18 */
  void (*ASN1_TYPE_free)(struct QuorixIFace *Self, ASN1_TYPE *a); /* 19 */
  ASN1_TYPE *(*d2i_ASN1_TYPE)(struct QuorixIFace *Self, ASN1_TYPE **a, const unsigned char **in, long len); /* 20 */
  int (*i2d_ASN1_TYPE)(struct QuorixIFace *Self, const ASN1_TYPE *a, unsigned char **out); /* 21 */
  const ASN1_ITEM *(*ASN1_ANY_it)(struct QuorixIFace *Self); /* 22 */
  int (*ASN1_TYPE_get)(struct QuorixIFace *Self, const ASN1_TYPE *a); /* 23 */
  void (*ASN1_TYPE_set)(struct QuorixIFace *Self, ASN1_TYPE *a, int type, void *value); /* 24 */
  ASN1_OBJECT *(*ASN1_OBJECT_new)(struct QuorixIFace *Self); /* 25 */
  void (*ASN1_OBJECT_free)(struct QuorixIFace *Self, ASN1_OBJECT *a); /* 26 */
  int (*i2d_ASN1_OBJECT)(struct QuorixIFace *Self, const ASN1_OBJECT *a, unsigned char **pp); /* 27 */
  APTR Reserved28; /* 28 */
  ASN1_OBJECT *(*d2i_ASN1_OBJECT)(struct QuorixIFace *Self, ASN1_OBJECT **a, const unsigned char **pp, long length); /* 29 */
  const ASN1_ITEM *(*ASN1_OBJECT_it)(struct QuorixIFace *Self); /* 30 */
  ASN1_STRING *(*ASN1_STRING_new)(struct QuorixIFace *Self); /* 31 */
  void (*ASN1_STRING_free)(struct QuorixIFace *Self, ASN1_STRING *a); /* 32 */
  ASN1_STRING *(*ASN1_STRING_dup)(struct QuorixIFace *Self, const ASN1_STRING *a); /* 33 */
  ASN1_STRING *(*ASN1_STRING_type_new)(struct QuorixIFace *Self, int type); /* 34 */
  int (*ASN1_STRING_cmp)(struct QuorixIFace *Self, const ASN1_STRING *a, const ASN1_STRING *b); /* 35 */
  int (*ASN1_STRING_set)(struct QuorixIFace *Self, ASN1_STRING *str, const void *data, int len); /* 36 */
  int (*ASN1_STRING_length)(struct QuorixIFace *Self, const ASN1_STRING *x); /* 37 */
  void (*ASN1_STRING_length_set)(struct QuorixIFace *Self, ASN1_STRING *x, int len); /* 38 */
  int (*ASN1_STRING_type)(struct QuorixIFace *Self, const ASN1_STRING *x); /* 39 */
  unsigned char *(*ASN1_STRING_data)(struct QuorixIFace *Self, ASN1_STRING *x); /* 40 */
  ASN1_BIT_STRING *(*ASN1_BIT_STRING_new)(struct QuorixIFace *Self); /* 41 */
  void (*ASN1_BIT_STRING_free)(struct QuorixIFace *Self, ASN1_BIT_STRING *a); /* 42 */
  ASN1_BIT_STRING *(*d2i_ASN1_BIT_STRING)(struct QuorixIFace *Self, ASN1_BIT_STRING **a, const unsigned char **in, long len); /* 43 */
  int (*i2d_ASN1_BIT_STRING)(struct QuorixIFace *Self, const ASN1_BIT_STRING *a, unsigned char **out); /* 44 */
  const ASN1_ITEM *(*ASN1_BIT_STRING_it)(struct QuorixIFace *Self); /* 45 */
  APTR Reserved46; /* 46 */
  APTR Reserved47; /* 47 */
  int (*ASN1_BIT_STRING_set)(struct QuorixIFace *Self, ASN1_BIT_STRING *a, const unsigned char *d, int length); /* 48 */
  int (*ASN1_BIT_STRING_set_bit)(struct QuorixIFace *Self, ASN1_BIT_STRING *a, int n, int value); /* 49 */
  int (*ASN1_BIT_STRING_get_bit)(struct QuorixIFace *Self, const ASN1_BIT_STRING *a, int n); /* 50 */
  int (*ASN1_BIT_STRING_name_print)(struct QuorixIFace *Self, BIO *out, ASN1_BIT_STRING *bs, BIT_STRING_BITNAME *tbl, int indent); /* 51 */
  int (*ASN1_BIT_STRING_num_asc)(struct QuorixIFace *Self, const char *name, BIT_STRING_BITNAME *tbl); /* 52 */
  int (*ASN1_BIT_STRING_set_asc)(struct QuorixIFace *Self, ASN1_BIT_STRING *bs, const char *name, int value, BIT_STRING_BITNAME *tbl); /* 53 */
  APTR Reserved54; /* 54 */
  APTR Reserved55; /* 55 */
  ASN1_INTEGER *(*ASN1_INTEGER_new)(struct QuorixIFace *Self); /* 56 */
  void (*ASN1_INTEGER_free)(struct QuorixIFace *Self, ASN1_INTEGER *a); /* 57 */
  ASN1_INTEGER *(*d2i_ASN1_INTEGER)(struct QuorixIFace *Self, ASN1_INTEGER **a, const unsigned char **in, long len); /* 58 */
  int (*i2d_ASN1_INTEGER)(struct QuorixIFace *Self, const ASN1_INTEGER *a, unsigned char **out); /* 59 */
  const ASN1_ITEM *(*ASN1_INTEGER_it)(struct QuorixIFace *Self); /* 60 */
  APTR Reserved61; /* 61 */
  APTR Reserved62; /* 62 */
  ASN1_INTEGER *(*d2i_ASN1_UINTEGER)(struct QuorixIFace *Self, ASN1_INTEGER **a, const unsigned char **pp, long length); /* 63 */
  ASN1_INTEGER *(*ASN1_INTEGER_dup)(struct QuorixIFace *Self, const ASN1_INTEGER *x); /* 64 */
  int (*ASN1_INTEGER_cmp)(struct QuorixIFace *Self, const ASN1_INTEGER *x, const ASN1_INTEGER *y); /* 65 */
  ASN1_ENUMERATED *(*ASN1_ENUMERATED_new)(struct QuorixIFace *Self); /* 66 */
  void (*ASN1_ENUMERATED_free)(struct QuorixIFace *Self, ASN1_ENUMERATED *a); /* 67 */
  ASN1_ENUMERATED *(*d2i_ASN1_ENUMERATED)(struct QuorixIFace *Self, ASN1_ENUMERATED **a, const unsigned char **in, long len); /* 68 */
  int (*i2d_ASN1_ENUMERATED)(struct QuorixIFace *Self, const ASN1_ENUMERATED *a, unsigned char **out); /* 69 */
  const ASN1_ITEM *(*ASN1_ENUMERATED_it)(struct QuorixIFace *Self); /* 70 */
  int (*ASN1_UTCTIME_check)(struct QuorixIFace *Self, const ASN1_UTCTIME *a); /* 71 */
  ASN1_UTCTIME *(*ASN1_UTCTIME_set)(struct QuorixIFace *Self, ASN1_UTCTIME *s, time_t t); /* 72 */
  int (*ASN1_UTCTIME_set_string)(struct QuorixIFace *Self, ASN1_UTCTIME *s, const char *str); /* 73 */
  int (*ASN1_UTCTIME_cmp_time_t)(struct QuorixIFace *Self, const ASN1_UTCTIME *s, time_t t); /* 74 */
  int (*ASN1_GENERALIZEDTIME_check)(struct QuorixIFace *Self, const ASN1_GENERALIZEDTIME *a); /* 75 */
  ASN1_GENERALIZEDTIME *(*ASN1_GENERALIZEDTIME_set)(struct QuorixIFace *Self, ASN1_GENERALIZEDTIME *s, time_t t); /* 76 */
  int (*ASN1_GENERALIZEDTIME_set_string)(struct QuorixIFace *Self, ASN1_GENERALIZEDTIME *s, const char *str); /* 77 */
  ASN1_OCTET_STRING *(*ASN1_OCTET_STRING_new)(struct QuorixIFace *Self); /* 78 */
  void (*ASN1_OCTET_STRING_free)(struct QuorixIFace *Self, ASN1_OCTET_STRING *a); /* 79 */
  ASN1_OCTET_STRING *(*d2i_ASN1_OCTET_STRING)(struct QuorixIFace *Self, ASN1_OCTET_STRING **a, const unsigned char **in, long len); /* 80 */
  int (*i2d_ASN1_OCTET_STRING)(struct QuorixIFace *Self, const ASN1_OCTET_STRING *a, unsigned char **out); /* 81 */
  const ASN1_ITEM *(*ASN1_OCTET_STRING_it)(struct QuorixIFace *Self); /* 82 */
  ASN1_OCTET_STRING *(*ASN1_OCTET_STRING_dup)(struct QuorixIFace *Self, const ASN1_OCTET_STRING *a); /* 83 */
  int (*ASN1_OCTET_STRING_cmp)(struct QuorixIFace *Self, const ASN1_OCTET_STRING *a, const ASN1_OCTET_STRING *b); /* 84 */
  int (*ASN1_OCTET_STRING_set)(struct QuorixIFace *Self, ASN1_OCTET_STRING *s, const unsigned char *data, int len); /* 85 */
  ASN1_VISIBLESTRING *(*ASN1_VISIBLESTRING_new)(struct QuorixIFace *Self); /* 86 */
  void (*ASN1_VISIBLESTRING_free)(struct QuorixIFace *Self, ASN1_VISIBLESTRING *a); /* 87 */
  ASN1_VISIBLESTRING *(*d2i_ASN1_VISIBLESTRING)(struct QuorixIFace *Self, ASN1_VISIBLESTRING **a, const unsigned char **in, long len); /* 88 */
  int (*i2d_ASN1_VISIBLESTRING)(struct QuorixIFace *Self, const ASN1_VISIBLESTRING *a, unsigned char **out); /* 89 */
  const ASN1_ITEM *(*ASN1_VISIBLESTRING_it)(struct QuorixIFace *Self); /* 90 */
  ASN1_UNIVERSALSTRING *(*ASN1_UNIVERSALSTRING_new)(struct QuorixIFace *Self); /* 91 */
  void (*ASN1_UNIVERSALSTRING_free)(struct QuorixIFace *Self, ASN1_UNIVERSALSTRING *a); /* 92 */
  ASN1_UNIVERSALSTRING *(*d2i_ASN1_UNIVERSALSTRING)(struct QuorixIFace *Self, ASN1_UNIVERSALSTRING **a, const unsigned char **in, long len); /* 93 */
  int (*i2d_ASN1_UNIVERSALSTRING)(struct QuorixIFace *Self, const ASN1_UNIVERSALSTRING *a, unsigned char **out); /* 94 */
  const ASN1_ITEM *(*ASN1_UNIVERSALSTRING_it)(struct QuorixIFace *Self); /* 95 */
  ASN1_UTF8STRING *(*ASN1_UTF8STRING_new)(struct QuorixIFace *Self); /* 96 */
  void (*ASN1_UTF8STRING_free)(struct QuorixIFace *Self, ASN1_UTF8STRING *a); /* 97 */
  ASN1_UTF8STRING *(*d2i_ASN1_UTF8STRING)(struct QuorixIFace *Self, ASN1_UTF8STRING **a, const unsigned char **in, long len); /* 98 */
  int (*i2d_ASN1_UTF8STRING)(struct QuorixIFace *Self, const ASN1_UTF8STRING *a, unsigned char **out); /* 99 */
  const ASN1_ITEM *(*ASN1_UTF8STRING_it)(struct QuorixIFace *Self); /* 100 */
  ASN1_NULL *(*ASN1_NULL_new)(struct QuorixIFace *Self); /* 101 */
  void (*ASN1_NULL_free)(struct QuorixIFace *Self, ASN1_NULL *a); /* 102 */
  ASN1_NULL *(*d2i_ASN1_NULL)(struct QuorixIFace *Self, ASN1_NULL **a, const unsigned char **in, long len); /* 103 */
  int (*i2d_ASN1_NULL)(struct QuorixIFace *Self, const ASN1_NULL *a, unsigned char **out); /* 104 */
  const ASN1_ITEM *(*ASN1_NULL_it)(struct QuorixIFace *Self); /* 105 */
  ASN1_BMPSTRING *(*ASN1_BMPSTRING_new)(struct QuorixIFace *Self); /* 106 */
  void (*ASN1_BMPSTRING_free)(struct QuorixIFace *Self, ASN1_BMPSTRING *a); /* 107 */
  ASN1_BMPSTRING *(*d2i_ASN1_BMPSTRING)(struct QuorixIFace *Self, ASN1_BMPSTRING **a, const unsigned char **in, long len); /* 108 */
  int (*i2d_ASN1_BMPSTRING)(struct QuorixIFace *Self, const ASN1_BMPSTRING *a, unsigned char **out); /* 109 */
  const ASN1_ITEM *(*ASN1_BMPSTRING_it)(struct QuorixIFace *Self); /* 110 */
  int (*UTF8_getc)(struct QuorixIFace *Self, const unsigned char *str, int len, unsigned long *val); /* 111 */
  int (*UTF8_putc)(struct QuorixIFace *Self, unsigned char *str, int len, unsigned long value); /* 112 */
  ASN1_PRINTABLE *(*ASN1_PRINTABLE_new)(struct QuorixIFace *Self); /* 113 */
  void (*ASN1_PRINTABLE_free)(struct QuorixIFace *Self, ASN1_PRINTABLE *a); /* 114 */
  ASN1_PRINTABLE *(*d2i_ASN1_PRINTABLE)(struct QuorixIFace *Self, ASN1_PRINTABLE **a, const unsigned char **in, long len); /* 115 */
  int (*i2d_ASN1_PRINTABLE)(struct QuorixIFace *Self, const ASN1_PRINTABLE *a, unsigned char **out); /* 116 */
  const ASN1_ITEM *(*ASN1_PRINTABLE_it)(struct QuorixIFace *Self); /* 117 */
  DIRECTORYSTRING *(*DIRECTORYSTRING_new)(struct QuorixIFace *Self); /* 118 */
  void (*DIRECTORYSTRING_free)(struct QuorixIFace *Self, DIRECTORYSTRING *a); /* 119 */
  DIRECTORYSTRING *(*d2i_DIRECTORYSTRING)(struct QuorixIFace *Self, DIRECTORYSTRING **a, const unsigned char **in, long len); /* 120 */
  int (*i2d_DIRECTORYSTRING)(struct QuorixIFace *Self, const DIRECTORYSTRING *a, unsigned char **out); /* 121 */
  const ASN1_ITEM *(*DIRECTORYSTRING_it)(struct QuorixIFace *Self); /* 122 */
  DISPLAYTEXT *(*DISPLAYTEXT_new)(struct QuorixIFace *Self); /* 123 */
  void (*DISPLAYTEXT_free)(struct QuorixIFace *Self, DISPLAYTEXT *a); /* 124 */
  DISPLAYTEXT *(*d2i_DISPLAYTEXT)(struct QuorixIFace *Self, DISPLAYTEXT **a, const unsigned char **in, long len); /* 125 */
  int (*i2d_DISPLAYTEXT)(struct QuorixIFace *Self, const DISPLAYTEXT *a, unsigned char **out); /* 126 */
  const ASN1_ITEM *(*DISPLAYTEXT_it)(struct QuorixIFace *Self); /* 127 */
  ASN1_PRINTABLESTRING *(*ASN1_PRINTABLESTRING_new)(struct QuorixIFace *Self); /* 128 */
  void (*ASN1_PRINTABLESTRING_free)(struct QuorixIFace *Self, ASN1_PRINTABLESTRING *a); /* 129 */
  ASN1_PRINTABLESTRING *(*d2i_ASN1_PRINTABLESTRING)(struct QuorixIFace *Self, ASN1_PRINTABLESTRING **a, const unsigned char **in, long len); /* 130 */
  int (*i2d_ASN1_PRINTABLESTRING)(struct QuorixIFace *Self, const ASN1_PRINTABLESTRING *a, unsigned char **out); /* 131 */
  const ASN1_ITEM *(*ASN1_PRINTABLESTRING_it)(struct QuorixIFace *Self); /* 132 */
  ASN1_T61STRING *(*ASN1_T61STRING_new)(struct QuorixIFace *Self); /* 133 */
  void (*ASN1_T61STRING_free)(struct QuorixIFace *Self, ASN1_T61STRING *a); /* 134 */
  ASN1_T61STRING *(*d2i_ASN1_T61STRING)(struct QuorixIFace *Self, ASN1_T61STRING **a, const unsigned char **in, long len); /* 135 */
  int (*i2d_ASN1_T61STRING)(struct QuorixIFace *Self, const ASN1_T61STRING *a, unsigned char **out); /* 136 */
  const ASN1_ITEM *(*ASN1_T61STRING_it)(struct QuorixIFace *Self); /* 137 */
  ASN1_IA5STRING *(*ASN1_IA5STRING_new)(struct QuorixIFace *Self); /* 138 */
  void (*ASN1_IA5STRING_free)(struct QuorixIFace *Self, ASN1_IA5STRING *a); /* 139 */
  ASN1_IA5STRING *(*d2i_ASN1_IA5STRING)(struct QuorixIFace *Self, ASN1_IA5STRING **a, const unsigned char **in, long len); /* 140 */
  int (*i2d_ASN1_IA5STRING)(struct QuorixIFace *Self, const ASN1_IA5STRING *a, unsigned char **out); /* 141 */
  const ASN1_ITEM *(*ASN1_IA5STRING_it)(struct QuorixIFace *Self); /* 142 */
  ASN1_GENERALSTRING *(*ASN1_GENERALSTRING_new)(struct QuorixIFace *Self); /* 143 */
  void (*ASN1_GENERALSTRING_free)(struct QuorixIFace *Self, ASN1_GENERALSTRING *a); /* 144 */
  ASN1_GENERALSTRING *(*d2i_ASN1_GENERALSTRING)(struct QuorixIFace *Self, ASN1_GENERALSTRING **a, const unsigned char **in, long len); /* 145 */
  int (*i2d_ASN1_GENERALSTRING)(struct QuorixIFace *Self, const ASN1_GENERALSTRING *a, unsigned char **out); /* 146 */
  const ASN1_ITEM *(*ASN1_GENERALSTRING_it)(struct QuorixIFace *Self); /* 147 */
  ASN1_UTCTIME *(*ASN1_UTCTIME_new)(struct QuorixIFace *Self); /* 148 */
  void (*ASN1_UTCTIME_free)(struct QuorixIFace *Self, ASN1_UTCTIME *a); /* 149 */
  ASN1_UTCTIME *(*d2i_ASN1_UTCTIME)(struct QuorixIFace *Self, ASN1_UTCTIME **a, const unsigned char **in, long len); /* 150 */
  int (*i2d_ASN1_UTCTIME)(struct QuorixIFace *Self, const ASN1_UTCTIME *a, unsigned char **out); /* 151 */
  const ASN1_ITEM *(*ASN1_UTCTIME_it)(struct QuorixIFace *Self); /* 152 */
  ASN1_GENERALIZEDTIME *(*ASN1_GENERALIZEDTIME_new)(struct QuorixIFace *Self); /* 153 */
  void (*ASN1_GENERALIZEDTIME_free)(struct QuorixIFace *Self, ASN1_GENERALIZEDTIME *a); /* 154 */
  ASN1_GENERALIZEDTIME *(*d2i_ASN1_GENERALIZEDTIME)(struct QuorixIFace *Self, ASN1_GENERALIZEDTIME **a, const unsigned char **in, long len); /* 155 */
  int (*i2d_ASN1_GENERALIZEDTIME)(struct QuorixIFace *Self, const ASN1_GENERALIZEDTIME *a, unsigned char **out); /* 156 */
  const ASN1_ITEM *(*ASN1_GENERALIZEDTIME_it)(struct QuorixIFace *Self); /* 157 */
  ASN1_TIME *(*ASN1_TIME_new)(struct QuorixIFace *Self); /* 158 */
  void (*ASN1_TIME_free)(struct QuorixIFace *Self, ASN1_TIME *a); /* 159 */
  ASN1_TIME *(*d2i_ASN1_TIME)(struct QuorixIFace *Self, ASN1_TIME **a, const unsigned char **in, long len); /* 160 */
  int (*i2d_ASN1_TIME)(struct QuorixIFace *Self, const ASN1_TIME *a, unsigned char **out); /* 161 */
  const ASN1_ITEM *(*ASN1_TIME_it)(struct QuorixIFace *Self); /* 162 */
  ASN1_TIME *(*ASN1_TIME_set)(struct QuorixIFace *Self, ASN1_TIME *s, time_t t); /* 163 */
  int (*ASN1_TIME_check)(struct QuorixIFace *Self, const ASN1_TIME *t); /* 164 */
  ASN1_GENERALIZEDTIME *(*ASN1_TIME_to_generalizedtime)(struct QuorixIFace *Self, const ASN1_TIME *t, ASN1_GENERALIZEDTIME **out); /* 165 */
  APTR Reserved166; /* 166 */
  APTR Reserved167; /* 167 */
  int (*i2a_ASN1_INTEGER)(struct QuorixIFace *Self, BIO *bp, const ASN1_INTEGER *a); /* 168 */
  int (*a2i_ASN1_INTEGER)(struct QuorixIFace *Self, BIO *bp, ASN1_INTEGER *bs, char *buf, int size); /* 169 */
  int (*i2a_ASN1_ENUMERATED)(struct QuorixIFace *Self, BIO *bp, const ASN1_ENUMERATED *a); /* 170 */
  int (*a2i_ASN1_ENUMERATED)(struct QuorixIFace *Self, BIO *bp, ASN1_ENUMERATED *bs, char *buf, int size); /* 171 */
  int (*i2a_ASN1_OBJECT)(struct QuorixIFace *Self, BIO *bp, const ASN1_OBJECT *a); /* 172 */
  int (*a2i_ASN1_STRING)(struct QuorixIFace *Self, BIO *bp, ASN1_STRING *bs, char *buf, int size); /* 173 */
  int (*i2a_ASN1_STRING)(struct QuorixIFace *Self, BIO *bp, const ASN1_STRING *a, int type); /* 174 */
  int (*i2t_ASN1_OBJECT)(struct QuorixIFace *Self, char *buf, int buf_len, const ASN1_OBJECT *a); /* 175 */
  int (*a2d_ASN1_OBJECT)(struct QuorixIFace *Self, unsigned char *out, int olen, const char *buf, int num); /* 176 */
  ASN1_OBJECT *(*ASN1_OBJECT_create)(struct QuorixIFace *Self, int nid, unsigned char *data, int len, const char *sn, const char *ln); /* 177 */
  int (*ASN1_INTEGER_set)(struct QuorixIFace *Self, ASN1_INTEGER *a, long v); /* 178 */
  long (*ASN1_INTEGER_get)(struct QuorixIFace *Self, const ASN1_INTEGER *a); /* 179 */
  ASN1_INTEGER *(*BN_to_ASN1_INTEGER)(struct QuorixIFace *Self, const BIGNUM *bn, ASN1_INTEGER *ai); /* 180 */
  BIGNUM *(*ASN1_INTEGER_to_BN)(struct QuorixIFace *Self, const ASN1_INTEGER *ai, BIGNUM *bn); /* 181 */
  int (*ASN1_ENUMERATED_set)(struct QuorixIFace *Self, ASN1_ENUMERATED *a, long v); /* 182 */
  long (*ASN1_ENUMERATED_get)(struct QuorixIFace *Self, const ASN1_ENUMERATED *a); /* 183 */
  ASN1_ENUMERATED *(*BN_to_ASN1_ENUMERATED)(struct QuorixIFace *Self, const BIGNUM *bn, ASN1_ENUMERATED *ai); /* 184 */
  BIGNUM *(*ASN1_ENUMERATED_to_BN)(struct QuorixIFace *Self, const ASN1_ENUMERATED *ai, BIGNUM *bn); /* 185 */
  int (*ASN1_PRINTABLE_type)(struct QuorixIFace *Self, const unsigned char *s, int len); /* 186 */
  APTR Reserved187; /* 187 */
  APTR Reserved188; /* 188 */
  unsigned long (*ASN1_tag2bit)(struct QuorixIFace *Self, int tag); /* 189 */
  APTR Reserved190; /* 190 */
  APTR Reserved191; /* 191 */
  int (*ASN1_get_object)(struct QuorixIFace *Self, const unsigned char **pp, int32_t *plength, int *ptag, int *pclass, long omax); /* 192 */
  int (*ASN1_check_infinite_end)(struct QuorixIFace *Self, unsigned char **p, long len); /* 193 */
  void (*ASN1_put_object)(struct QuorixIFace *Self, unsigned char **pp, int constructed, int length, int tag, int xclass); /* 194 */
  int (*ASN1_object_size)(struct QuorixIFace *Self, int constructed, int length, int tag); /* 195 */
  void *(*ASN1_dup)(struct QuorixIFace *Self, i2d_of_void *i2d, d2i_of_void *d2i, const void *x); /* 196 */
  void *(*ASN1_item_dup)(struct QuorixIFace *Self, const ASN1_ITEM *it, const void *x); /* 197 */
  int (*ASN1_STRING_to_UTF8)(struct QuorixIFace *Self, unsigned char **out, const ASN1_STRING *in); /* 198 */
  void *(*ASN1_d2i_bio)(struct QuorixIFace *Self, void *(*xnew)(void), d2i_of_void *d2i, BIO *in, void **x); /* 199 */
  void *(*ASN1_item_d2i_bio)(struct QuorixIFace *Self, const ASN1_ITEM *it, BIO *in, void *x); /* 200 */
  int (*ASN1_i2d_bio)(struct QuorixIFace *Self, i2d_of_void *i2d, BIO *out, const void *x); /* 201 */
  int (*ASN1_item_i2d_bio)(struct QuorixIFace *Self, const ASN1_ITEM *it, BIO *out, const void *x); /* 202 */
  int (*ASN1_UTCTIME_print)(struct QuorixIFace *Self, BIO *bp, const ASN1_UTCTIME *tm); /* 203 */
  int (*ASN1_GENERALIZEDTIME_print)(struct QuorixIFace *Self, BIO *bp, const ASN1_GENERALIZEDTIME *tm); /* 204 */
  int (*ASN1_TIME_print)(struct QuorixIFace *Self, BIO *bp, const ASN1_TIME *tm); /* 205 */
  int (*ASN1_STRING_print)(struct QuorixIFace *Self, BIO *bp, const ASN1_STRING *v); /* 206 */
  int (*ASN1_STRING_print_ex)(struct QuorixIFace *Self, BIO *out, const ASN1_STRING *str, unsigned long flags); /* 207 */
  int (*ASN1_parse)(struct QuorixIFace *Self, BIO *bp, const unsigned char *pp, long len, int indent); /* 208 */
  int (*ASN1_parse_dump)(struct QuorixIFace *Self, BIO *bp, const unsigned char *pp, long len, int indent, int dump); /* 209 */
  const char *(*ASN1_tag2str)(struct QuorixIFace *Self, int tag); /* 210 */
  APTR Reserved211; /* 211 */
  APTR Reserved212; /* 212 */
  APTR Reserved213; /* 213 */
  APTR Reserved214; /* 214 */
  int (*ASN1_UNIVERSALSTRING_to_string)(struct QuorixIFace *Self, ASN1_UNIVERSALSTRING *s); /* 215 */
  APTR Reserved216; /* 216 */
  APTR Reserved217; /* 217 */
  APTR Reserved218; /* 218 */
  APTR Reserved219; /* 219 */
  int (*ASN1_TYPE_set_octetstring)(struct QuorixIFace *Self, ASN1_TYPE *a, const unsigned char *data, int len); /* 220 */
  int (*ASN1_TYPE_get_octetstring)(struct QuorixIFace *Self, const ASN1_TYPE *a, unsigned char *data, int max_len); /* 221 */
  int (*ASN1_TYPE_set_int_octetstring)(struct QuorixIFace *Self, ASN1_TYPE *a, long num, const unsigned char *data, int len); /* 222 */
  int (*ASN1_TYPE_get_int_octetstring)(struct QuorixIFace *Self, const ASN1_TYPE *a, long *num, unsigned char *data, int max_len); /* 223 */
  APTR Reserved224; /* 224 */
  APTR Reserved225; /* 225 */
  APTR Reserved226; /* 226 */
  void *(*ASN1_item_unpack)(struct QuorixIFace *Self, const ASN1_STRING *oct, const ASN1_ITEM *it); /* 227 */
  APTR Reserved228; /* 228 */
  ASN1_STRING *(*ASN1_item_pack)(struct QuorixIFace *Self, void *obj, const ASN1_ITEM *it, ASN1_OCTET_STRING **oct); /* 229 */
  void (*ASN1_STRING_set_default_mask)(struct QuorixIFace *Self, unsigned long mask); /* 230 */
  int (*ASN1_STRING_set_default_mask_asc)(struct QuorixIFace *Self, const char *p); /* 231 */
  unsigned long (*ASN1_STRING_get_default_mask)(struct QuorixIFace *Self); /* 232 */
  int (*ASN1_mbstring_copy)(struct QuorixIFace *Self, ASN1_STRING **out, const unsigned char *in, int len, int inform, unsigned long mask); /* 233 */
  int (*ASN1_mbstring_ncopy)(struct QuorixIFace *Self, ASN1_STRING **out, const unsigned char *in, int len, int inform, unsigned long mask, long minsize, long maxsize); /* 234 */
  ASN1_STRING *(*ASN1_STRING_set_by_NID)(struct QuorixIFace *Self, ASN1_STRING **out, const unsigned char *in, int inlen, int inform, int nid); /* 235 */
  ASN1_STRING_TABLE *(*ASN1_STRING_TABLE_get)(struct QuorixIFace *Self, int nid); /* 236 */
  int (*ASN1_STRING_TABLE_add)(struct QuorixIFace *Self, int nid, long minsize, long maxsize, unsigned long mask, unsigned long flags); /* 237 */
  void (*ASN1_STRING_TABLE_cleanup)(struct QuorixIFace *Self); /* 238 */
  ASN1_VALUE *(*ASN1_item_new)(struct QuorixIFace *Self, const ASN1_ITEM *it); /* 239 */
  void (*ASN1_item_free)(struct QuorixIFace *Self, ASN1_VALUE *val, const ASN1_ITEM *it); /* 240 */
  ASN1_VALUE *(*ASN1_item_d2i)(struct QuorixIFace *Self, ASN1_VALUE **val, const unsigned char **in, long len, const ASN1_ITEM *it); /* 241 */
  int (*ASN1_item_i2d)(struct QuorixIFace *Self, const ASN1_VALUE *val, unsigned char **out, const ASN1_ITEM *it); /* 242 */
  void (*ASN1_add_oid_module)(struct QuorixIFace *Self); /* 243 */
  APTR Reserved244; /* 244 */
  APTR Reserved245; /* 245 */
  APTR Reserved246; /* 246 */
  const ASN1_ITEM *(*ASN1_BOOLEAN_it)(struct QuorixIFace *Self); /* 247 */
  const ASN1_ITEM *(*ASN1_TBOOLEAN_it)(struct QuorixIFace *Self); /* 248 */
  const ASN1_ITEM *(*ASN1_FBOOLEAN_it)(struct QuorixIFace *Self); /* 249 */
  const ASN1_ITEM *(*ASN1_SEQUENCE_it)(struct QuorixIFace *Self); /* 250 */
  const ASN1_ITEM *(*CBIGNUM_it)(struct QuorixIFace *Self); /* 251 */
  const ASN1_ITEM *(*BIGNUM_it)(struct QuorixIFace *Self); /* 252 */
  const ASN1_ITEM *(*LONG_it)(struct QuorixIFace *Self); /* 253 */
  const ASN1_ITEM *(*ZLONG_it)(struct QuorixIFace *Self); /* 254 */
  int (*ASN1_item_ex_new)(struct QuorixIFace *Self, ASN1_VALUE **pval, const ASN1_ITEM *it); /* 255 */
  void (*ASN1_item_ex_free)(struct QuorixIFace *Self, ASN1_VALUE **pval, const ASN1_ITEM *it); /* 256 */
  APTR Reserved257; /* 257 */
  APTR Reserved258; /* 258 */
  APTR Reserved259; /* 259 */
  APTR Reserved260; /* 260 */
  int (*ASN1_item_ex_d2i)(struct QuorixIFace *Self, ASN1_VALUE **pval, const unsigned char **in, long len, const ASN1_ITEM *it, int tag, int aclass, char opt, ASN1_TLC *ctx); /* 261 */
  int (*ASN1_item_ex_i2d)(struct QuorixIFace *Self, const ASN1_VALUE **pval, unsigned char **out, const ASN1_ITEM *it, int tag, int aclass); /* 262 */
  APTR Reserved263; /* 263 */
  APTR Reserved264; /* 264 */
  APTR Reserved265; /* 265 */
  APTR Reserved266; /* 266 */
  APTR Reserved267; /* 267 */
  APTR Reserved268; /* 268 */
  APTR Reserved269; /* 269 */
  APTR Reserved270; /* 270 */
  APTR Reserved271; /* 271 */
  APTR Reserved272; /* 272 */
  APTR Reserved273; /* 273 */
  APTR Reserved274; /* 274 */
  APTR Reserved275; /* 275 */
  APTR Reserved276; /* 276 */
  APTR Reserved277; /* 277 */
  APTR Reserved278; /* 278 */
  APTR Reserved279; /* 279 */
  APTR Reserved280; /* 280 */
  APTR Reserved281; /* 281 */
  APTR Reserved282; /* 282 */
  int (*CRYPTO_get_ex_new_index_class12)(struct QuorixIFace *Self, int32_t argl, void *argp, CRYPTO_EX_new *new_func, CRYPTO_EX_dup *dup_func, CRYPTO_EX_free *free_func); /* 283 */
  APTR Reserved284; /* 284 */
  APTR Reserved285; /* 285 */
  APTR Reserved286; /* 286 */
  APTR Reserved287; /* 287 */
  APTR Reserved288; /* 288 */
  APTR Reserved289; /* 289 */
  APTR Reserved290; /* 290 */
  APTR Reserved291; /* 291 */
  APTR Reserved292; /* 292 */
  APTR Reserved293; /* 293 */
  APTR Reserved294; /* 294 */
  APTR Reserved295; /* 295 */
  APTR Reserved296; /* 296 */
  APTR Reserved297; /* 297 */
  APTR Reserved298; /* 298 */
  APTR Reserved299; /* 299 */
  APTR Reserved300; /* 300 */
  APTR Reserved301; /* 301 */
  APTR Reserved302; /* 302 */
  APTR Reserved303; /* 303 */
  APTR Reserved304; /* 304 */
  APTR Reserved305; /* 305 */
  APTR Reserved306; /* 306 */
  APTR Reserved307; /* 307 */
  APTR Reserved308; /* 308 */
  APTR Reserved309; /* 309 */
  APTR Reserved310; /* 310 */
  APTR Reserved311; /* 311 */
  APTR Reserved312; /* 312 */
  APTR Reserved313; /* 313 */
  APTR Reserved314; /* 314 */
  APTR Reserved315; /* 315 */
  APTR Reserved316; /* 316 */
  APTR Reserved317; /* 317 */
  APTR Reserved318; /* 318 */
  APTR Reserved319; /* 319 */
  APTR Reserved320; /* 320 */
  APTR Reserved321; /* 321 */
  APTR Reserved322; /* 322 */
  APTR Reserved323; /* 323 */
  APTR Reserved324; /* 324 */
  APTR Reserved325; /* 325 */
  APTR Reserved326; /* 326 */
  APTR Reserved327; /* 327 */
  APTR Reserved328; /* 328 */
  APTR Reserved329; /* 329 */
  APTR Reserved330; /* 330 */
  APTR Reserved331; /* 331 */
  APTR Reserved332; /* 332 */
  APTR Reserved333; /* 333 */
  APTR Reserved334; /* 334 */
  APTR Reserved335; /* 335 */
  APTR Reserved336; /* 336 */
  APTR Reserved337; /* 337 */
  APTR Reserved338; /* 338 */
  APTR Reserved339; /* 339 */
  APTR Reserved340; /* 340 */
  APTR Reserved341; /* 341 */
  APTR Reserved342; /* 342 */
  APTR Reserved343; /* 343 */
  APTR Reserved344; /* 344 */
  APTR Reserved345; /* 345 */
  APTR Reserved346; /* 346 */
  APTR Reserved347; /* 347 */
  APTR Reserved348; /* 348 */
  APTR Reserved349; /* 349 */
  APTR Reserved350; /* 350 */
  int (*BIO_printf)(struct QuorixIFace *Self, BIO *bio, const char *format, ...); /* 351 */
  APTR Reserved352; /* 352 */
  int (*BIO_snprintf)(struct QuorixIFace *Self, char *buf, size_t n, const char *format, ...); /* 353 */
  APTR Reserved354; /* 354 */
  const BIGNUM *(*BN_value_one)(struct QuorixIFace *Self); /* 355 */
  const char *(*BN_options)(struct QuorixIFace *Self); /* 356 */
  BN_CTX *(*BN_CTX_new)(struct QuorixIFace *Self); /* 357 */
  APTR Reserved358; /* 358 */
  void (*BN_CTX_free)(struct QuorixIFace *Self, BN_CTX *ctx); /* 359 */
  void (*BN_CTX_start)(struct QuorixIFace *Self, BN_CTX *ctx); /* 360 */
  BIGNUM *(*BN_CTX_get)(struct QuorixIFace *Self, BN_CTX *ctx); /* 361 */
  void (*BN_CTX_end)(struct QuorixIFace *Self, BN_CTX *ctx); /* 362 */
  int (*BN_rand)(struct QuorixIFace *Self, BIGNUM *rnd, int bits, int top, int bottom); /* 363 */
  int (*BN_pseudo_rand)(struct QuorixIFace *Self, BIGNUM *rnd, int bits, int top, int bottom); /* 364 */
  int (*BN_rand_range)(struct QuorixIFace *Self, BIGNUM *r, const BIGNUM *range); /* 365 */
  int (*BN_pseudo_rand_range)(struct QuorixIFace *Self, BIGNUM *r, const BIGNUM *range); /* 366 */
  int (*BN_num_bits)(struct QuorixIFace *Self, const BIGNUM *a); /* 367 */
  int (*BN_num_bits_word)(struct QuorixIFace *Self, BN_ULONG l); /* 368 */
  BIGNUM *(*BN_new)(struct QuorixIFace *Self); /* 369 */
  APTR Reserved370; /* 370 */
  void (*BN_clear_free)(struct QuorixIFace *Self, BIGNUM *a); /* 371 */
  BIGNUM *(*BN_copy)(struct QuorixIFace *Self, BIGNUM *a, const BIGNUM *b); /* 372 */
  void (*BN_swap)(struct QuorixIFace *Self, BIGNUM *a, BIGNUM *b); /* 373 */
  BIGNUM *(*BN_bin2bn)(struct QuorixIFace *Self, const unsigned char *s, int len, BIGNUM *ret); /* 374 */
  int (*BN_bn2bin)(struct QuorixIFace *Self, const BIGNUM *a, unsigned char *to); /* 375 */
  BIGNUM *(*BN_mpi2bn)(struct QuorixIFace *Self, const unsigned char *d, int n, BIGNUM *ain); /* 376 */
  int (*BN_bn2mpi)(struct QuorixIFace *Self, const BIGNUM *a, unsigned char *d); /* 377 */
  int (*BN_sub)(struct QuorixIFace *Self, BIGNUM *r, const BIGNUM *a, const BIGNUM *b); /* 378 */
  int (*BN_usub)(struct QuorixIFace *Self, BIGNUM *r, const BIGNUM *a, const BIGNUM *b); /* 379 */
  int (*BN_uadd)(struct QuorixIFace *Self, BIGNUM *r, const BIGNUM *a, const BIGNUM *b); /* 380 */
  int (*BN_add)(struct QuorixIFace *Self, BIGNUM *r, const BIGNUM *a, const BIGNUM *b); /* 381 */
  int (*BN_mul)(struct QuorixIFace *Self, BIGNUM *r, const BIGNUM *a, const BIGNUM *b, BN_CTX *ctx); /* 382 */
  int (*BN_sqr)(struct QuorixIFace *Self, BIGNUM *r, const BIGNUM *a, BN_CTX *ctx); /* 383 */
  int (*BN_div)(struct QuorixIFace *Self, BIGNUM *dv, BIGNUM *rm, const BIGNUM *num, const BIGNUM *divisor, BN_CTX *ctx); /* 384 */
  int (*BN_nnmod)(struct QuorixIFace *Self, BIGNUM *r, const BIGNUM *m, const BIGNUM *d, BN_CTX *ctx); /* 385 */
  int (*BN_mod_add)(struct QuorixIFace *Self, BIGNUM *r, const BIGNUM *a, const BIGNUM *b, const BIGNUM *m, BN_CTX *ctx); /* 386 */
  int (*BN_mod_add_quick)(struct QuorixIFace *Self, BIGNUM *r, const BIGNUM *a, const BIGNUM *b, const BIGNUM *m); /* 387 */
  int (*BN_mod_sub)(struct QuorixIFace *Self, BIGNUM *r, const BIGNUM *a, const BIGNUM *b, const BIGNUM *m, BN_CTX *ctx); /* 388 */
  int (*BN_mod_sub_quick)(struct QuorixIFace *Self, BIGNUM *r, const BIGNUM *a, const BIGNUM *b, const BIGNUM *m); /* 389 */
  int (*BN_mod_mul)(struct QuorixIFace *Self, BIGNUM *r, const BIGNUM *a, const BIGNUM *b, const BIGNUM *m, BN_CTX *ctx); /* 390 */
  int (*BN_mod_sqr)(struct QuorixIFace *Self, BIGNUM *r, const BIGNUM *a, const BIGNUM *m, BN_CTX *ctx); /* 391 */
  int (*BN_mod_lshift1)(struct QuorixIFace *Self, BIGNUM *r, const BIGNUM *a, const BIGNUM *m, BN_CTX *ctx); /* 392 */
  int (*BN_mod_lshift1_quick)(struct QuorixIFace *Self, BIGNUM *r, const BIGNUM *a, const BIGNUM *m); /* 393 */
  int (*BN_mod_lshift)(struct QuorixIFace *Self, BIGNUM *r, const BIGNUM *a, int n, const BIGNUM *m, BN_CTX *ctx); /* 394 */
  int (*BN_mod_lshift_quick)(struct QuorixIFace *Self, BIGNUM *r, const BIGNUM *a, int n, const BIGNUM *m); /* 395 */
  BN_ULONG (*BN_mod_word)(struct QuorixIFace *Self, const BIGNUM *a, BN_ULONG w); /* 396 */
  BN_ULONG (*BN_div_word)(struct QuorixIFace *Self, BIGNUM *a, BN_ULONG w); /* 397 */
  int (*BN_mul_word)(struct QuorixIFace *Self, BIGNUM *a, BN_ULONG w); /* 398 */
  int (*BN_add_word)(struct QuorixIFace *Self, BIGNUM *a, BN_ULONG w); /* 399 */
  int (*BN_sub_word)(struct QuorixIFace *Self, BIGNUM *a, BN_ULONG w); /* 400 */
  int (*BN_set_word)(struct QuorixIFace *Self, BIGNUM *a, BN_ULONG w); /* 401 */
  BN_ULONG (*BN_get_word)(struct QuorixIFace *Self, const BIGNUM *a); /* 402 */
  int (*BN_cmp)(struct QuorixIFace *Self, const BIGNUM *a, const BIGNUM *b); /* 403 */
  void (*BN_free)(struct QuorixIFace *Self, BIGNUM *a); /* 404 */
  int (*BN_is_bit_set)(struct QuorixIFace *Self, const BIGNUM *a, int n); /* 405 */
  int (*BN_lshift)(struct QuorixIFace *Self, BIGNUM *r, const BIGNUM *a, int n); /* 406 */
  int (*BN_lshift1)(struct QuorixIFace *Self, BIGNUM *r, const BIGNUM *a); /* 407 */
  int (*BN_exp)(struct QuorixIFace *Self, BIGNUM *r, const BIGNUM *a, const BIGNUM *p, BN_CTX *ctx); /* 408 */
  int (*BN_mod_exp)(struct QuorixIFace *Self, BIGNUM *r, const BIGNUM *a, const BIGNUM *p, const BIGNUM *m, BN_CTX *ctx); /* 409 */
  int (*BN_mod_exp_mont)(struct QuorixIFace *Self, BIGNUM *r, const BIGNUM *a, const BIGNUM *p, const BIGNUM *m, BN_CTX *ctx, BN_MONT_CTX *in_mont); /* 410 */
  int (*BN_mod_exp_mont_word)(struct QuorixIFace *Self, BIGNUM *rr, BN_ULONG a, const BIGNUM *p, const BIGNUM *m, BN_CTX *ctx, BN_MONT_CTX *in_mont); /* 411 */
  int (*BN_mod_exp2_mont)(struct QuorixIFace *Self, BIGNUM *rr, const BIGNUM *a1, const BIGNUM *p1, const BIGNUM *a2, const BIGNUM *p2, const BIGNUM *m, BN_CTX *ctx, BN_MONT_CTX *in_mont); /* 412 */
  int (*BN_mod_exp_simple)(struct QuorixIFace *Self, BIGNUM *r, const BIGNUM *a, const BIGNUM *p, const BIGNUM *m, BN_CTX *ctx); /* 413 */
  int (*BN_mask_bits)(struct QuorixIFace *Self, BIGNUM *a, int n); /* 414 */
  int (*BN_print)(struct QuorixIFace *Self, BIO *bp, const BIGNUM *a); /* 415 */
  int (*BN_reciprocal)(struct QuorixIFace *Self, BIGNUM *r, const BIGNUM *m, int len, BN_CTX *ctx); /* 416 */
  int (*BN_rshift)(struct QuorixIFace *Self, BIGNUM *r, const BIGNUM *a, int n); /* 417 */
  int (*BN_rshift1)(struct QuorixIFace *Self, BIGNUM *r, const BIGNUM *a); /* 418 */
  void (*BN_clear)(struct QuorixIFace *Self, BIGNUM *a); /* 419 */
  BIGNUM *(*BN_dup)(struct QuorixIFace *Self, const BIGNUM *a); /* 420 */
  int (*BN_ucmp)(struct QuorixIFace *Self, const BIGNUM *a, const BIGNUM *b); /* 421 */
  int (*BN_set_bit)(struct QuorixIFace *Self, BIGNUM *a, int n); /* 422 */
  int (*BN_clear_bit)(struct QuorixIFace *Self, BIGNUM *a, int n); /* 423 */
  char *(*BN_bn2hex)(struct QuorixIFace *Self, const BIGNUM *a); /* 424 */
  char *(*BN_bn2dec)(struct QuorixIFace *Self, const BIGNUM *a); /* 425 */
  int (*BN_hex2bn)(struct QuorixIFace *Self, BIGNUM **bn, const char *str); /* 426 */
  int (*BN_dec2bn)(struct QuorixIFace *Self, BIGNUM **bn, const char *str); /* 427 */
  int (*BN_gcd)(struct QuorixIFace *Self, BIGNUM *r, const BIGNUM *a, const BIGNUM *b, BN_CTX *ctx); /* 428 */
  int (*BN_kronecker)(struct QuorixIFace *Self, const BIGNUM *a, const BIGNUM *b, BN_CTX *ctx); /* 429 */
  BIGNUM *(*BN_mod_inverse)(struct QuorixIFace *Self, BIGNUM *in, const BIGNUM *a, const BIGNUM *n, BN_CTX *ctx); /* 430 */
  BIGNUM *(*BN_mod_sqrt)(struct QuorixIFace *Self, BIGNUM *in, const BIGNUM *a, const BIGNUM *p, BN_CTX *ctx); /* 431 */
  BIGNUM *(*BN_generate_prime)(struct QuorixIFace *Self, BIGNUM *ret, int bits, int safe, const BIGNUM *add, const BIGNUM *rem, void (*callback)(int, int, void *), void *cb_arg); /* 432 */
  int (*BN_is_prime)(struct QuorixIFace *Self, const BIGNUM *p, int nchecks, void (*callback)(int, int, void *), BN_CTX *ctx, void *cb_arg); /* 433 */
  int (*BN_is_prime_fasttest)(struct QuorixIFace *Self, const BIGNUM *p, int nchecks, void (*callback)(int, int, void *), BN_CTX *ctx, void *cb_arg, int do_trial_division); /* 434 */
  BN_MONT_CTX *(*BN_MONT_CTX_new)(struct QuorixIFace *Self); /* 435 */
  APTR Reserved436; /* 436 */
  int (*BN_mod_mul_montgomery)(struct QuorixIFace *Self, BIGNUM *r, const BIGNUM *a, const BIGNUM *b, BN_MONT_CTX *mont, BN_CTX *ctx); /* 437 */
  int (*BN_from_montgomery)(struct QuorixIFace *Self, BIGNUM *r, const BIGNUM *a, BN_MONT_CTX *mont, BN_CTX *ctx); /* 438 */
  void (*BN_MONT_CTX_free)(struct QuorixIFace *Self, BN_MONT_CTX *mont); /* 439 */
  int (*BN_MONT_CTX_set)(struct QuorixIFace *Self, BN_MONT_CTX *mont, const BIGNUM *mod, BN_CTX *ctx); /* 440 */
  BN_MONT_CTX *(*BN_MONT_CTX_copy)(struct QuorixIFace *Self, BN_MONT_CTX *to, BN_MONT_CTX *from); /* 441 */
  BN_BLINDING *(*BN_BLINDING_new)(struct QuorixIFace *Self, const BIGNUM *A, const BIGNUM *Ai, BIGNUM *mod); /* 442 */
  void (*BN_BLINDING_free)(struct QuorixIFace *Self, BN_BLINDING *b); /* 443 */
  int (*BN_BLINDING_update)(struct QuorixIFace *Self, BN_BLINDING *b, BN_CTX *ctx); /* 444 */
  int (*BN_BLINDING_convert)(struct QuorixIFace *Self, BIGNUM *n, BN_BLINDING *b, BN_CTX *ctx); /* 445 */
  int (*BN_BLINDING_invert)(struct QuorixIFace *Self, BIGNUM *n, BN_BLINDING *b, BN_CTX *ctx); /* 446 */
  void (*BN_set_params)(struct QuorixIFace *Self, int mul, int high, int low, int mont); /* 447 */
  int (*BN_get_params)(struct QuorixIFace *Self, int which); /* 448 */
  APTR Reserved449; /* 449 */
  BN_RECP_CTX *(*BN_RECP_CTX_new)(struct QuorixIFace *Self); /* 450 */
  void (*BN_RECP_CTX_free)(struct QuorixIFace *Self, BN_RECP_CTX *recp); /* 451 */
  int (*BN_RECP_CTX_set)(struct QuorixIFace *Self, BN_RECP_CTX *recp, const BIGNUM *d, BN_CTX *ctx); /* 452 */
  int (*BN_mod_mul_reciprocal)(struct QuorixIFace *Self, BIGNUM *r, const BIGNUM *x, const BIGNUM *y, BN_RECP_CTX *recp, BN_CTX *ctx); /* 453 */
  int (*BN_mod_exp_recp)(struct QuorixIFace *Self, BIGNUM *r, const BIGNUM *a, const BIGNUM *p, const BIGNUM *m, BN_CTX *ctx); /* 454 */
  int (*BN_div_recp)(struct QuorixIFace *Self, BIGNUM *dv, BIGNUM *rem, const BIGNUM *m, BN_RECP_CTX *recp, BN_CTX *ctx); /* 455 */
  APTR Reserved456; /* 456 */
  APTR Reserved457; /* 457 */
  APTR Reserved458; /* 458 */
  APTR Reserved459; /* 459 */
  APTR Reserved460; /* 460 */
  APTR Reserved461; /* 461 */
  APTR Reserved462; /* 462 */
  APTR Reserved463; /* 463 */
  int (*BN_pattern_rand)(struct QuorixIFace *Self, BIGNUM *rnd, int bits, int top, int bottom); /* 464 */
  APTR Reserved465; /* 465 */
  APTR Reserved466; /* 466 */
  APTR Reserved467; /* 467 */
  APTR Reserved468; /* 468 */
  APTR Reserved469; /* 469 */
  char *(*CRYPTO_strdup_line2846)(struct QuorixIFace *Self, const char *str); /* 470 */
  APTR Reserved471; /* 471 */
  APTR Reserved472; /* 472 */
  APTR Reserved473; /* 473 */
  APTR Reserved474; /* 474 */
  APTR Reserved475; /* 475 */
  APTR Reserved476; /* 476 */
  APTR Reserved477; /* 477 */
  APTR Reserved478; /* 478 */
  APTR Reserved479; /* 479 */
  APTR Reserved480; /* 480 */
  int (*CONF_set_default_method)(struct QuorixIFace *Self, CONF_METHOD *meth); /* 481 */
  void (*CONF_set_nconf)(struct QuorixIFace *Self, CONF *conf, KORVANE_LHASH_OF(CONF_VALUE) *hash); /* 482 */
  KORVANE_LHASH_OF(CONF_VALUE) *(*CONF_load)(struct QuorixIFace *Self, KORVANE_LHASH_OF(CONF_VALUE) *conf, const char *file, long *eline); /* 483 */
  KORVANE_LHASH_OF(CONF_VALUE) *(*CONF_load_bio)(struct QuorixIFace *Self, KORVANE_LHASH_OF(CONF_VALUE) *conf, BIO *bp, long *eline); /* 484 */
  KORVANE_STACK_OF(CONF_VALUE) *(*CONF_get_section)(struct QuorixIFace *Self, KORVANE_LHASH_OF(CONF_VALUE) *conf, const char *section); /* 485 */
  char *(*CONF_get_string)(struct QuorixIFace *Self, KORVANE_LHASH_OF(CONF_VALUE) *conf, const char *group, const char *name); /* 486 */
  long (*CONF_get_number)(struct QuorixIFace *Self, KORVANE_LHASH_OF(CONF_VALUE) *conf, const char *group, const char *name); /* 487 */
  void (*CONF_free)(struct QuorixIFace *Self, KORVANE_LHASH_OF(CONF_VALUE) *conf); /* 488 */
  int (*CONF_dump_bio)(struct QuorixIFace *Self, KORVANE_LHASH_OF(CONF_VALUE) *conf, BIO *out); /* 489 */
  void (*KORVANE_config)(struct QuorixIFace *Self, const char *appname); /* 490 */
  int (*KORVANE_init_crypto_opts0x80)(struct QuorixIFace *Self); /* 491 */
  CONF *(*NCONF_new)(struct QuorixIFace *Self, CONF_METHOD *meth); /* 492 */
  CONF_METHOD *(*NCONF_default)(struct QuorixIFace *Self); /* 493 */
  CONF_METHOD *(*NCONF_WIN32)(struct QuorixIFace *Self); /* 494 */
  void (*NCONF_free)(struct QuorixIFace *Self, CONF *conf); /* 495 */
  void (*NCONF_free_data)(struct QuorixIFace *Self, CONF *conf); /* 496 */
  int (*NCONF_load)(struct QuorixIFace *Self, CONF *conf, const char *file, long *eline); /* 497 */
  int (*NCONF_load_bio)(struct QuorixIFace *Self, CONF *conf, BIO *bp, long *eline); /* 498 */
  KORVANE_STACK_OF(CONF_VALUE) *(*NCONF_get_section)(struct QuorixIFace *Self, const CONF *conf, const char *section); /* 499 */
  char *(*NCONF_get_string)(struct QuorixIFace *Self, const CONF *conf, const char *group, const char *name); /* 500 */
  int (*NCONF_get_number_e)(struct QuorixIFace *Self, const CONF *conf, const char *group, const char *name, long *result); /* 501 */
  int (*NCONF_dump_bio)(struct QuorixIFace *Self, const CONF *conf, BIO *out); /* 502 */
  int (*CONF_modules_load)(struct QuorixIFace *Self, const CONF *cnf, const char *appname, unsigned long flags); /* 503 */
  int (*CONF_modules_load_file)(struct QuorixIFace *Self, const char *filename, const char *appname, unsigned long flags); /* 504 */
  void (*CONF_modules_unload)(struct QuorixIFace *Self, int all); /* 505 */
  void (*CONF_modules_finish)(struct QuorixIFace *Self); /* 506 */
  APTR Reserved507; /* 507 */
  int (*CONF_module_add)(struct QuorixIFace *Self, const char *name, conf_init_func *ifunc, conf_finish_func *ffunc); /* 508 */
  const char *(*CONF_imodule_get_name)(struct QuorixIFace *Self, const CONF_IMODULE *md); /* 509 */
  const char *(*CONF_imodule_get_value)(struct QuorixIFace *Self, const CONF_IMODULE *md); /* 510 */
  void *(*CONF_imodule_get_usr_data)(struct QuorixIFace *Self, const CONF_IMODULE *md); /* 511 */
  void (*CONF_imodule_set_usr_data)(struct QuorixIFace *Self, CONF_IMODULE *md, void *usr_data); /* 512 */
  CONF_MODULE *(*CONF_imodule_get_module)(struct QuorixIFace *Self, const CONF_IMODULE *md); /* 513 */
  unsigned long (*CONF_imodule_get_flags)(struct QuorixIFace *Self, const CONF_IMODULE *md); /* 514 */
  void (*CONF_imodule_set_flags)(struct QuorixIFace *Self, CONF_IMODULE *md, unsigned long flags); /* 515 */
  void *(*CONF_module_get_usr_data)(struct QuorixIFace *Self, CONF_MODULE *pmod); /* 516 */
  void (*CONF_module_set_usr_data)(struct QuorixIFace *Self, CONF_MODULE *pmod, void *usr_data); /* 517 */
  char *(*CONF_get1_default_config_file)(struct QuorixIFace *Self); /* 518 */
  int (*CONF_parse_list)(struct QuorixIFace *Self, const char *list_, int sep, int nospc, int (*list_cb)(const char *elem, int len, void *usr), void *arg); /* 519 */
  void (*KORVANE_load_builtin_modules)(struct QuorixIFace *Self); /* 520 */
  APTR Reserved521; /* 521 */
  APTR Reserved522; /* 522 */
  APTR Reserved523; /* 523 */
  APTR Reserved524; /* 524 */
  APTR Reserved525; /* 525 */
  APTR Reserved526; /* 526 */
  APTR Reserved527; /* 527 */
  APTR Reserved528; /* 528 */
  APTR Reserved529; /* 529 */
  APTR Reserved530; /* 530 */
  APTR Reserved531; /* 531 */
  APTR Reserved532; /* 532 */
  APTR Reserved533; /* 533 */
  APTR Reserved534; /* 534 */
  APTR Reserved535; /* 535 */
  APTR Reserved536; /* 536 */
  APTR Reserved537; /* 537 */
  APTR Reserved538; /* 538 */
  APTR Reserved539; /* 539 */
  APTR Reserved540; /* 540 */
  APTR Reserved541; /* 541 */
  APTR Reserved542; /* 542 */
  APTR Reserved543; /* 543 */
  APTR Reserved544; /* 544 */
  APTR Reserved545; /* 545 */
  APTR Reserved546; /* 546 */
  APTR Reserved547; /* 547 */
  APTR Reserved548; /* 548 */
  APTR Reserved549; /* 549 */
  APTR Reserved550; /* 550 */
  APTR Reserved551; /* 551 */
  APTR Reserved552; /* 552 */
  APTR Reserved553; /* 553 */
  APTR Reserved554; /* 554 */
  APTR Reserved555; /* 555 */
  APTR Reserved556; /* 556 */
  APTR Reserved557; /* 557 */
  APTR Reserved558; /* 558 */
  APTR Reserved559; /* 559 */
  APTR Reserved560; /* 560 */
  APTR Reserved561; /* 561 */
  APTR Reserved562; /* 562 */
  APTR Reserved563; /* 563 */
  APTR Reserved564; /* 564 */
  APTR Reserved565; /* 565 */
  APTR Reserved566; /* 566 */
  APTR Reserved567; /* 567 */
  APTR Reserved568; /* 568 */
  APTR Reserved569; /* 569 */
  APTR Reserved570; /* 570 */
  APTR Reserved571; /* 571 */
  APTR Reserved572; /* 572 */
  APTR Reserved573; /* 573 */
  APTR Reserved574; /* 574 */
  APTR Reserved575; /* 575 */
  APTR Reserved576; /* 576 */
  APTR Reserved577; /* 577 */
  APTR Reserved578; /* 578 */
  APTR Reserved579; /* 579 */
  APTR Reserved580; /* 580 */
  APTR Reserved581; /* 581 */
  APTR Reserved582; /* 582 */
  APTR Reserved583; /* 583 */
  APTR Reserved584; /* 584 */
  APTR Reserved585; /* 585 */
  APTR Reserved586; /* 586 */
  APTR Reserved587; /* 587 */
  APTR Reserved588; /* 588 */
  APTR Reserved589; /* 589 */
  APTR Reserved590; /* 590 */
  APTR Reserved591; /* 591 */
  APTR Reserved592; /* 592 */
  APTR Reserved593; /* 593 */
  APTR Reserved594; /* 594 */
  APTR Reserved595; /* 595 */
  APTR Reserved596; /* 596 */
  APTR Reserved597; /* 597 */
  APTR Reserved598; /* 598 */
  APTR Reserved599; /* 599 */
  APTR Reserved600; /* 600 */
  APTR Reserved601; /* 601 */
  APTR Reserved602; /* 602 */
  APTR Reserved603; /* 603 */
  APTR Reserved604; /* 604 */
  APTR Reserved605; /* 605 */
  APTR Reserved606; /* 606 */
  APTR Reserved607; /* 607 */
  APTR Reserved608; /* 608 */
  APTR Reserved609; /* 609 */
  APTR Reserved610; /* 610 */
  APTR Reserved611; /* 611 */
  APTR Reserved612; /* 612 */
  APTR Reserved613; /* 613 */
  APTR Reserved614; /* 614 */
  APTR Reserved615; /* 615 */
  APTR Reserved616; /* 616 */
  APTR Reserved617; /* 617 */
  APTR Reserved618; /* 618 */
  APTR Reserved619; /* 619 */
  APTR Reserved620; /* 620 */
  APTR Reserved621; /* 621 */
  APTR Reserved622; /* 622 */
  APTR Reserved623; /* 623 */
  APTR Reserved624; /* 624 */
  APTR Reserved625; /* 625 */
  APTR Reserved626; /* 626 */
  APTR Reserved627; /* 627 */
  APTR Reserved628; /* 628 */
  APTR Reserved629; /* 629 */
  APTR Reserved630; /* 630 */
  APTR Reserved631; /* 631 */
  APTR Reserved632; /* 632 */
  APTR Reserved633; /* 633 */
  APTR Reserved634; /* 634 */
  APTR Reserved635; /* 635 */
  APTR Reserved636; /* 636 */
  APTR Reserved637; /* 637 */
  APTR Reserved638; /* 638 */
  APTR Reserved639; /* 639 */
  APTR Reserved640; /* 640 */
  APTR Reserved641; /* 641 */
  APTR Reserved642; /* 642 */
  APTR Reserved643; /* 643 */
  APTR Reserved644; /* 644 */
  APTR Reserved645; /* 645 */
  APTR Reserved646; /* 646 */
  APTR Reserved647; /* 647 */
  APTR Reserved648; /* 648 */
  APTR Reserved649; /* 649 */
  APTR Reserved650; /* 650 */
  APTR Reserved651; /* 651 */
  APTR Reserved652; /* 652 */
  APTR Reserved653; /* 653 */
  APTR Reserved654; /* 654 */
  APTR Reserved655; /* 655 */
  APTR Reserved656; /* 656 */
  APTR Reserved657; /* 657 */
  APTR Reserved658; /* 658 */
  APTR Reserved659; /* 659 */
  APTR Reserved660; /* 660 */
  void (*LIB_OBSOLETE_ERR_put_error)(struct QuorixIFace *Self, int lib, int func, int reason, const char *file, int line); /* 661 */
  APTR Reserved662; /* 662 */
  APTR Reserved663; /* 663 */
  APTR Reserved664; /* 664 */
  APTR Reserved665; /* 665 */
  APTR Reserved666; /* 666 */
  APTR Reserved667; /* 667 */
  APTR Reserved668; /* 668 */
  APTR Reserved669; /* 669 */
  APTR Reserved670; /* 670 */
  APTR Reserved671; /* 671 */
  APTR Reserved672; /* 672 */
  APTR Reserved673; /* 673 */
  APTR Reserved674; /* 674 */
  APTR Reserved675; /* 675 */
  APTR Reserved676; /* 676 */
  APTR Reserved677; /* 677 */
  APTR Reserved678; /* 678 */
  APTR Reserved679; /* 679 */
  APTR Reserved680; /* 680 */
  void (*ERR_add_error_data)(struct QuorixIFace *Self, int num, ...); /* 681 */
  APTR Reserved682; /* 682 */
  APTR Reserved683; /* 683 */
  APTR Reserved684; /* 684 */
  int (*KORVANE_init_crypto_opts0x2)(struct QuorixIFace *Self); /* 685 */
  APTR Reserved686; /* 686 */
  APTR Reserved687; /* 687 */
  APTR Reserved688; /* 688 */
  APTR Reserved689; /* 689 */
  APTR Reserved690; /* 690 */
  APTR Reserved691; /* 691 */
  APTR Reserved692; /* 692 */
  APTR Reserved693; /* 693 */
  APTR Reserved694; /* 694 */
  int (*EVP_MD_CTX_reset)(struct QuorixIFace *Self, EVP_MD_CTX *ctx); /* 695 */
  APTR Reserved696; /* 696 */
  EVP_MD_CTX *(*EVP_MD_CTX_new)(struct QuorixIFace *Self); /* 697 */
  void (*EVP_MD_CTX_free)(struct QuorixIFace *Self, EVP_MD_CTX *ctx); /* 698 */
  int (*EVP_MD_CTX_copy_ex)(struct QuorixIFace *Self, EVP_MD_CTX *out, const EVP_MD_CTX *in); /* 699 */
  int (*EVP_DigestInit_ex)(struct QuorixIFace *Self, EVP_MD_CTX *ctx, const EVP_MD *type, ENGINE *impl); /* 700 */
  int (*EVP_DigestUpdate)(struct QuorixIFace *Self, EVP_MD_CTX *ctx, const void *d, size_t cnt); /* 701 */
  int (*EVP_DigestFinal_ex)(struct QuorixIFace *Self, EVP_MD_CTX *ctx, unsigned char *md, unsigned int *s); /* 702 */
  int (*EVP_Digest)(struct QuorixIFace *Self, const void *data, size_t count, unsigned char *md, unsigned int *size, const EVP_MD *type, ENGINE *impl); /* 703 */
  int (*EVP_MD_CTX_copy)(struct QuorixIFace *Self, EVP_MD_CTX *out, const EVP_MD_CTX *in); /* 704 */
  int (*EVP_DigestInit)(struct QuorixIFace *Self, EVP_MD_CTX *ctx, const EVP_MD *type); /* 705 */
  int (*EVP_DigestFinal)(struct QuorixIFace *Self, EVP_MD_CTX *ctx, unsigned char *md, unsigned int *s); /* 706 */
  APTR Reserved707; /* 707 */
  APTR Reserved708; /* 708 */
  APTR Reserved709; /* 709 */
  int (*EVP_BytesToKey)(struct QuorixIFace *Self, const EVP_CIPHER *type, const EVP_MD *md, const unsigned char *salt, const unsigned char *data, int datal, int count, unsigned char *key, unsigned char *iv); /* 710 */
  int (*EVP_EncryptInit)(struct QuorixIFace *Self, EVP_CIPHER_CTX *ctx, const EVP_CIPHER *cipher, const unsigned char *key, const unsigned char *iv); /* 711 */
  int (*EVP_EncryptInit_ex)(struct QuorixIFace *Self, EVP_CIPHER_CTX *ctx, const EVP_CIPHER *cipher, ENGINE *impl, const unsigned char *key, const unsigned char *iv); /* 712 */
  int (*EVP_EncryptUpdate)(struct QuorixIFace *Self, EVP_CIPHER_CTX *ctx, unsigned char *out, int *outl, const unsigned char *in, int inl); /* 713 */
  int (*EVP_EncryptFinal_ex)(struct QuorixIFace *Self, EVP_CIPHER_CTX *ctx, unsigned char *out, int *outl); /* 714 */
  int (*EVP_EncryptFinal)(struct QuorixIFace *Self, EVP_CIPHER_CTX *ctx, unsigned char *out, int *outl); /* 715 */
  int (*EVP_DecryptInit)(struct QuorixIFace *Self, EVP_CIPHER_CTX *ctx, const EVP_CIPHER *cipher, const unsigned char *key, const unsigned char *iv); /* 716 */
  int (*EVP_DecryptInit_ex)(struct QuorixIFace *Self, EVP_CIPHER_CTX *ctx, const EVP_CIPHER *cipher, ENGINE *impl, const unsigned char *key, const unsigned char *iv); /* 717 */
  int (*EVP_DecryptUpdate)(struct QuorixIFace *Self, EVP_CIPHER_CTX *ctx, unsigned char *out, int *outl, const unsigned char *in, int inl); /* 718 */
  int (*EVP_DecryptFinal)(struct QuorixIFace *Self, EVP_CIPHER_CTX *ctx, unsigned char *out, int *outl); /* 719 */
  int (*EVP_DecryptFinal_ex)(struct QuorixIFace *Self, EVP_CIPHER_CTX *ctx, unsigned char *out, int *outl); /* 720 */
  int (*EVP_CipherInit)(struct QuorixIFace *Self, EVP_CIPHER_CTX *ctx, const EVP_CIPHER *cipher, const unsigned char *key, const unsigned char *iv, int enc); /* 721 */
  int (*EVP_CipherInit_ex)(struct QuorixIFace *Self, EVP_CIPHER_CTX *ctx, const EVP_CIPHER *cipher, ENGINE *impl, const unsigned char *key, const unsigned char *iv, int enc); /* 722 */
  int (*EVP_CipherUpdate)(struct QuorixIFace *Self, EVP_CIPHER_CTX *ctx, unsigned char *out, int *outl, const unsigned char *in, int inl); /* 723 */
  int (*EVP_CipherFinal)(struct QuorixIFace *Self, EVP_CIPHER_CTX *ctx, unsigned char *out, int *outl); /* 724 */
  int (*EVP_CipherFinal_ex)(struct QuorixIFace *Self, EVP_CIPHER_CTX *ctx, unsigned char *out, int *outl); /* 725 */
  APTR Reserved726; /* 726 */
  APTR Reserved727; /* 727 */
  APTR Reserved728; /* 728 */
  APTR Reserved729; /* 729 */
  APTR Reserved730; /* 730 */
  APTR Reserved731; /* 731 */
  void (*EVP_EncodeInit)(struct QuorixIFace *Self, EVP_ENCODE_CTX *ctx); /* 732 */
  int (*EVP_EncodeUpdate)(struct QuorixIFace *Self, EVP_ENCODE_CTX *ctx, unsigned char *out, int *outl, const unsigned char *in, int inl); /* 733 */
  void (*EVP_EncodeFinal)(struct QuorixIFace *Self, EVP_ENCODE_CTX *ctx, unsigned char *out, int *outl); /* 734 */
  int (*EVP_EncodeBlock)(struct QuorixIFace *Self, unsigned char *t, const unsigned char *f, int n); /* 735 */
  void (*EVP_DecodeInit)(struct QuorixIFace *Self, EVP_ENCODE_CTX *ctx); /* 736 */
  int (*EVP_DecodeUpdate)(struct QuorixIFace *Self, EVP_ENCODE_CTX *ctx, unsigned char *out, int *outl, const unsigned char *in, int inl); /* 737 */
  int (*EVP_DecodeFinal)(struct QuorixIFace *Self, EVP_ENCODE_CTX *ctx, unsigned char *out, int *outl); /* 738 */
  int (*EVP_DecodeBlock)(struct QuorixIFace *Self, unsigned char *t, const unsigned char *f, int n); /* 739 */
  int (*EVP_CIPHER_CTX_reset)(struct QuorixIFace *Self, EVP_CIPHER_CTX *ctx); /* 740 */
  int (*EVP_CIPHER_CTX_reset_slot741)(struct QuorixIFace *Self, EVP_CIPHER_CTX *ctx); /* 741 */
  int (*EVP_CIPHER_CTX_set_key_length)(struct QuorixIFace *Self, EVP_CIPHER_CTX *ctx, int keylen); /* 742 */
  int (*EVP_CIPHER_CTX_set_padding)(struct QuorixIFace *Self, EVP_CIPHER_CTX *ctx, int pad); /* 743 */
  int (*EVP_CIPHER_CTX_ctrl)(struct QuorixIFace *Self, EVP_CIPHER_CTX *ctx, int type, int arg, void *ptr); /* 744 */
  const BIO_METHOD *(*BIO_f_md)(struct QuorixIFace *Self); /* 745 */
  const BIO_METHOD *(*BIO_f_base64)(struct QuorixIFace *Self); /* 746 */
  const BIO_METHOD *(*BIO_f_cipher)(struct QuorixIFace *Self); /* 747 */
  const BIO_METHOD *(*BIO_f_reliable)(struct QuorixIFace *Self); /* 748 */
  int (*BIO_set_cipher)(struct QuorixIFace *Self, BIO *b, const EVP_CIPHER *c, const unsigned char *k, const unsigned char *i, int enc); /* 749 */
  const EVP_MD *(*EVP_md_null)(struct QuorixIFace *Self); /* 750 */
  const EVP_MD *(*EVP_md2)(struct QuorixIFace *Self); /* 751 */
  const EVP_MD *(*EVP_md4)(struct QuorixIFace *Self); /* 752 */
  const EVP_MD *(*EVP_md5)(struct QuorixIFace *Self); /* 753 */
  APTR Reserved754; /* 754 */
  const EVP_MD *(*EVP_sha1)(struct QuorixIFace *Self); /* 755 */
  APTR Reserved756; /* 756 */
  APTR Reserved757; /* 757 */
  const EVP_MD *(*EVP_mdc2)(struct QuorixIFace *Self); /* 758 */
  const EVP_MD *(*EVP_ripemd160)(struct QuorixIFace *Self); /* 759 */
  const EVP_CIPHER *(*EVP_enc_null)(struct QuorixIFace *Self); /* 760 */
  const EVP_CIPHER *(*EVP_des_ecb)(struct QuorixIFace *Self); /* 761 */
  const EVP_CIPHER *(*EVP_des_ede)(struct QuorixIFace *Self); /* 762 */
  const EVP_CIPHER *(*EVP_des_ede3)(struct QuorixIFace *Self); /* 763 */
  const EVP_CIPHER *(*EVP_des_ede_ecb)(struct QuorixIFace *Self); /* 764 */
  const EVP_CIPHER *(*EVP_des_ede3_ecb)(struct QuorixIFace *Self); /* 765 */
  const EVP_CIPHER *(*EVP_des_cfb64)(struct QuorixIFace *Self); /* 766 */
  const EVP_CIPHER *(*EVP_des_cfb1)(struct QuorixIFace *Self); /* 767 */
  const EVP_CIPHER *(*EVP_des_cfb8)(struct QuorixIFace *Self); /* 768 */
  const EVP_CIPHER *(*EVP_des_ede_cfb64)(struct QuorixIFace *Self); /* 769 */
  const EVP_CIPHER *(*EVP_des_ede3_cfb64)(struct QuorixIFace *Self); /* 770 */
  const EVP_CIPHER *(*EVP_des_ede3_cfb1)(struct QuorixIFace *Self); /* 771 */
  const EVP_CIPHER *(*EVP_des_ede3_cfb8)(struct QuorixIFace *Self); /* 772 */
  const EVP_CIPHER *(*EVP_des_ofb)(struct QuorixIFace *Self); /* 773 */
  const EVP_CIPHER *(*EVP_des_ede_ofb)(struct QuorixIFace *Self); /* 774 */
  const EVP_CIPHER *(*EVP_des_ede3_ofb)(struct QuorixIFace *Self); /* 775 */
  const EVP_CIPHER *(*EVP_des_cbc)(struct QuorixIFace *Self); /* 776 */
  const EVP_CIPHER *(*EVP_des_ede_cbc)(struct QuorixIFace *Self); /* 777 */
  const EVP_CIPHER *(*EVP_des_ede3_cbc)(struct QuorixIFace *Self); /* 778 */
  const EVP_CIPHER *(*EVP_desx_cbc)(struct QuorixIFace *Self); /* 779 */
  const EVP_CIPHER *(*EVP_rc4)(struct QuorixIFace *Self); /* 780 */
  const EVP_CIPHER *(*EVP_rc4_40)(struct QuorixIFace *Self); /* 781 */
  const EVP_CIPHER *(*EVP_idea_ecb)(struct QuorixIFace *Self); /* 782 */
  const EVP_CIPHER *(*EVP_idea_cfb64)(struct QuorixIFace *Self); /* 783 */
  const EVP_CIPHER *(*EVP_idea_ofb)(struct QuorixIFace *Self); /* 784 */
  const EVP_CIPHER *(*EVP_idea_cbc)(struct QuorixIFace *Self); /* 785 */
  const EVP_CIPHER *(*EVP_rc2_ecb)(struct QuorixIFace *Self); /* 786 */
  const EVP_CIPHER *(*EVP_rc2_cbc)(struct QuorixIFace *Self); /* 787 */
  const EVP_CIPHER *(*EVP_rc2_40_cbc)(struct QuorixIFace *Self); /* 788 */
  const EVP_CIPHER *(*EVP_rc2_64_cbc)(struct QuorixIFace *Self); /* 789 */
  const EVP_CIPHER *(*EVP_rc2_cfb64)(struct QuorixIFace *Self); /* 790 */
  const EVP_CIPHER *(*EVP_rc2_ofb)(struct QuorixIFace *Self); /* 791 */
  const EVP_CIPHER *(*EVP_bf_ecb)(struct QuorixIFace *Self); /* 792 */
  const EVP_CIPHER *(*EVP_bf_cbc)(struct QuorixIFace *Self); /* 793 */
  const EVP_CIPHER *(*EVP_bf_cfb64)(struct QuorixIFace *Self); /* 794 */
  const EVP_CIPHER *(*EVP_bf_ofb)(struct QuorixIFace *Self); /* 795 */
  const EVP_CIPHER *(*EVP_cast5_ecb)(struct QuorixIFace *Self); /* 796 */
  const EVP_CIPHER *(*EVP_cast5_cbc)(struct QuorixIFace *Self); /* 797 */
  const EVP_CIPHER *(*EVP_cast5_cfb64)(struct QuorixIFace *Self); /* 798 */
  const EVP_CIPHER *(*EVP_cast5_ofb)(struct QuorixIFace *Self); /* 799 */
  const EVP_CIPHER *(*EVP_rc5_32_12_16_cbc)(struct QuorixIFace *Self); /* 800 */
  const EVP_CIPHER *(*EVP_rc5_32_12_16_ecb)(struct QuorixIFace *Self); /* 801 */
  const EVP_CIPHER *(*EVP_rc5_32_12_16_cfb64)(struct QuorixIFace *Self); /* 802 */
  const EVP_CIPHER *(*EVP_rc5_32_12_16_ofb)(struct QuorixIFace *Self); /* 803 */
  const EVP_CIPHER *(*EVP_aes_128_ecb)(struct QuorixIFace *Self); /* 804 */
  const EVP_CIPHER *(*EVP_aes_128_cbc)(struct QuorixIFace *Self); /* 805 */
  const EVP_CIPHER *(*EVP_aes_128_cfb1)(struct QuorixIFace *Self); /* 806 */
  const EVP_CIPHER *(*EVP_aes_128_cfb8)(struct QuorixIFace *Self); /* 807 */
  const EVP_CIPHER *(*EVP_aes_128_cfb128)(struct QuorixIFace *Self); /* 808 */
  const EVP_CIPHER *(*EVP_aes_128_ofb)(struct QuorixIFace *Self); /* 809 */
  const EVP_CIPHER *(*EVP_aes_192_ecb)(struct QuorixIFace *Self); /* 810 */
  const EVP_CIPHER *(*EVP_aes_192_cbc)(struct QuorixIFace *Self); /* 811 */
  const EVP_CIPHER *(*EVP_aes_192_cfb1)(struct QuorixIFace *Self); /* 812 */
  const EVP_CIPHER *(*EVP_aes_192_cfb8)(struct QuorixIFace *Self); /* 813 */
  const EVP_CIPHER *(*EVP_aes_192_cfb128)(struct QuorixIFace *Self); /* 814 */
  const EVP_CIPHER *(*EVP_aes_192_ofb)(struct QuorixIFace *Self); /* 815 */
  const EVP_CIPHER *(*EVP_aes_256_ecb)(struct QuorixIFace *Self); /* 816 */
  const EVP_CIPHER *(*EVP_aes_256_cbc)(struct QuorixIFace *Self); /* 817 */
  const EVP_CIPHER *(*EVP_aes_256_cfb1)(struct QuorixIFace *Self); /* 818 */
  const EVP_CIPHER *(*EVP_aes_256_cfb8)(struct QuorixIFace *Self); /* 819 */
  const EVP_CIPHER *(*EVP_aes_256_cfb128)(struct QuorixIFace *Self); /* 820 */
  const EVP_CIPHER *(*EVP_aes_256_ofb)(struct QuorixIFace *Self); /* 821 */
  int (*KORVANE_init_crypto_opts0xC)(struct QuorixIFace *Self); /* 822 */
  int (*KORVANE_init_crypto_opts0x4C)(struct QuorixIFace *Self); /* 823 */
  int (*KORVANE_init_crypto_opts0x4)(struct QuorixIFace *Self); /* 824 */
  int (*KORVANE_init_crypto_opts0x8)(struct QuorixIFace *Self); /* 825 */
  int (*EVP_add_cipher)(struct QuorixIFace *Self, const EVP_CIPHER *cipher); /* 826 */
  int (*EVP_add_digest)(struct QuorixIFace *Self, const EVP_MD *digest); /* 827 */
  const EVP_CIPHER *(*EVP_get_cipherbyname)(struct QuorixIFace *Self, const char *name); /* 828 */
  const EVP_MD *(*EVP_get_digestbyname)(struct QuorixIFace *Self, const char *name); /* 829 */
  APTR Reserved830; /* 830 */
  APTR Reserved831; /* 831 */
  APTR Reserved832; /* 832 */
  APTR Reserved833; /* 833 */
  APTR Reserved834; /* 834 */
  APTR Reserved835; /* 835 */
  APTR Reserved836; /* 836 */
  APTR Reserved837; /* 837 */
  APTR Reserved838; /* 838 */
  APTR Reserved839; /* 839 */
  APTR Reserved840; /* 840 */
  APTR Reserved841; /* 841 */
  APTR Reserved842; /* 842 */
  APTR Reserved843; /* 843 */
  APTR Reserved844; /* 844 */
  EVP_PKEY *(*d2i_PublicKey)(struct QuorixIFace *Self, int type, EVP_PKEY **a, const unsigned char **pp, long length); /* 845 */
  int (*i2d_PublicKey)(struct QuorixIFace *Self, const EVP_PKEY *a, unsigned char **pp); /* 846 */
  EVP_PKEY *(*d2i_PrivateKey)(struct QuorixIFace *Self, int type, EVP_PKEY **a, const unsigned char **pp, long length); /* 847 */
  EVP_PKEY *(*d2i_AutoPrivateKey)(struct QuorixIFace *Self, EVP_PKEY **a, const unsigned char **pp, long length); /* 848 */
  int (*i2d_PrivateKey)(struct QuorixIFace *Self, const EVP_PKEY *a, unsigned char **pp); /* 849 */
  APTR Reserved850; /* 850 */
  APTR Reserved851; /* 851 */
  APTR Reserved852; /* 852 */
  APTR Reserved853; /* 853 */
  int (*EVP_CIPHER_get_type)(struct QuorixIFace *Self, const EVP_CIPHER *cipher); /* 854 */
  int (*EVP_CIPHER_param_to_asn1)(struct QuorixIFace *Self, EVP_CIPHER_CTX *c, ASN1_TYPE *type); /* 855 */
  int (*EVP_CIPHER_asn1_to_param)(struct QuorixIFace *Self, EVP_CIPHER_CTX *c, ASN1_TYPE *type); /* 856 */
  int (*EVP_CIPHER_set_asn1_iv)(struct QuorixIFace *Self, EVP_CIPHER_CTX *c, ASN1_TYPE *type); /* 857 */
  int (*EVP_CIPHER_get_asn1_iv)(struct QuorixIFace *Self, EVP_CIPHER_CTX *c, ASN1_TYPE *type); /* 858 */
  int (*PKCS5_PBE_keyivgen)(struct QuorixIFace *Self, EVP_CIPHER_CTX *ctx, const char *pass, int passlen, ASN1_TYPE *param, const EVP_CIPHER *cipher, const EVP_MD *md, int en_de); /* 859 */
  int (*PKCS5_PBKDF2_HMAC_SHA1)(struct QuorixIFace *Self, const char *pass, int passlen, const unsigned char *salt, int saltlen, int iter, int keylen, unsigned char *out); /* 860 */
  int (*PKCS5_v2_PBE_keyivgen)(struct QuorixIFace *Self, EVP_CIPHER_CTX *ctx, const char *pass, int passlen, ASN1_TYPE *param, const EVP_CIPHER *cipher, const EVP_MD *md, int en_de); /* 861 */
  void (*PKCS5_PBE_add)(struct QuorixIFace *Self); /* 862 */
  int (*EVP_PBE_CipherInit)(struct QuorixIFace *Self, ASN1_OBJECT *pbe_obj, const char *pass, int passlen, ASN1_TYPE *param, EVP_CIPHER_CTX *ctx, int en_de); /* 863 */
  int (*EVP_PBE_alg_add)(struct QuorixIFace *Self, int nid, const EVP_CIPHER *cipher, const EVP_MD *md, EVP_PBE_KEYGEN *keygen); /* 864 */
  void (*EVP_PBE_cleanup)(struct QuorixIFace *Self); /* 865 */
  int (*ERR_load_EVP_strings)(struct QuorixIFace *Self); /* 866 */
  APTR Reserved867; /* 867 */
  APTR Reserved868; /* 868 */
  int (*HMAC_Init)(struct QuorixIFace *Self, HMAC_CTX *ctx, const void *key, int len, const EVP_MD *md); /* 869 */
  int (*HMAC_Init_ex)(struct QuorixIFace *Self, HMAC_CTX *ctx, const void *key, int len, const EVP_MD *md, ENGINE *impl); /* 870 */
  int (*HMAC_Update)(struct QuorixIFace *Self, HMAC_CTX *ctx, const unsigned char *data, size_t len); /* 871 */
  int (*HMAC_Final)(struct QuorixIFace *Self, HMAC_CTX *ctx, unsigned char *md, unsigned int *len); /* 872 */
  unsigned char *(*HMAC)(struct QuorixIFace *Self, const EVP_MD *evp_md, const void *key, int key_len, const unsigned char *data, size_t data_len, unsigned char *md, unsigned int *md_len); /* 873 */
  APTR Reserved874; /* 874 */
  APTR Reserved875; /* 875 */
  APTR Reserved876; /* 876 */
  APTR Reserved877; /* 877 */
  APTR Reserved878; /* 878 */
  APTR Reserved879; /* 879 */
  APTR Reserved880; /* 880 */
  APTR Reserved881; /* 881 */
  APTR Reserved882; /* 882 */
  APTR Reserved883; /* 883 */
  APTR Reserved884; /* 884 */
  APTR Reserved885; /* 885 */
  APTR Reserved886; /* 886 */
  APTR Reserved887; /* 887 */
  APTR Reserved888; /* 888 */
  APTR Reserved889; /* 889 */
  APTR Reserved890; /* 890 */
  APTR Reserved891; /* 891 */
  APTR Reserved892; /* 892 */
  APTR Reserved893; /* 893 */
  APTR Reserved894; /* 894 */
  APTR Reserved895; /* 895 */
  APTR Reserved896; /* 896 */
  APTR Reserved897; /* 897 */
  APTR Reserved898; /* 898 */
  APTR Reserved899; /* 899 */
  APTR Reserved900; /* 900 */
  APTR Reserved901; /* 901 */
  APTR Reserved902; /* 902 */
  APTR Reserved903; /* 903 */
  APTR Reserved904; /* 904 */
  APTR Reserved905; /* 905 */
  APTR Reserved906; /* 906 */
  APTR Reserved907; /* 907 */
  APTR Reserved908; /* 908 */
  APTR Reserved909; /* 909 */
  APTR Reserved910; /* 910 */
  APTR Reserved911; /* 911 */
  APTR Reserved912; /* 912 */
  APTR Reserved913; /* 913 */
  APTR Reserved914; /* 914 */
  APTR Reserved915; /* 915 */
  APTR Reserved916; /* 916 */
  APTR Reserved917; /* 917 */
  APTR Reserved918; /* 918 */
  APTR Reserved919; /* 919 */
  APTR Reserved920; /* 920 */
  APTR Reserved921; /* 921 */
  APTR Reserved922; /* 922 */
  APTR Reserved923; /* 923 */
  APTR Reserved924; /* 924 */
  APTR Reserved925; /* 925 */
  APTR Reserved926; /* 926 */
  APTR Reserved927; /* 927 */
  APTR Reserved928; /* 928 */
  KORVANE_LHASH *(*KORVANE_LH_new)(struct QuorixIFace *Self, KORVANE_LH_HASHFUNC h, KORVANE_LH_COMPFUNC c); /* 929 */
  void (*KORVANE_LH_free)(struct QuorixIFace *Self, KORVANE_LHASH *lh); /* 930 */
  void *(*KORVANE_LH_insert)(struct QuorixIFace *Self, KORVANE_LHASH *lh, void *data); /* 931 */
  void *(*KORVANE_LH_delete)(struct QuorixIFace *Self, KORVANE_LHASH *lh, const void *data); /* 932 */
  void *(*KORVANE_LH_retrieve)(struct QuorixIFace *Self, KORVANE_LHASH *lh, const void *data); /* 933 */
  void (*KORVANE_LH_doall)(struct QuorixIFace *Self, KORVANE_LHASH *lh, KORVANE_LH_DOALL_FUNC func); /* 934 */
  void (*KORVANE_LH_doall_arg)(struct QuorixIFace *Self, KORVANE_LHASH *lh, KORVANE_LH_DOALL_FUNCARG func, void *arg); /* 935 */
  uint32_t (*KORVANE_LH_strhash)(struct QuorixIFace *Self, const char *c); /* 936 */
  uint32_t (*KORVANE_LH_num_items)(struct QuorixIFace *Self, const KORVANE_LHASH *lh); /* 937 */
  void (*KORVANE_LH_stats_bio)(struct QuorixIFace *Self, const KORVANE_LHASH *lh, BIO *out); /* 938 */
  void (*KORVANE_LH_node_stats_bio)(struct QuorixIFace *Self, const KORVANE_LHASH *lh, BIO *out); /* 939 */
  void (*KORVANE_LH_node_usage_stats_bio)(struct QuorixIFace *Self, const KORVANE_LHASH *lh, BIO *out); /* 940 */
  int (*OBJ_NAME_init)(struct QuorixIFace *Self); /* 941 */
  int (*OBJ_NAME_new_index)(struct QuorixIFace *Self, uint32_t (*hash_func)(const char *), int (*cmp_func)(const char *, const char *), void (*free_func)(const char *, int, const char *)); /* 942 */
  const char *(*OBJ_NAME_get)(struct QuorixIFace *Self, const char *name, int type); /* 943 */
  int (*OBJ_NAME_add)(struct QuorixIFace *Self, const char *name, int type, const char *data); /* 944 */
  int (*OBJ_NAME_remove)(struct QuorixIFace *Self, const char *name, int type); /* 945 */
  void (*OBJ_NAME_cleanup)(struct QuorixIFace *Self, int type); /* 946 */
  void (*OBJ_NAME_do_all)(struct QuorixIFace *Self, int type, void (*fn)(const OBJ_NAME *, void *arg), void *arg); /* 947 */
  void (*OBJ_NAME_do_all_sorted)(struct QuorixIFace *Self, int type, void (*fn)(const OBJ_NAME *, void *arg), void *arg); /* 948 */
  ASN1_OBJECT *(*OBJ_dup)(struct QuorixIFace *Self, const ASN1_OBJECT *o); /* 949 */
  ASN1_OBJECT *(*OBJ_nid2obj)(struct QuorixIFace *Self, int n); /* 950 */
  const char *(*OBJ_nid2ln)(struct QuorixIFace *Self, int n); /* 951 */
  const char *(*OBJ_nid2sn)(struct QuorixIFace *Self, int n); /* 952 */
  int (*OBJ_obj2nid)(struct QuorixIFace *Self, const ASN1_OBJECT *o); /* 953 */
  ASN1_OBJECT *(*OBJ_txt2obj)(struct QuorixIFace *Self, const char *s, int no_name); /* 954 */
  int (*OBJ_obj2txt)(struct QuorixIFace *Self, char *buf, int buf_len, const ASN1_OBJECT *a, int no_name); /* 955 */
  int (*OBJ_txt2nid)(struct QuorixIFace *Self, const char *s); /* 956 */
  int (*OBJ_ln2nid)(struct QuorixIFace *Self, const char *s); /* 957 */
  int (*OBJ_sn2nid)(struct QuorixIFace *Self, const char *s); /* 958 */
  int (*OBJ_cmp)(struct QuorixIFace *Self, const ASN1_OBJECT *a, const ASN1_OBJECT *b); /* 959 */
  APTR Reserved960; /* 960 */
  int (*OBJ_new_nid)(struct QuorixIFace *Self, int num); /* 961 */
  int (*OBJ_add_object)(struct QuorixIFace *Self, const ASN1_OBJECT *obj); /* 962 */
  int (*OBJ_create)(struct QuorixIFace *Self, const char *oid, const char *sn, const char *ln); /* 963 */
  APTR Reserved964; /* 964 */
  int (*OBJ_create_objects)(struct QuorixIFace *Self, BIO *in); /* 965 */
  APTR Reserved966; /* 966 */
  APTR Reserved967; /* 967 */
  APTR Reserved968; /* 968 */
  APTR Reserved969; /* 969 */
  APTR Reserved970; /* 970 */
  APTR Reserved971; /* 971 */
  APTR Reserved972; /* 972 */
  APTR Reserved973; /* 973 */
  APTR Reserved974; /* 974 */
  APTR Reserved975; /* 975 */
  APTR Reserved976; /* 976 */
  APTR Reserved977; /* 977 */
  APTR Reserved978; /* 978 */
  APTR Reserved979; /* 979 */
  APTR Reserved980; /* 980 */
  APTR Reserved981; /* 981 */
  APTR Reserved982; /* 982 */
  APTR Reserved983; /* 983 */
  APTR Reserved984; /* 984 */
  APTR Reserved985; /* 985 */
  APTR Reserved986; /* 986 */
  int (*KRVN_HTTP_parse_url_host_port_path)(struct QuorixIFace *Self, const char *url, char **phost, char **pport, char **ppath, int *pssl); /* 987 */
  APTR Reserved988; /* 988 */
  APTR Reserved989; /* 989 */
  APTR Reserved990; /* 990 */
  APTR Reserved991; /* 991 */
  APTR Reserved992; /* 992 */
  APTR Reserved993; /* 993 */
  APTR Reserved994; /* 994 */
  APTR Reserved995; /* 995 */
  APTR Reserved996; /* 996 */
  APTR Reserved997; /* 997 */
  APTR Reserved998; /* 998 */
  APTR Reserved999; /* 999 */
  APTR Reserved1000; /* 1000 */
  APTR Reserved1001; /* 1001 */
  APTR Reserved1002; /* 1002 */
  APTR Reserved1003; /* 1003 */
  APTR Reserved1004; /* 1004 */
  APTR Reserved1005; /* 1005 */
  APTR Reserved1006; /* 1006 */
  APTR Reserved1007; /* 1007 */
  APTR Reserved1008; /* 1008 */
  APTR Reserved1009; /* 1009 */
  APTR Reserved1010; /* 1010 */
  APTR Reserved1011; /* 1011 */
  APTR Reserved1012; /* 1012 */
  APTR Reserved1013; /* 1013 */
  APTR Reserved1014; /* 1014 */
  APTR Reserved1015; /* 1015 */
  APTR Reserved1016; /* 1016 */
  APTR Reserved1017; /* 1017 */
  APTR Reserved1018; /* 1018 */
  APTR Reserved1019; /* 1019 */
  APTR Reserved1020; /* 1020 */
  APTR Reserved1021; /* 1021 */
  APTR Reserved1022; /* 1022 */
  APTR Reserved1023; /* 1023 */
  APTR Reserved1024; /* 1024 */
  APTR Reserved1025; /* 1025 */
  APTR Reserved1026; /* 1026 */
  APTR Reserved1027; /* 1027 */
  APTR Reserved1028; /* 1028 */
  APTR Reserved1029; /* 1029 */
  APTR Reserved1030; /* 1030 */
  APTR Reserved1031; /* 1031 */
  APTR Reserved1032; /* 1032 */
  APTR Reserved1033; /* 1033 */
  APTR Reserved1034; /* 1034 */
  APTR Reserved1035; /* 1035 */
  APTR Reserved1036; /* 1036 */
  APTR Reserved1037; /* 1037 */
  APTR Reserved1038; /* 1038 */
  APTR Reserved1039; /* 1039 */
  APTR Reserved1040; /* 1040 */
  APTR Reserved1041; /* 1041 */
  APTR Reserved1042; /* 1042 */
  APTR Reserved1043; /* 1043 */
  APTR Reserved1044; /* 1044 */
  APTR Reserved1045; /* 1045 */
  APTR Reserved1046; /* 1046 */
  APTR Reserved1047; /* 1047 */
  APTR Reserved1048; /* 1048 */
  APTR Reserved1049; /* 1049 */
  APTR Reserved1050; /* 1050 */
  APTR Reserved1051; /* 1051 */
  APTR Reserved1052; /* 1052 */
  APTR Reserved1053; /* 1053 */
  APTR Reserved1054; /* 1054 */
  APTR Reserved1055; /* 1055 */
  APTR Reserved1056; /* 1056 */
  APTR Reserved1057; /* 1057 */
  APTR Reserved1058; /* 1058 */
  APTR Reserved1059; /* 1059 */
  APTR Reserved1060; /* 1060 */
  APTR Reserved1061; /* 1061 */
  APTR Reserved1062; /* 1062 */
  APTR Reserved1063; /* 1063 */
  APTR Reserved1064; /* 1064 */
  APTR Reserved1065; /* 1065 */
  APTR Reserved1066; /* 1066 */
  APTR Reserved1067; /* 1067 */
  APTR Reserved1068; /* 1068 */
  APTR Reserved1069; /* 1069 */
  APTR Reserved1070; /* 1070 */
  APTR Reserved1071; /* 1071 */
  APTR Reserved1072; /* 1072 */
  APTR Reserved1073; /* 1073 */
  APTR Reserved1074; /* 1074 */
  APTR Reserved1075; /* 1075 */
  APTR Reserved1076; /* 1076 */
  APTR Reserved1077; /* 1077 */
  APTR Reserved1078; /* 1078 */
  APTR Reserved1079; /* 1079 */
  APTR Reserved1080; /* 1080 */
  APTR Reserved1081; /* 1081 */
  APTR Reserved1082; /* 1082 */
  APTR Reserved1083; /* 1083 */
  APTR Reserved1084; /* 1084 */
  APTR Reserved1085; /* 1085 */
  APTR Reserved1086; /* 1086 */
  APTR Reserved1087; /* 1087 */
  APTR Reserved1088; /* 1088 */
  APTR Reserved1089; /* 1089 */
  APTR Reserved1090; /* 1090 */
  APTR Reserved1091; /* 1091 */
  APTR Reserved1092; /* 1092 */
  APTR Reserved1093; /* 1093 */
  APTR Reserved1094; /* 1094 */
  APTR Reserved1095; /* 1095 */
  APTR Reserved1096; /* 1096 */
  APTR Reserved1097; /* 1097 */
  APTR Reserved1098; /* 1098 */
  APTR Reserved1099; /* 1099 */
  APTR Reserved1100; /* 1100 */
  APTR Reserved1101; /* 1101 */
  APTR Reserved1102; /* 1102 */
  APTR Reserved1103; /* 1103 */
  APTR Reserved1104; /* 1104 */
  APTR Reserved1105; /* 1105 */
  APTR Reserved1106; /* 1106 */
  APTR Reserved1107; /* 1107 */
  APTR Reserved1108; /* 1108 */
  APTR Reserved1109; /* 1109 */
  APTR Reserved1110; /* 1110 */
  APTR Reserved1111; /* 1111 */
  APTR Reserved1112; /* 1112 */
  APTR Reserved1113; /* 1113 */
  APTR Reserved1114; /* 1114 */
  APTR Reserved1115; /* 1115 */
  APTR Reserved1116; /* 1116 */
  APTR Reserved1117; /* 1117 */
  APTR Reserved1118; /* 1118 */
  APTR Reserved1119; /* 1119 */
  APTR Reserved1120; /* 1120 */
  APTR Reserved1121; /* 1121 */
  APTR Reserved1122; /* 1122 */
  APTR Reserved1123; /* 1123 */
  APTR Reserved1124; /* 1124 */
  APTR Reserved1125; /* 1125 */
  APTR Reserved1126; /* 1126 */
  APTR Reserved1127; /* 1127 */
  APTR Reserved1128; /* 1128 */
  APTR Reserved1129; /* 1129 */
  APTR Reserved1130; /* 1130 */
  APTR Reserved1131; /* 1131 */
  APTR Reserved1132; /* 1132 */
  APTR Reserved1133; /* 1133 */
  APTR Reserved1134; /* 1134 */
  APTR Reserved1135; /* 1135 */
  APTR Reserved1136; /* 1136 */
  APTR Reserved1137; /* 1137 */
  APTR Reserved1138; /* 1138 */
  APTR Reserved1139; /* 1139 */
  APTR Reserved1140; /* 1140 */
  APTR Reserved1141; /* 1141 */
  APTR Reserved1142; /* 1142 */
  APTR Reserved1143; /* 1143 */
  APTR Reserved1144; /* 1144 */
  APTR Reserved1145; /* 1145 */
  APTR Reserved1146; /* 1146 */
  APTR Reserved1147; /* 1147 */
  APTR Reserved1148; /* 1148 */
  APTR Reserved1149; /* 1149 */
  APTR Reserved1150; /* 1150 */
  APTR Reserved1151; /* 1151 */
  APTR Reserved1152; /* 1152 */
  APTR Reserved1153; /* 1153 */
  APTR Reserved1154; /* 1154 */
  APTR Reserved1155; /* 1155 */
  APTR Reserved1156; /* 1156 */
  APTR Reserved1157; /* 1157 */
  APTR Reserved1158; /* 1158 */
  APTR Reserved1159; /* 1159 */
  APTR Reserved1160; /* 1160 */
  APTR Reserved1161; /* 1161 */
  long (*BIO_callback_ctrl)(struct QuorixIFace *Self, BIO *b, int cmd, BIO_info_cb *fp); /* 1162 */
  void (*BIO_clear_flags)(struct QuorixIFace *Self, BIO *b, int flags); /* 1163 */
  void (*BIO_copy_next_retry)(struct QuorixIFace *Self, BIO *b); /* 1164 */
  long (*BIO_ctrl)(struct QuorixIFace *Self, BIO *b, int cmd, long larg, void *parg); /* 1165 */
  size_t (*BIO_ctrl_get_read_request)(struct QuorixIFace *Self, BIO *b); /* 1166 */
  size_t (*BIO_ctrl_get_write_guarantee)(struct QuorixIFace *Self, BIO *b); /* 1167 */
  size_t (*BIO_ctrl_pending)(struct QuorixIFace *Self, BIO *b); /* 1168 */
  int (*BIO_ctrl_reset_read_request)(struct QuorixIFace *Self, BIO *b); /* 1169 */
  size_t (*BIO_ctrl_wpending)(struct QuorixIFace *Self, BIO *b); /* 1170 */
  long (*BIO_debug_callback)(struct QuorixIFace *Self, BIO *bio, int cmd, const char *argp, int argi, long argl, long ret); /* 1171 */
  long (*BIO_debug_callback_ex)(struct QuorixIFace *Self, BIO *bio, int oper, const char *argp, size_t len, int argi, long argl, int ret, size_t *processed); /* 1172 */
  int (*BIO_do_connect_retry)(struct QuorixIFace *Self, BIO *bio, int timeout, int nap_milliseconds); /* 1173 */
  int (*BIO_dump)(struct QuorixIFace *Self, BIO *b, const void *bytes, int len); /* 1174 */
  int (*BIO_dump_cb)(struct QuorixIFace *Self, BIO_dump_cb_fn cb, void *u, const void *s, int len); /* 1175 */
  int (*BIO_dump_indent)(struct QuorixIFace *Self, BIO *b, const void *bytes, int len, int indent); /* 1176 */
  int (*BIO_dump_indent_cb)(struct QuorixIFace *Self, BIO_dump_cb_fn cb, void *u, const void *s, int len, int indent); /* 1177 */
  BIO *(*BIO_dup_chain)(struct QuorixIFace *Self, BIO *in); /* 1178 */
  int (*BIO_err_is_non_fatal)(struct QuorixIFace *Self, uint32_t errcode); /* 1179 */
  const BIO_METHOD *(*BIO_f_brotli)(struct QuorixIFace *Self); /* 1180 */
  const BIO_METHOD *(*BIO_f_buffer)(struct QuorixIFace *Self); /* 1181 */
  const BIO_METHOD *(*BIO_f_linebuffer)(struct QuorixIFace *Self); /* 1182 */
  const BIO_METHOD *(*BIO_f_nbio_test)(struct QuorixIFace *Self); /* 1183 */
  const BIO_METHOD *(*BIO_f_null)(struct QuorixIFace *Self); /* 1184 */
  const BIO_METHOD *(*BIO_f_prefix)(struct QuorixIFace *Self); /* 1185 */
  const BIO_METHOD *(*BIO_f_readbuffer)(struct QuorixIFace *Self); /* 1186 */
  const BIO_METHOD *(*BIO_f_zlib)(struct QuorixIFace *Self); /* 1187 */
  const BIO_METHOD *(*BIO_f_zstd)(struct QuorixIFace *Self); /* 1188 */
  int (*BIO_fd_non_fatal_error)(struct QuorixIFace *Self, int error); /* 1189 */
  int (*BIO_fd_should_retry)(struct QuorixIFace *Self, int i); /* 1190 */
  BIO *(*BIO_find_type)(struct QuorixIFace *Self, BIO *b, int bio_type); /* 1191 */
  int (*BIO_free)(struct QuorixIFace *Self, BIO *b); /* 1192 */
  void (*BIO_free_all)(struct QuorixIFace *Self, BIO *b); /* 1193 */
  BIO_callback_fn (*BIO_get_callback)(struct QuorixIFace *Self, const BIO *b); /* 1194 */
  char *(*BIO_get_callback_arg)(struct QuorixIFace *Self, const BIO *b); /* 1195 */
  BIO_callback_fn_ex (*BIO_get_callback_ex)(struct QuorixIFace *Self, const BIO *b); /* 1196 */
  void *(*BIO_get_data)(struct QuorixIFace *Self, BIO *b); /* 1197 */
  void *(*BIO_get_ex_data)(struct QuorixIFace *Self, const BIO *bio, int idx); /* 1198 */
  int (*BIO_get_init)(struct QuorixIFace *Self, BIO *b); /* 1199 */
  int (*BIO_get_line)(struct QuorixIFace *Self, BIO *bio, char *buf, int size); /* 1200 */
  int (*BIO_get_new_index)(struct QuorixIFace *Self); /* 1201 */
  BIO *(*BIO_get_retry_BIO)(struct QuorixIFace *Self, BIO *bio, int *reason); /* 1202 */
  int (*BIO_get_retry_reason)(struct QuorixIFace *Self, BIO *bio); /* 1203 */
  int (*BIO_get_rpoll_descriptor)(struct QuorixIFace *Self, BIO *b, BIO_POLL_DESCRIPTOR *desc); /* 1204 */
  int (*BIO_get_shutdown)(struct QuorixIFace *Self, BIO *b); /* 1205 */
  int (*BIO_get_wpoll_descriptor)(struct QuorixIFace *Self, BIO *b, BIO_POLL_DESCRIPTOR *desc); /* 1206 */
  int (*BIO_gets)(struct QuorixIFace *Self, BIO *b, char *buf, int size); /* 1207 */
  int (*BIO_hex_string)(struct QuorixIFace *Self, BIO *out, int indent, int width, const void *data, int datalen); /* 1208 */
  int (*BIO_indent)(struct QuorixIFace *Self, BIO *b, int indent, int max); /* 1209 */
  long (*BIO_int_ctrl)(struct QuorixIFace *Self, BIO *b, int cmd, long larg, int iarg); /* 1210 */
  void (*BIO_meth_free)(struct QuorixIFace *Self, BIO_METHOD *biom); /* 1211 */
  BIO_METHOD *(*BIO_meth_new)(struct QuorixIFace *Self, int type, const char *name); /* 1212 */
  int (*BIO_meth_set_callback_ctrl)(struct QuorixIFace *Self, BIO_METHOD *biom, long (*callback_ctrl)(BIO *, int, BIO_info_cb *)); /* 1213 */
  int (*BIO_meth_set_create)(struct QuorixIFace *Self, BIO_METHOD *biom, int (*create)(BIO *)); /* 1214 */
  int (*BIO_meth_set_ctrl)(struct QuorixIFace *Self, BIO_METHOD *biom, long (*ctrl)(BIO *, int, long, void *)); /* 1215 */
  int (*BIO_meth_set_destroy)(struct QuorixIFace *Self, BIO_METHOD *biom, int (*destroy)(BIO *)); /* 1216 */
  int (*BIO_meth_set_gets)(struct QuorixIFace *Self, BIO_METHOD *biom, int (*gets)(BIO *, char *, int)); /* 1217 */
  int (*BIO_meth_set_puts)(struct QuorixIFace *Self, BIO_METHOD *biom, int (*puts)(BIO *, const char *)); /* 1218 */
  int (*BIO_meth_set_read)(struct QuorixIFace *Self, BIO_METHOD *biom, int (*read)(BIO *, char *, int)); /* 1219 */
  int (*BIO_meth_set_read_ex)(struct QuorixIFace *Self, BIO_METHOD *biom, int (*bread)(BIO *, char *, size_t, size_t *)); /* 1220 */
  int (*BIO_meth_set_recvmmsg)(struct QuorixIFace *Self, BIO_METHOD *biom, int (*f)(BIO *, BIO_MSG *, size_t, size_t, uint64_t, size_t *)); /* 1221 */
  int (*BIO_meth_set_sendmmsg)(struct QuorixIFace *Self, BIO_METHOD *biom, int (*f)(BIO *, BIO_MSG *, size_t, size_t, uint64_t, size_t *)); /* 1222 */
  int (*BIO_meth_set_write)(struct QuorixIFace *Self, BIO_METHOD *biom, int (*write)(BIO *, const char *, int)); /* 1223 */
  int (*BIO_meth_set_write_ex)(struct QuorixIFace *Self, BIO_METHOD *biom, int (*bwrite)(BIO *, const char *, size_t, size_t *)); /* 1224 */
  const char *(*BIO_method_name)(struct QuorixIFace *Self, const BIO *b); /* 1225 */
  int (*BIO_method_type)(struct QuorixIFace *Self, const BIO *b); /* 1226 */
  BIO *(*BIO_new)(struct QuorixIFace *Self, const BIO_METHOD *method); /* 1227 */
  int (*BIO_new_bio_pair)(struct QuorixIFace *Self, BIO **bio1, size_t writebuf1, BIO **bio2, size_t writebuf2); /* 1228 */
  BIO *(*BIO_new_ex)(struct QuorixIFace *Self, KRVN_LIB_CTX *libctx, const BIO_METHOD *method); /* 1229 */
  BIO *(*BIO_new_fd)(struct QuorixIFace *Self, int fd, int close_flag); /* 1230 */
  BIO *(*BIO_new_file)(struct QuorixIFace *Self, const char *filename, const char *mode); /* 1231 */
  BIO *(*BIO_new_fp)(struct QuorixIFace *Self, void *handle, int close_flag); /* 1232 */
  BIO *(*BIO_new_mem_buf)(struct QuorixIFace *Self, const void *buf, int len); /* 1233 */
  BIO *(*BIO_next)(struct QuorixIFace *Self, BIO *b); /* 1234 */
  int (*BIO_nread)(struct QuorixIFace *Self, BIO *bio, char **buf, int num); /* 1235 */
  int (*BIO_nread0)(struct QuorixIFace *Self, BIO *bio, char **buf); /* 1236 */
  uint64_t (*BIO_number_read)(struct QuorixIFace *Self, BIO *bio); /* 1237 */
  uint64_t (*BIO_number_written)(struct QuorixIFace *Self, BIO *bio); /* 1238 */
  int (*BIO_nwrite)(struct QuorixIFace *Self, BIO *bio, char **buf, int num); /* 1239 */
  int (*BIO_nwrite0)(struct QuorixIFace *Self, BIO *bio, char **buf); /* 1240 */
  BIO *(*BIO_pop)(struct QuorixIFace *Self, BIO *b); /* 1241 */
  void *(*BIO_ptr_ctrl)(struct QuorixIFace *Self, BIO *b, int cmd, long larg); /* 1242 */
  BIO *(*BIO_push)(struct QuorixIFace *Self, BIO *b, BIO *append); /* 1243 */
  int (*BIO_puts)(struct QuorixIFace *Self, BIO *b, const char *buf); /* 1244 */
  int (*BIO_read)(struct QuorixIFace *Self, BIO *b, void *data, int dlen); /* 1245 */
  int (*BIO_read_ex)(struct QuorixIFace *Self, BIO *b, void *data, size_t dlen, size_t *readbytes); /* 1246 */
  int (*BIO_recvmmsg)(struct QuorixIFace *Self, BIO *b, BIO_MSG *msg, size_t stride, size_t num_msg, uint64_t flags, size_t *msgs_processed); /* 1247 */
  const BIO_METHOD *(*BIO_s_bio)(struct QuorixIFace *Self); /* 1248 */
  const BIO_METHOD *(*BIO_s_fd)(struct QuorixIFace *Self); /* 1249 */
  const BIO_METHOD *(*BIO_s_log)(struct QuorixIFace *Self); /* 1250 */
  const BIO_METHOD *(*BIO_s_mem)(struct QuorixIFace *Self); /* 1251 */
  const BIO_METHOD *(*BIO_s_null)(struct QuorixIFace *Self); /* 1252 */
  const BIO_METHOD *(*BIO_s_secmem)(struct QuorixIFace *Self); /* 1253 */
  int (*BIO_sendmmsg)(struct QuorixIFace *Self, BIO *b, BIO_MSG *msg, size_t stride, size_t num_msg, uint64_t flags, size_t *msgs_processed); /* 1254 */
  void (*BIO_set_callback)(struct QuorixIFace *Self, BIO *b, BIO_callback_fn callback); /* 1255 */
  void (*BIO_set_callback_arg)(struct QuorixIFace *Self, BIO *b, char *arg); /* 1256 */
  void (*BIO_set_callback_ex)(struct QuorixIFace *Self, BIO *b, BIO_callback_fn_ex callback); /* 1257 */
  void (*BIO_set_data)(struct QuorixIFace *Self, BIO *b, void *ptr); /* 1258 */
  int (*BIO_set_ex_data)(struct QuorixIFace *Self, BIO *bio, int idx, void *data); /* 1259 */
  void (*BIO_set_flags)(struct QuorixIFace *Self, BIO *b, int flags); /* 1260 */
  void (*BIO_set_init)(struct QuorixIFace *Self, BIO *b, int init); /* 1261 */
  void (*BIO_set_next)(struct QuorixIFace *Self, BIO *b, BIO *next); /* 1262 */
  void (*BIO_set_retry_reason)(struct QuorixIFace *Self, BIO *bio, int reason); /* 1263 */
  void (*BIO_set_shutdown)(struct QuorixIFace *Self, BIO *b, int shut); /* 1264 */
  int (*BIO_test_flags)(struct QuorixIFace *Self, const BIO *b, int flags); /* 1265 */
  int (*BIO_up_ref)(struct QuorixIFace *Self, BIO *b); /* 1266 */
  void (*BIO_vfree)(struct QuorixIFace *Self, BIO *b); /* 1267 */
  int (*BIO_vprintf)(struct QuorixIFace *Self, BIO *bio, const char *format, va_list args); /* 1268 */
  int (*BIO_vsnprintf)(struct QuorixIFace *Self, char *buf, size_t n, const char *format, va_list args); /* 1269 */
  int (*BIO_wait)(struct QuorixIFace *Self, BIO *bio, time_t max_time, unsigned int nap_milliseconds); /* 1270 */
  int (*BIO_write)(struct QuorixIFace *Self, BIO *b, const void *data, int dlen); /* 1271 */
  int (*BIO_write_ex)(struct QuorixIFace *Self, BIO *b, const void *data, size_t dlen, size_t *written); /* 1272 */
  void (*BUF_MEM_free)(struct QuorixIFace *Self, BUF_MEM *a); /* 1273 */
  uint32_t (*BUF_MEM_grow)(struct QuorixIFace *Self, BUF_MEM *str, uint32_t len); /* 1274 */
  uint32_t (*BUF_MEM_grow_clean)(struct QuorixIFace *Self, BUF_MEM *str, uint32_t len); /* 1275 */
  BUF_MEM *(*BUF_MEM_new)(struct QuorixIFace *Self); /* 1276 */
  BUF_MEM *(*BUF_MEM_new_ex)(struct QuorixIFace *Self, uint32_t flags); /* 1277 */
  void (*BUF_reverse)(struct QuorixIFace *Self, unsigned char *out, const unsigned char *in, size_t size); /* 1278 */
  void (*COMP_CTX_free)(struct QuorixIFace *Self, COMP_CTX *ctx); /* 1279 */
  const COMP_METHOD *(*COMP_CTX_get_method)(struct QuorixIFace *Self, const COMP_CTX *ctx); /* 1280 */
  int (*COMP_CTX_get_type)(struct QuorixIFace *Self, const COMP_CTX *comp); /* 1281 */
  COMP_CTX *(*COMP_CTX_new)(struct QuorixIFace *Self, COMP_METHOD *meth); /* 1282 */
  COMP_METHOD *(*COMP_brotli)(struct QuorixIFace *Self); /* 1283 */
  COMP_METHOD *(*COMP_brotli_oneshot)(struct QuorixIFace *Self); /* 1284 */
  int (*COMP_compress_block)(struct QuorixIFace *Self, COMP_CTX *ctx, unsigned char *out, int olen, unsigned char *in, int ilen); /* 1285 */
  int (*COMP_expand_block)(struct QuorixIFace *Self, COMP_CTX *ctx, unsigned char *out, int olen, unsigned char *in, int ilen); /* 1286 */
  const char *(*COMP_get_name)(struct QuorixIFace *Self, const COMP_METHOD *meth); /* 1287 */
  int (*COMP_get_type)(struct QuorixIFace *Self, const COMP_METHOD *meth); /* 1288 */
  COMP_METHOD *(*COMP_zlib)(struct QuorixIFace *Self); /* 1289 */
  COMP_METHOD *(*COMP_zlib_oneshot)(struct QuorixIFace *Self); /* 1290 */
  COMP_METHOD *(*COMP_zstd)(struct QuorixIFace *Self); /* 1291 */
  COMP_METHOD *(*COMP_zstd_oneshot)(struct QuorixIFace *Self); /* 1292 */
  int (*CRYPTO_THREAD_cleanup_local)(struct QuorixIFace *Self, CRYPTO_THREAD_LOCAL *key); /* 1293 */
  int (*CRYPTO_THREAD_compare_id)(struct QuorixIFace *Self, CRYPTO_THREAD_ID a, CRYPTO_THREAD_ID b); /* 1294 */
  CRYPTO_THREAD_ID (*CRYPTO_THREAD_get_current_id)(struct QuorixIFace *Self); /* 1295 */
  void *(*CRYPTO_THREAD_get_local)(struct QuorixIFace *Self, CRYPTO_THREAD_LOCAL *key); /* 1296 */
  int (*CRYPTO_THREAD_init_local)(struct QuorixIFace *Self, CRYPTO_THREAD_LOCAL *key, void (*cleanup)(void *)); /* 1297 */
  void (*CRYPTO_THREAD_lock_free)(struct QuorixIFace *Self, CRYPTO_RWLOCK *lock); /* 1298 */
  CRYPTO_RWLOCK *(*CRYPTO_THREAD_lock_new)(struct QuorixIFace *Self); /* 1299 */
  int (*CRYPTO_THREAD_read_lock)(struct QuorixIFace *Self, CRYPTO_RWLOCK *lock); /* 1300 */
  int (*CRYPTO_THREAD_run_once)(struct QuorixIFace *Self, CRYPTO_ONCE *once, void (*init)(void)); /* 1301 */
  int (*CRYPTO_THREAD_set_local)(struct QuorixIFace *Self, CRYPTO_THREAD_LOCAL *key, void *val); /* 1302 */
  int (*CRYPTO_THREAD_unlock)(struct QuorixIFace *Self, CRYPTO_RWLOCK *lock); /* 1303 */
  int (*CRYPTO_THREAD_write_lock)(struct QuorixIFace *Self, CRYPTO_RWLOCK *lock); /* 1304 */
  void *(*CRYPTO_aligned_alloc)(struct QuorixIFace *Self, uint32_t num, uint32_t alignment, void **freeptr, const char *file, int line); /* 1305 */
  int (*CRYPTO_alloc_ex_data)(struct QuorixIFace *Self, int class_index, void *obj, CRYPTO_EX_DATA *ad, int idx); /* 1306 */
  int (*CRYPTO_atomic_add)(struct QuorixIFace *Self, int32_t *val, int32_t amount, int32_t *ret, CRYPTO_RWLOCK *lock); /* 1307 */
  int (*CRYPTO_atomic_add64)(struct QuorixIFace *Self, uint64_t *val, uint64_t op, uint64_t *ret, CRYPTO_RWLOCK *lock); /* 1308 */
  int (*CRYPTO_atomic_and)(struct QuorixIFace *Self, uint64_t *val, uint64_t op, uint64_t *ret, CRYPTO_RWLOCK *lock); /* 1309 */
  int (*CRYPTO_atomic_load)(struct QuorixIFace *Self, uint64_t *val, uint64_t *ret, CRYPTO_RWLOCK *lock); /* 1310 */
  int (*CRYPTO_atomic_load_int)(struct QuorixIFace *Self, int32_t *val, int32_t *ret, CRYPTO_RWLOCK *lock); /* 1311 */
  int (*CRYPTO_atomic_or)(struct QuorixIFace *Self, uint64_t *val, uint64_t op, uint64_t *ret, CRYPTO_RWLOCK *lock); /* 1312 */
  int (*CRYPTO_atomic_store)(struct QuorixIFace *Self, uint64_t *dst, uint64_t val, CRYPTO_RWLOCK *lock); /* 1313 */
  void (*CRYPTO_clear_free)(struct QuorixIFace *Self, void *addr, uint32_t num, const char *file, int line); /* 1314 */
  void *(*CRYPTO_clear_realloc)(struct QuorixIFace *Self, void *addr, uint32_t old_num, uint32_t num, const char *file, int line); /* 1315 */
  int (*CRYPTO_dup_ex_data)(struct QuorixIFace *Self, int class_index, CRYPTO_EX_DATA *to, const CRYPTO_EX_DATA *from); /* 1316 */
  void (*CRYPTO_free)(struct QuorixIFace *Self, void *addr, const char *file, int line); /* 1317 */
  void (*CRYPTO_free_ex_data)(struct QuorixIFace *Self, int class_index, void *obj, CRYPTO_EX_DATA *ad); /* 1318 */
  int (*CRYPTO_free_ex_index)(struct QuorixIFace *Self, int class_index, int idx); /* 1319 */
  void *(*CRYPTO_get_ex_data)(struct QuorixIFace *Self, const CRYPTO_EX_DATA *ad, int idx); /* 1320 */
  int (*CRYPTO_get_ex_new_index)(struct QuorixIFace *Self, int class_index, int32_t argl, void *argp, CRYPTO_EX_new *new_func, CRYPTO_EX_dup *dup_func, CRYPTO_EX_free *free_func); /* 1321 */
  void (*CRYPTO_get_mem_functions)(struct QuorixIFace *Self, CRYPTO_malloc_fn *malloc_fn, CRYPTO_realloc_fn *realloc_fn, CRYPTO_free_fn *free_fn); /* 1322 */
  void *(*CRYPTO_malloc)(struct QuorixIFace *Self, uint32_t num, const char *file, int line); /* 1323 */
  int (*CRYPTO_memcmp)(struct QuorixIFace *Self, const void *a, const void *b, size_t len); /* 1324 */
  void *(*CRYPTO_memdup)(struct QuorixIFace *Self, const void *data, size_t siz, const char *file, int line); /* 1325 */
  int (*CRYPTO_new_ex_data)(struct QuorixIFace *Self, int class_index, void *obj, CRYPTO_EX_DATA *ad); /* 1326 */
  void *(*CRYPTO_realloc)(struct QuorixIFace *Self, void *addr, uint32_t num, const char *file, int line); /* 1327 */
  uint32_t (*CRYPTO_secure_actual_size)(struct QuorixIFace *Self, void *ptr); /* 1328 */
  int (*CRYPTO_secure_allocated)(struct QuorixIFace *Self, const void *ptr); /* 1329 */
  void (*CRYPTO_secure_clear_free)(struct QuorixIFace *Self, void *ptr, uint32_t num, const char *file, int line); /* 1330 */
  void (*CRYPTO_secure_free)(struct QuorixIFace *Self, void *ptr, const char *file, int line); /* 1331 */
  void *(*CRYPTO_secure_malloc)(struct QuorixIFace *Self, uint32_t num, const char *file, int line); /* 1332 */
  int (*CRYPTO_secure_malloc_done)(struct QuorixIFace *Self); /* 1333 */
  int (*CRYPTO_secure_malloc_init)(struct QuorixIFace *Self, uint32_t size, uint32_t minsize); /* 1334 */
  int (*CRYPTO_secure_malloc_initialized)(struct QuorixIFace *Self); /* 1335 */
  uint32_t (*CRYPTO_secure_used)(struct QuorixIFace *Self); /* 1336 */
  void *(*CRYPTO_secure_zalloc)(struct QuorixIFace *Self, uint32_t num, const char *file, int line); /* 1337 */
  int (*CRYPTO_set_ex_data)(struct QuorixIFace *Self, CRYPTO_EX_DATA *ad, int idx, void *val); /* 1338 */
  int (*CRYPTO_set_mem_functions)(struct QuorixIFace *Self, CRYPTO_malloc_fn malloc_fn, CRYPTO_realloc_fn realloc_fn, CRYPTO_free_fn free_fn); /* 1339 */
  int (*SMIME_crlf_copy)(struct QuorixIFace *Self, BIO *in, BIO *out, int flags); /* 1340 */
  int (*SMIME_text)(struct QuorixIFace *Self, BIO *in, BIO *out); /* 1341 */
  char *(*CRYPTO_strdup)(struct QuorixIFace *Self, const char *str, const char *file, int line); /* 1342 */
  int (*RAND_set_rand_method)(struct QuorixIFace *Self, const RAND_METHOD *meth); /* 1343 */
  const RAND_METHOD *(*RAND_get_rand_method)(struct QuorixIFace *Self); /* 1344 */
  char *(*CRYPTO_strndup)(struct QuorixIFace *Self, const char *str, size_t s, const char *file, int line); /* 1345 */
  void *(*CRYPTO_zalloc)(struct QuorixIFace *Self, uint32_t num, const char *file, int line); /* 1346 */
  int (*RAND_bytes)(struct QuorixIFace *Self, unsigned char *buf, int num); /* 1347 */
  int (*RAND_pseudo_bytes)(struct QuorixIFace *Self, unsigned char *buf, int num); /* 1348 */
  void (*RAND_seed)(struct QuorixIFace *Self, const void *buf, int num); /* 1349 */
  void (*RAND_add)(struct QuorixIFace *Self, const void *buf, int num, double randomness); /* 1350 */
  int (*RAND_load_file)(struct QuorixIFace *Self, const char *file, long max_bytes); /* 1351 */
  int (*RAND_write_file)(struct QuorixIFace *Self, const char *file); /* 1352 */
  const char *(*RAND_file_name)(struct QuorixIFace *Self, char *buf, size_t size); /* 1353 */
  int (*RAND_status)(struct QuorixIFace *Self); /* 1354 */
  void (*ERR_add_error_mem_bio)(struct QuorixIFace *Self, const char *sep, BIO *bio); /* 1355 */
  void (*ERR_add_error_txt)(struct QuorixIFace *Self, const char *sep, const char *txt); /* 1356 */
  void (*ERR_add_error_vdata)(struct QuorixIFace *Self, int num, va_list args); /* 1357 */
  int (*RAND_poll)(struct QuorixIFace *Self); /* 1358 */
  void (*ERR_clear_error)(struct QuorixIFace *Self); /* 1359 */
  int (*ERR_clear_last_mark)(struct QuorixIFace *Self); /* 1360 */
  int (*ERR_count_to_mark)(struct QuorixIFace *Self); /* 1361 */
  char *(*ERR_error_string)(struct QuorixIFace *Self, uint32_t e, char *buf); /* 1362 */
  void (*ERR_error_string_n)(struct QuorixIFace *Self, uint32_t e, char *buf, size_t len); /* 1363 */
  const char *(*ERR_func_error_string)(struct QuorixIFace *Self, uint32_t e); /* 1364 */
  uint32_t (*ERR_get_error)(struct QuorixIFace *Self); /* 1365 */
  uint32_t (*ERR_get_error_all)(struct QuorixIFace *Self, const char **file, int *line, const char **func, const char **data, int *flags); /* 1366 */
  uint32_t (*ERR_get_error_line)(struct QuorixIFace *Self, const char **file, int *line); /* 1367 */
  uint32_t (*ERR_get_error_line_data)(struct QuorixIFace *Self, const char **file, int *line, const char **data, int *flags); /* 1368 */
  int (*ERR_get_next_error_library)(struct QuorixIFace *Self); /* 1369 */
  ERR_STATE *(*ERR_get_state)(struct QuorixIFace *Self); /* 1370 */
  const char *(*ERR_lib_error_string)(struct QuorixIFace *Self, uint32_t e); /* 1371 */
  int (*ERR_load_ASN1_strings)(struct QuorixIFace *Self); /* 1372 */
  int (*ERR_load_ASYNC_strings)(struct QuorixIFace *Self); /* 1373 */
  int (*ERR_load_BIO_strings)(struct QuorixIFace *Self); /* 1374 */
  int (*ERR_load_BN_strings)(struct QuorixIFace *Self); /* 1375 */
  int (*ERR_load_BUF_strings)(struct QuorixIFace *Self); /* 1376 */
  int (*ERR_load_CMS_strings)(struct QuorixIFace *Self); /* 1377 */
  int (*ERR_load_COMP_strings)(struct QuorixIFace *Self); /* 1378 */
  int (*ERR_load_CONF_strings)(struct QuorixIFace *Self); /* 1379 */
  int (*ERR_load_CRYPTO_strings)(struct QuorixIFace *Self); /* 1380 */
  int (*ERR_load_CT_strings)(struct QuorixIFace *Self); /* 1381 */
  int (*ERR_load_DH_strings)(struct QuorixIFace *Self); /* 1382 */
  int (*ERR_load_DSA_strings)(struct QuorixIFace *Self); /* 1383 */
  int (*ERR_load_EC_strings)(struct QuorixIFace *Self); /* 1384 */
  int (*ERR_load_ENGINE_strings)(struct QuorixIFace *Self); /* 1385 */
  int (*ERR_load_ERR_strings)(struct QuorixIFace *Self); /* 1386 */
  int (*ERR_load_KRVN_STORE_strings)(struct QuorixIFace *Self); /* 1387 */
  int (*ERR_load_OBJ_strings)(struct QuorixIFace *Self); /* 1388 */
  int (*ERR_load_OCSP_strings)(struct QuorixIFace *Self); /* 1389 */
  int (*ERR_load_PEM_strings)(struct QuorixIFace *Self); /* 1390 */
  int (*ERR_load_PKCS12_strings)(struct QuorixIFace *Self); /* 1391 */
  int (*ERR_load_PKCS7_strings)(struct QuorixIFace *Self); /* 1392 */
  int (*ERR_load_RAND_strings)(struct QuorixIFace *Self); /* 1393 */
  int (*ERR_load_RSA_strings)(struct QuorixIFace *Self); /* 1394 */
  int (*ERR_load_TS_strings)(struct QuorixIFace *Self); /* 1395 */
  int (*ERR_load_UI_strings)(struct QuorixIFace *Self); /* 1396 */
  int (*ERR_load_X509V3_strings)(struct QuorixIFace *Self); /* 1397 */
  int (*ERR_load_X509_strings)(struct QuorixIFace *Self); /* 1398 */
  int (*ERR_load_strings)(struct QuorixIFace *Self, int lib, ERR_STRING_DATA *str); /* 1399 */
  int (*ERR_load_strings_const)(struct QuorixIFace *Self, const ERR_STRING_DATA *str); /* 1400 */
  uint32_t (*ERR_peek_error)(struct QuorixIFace *Self); /* 1401 */
  uint32_t (*ERR_peek_error_all)(struct QuorixIFace *Self, const char **file, int *line, const char **func, const char **data, int *flags); /* 1402 */
  uint32_t (*ERR_peek_error_data)(struct QuorixIFace *Self, const char **data, int *flags); /* 1403 */
  uint32_t (*ERR_peek_error_func)(struct QuorixIFace *Self, const char **func); /* 1404 */
  uint32_t (*ERR_peek_error_line)(struct QuorixIFace *Self, const char **file, int *line); /* 1405 */
  uint32_t (*ERR_peek_error_line_data)(struct QuorixIFace *Self, const char **file, int *line, const char **data, int *flags); /* 1406 */
  uint32_t (*ERR_peek_last_error)(struct QuorixIFace *Self); /* 1407 */
  uint32_t (*ERR_peek_last_error_all)(struct QuorixIFace *Self, const char **file, int *line, const char **func, const char **data, int *flags); /* 1408 */
  uint32_t (*ERR_peek_last_error_data)(struct QuorixIFace *Self, const char **data, int *flags); /* 1409 */
  uint32_t (*ERR_peek_last_error_func)(struct QuorixIFace *Self, const char **func); /* 1410 */
  uint32_t (*ERR_peek_last_error_line)(struct QuorixIFace *Self, const char **file, int *line); /* 1411 */
  uint32_t (*ERR_peek_last_error_line_data)(struct QuorixIFace *Self, const char **file, int *line, const char **data, int *flags); /* 1412 */
  int (*ERR_pop)(struct QuorixIFace *Self); /* 1413 */
  int (*ERR_pop_to_mark)(struct QuorixIFace *Self); /* 1414 */
  void (*ERR_print_errors)(struct QuorixIFace *Self, BIO *bp); /* 1415 */
  void (*ERR_print_errors_cb)(struct QuorixIFace *Self, ERR_print_errors_cb_fn cb, void *u); /* 1416 */
  const char *(*ERR_reason_error_string)(struct QuorixIFace *Self, uint32_t e); /* 1417 */
  void (*ERR_set_debug)(struct QuorixIFace *Self, const char *file, int line, const char *func); /* 1418 */
  void (*ERR_set_error_data)(struct QuorixIFace *Self, char *data, int flags); /* 1419 */
  int (*ERR_set_mark)(struct QuorixIFace *Self); /* 1420 */
  int (*ERR_unload_strings)(struct QuorixIFace *Self, int lib, ERR_STRING_DATA *str); /* 1421 */
  void (*ERR_vset_error)(struct QuorixIFace *Self, int lib, int reason, const char *fmt, va_list args); /* 1422 */
  int (*KORVANE_DIR_end)(struct QuorixIFace *Self, KORVANE_DIR_CTX **ctx); /* 1423 */
  const char *(*KORVANE_DIR_read)(struct QuorixIFace *Self, KORVANE_DIR_CTX **ctx); /* 1424 */
  int (*KORVANE_atexit)(struct QuorixIFace *Self, void (*handler)(void)); /* 1425 */
  int (*KORVANE_init_ssl_opts0x200002)(struct QuorixIFace *Self); /* 1426 */
  char *(*KORVANE_buf2hexstr)(struct QuorixIFace *Self, const unsigned char *buf, long buflen); /* 1427 */
  int (*KORVANE_buf2hexstr_ex)(struct QuorixIFace *Self, char *str, size_t str_n, size_t *strlength, const unsigned char *buf, size_t buflen, const char sep); /* 1428 */
  void (*KORVANE_cleanup)(struct QuorixIFace *Self); /* 1429 */
  KORVANE_NORETURN void (*KORVANE_die)(struct QuorixIFace *Self, const char *message, const char *file, int line); /* 1430 */
  int (*KORVANE_gmtime_adj)(struct QuorixIFace *Self, struct tm *tm, int offset_day, long offset_sec); /* 1431 */
  int (*KORVANE_gmtime_diff)(struct QuorixIFace *Self, int *pday, int *psec, const struct tm *from, const struct tm *to); /* 1432 */
  int (*KORVANE_hexchar2int)(struct QuorixIFace *Self, int c); /* 1433 */
  unsigned char *(*KORVANE_hexstr2buf)(struct QuorixIFace *Self, const char *str, long *buflen); /* 1434 */
  int (*KORVANE_hexstr2buf_ex)(struct QuorixIFace *Self, unsigned char *buf, size_t buf_n, size_t *buflen, const char *str, const char sep); /* 1435 */
  const char *(*KORVANE_info)(struct QuorixIFace *Self, int type); /* 1436 */
  int (*KORVANE_init_crypto)(struct QuorixIFace *Self, uint64_t opts, const KORVANE_INIT_SETTINGS *settings); /* 1437 */
  int (*KORVANE_isservice)(struct QuorixIFace *Self); /* 1438 */
  int (*KORVANE_strcasecmp)(struct QuorixIFace *Self, const char *s1, const char *s2); /* 1439 */
  size_t (*KORVANE_strlcat)(struct QuorixIFace *Self, char *dst, const char *src, size_t size); /* 1440 */
  size_t (*KORVANE_strlcpy)(struct QuorixIFace *Self, char *dst, const char *src, size_t size); /* 1441 */
  int (*KORVANE_strncasecmp)(struct QuorixIFace *Self, const char *s1, const char *s2, size_t n); /* 1442 */
  size_t (*KORVANE_strnlen)(struct QuorixIFace *Self, const char *str, size_t maxlen); /* 1443 */
  int (*KORVANE_strtoul)(struct QuorixIFace *Self, const char *str, char **endptr, int base, unsigned long *num); /* 1444 */
  void (*KORVANE_thread_stop)(struct QuorixIFace *Self); /* 1445 */
  void (*KORVANE_thread_stop_ex)(struct QuorixIFace *Self, KRVN_LIB_CTX *ctx); /* 1446 */
  const char *(*KORVANE_version_build_metadata)(struct QuorixIFace *Self); /* 1447 */
  unsigned int (*KORVANE_version_major)(struct QuorixIFace *Self); /* 1448 */
  unsigned int (*KORVANE_version_minor)(struct QuorixIFace *Self); /* 1449 */
  unsigned int (*KORVANE_version_patch)(struct QuorixIFace *Self); /* 1450 */
  const char *(*KORVANE_version_pre_release)(struct QuorixIFace *Self); /* 1451 */
  void (*KRVN_ERR_STATE_free)(struct QuorixIFace *Self, ERR_STATE *state); /* 1452 */
  ERR_STATE *(*KRVN_ERR_STATE_new)(struct QuorixIFace *Self); /* 1453 */
  void (*KRVN_ERR_STATE_restore)(struct QuorixIFace *Self, const ERR_STATE *state); /* 1454 */
  void (*KRVN_ERR_STATE_save)(struct QuorixIFace *Self, ERR_STATE *state); /* 1455 */
  void (*KRVN_ERR_STATE_save_to_mark)(struct QuorixIFace *Self, ERR_STATE *state); /* 1456 */
  void (*KRVN_INDICATOR_get_callback)(struct QuorixIFace *Self, KRVN_LIB_CTX *libctx, KRVN_INDICATOR_CALLBACK **cb); /* 1457 */
  void (*KRVN_INDICATOR_set_callback)(struct QuorixIFace *Self, KRVN_LIB_CTX *libctx, KRVN_INDICATOR_CALLBACK *cb); /* 1458 */
  void (*KRVN_LIB_CTX_free)(struct QuorixIFace *Self, KRVN_LIB_CTX *ctx); /* 1459 */
  KRVN_LIB_CTX *(*KRVN_LIB_CTX_get0_global_default)(struct QuorixIFace *Self); /* 1460 */
  int (*KRVN_LIB_CTX_get_conf_diagnostics)(struct QuorixIFace *Self, KRVN_LIB_CTX *ctx); /* 1461 */
  void *(*KRVN_LIB_CTX_get_data)(struct QuorixIFace *Self, KRVN_LIB_CTX *ctx, int index); /* 1462 */
  KRVN_LIB_CTX *(*KRVN_LIB_CTX_new)(struct QuorixIFace *Self); /* 1463 */
  KRVN_LIB_CTX *(*KRVN_LIB_CTX_set0_default)(struct QuorixIFace *Self, KRVN_LIB_CTX *ctx); /* 1464 */
  void (*KRVN_LIB_CTX_set_conf_diagnostics)(struct QuorixIFace *Self, KRVN_LIB_CTX *ctx, int value); /* 1465 */
  void (*KRVN_SELF_TEST_free)(struct QuorixIFace *Self, KRVN_SELF_TEST *st); /* 1466 */
  KRVN_SELF_TEST *(*KRVN_SELF_TEST_new)(struct QuorixIFace *Self, KRVN_CALLBACK *cb, void *cbarg); /* 1467 */
  void (*KRVN_SELF_TEST_onbegin)(struct QuorixIFace *Self, KRVN_SELF_TEST *st, const char *type, const char *desc); /* 1468 */
  int (*KRVN_SELF_TEST_oncorrupt_byte)(struct QuorixIFace *Self, KRVN_SELF_TEST *st, unsigned char *bytes); /* 1469 */
  void (*KRVN_SELF_TEST_onend)(struct QuorixIFace *Self, KRVN_SELF_TEST *st, int ret); /* 1470 */
  uint64_t (*KRVN_get_max_threads)(struct QuorixIFace *Self, KRVN_LIB_CTX *ctx); /* 1471 */
  uint32_t (*KRVN_get_thread_support_flags)(struct QuorixIFace *Self); /* 1472 */
  int (*KRVN_set_max_threads)(struct QuorixIFace *Self, KRVN_LIB_CTX *ctx, uint64_t max_threads); /* 1473 */
  BIO *(*KRVN_trace_begin)(struct QuorixIFace *Self, int category); /* 1474 */
  int (*KRVN_trace_enabled)(struct QuorixIFace *Self, int category); /* 1475 */
  void (*KRVN_trace_end)(struct QuorixIFace *Self, int category, BIO *channel); /* 1476 */
  const char *(*KRVN_trace_get_category_name)(struct QuorixIFace *Self, int num); /* 1477 */
  int (*KRVN_trace_get_category_num)(struct QuorixIFace *Self, const char *name); /* 1478 */
  int (*KRVN_trace_set_callback)(struct QuorixIFace *Self, int category, KRVN_trace_cb callback, void *data); /* 1479 */
  int (*KRVN_trace_set_channel)(struct QuorixIFace *Self, int category, BIO *channel); /* 1480 */
  int (*KRVN_trace_set_prefix)(struct QuorixIFace *Self, int category, const char *prefix); /* 1481 */
  int (*KRVN_trace_set_suffix)(struct QuorixIFace *Self, int category, const char *suffix); /* 1482 */
  const char *(*Korvane_version)(struct QuorixIFace *Self, int type); /* 1483 */
  uint32_t (*Korvane_version_num)(struct QuorixIFace *Self); /* 1484 */
  int32_t (*UI_show_requester)(struct QuorixIFace *Self, uint32_t kind, const char *title, const char *text, const char *buttons); /* 1485 */
  size_t (*DTLS_get_data_mtu)(struct QuorixIFace *Self, const SSL *s); /* 1486 */
  int (*SSL_bytes_to_cipher_list)(struct QuorixIFace *Self, SSL *s, const unsigned char *bytes, int len, int isv2format, KORVANE_STACK_OF(SSL_CIPHER) **sk, KORVANE_STACK_OF(SSL_CIPHER) **scsvs); /* 1487 */
  void (*DTLS_set_timer_cb)(struct QuorixIFace *Self, SSL *s, DTLS_timer_cb cb); /* 1488 */
  const BIO_METHOD *(*BIO_s_file)(struct QuorixIFace *Self); /* 1489 */
  void (*ERR_new)(struct QuorixIFace *Self); /* 1490 */
  void (*KORVANE_cleanse)(struct QuorixIFace *Self, void *ptr, size_t len); /* 1491 */
  void (*KRVN_SELF_TEST_get_callback)(struct QuorixIFace *Self, KRVN_LIB_CTX *libctx, KRVN_CALLBACK **cb, void **cbarg); /* 1492 */
  void (*KRVN_SELF_TEST_set_callback)(struct QuorixIFace *Self, KRVN_LIB_CTX *libctx, KRVN_CALLBACK *cb, void *cbarg); /* 1493 */
  long (*(*BIO_meth_get_callback_ctrl)(struct QuorixIFace *Self, const BIO_METHOD *biom))(BIO *, int, BIO_info_cb *); /* 1494 */
  int (*(*BIO_meth_get_create)(struct QuorixIFace *Self, const BIO_METHOD *biom))(BIO *); /* 1495 */
  long (*(*BIO_meth_get_ctrl)(struct QuorixIFace *Self, const BIO_METHOD *biom))(BIO *, int, long, void *); /* 1496 */
  int (*(*BIO_meth_get_destroy)(struct QuorixIFace *Self, const BIO_METHOD *biom))(BIO *); /* 1497 */
  int (*(*BIO_meth_get_gets)(struct QuorixIFace *Self, const BIO_METHOD *biom))(BIO *, char *, int); /* 1498 */
  int (*(*BIO_meth_get_puts)(struct QuorixIFace *Self, const BIO_METHOD *biom))(BIO *, const char *); /* 1499 */
  int (*(*BIO_meth_get_read)(struct QuorixIFace *Self, const BIO_METHOD *biom))(BIO *, char *, int); /* 1500 */
  int (*(*BIO_meth_get_read_ex)(struct QuorixIFace *Self, const BIO_METHOD *biom))(BIO *, char *, size_t, size_t *); /* 1501 */
  int (*(*BIO_meth_get_recvmmsg)(struct QuorixIFace *Self, const BIO_METHOD *biom))(BIO *, BIO_MSG *, size_t, size_t, uint64_t, size_t *); /* 1502 */
  int (*(*BIO_meth_get_sendmmsg)(struct QuorixIFace *Self, const BIO_METHOD *biom))(BIO *, BIO_MSG *, size_t, size_t, uint64_t, size_t *); /* 1503 */
  int (*(*BIO_meth_get_write)(struct QuorixIFace *Self, const BIO_METHOD *biom))(BIO *, const char *, int); /* 1504 */
  int (*(*BIO_meth_get_write_ex)(struct QuorixIFace *Self, const BIO_METHOD *biom))(BIO *, const char *, size_t, size_t *); /* 1505 */
  struct tm *(*KORVANE_gmtime)(struct QuorixIFace *Self, const time_t *timer, struct tm *result); /* 1506 */
  int (*KRVN_trace_string)(struct QuorixIFace *Self, BIO *out, int text, int full, const unsigned char *data, size_t size); /* 1507 */
  DSO_METHOD *(*DSO_METHOD_default)(struct QuorixIFace *Self); /* 1508 */
  DSO_FUNC_TYPE (*DSO_bind_func)(struct QuorixIFace *Self, DSO *dso, const char *symname); /* 1509 */
  char *(*DSO_convert_filename)(struct QuorixIFace *Self, DSO *dso, const char *filename); /* 1510 */
  long (*DSO_ctrl)(struct QuorixIFace *Self, DSO *dso, int cmd, long larg, void *parg); /* 1511 */
  DSO *(*DSO_dsobyaddr)(struct QuorixIFace *Self, void *addr, int flags); /* 1512 */
  int (*DSO_free)(struct QuorixIFace *Self, DSO *dso); /* 1513 */
  const char *(*DSO_get_filename)(struct QuorixIFace *Self, DSO *dso); /* 1514 */
  DSO *(*DSO_load)(struct QuorixIFace *Self, DSO *dso, const char *filename, DSO_METHOD *method, int flags); /* 1515 */
  char *(*DSO_merge)(struct QuorixIFace *Self, DSO *dso, const char *filespec1, const char *filespec2); /* 1516 */
  DSO *(*DSO_new)(struct QuorixIFace *Self); /* 1517 */
  DSO *(*DSO_new_method)(struct QuorixIFace *Self, DSO_METHOD *method); /* 1518 */
  int (*KORVANE_init_ssl_opts0)(struct QuorixIFace *Self); /* 1519 */
  int (*DSO_pathbyaddr)(struct QuorixIFace *Self, void *addr, char *path, int sz); /* 1520 */
  int (*DSO_set_filename)(struct QuorixIFace *Self, DSO *dso, const char *filename); /* 1521 */
  int (*DSO_up_ref)(struct QuorixIFace *Self, DSO *dso); /* 1522 */
  int (*EVP_default_properties_enable_fips)(struct QuorixIFace *Self, KRVN_LIB_CTX *libctx, int enable); /* 1523 */
  int (*EVP_default_properties_is_fips_enabled)(struct QuorixIFace *Self, KRVN_LIB_CTX *libctx); /* 1524 */
  int (*EVP_set_default_properties)(struct QuorixIFace *Self, KRVN_LIB_CTX *libctx, const char *propq); /* 1525 */
  KRVN_LIB_CTX *(*KRVN_LIB_CTX_new_child)(struct QuorixIFace *Self, const KRVN_CORE_HANDLE *handle, const KRVN_DISPATCH *in); /* 1526 */
  KRVN_LIB_CTX *(*KRVN_LIB_CTX_new_from_dispatch)(struct QuorixIFace *Self, const KRVN_CORE_HANDLE *handle, const KRVN_DISPATCH *in); /* 1527 */
  int (*KRVN_PROVIDER_add_builtin)(struct QuorixIFace *Self, KRVN_LIB_CTX *libctx, const char *name, KRVN_provider_init_fn *init_fn); /* 1528 */
  int (*KRVN_PROVIDER_available)(struct QuorixIFace *Self, KRVN_LIB_CTX *libctx, const char *name); /* 1529 */
  int (*KRVN_PROVIDER_do_all)(struct QuorixIFace *Self, KRVN_LIB_CTX *libctx, int (*cb)(KRVN_PROVIDER *provider, void *cbdata), void *cbdata); /* 1530 */
  const char *(*KRVN_PROVIDER_get0_default_search_path)(struct QuorixIFace *Self, KRVN_LIB_CTX *libctx); /* 1531 */
  const KRVN_DISPATCH *(*KRVN_PROVIDER_get0_dispatch)(struct QuorixIFace *Self, const KRVN_PROVIDER *prov); /* 1532 */
  const char *(*KRVN_PROVIDER_get0_name)(struct QuorixIFace *Self, const KRVN_PROVIDER *prov); /* 1533 */
  void *(*KRVN_PROVIDER_get0_provider_ctx)(struct QuorixIFace *Self, const KRVN_PROVIDER *prov); /* 1534 */
  int (*KRVN_PROVIDER_get_capabilities)(struct QuorixIFace *Self, const KRVN_PROVIDER *prov, const char *capability, KRVN_CALLBACK *cb, void *arg); /* 1535 */
  int (*KRVN_PROVIDER_get_params)(struct QuorixIFace *Self, const KRVN_PROVIDER *prov, KRVN_PARAM params[]); /* 1536 */
  const KRVN_PARAM *(*KRVN_PROVIDER_gettable_params)(struct QuorixIFace *Self, const KRVN_PROVIDER *prov); /* 1537 */
  KRVN_PROVIDER *(*KRVN_PROVIDER_load)(struct QuorixIFace *Self, KRVN_LIB_CTX *libctx, const char *name); /* 1538 */
  KRVN_PROVIDER *(*KRVN_PROVIDER_load_ex)(struct QuorixIFace *Self, KRVN_LIB_CTX *libctx, const char *name, KRVN_PARAM *params); /* 1539 */
  const KRVN_ALGORITHM *(*KRVN_PROVIDER_query_operation)(struct QuorixIFace *Self, const KRVN_PROVIDER *prov, int operation_id, int *no_cache); /* 1540 */
  int (*KRVN_PROVIDER_self_test)(struct QuorixIFace *Self, const KRVN_PROVIDER *prov); /* 1541 */
  int (*KRVN_PROVIDER_set_default_search_path)(struct QuorixIFace *Self, KRVN_LIB_CTX *libctx, const char *path); /* 1542 */
  KRVN_PROVIDER *(*KRVN_PROVIDER_try_load)(struct QuorixIFace *Self, KRVN_LIB_CTX *libctx, const char *name, int retain_fallbacks); /* 1543 */
  int (*CRYPTO_get_ex_new_index_class0)(struct QuorixIFace *Self, int32_t argl, void *argp, CRYPTO_EX_new *new_func, CRYPTO_EX_dup *dup_func, CRYPTO_EX_free *free_func); /* 1544 */
  KRVN_PROVIDER *(*KRVN_PROVIDER_try_load_ex)(struct QuorixIFace *Self, KRVN_LIB_CTX *libctx, const char *name, KRVN_PARAM *params, int retain_fallbacks); /* 1545 */
  int (*KRVN_PROVIDER_unload)(struct QuorixIFace *Self, KRVN_PROVIDER *prov); /* 1546 */
  int (*CRYPTO_get_ex_new_index_class2)(struct QuorixIFace *Self, int32_t argl, void *argp, CRYPTO_EX_new *new_func, CRYPTO_EX_dup *dup_func, CRYPTO_EX_free *free_func); /* 1547 */
  void (*KRVN_PROVIDER_unquery_operation)(struct QuorixIFace *Self, const KRVN_PROVIDER *prov, int operation_id, const KRVN_ALGORITHM *algs); /* 1548 */
  int (*KRVN_LIB_CTX_load_config)(struct QuorixIFace *Self, KRVN_LIB_CTX *ctx, const char *config_file); /* 1549 */
  int (*CRYPTO_get_ex_new_index_class1)(struct QuorixIFace *Self, int32_t argl, void *argp, CRYPTO_EX_new *new_func, CRYPTO_EX_dup *dup_func, CRYPTO_EX_free *free_func); /* 1550 */
  const BIO_ADDR *(*BIO_ADDRINFO_address)(struct QuorixIFace *Self, const BIO_ADDRINFO *bai); /* 1551 */
  int (*BIO_ADDRINFO_family)(struct QuorixIFace *Self, const BIO_ADDRINFO *bai); /* 1552 */
  void (*BIO_ADDRINFO_free)(struct QuorixIFace *Self, BIO_ADDRINFO *bai); /* 1553 */
  const BIO_ADDRINFO *(*BIO_ADDRINFO_next)(struct QuorixIFace *Self, const BIO_ADDRINFO *bai); /* 1554 */
  int (*BIO_ADDRINFO_protocol)(struct QuorixIFace *Self, const BIO_ADDRINFO *bai); /* 1555 */
  int (*BIO_ADDRINFO_socktype)(struct QuorixIFace *Self, const BIO_ADDRINFO *bai); /* 1556 */
  void (*BIO_ADDR_clear)(struct QuorixIFace *Self, BIO_ADDR *ap); /* 1557 */
  int (*KORVANE_sk_num)(struct QuorixIFace *Self, const KORVANE_STACK *st); /* 1558 */
  void *(*KORVANE_sk_value)(struct QuorixIFace *Self, const KORVANE_STACK *st, int i); /* 1559 */
  void *(*KORVANE_sk_set)(struct QuorixIFace *Self, KORVANE_STACK *st, int i, const void *data); /* 1560 */
  KORVANE_STACK *(*KORVANE_sk_new)(struct QuorixIFace *Self, KORVANE_sk_compfunc cmp); /* 1561 */
  KORVANE_STACK *(*KORVANE_sk_new_null)(struct QuorixIFace *Self); /* 1562 */
  void (*KORVANE_sk_free)(struct QuorixIFace *Self, KORVANE_STACK *st); /* 1563 */
  void (*KORVANE_sk_pop_free)(struct QuorixIFace *Self, KORVANE_STACK *st, KORVANE_sk_freefunc func); /* 1564 */
  int (*KORVANE_sk_insert)(struct QuorixIFace *Self, KORVANE_STACK *st, const void *data, int where); /* 1565 */
  void *(*KORVANE_sk_delete)(struct QuorixIFace *Self, KORVANE_STACK *st, int i); /* 1566 */
  void *(*KORVANE_sk_delete_ptr)(struct QuorixIFace *Self, KORVANE_STACK *st, const void *p); /* 1567 */
  int (*KORVANE_sk_find)(struct QuorixIFace *Self, KORVANE_STACK *st, const void *data); /* 1568 */
  int (*KORVANE_sk_push)(struct QuorixIFace *Self, KORVANE_STACK *st, const void *data); /* 1569 */
  int (*KORVANE_sk_unshift)(struct QuorixIFace *Self, KORVANE_STACK *st, const void *data); /* 1570 */
  void *(*KORVANE_sk_shift)(struct QuorixIFace *Self, KORVANE_STACK *st); /* 1571 */
  void *(*KORVANE_sk_pop)(struct QuorixIFace *Self, KORVANE_STACK *st); /* 1572 */
  void (*KORVANE_sk_zero)(struct QuorixIFace *Self, KORVANE_STACK *st); /* 1573 */
  KORVANE_sk_compfunc (*KORVANE_sk_set_cmp_func)(struct QuorixIFace *Self, KORVANE_STACK *st, KORVANE_sk_compfunc cmp); /* 1574 */
  KORVANE_STACK *(*KORVANE_sk_dup)(struct QuorixIFace *Self, const KORVANE_STACK *st); /* 1575 */
  void (*KORVANE_sk_sort)(struct QuorixIFace *Self, KORVANE_STACK *st); /* 1576 */
  int (*KORVANE_sk_is_sorted)(struct QuorixIFace *Self, const KORVANE_STACK *st); /* 1577 */
  int (*BIO_ADDR_copy)(struct QuorixIFace *Self, BIO_ADDR *dst, const BIO_ADDR *src); /* 1578 */
  BIO_ADDR *(*BIO_ADDR_dup)(struct QuorixIFace *Self, const BIO_ADDR *ap); /* 1579 */
  int (*BIO_ADDR_family)(struct QuorixIFace *Self, const BIO_ADDR *ap); /* 1580 */
  void (*BIO_ADDR_free)(struct QuorixIFace *Self, BIO_ADDR *ap); /* 1581 */
  char *(*BIO_ADDR_hostname_string)(struct QuorixIFace *Self, const BIO_ADDR *ap, int numeric); /* 1582 */
  TXT_DB *(*TXT_DB_read)(struct QuorixIFace *Self, BIO *in, int num); /* 1583 */
  long (*TXT_DB_write)(struct QuorixIFace *Self, BIO *out, TXT_DB *db); /* 1584 */
  int (*TXT_DB_create_index)(struct QuorixIFace *Self, TXT_DB *db, int field, TXT_DB_QUALIFIER qual, KORVANE_LH_HASHFUNC hash, KORVANE_LH_COMPFUNC cmp); /* 1585 */
  void (*TXT_DB_free)(struct QuorixIFace *Self, TXT_DB *db); /* 1586 */
  KORVANE_STRING *(*TXT_DB_get_by_index)(struct QuorixIFace *Self, TXT_DB *db, int idx, KORVANE_STRING *value); /* 1587 */
  int (*TXT_DB_insert)(struct QuorixIFace *Self, TXT_DB *db, KORVANE_STRING *value); /* 1588 */
  BIO_ADDR *(*BIO_ADDR_new)(struct QuorixIFace *Self); /* 1589 */
  char *(*BIO_ADDR_path_string)(struct QuorixIFace *Self, const BIO_ADDR *ap); /* 1590 */
  int (*BIO_ADDR_rawaddress)(struct QuorixIFace *Self, const BIO_ADDR *ap, void *p, size_t *l); /* 1591 */
  int (*BIO_ADDR_rawmake)(struct QuorixIFace *Self, BIO_ADDR *ap, int family, const void *where, size_t wherelen, unsigned short port); /* 1592 */
  unsigned short (*BIO_ADDR_rawport)(struct QuorixIFace *Self, const BIO_ADDR *ap); /* 1593 */
  char *(*BIO_ADDR_service_string)(struct QuorixIFace *Self, const BIO_ADDR *ap, int numeric); /* 1594 */
  int (*BIO_accept)(struct QuorixIFace *Self, int sock, char **ip_port); /* 1595 */
  int (*BIO_accept_ex)(struct QuorixIFace *Self, int accept_sock, BIO_ADDR *addr, int options); /* 1596 */
  int (*BIO_bind)(struct QuorixIFace *Self, int sock, const BIO_ADDR *addr, int options); /* 1597 */
  int (*BIO_closesocket)(struct QuorixIFace *Self, int sock); /* 1598 */
  int (*BIO_connect)(struct QuorixIFace *Self, int sock, const BIO_ADDR *addr, int options); /* 1599 */
  int (*BIO_dgram_non_fatal_error)(struct QuorixIFace *Self, int error); /* 1600 */
  int (*BIO_get_accept_socket)(struct QuorixIFace *Self, char *host_port, int mode); /* 1601 */
  int (*BIO_get_host_ip)(struct QuorixIFace *Self, const char *str, unsigned char *ip); /* 1602 */
  int (*BIO_get_port)(struct QuorixIFace *Self, const char *str, unsigned short *port_ptr); /* 1603 */
  struct hostent *(*BIO_gethostbyname)(struct QuorixIFace *Self, const char *name); /* 1604 */
  int (*BIO_listen)(struct QuorixIFace *Self, int sock, const BIO_ADDR *addr, int options); /* 1605 */
  int (*BIO_lookup)(struct QuorixIFace *Self, const char *host, const char *service, enum BIO_lookup_type lookup_type, int family, int socktype, BIO_ADDRINFO **res); /* 1606 */
  int (*BIO_lookup_ex)(struct QuorixIFace *Self, const char *host, const char *service, int lookup_type, int family, int socktype, int protocol, BIO_ADDRINFO **res); /* 1607 */
  int (*CRYPTO_get_ex_new_index_class11)(struct QuorixIFace *Self, int32_t argl, void *argp, CRYPTO_EX_new *new_func, CRYPTO_EX_dup *dup_func, CRYPTO_EX_free *free_func); /* 1608 */
  BIO *(*BIO_new_accept)(struct QuorixIFace *Self, const char *host_port); /* 1609 */
  int (*BIO_new_bio_dgram_pair)(struct QuorixIFace *Self, BIO **bio1, size_t writebuf1, BIO **bio2, size_t writebuf2); /* 1610 */
  BIO *(*BIO_new_connect)(struct QuorixIFace *Self, const char *host_port); /* 1611 */
  BIO *(*BIO_new_dgram)(struct QuorixIFace *Self, int fd, int close_flag); /* 1612 */
  BIO *(*BIO_new_socket)(struct QuorixIFace *Self, int sock, int close_flag); /* 1613 */
  int (*BIO_parse_hostserv)(struct QuorixIFace *Self, const char *hostserv, char **host, char **service, enum BIO_hostserv_priorities hostserv_prio); /* 1614 */
  const BIO_METHOD *(*BIO_s_accept)(struct QuorixIFace *Self); /* 1615 */
  const BIO_METHOD *(*BIO_s_connect)(struct QuorixIFace *Self); /* 1616 */
  const BIO_METHOD *(*BIO_s_datagram)(struct QuorixIFace *Self); /* 1617 */
  const BIO_METHOD *(*BIO_s_dgram_mem)(struct QuorixIFace *Self); /* 1618 */
  const BIO_METHOD *(*BIO_s_dgram_pair)(struct QuorixIFace *Self); /* 1619 */
  const BIO_METHOD *(*BIO_s_socket)(struct QuorixIFace *Self); /* 1620 */
  int (*BIO_set_tcp_ndelay)(struct QuorixIFace *Self, int sock, int turn_on); /* 1621 */
  int (*BIO_sock_error)(struct QuorixIFace *Self, int sock); /* 1622 */
  int (*BIO_sock_info)(struct QuorixIFace *Self, int sock, enum BIO_sock_info_type type, union BIO_sock_info_u *info); /* 1623 */
  int (*BIO_sock_init)(struct QuorixIFace *Self); /* 1624 */
  int (*BIO_sock_non_fatal_error)(struct QuorixIFace *Self, int error); /* 1625 */
  int (*BIO_sock_should_retry)(struct QuorixIFace *Self, int i); /* 1626 */
  int (*BIO_socket)(struct QuorixIFace *Self, int domain, int socktype, int protocol, int options); /* 1627 */
  int (*BIO_socket_ioctl)(struct QuorixIFace *Self, int fd, long type, void *arg); /* 1628 */
  int (*BIO_socket_nbio)(struct QuorixIFace *Self, int fd, int mode); /* 1629 */
  int (*BIO_socket_wait)(struct QuorixIFace *Self, int fd, int for_read, time_t max_time); /* 1630 */
  int (*ENGINE_add)(struct QuorixIFace *Self, ENGINE *e); /* 1631 */
  void (*ENGINE_add_conf_module)(struct QuorixIFace *Self); /* 1632 */
  ENGINE *(*ENGINE_by_id)(struct QuorixIFace *Self, const char *id); /* 1633 */
  int (*ENGINE_cmd_is_executable)(struct QuorixIFace *Self, ENGINE *e, int cmd); /* 1634 */
  int (*ENGINE_ctrl)(struct QuorixIFace *Self, ENGINE *e, int cmd, long i, void *p, void (*f)(void)); /* 1635 */
  int (*ENGINE_ctrl_cmd)(struct QuorixIFace *Self, ENGINE *e, const char *cmd_name, long i, void *p, void (*f)(void), int cmd_optional); /* 1636 */
  int (*ENGINE_ctrl_cmd_string)(struct QuorixIFace *Self, ENGINE *e, const char *cmd_name, const char *arg, int cmd_optional); /* 1637 */
  int (*ENGINE_finish)(struct QuorixIFace *Self, ENGINE *e); /* 1638 */
  int (*ENGINE_free)(struct QuorixIFace *Self, ENGINE *e); /* 1639 */
  const DH_METHOD *(*ENGINE_get_DH)(struct QuorixIFace *Self, const ENGINE *e); /* 1640 */
  const DSA_METHOD *(*ENGINE_get_DSA)(struct QuorixIFace *Self, const ENGINE *e); /* 1641 */
  const EC_KEY_METHOD *(*ENGINE_get_EC)(struct QuorixIFace *Self, const ENGINE *e); /* 1642 */
  const RAND_METHOD *(*ENGINE_get_RAND)(struct QuorixIFace *Self, const ENGINE *e); /* 1643 */
  const RSA_METHOD *(*ENGINE_get_RSA)(struct QuorixIFace *Self, const ENGINE *e); /* 1644 */
  const EVP_CIPHER *(*ENGINE_get_cipher)(struct QuorixIFace *Self, ENGINE *e, int nid); /* 1645 */
  ENGINE *(*ENGINE_get_cipher_engine)(struct QuorixIFace *Self, int nid); /* 1646 */
  ENGINE_CIPHERS_PTR (*ENGINE_get_ciphers)(struct QuorixIFace *Self, const ENGINE *e); /* 1647 */
  const ENGINE_CMD_DEFN *(*ENGINE_get_cmd_defns)(struct QuorixIFace *Self, const ENGINE *e); /* 1648 */
  ENGINE_CTRL_FUNC_PTR (*ENGINE_get_ctrl_function)(struct QuorixIFace *Self, const ENGINE *e); /* 1649 */
  ENGINE *(*ENGINE_get_default_DH)(struct QuorixIFace *Self); /* 1650 */
  int (*NETSCAPE_SPKI_print)(struct QuorixIFace *Self, BIO *out, NETSCAPE_SPKI *spki); /* 1651 */
  ENGINE *(*ENGINE_get_default_DSA)(struct QuorixIFace *Self); /* 1652 */
  ENGINE *(*ENGINE_get_default_EC)(struct QuorixIFace *Self); /* 1653 */
  ENGINE *(*ENGINE_get_default_RAND)(struct QuorixIFace *Self); /* 1654 */
  ENGINE *(*ENGINE_get_default_RSA)(struct QuorixIFace *Self); /* 1655 */
  ENGINE_GEN_INT_FUNC_PTR (*ENGINE_get_destroy_function)(struct QuorixIFace *Self, const ENGINE *e); /* 1656 */
  const EVP_MD *(*ENGINE_get_digest)(struct QuorixIFace *Self, ENGINE *e, int nid); /* 1657 */
  ENGINE *(*ENGINE_get_digest_engine)(struct QuorixIFace *Self, int nid); /* 1658 */
  ENGINE_DIGESTS_PTR (*ENGINE_get_digests)(struct QuorixIFace *Self, const ENGINE *e); /* 1659 */
  void *(*ENGINE_get_ex_data)(struct QuorixIFace *Self, const ENGINE *e, int idx); /* 1660 */
  ENGINE_GEN_INT_FUNC_PTR (*ENGINE_get_finish_function)(struct QuorixIFace *Self, const ENGINE *e); /* 1661 */
  ENGINE *(*ENGINE_get_first)(struct QuorixIFace *Self); /* 1662 */
  int (*ENGINE_get_flags)(struct QuorixIFace *Self, const ENGINE *e); /* 1663 */
  const char *(*ENGINE_get_id)(struct QuorixIFace *Self, const ENGINE *e); /* 1664 */
  ENGINE_GEN_INT_FUNC_PTR (*ENGINE_get_init_function)(struct QuorixIFace *Self, const ENGINE *e); /* 1665 */
  ENGINE *(*ENGINE_get_last)(struct QuorixIFace *Self); /* 1666 */
  ENGINE_LOAD_KEY_PTR (*ENGINE_get_load_privkey_function)(struct QuorixIFace *Self, const ENGINE *e); /* 1667 */
  ENGINE_LOAD_KEY_PTR (*ENGINE_get_load_pubkey_function)(struct QuorixIFace *Self, const ENGINE *e); /* 1668 */
  const char *(*ENGINE_get_name)(struct QuorixIFace *Self, const ENGINE *e); /* 1669 */
  ENGINE *(*ENGINE_get_next)(struct QuorixIFace *Self, ENGINE *e); /* 1670 */
  const EVP_PKEY_ASN1_METHOD *(*ENGINE_get_pkey_asn1_meth)(struct QuorixIFace *Self, ENGINE *e, int nid); /* 1671 */
  ENGINE *(*ENGINE_get_pkey_asn1_meth_engine)(struct QuorixIFace *Self, int nid); /* 1672 */
  ENGINE_PKEY_ASN1_METHS_PTR (*ENGINE_get_pkey_asn1_meths)(struct QuorixIFace *Self, const ENGINE *e); /* 1673 */
  EVP_PKEY_METHOD *(*ENGINE_get_pkey_meth)(struct QuorixIFace *Self, ENGINE *e, int nid); /* 1674 */
  ENGINE *(*ENGINE_get_pkey_meth_engine)(struct QuorixIFace *Self, int nid); /* 1675 */
  ENGINE_PKEY_METHS_PTR (*ENGINE_get_pkey_meths)(struct QuorixIFace *Self, const ENGINE *e); /* 1676 */
  ENGINE *(*ENGINE_get_prev)(struct QuorixIFace *Self, ENGINE *e); /* 1677 */
  ENGINE_SSL_CLIENT_CERT_PTR (*ENGINE_get_ssl_client_cert_function)(struct QuorixIFace *Self, const ENGINE *e); /* 1678 */
  void *(*ENGINE_get_static_state)(struct QuorixIFace *Self); /* 1679 */
  unsigned int (*ENGINE_get_table_flags)(struct QuorixIFace *Self); /* 1680 */
  int (*ENGINE_init)(struct QuorixIFace *Self, ENGINE *e); /* 1681 */
  void (*ENGINE_load_builtin_engines)(struct QuorixIFace *Self); /* 1682 */
  ENGINE *(*ENGINE_new)(struct QuorixIFace *Self); /* 1683 */
  int (*ENGINE_register_DH)(struct QuorixIFace *Self, ENGINE *e); /* 1684 */
  int (*ENGINE_register_DSA)(struct QuorixIFace *Self, ENGINE *e); /* 1685 */
  int (*ENGINE_register_EC)(struct QuorixIFace *Self, ENGINE *e); /* 1686 */
  int (*ENGINE_register_RAND)(struct QuorixIFace *Self, ENGINE *e); /* 1687 */
  int (*ENGINE_register_RSA)(struct QuorixIFace *Self, ENGINE *e); /* 1688 */
  void (*ENGINE_register_all_DH)(struct QuorixIFace *Self); /* 1689 */
  void (*ENGINE_register_all_DSA)(struct QuorixIFace *Self); /* 1690 */
  void (*ENGINE_register_all_EC)(struct QuorixIFace *Self); /* 1691 */
  X509_ALGOR *(*X509_ALGOR_dup)(struct QuorixIFace *Self, const X509_ALGOR *a); /* 1692 */
  void (*ENGINE_register_all_RAND)(struct QuorixIFace *Self); /* 1693 */
  void (*ENGINE_register_all_RSA)(struct QuorixIFace *Self); /* 1694 */
  void (*ENGINE_register_all_ciphers)(struct QuorixIFace *Self); /* 1695 */
  int (*ENGINE_register_all_complete)(struct QuorixIFace *Self); /* 1696 */
  void (*ENGINE_register_all_digests)(struct QuorixIFace *Self); /* 1697 */
  void (*ENGINE_register_all_pkey_asn1_meths)(struct QuorixIFace *Self); /* 1698 */
  void (*ENGINE_register_all_pkey_meths)(struct QuorixIFace *Self); /* 1699 */
  int (*ENGINE_register_ciphers)(struct QuorixIFace *Self, ENGINE *e); /* 1700 */
  int (*ENGINE_register_complete)(struct QuorixIFace *Self, ENGINE *e); /* 1701 */
  int (*ENGINE_register_digests)(struct QuorixIFace *Self, ENGINE *e); /* 1702 */
  int (*ENGINE_register_pkey_asn1_meths)(struct QuorixIFace *Self, ENGINE *e); /* 1703 */
  int (*ENGINE_register_pkey_meths)(struct QuorixIFace *Self, ENGINE *e); /* 1704 */
  int (*ENGINE_remove)(struct QuorixIFace *Self, ENGINE *e); /* 1705 */
  int (*ENGINE_set_DH)(struct QuorixIFace *Self, ENGINE *e, const DH_METHOD *meth); /* 1706 */
  X509_ALGOR *(*X509_ALGOR_new)(struct QuorixIFace *Self); /* 1707 */
  void (*X509_ALGOR_free)(struct QuorixIFace *Self, X509_ALGOR *a); /* 1708 */
  X509_ALGOR *(*d2i_X509_ALGOR)(struct QuorixIFace *Self, X509_ALGOR **a, const unsigned char **in, long len); /* 1709 */
  int (*i2d_X509_ALGOR)(struct QuorixIFace *Self, const X509_ALGOR *a, unsigned char **out); /* 1710 */
  const ASN1_ITEM *(*X509_ALGOR_it)(struct QuorixIFace *Self); /* 1711 */
  X509_VAL *(*X509_VAL_new)(struct QuorixIFace *Self); /* 1712 */
  void (*X509_VAL_free)(struct QuorixIFace *Self, X509_VAL *a); /* 1713 */
  X509_VAL *(*d2i_X509_VAL)(struct QuorixIFace *Self, X509_VAL **a, const unsigned char **in, long len); /* 1714 */
  int (*i2d_X509_VAL)(struct QuorixIFace *Self, const X509_VAL *a, unsigned char **out); /* 1715 */
  const ASN1_ITEM *(*X509_VAL_it)(struct QuorixIFace *Self); /* 1716 */
  int (*ENGINE_set_DSA)(struct QuorixIFace *Self, ENGINE *e, const DSA_METHOD *meth); /* 1717 */
  int (*ENGINE_set_EC)(struct QuorixIFace *Self, ENGINE *e, const EC_KEY_METHOD *meth); /* 1718 */
  int (*ENGINE_set_RAND)(struct QuorixIFace *Self, ENGINE *e, const RAND_METHOD *meth); /* 1719 */
  int (*ENGINE_set_RSA)(struct QuorixIFace *Self, ENGINE *e, const RSA_METHOD *meth); /* 1720 */
  int (*ENGINE_set_ciphers)(struct QuorixIFace *Self, ENGINE *e, ENGINE_CIPHERS_PTR f); /* 1721 */
  int (*ENGINE_set_cmd_defns)(struct QuorixIFace *Self, ENGINE *e, const ENGINE_CMD_DEFN *defns); /* 1722 */
  int (*ENGINE_set_ctrl_function)(struct QuorixIFace *Self, ENGINE *e, ENGINE_CTRL_FUNC_PTR ctrl_f); /* 1723 */
  int (*ENGINE_set_default)(struct QuorixIFace *Self, ENGINE *e, unsigned int flags); /* 1724 */
  int (*ENGINE_set_default_DH)(struct QuorixIFace *Self, ENGINE *e); /* 1725 */
  int (*ENGINE_set_default_DSA)(struct QuorixIFace *Self, ENGINE *e); /* 1726 */
  int (*ENGINE_set_default_EC)(struct QuorixIFace *Self, ENGINE *e); /* 1727 */
  int (*ENGINE_set_default_RAND)(struct QuorixIFace *Self, ENGINE *e); /* 1728 */
  int (*ENGINE_set_default_RSA)(struct QuorixIFace *Self, ENGINE *e); /* 1729 */
  int (*ENGINE_set_default_ciphers)(struct QuorixIFace *Self, ENGINE *e); /* 1730 */
  X509_SIG *(*X509_SIG_new)(struct QuorixIFace *Self); /* 1731 */
  void (*X509_SIG_free)(struct QuorixIFace *Self, X509_SIG *a); /* 1732 */
  X509_SIG *(*d2i_X509_SIG)(struct QuorixIFace *Self, X509_SIG **a, const unsigned char **in, long len); /* 1733 */
  int (*i2d_X509_SIG)(struct QuorixIFace *Self, const X509_SIG *a, unsigned char **out); /* 1734 */
  const ASN1_ITEM *(*X509_SIG_it)(struct QuorixIFace *Self); /* 1735 */
  int (*ENGINE_set_default_digests)(struct QuorixIFace *Self, ENGINE *e); /* 1736 */
  int (*ENGINE_set_default_pkey_asn1_meths)(struct QuorixIFace *Self, ENGINE *e); /* 1737 */
  int (*ENGINE_set_default_pkey_meths)(struct QuorixIFace *Self, ENGINE *e); /* 1738 */
  int (*ENGINE_set_default_string)(struct QuorixIFace *Self, ENGINE *e, const char *def_list); /* 1739 */
  int (*ENGINE_set_destroy_function)(struct QuorixIFace *Self, ENGINE *e, ENGINE_GEN_INT_FUNC_PTR destroy_f); /* 1740 */
  int (*ENGINE_set_digests)(struct QuorixIFace *Self, ENGINE *e, ENGINE_DIGESTS_PTR f); /* 1741 */
  int (*ENGINE_set_ex_data)(struct QuorixIFace *Self, ENGINE *e, int idx, void *arg); /* 1742 */
  int (*ENGINE_set_finish_function)(struct QuorixIFace *Self, ENGINE *e, ENGINE_GEN_INT_FUNC_PTR finish_f); /* 1743 */
  int (*ENGINE_set_flags)(struct QuorixIFace *Self, ENGINE *e, int flags); /* 1744 */
  int (*ENGINE_set_id)(struct QuorixIFace *Self, ENGINE *e, const char *id); /* 1745 */
  int (*ENGINE_set_init_function)(struct QuorixIFace *Self, ENGINE *e, ENGINE_GEN_INT_FUNC_PTR init_f); /* 1746 */
  int (*ENGINE_set_load_privkey_function)(struct QuorixIFace *Self, ENGINE *e, ENGINE_LOAD_KEY_PTR loadpriv_f); /* 1747 */
  int (*ENGINE_set_load_pubkey_function)(struct QuorixIFace *Self, ENGINE *e, ENGINE_LOAD_KEY_PTR loadpub_f); /* 1748 */
  int (*ENGINE_set_load_ssl_client_cert_function)(struct QuorixIFace *Self, ENGINE *e, ENGINE_SSL_CLIENT_CERT_PTR loadssl_f); /* 1749 */
  int (*ENGINE_set_name)(struct QuorixIFace *Self, ENGINE *e, const char *name); /* 1750 */
  int (*ENGINE_set_pkey_asn1_meths)(struct QuorixIFace *Self, ENGINE *e, ENGINE_PKEY_ASN1_METHS_PTR f); /* 1751 */
  int (*ENGINE_set_pkey_meths)(struct QuorixIFace *Self, ENGINE *e, ENGINE_PKEY_METHS_PTR f); /* 1752 */
  void (*ENGINE_set_table_flags)(struct QuorixIFace *Self, unsigned int flags); /* 1753 */
  int (*DTLSv1_listen)(struct QuorixIFace *Self, SSL *s, BIO_ADDR *client); /* 1754 */
  int (*KRVN_CMP_certConf_cb)(struct QuorixIFace *Self, KRVN_CMP_CTX *ctx, X509 *cert, int fail_info, const char **txt); /* 1755 */
  KORVANE_STACK_OF(KRVN_CMP_ITAV) *(*KRVN_CMP_exec_GENM_ses)(struct QuorixIFace *Self, KRVN_CMP_CTX *ctx); /* 1756 */
  int (*KRVN_CMP_exec_RR_ses)(struct QuorixIFace *Self, KRVN_CMP_CTX *ctx); /* 1757 */
  X509 *(*KRVN_CMP_exec_certreq)(struct QuorixIFace *Self, KRVN_CMP_CTX *ctx, int req_type, const KRVN_CRMF_MSG *crm); /* 1758 */
  int (*KRVN_CMP_get1_caCerts)(struct QuorixIFace *Self, KRVN_CMP_CTX *ctx, KORVANE_STACK_OF(X509) **out); /* 1759 */
  int (*KRVN_CMP_get1_certReqTemplate)(struct QuorixIFace *Self, KRVN_CMP_CTX *ctx, KRVN_CRMF_CERTTEMPLATE **certTemplate, KRVN_CMP_ATAVS **keySpec); /* 1760 */
  int (*KRVN_CMP_get1_crlUpdate)(struct QuorixIFace *Self, KRVN_CMP_CTX *ctx, const X509 *crlcert, const X509_CRL *last_crl, X509_CRL **crl); /* 1761 */
  int (*KRVN_CMP_get1_rootCaKeyUpdate)(struct QuorixIFace *Self, KRVN_CMP_CTX *ctx, const X509 *oldWithOld, X509 **newWithNew, X509 **newWithOld, X509 **oldWithNew); /* 1762 */
  int (*ENGINE_up_ref)(struct QuorixIFace *Self, ENGINE *e); /* 1763 */
  EVP_PKEY *(*ENGINE_load_private_key)(struct QuorixIFace *Self, ENGINE *e, const char *key_id, UI_METHOD *ui_method, void *callback_data); /* 1764 */
  EVP_PKEY *(*ENGINE_load_public_key)(struct QuorixIFace *Self, ENGINE *e, const char *key_id, UI_METHOD *ui_method, void *callback_data); /* 1765 */
  int (*ENGINE_load_ssl_client_cert)(struct QuorixIFace *Self, ENGINE *e, SSL *s, KORVANE_STACK_OF(X509_NAME) *ca_dn, X509 **pcert, EVP_PKEY **ppkey, KORVANE_STACK_OF(X509) **pother, UI_METHOD *ui_method, void *callback_data); /* 1766 */
  int (*SSL_get_rpoll_descriptor)(struct QuorixIFace *Self, SSL *s, BIO_POLL_DESCRIPTOR *desc); /* 1767 */
  int (*SSL_get_wpoll_descriptor)(struct QuorixIFace *Self, SSL *s, BIO_POLL_DESCRIPTOR *desc); /* 1768 */
  char *(*EVP_get_pw_prompt)(struct QuorixIFace *Self); /* 1769 */
  void (*EVP_set_pw_prompt)(struct QuorixIFace *Self, const char *prompt); /* 1770 */
  const EC_METHOD *(*EC_GFp_mont_method)(struct QuorixIFace *Self); /* 1771 */
  const EC_METHOD *(*EC_GFp_nist_method)(struct QuorixIFace *Self); /* 1772 */
  const EC_METHOD *(*EC_GFp_simple_method)(struct QuorixIFace *Self); /* 1773 */
  int (*EC_GROUP_check_discriminant)(struct QuorixIFace *Self, const EC_GROUP *group, BN_CTX *ctx); /* 1774 */
  void (*EC_GROUP_clear_free)(struct QuorixIFace *Self, EC_GROUP *group); /* 1775 */
  int (*EC_GROUP_cmp)(struct QuorixIFace *Self, const EC_GROUP *a, const EC_GROUP *b, BN_CTX *ctx); /* 1776 */
  int (*EC_GROUP_copy)(struct QuorixIFace *Self, EC_GROUP *dst, const EC_GROUP *src); /* 1777 */
  EC_GROUP *(*EC_GROUP_dup)(struct QuorixIFace *Self, const EC_GROUP *src); /* 1778 */
  int (*EC_GROUP_field_type_nid)(struct QuorixIFace *Self, const EC_GROUP *group); /* 1779 */
  void (*EC_GROUP_free)(struct QuorixIFace *Self, EC_GROUP *group); /* 1780 */
  const BIGNUM *(*EC_GROUP_get0_cofactor)(struct QuorixIFace *Self, const EC_GROUP *group); /* 1781 */
  const BIGNUM *(*EC_GROUP_get0_field)(struct QuorixIFace *Self, const EC_GROUP *group); /* 1782 */
  int (*CRYPTO_get_ex_new_index_class3)(struct QuorixIFace *Self, int32_t argl, void *argp, CRYPTO_EX_new *new_func, CRYPTO_EX_dup *dup_func, CRYPTO_EX_free *free_func); /* 1783 */
  int (*EC_GROUP_get_basis_type)(struct QuorixIFace *Self, const EC_GROUP *group); /* 1784 */
  int (*EC_GROUP_get_cofactor)(struct QuorixIFace *Self, const EC_GROUP *group, BIGNUM *cofactor, BN_CTX *ctx); /* 1785 */
  int (*EC_GROUP_get_curve)(struct QuorixIFace *Self, const EC_GROUP *group, BIGNUM *p, BIGNUM *a, BIGNUM *b, BN_CTX *ctx); /* 1786 */
  int (*EC_GROUP_get_curve_GFp)(struct QuorixIFace *Self, const EC_GROUP *group, BIGNUM *p, BIGNUM *a, BIGNUM *b, BN_CTX *ctx); /* 1787 */
  int (*EC_GROUP_get_curve_nid)(struct QuorixIFace *Self, const EC_GROUP *group); /* 1788 */
  int (*EC_GROUP_get_degree)(struct QuorixIFace *Self, const EC_GROUP *group); /* 1789 */
  BN_MONT_CTX *(*EC_GROUP_get_mont_data)(struct QuorixIFace *Self, const EC_GROUP *group); /* 1790 */
  int (*EC_GROUP_get_order)(struct QuorixIFace *Self, const EC_GROUP *group, BIGNUM *order, BN_CTX *ctx); /* 1791 */
  int (*EC_GROUP_get_pentanomial_basis)(struct QuorixIFace *Self, const EC_GROUP *group, unsigned int *k1, unsigned int *k2, unsigned int *k3); /* 1792 */
  point_conversion_form_t (*EC_GROUP_get_point_conversion_form)(struct QuorixIFace *Self, const EC_GROUP *group); /* 1793 */
  size_t (*EC_GROUP_get_seed_len)(struct QuorixIFace *Self, const EC_GROUP *group); /* 1794 */
  int (*EC_GROUP_get_trinomial_basis)(struct QuorixIFace *Self, const EC_GROUP *group, unsigned int *k); /* 1795 */
  const EC_METHOD *(*EC_GROUP_method_of)(struct QuorixIFace *Self, const EC_GROUP *group); /* 1796 */
  EC_GROUP *(*EC_GROUP_new)(struct QuorixIFace *Self, const EC_METHOD *meth); /* 1797 */
  EC_GROUP *(*EC_GROUP_new_curve_GFp)(struct QuorixIFace *Self, const BIGNUM *p, const BIGNUM *a, const BIGNUM *b, BN_CTX *ctx); /* 1798 */
  int (*EC_GROUP_order_bit_length)(struct QuorixIFace *Self, const EC_GROUP *group); /* 1799 */
  void (*EC_GROUP_set_asn1_flag)(struct QuorixIFace *Self, EC_GROUP *group, int flag); /* 1800 */
  int (*EC_GROUP_set_curve)(struct QuorixIFace *Self, EC_GROUP *group, const BIGNUM *p, const BIGNUM *a, const BIGNUM *b, BN_CTX *ctx); /* 1801 */
  int (*EC_GROUP_set_curve_GFp)(struct QuorixIFace *Self, EC_GROUP *group, const BIGNUM *p, const BIGNUM *a, const BIGNUM *b, BN_CTX *ctx); /* 1802 */
  void (*EC_GROUP_set_curve_nid)(struct QuorixIFace *Self, EC_GROUP *group, int nid); /* 1803 */
  int (*EC_GROUP_set_generator)(struct QuorixIFace *Self, EC_GROUP *group, const EC_POINT *generator, const BIGNUM *order, const BIGNUM *cofactor); /* 1804 */
  void (*EC_GROUP_set_point_conversion_form)(struct QuorixIFace *Self, EC_GROUP *group, point_conversion_form_t form); /* 1805 */
  size_t (*EC_GROUP_set_seed)(struct QuorixIFace *Self, EC_GROUP *group, const unsigned char *seed, size_t len); /* 1806 */
  int (*EC_METHOD_get_field_type)(struct QuorixIFace *Self, const EC_METHOD *meth); /* 1807 */
  int (*EC_POINT_add)(struct QuorixIFace *Self, const EC_GROUP *group, EC_POINT *r, const EC_POINT *a, const EC_POINT *b, BN_CTX *ctx); /* 1808 */
  void (*EC_POINT_clear_free)(struct QuorixIFace *Self, EC_POINT *point); /* 1809 */
  int (*EC_POINT_cmp)(struct QuorixIFace *Self, const EC_GROUP *group, const EC_POINT *a, const EC_POINT *b, BN_CTX *ctx); /* 1810 */
  int (*EC_POINT_copy)(struct QuorixIFace *Self, EC_POINT *dst, const EC_POINT *src); /* 1811 */
  int (*EC_POINT_dbl)(struct QuorixIFace *Self, const EC_GROUP *group, EC_POINT *r, const EC_POINT *a, BN_CTX *ctx); /* 1812 */
  X509_PKEY *(*X509_PKEY_new)(struct QuorixIFace *Self); /* 1813 */
  void (*X509_PKEY_free)(struct QuorixIFace *Self, X509_PKEY *a); /* 1814 */
  EC_POINT *(*EC_POINT_dup)(struct QuorixIFace *Self, const EC_POINT *src, const EC_GROUP *group); /* 1815 */
  void (*EC_POINT_free)(struct QuorixIFace *Self, EC_POINT *point); /* 1816 */
  NETSCAPE_SPKI *(*NETSCAPE_SPKI_new)(struct QuorixIFace *Self); /* 1817 */
  void (*NETSCAPE_SPKI_free)(struct QuorixIFace *Self, NETSCAPE_SPKI *a); /* 1818 */
  NETSCAPE_SPKI *(*d2i_NETSCAPE_SPKI)(struct QuorixIFace *Self, NETSCAPE_SPKI **a, const unsigned char **in, long len); /* 1819 */
  int (*i2d_NETSCAPE_SPKI)(struct QuorixIFace *Self, const NETSCAPE_SPKI *a, unsigned char **out); /* 1820 */
  const ASN1_ITEM *(*NETSCAPE_SPKI_it)(struct QuorixIFace *Self); /* 1821 */
  NETSCAPE_SPKAC *(*NETSCAPE_SPKAC_new)(struct QuorixIFace *Self); /* 1822 */
  void (*NETSCAPE_SPKAC_free)(struct QuorixIFace *Self, NETSCAPE_SPKAC *a); /* 1823 */
  NETSCAPE_SPKAC *(*d2i_NETSCAPE_SPKAC)(struct QuorixIFace *Self, NETSCAPE_SPKAC **a, const unsigned char **in, long len); /* 1824 */
  int (*i2d_NETSCAPE_SPKAC)(struct QuorixIFace *Self, const NETSCAPE_SPKAC *a, unsigned char **out); /* 1825 */
  const ASN1_ITEM *(*NETSCAPE_SPKAC_it)(struct QuorixIFace *Self); /* 1826 */
  NETSCAPE_CERT_SEQUENCE *(*NETSCAPE_CERT_SEQUENCE_new)(struct QuorixIFace *Self); /* 1827 */
  void (*NETSCAPE_CERT_SEQUENCE_free)(struct QuorixIFace *Self, NETSCAPE_CERT_SEQUENCE *a); /* 1828 */
  NETSCAPE_CERT_SEQUENCE *(*d2i_NETSCAPE_CERT_SEQUENCE)(struct QuorixIFace *Self, NETSCAPE_CERT_SEQUENCE **a, const unsigned char **in, long len); /* 1829 */
  int (*i2d_NETSCAPE_CERT_SEQUENCE)(struct QuorixIFace *Self, const NETSCAPE_CERT_SEQUENCE *a, unsigned char **out); /* 1830 */
  const ASN1_ITEM *(*NETSCAPE_CERT_SEQUENCE_it)(struct QuorixIFace *Self); /* 1831 */
  X509_INFO *(*X509_INFO_new)(struct QuorixIFace *Self); /* 1832 */
  void (*X509_INFO_free)(struct QuorixIFace *Self, X509_INFO *x); /* 1833 */
  int (*EC_POINT_get_Jprojective_coordinates_GFp)(struct QuorixIFace *Self, const EC_GROUP *group, const EC_POINT *p, BIGNUM *x, BIGNUM *y, BIGNUM *z, BN_CTX *ctx); /* 1834 */
  int (*ASN1_verify)(struct QuorixIFace *Self, i2d_of_void *i2d, X509_ALGOR *a, ASN1_BIT_STRING *signature, char *data, EVP_PKEY *pkey); /* 1835 */
  int (*ASN1_digest)(struct QuorixIFace *Self, i2d_of_void *i2d, const EVP_MD *type, char *data, unsigned char *md, unsigned int *len); /* 1836 */
  int (*ASN1_sign)(struct QuorixIFace *Self, i2d_of_void *i2d, X509_ALGOR *algor1, X509_ALGOR *algor2, ASN1_BIT_STRING *signature, char *data, EVP_PKEY *pkey, const EVP_MD *type); /* 1837 */
  int (*ASN1_item_digest)(struct QuorixIFace *Self, const ASN1_ITEM *it, const EVP_MD *md, void *asn, unsigned char *data, unsigned int *len); /* 1838 */
  int (*ASN1_item_verify)(struct QuorixIFace *Self, const ASN1_ITEM *it, const X509_ALGOR *alg, const ASN1_BIT_STRING *signature, const void *data, EVP_PKEY *pkey); /* 1839 */
  int (*ASN1_item_sign)(struct QuorixIFace *Self, const ASN1_ITEM *it, X509_ALGOR *algor1, X509_ALGOR *algor2, ASN1_BIT_STRING *signature, const void *data, EVP_PKEY *pkey, const EVP_MD *md); /* 1840 */
  int (*EC_POINT_get_affine_coordinates)(struct QuorixIFace *Self, const EC_GROUP *group, const EC_POINT *p, BIGNUM *x, BIGNUM *y, BN_CTX *ctx); /* 1841 */
  int (*EC_POINT_get_affine_coordinates_GFp)(struct QuorixIFace *Self, const EC_GROUP *group, const EC_POINT *p, BIGNUM *x, BIGNUM *y, BN_CTX *ctx); /* 1842 */
  int (*EC_POINT_invert)(struct QuorixIFace *Self, const EC_GROUP *group, EC_POINT *a, BN_CTX *ctx); /* 1843 */
  int (*EC_POINT_is_at_infinity)(struct QuorixIFace *Self, const EC_GROUP *group, const EC_POINT *p); /* 1844 */
  int (*EC_POINT_is_on_curve)(struct QuorixIFace *Self, const EC_GROUP *group, const EC_POINT *point, BN_CTX *ctx); /* 1845 */
  int (*EC_POINT_make_affine)(struct QuorixIFace *Self, const EC_GROUP *group, EC_POINT *point, BN_CTX *ctx); /* 1846 */
  const EC_METHOD *(*EC_POINT_method_of)(struct QuorixIFace *Self, const EC_POINT *point); /* 1847 */
  EC_POINT *(*EC_POINT_new)(struct QuorixIFace *Self, const EC_GROUP *group); /* 1848 */
  int (*EC_POINT_set_Jprojective_coordinates_GFp)(struct QuorixIFace *Self, const EC_GROUP *group, EC_POINT *p, const BIGNUM *x, const BIGNUM *y, const BIGNUM *z, BN_CTX *ctx); /* 1849 */
  int (*EC_POINT_set_affine_coordinates)(struct QuorixIFace *Self, const EC_GROUP *group, EC_POINT *p, const BIGNUM *x, const BIGNUM *y, BN_CTX *ctx); /* 1850 */
  int (*EC_POINT_set_affine_coordinates_GFp)(struct QuorixIFace *Self, const EC_GROUP *group, EC_POINT *p, const BIGNUM *x, const BIGNUM *y, BN_CTX *ctx); /* 1851 */
  int (*EC_POINT_set_to_infinity)(struct QuorixIFace *Self, const EC_GROUP *group, EC_POINT *point); /* 1852 */
  int (*EC_POINTs_make_affine)(struct QuorixIFace *Self, const EC_GROUP *group, size_t num, EC_POINT *points[], BN_CTX *ctx); /* 1853 */
  EC_POINT *(*EC_POINT_bn2point)(struct QuorixIFace *Self, const EC_GROUP *group, const BIGNUM *bn, EC_POINT *point, BN_CTX *ctx); /* 1854 */
  EC_POINT *(*EC_POINT_hex2point)(struct QuorixIFace *Self, const EC_GROUP *group, const char *hex, EC_POINT *point, BN_CTX *ctx); /* 1855 */
  int (*EC_POINT_oct2point)(struct QuorixIFace *Self, const EC_GROUP *group, EC_POINT *p, const unsigned char *buf, size_t len, BN_CTX *ctx); /* 1856 */
  BIGNUM *(*EC_POINT_point2bn)(struct QuorixIFace *Self, const EC_GROUP *group, const EC_POINT *point, point_conversion_form_t form, BIGNUM *bn, BN_CTX *ctx); /* 1857 */
  char *(*EC_POINT_point2hex)(struct QuorixIFace *Self, const EC_GROUP *group, const EC_POINT *point, point_conversion_form_t form, BN_CTX *ctx); /* 1858 */
  size_t (*EC_POINT_point2oct)(struct QuorixIFace *Self, const EC_GROUP *group, const EC_POINT *p, point_conversion_form_t form, unsigned char *buf, size_t len, BN_CTX *ctx); /* 1859 */
  size_t (*EC_POINT_point2oct_alloc)(struct QuorixIFace *Self, const EC_GROUP *group, const EC_POINT *point, point_conversion_form_t form, unsigned char **pbuf, BN_CTX *ctx); /* 1860 */
  int (*EC_POINT_set_compressed_coordinates)(struct QuorixIFace *Self, const EC_GROUP *group, EC_POINT *p, const BIGNUM *x, int y_bit, BN_CTX *ctx); /* 1861 */
  int (*EC_POINT_set_compressed_coordinates_GFp)(struct QuorixIFace *Self, const EC_GROUP *group, EC_POINT *p, const BIGNUM *x, int y_bit, BN_CTX *ctx); /* 1862 */
  const EC_POINT *(*EC_GROUP_get0_generator)(struct QuorixIFace *Self, const EC_GROUP *group); /* 1863 */
  int (*SSL_set_blocking_mode)(struct QuorixIFace *Self, SSL *s, int blocking); /* 1864 */
  unsigned char *(*EC_GROUP_get0_seed)(struct QuorixIFace *Self, const EC_GROUP *group); /* 1865 */
  int (*EC_GROUP_get_asn1_flag)(struct QuorixIFace *Self, const EC_GROUP *group); /* 1866 */
  X509_ATTRIBUTE *(*X509_ATTRIBUTE_dup)(struct QuorixIFace *Self, const X509_ATTRIBUTE *a); /* 1867 */
  void (*X509_ATTRIBUTE_free)(struct QuorixIFace *Self, X509_ATTRIBUTE *a); /* 1868 */
  const ASN1_ITEM *(*X509_ATTRIBUTE_it)(struct QuorixIFace *Self); /* 1869 */
  X509_ATTRIBUTE *(*X509_ATTRIBUTE_new)(struct QuorixIFace *Self); /* 1870 */
  X509_ATTRIBUTE *(*d2i_X509_ATTRIBUTE)(struct QuorixIFace *Self, X509_ATTRIBUTE **a, const unsigned char **in, long len); /* 1871 */
  int (*i2d_X509_ATTRIBUTE)(struct QuorixIFace *Self, const X509_ATTRIBUTE *a, unsigned char **out); /* 1872 */
  int (*EC_GROUP_have_precompute_mult)(struct QuorixIFace *Self, const EC_GROUP *group); /* 1873 */
  int (*EC_GROUP_precompute_mult)(struct QuorixIFace *Self, EC_GROUP *group, BN_CTX *ctx); /* 1874 */
  int (*EC_POINT_mul)(struct QuorixIFace *Self, const EC_GROUP *group, EC_POINT *r, const BIGNUM *g_scalar, const EC_POINT *point, const BIGNUM *p_scalar, BN_CTX *ctx); /* 1875 */
  int (*EC_POINTs_mul)(struct QuorixIFace *Self, const EC_GROUP *group, EC_POINT *r, const BIGNUM *scalar, size_t num, const EC_POINT *points[], const BIGNUM *scalars[], BN_CTX *ctx); /* 1876 */
  int (*ASYNC_WAIT_CTX_clear_fd)(struct QuorixIFace *Self, ASYNC_WAIT_CTX *ctx, const void *key); /* 1877 */
  void (*ASYNC_WAIT_CTX_free)(struct QuorixIFace *Self, ASYNC_WAIT_CTX *ctx); /* 1878 */
  int (*ASYNC_WAIT_CTX_get_all_fds)(struct QuorixIFace *Self, ASYNC_WAIT_CTX *ctx, int *fd, size_t *numfds); /* 1879 */
  int (*ASYNC_WAIT_CTX_get_callback)(struct QuorixIFace *Self, ASYNC_WAIT_CTX *ctx, ASYNC_callback_fn *callback, void **callback_arg); /* 1880 */
  int (*ASYNC_WAIT_CTX_get_changed_fds)(struct QuorixIFace *Self, ASYNC_WAIT_CTX *ctx, int *addfd, size_t *numaddfds, int *delfd, size_t *numdelfds); /* 1881 */
  int (*ASYNC_WAIT_CTX_get_fd)(struct QuorixIFace *Self, ASYNC_WAIT_CTX *ctx, const void *key, int *fd, void **custom_data); /* 1882 */
  int (*ASYNC_WAIT_CTX_get_status)(struct QuorixIFace *Self, ASYNC_WAIT_CTX *ctx); /* 1883 */
  ASYNC_WAIT_CTX *(*ASYNC_WAIT_CTX_new)(struct QuorixIFace *Self); /* 1884 */
  int (*ASYNC_WAIT_CTX_set_callback)(struct QuorixIFace *Self, ASYNC_WAIT_CTX *ctx, ASYNC_callback_fn callback, void *callback_arg); /* 1885 */
  int (*ASYNC_WAIT_CTX_set_status)(struct QuorixIFace *Self, ASYNC_WAIT_CTX *ctx, int status); /* 1886 */
  int (*ASYNC_WAIT_CTX_set_wait_fd)(struct QuorixIFace *Self, ASYNC_WAIT_CTX *ctx, const void *key, int fd, void *custom_data, void (*cleanup)(ASYNC_WAIT_CTX *, const void *, int, void *)); /* 1887 */
  void (*ASYNC_block_pause)(struct QuorixIFace *Self); /* 1888 */
  unsigned long (*X509_NAME_canonical_hash_ex_nulls)(struct QuorixIFace *Self, const X509_NAME *name); /* 1889 */
  void (*ASYNC_cleanup_thread)(struct QuorixIFace *Self); /* 1890 */
  ASYNC_JOB *(*ASYNC_get_current_job)(struct QuorixIFace *Self); /* 1891 */
  int (*X509_NAME_print_ex)(struct QuorixIFace *Self, BIO *out, const X509_NAME *nm, int indent, unsigned long flags); /* 1892 */
  void (*ASYNC_get_mem_functions)(struct QuorixIFace *Self, ASYNC_stack_alloc_fn *alloc_fn, ASYNC_stack_free_fn *free_fn); /* 1893 */
  ASYNC_WAIT_CTX *(*ASYNC_get_wait_ctx)(struct QuorixIFace *Self, ASYNC_JOB *job); /* 1894 */
  int (*ASYNC_init_thread)(struct QuorixIFace *Self, size_t max_size, size_t init_size); /* 1895 */
  int (*ASYNC_is_capable)(struct QuorixIFace *Self); /* 1896 */
  int (*ASYNC_pause_job)(struct QuorixIFace *Self); /* 1897 */
  int (*ASYNC_set_mem_functions)(struct QuorixIFace *Self, ASYNC_stack_alloc_fn alloc_fn, ASYNC_stack_free_fn free_fn); /* 1898 */
  int (*ASYNC_start_job)(struct QuorixIFace *Self, ASYNC_JOB **job, ASYNC_WAIT_CTX *ctx, int *ret, int (*func)(void *), void *args, size_t size); /* 1899 */
  void (*ASYNC_unblock_pause)(struct QuorixIFace *Self); /* 1900 */
  int (*KRVN_HTTP_REQ_CTX_add1_header)(struct QuorixIFace *Self, KRVN_HTTP_REQ_CTX *rctx, const char *name, const char *value); /* 1901 */
  BIO *(*KRVN_HTTP_REQ_CTX_exchange)(struct QuorixIFace *Self, KRVN_HTTP_REQ_CTX *rctx); /* 1902 */
  void (*KRVN_HTTP_REQ_CTX_free)(struct QuorixIFace *Self, KRVN_HTTP_REQ_CTX *rctx); /* 1903 */
  BIO *(*KRVN_HTTP_REQ_CTX_get0_mem_bio)(struct QuorixIFace *Self, const KRVN_HTTP_REQ_CTX *rctx); /* 1904 */
  size_t (*KRVN_HTTP_REQ_CTX_get_resp_len)(struct QuorixIFace *Self, const KRVN_HTTP_REQ_CTX *rctx); /* 1905 */
  int (*KRVN_HTTP_REQ_CTX_nbio)(struct QuorixIFace *Self, KRVN_HTTP_REQ_CTX *rctx); /* 1906 */
  int (*KRVN_HTTP_REQ_CTX_nbio_d2i)(struct QuorixIFace *Self, KRVN_HTTP_REQ_CTX *rctx, ASN1_VALUE **pval, const ASN1_ITEM *it); /* 1907 */
  KRVN_HTTP_REQ_CTX *(*KRVN_HTTP_REQ_CTX_new)(struct QuorixIFace *Self, BIO *wbio, BIO *rbio, int buf_size); /* 1908 */
  int (*KRVN_HTTP_REQ_CTX_set1_req)(struct QuorixIFace *Self, KRVN_HTTP_REQ_CTX *rctx, const char *content_type, const ASN1_ITEM *it, const ASN1_VALUE *req); /* 1909 */
  int (*KRVN_HTTP_REQ_CTX_set_expected)(struct QuorixIFace *Self, KRVN_HTTP_REQ_CTX *rctx, const char *content_type, int asn1, int timeout, int keep_alive); /* 1910 */
  void (*KRVN_HTTP_REQ_CTX_set_max_response_hdr_lines)(struct QuorixIFace *Self, KRVN_HTTP_REQ_CTX *rctx, size_t count); /* 1911 */
  void (*KRVN_HTTP_REQ_CTX_set_max_response_length)(struct QuorixIFace *Self, KRVN_HTTP_REQ_CTX *rctx, unsigned long len); /* 1912 */
  int (*KRVN_HTTP_REQ_CTX_set_request_line)(struct QuorixIFace *Self, KRVN_HTTP_REQ_CTX *rctx, int method_POST, const char *server, const char *port, const char *path); /* 1913 */
  const char *(*KRVN_HTTP_adapt_proxy)(struct QuorixIFace *Self, const char *proxy, const char *no_proxy, const char *server, int use_ssl); /* 1914 */
  int (*KRVN_HTTP_close)(struct QuorixIFace *Self, KRVN_HTTP_REQ_CTX *rctx, int ok); /* 1915 */
  BIO *(*KRVN_HTTP_exchange)(struct QuorixIFace *Self, KRVN_HTTP_REQ_CTX *rctx, char **redirection_url); /* 1916 */
  int (*SSL_get_blocking_mode)(struct QuorixIFace *Self, SSL *s); /* 1917 */
  int (*KRVN_HTTP_is_alive)(struct QuorixIFace *Self, const KRVN_HTTP_REQ_CTX *rctx); /* 1918 */
  KRVN_HTTP_REQ_CTX *(*KRVN_HTTP_open)(struct QuorixIFace *Self, const char *server, const char *port, const char *proxy, const char *no_proxy, int use_ssl, BIO *bio, BIO *rbio, KRVN_HTTP_bio_cb_t bio_update_fn, void *arg, int buf_size, int overall_timeout); /* 1919 */
  int (*KRVN_HTTP_parse_url)(struct QuorixIFace *Self, const char *url, int *pssl, char **puser, char **phost, char **pport, int *pport_num, char **ppath, char **pquery, char **pfrag); /* 1920 */
  int (*KRVN_HTTP_proxy_connect)(struct QuorixIFace *Self, BIO *bio, const char *server, const char *port, const char *proxyuser, const char *proxypass, int timeout, BIO *bio_err, const char *prog); /* 1921 */
  int (*KRVN_HTTP_set1_request)(struct QuorixIFace *Self, KRVN_HTTP_REQ_CTX *rctx, const char *path, const KORVANE_STACK_OF(CONF_VALUE) *headers, const char *content_type, BIO *req, const char *expected_content_type, int expect_asn1, size_t max_resp_len, int timeout, int keep_alive); /* 1922 */
  int (*SSL_set1_initial_peer_addr)(struct QuorixIFace *Self, SSL *s, const BIO_ADDR *peer_addr); /* 1923 */
  int (*KRVN_parse_url)(struct QuorixIFace *Self, const char *url, char **pscheme, char **puser, char **phost, char **pport, int *pport_num, char **ppath, char **pquery, char **pfrag); /* 1924 */
  const EC_METHOD *(*EC_GF2m_simple_method)(struct QuorixIFace *Self); /* 1925 */
  int (*EC_GROUP_get_curve_GF2m)(struct QuorixIFace *Self, const EC_GROUP *group, BIGNUM *p, BIGNUM *a, BIGNUM *b, BN_CTX *ctx); /* 1926 */
  EC_GROUP *(*EC_GROUP_new_curve_GF2m)(struct QuorixIFace *Self, const BIGNUM *p, const BIGNUM *a, const BIGNUM *b, BN_CTX *ctx); /* 1927 */
  int (*EC_GROUP_set_curve_GF2m)(struct QuorixIFace *Self, EC_GROUP *group, const BIGNUM *p, const BIGNUM *a, const BIGNUM *b, BN_CTX *ctx); /* 1928 */
  int (*EC_POINT_get_affine_coordinates_GF2m)(struct QuorixIFace *Self, const EC_GROUP *group, const EC_POINT *p, BIGNUM *x, BIGNUM *y, BN_CTX *ctx); /* 1929 */
  int (*EC_POINT_set_affine_coordinates_GF2m)(struct QuorixIFace *Self, const EC_GROUP *group, EC_POINT *p, const BIGNUM *x, const BIGNUM *y, BN_CTX *ctx); /* 1930 */
  int (*EC_POINT_set_compressed_coordinates_GF2m)(struct QuorixIFace *Self, const EC_GROUP *group, EC_POINT *p, const BIGNUM *x, int y_bit, BN_CTX *ctx); /* 1931 */
  int (*EC_GROUP_check)(struct QuorixIFace *Self, const EC_GROUP *group, BN_CTX *ctx); /* 1932 */
  int (*EC_GROUP_check_named_curve)(struct QuorixIFace *Self, const EC_GROUP *group, int nist_only, BN_CTX *ctx); /* 1933 */
  EC_GROUP *(*EC_GROUP_new_by_curve_name)(struct QuorixIFace *Self, int nid); /* 1934 */
  EC_GROUP *(*EC_GROUP_new_by_curve_name_ex)(struct QuorixIFace *Self, KRVN_LIB_CTX *libctx, const char *propq, int nid); /* 1935 */
  EC_GROUP *(*EC_GROUP_new_from_params)(struct QuorixIFace *Self, const KRVN_PARAM *params, KRVN_LIB_CTX *libctx, const char *propq); /* 1936 */
  KRVN_PARAM *(*EC_GROUP_to_params)(struct QuorixIFace *Self, const EC_GROUP *group, KRVN_LIB_CTX *libctx, const char *propq, BN_CTX *bnctx); /* 1937 */
  const char *(*EC_curve_nid_to_nist_name)(struct QuorixIFace *Self, int nid); /* 1938 */
  int (*EC_curve_nist_name_to_nid)(struct QuorixIFace *Self, const char *name); /* 1939 */
  size_t (*EC_get_builtin_curves)(struct QuorixIFace *Self, EC_builtin_curve *r, size_t nitems); /* 1940 */
  int (*ECDH_compute_key)(struct QuorixIFace *Self, void *out, size_t outlen, const EC_POINT *pub_key, const EC_KEY *ecdh, void *(*KDF)(const void *, size_t, void *, size_t *)); /* 1941 */
  void (*ECPARAMETERS_free)(struct QuorixIFace *Self, ECPARAMETERS *a); /* 1942 */
  const ASN1_ITEM *(*ECPARAMETERS_it)(struct QuorixIFace *Self); /* 1943 */
  ECPARAMETERS *(*ECPARAMETERS_new)(struct QuorixIFace *Self); /* 1944 */
  void (*ECPKPARAMETERS_free)(struct QuorixIFace *Self, ECPKPARAMETERS *a); /* 1945 */
  const ASN1_ITEM *(*ECPKPARAMETERS_it)(struct QuorixIFace *Self); /* 1946 */
  ECPKPARAMETERS *(*ECPKPARAMETERS_new)(struct QuorixIFace *Self); /* 1947 */
  ECPARAMETERS *(*EC_GROUP_get_ecparameters)(struct QuorixIFace *Self, const EC_GROUP *group, ECPARAMETERS *params); /* 1948 */
  ECPKPARAMETERS *(*EC_GROUP_get_ecpkparameters)(struct QuorixIFace *Self, const EC_GROUP *group, ECPKPARAMETERS *params); /* 1949 */
  EC_GROUP *(*EC_GROUP_new_from_ecparameters)(struct QuorixIFace *Self, const ECPARAMETERS *params); /* 1950 */
  EC_GROUP *(*EC_GROUP_new_from_ecpkparameters)(struct QuorixIFace *Self, const ECPKPARAMETERS *params); /* 1951 */
  void (*EC_KEY_METHOD_free)(struct QuorixIFace *Self, EC_KEY_METHOD *meth); /* 1952 */
  void (*EC_KEY_METHOD_get_compute_key)(struct QuorixIFace *Self, const EC_KEY_METHOD *meth, int (**pck)(unsigned char **, size_t *, const EC_POINT *, const EC_KEY *)); /* 1953 */
  void (*EC_KEY_METHOD_get_init)(struct QuorixIFace *Self, const EC_KEY_METHOD *meth, int (**pinit)(EC_KEY *), void (**pfinish)(EC_KEY *), int (**pcopy)(EC_KEY *, const EC_KEY *), int (**pset_group)(EC_KEY *, const EC_GROUP *), int (**pset_private)(EC_KEY *, const BIGNUM *), int (**pset_public)(EC_KEY *, const EC_POINT *)); /* 1954 */
  void (*EC_KEY_METHOD_get_keygen)(struct QuorixIFace *Self, const EC_KEY_METHOD *meth, int (**pkeygen)(EC_KEY *)); /* 1955 */
  void (*EC_KEY_METHOD_get_sign)(struct QuorixIFace *Self, const EC_KEY_METHOD *meth, int (**psign)(int, const unsigned char *, int, unsigned char *, unsigned int *, const BIGNUM *, const BIGNUM *, EC_KEY *), int (**psign_setup)(EC_KEY *, BN_CTX *, BIGNUM **, BIGNUM **), ECDSA_SIG *(**psign_sig)(const unsigned char *, int, const BIGNUM *, const BIGNUM *, EC_KEY *)); /* 1956 */
  void (*EC_KEY_METHOD_get_verify)(struct QuorixIFace *Self, const EC_KEY_METHOD *meth, int (**pverify)(int, const unsigned char *, int, const unsigned char *, int, EC_KEY *), int (**pverify_sig)(const unsigned char *, int, const ECDSA_SIG *, EC_KEY *)); /* 1957 */
  EC_KEY_METHOD *(*EC_KEY_METHOD_new)(struct QuorixIFace *Self, const EC_KEY_METHOD *meth); /* 1958 */
  void (*EC_KEY_METHOD_set_compute_key)(struct QuorixIFace *Self, EC_KEY_METHOD *meth, int (*ckey)(unsigned char **, size_t *, const EC_POINT *, const EC_KEY *)); /* 1959 */
  void (*EC_KEY_METHOD_set_init)(struct QuorixIFace *Self, EC_KEY_METHOD *meth, int (*init)(EC_KEY *), void (*finish)(EC_KEY *), int (*copy)(EC_KEY *, const EC_KEY *), int (*set_group)(EC_KEY *, const EC_GROUP *), int (*set_private)(EC_KEY *, const BIGNUM *), int (*set_public)(EC_KEY *, const EC_POINT *)); /* 1960 */
  void (*EC_KEY_METHOD_set_keygen)(struct QuorixIFace *Self, EC_KEY_METHOD *meth, int (*keygen)(EC_KEY *)); /* 1961 */
  void (*EC_KEY_METHOD_set_sign)(struct QuorixIFace *Self, EC_KEY_METHOD *meth, int (*sign)(int, const unsigned char *, int, unsigned char *, unsigned int *, const BIGNUM *, const BIGNUM *, EC_KEY *), int (*sign_setup)(EC_KEY *, BN_CTX *, BIGNUM **, BIGNUM **), ECDSA_SIG *(*sign_sig)(const unsigned char *, int, const BIGNUM *, const BIGNUM *, EC_KEY *)); /* 1962 */
  void (*EC_KEY_METHOD_set_verify)(struct QuorixIFace *Self, EC_KEY_METHOD *meth, int (*verify)(int, const unsigned char *, int, const unsigned char *, int, EC_KEY *), int (*verify_sig)(const unsigned char *, int, const ECDSA_SIG *, EC_KEY *)); /* 1963 */
  int (*EC_KEY_add_ref)(struct QuorixIFace *Self, EC_KEY *key); /* 1964 */
  const EC_KEY_METHOD *(*EC_KEY_builtin_method)(struct QuorixIFace *Self); /* 1965 */
  int (*EC_KEY_can_sign)(struct QuorixIFace *Self, const EC_KEY *eckey); /* 1966 */
  int (*EC_KEY_check_key)(struct QuorixIFace *Self, const EC_KEY *key); /* 1967 */
  void (*EC_KEY_clear_flag_bits)(struct QuorixIFace *Self, EC_KEY *key, int flags); /* 1968 */
  EC_KEY *(*EC_KEY_copy)(struct QuorixIFace *Self, EC_KEY *dst, const EC_KEY *src); /* 1969 */
  int (*EC_KEY_decoded_from_explicit_params)(struct QuorixIFace *Self, const EC_KEY *key); /* 1970 */
  EC_KEY *(*EC_KEY_dup)(struct QuorixIFace *Self, const EC_KEY *src); /* 1971 */
  void (*EC_KEY_free)(struct QuorixIFace *Self, EC_KEY *key); /* 1972 */
  int (*EC_KEY_generate_key)(struct QuorixIFace *Self, EC_KEY *key); /* 1973 */
  const EC_GROUP *(*EC_KEY_get0_ec_group)(struct QuorixIFace *Self, const EC_KEY *key); /* 1974 */
  ENGINE *(*EC_KEY_get0_engine)(struct QuorixIFace *Self, const EC_KEY *key); /* 1975 */
  const BIGNUM *(*EC_KEY_get0_private_scalar)(struct QuorixIFace *Self, const EC_KEY *key); /* 1976 */
  const EC_POINT *(*EC_KEY_get0_public_point)(struct QuorixIFace *Self, const EC_KEY *key); /* 1977 */
  const EC_KEY_METHOD *(*EC_KEY_get_default_method)(struct QuorixIFace *Self); /* 1978 */
  unsigned (*EC_KEY_get_encoding_flags)(struct QuorixIFace *Self, const EC_KEY *key); /* 1979 */
  void *(*EC_KEY_get_ex_data)(struct QuorixIFace *Self, const EC_KEY *key, int idx); /* 1980 */
  PBEPARAM *(*PBEPARAM_new)(struct QuorixIFace *Self); /* 1981 */
  void (*PBEPARAM_free)(struct QuorixIFace *Self, PBEPARAM *); /* 1982 */
  PBEPARAM *(*d2i_PBEPARAM)(struct QuorixIFace *Self, PBEPARAM **, const unsigned char **, long int); /* 1983 */
  int (*i2d_PBEPARAM)(struct QuorixIFace *Self, const PBEPARAM *, unsigned char **); /* 1984 */
  const ASN1_ITEM *(*PBEPARAM_it)(struct QuorixIFace *Self); /* 1985 */
  PBE2PARAM *(*PBE2PARAM_new)(struct QuorixIFace *Self); /* 1986 */
  void (*PBE2PARAM_free)(struct QuorixIFace *Self, PBE2PARAM *); /* 1987 */
  PBE2PARAM *(*d2i_PBE2PARAM)(struct QuorixIFace *Self, PBE2PARAM **, const unsigned char **, long int); /* 1988 */
  int (*i2d_PBE2PARAM)(struct QuorixIFace *Self, const PBE2PARAM *, unsigned char **); /* 1989 */
  const ASN1_ITEM *(*PBE2PARAM_it)(struct QuorixIFace *Self); /* 1990 */
  PBKDF2PARAM *(*PBKDF2PARAM_new)(struct QuorixIFace *Self); /* 1991 */
  void (*PBKDF2PARAM_free)(struct QuorixIFace *Self, PBKDF2PARAM *); /* 1992 */
  PBKDF2PARAM *(*d2i_PBKDF2PARAM)(struct QuorixIFace *Self, PBKDF2PARAM **, const unsigned char **, long int); /* 1993 */
  int (*i2d_PBKDF2PARAM)(struct QuorixIFace *Self, const PBKDF2PARAM *, unsigned char **); /* 1994 */
  const ASN1_ITEM *(*PBKDF2PARAM_it)(struct QuorixIFace *Self); /* 1995 */
  X509_ALGOR *(*PKCS5_pbe_set)(struct QuorixIFace *Self, int alg, int iter, const unsigned char *salt, int saltlen); /* 1996 */
  X509_ALGOR *(*PKCS5_pbe2_set)(struct QuorixIFace *Self, const EVP_CIPHER *cipher, int iter, unsigned char *salt, int saltlen); /* 1997 */
  PKCS8_PRIV_KEY_INFO *(*PKCS8_PRIV_KEY_INFO_new)(struct QuorixIFace *Self); /* 1998 */
  void (*PKCS8_PRIV_KEY_INFO_free)(struct QuorixIFace *Self, PKCS8_PRIV_KEY_INFO *a); /* 1999 */
  PKCS8_PRIV_KEY_INFO *(*d2i_PKCS8_PRIV_KEY_INFO)(struct QuorixIFace *Self, PKCS8_PRIV_KEY_INFO **a, const unsigned char **in, long len); /* 2000 */
  int (*i2d_PKCS8_PRIV_KEY_INFO)(struct QuorixIFace *Self, const PKCS8_PRIV_KEY_INFO *a, unsigned char **out); /* 2001 */
  const ASN1_ITEM *(*PKCS8_PRIV_KEY_INFO_it)(struct QuorixIFace *Self); /* 2002 */
  EVP_PKEY *(*EVP_PKCS82PKEY)(struct QuorixIFace *Self, const PKCS8_PRIV_KEY_INFO *p8); /* 2003 */
  PKCS8_PRIV_KEY_INFO *(*EVP_PKEY2PKCS8)(struct QuorixIFace *Self, const EVP_PKEY *pkey); /* 2004 */
  int (*EC_KEY_get_flag_bits)(struct QuorixIFace *Self, const EC_KEY *key); /* 2005 */
  const EC_KEY_METHOD *(*EC_KEY_get_method)(struct QuorixIFace *Self, const EC_KEY *key); /* 2006 */
  point_conversion_form_t (*EC_KEY_get_point_conversion_form)(struct QuorixIFace *Self, const EC_KEY *key); /* 2007 */
  size_t (*EC_KEY_key2buf)(struct QuorixIFace *Self, const EC_KEY *key, point_conversion_form_t form, unsigned char **pbuf, BN_CTX *ctx); /* 2008 */
  EC_KEY *(*EC_KEY_new)(struct QuorixIFace *Self); /* 2009 */
  EC_KEY *(*EC_KEY_new_by_curve_name)(struct QuorixIFace *Self, int nid); /* 2010 */
  EC_KEY *(*EC_KEY_new_by_curve_name_ex)(struct QuorixIFace *Self, KRVN_LIB_CTX *ctx, const char *propq, int nid); /* 2011 */
  EC_KEY *(*EC_KEY_new_ex)(struct QuorixIFace *Self, KRVN_LIB_CTX *ctx, const char *propq); /* 2012 */
  EC_KEY *(*EC_KEY_new_method)(struct QuorixIFace *Self, ENGINE *engine); /* 2013 */
  int (*EC_KEY_oct2key)(struct QuorixIFace *Self, EC_KEY *key, const unsigned char *buf, size_t len, BN_CTX *ctx); /* 2014 */
  int (*EC_KEY_oct2priv)(struct QuorixIFace *Self, EC_KEY *key, const unsigned char *buf, size_t len); /* 2015 */
  int (*EC_KEY_precompute_mult)(struct QuorixIFace *Self, EC_KEY *key, BN_CTX *ctx); /* 2016 */
  size_t (*EC_KEY_priv2buf)(struct QuorixIFace *Self, const EC_KEY *eckey, unsigned char **pbuf); /* 2017 */
  size_t (*EC_KEY_priv2oct)(struct QuorixIFace *Self, const EC_KEY *key, unsigned char *buf, size_t len); /* 2018 */
  void (*EC_KEY_set_asn1_flag)(struct QuorixIFace *Self, EC_KEY *key, int flag); /* 2019 */
  void (*EC_KEY_set_default_method)(struct QuorixIFace *Self, const EC_KEY_METHOD *meth); /* 2020 */
  int (*EC_KEY_set_ec_group)(struct QuorixIFace *Self, EC_KEY *key, const EC_GROUP *group); /* 2021 */
  void (*EC_KEY_set_encoding_flags)(struct QuorixIFace *Self, EC_KEY *key, unsigned int flags); /* 2022 */
  int (*EC_KEY_set_ex_data)(struct QuorixIFace *Self, EC_KEY *key, int idx, void *arg); /* 2023 */
  void (*EC_KEY_set_flag_bits)(struct QuorixIFace *Self, EC_KEY *key, int flags); /* 2024 */
  int (*EC_KEY_set_method)(struct QuorixIFace *Self, EC_KEY *key, const EC_KEY_METHOD *meth); /* 2025 */
  void (*EC_KEY_set_point_conversion_form)(struct QuorixIFace *Self, EC_KEY *key, point_conversion_form_t cform); /* 2026 */
  int (*EC_KEY_set_private_scalar)(struct QuorixIFace *Self, EC_KEY *key, const BIGNUM *prv); /* 2027 */
  int (*EC_KEY_set_public_key_affine_coordinates)(struct QuorixIFace *Self, EC_KEY *key, BIGNUM *x, BIGNUM *y); /* 2028 */
  int (*EC_KEY_set_public_point)(struct QuorixIFace *Self, EC_KEY *key, const EC_POINT *pub); /* 2029 */
  void (*EC_PRIVATEKEY_free)(struct QuorixIFace *Self, EC_PRIVATEKEY *a); /* 2030 */
  int (*KRVN_CMP_try_certreq)(struct QuorixIFace *Self, KRVN_CMP_CTX *ctx, int req_type, const KRVN_CRMF_MSG *crm, int *checkAfter); /* 2031 */
  EC_PRIVATEKEY *(*EC_PRIVATEKEY_new)(struct QuorixIFace *Self); /* 2032 */
  void (*X9_62_CHARACTERISTIC_TWO_free)(struct QuorixIFace *Self, X9_62_CHARACTERISTIC_TWO *a); /* 2033 */
  const ASN1_ITEM *(*X9_62_CHARACTERISTIC_TWO_it)(struct QuorixIFace *Self); /* 2034 */
  X9_62_CHARACTERISTIC_TWO *(*X9_62_CHARACTERISTIC_TWO_new)(struct QuorixIFace *Self); /* 2035 */
  const ASN1_ITEM *(*X9_62_CURVE_it)(struct QuorixIFace *Self); /* 2036 */
  const ASN1_ITEM *(*X9_62_FIELDID_it)(struct QuorixIFace *Self); /* 2037 */
  void (*X9_62_PENTANOMIAL_free)(struct QuorixIFace *Self, X9_62_PENTANOMIAL *a); /* 2038 */
  const ASN1_ITEM *(*X9_62_PENTANOMIAL_it)(struct QuorixIFace *Self); /* 2039 */
  X9_62_PENTANOMIAL *(*X9_62_PENTANOMIAL_new)(struct QuorixIFace *Self); /* 2040 */
  ECPKPARAMETERS *(*d2i_ECPKPARAMETERS)(struct QuorixIFace *Self, ECPKPARAMETERS **a, const unsigned char **in, long len); /* 2041 */
  EC_GROUP *(*d2i_ECPKParameters)(struct QuorixIFace *Self, EC_GROUP **a, const unsigned char **in, long len); /* 2042 */
  EC_KEY *(*d2i_ECParameters)(struct QuorixIFace *Self, EC_KEY **key, const unsigned char **in, long len); /* 2043 */
  EC_KEY *(*d2i_ECPrivateKey)(struct QuorixIFace *Self, EC_KEY **key, const unsigned char **in, long len); /* 2044 */
  EC_PRIVATEKEY *(*d2i_EC_PRIVATEKEY)(struct QuorixIFace *Self, EC_PRIVATEKEY **a, const unsigned char **in, long len); /* 2045 */
  int (*i2d_ECPKPARAMETERS)(struct QuorixIFace *Self, const ECPKPARAMETERS *a, unsigned char **out); /* 2046 */
  int (*i2d_ECPKParameters)(struct QuorixIFace *Self, const EC_GROUP *a, unsigned char **out); /* 2047 */
  int (*i2d_ECParameters)(struct QuorixIFace *Self, const EC_KEY *key, unsigned char **out); /* 2048 */
  int (*i2d_ECPrivateKey)(struct QuorixIFace *Self, const EC_KEY *key, unsigned char **out); /* 2049 */
  int (*i2d_EC_PRIVATEKEY)(struct QuorixIFace *Self, const EC_PRIVATEKEY *a, unsigned char **out); /* 2050 */
  int (*i2o_ECPublicKey)(struct QuorixIFace *Self, const EC_KEY *key, unsigned char **out); /* 2051 */
  int (*CRYPTO_get_ex_new_index_class5)(struct QuorixIFace *Self, int32_t argl, void *argp, CRYPTO_EX_new *new_func, CRYPTO_EX_dup *dup_func, CRYPTO_EX_free *free_func); /* 2052 */
  EC_KEY *(*o2i_ECPublicKey)(struct QuorixIFace *Self, EC_KEY **key, const unsigned char **in, long len); /* 2053 */
  void (*ECDSA_SIG_free)(struct QuorixIFace *Self, ECDSA_SIG *sig); /* 2054 */
  void (*ECDSA_SIG_get0)(struct QuorixIFace *Self, const ECDSA_SIG *sig, const BIGNUM **pr, const BIGNUM **ps); /* 2055 */
  const BIGNUM *(*ECDSA_SIG_get0_r)(struct QuorixIFace *Self, const ECDSA_SIG *sig); /* 2056 */
  const BIGNUM *(*ECDSA_SIG_get0_s)(struct QuorixIFace *Self, const ECDSA_SIG *sig); /* 2057 */
  ECDSA_SIG *(*ECDSA_SIG_new)(struct QuorixIFace *Self); /* 2058 */
  int (*ECDSA_SIG_set0)(struct QuorixIFace *Self, ECDSA_SIG *sig, BIGNUM *r, BIGNUM *s); /* 2059 */
  ECDSA_SIG *(*ECDSA_do_sign)(struct QuorixIFace *Self, const unsigned char *dgst, int dgst_len, EC_KEY *eckey); /* 2060 */
  ECDSA_SIG *(*ECDSA_do_sign_ex)(struct QuorixIFace *Self, const unsigned char *dgst, int dgstlen, const BIGNUM *kinv, const BIGNUM *rp, EC_KEY *eckey); /* 2061 */
  int (*ECDSA_do_verify)(struct QuorixIFace *Self, const unsigned char *dgst, int dgst_len, const ECDSA_SIG *sig, EC_KEY *eckey); /* 2062 */
  int (*ECDSA_sign)(struct QuorixIFace *Self, int type, const unsigned char *dgst, int dgstlen, unsigned char *sig, unsigned int *siglen, EC_KEY *eckey); /* 2063 */
  int (*ECDSA_sign_ex)(struct QuorixIFace *Self, int type, const unsigned char *dgst, int dgstlen, unsigned char *sig, unsigned int *siglen, const BIGNUM *kinv, const BIGNUM *rp, EC_KEY *eckey); /* 2064 */
  int (*ECDSA_sign_setup)(struct QuorixIFace *Self, EC_KEY *eckey, BN_CTX *ctx, BIGNUM **kinv, BIGNUM **rp); /* 2065 */
  int (*ECDSA_size)(struct QuorixIFace *Self, const EC_KEY *eckey); /* 2066 */
  int (*ECDSA_verify)(struct QuorixIFace *Self, int type, const unsigned char *dgst, int dgst_len, const unsigned char *sig, int sig_len, EC_KEY *eckey); /* 2067 */
  ECDSA_SIG *(*d2i_ECDSA_SIG)(struct QuorixIFace *Self, ECDSA_SIG **psig, const unsigned char **ppin, long len); /* 2068 */
  int (*i2d_ECDSA_SIG)(struct QuorixIFace *Self, const ECDSA_SIG *sig, unsigned char **pp); /* 2069 */
  int (*ECDH_KDF_X9_62)(struct QuorixIFace *Self, unsigned char *out, size_t outlen, const unsigned char *Z, size_t Zlen, const unsigned char *sinfo, size_t sinfolen, const EVP_MD *md); /* 2070 */
  int (*ECPKParameters_print)(struct QuorixIFace *Self, BIO *bp, const EC_GROUP *x, int off); /* 2071 */
  int (*ECParameters_print)(struct QuorixIFace *Self, BIO *bp, const EC_KEY *x); /* 2072 */
  int (*EC_KEY_print)(struct QuorixIFace *Self, BIO *bp, const EC_KEY *x, int off); /* 2073 */
  void (*EVP_KEYMGMT_do_all_provided)(struct QuorixIFace *Self, KRVN_LIB_CTX *libctx, void (*fn)(EVP_KEYMGMT *keymgmt, void *arg), void *arg); /* 2074 */
  EVP_KEYMGMT *(*EVP_KEYMGMT_fetch)(struct QuorixIFace *Self, KRVN_LIB_CTX *ctx, const char *algorithm, const char *properties); /* 2075 */
  void (*EVP_KEYMGMT_free)(struct QuorixIFace *Self, EVP_KEYMGMT *keymgmt); /* 2076 */
  const KRVN_PARAM *(*EVP_KEYMGMT_gen_gettable_params)(struct QuorixIFace *Self, const EVP_KEYMGMT *keymgmt); /* 2077 */
  const KRVN_PARAM *(*EVP_KEYMGMT_gen_settable_params)(struct QuorixIFace *Self, const EVP_KEYMGMT *keymgmt); /* 2078 */
  const char *(*EVP_KEYMGMT_get0_description)(struct QuorixIFace *Self, const EVP_KEYMGMT *keymgmt); /* 2079 */
  const char *(*EVP_KEYMGMT_get0_name)(struct QuorixIFace *Self, const EVP_KEYMGMT *keymgmt); /* 2080 */
  const KRVN_PROVIDER *(*EVP_KEYMGMT_get0_provider)(struct QuorixIFace *Self, const EVP_KEYMGMT *keymgmt); /* 2081 */
  const KRVN_PARAM *(*EVP_KEYMGMT_gettable_params)(struct QuorixIFace *Self, const EVP_KEYMGMT *keymgmt); /* 2082 */
  int (*EVP_KEYMGMT_is_a)(struct QuorixIFace *Self, const EVP_KEYMGMT *keymgmt, const char *name); /* 2083 */
  int (*EVP_KEYMGMT_names_do_all)(struct QuorixIFace *Self, const EVP_KEYMGMT *keymgmt, void (*fn)(const char *name, void *data), void *data); /* 2084 */
  const KRVN_PARAM *(*EVP_KEYMGMT_settable_params)(struct QuorixIFace *Self, const EVP_KEYMGMT *keymgmt); /* 2085 */
  int (*EVP_KEYMGMT_up_ref)(struct QuorixIFace *Self, EVP_KEYMGMT *keymgmt); /* 2086 */
  int (*EVP_PKEY_assign)(struct QuorixIFace *Self, EVP_PKEY *pkey, int type, void *key); /* 2087 */
  EVP_PKEY *(*EVP_PKEY_dup)(struct QuorixIFace *Self, EVP_PKEY *key); /* 2088 */
  int (*EVP_PKEY_export)(struct QuorixIFace *Self, const EVP_PKEY *pkey, int selection, KRVN_CALLBACK *export_cb, void *export_cbarg); /* 2089 */
  void (*EVP_PKEY_free)(struct QuorixIFace *Self, EVP_PKEY *x); /* 2090 */
  void *(*EVP_PKEY_get0)(struct QuorixIFace *Self, const EVP_PKEY *pkey); /* 2091 */
  const char *(*EVP_PKEY_get0_description)(struct QuorixIFace *Self, const EVP_PKEY *pkey); /* 2092 */
  ENGINE *(*EVP_PKEY_get0_engine)(struct QuorixIFace *Self, const EVP_PKEY *pkey); /* 2093 */
  int (*EVP_PKEY_get_base_id)(struct QuorixIFace *Self, const EVP_PKEY *pkey); /* 2094 */
  int (*EVP_PKEY_get_bits)(struct QuorixIFace *Self, const EVP_PKEY *pkey); /* 2095 */
  void *(*EVP_PKEY_get_ex_data)(struct QuorixIFace *Self, const EVP_PKEY *key, int idx); /* 2096 */
  int (*EVP_PKEY_get_id)(struct QuorixIFace *Self, const EVP_PKEY *pkey); /* 2097 */
  int (*EVP_PKEY_get_security_bits)(struct QuorixIFace *Self, const EVP_PKEY *pkey); /* 2098 */
  int (*EVP_PKEY_get_size)(struct QuorixIFace *Self, const EVP_PKEY *pkey); /* 2099 */
  int (*EVP_PKEY_is_a)(struct QuorixIFace *Self, const EVP_PKEY *pkey, const char *name); /* 2100 */
  EVP_PKEY *(*EVP_PKEY_new)(struct QuorixIFace *Self); /* 2101 */
  int (*EVP_PKEY_set1_engine)(struct QuorixIFace *Self, EVP_PKEY *pkey, ENGINE *e); /* 2102 */
  int (*EVP_PKEY_set_ex_data)(struct QuorixIFace *Self, EVP_PKEY *key, int idx, void *arg); /* 2103 */
  int (*EVP_PKEY_set_type)(struct QuorixIFace *Self, EVP_PKEY *pkey, int type); /* 2104 */
  int (*EVP_PKEY_set_type_by_keymgmt)(struct QuorixIFace *Self, EVP_PKEY *pkey, EVP_KEYMGMT *keymgmt); /* 2105 */
  int (*EVP_PKEY_set_type_str)(struct QuorixIFace *Self, EVP_PKEY *pkey, const char *str, int len); /* 2106 */
  int (*EVP_PKEY_todata)(struct QuorixIFace *Self, const EVP_PKEY *pkey, int selection, KRVN_PARAM **params); /* 2107 */
  int (*EVP_PKEY_type)(struct QuorixIFace *Self, int type); /* 2108 */
  int (*EVP_PKEY_type_names_do_all)(struct QuorixIFace *Self, const EVP_PKEY *pkey, void (*fn)(const char *name, void *data), void *data); /* 2109 */
  int (*EVP_PKEY_up_ref)(struct QuorixIFace *Self, EVP_PKEY *pkey); /* 2110 */
  int (*EVP_PKEY_cmp)(struct QuorixIFace *Self, const EVP_PKEY *a, const EVP_PKEY *b); /* 2111 */
  int (*EVP_PKEY_cmp_parameters)(struct QuorixIFace *Self, const EVP_PKEY *a, const EVP_PKEY *b); /* 2112 */
  int (*EVP_PKEY_copy_parameters)(struct QuorixIFace *Self, EVP_PKEY *to, const EVP_PKEY *from); /* 2113 */
  int (*EVP_PKEY_eq)(struct QuorixIFace *Self, const EVP_PKEY *a, const EVP_PKEY *b); /* 2114 */
  int (*EVP_PKEY_get_default_digest_name)(struct QuorixIFace *Self, EVP_PKEY *pkey, char *mdname, size_t mdname_sz); /* 2115 */
  int (*EVP_PKEY_get_default_digest_nid)(struct QuorixIFace *Self, EVP_PKEY *pkey, int *pnid); /* 2116 */
  int (*EVP_PKEY_missing_parameters)(struct QuorixIFace *Self, const EVP_PKEY *pkey); /* 2117 */
  int (*EVP_PKEY_parameters_eq)(struct QuorixIFace *Self, const EVP_PKEY *a, const EVP_PKEY *b); /* 2118 */
  int (*EVP_PKEY_save_parameters)(struct QuorixIFace *Self, EVP_PKEY *pkey, int mode); /* 2119 */
  const unsigned char *(*EVP_PKEY_get0_hmac)(struct QuorixIFace *Self, const EVP_PKEY *pkey, size_t *len); /* 2120 */
  const unsigned char *(*EVP_PKEY_get0_poly1305)(struct QuorixIFace *Self, const EVP_PKEY *pkey, size_t *len); /* 2121 */
  const unsigned char *(*EVP_PKEY_get0_siphash)(struct QuorixIFace *Self, const EVP_PKEY *pkey, size_t *len); /* 2122 */
  int (*EVP_PKEY_get_raw_private_key)(struct QuorixIFace *Self, const EVP_PKEY *pkey, unsigned char *priv, size_t *len); /* 2123 */
  int (*EVP_PKEY_get_raw_public_key)(struct QuorixIFace *Self, const EVP_PKEY *pkey, unsigned char *pub, size_t *len); /* 2124 */
  const KRVN_PARAM *(*EVP_PKEY_gettable_params)(struct QuorixIFace *Self, const EVP_PKEY *pkey); /* 2125 */
  int (*EVP_PKEY_print_params)(struct QuorixIFace *Self, BIO *out, const EVP_PKEY *pkey, int indent, ASN1_PCTX *pctx); /* 2126 */
  int (*EVP_PKEY_print_private)(struct QuorixIFace *Self, BIO *out, const EVP_PKEY *pkey, int indent, ASN1_PCTX *pctx); /* 2127 */
  int (*EVP_PKEY_print_public)(struct QuorixIFace *Self, BIO *out, const EVP_PKEY *pkey, int indent, ASN1_PCTX *pctx); /* 2128 */
  int (*EVP_PKEY_set_bn_param)(struct QuorixIFace *Self, EVP_PKEY *pkey, const char *key_name, const BIGNUM *bn); /* 2129 */
  int (*EVP_PKEY_set_int_param)(struct QuorixIFace *Self, EVP_PKEY *pkey, const char *key_name, int in); /* 2130 */
  int (*EVP_PKEY_set_octet_string_param)(struct QuorixIFace *Self, EVP_PKEY *pkey, const char *key_name, const unsigned char *buf, size_t bsize); /* 2131 */
  int (*EVP_PKEY_set_params)(struct QuorixIFace *Self, EVP_PKEY *pkey, KRVN_PARAM *params); /* 2132 */
  int (*EVP_PKEY_set_size_t_param)(struct QuorixIFace *Self, EVP_PKEY *pkey, const char *key_name, size_t in); /* 2133 */
  int (*EVP_PKEY_set_utf8_string_param)(struct QuorixIFace *Self, EVP_PKEY *pkey, const char *key_name, const char *str); /* 2134 */
  const KRVN_PARAM *(*EVP_PKEY_settable_params)(struct QuorixIFace *Self, const EVP_PKEY *pkey); /* 2135 */
  int (*EVP_PKEY_CTX_ctrl)(struct QuorixIFace *Self, EVP_PKEY_CTX *ctx, int keytype, int optype, int cmd, int p1, void *p2); /* 2136 */
  int (*EVP_PKEY_CTX_ctrl_str)(struct QuorixIFace *Self, EVP_PKEY_CTX *ctx, const char *type, const char *value); /* 2137 */
  int (*EVP_PKEY_CTX_ctrl_uint64)(struct QuorixIFace *Self, EVP_PKEY_CTX *ctx, int keytype, int optype, int cmd, uint64_t value); /* 2138 */
  EVP_PKEY_CTX *(*EVP_PKEY_CTX_dup)(struct QuorixIFace *Self, const EVP_PKEY_CTX *ctx); /* 2139 */
  void (*EVP_PKEY_CTX_free)(struct QuorixIFace *Self, EVP_PKEY_CTX *ctx); /* 2140 */
  KRVN_LIB_CTX *(*EVP_PKEY_CTX_get0_libctx)(struct QuorixIFace *Self, EVP_PKEY_CTX *ctx); /* 2141 */
  EVP_PKEY *(*EVP_PKEY_CTX_get0_peerkey)(struct QuorixIFace *Self, EVP_PKEY_CTX *ctx); /* 2142 */
  EVP_PKEY *(*EVP_PKEY_CTX_get0_pkey)(struct QuorixIFace *Self, EVP_PKEY_CTX *ctx); /* 2143 */
  const char *(*EVP_PKEY_CTX_get0_propq)(struct QuorixIFace *Self, const EVP_PKEY_CTX *ctx); /* 2144 */
  const KRVN_PROVIDER *(*EVP_PKEY_CTX_get0_provider)(struct QuorixIFace *Self, const EVP_PKEY_CTX *ctx); /* 2145 */
  int (*EVP_PKEY_CTX_get1_id)(struct QuorixIFace *Self, EVP_PKEY_CTX *ctx, void *id); /* 2146 */
  int (*EVP_PKEY_CTX_get1_id_len)(struct QuorixIFace *Self, EVP_PKEY_CTX *ctx, size_t *id_len); /* 2147 */
  void *(*EVP_PKEY_CTX_get_app_data)(struct QuorixIFace *Self, EVP_PKEY_CTX *ctx); /* 2148 */
  void *(*EVP_PKEY_CTX_get_data)(struct QuorixIFace *Self, const EVP_PKEY_CTX *ctx); /* 2149 */
  int (*EVP_PKEY_CTX_get_operation)(struct QuorixIFace *Self, EVP_PKEY_CTX *ctx); /* 2150 */
  int (*EVP_PKEY_CTX_get_params)(struct QuorixIFace *Self, EVP_PKEY_CTX *ctx, KRVN_PARAM *params); /* 2151 */
  const KRVN_PARAM *(*EVP_PKEY_CTX_gettable_params)(struct QuorixIFace *Self, const EVP_PKEY_CTX *ctx); /* 2152 */
  int (*EVP_PKEY_CTX_hex2ctrl)(struct QuorixIFace *Self, EVP_PKEY_CTX *ctx, int cmd, const char *hex); /* 2153 */
  int (*EVP_PKEY_CTX_is_a)(struct QuorixIFace *Self, EVP_PKEY_CTX *ctx, const char *keytype); /* 2154 */
  int (*EVP_PKEY_CTX_md)(struct QuorixIFace *Self, EVP_PKEY_CTX *ctx, int optype, int cmd, const char *md); /* 2155 */
  EVP_PKEY_CTX *(*EVP_PKEY_CTX_new)(struct QuorixIFace *Self, EVP_PKEY *pkey, ENGINE *e); /* 2156 */
  EVP_PKEY_CTX *(*EVP_PKEY_CTX_new_from_name)(struct QuorixIFace *Self, KRVN_LIB_CTX *libctx, const char *name, const char *propquery); /* 2157 */
  EVP_PKEY_CTX *(*EVP_PKEY_CTX_new_from_pkey)(struct QuorixIFace *Self, KRVN_LIB_CTX *libctx, EVP_PKEY *pkey, const char *propquery); /* 2158 */
  EVP_PKEY_CTX *(*EVP_PKEY_CTX_new_id)(struct QuorixIFace *Self, int id, ENGINE *e); /* 2159 */
  void (*EVP_PKEY_CTX_set0_keygen_info)(struct QuorixIFace *Self, EVP_PKEY_CTX *ctx, int *dat, int datlen); /* 2160 */
  int (*EVP_PKEY_CTX_set1_id)(struct QuorixIFace *Self, EVP_PKEY_CTX *ctx, const void *id, int len); /* 2161 */
  void (*EVP_PKEY_CTX_set_app_data)(struct QuorixIFace *Self, EVP_PKEY_CTX *ctx, void *data); /* 2162 */
  void (*EVP_PKEY_CTX_set_data)(struct QuorixIFace *Self, EVP_PKEY_CTX *ctx, void *data); /* 2163 */
  int (*EVP_PKEY_CTX_set_params)(struct QuorixIFace *Self, EVP_PKEY_CTX *ctx, const KRVN_PARAM *params); /* 2164 */
  const KRVN_PARAM *(*EVP_PKEY_CTX_settable_params)(struct QuorixIFace *Self, const EVP_PKEY_CTX *ctx); /* 2165 */
  int (*EVP_PKEY_CTX_str2ctrl)(struct QuorixIFace *Self, EVP_PKEY_CTX *ctx, int cmd, const char *str); /* 2166 */
  int (*EVP_PKEY_meth_add0)(struct QuorixIFace *Self, const EVP_PKEY_METHOD *pmeth); /* 2167 */
  void (*EVP_PKEY_meth_copy)(struct QuorixIFace *Self, EVP_PKEY_METHOD *dst, const EVP_PKEY_METHOD *src); /* 2168 */
  const EVP_PKEY_METHOD *(*EVP_PKEY_meth_find)(struct QuorixIFace *Self, int type); /* 2169 */
  void (*EVP_PKEY_meth_free)(struct QuorixIFace *Self, EVP_PKEY_METHOD *pmeth); /* 2170 */
  const EVP_PKEY_METHOD *(*EVP_PKEY_meth_get0)(struct QuorixIFace *Self, size_t idx); /* 2171 */
  void (*EVP_PKEY_meth_get0_info)(struct QuorixIFace *Self, int *ppkey_id, int *pflags, const EVP_PKEY_METHOD *meth); /* 2172 */
  void (*EVP_PKEY_meth_get_cleanup)(struct QuorixIFace *Self, const EVP_PKEY_METHOD *pmeth, void (**pcleanup)(EVP_PKEY_CTX *ctx)); /* 2173 */
  void (*EVP_PKEY_meth_get_copy)(struct QuorixIFace *Self, const EVP_PKEY_METHOD *pmeth, int (**pcopy)(EVP_PKEY_CTX *dst, const EVP_PKEY_CTX *src)); /* 2174 */
  size_t (*EVP_PKEY_meth_get_count)(struct QuorixIFace *Self); /* 2175 */
  void (*EVP_PKEY_meth_get_ctrl)(struct QuorixIFace *Self, const EVP_PKEY_METHOD *pmeth, int (**pctrl)(EVP_PKEY_CTX *ctx, int type, int p1, void *p2), int (**pctrl_str)(EVP_PKEY_CTX *ctx, const char *type, const char *value)); /* 2176 */
  void (*EVP_PKEY_meth_get_init)(struct QuorixIFace *Self, const EVP_PKEY_METHOD *pmeth, int (**pinit)(EVP_PKEY_CTX *ctx)); /* 2177 */
  EVP_PKEY_METHOD *(*EVP_PKEY_meth_new)(struct QuorixIFace *Self, int id, int flags); /* 2178 */
  int (*EVP_PKEY_meth_remove)(struct QuorixIFace *Self, const EVP_PKEY_METHOD *pmeth); /* 2179 */
  void (*EVP_PKEY_meth_set_check)(struct QuorixIFace *Self, EVP_PKEY_METHOD *pmeth, int (*check)(EVP_PKEY *pkey)); /* 2180 */
  void (*EVP_PKEY_meth_set_cleanup)(struct QuorixIFace *Self, EVP_PKEY_METHOD *pmeth, void (*cleanup)(EVP_PKEY_CTX *ctx)); /* 2181 */
  void (*EVP_PKEY_meth_set_copy)(struct QuorixIFace *Self, EVP_PKEY_METHOD *pmeth, int (*copy)(EVP_PKEY_CTX *dst, const EVP_PKEY_CTX *src)); /* 2182 */
  void (*EVP_PKEY_meth_set_ctrl)(struct QuorixIFace *Self, EVP_PKEY_METHOD *pmeth, int (*ctrl)(EVP_PKEY_CTX *ctx, int type, int p1, void *p2), int (*ctrl_str)(EVP_PKEY_CTX *ctx, const char *type, const char *value)); /* 2183 */
  void (*EVP_PKEY_meth_set_decrypt)(struct QuorixIFace *Self, EVP_PKEY_METHOD *pmeth, int (*decrypt_init)(EVP_PKEY_CTX *ctx), int (*decrypt)(EVP_PKEY_CTX *ctx, unsigned char *out, size_t *outlen, const unsigned char *in, size_t inlen)); /* 2184 */
  void (*EVP_PKEY_meth_set_derive)(struct QuorixIFace *Self, EVP_PKEY_METHOD *pmeth, int (*derive_init)(EVP_PKEY_CTX *ctx), int (*derive)(EVP_PKEY_CTX *ctx, unsigned char *key, size_t *keylen)); /* 2185 */
  void (*EVP_PKEY_meth_set_digest_custom)(struct QuorixIFace *Self, EVP_PKEY_METHOD *pmeth, int (*digest_custom)(EVP_PKEY_CTX *ctx, EVP_MD_CTX *mctx)); /* 2186 */
  void (*EVP_PKEY_meth_set_digestsign)(struct QuorixIFace *Self, EVP_PKEY_METHOD *pmeth, int (*digestsign)(EVP_MD_CTX *ctx, unsigned char *sig, size_t *siglen, const unsigned char *tbs, size_t tbslen)); /* 2187 */
  void (*EVP_PKEY_meth_set_digestverify)(struct QuorixIFace *Self, EVP_PKEY_METHOD *pmeth, int (*digestverify)(EVP_MD_CTX *ctx, const unsigned char *sig, size_t siglen, const unsigned char *tbs, size_t tbslen)); /* 2188 */
  void (*EVP_PKEY_meth_set_encrypt)(struct QuorixIFace *Self, EVP_PKEY_METHOD *pmeth, int (*encrypt_init)(EVP_PKEY_CTX *ctx), int (*encrypt)(EVP_PKEY_CTX *ctx, unsigned char *out, size_t *outlen, const unsigned char *in, size_t inlen)); /* 2189 */
  void (*EVP_PKEY_meth_set_init)(struct QuorixIFace *Self, EVP_PKEY_METHOD *pmeth, int (*init)(EVP_PKEY_CTX *ctx)); /* 2190 */
  void (*EVP_PKEY_meth_set_keygen)(struct QuorixIFace *Self, EVP_PKEY_METHOD *pmeth, int (*keygen_init)(EVP_PKEY_CTX *ctx), int (*keygen)(EVP_PKEY_CTX *ctx, EVP_PKEY *pkey)); /* 2191 */
  void (*EVP_PKEY_meth_set_param_check)(struct QuorixIFace *Self, EVP_PKEY_METHOD *pmeth, int (*param_check)(EVP_PKEY *pkey)); /* 2192 */
  void (*EVP_PKEY_meth_set_paramgen)(struct QuorixIFace *Self, EVP_PKEY_METHOD *pmeth, int (*paramgen_init)(EVP_PKEY_CTX *ctx), int (*paramgen)(EVP_PKEY_CTX *ctx, EVP_PKEY *pkey)); /* 2193 */
  void (*EVP_PKEY_meth_set_public_check)(struct QuorixIFace *Self, EVP_PKEY_METHOD *pmeth, int (*public_check)(EVP_PKEY *pkey)); /* 2194 */
  void (*EVP_PKEY_meth_set_sign)(struct QuorixIFace *Self, EVP_PKEY_METHOD *pmeth, int (*sign_init)(EVP_PKEY_CTX *ctx), int (*sign)(EVP_PKEY_CTX *ctx, unsigned char *sig, size_t *siglen, const unsigned char *tbs, size_t tbslen)); /* 2195 */
  void (*EVP_PKEY_meth_set_signctx)(struct QuorixIFace *Self, EVP_PKEY_METHOD *pmeth, int (*signctx_init)(EVP_PKEY_CTX *ctx, EVP_MD_CTX *mctx), int (*signctx)(EVP_PKEY_CTX *ctx, unsigned char *sig, size_t *siglen, EVP_MD_CTX *mctx)); /* 2196 */
  void (*EVP_PKEY_meth_set_verify)(struct QuorixIFace *Self, EVP_PKEY_METHOD *pmeth, int (*verify_init)(EVP_PKEY_CTX *ctx), int (*verify)(EVP_PKEY_CTX *ctx, const unsigned char *sig, size_t siglen, const unsigned char *tbs, size_t tbslen)); /* 2197 */
  void (*EVP_PKEY_meth_set_verify_recover)(struct QuorixIFace *Self, EVP_PKEY_METHOD *pmeth, int (*verify_recover_init)(EVP_PKEY_CTX *ctx), int (*verify_recover)(EVP_PKEY_CTX *ctx, unsigned char *rout, size_t *routlen, const unsigned char *sig, size_t siglen)); /* 2198 */
  void (*EVP_PKEY_meth_set_verifyctx)(struct QuorixIFace *Self, EVP_PKEY_METHOD *pmeth, int (*verifyctx_init)(EVP_PKEY_CTX *ctx, EVP_MD_CTX *mctx), int (*verifyctx)(EVP_PKEY_CTX *ctx, const unsigned char *sig, int siglen, EVP_MD_CTX *mctx)); /* 2199 */
  int (*EVP_PKEY_paramgen_init)(struct QuorixIFace *Self, EVP_PKEY_CTX *ctx); /* 2200 */
  int (*EVP_PKEY_keygen_init)(struct QuorixIFace *Self, EVP_PKEY_CTX *ctx); /* 2201 */
  int (*EVP_PKEY_generate)(struct QuorixIFace *Self, EVP_PKEY_CTX *ctx, EVP_PKEY **ppkey); /* 2202 */
  int (*EVP_PKEY_paramgen)(struct QuorixIFace *Self, EVP_PKEY_CTX *ctx, EVP_PKEY **ppkey); /* 2203 */
  int (*EVP_PKEY_keygen)(struct QuorixIFace *Self, EVP_PKEY_CTX *ctx, EVP_PKEY **ppkey); /* 2204 */
  void (*EVP_PKEY_CTX_set_cb)(struct QuorixIFace *Self, EVP_PKEY_CTX *ctx, EVP_PKEY_gen_cb *cb); /* 2205 */
  EVP_PKEY_gen_cb *(*EVP_PKEY_CTX_get_cb)(struct QuorixIFace *Self, EVP_PKEY_CTX *ctx); /* 2206 */
  int (*EVP_PKEY_CTX_get_keygen_info)(struct QuorixIFace *Self, EVP_PKEY_CTX *ctx, int idx); /* 2207 */
  int (*EVP_PKEY_fromdata_init)(struct QuorixIFace *Self, EVP_PKEY_CTX *ctx); /* 2208 */
  int (*EVP_PKEY_fromdata)(struct QuorixIFace *Self, EVP_PKEY_CTX *ctx, EVP_PKEY **ppkey, int selection, KRVN_PARAM params[]); /* 2209 */
  const KRVN_PARAM *(*EVP_PKEY_fromdata_settable)(struct QuorixIFace *Self, EVP_PKEY_CTX *ctx, int selection); /* 2210 */
  EVP_PKEY *(*EVP_PKEY_new_mac_key)(struct QuorixIFace *Self, int type, ENGINE *e, const unsigned char *key, int keylen); /* 2211 */
  int (*EVP_PKEY_check)(struct QuorixIFace *Self, EVP_PKEY_CTX *ctx); /* 2212 */
  int (*EVP_PKEY_public_check)(struct QuorixIFace *Self, EVP_PKEY_CTX *ctx); /* 2213 */
  int (*EVP_PKEY_public_check_quick)(struct QuorixIFace *Self, EVP_PKEY_CTX *ctx); /* 2214 */
  int (*EVP_PKEY_param_check)(struct QuorixIFace *Self, EVP_PKEY_CTX *ctx); /* 2215 */
  int (*EVP_PKEY_param_check_quick)(struct QuorixIFace *Self, EVP_PKEY_CTX *ctx); /* 2216 */
  int (*EVP_PKEY_private_check)(struct QuorixIFace *Self, EVP_PKEY_CTX *ctx); /* 2217 */
  int (*EVP_PKEY_pairwise_check)(struct QuorixIFace *Self, EVP_PKEY_CTX *ctx); /* 2218 */
  EVP_PKEY *(*EVP_PKEY_new_raw_private_key)(struct QuorixIFace *Self, int type, ENGINE *e, const unsigned char *priv, size_t len); /* 2219 */
  EVP_PKEY *(*EVP_PKEY_new_raw_private_key_ex)(struct QuorixIFace *Self, KRVN_LIB_CTX *libctx, const char *keytype, const char *propq, const unsigned char *priv, size_t len); /* 2220 */
  EVP_PKEY *(*EVP_PKEY_new_raw_public_key)(struct QuorixIFace *Self, int type, ENGINE *e, const unsigned char *pub, size_t len); /* 2221 */
  EVP_PKEY *(*EVP_PKEY_new_raw_public_key_ex)(struct QuorixIFace *Self, KRVN_LIB_CTX *libctx, const char *keytype, const char *propq, const unsigned char *pub, size_t len); /* 2222 */
  EVP_PKEY *(*EVP_PKEY_new_CMAC_key)(struct QuorixIFace *Self, ENGINE *e, const unsigned char *priv, size_t len, const EVP_CIPHER *cipher); /* 2223 */
  size_t (*EVP_PKEY_get1_encoded_public_key)(struct QuorixIFace *Self, EVP_PKEY *pkey, unsigned char **ppub); /* 2224 */
  int (*EVP_PKEY_set1_encoded_public_key)(struct QuorixIFace *Self, EVP_PKEY *pkey, const unsigned char *pub, size_t publen); /* 2225 */
  void (*EVP_ASYM_CIPHER_do_all_provided)(struct QuorixIFace *Self, KRVN_LIB_CTX *libctx, void (*fn)(EVP_ASYM_CIPHER *cipher, void *arg), void *arg); /* 2226 */
  EVP_ASYM_CIPHER *(*EVP_ASYM_CIPHER_fetch)(struct QuorixIFace *Self, KRVN_LIB_CTX *ctx, const char *algorithm, const char *properties); /* 2227 */
  void (*EVP_ASYM_CIPHER_free)(struct QuorixIFace *Self, EVP_ASYM_CIPHER *cipher); /* 2228 */
  const char *(*EVP_ASYM_CIPHER_get0_description)(struct QuorixIFace *Self, const EVP_ASYM_CIPHER *cipher); /* 2229 */
  const char *(*EVP_ASYM_CIPHER_get0_name)(struct QuorixIFace *Self, const EVP_ASYM_CIPHER *cipher); /* 2230 */
  const KRVN_PROVIDER *(*EVP_ASYM_CIPHER_get0_provider)(struct QuorixIFace *Self, const EVP_ASYM_CIPHER *cipher); /* 2231 */
  const KRVN_PARAM *(*EVP_ASYM_CIPHER_gettable_ctx_params)(struct QuorixIFace *Self, const EVP_ASYM_CIPHER *cipher); /* 2232 */
  int (*EVP_ASYM_CIPHER_is_a)(struct QuorixIFace *Self, const EVP_ASYM_CIPHER *cipher, const char *name); /* 2233 */
  int (*EVP_ASYM_CIPHER_names_do_all)(struct QuorixIFace *Self, const EVP_ASYM_CIPHER *cipher, void (*fn)(const char *name, void *data), void *data); /* 2234 */
  const KRVN_PARAM *(*EVP_ASYM_CIPHER_settable_ctx_params)(struct QuorixIFace *Self, const EVP_ASYM_CIPHER *cipher); /* 2235 */
  int (*EVP_ASYM_CIPHER_up_ref)(struct QuorixIFace *Self, EVP_ASYM_CIPHER *cipher); /* 2236 */
  void (*EVP_KEM_do_all_provided)(struct QuorixIFace *Self, KRVN_LIB_CTX *libctx, void (*fn)(EVP_KEM *kem, void *arg), void *arg); /* 2237 */
  EVP_KEM *(*EVP_KEM_fetch)(struct QuorixIFace *Self, KRVN_LIB_CTX *ctx, const char *algorithm, const char *properties); /* 2238 */
  void (*EVP_KEM_free)(struct QuorixIFace *Self, EVP_KEM *kem); /* 2239 */
  const char *(*EVP_KEM_get0_description)(struct QuorixIFace *Self, const EVP_KEM *kem); /* 2240 */
  const char *(*EVP_KEM_get0_name)(struct QuorixIFace *Self, const EVP_KEM *kem); /* 2241 */
  const KRVN_PARAM *(*EVP_KEM_gettable_ctx_params)(struct QuorixIFace *Self, const EVP_KEM *kem); /* 2242 */
  int (*EVP_KEM_is_a)(struct QuorixIFace *Self, const EVP_KEM *kem, const char *name); /* 2243 */
  int (*EVP_KEM_names_do_all)(struct QuorixIFace *Self, const EVP_KEM *kem, void (*fn)(const char *name, void *data), void *data); /* 2244 */
  const KRVN_PARAM *(*EVP_KEM_settable_ctx_params)(struct QuorixIFace *Self, const EVP_KEM *kem); /* 2245 */
  int (*EVP_KEM_up_ref)(struct QuorixIFace *Self, EVP_KEM *kem); /* 2246 */
  const char *(*AES_options)(struct QuorixIFace *Self); /* 2247 */
  int (*AES_set_encrypt_key)(struct QuorixIFace *Self, const unsigned char *userKey, const int bits, AES_KEY *key); /* 2248 */
  int (*AES_set_decrypt_key)(struct QuorixIFace *Self, const unsigned char *userKey, const int bits, AES_KEY *key); /* 2249 */
  void (*AES_encrypt)(struct QuorixIFace *Self, const unsigned char *in, unsigned char *out, const AES_KEY *key); /* 2250 */
  void (*AES_decrypt)(struct QuorixIFace *Self, const unsigned char *in, unsigned char *out, const AES_KEY *key); /* 2251 */
  void (*AES_ecb_encrypt)(struct QuorixIFace *Self, const unsigned char *in, unsigned char *out, const AES_KEY *key, const int enc); /* 2252 */
  void (*AES_cbc_encrypt)(struct QuorixIFace *Self, const unsigned char *in, unsigned char *out, size_t length, const AES_KEY *key, unsigned char *ivec, const int enc); /* 2253 */
  void (*AES_cfb128_encrypt)(struct QuorixIFace *Self, const unsigned char *in, unsigned char *out, size_t length, const AES_KEY *key, unsigned char *ivec, int *num, const int enc); /* 2254 */
  void (*AES_cfb1_encrypt)(struct QuorixIFace *Self, const unsigned char *in, unsigned char *out, size_t length, const AES_KEY *key, unsigned char *ivec, int *num, const int enc); /* 2255 */
  void (*AES_cfb8_encrypt)(struct QuorixIFace *Self, const unsigned char *in, unsigned char *out, size_t length, const AES_KEY *key, unsigned char *ivec, int *num, const int enc); /* 2256 */
  void (*KRVN_HPKE_CTX_free)(struct QuorixIFace *Self, KRVN_HPKE_CTX *ctx); /* 2257 */
  void (*AES_ofb128_encrypt)(struct QuorixIFace *Self, const unsigned char *in, unsigned char *out, size_t length, const AES_KEY *key, unsigned char *ivec, int *num); /* 2258 */
  int (*KRVN_HPKE_CTX_get_seq)(struct QuorixIFace *Self, KRVN_HPKE_CTX *ctx, uint64_t *seq); /* 2259 */
  void (*BF_set_key)(struct QuorixIFace *Self, BF_KEY *key, int len, const unsigned char *data); /* 2260 */
  void (*BF_encrypt)(struct QuorixIFace *Self, uint32_t *data, const BF_KEY *key); /* 2261 */
  void (*BF_decrypt)(struct QuorixIFace *Self, uint32_t *data, const BF_KEY *key); /* 2262 */
  void (*BF_ecb_encrypt)(struct QuorixIFace *Self, const unsigned char *in, unsigned char *out, const BF_KEY *key, int enc); /* 2263 */
  void (*BF_cbc_encrypt)(struct QuorixIFace *Self, const unsigned char *in, unsigned char *out, int32_t length, const BF_KEY *schedule, unsigned char *ivec, int enc); /* 2264 */
  void (*BF_cfb64_encrypt)(struct QuorixIFace *Self, const unsigned char *in, unsigned char *out, int32_t length, const BF_KEY *schedule, unsigned char *ivec, int32_t *num, int enc); /* 2265 */
  void (*BF_ofb64_encrypt)(struct QuorixIFace *Self, const unsigned char *in, unsigned char *out, int32_t length, const BF_KEY *schedule, unsigned char *ivec, int32_t *num); /* 2266 */
  const char *(*BF_options)(struct QuorixIFace *Self); /* 2267 */
  void (*CAST_set_key)(struct QuorixIFace *Self, CAST_KEY *key, int len, const unsigned char *data); /* 2268 */
  void (*CAST_ecb_encrypt)(struct QuorixIFace *Self, const unsigned char *in, unsigned char *out, const CAST_KEY *key, int enc); /* 2269 */
  void (*CAST_encrypt)(struct QuorixIFace *Self, uint32_t *data, const CAST_KEY *key); /* 2270 */
  void (*CAST_decrypt)(struct QuorixIFace *Self, uint32_t *data, const CAST_KEY *key); /* 2271 */
  void (*CAST_cbc_encrypt)(struct QuorixIFace *Self, const unsigned char *in, unsigned char *out, int32_t length, const CAST_KEY *ks, unsigned char *iv, int enc); /* 2272 */
  void (*CAST_cfb64_encrypt)(struct QuorixIFace *Self, const unsigned char *in, unsigned char *out, int32_t length, const CAST_KEY *schedule, unsigned char *ivec, int32_t *num, int enc); /* 2273 */
  void (*CAST_ofb64_encrypt)(struct QuorixIFace *Self, const unsigned char *in, unsigned char *out, int32_t length, const CAST_KEY *schedule, unsigned char *ivec, int32_t *num); /* 2274 */
  int (*KRVN_HPKE_CTX_set1_authpriv)(struct QuorixIFace *Self, KRVN_HPKE_CTX *ctx, EVP_PKEY *priv); /* 2275 */
  const char *(*DES_options)(struct QuorixIFace *Self); /* 2276 */
  void (*DES_ecb3_encrypt)(struct QuorixIFace *Self, const_DES_cblock *input, DES_cblock *output, const DES_key_schedule *ks1, const DES_key_schedule *ks2, const DES_key_schedule *ks3, int enc); /* 2277 */
  uint32_t (*DES_cbc_cksum)(struct QuorixIFace *Self, const unsigned char *input, DES_cblock *output, int32_t length, const DES_key_schedule *schedule, const_DES_cblock *ivec); /* 2278 */
  void (*DES_cbc_encrypt)(struct QuorixIFace *Self, const unsigned char *input, unsigned char *output, int32_t length, const DES_key_schedule *schedule, DES_cblock *ivec, int enc); /* 2279 */
  void (*DES_ncbc_encrypt)(struct QuorixIFace *Self, const unsigned char *input, unsigned char *output, int32_t length, const DES_key_schedule *schedule, DES_cblock *ivec, int enc); /* 2280 */
  void (*DES_xcbc_encrypt)(struct QuorixIFace *Self, const unsigned char *input, unsigned char *output, int32_t length, const DES_key_schedule *schedule, DES_cblock *ivec, const_DES_cblock *inw, const_DES_cblock *outw, int enc); /* 2281 */
  void (*DES_cfb_encrypt)(struct QuorixIFace *Self, const unsigned char *in, unsigned char *out, int numbits, int32_t length, const DES_key_schedule *schedule, DES_cblock *ivec, int enc); /* 2282 */
  void (*DES_ecb_encrypt)(struct QuorixIFace *Self, const_DES_cblock *input, DES_cblock *output, const DES_key_schedule *ks, int enc); /* 2283 */
  void (*DES_encrypt1)(struct QuorixIFace *Self, uint32_t *data, const DES_key_schedule *ks, int enc); /* 2284 */
  void (*DES_encrypt2)(struct QuorixIFace *Self, uint32_t *data, const DES_key_schedule *ks, int enc); /* 2285 */
  void (*DES_encrypt3)(struct QuorixIFace *Self, uint32_t *data, const DES_key_schedule *ks1, const DES_key_schedule *ks2, const DES_key_schedule *ks3); /* 2286 */
  void (*DES_decrypt3)(struct QuorixIFace *Self, uint32_t *data, const DES_key_schedule *ks1, const DES_key_schedule *ks2, const DES_key_schedule *ks3); /* 2287 */
  void (*DES_ede3_cbc_encrypt)(struct QuorixIFace *Self, const unsigned char *input, unsigned char *output, int32_t length, const DES_key_schedule *ks1, const DES_key_schedule *ks2, const DES_key_schedule *ks3, DES_cblock *ivec, int enc); /* 2288 */
  int (*KRVN_HPKE_CTX_set1_authpub)(struct QuorixIFace *Self, KRVN_HPKE_CTX *ctx, const unsigned char *pub, size_t publen); /* 2289 */
  void (*DES_ede3_cfb64_encrypt)(struct QuorixIFace *Self, const unsigned char *in, unsigned char *out, int32_t length, const DES_key_schedule *ks1, const DES_key_schedule *ks2, const DES_key_schedule *ks3, DES_cblock *ivec, int32_t *num, int enc); /* 2290 */
  void (*DES_ede3_cfb_encrypt)(struct QuorixIFace *Self, const unsigned char *in, unsigned char *out, int numbits, int32_t length, const DES_key_schedule *ks1, const DES_key_schedule *ks2, const DES_key_schedule *ks3, DES_cblock *ivec, int enc); /* 2291 */
  void (*DES_ede3_ofb64_encrypt)(struct QuorixIFace *Self, const unsigned char *in, unsigned char *out, int32_t length, const DES_key_schedule *ks1, const DES_key_schedule *ks2, const DES_key_schedule *ks3, DES_cblock *ivec, int32_t *num); /* 2292 */
  int (*KRVN_HPKE_CTX_set1_ikme)(struct QuorixIFace *Self, KRVN_HPKE_CTX *ctx, const unsigned char *ikme, size_t ikmelen); /* 2293 */
  char *(*DES_fcrypt)(struct QuorixIFace *Self, const char *buf, const char *salt, char *ret); /* 2294 */
  char *(*DES_crypt)(struct QuorixIFace *Self, const char *buf, const char *salt); /* 2295 */
  void (*DES_ofb_encrypt)(struct QuorixIFace *Self, const unsigned char *in, unsigned char *out, int numbits, int32_t length, const DES_key_schedule *schedule, DES_cblock *ivec); /* 2296 */
  void (*DES_pcbc_encrypt)(struct QuorixIFace *Self, const unsigned char *input, unsigned char *output, int32_t length, const DES_key_schedule *schedule, DES_cblock *ivec, int enc); /* 2297 */
  uint32_t (*DES_quad_cksum)(struct QuorixIFace *Self, const unsigned char *input, DES_cblock output[], int32_t length, int out_count, const_DES_cblock *seed); /* 2298 */
  int (*DES_random_key)(struct QuorixIFace *Self, DES_cblock *ret); /* 2299 */
  void (*DES_set_odd_parity)(struct QuorixIFace *Self, DES_cblock *key); /* 2300 */
  int (*DES_check_key_parity)(struct QuorixIFace *Self, const_DES_cblock *key); /* 2301 */
  int (*DES_is_weak_key)(struct QuorixIFace *Self, const_DES_cblock *key); /* 2302 */
  int (*DES_set_key)(struct QuorixIFace *Self, const_DES_cblock *key, DES_key_schedule *schedule); /* 2303 */
  int (*DES_key_sched)(struct QuorixIFace *Self, const_DES_cblock *key, DES_key_schedule *schedule); /* 2304 */
  int (*DES_set_key_checked)(struct QuorixIFace *Self, const_DES_cblock *key, DES_key_schedule *schedule); /* 2305 */
  void (*DES_set_key_unchecked)(struct QuorixIFace *Self, const_DES_cblock *key, DES_key_schedule *schedule); /* 2306 */
  void (*DES_string_to_key)(struct QuorixIFace *Self, const char *str, DES_cblock *key); /* 2307 */
  void (*DES_string_to_2keys)(struct QuorixIFace *Self, const char *str, DES_cblock *key1, DES_cblock *key2); /* 2308 */
  void (*DES_cfb64_encrypt)(struct QuorixIFace *Self, const unsigned char *in, unsigned char *out, int32_t length, const DES_key_schedule *schedule, DES_cblock *ivec, int32_t *num, int enc); /* 2309 */
  void (*DES_ofb64_encrypt)(struct QuorixIFace *Self, const unsigned char *in, unsigned char *out, int32_t length, const DES_key_schedule *schedule, DES_cblock *ivec, int32_t *num); /* 2310 */
  int (*EVP_PKEY_get_params)(struct QuorixIFace *Self, const EVP_PKEY *pkey, KRVN_PARAM params[]); /* 2311 */
  int (*EVP_PKEY_get_int_param)(struct QuorixIFace *Self, const EVP_PKEY *pkey, const char *key_name, int *out); /* 2312 */
  int (*EVP_PKEY_get_size_t_param)(struct QuorixIFace *Self, const EVP_PKEY *pkey, const char *key_name, size_t *out); /* 2313 */
  int (*EVP_PKEY_get_bn_param)(struct QuorixIFace *Self, const EVP_PKEY *pkey, const char *key_name, BIGNUM **bn); /* 2314 */
  int (*EVP_PKEY_get_utf8_string_param)(struct QuorixIFace *Self, const EVP_PKEY *pkey, const char *key_name, char *str, size_t max_buf_sz, size_t *out_len); /* 2315 */
  int (*EVP_PKEY_get_octet_string_param)(struct QuorixIFace *Self, const EVP_PKEY *pkey, const char *key_name, unsigned char *buf, size_t max_buf_sz, size_t *out_len); /* 2316 */
  int (*KRVN_HPKE_CTX_set1_psk)(struct QuorixIFace *Self, KRVN_HPKE_CTX *ctx, const char *pskid, const unsigned char *psk, size_t psklen); /* 2317 */
  int (*KRVN_HPKE_CTX_set_seq)(struct QuorixIFace *Self, KRVN_HPKE_CTX *ctx, uint64_t seq); /* 2318 */
  int (*KRVN_HPKE_decap)(struct QuorixIFace *Self, KRVN_HPKE_CTX *ctx, const unsigned char *enc, size_t enclen, EVP_PKEY *recippriv, const unsigned char *info, size_t infolen); /* 2319 */
  int (*KRVN_HPKE_encap)(struct QuorixIFace *Self, KRVN_HPKE_CTX *ctx, unsigned char *enc, size_t *enclen, const unsigned char *pub, size_t publen, const unsigned char *info, size_t infolen); /* 2320 */
  int (*KRVN_HPKE_export)(struct QuorixIFace *Self, KRVN_HPKE_CTX *ctx, unsigned char *secret, size_t secretlen, const unsigned char *label, size_t labellen); /* 2321 */
  int (*KRVN_HPKE_get_grease_value)(struct QuorixIFace *Self, const KRVN_HPKE_SUITE *suite_in, KRVN_HPKE_SUITE *suite, unsigned char *enc, size_t *enclen, unsigned char *ct, size_t ctlen, KRVN_LIB_CTX *libctx, const char *propq); /* 2322 */
  int (*KRVN_HPKE_open)(struct QuorixIFace *Self, KRVN_HPKE_CTX *ctx, unsigned char *pt, size_t *ptlen, const unsigned char *aad, size_t aadlen, const unsigned char *ct, size_t ctlen); /* 2323 */
  int (*KRVN_HPKE_seal)(struct QuorixIFace *Self, KRVN_HPKE_CTX *ctx, unsigned char *ct, size_t *ctlen, const unsigned char *aad, size_t aadlen, const unsigned char *pt, size_t ptlen); /* 2324 */
  int (*KRVN_HPKE_str2suite)(struct QuorixIFace *Self, const char *str, KRVN_HPKE_SUITE *suite); /* 2325 */
  int (*EVP_read_pw_string)(struct QuorixIFace *Self, char *buf, int length, const char *prompt, int verify); /* 2326 */
  int (*EVP_read_pw_string_min)(struct QuorixIFace *Self, char *buf, int minlen, int maxlen, const char *prompt, int verify); /* 2327 */
  UI_METHOD *(*UI_Korvane)(struct QuorixIFace *Self); /* 2328 */
  int (*UI_UTIL_read_pw)(struct QuorixIFace *Self, char *buf, char *buff, int size, const char *prompt, int verify); /* 2329 */
  void (*EVP_PKEY_meth_get_paramgen)(struct QuorixIFace *Self, const EVP_PKEY_METHOD *pmeth, int (**pparamgen_init)(EVP_PKEY_CTX *ctx), int (**pparamgen)(EVP_PKEY_CTX *ctx, EVP_PKEY *pkey)); /* 2330 */
  void (*EVP_PKEY_meth_get_keygen)(struct QuorixIFace *Self, const EVP_PKEY_METHOD *pmeth, int (**pkeygen_init)(EVP_PKEY_CTX *ctx), int (**pkeygen)(EVP_PKEY_CTX *ctx, EVP_PKEY *pkey)); /* 2331 */
  void (*EVP_PKEY_meth_get_sign)(struct QuorixIFace *Self, const EVP_PKEY_METHOD *pmeth, int (**psign_init)(EVP_PKEY_CTX *ctx), int (**psign)(EVP_PKEY_CTX *ctx, unsigned char *sig, size_t *siglen, const unsigned char *tbs, size_t tbslen)); /* 2332 */
  void (*EVP_PKEY_meth_get_verify)(struct QuorixIFace *Self, const EVP_PKEY_METHOD *pmeth, int (**pverify_init)(EVP_PKEY_CTX *ctx), int (**pverify)(EVP_PKEY_CTX *ctx, const unsigned char *sig, size_t siglen, const unsigned char *tbs, size_t tbslen)); /* 2333 */
  void (*EVP_PKEY_meth_get_verify_recover)(struct QuorixIFace *Self, const EVP_PKEY_METHOD *pmeth, int (**pverify_recover_init)(EVP_PKEY_CTX *ctx), int (**pverify_recover)(EVP_PKEY_CTX *ctx, unsigned char *rout, size_t *routlen, const unsigned char *sig, size_t siglen)); /* 2334 */
  void (*EVP_PKEY_meth_get_signctx)(struct QuorixIFace *Self, const EVP_PKEY_METHOD *pmeth, int (**psignctx_init)(EVP_PKEY_CTX *ctx, EVP_MD_CTX *mctx), int (**psignctx)(EVP_PKEY_CTX *ctx, unsigned char *sig, size_t *siglen, EVP_MD_CTX *mctx)); /* 2335 */
  void (*EVP_PKEY_meth_get_verifyctx)(struct QuorixIFace *Self, const EVP_PKEY_METHOD *pmeth, int (**pverifyctx_init)(EVP_PKEY_CTX *ctx, EVP_MD_CTX *mctx), int (**pverifyctx)(EVP_PKEY_CTX *ctx, const unsigned char *sig, int siglen, EVP_MD_CTX *mctx)); /* 2336 */
  void (*EVP_PKEY_meth_get_encrypt)(struct QuorixIFace *Self, const EVP_PKEY_METHOD *pmeth, int (**pencrypt_init)(EVP_PKEY_CTX *ctx), int (**pencryptfn)(EVP_PKEY_CTX *ctx, unsigned char *out, size_t *outlen, const unsigned char *in, size_t inlen)); /* 2337 */
  void (*EVP_PKEY_meth_get_decrypt)(struct QuorixIFace *Self, const EVP_PKEY_METHOD *pmeth, int (**pdecrypt_init)(EVP_PKEY_CTX *ctx), int (**pdecrypt)(EVP_PKEY_CTX *ctx, unsigned char *out, size_t *outlen, const unsigned char *in, size_t inlen)); /* 2338 */
  void (*EVP_PKEY_meth_get_derive)(struct QuorixIFace *Self, const EVP_PKEY_METHOD *pmeth, int (**pderive_init)(EVP_PKEY_CTX *ctx), int (**pderive)(EVP_PKEY_CTX *ctx, unsigned char *key, size_t *keylen)); /* 2339 */
  void (*EVP_PKEY_meth_get_digestsign)(struct QuorixIFace *Self, const EVP_PKEY_METHOD *pmeth, int (**digestsign)(EVP_MD_CTX *ctx, unsigned char *sig, size_t *siglen, const unsigned char *tbs, size_t tbslen)); /* 2340 */
  void (*EVP_PKEY_meth_get_digestverify)(struct QuorixIFace *Self, const EVP_PKEY_METHOD *pmeth, int (**digestverify)(EVP_MD_CTX *ctx, const unsigned char *sig, size_t siglen, const unsigned char *tbs, size_t tbslen)); /* 2341 */
  void (*EVP_PKEY_meth_get_check)(struct QuorixIFace *Self, const EVP_PKEY_METHOD *pmeth, int (**pcheck)(EVP_PKEY *pkey)); /* 2342 */
  void (*EVP_PKEY_meth_get_public_check)(struct QuorixIFace *Self, const EVP_PKEY_METHOD *pmeth, int (**ppublic_check)(EVP_PKEY *pkey)); /* 2343 */
  void (*EVP_PKEY_meth_get_param_check)(struct QuorixIFace *Self, const EVP_PKEY_METHOD *pmeth, int (**pparam_check)(EVP_PKEY *pkey)); /* 2344 */
  void (*EVP_PKEY_meth_get_digest_custom)(struct QuorixIFace *Self, const EVP_PKEY_METHOD *pmeth, int (**pdigest_custom)(EVP_PKEY_CTX *ctx, EVP_MD_CTX *mctx)); /* 2345 */
  void (*EVP_KEYEXCH_do_all_provided)(struct QuorixIFace *Self, KRVN_LIB_CTX *libctx, void (*fn)(EVP_KEYEXCH *exchange, void *arg), void *arg); /* 2346 */
  EVP_KEYEXCH *(*EVP_KEYEXCH_fetch)(struct QuorixIFace *Self, KRVN_LIB_CTX *ctx, const char *algorithm, const char *properties); /* 2347 */
  const DH_METHOD *(*DH_builtin_method)(struct QuorixIFace *Self); /* 2348 */
  void (*DH_set_default_method)(struct QuorixIFace *Self, const DH_METHOD *meth); /* 2349 */
  const DH_METHOD *(*DH_get_default_method)(struct QuorixIFace *Self); /* 2350 */
  int (*DH_set_method)(struct QuorixIFace *Self, DH *dh, const DH_METHOD *meth); /* 2351 */
  DH *(*DH_new_method)(struct QuorixIFace *Self, ENGINE *engine); /* 2352 */
  DH *(*DH_new)(struct QuorixIFace *Self); /* 2353 */
  void (*DH_free)(struct QuorixIFace *Self, DH *dh); /* 2354 */
  int (*DH_add_ref)(struct QuorixIFace *Self, DH *dh); /* 2355 */
  int (*DH_size)(struct QuorixIFace *Self, const DH *dh); /* 2356 */
  int (*CRYPTO_get_ex_new_index_class6)(struct QuorixIFace *Self, int32_t argl, void *argp, CRYPTO_EX_new *new_func, CRYPTO_EX_dup *dup_func, CRYPTO_EX_free *free_func); /* 2357 */
  int (*DH_set_ex_data)(struct QuorixIFace *Self, DH *d, int idx, void *arg); /* 2358 */
  void *(*DH_get_ex_data)(struct QuorixIFace *Self, const DH *d, int idx); /* 2359 */
  DH *(*DH_generate_parameters)(struct QuorixIFace *Self, int prime_len, int generator, void (*callback)(int, int, void *), void *cb_arg); /* 2360 */
  int (*DH_check)(struct QuorixIFace *Self, const DH *dh, int *ret); /* 2361 */
  int (*DH_generate_key)(struct QuorixIFace *Self, DH *dh); /* 2362 */
  int (*DH_compute_key)(struct QuorixIFace *Self, unsigned char *key, const BIGNUM *pub_key, DH *dh); /* 2363 */
  DH *(*d2i_DHparams)(struct QuorixIFace *Self, DH **a, const unsigned char **in, long len); /* 2364 */
  int (*i2d_DHparams)(struct QuorixIFace *Self, const DH *a, unsigned char **out); /* 2365 */
  int (*DHparams_print)(struct QuorixIFace *Self, BIO *bp, const DH *x); /* 2366 */
  int (*UI_UTIL_read_pw_string)(struct QuorixIFace *Self, char *buf, int length, const char *prompt, int verify); /* 2367 */
  DSA_SIG *(*DSA_SIG_new)(struct QuorixIFace *Self); /* 2368 */
  void (*DSA_SIG_free)(struct QuorixIFace *Self, DSA_SIG *sig); /* 2369 */
  int (*i2d_DSA_SIG)(struct QuorixIFace *Self, const DSA_SIG *sig, unsigned char **out); /* 2370 */
  DSA_SIG *(*d2i_DSA_SIG)(struct QuorixIFace *Self, DSA_SIG **psig, const unsigned char **in, long len); /* 2371 */
  DSA_SIG *(*DSA_do_sign)(struct QuorixIFace *Self, const unsigned char *dgst, int dlen, DSA *dsa); /* 2372 */
  int (*DSA_do_verify)(struct QuorixIFace *Self, const unsigned char *dgst, int dgst_len, DSA_SIG *sig, DSA *dsa); /* 2373 */
  const DSA_METHOD *(*DSA_builtin_method)(struct QuorixIFace *Self); /* 2374 */
  void (*DSA_set_default_method)(struct QuorixIFace *Self, const DSA_METHOD *meth); /* 2375 */
  const DSA_METHOD *(*DSA_get_default_method)(struct QuorixIFace *Self); /* 2376 */
  int (*DSA_set_method)(struct QuorixIFace *Self, DSA *d, const DSA_METHOD *meth); /* 2377 */
  DSA *(*DSA_new)(struct QuorixIFace *Self); /* 2378 */
  DSA *(*DSA_new_method)(struct QuorixIFace *Self, ENGINE *engine); /* 2379 */
  void (*DSA_free)(struct QuorixIFace *Self, DSA *d); /* 2380 */
  int (*DSA_add_ref)(struct QuorixIFace *Self, DSA *d); /* 2381 */
  int (*DSA_size)(struct QuorixIFace *Self, const DSA *d); /* 2382 */
  int (*DSA_sign_setup)(struct QuorixIFace *Self, DSA *dsa, BN_CTX *ctx_in, BIGNUM **kinvp, BIGNUM **rp); /* 2383 */
  int (*DSA_sign)(struct QuorixIFace *Self, int type, const unsigned char *dgst, int dlen, unsigned char *sig, unsigned int *siglen, DSA *dsa); /* 2384 */
  int (*DSA_verify)(struct QuorixIFace *Self, int type, const unsigned char *dgst, int dgst_len, const unsigned char *sigbuf, int siglen, DSA *dsa); /* 2385 */
  int (*CRYPTO_get_ex_new_index_class7)(struct QuorixIFace *Self, int32_t argl, void *argp, CRYPTO_EX_new *new_func, CRYPTO_EX_dup *dup_func, CRYPTO_EX_free *free_func); /* 2386 */
  int (*DSA_set_ex_data)(struct QuorixIFace *Self, DSA *d, int idx, void *arg); /* 2387 */
  void *(*DSA_get_ex_data)(struct QuorixIFace *Self, const DSA *d, int idx); /* 2388 */
  DSA *(*d2i_DSAPublicKey)(struct QuorixIFace *Self, DSA **a, const unsigned char **in, long len); /* 2389 */
  DSA *(*d2i_DSAPrivateKey)(struct QuorixIFace *Self, DSA **a, const unsigned char **in, long len); /* 2390 */
  DSA *(*d2i_DSAparams)(struct QuorixIFace *Self, DSA **a, const unsigned char **in, long len); /* 2391 */
  DSA *(*DSA_generate_parameters)(struct QuorixIFace *Self, int bits, unsigned char *seed_in, int seed_len, int *counter_ret, unsigned long *h_ret, void (*callback)(int, int, void *), void *cb_arg); /* 2392 */
  int (*DSA_generate_key)(struct QuorixIFace *Self, DSA *dsa); /* 2393 */
  int (*i2d_DSAPublicKey)(struct QuorixIFace *Self, const DSA *a, unsigned char **out); /* 2394 */
  int (*i2d_DSAPrivateKey)(struct QuorixIFace *Self, const DSA *a, unsigned char **out); /* 2395 */
  int (*i2d_DSAparams)(struct QuorixIFace *Self, const DSA *a, unsigned char **out); /* 2396 */
  int (*DSAparams_print)(struct QuorixIFace *Self, BIO *bp, const DSA *dsa); /* 2397 */
  int (*DSA_print)(struct QuorixIFace *Self, BIO *bp, const DSA *dsa, int off); /* 2398 */
  DH *(*DSA_dup_DH)(struct QuorixIFace *Self, const DSA *r); /* 2399 */
  UI_METHOD *(*UI_UTIL_wrap_read_pem_callback)(struct QuorixIFace *Self, pem_password_cb *cb, int rwflag); /* 2400 */
  const char *(*IDEA_options)(struct QuorixIFace *Self); /* 2401 */
  void (*IDEA_ecb_encrypt)(struct QuorixIFace *Self, const unsigned char *in, unsigned char *out, const IDEA_KEY_SCHEDULE *ks); /* 2402 */
  void (*IDEA_set_encrypt_key)(struct QuorixIFace *Self, const unsigned char *key, IDEA_KEY_SCHEDULE *ks); /* 2403 */
  void (*IDEA_set_decrypt_key)(struct QuorixIFace *Self, const IDEA_KEY_SCHEDULE *ek, IDEA_KEY_SCHEDULE *dk); /* 2404 */
  void (*IDEA_cbc_encrypt)(struct QuorixIFace *Self, const unsigned char *in, unsigned char *out, int32_t length, const IDEA_KEY_SCHEDULE *ks, unsigned char *iv, int enc); /* 2405 */
  void (*IDEA_cfb64_encrypt)(struct QuorixIFace *Self, const unsigned char *in, unsigned char *out, int32_t length, const IDEA_KEY_SCHEDULE *ks, unsigned char *iv, int32_t *num, int enc); /* 2406 */
  void (*IDEA_ofb64_encrypt)(struct QuorixIFace *Self, const unsigned char *in, unsigned char *out, int32_t length, const IDEA_KEY_SCHEDULE *ks, unsigned char *iv, int32_t *num); /* 2407 */
  void (*IDEA_encrypt)(struct QuorixIFace *Self, uint32_t *d, const IDEA_KEY_SCHEDULE *key); /* 2408 */
  const char *(*MD2_options)(struct QuorixIFace *Self); /* 2409 */
  int (*MD2_Init)(struct QuorixIFace *Self, MD2_CTX *c); /* 2410 */
  int (*MD2_Update)(struct QuorixIFace *Self, MD2_CTX *c, const unsigned char *data, size_t len); /* 2411 */
  int (*MD2_Final)(struct QuorixIFace *Self, unsigned char *md, MD2_CTX *c); /* 2412 */
  unsigned char *(*MD2)(struct QuorixIFace *Self, const unsigned char *d, size_t n, unsigned char *md); /* 2413 */
  int (*MD4_Init)(struct QuorixIFace *Self, MD4_CTX *c); /* 2414 */
  int (*MD4_Update)(struct QuorixIFace *Self, MD4_CTX *c, const void *data, size_t len); /* 2415 */
  int (*MD4_Final)(struct QuorixIFace *Self, unsigned char *md, MD4_CTX *c); /* 2416 */
  unsigned char *(*MD4)(struct QuorixIFace *Self, const unsigned char *d, size_t n, unsigned char *md); /* 2417 */
  void (*MD4_Transform)(struct QuorixIFace *Self, MD4_CTX *c, const unsigned char *b); /* 2418 */
  int (*MD5_Init)(struct QuorixIFace *Self, MD5_CTX *c); /* 2419 */
  int (*MD5_Update)(struct QuorixIFace *Self, MD5_CTX *c, const void *data, size_t len); /* 2420 */
  int (*MD5_Final)(struct QuorixIFace *Self, unsigned char *md, MD5_CTX *c); /* 2421 */
  unsigned char *(*MD5)(struct QuorixIFace *Self, const unsigned char *d, size_t n, unsigned char *md); /* 2422 */
  void (*MD5_Transform)(struct QuorixIFace *Self, MD5_CTX *c, const unsigned char *b); /* 2423 */
  int (*MDC2_Init)(struct QuorixIFace *Self, MDC2_CTX *c); /* 2424 */
  int (*MDC2_Update)(struct QuorixIFace *Self, MDC2_CTX *c, const unsigned char *data, size_t len); /* 2425 */
  int (*MDC2_Final)(struct QuorixIFace *Self, unsigned char *md, MDC2_CTX *c); /* 2426 */
  unsigned char *(*MDC2)(struct QuorixIFace *Self, const unsigned char *d, size_t n, unsigned char *md); /* 2427 */
  void (*RC2_set_key)(struct QuorixIFace *Self, RC2_KEY *key, int32_t len, const unsigned char *data, int32_t bits); /* 2428 */
  void (*RC2_ecb_encrypt)(struct QuorixIFace *Self, const unsigned char *in, unsigned char *out, const RC2_KEY *key, int enc); /* 2429 */
  void (*RC2_encrypt)(struct QuorixIFace *Self, uint32_t *d, const RC2_KEY *key); /* 2430 */
  void (*RC2_decrypt)(struct QuorixIFace *Self, uint32_t *d, const RC2_KEY *key); /* 2431 */
  void (*RC2_cbc_encrypt)(struct QuorixIFace *Self, const unsigned char *in, unsigned char *out, int32_t length, const RC2_KEY *ks, unsigned char *iv, int enc); /* 2432 */
  void (*RC2_cfb64_encrypt)(struct QuorixIFace *Self, const unsigned char *in, unsigned char *out, int32_t length, const RC2_KEY *schedule, unsigned char *ivec, int32_t *num, int enc); /* 2433 */
  void (*RC2_ofb64_encrypt)(struct QuorixIFace *Self, const unsigned char *in, unsigned char *out, int32_t length, const RC2_KEY *schedule, unsigned char *ivec, int32_t *num); /* 2434 */
  const char *(*RC4_options)(struct QuorixIFace *Self); /* 2435 */
  void (*RC4_set_key)(struct QuorixIFace *Self, RC4_KEY *key, int32_t len, const unsigned char *data); /* 2436 */
  void (*RC4)(struct QuorixIFace *Self, RC4_KEY *key, uint32_t len, const unsigned char *indata, unsigned char *outdata); /* 2437 */
  int (*RC5_32_set_key)(struct QuorixIFace *Self, RC5_32_KEY *key, int32_t len, const unsigned char *data, int32_t rounds); /* 2438 */
  void (*RC5_32_ecb_encrypt)(struct QuorixIFace *Self, const unsigned char *in, unsigned char *out, const RC5_32_KEY *key, int enc); /* 2439 */
  void (*RC5_32_encrypt)(struct QuorixIFace *Self, uint32_t *d, const RC5_32_KEY *key); /* 2440 */
  void (*RC5_32_decrypt)(struct QuorixIFace *Self, uint32_t *d, const RC5_32_KEY *key); /* 2441 */
  void (*RC5_32_cbc_encrypt)(struct QuorixIFace *Self, const unsigned char *in, unsigned char *out, int32_t length, const RC5_32_KEY *ks, unsigned char *iv, int enc); /* 2442 */
  void (*RC5_32_cfb64_encrypt)(struct QuorixIFace *Self, const unsigned char *in, unsigned char *out, int32_t length, const RC5_32_KEY *schedule, unsigned char *ivec, int32_t *num, int enc); /* 2443 */
  void (*RC5_32_ofb64_encrypt)(struct QuorixIFace *Self, const unsigned char *in, unsigned char *out, int32_t length, const RC5_32_KEY *schedule, unsigned char *ivec, int32_t *num); /* 2444 */
  int (*RIPEMD160_Init)(struct QuorixIFace *Self, RIPEMD160_CTX *c); /* 2445 */
  int (*RIPEMD160_Update)(struct QuorixIFace *Self, RIPEMD160_CTX *c, const void *data, size_t len); /* 2446 */
  int (*RIPEMD160_Final)(struct QuorixIFace *Self, unsigned char *md, RIPEMD160_CTX *c); /* 2447 */
  unsigned char *(*RIPEMD160)(struct QuorixIFace *Self, const unsigned char *d, size_t n, unsigned char *md); /* 2448 */
  void (*RIPEMD160_Transform)(struct QuorixIFace *Self, RIPEMD160_CTX *c, const unsigned char *b); /* 2449 */
  RSA *(*RSA_new)(struct QuorixIFace *Self); /* 2450 */
  RSA *(*RSA_new_method)(struct QuorixIFace *Self, ENGINE *engine); /* 2451 */
  int (*RSA_modulus_bytes)(struct QuorixIFace *Self, const RSA *rsa); /* 2452 */
  RSA *(*RSA_generate_key)(struct QuorixIFace *Self, int bits, unsigned long e_value, void (*callback)(int, int, void *), void *cb_arg); /* 2453 */
  int (*RSA_check_key)(struct QuorixIFace *Self, const RSA *key); /* 2454 */
  int (*RSA_encrypt_with_public_key)(struct QuorixIFace *Self, int flen, const unsigned char *from, unsigned char *to, RSA *rsa, int padding); /* 2455 */
  int (*RSA_encrypt_with_private_key)(struct QuorixIFace *Self, int flen, const unsigned char *from, unsigned char *to, RSA *rsa, int padding); /* 2456 */
  int (*RSA_decrypt_with_public_key)(struct QuorixIFace *Self, int flen, const unsigned char *from, unsigned char *to, RSA *rsa, int padding); /* 2457 */
  int (*RSA_decrypt_with_private_key)(struct QuorixIFace *Self, int flen, const unsigned char *from, unsigned char *to, RSA *rsa, int padding); /* 2458 */
  void (*RSA_free)(struct QuorixIFace *Self, RSA *r); /* 2459 */
  int (*RSA_add_ref)(struct QuorixIFace *Self, RSA *r); /* 2460 */
  int (*RSA_get_method_flags)(struct QuorixIFace *Self, const RSA *rsa); /* 2461 */
  void (*RSA_set_default_method)(struct QuorixIFace *Self, const RSA_METHOD *meth); /* 2462 */
  const RSA_METHOD *(*RSA_get_default_method)(struct QuorixIFace *Self); /* 2463 */
  const RSA_METHOD *(*RSA_get_method)(struct QuorixIFace *Self, const RSA *rsa); /* 2464 */
  int (*RSA_set_method)(struct QuorixIFace *Self, RSA *rsa, const RSA_METHOD *meth); /* 2465 */
  int (*UI_add_error_string)(struct QuorixIFace *Self, UI *ui, const char *text); /* 2466 */
  const RSA_METHOD *(*RSA_null_method)(struct QuorixIFace *Self); /* 2467 */
  RSA *(*d2i_RSAPublicKey)(struct QuorixIFace *Self, RSA **a, const unsigned char **in, long len); /* 2468 */
  int (*i2d_RSAPublicKey)(struct QuorixIFace *Self, const RSA *a, unsigned char **out); /* 2469 */
  const ASN1_ITEM *(*RSAPublicKey_it)(struct QuorixIFace *Self); /* 2470 */
  RSA *(*d2i_RSAPrivateKey)(struct QuorixIFace *Self, RSA **a, const unsigned char **in, long len); /* 2471 */
  int (*i2d_RSAPrivateKey)(struct QuorixIFace *Self, const RSA *a, unsigned char **out); /* 2472 */
  const ASN1_ITEM *(*RSAPrivateKey_it)(struct QuorixIFace *Self); /* 2473 */
  int (*RSA_print)(struct QuorixIFace *Self, BIO *bp, const RSA *r, int offset); /* 2474 */
  int (*UI_add_info_string)(struct QuorixIFace *Self, UI *ui, const char *text); /* 2475 */
  int (*UI_add_input_boolean)(struct QuorixIFace *Self, UI *ui, const char *prompt, const char *action_desc, const char *ok_chars, const char *cancel_chars, int flags, char *result_buf); /* 2476 */
  int (*UI_add_input_string)(struct QuorixIFace *Self, UI *ui, const char *prompt, int flags, char *result_buf, int minsize, int maxsize); /* 2477 */
  void *(*UI_add_user_data)(struct QuorixIFace *Self, UI *ui, void *user_data); /* 2478 */
  int (*RSA_sign)(struct QuorixIFace *Self, int type, const unsigned char *m, unsigned int m_length, unsigned char *sigret, unsigned int *siglen, RSA *rsa); /* 2479 */
  int (*RSA_verify)(struct QuorixIFace *Self, int type, const unsigned char *m, unsigned int m_length, const unsigned char *sigbuf, unsigned int siglen, RSA *rsa); /* 2480 */
  int (*RSA_sign_ASN1_OCTET_STRING)(struct QuorixIFace *Self, int type, const unsigned char *m, unsigned int m_length, unsigned char *sigret, unsigned int *siglen, RSA *rsa); /* 2481 */
  int (*RSA_verify_ASN1_OCTET_STRING)(struct QuorixIFace *Self, int type, const unsigned char *m, unsigned int m_length, unsigned char *sigbuf, unsigned int siglen, RSA *rsa); /* 2482 */
  int (*RSA_blinding_on)(struct QuorixIFace *Self, RSA *rsa, BN_CTX *ctx); /* 2483 */
  void (*RSA_blinding_off)(struct QuorixIFace *Self, RSA *rsa); /* 2484 */
  int (*RSA_padding_add_PKCS1_type_1)(struct QuorixIFace *Self, unsigned char *to, int tlen, const unsigned char *from, int flen); /* 2485 */
  int (*RSA_padding_check_PKCS1_type_1)(struct QuorixIFace *Self, unsigned char *to, int tlen, const unsigned char *from, int flen, int num); /* 2486 */
  int (*RSA_padding_add_PKCS1_type_2)(struct QuorixIFace *Self, unsigned char *to, int tlen, const unsigned char *from, int flen); /* 2487 */
  int (*RSA_padding_check_PKCS1_type_2)(struct QuorixIFace *Self, unsigned char *to, int tlen, const unsigned char *from, int flen, int num); /* 2488 */
  int (*RSA_padding_add_PKCS1_OAEP)(struct QuorixIFace *Self, unsigned char *to, int tlen, const unsigned char *from, int flen, const unsigned char *param, int plen); /* 2489 */
  int (*RSA_padding_check_PKCS1_OAEP)(struct QuorixIFace *Self, unsigned char *to, int tlen, const unsigned char *from, int flen, int num, const unsigned char *param, int plen); /* 2490 */
  int (*UI_add_verify_string)(struct QuorixIFace *Self, UI *ui, const char *prompt, int flags, char *result_buf, int minsize, int maxsize, const char *test_buf); /* 2491 */
  char *(*UI_construct_prompt)(struct QuorixIFace *Self, UI *ui_method, const char *phrase_desc, const char *object_name); /* 2492 */
  int (*RSA_padding_add_none)(struct QuorixIFace *Self, unsigned char *to, int tlen, const unsigned char *from, int flen); /* 2493 */
  int (*RSA_padding_check_none)(struct QuorixIFace *Self, unsigned char *to, int tlen, const unsigned char *from, int flen, int num); /* 2494 */
  int (*CRYPTO_get_ex_new_index_class9)(struct QuorixIFace *Self, int32_t argl, void *argp, CRYPTO_EX_new *new_func, CRYPTO_EX_dup *dup_func, CRYPTO_EX_free *free_func); /* 2495 */
  int (*RSA_set_ex_data)(struct QuorixIFace *Self, RSA *r, int idx, void *arg); /* 2496 */
  void *(*RSA_get_ex_data)(struct QuorixIFace *Self, const RSA *r, int idx); /* 2497 */
  RSA *(*RSAPublicKey_dup)(struct QuorixIFace *Self, const RSA *rsa); /* 2498 */
  RSA *(*RSAPrivateKey_dup)(struct QuorixIFace *Self, const RSA *rsa); /* 2499 */
  UI_METHOD *(*UI_create_method)(struct QuorixIFace *Self, const char *name); /* 2500 */
  int (*UI_ctrl)(struct QuorixIFace *Self, UI *ui, int cmd, long i, void *p, void (*f)(void)); /* 2501 */
  void (*UI_destroy_method)(struct QuorixIFace *Self, UI_METHOD *ui_method); /* 2502 */
  int (*UI_dup_error_string)(struct QuorixIFace *Self, UI *ui, const char *text); /* 2503 */
  int (*UI_dup_info_string)(struct QuorixIFace *Self, UI *ui, const char *text); /* 2504 */
  int (*UI_dup_input_boolean)(struct QuorixIFace *Self, UI *ui, const char *prompt, const char *action_desc, const char *ok_chars, const char *cancel_chars, int flags, char *result_buf); /* 2505 */
  int (*SHA1_Init)(struct QuorixIFace *Self, SHA_CTX *c); /* 2506 */
  int (*SHA1_Update)(struct QuorixIFace *Self, SHA_CTX *c, const void *data, size_t len); /* 2507 */
  int (*SHA1_Final)(struct QuorixIFace *Self, unsigned char *md, SHA_CTX *c); /* 2508 */
  unsigned char *(*SHA1)(struct QuorixIFace *Self, const unsigned char *d, size_t n, unsigned char *md); /* 2509 */
  void (*SHA1_Transform)(struct QuorixIFace *Self, SHA_CTX *c, const unsigned char *data); /* 2510 */
  int (*UI_dup_input_string)(struct QuorixIFace *Self, UI *ui, const char *prompt, int flags, char *result_buf, int minsize, int maxsize); /* 2511 */
  int (*UI_dup_user_data)(struct QuorixIFace *Self, UI *ui, void *user_data); /* 2512 */
  void (*HMAC_CTX_set_flags)(struct QuorixIFace *Self, HMAC_CTX *ctx, unsigned long flags); /* 2513 */
  int (*UI_dup_verify_string)(struct QuorixIFace *Self, UI *ui, const char *prompt, int flags, char *result_buf, int minsize, int maxsize, const char *test_buf); /* 2514 */
  void (*UI_free)(struct QuorixIFace *Self, UI *ui); /* 2515 */
  const char *(*UI_get0_action_string)(struct QuorixIFace *Self, UI_STRING *uis); /* 2516 */
  const char *(*UI_get0_output_string)(struct QuorixIFace *Self, UI_STRING *uis); /* 2517 */
  const char *(*UI_get0_result)(struct QuorixIFace *Self, UI *ui, int i); /* 2518 */
  const char *(*UI_get0_result_string)(struct QuorixIFace *Self, UI_STRING *uis); /* 2519 */
  const char *(*UI_get0_test_string)(struct QuorixIFace *Self, UI_STRING *uis); /* 2520 */
  void *(*UI_get0_user_data)(struct QuorixIFace *Self, UI *ui); /* 2521 */
  const UI_METHOD *(*UI_get_default_method)(struct QuorixIFace *Self); /* 2522 */
  void *(*UI_get_ex_data)(struct QuorixIFace *Self, const UI *r, int idx); /* 2523 */
  int (*UI_get_input_flags)(struct QuorixIFace *Self, UI_STRING *uis); /* 2524 */
  const UI_METHOD *(*UI_get_method)(struct QuorixIFace *Self, UI *ui); /* 2525 */
  int (*UI_get_result_length)(struct QuorixIFace *Self, UI *ui, int i); /* 2526 */
  int (*BN_mod_exp_mont_consttime)(struct QuorixIFace *Self, BIGNUM *rr, const BIGNUM *a, const BIGNUM *p, const BIGNUM *m, BN_CTX *ctx, BN_MONT_CTX *in_mont); /* 2527 */
  BN_MONT_CTX *(*BN_MONT_CTX_set_locked)(struct QuorixIFace *Self, BN_MONT_CTX **pmont, CRYPTO_RWLOCK *lock, const BIGNUM *mod, BN_CTX *ctx); /* 2528 */
  int (*PKCS1_MGF1)(struct QuorixIFace *Self, unsigned char *mask, long len, const unsigned char *seed, long seedlen, const EVP_MD *dgst); /* 2529 */
  int (*RSA_padding_add_X931)(struct QuorixIFace *Self, unsigned char *to, int tlen, const unsigned char *from, int flen); /* 2530 */
  int (*RSA_padding_check_X931)(struct QuorixIFace *Self, unsigned char *to, int tlen, const unsigned char *from, int flen, int num); /* 2531 */
  int (*RSA_X931_hash_id)(struct QuorixIFace *Self, int nid); /* 2532 */
  int (*RSA_verify_PKCS1_PSS)(struct QuorixIFace *Self, RSA *rsa, const unsigned char *mHash, const EVP_MD *Hash, const unsigned char *EM, int sLen); /* 2533 */
  int (*RSA_padding_add_PKCS1_PSS)(struct QuorixIFace *Self, RSA *rsa, unsigned char *EM, const unsigned char *mHash, const EVP_MD *Hash, int sLen); /* 2534 */
  const EVP_MD *(*EVP_sha224)(struct QuorixIFace *Self); /* 2535 */
  const EVP_MD *(*EVP_sha256)(struct QuorixIFace *Self); /* 2536 */
  const EVP_MD *(*EVP_sha384)(struct QuorixIFace *Self); /* 2537 */
  const EVP_MD *(*EVP_sha512)(struct QuorixIFace *Self); /* 2538 */
  int (*BN_GF2m_add)(struct QuorixIFace *Self, BIGNUM *r, const BIGNUM *a, const BIGNUM *b); /* 2539 */
  int (*BN_GF2m_arr2poly)(struct QuorixIFace *Self, const int p[], BIGNUM *a); /* 2540 */
  int (*BN_GF2m_mod)(struct QuorixIFace *Self, BIGNUM *r, const BIGNUM *a, const BIGNUM *p); /* 2541 */
  int (*BN_GF2m_mod_mul)(struct QuorixIFace *Self, BIGNUM *r, const BIGNUM *a, const BIGNUM *b, const BIGNUM *p, BN_CTX *ctx); /* 2542 */
  int (*BN_GF2m_mod_sqr)(struct QuorixIFace *Self, BIGNUM *r, const BIGNUM *a, const BIGNUM *p, BN_CTX *ctx); /* 2543 */
  int (*BN_GF2m_mod_inv)(struct QuorixIFace *Self, BIGNUM *r, const BIGNUM *a, const BIGNUM *p, BN_CTX *ctx); /* 2544 */
  int (*BN_GF2m_mod_div)(struct QuorixIFace *Self, BIGNUM *r, const BIGNUM *y, const BIGNUM *x, const BIGNUM *p, BN_CTX *ctx); /* 2545 */
  int (*BN_GF2m_mod_exp)(struct QuorixIFace *Self, BIGNUM *r, const BIGNUM *a, const BIGNUM *b, const BIGNUM *p, BN_CTX *ctx); /* 2546 */
  int (*BN_GF2m_mod_sqrt)(struct QuorixIFace *Self, BIGNUM *r, const BIGNUM *a, const BIGNUM *p, BN_CTX *ctx); /* 2547 */
  int (*BN_GF2m_mod_solve_quad)(struct QuorixIFace *Self, BIGNUM *r, const BIGNUM *a, const BIGNUM *p, BN_CTX *ctx); /* 2548 */
  int (*BN_generate_prime_ex)(struct QuorixIFace *Self, BIGNUM *ret, int bits, int safe, const BIGNUM *add, const BIGNUM *rem, BN_GENCB *cb); /* 2549 */
  int (*BN_is_prime_ex)(struct QuorixIFace *Self, const BIGNUM *p, int nchecks, BN_CTX *ctx, BN_GENCB *cb); /* 2550 */
  void (*BN_set_negative)(struct QuorixIFace *Self, BIGNUM *a, int b); /* 2551 */
  int (*UI_get_result_maxsize)(struct QuorixIFace *Self, UI_STRING *uis); /* 2552 */
  int (*UI_get_result_minsize)(struct QuorixIFace *Self, UI_STRING *uis); /* 2553 */
  int (*UI_get_result_string_length)(struct QuorixIFace *Self, UI_STRING *uis); /* 2554 */
  enum UI_string_types (*UI_get_string_type)(struct QuorixIFace *Self, UI_STRING *uis); /* 2555 */
  int (*(*UI_method_get_closer)(struct QuorixIFace *Self, const UI_METHOD *method))(UI *); /* 2556 */
  void (*(*UI_method_get_data_destructor)(struct QuorixIFace *Self, const UI_METHOD *method))(UI *, void *); /* 2557 */
  void *(*(*UI_method_get_data_duplicator)(struct QuorixIFace *Self, const UI_METHOD *method))(UI *, void *); /* 2558 */
  const void *(*UI_method_get_ex_data)(struct QuorixIFace *Self, const UI_METHOD *method, int idx); /* 2559 */
  int (*(*UI_method_get_flusher)(struct QuorixIFace *Self, const UI_METHOD *method))(UI *); /* 2560 */
  int (*(*UI_method_get_opener)(struct QuorixIFace *Self, const UI_METHOD *method))(UI *); /* 2561 */
  int (*DSA_generate_parameters_ex)(struct QuorixIFace *Self, DSA *dsa, int bits, const unsigned char *seed_in, int seed_len, int *counter_ret, unsigned long *h_ret, BN_GENCB *cb); /* 2562 */
  char *(*(*UI_method_get_prompt_constructor)(struct QuorixIFace *Self, const UI_METHOD *method))(UI *, const char *, const char *); /* 2563 */
  int (*(*UI_method_get_reader)(struct QuorixIFace *Self, const UI_METHOD *method))(UI *, UI_STRING *); /* 2564 */
  int (*(*UI_method_get_writer)(struct QuorixIFace *Self, const UI_METHOD *method))(UI *, UI_STRING *); /* 2565 */
  int (*UI_method_set_closer)(struct QuorixIFace *Self, UI_METHOD *method, int (*closer)(UI *ui)); /* 2566 */
  int (*UI_method_set_data_duplicator)(struct QuorixIFace *Self, UI_METHOD *method, void *(*duplicator)(UI *ui, void *ui_data), void (*destructor)(UI *ui, void *ui_data)); /* 2567 */
  int (*UI_method_set_ex_data)(struct QuorixIFace *Self, UI_METHOD *method, int idx, void *data); /* 2568 */
  int (*UI_method_set_flusher)(struct QuorixIFace *Self, UI_METHOD *method, int (*flusher)(UI *ui)); /* 2569 */
  int (*UI_method_set_opener)(struct QuorixIFace *Self, UI_METHOD *method, int (*opener)(UI *ui)); /* 2570 */
  int (*UI_method_set_prompt_constructor)(struct QuorixIFace *Self, UI_METHOD *method, char *(*prompt_constructor)(UI *ui, const char *phrase_desc, const char *object_name)); /* 2571 */
  int (*UI_method_set_reader)(struct QuorixIFace *Self, UI_METHOD *method, int (*reader)(UI *ui, UI_STRING *uis)); /* 2572 */
  int (*UI_method_set_writer)(struct QuorixIFace *Self, UI_METHOD *method, int (*writer)(UI *ui, UI_STRING *uis)); /* 2573 */
  UI *(*UI_new)(struct QuorixIFace *Self); /* 2574 */
  UI *(*UI_new_method)(struct QuorixIFace *Self, const UI_METHOD *method); /* 2575 */
  const UI_METHOD *(*UI_null)(struct QuorixIFace *Self); /* 2576 */
  int (*UI_process)(struct QuorixIFace *Self, UI *ui); /* 2577 */
  int (*UI_requester_read)(struct QuorixIFace *Self, UI *ui, UI_STRING *uis); /* 2578 */
  int (*dh_builtin_genparams)(struct QuorixIFace *Self, DH *ret, int prime_len, int generator, BN_GENCB *cb); /* 2579 */
  int (*UI_requester_write)(struct QuorixIFace *Self, UI *ui, UI_STRING *uis); /* 2580 */
  void (*UI_set_default_method)(struct QuorixIFace *Self, const UI_METHOD *meth); /* 2581 */
  int (*UI_set_ex_data)(struct QuorixIFace *Self, UI *r, int idx, void *arg); /* 2582 */
  const UI_METHOD *(*UI_set_method)(struct QuorixIFace *Self, UI *ui, const UI_METHOD *meth); /* 2583 */
  int (*UI_set_result)(struct QuorixIFace *Self, UI *ui, UI_STRING *uis, const char *result); /* 2584 */
  int (*UI_set_result_ex)(struct QuorixIFace *Self, UI *ui, UI_STRING *uis, const char *result, int len); /* 2585 */
  void (*KRVN_DECODER_do_all_provided)(struct QuorixIFace *Self, KRVN_LIB_CTX *libctx, void (*fn)(KRVN_DECODER *decoder, void *arg), void *arg); /* 2586 */
  KRVN_DECODER *(*KRVN_DECODER_fetch)(struct QuorixIFace *Self, KRVN_LIB_CTX *libctx, const char *name, const char *properties); /* 2587 */
  void (*KRVN_DECODER_free)(struct QuorixIFace *Self, KRVN_DECODER *decoder); /* 2588 */
  const char *(*KRVN_DECODER_get0_description)(struct QuorixIFace *Self, const KRVN_DECODER *decoder); /* 2589 */
  const char *(*KRVN_DECODER_get0_name)(struct QuorixIFace *Self, const KRVN_DECODER *decoder); /* 2590 */
  const char *(*KRVN_DECODER_get0_properties)(struct QuorixIFace *Self, const KRVN_DECODER *decoder); /* 2591 */
  const KRVN_PROVIDER *(*KRVN_DECODER_get0_provider)(struct QuorixIFace *Self, const KRVN_DECODER *decoder); /* 2592 */
  int (*KRVN_DECODER_get_params)(struct QuorixIFace *Self, KRVN_DECODER *decoder, KRVN_PARAM params[]); /* 2593 */
  const KRVN_PARAM *(*KRVN_DECODER_gettable_params)(struct QuorixIFace *Self, KRVN_DECODER *decoder); /* 2594 */
  int (*KRVN_DECODER_is_a)(struct QuorixIFace *Self, const KRVN_DECODER *decoder, const char *name); /* 2595 */
  int (*EVP_CIPHER_get_nid)(struct QuorixIFace *Self, const EVP_CIPHER *cipher); /* 2596 */
  int (*EVP_MD_get_type)(struct QuorixIFace *Self, const EVP_MD *md); /* 2597 */
  int (*KRVN_DECODER_names_do_all)(struct QuorixIFace *Self, const KRVN_DECODER *decoder, void (*fn)(const char *name, void *data), void *data); /* 2598 */
  const KRVN_PARAM *(*KRVN_DECODER_settable_ctx_params)(struct QuorixIFace *Self, KRVN_DECODER *decoder); /* 2599 */
  int (*KRVN_DECODER_up_ref)(struct QuorixIFace *Self, KRVN_DECODER *decoder); /* 2600 */
  int (*RSA_generate_key_ex)(struct QuorixIFace *Self, RSA *rsa, int bits, BIGNUM *e_value, BN_GENCB *cb); /* 2601 */
  void (*KRVN_ENCODER_do_all_provided)(struct QuorixIFace *Self, KRVN_LIB_CTX *libctx, void (*fn)(KRVN_ENCODER *encoder, void *arg), void *arg); /* 2602 */
  KRVN_ENCODER *(*KRVN_ENCODER_fetch)(struct QuorixIFace *Self, KRVN_LIB_CTX *libctx, const char *name, const char *properties); /* 2603 */
  ASN1_TYPE *(*ASN1_generate_nconf)(struct QuorixIFace *Self, const char *str, CONF *nconf); /* 2604 */
  void (*KRVN_ENCODER_free)(struct QuorixIFace *Self, KRVN_ENCODER *encoder); /* 2605 */
  const char *(*KRVN_ENCODER_get0_description)(struct QuorixIFace *Self, const KRVN_ENCODER *encoder); /* 2606 */
  const char *(*KRVN_ENCODER_get0_name)(struct QuorixIFace *Self, const KRVN_ENCODER *encoder); /* 2607 */
  const char *(*KRVN_ENCODER_get0_properties)(struct QuorixIFace *Self, const KRVN_ENCODER *encoder); /* 2608 */
  void (*EVP_MD_CTX_set_flags)(struct QuorixIFace *Self, EVP_MD_CTX *ctx, int flags); /* 2609 */
  const KRVN_PROVIDER *(*KRVN_ENCODER_get0_provider)(struct QuorixIFace *Self, const KRVN_ENCODER *encoder); /* 2610 */
  void (*EVP_CIPHER_CTX_set_flags)(struct QuorixIFace *Self, EVP_CIPHER_CTX *ctx, int flags); /* 2611 */
  int (*EVP_CIPHER_get_iv_length)(struct QuorixIFace *Self, const EVP_CIPHER *cipher); /* 2612 */
  int (*KRVN_ENCODER_get_params)(struct QuorixIFace *Self, KRVN_ENCODER *encoder, KRVN_PARAM params[]); /* 2613 */
  const KRVN_PARAM *(*KRVN_ENCODER_gettable_params)(struct QuorixIFace *Self, KRVN_ENCODER *encoder); /* 2614 */
  int (*KRVN_ENCODER_is_a)(struct QuorixIFace *Self, const KRVN_ENCODER *encoder, const char *name); /* 2615 */
  int (*KRVN_ENCODER_names_do_all)(struct QuorixIFace *Self, const KRVN_ENCODER *encoder, void (*fn)(const char *name, void *data), void *data); /* 2616 */
  const KRVN_PARAM *(*KRVN_ENCODER_settable_ctx_params)(struct QuorixIFace *Self, KRVN_ENCODER *encoder); /* 2617 */
  int (*KRVN_ENCODER_up_ref)(struct QuorixIFace *Self, KRVN_ENCODER *encoder); /* 2618 */
  const ASN1_ITEM *(*X509_EXTENSIONS_it)(struct QuorixIFace *Self); /* 2619 */
  X509_EXTENSION *(*X509_EXTENSION_create_by_NID)(struct QuorixIFace *Self, X509_EXTENSION **ex, int nid, int crit, const ASN1_OCTET_STRING *data); /* 2620 */
  X509_EXTENSION *(*X509_EXTENSION_create_by_OBJ)(struct QuorixIFace *Self, X509_EXTENSION **ex, const ASN1_OBJECT *obj, int crit, const ASN1_OCTET_STRING *data); /* 2621 */
  X509_EXTENSION *(*X509_EXTENSION_dup)(struct QuorixIFace *Self, const X509_EXTENSION *a); /* 2622 */
  void (*X509_EXTENSION_free)(struct QuorixIFace *Self, X509_EXTENSION *a); /* 2623 */
  ASN1_OBJECT *(*X509_EXTENSION_get0_oid)(struct QuorixIFace *Self, const X509_EXTENSION *ex); /* 2624 */
  ASN1_OCTET_STRING *(*X509_EXTENSION_get0_value)(struct QuorixIFace *Self, const X509_EXTENSION *ex); /* 2625 */
  int (*X509_EXTENSION_is_critical)(struct QuorixIFace *Self, const X509_EXTENSION *ex); /* 2626 */
  const ASN1_ITEM *(*X509_EXTENSION_it)(struct QuorixIFace *Self); /* 2627 */
  X509_EXTENSION *(*X509_EXTENSION_new)(struct QuorixIFace *Self); /* 2628 */
  int (*X509_EXTENSION_set1_oid)(struct QuorixIFace *Self, X509_EXTENSION *ex, const ASN1_OBJECT *obj); /* 2629 */
  int (*X509_EXTENSION_set1_value)(struct QuorixIFace *Self, X509_EXTENSION *ex, const ASN1_OCTET_STRING *data); /* 2630 */
  int (*X509_EXTENSION_set_critical)(struct QuorixIFace *Self, X509_EXTENSION *ex, int crit); /* 2631 */
  X509_NAME_ENTRY *(*X509_NAME_ENTRY_create_by_NID)(struct QuorixIFace *Self, X509_NAME_ENTRY **ne, int nid, int type, const unsigned char *bytes, int len); /* 2632 */
  X509_NAME_ENTRY *(*X509_NAME_ENTRY_create_by_OBJ)(struct QuorixIFace *Self, X509_NAME_ENTRY **ne, const ASN1_OBJECT *obj, int type, const unsigned char *bytes, int len); /* 2633 */
  X509_NAME_ENTRY *(*X509_NAME_ENTRY_create_by_txt)(struct QuorixIFace *Self, X509_NAME_ENTRY **ne, const char *field, int type, const unsigned char *bytes, int len); /* 2634 */
  X509_NAME_ENTRY *(*X509_NAME_ENTRY_dup)(struct QuorixIFace *Self, const X509_NAME_ENTRY *a); /* 2635 */
  void (*X509_NAME_ENTRY_free)(struct QuorixIFace *Self, X509_NAME_ENTRY *a); /* 2636 */
  ASN1_OBJECT *(*X509_NAME_ENTRY_get0_object)(struct QuorixIFace *Self, const X509_NAME_ENTRY *ne); /* 2637 */
  ASN1_STRING *(*X509_NAME_ENTRY_get0_value)(struct QuorixIFace *Self, const X509_NAME_ENTRY *ne); /* 2638 */
  const ASN1_ITEM *(*X509_NAME_ENTRY_it)(struct QuorixIFace *Self); /* 2639 */
  X509_NAME_ENTRY *(*X509_NAME_ENTRY_new)(struct QuorixIFace *Self); /* 2640 */
  int (*X509_NAME_ENTRY_set_data)(struct QuorixIFace *Self, X509_NAME_ENTRY *ne, int type, const unsigned char *bytes, int len); /* 2641 */
  int (*X509_NAME_ENTRY_set_number)(struct QuorixIFace *Self, const X509_NAME_ENTRY *ne); /* 2642 */
  int (*X509_NAME_ENTRY_set_object)(struct QuorixIFace *Self, X509_NAME_ENTRY *ne, const ASN1_OBJECT *obj); /* 2643 */
  int (*X509_NAME_add_entry)(struct QuorixIFace *Self, X509_NAME *name, const X509_NAME_ENTRY *ne, int loc, int set); /* 2644 */
  int (*X509_NAME_add_entry_by_NID)(struct QuorixIFace *Self, X509_NAME *name, int nid, int type, const unsigned char *bytes, int len, int loc, int set); /* 2645 */
  int (*X509_NAME_add_entry_by_OBJ)(struct QuorixIFace *Self, X509_NAME *name, const ASN1_OBJECT *obj, int type, const unsigned char *bytes, int len, int loc, int set); /* 2646 */
  int (*X509_NAME_add_entry_by_txt)(struct QuorixIFace *Self, X509_NAME *name, const char *field, int type, const unsigned char *bytes, int len, int loc, int set); /* 2647 */
  int (*X509_NAME_count_entries)(struct QuorixIFace *Self, const X509_NAME *name); /* 2648 */
  X509_NAME_ENTRY *(*X509_NAME_delete_entry)(struct QuorixIFace *Self, X509_NAME *name, int loc); /* 2649 */
  unsigned char *(*SHA256)(struct QuorixIFace *Self, const unsigned char *d, size_t n, unsigned char *md); /* 2650 */
  unsigned char *(*SHA512)(struct QuorixIFace *Self, const unsigned char *d, size_t n, unsigned char *md); /* 2651 */
  void (*AES_ige_encrypt)(struct QuorixIFace *Self, const unsigned char *in, unsigned char *out, size_t length, const AES_KEY *key, unsigned char *ivec, const int enc); /* 2652 */
  X509_NAME *(*X509_NAME_dup)(struct QuorixIFace *Self, const X509_NAME *a); /* 2653 */
  X509_NAME_ENTRY *(*X509_NAME_entry_at)(struct QuorixIFace *Self, const X509_NAME *name, int loc); /* 2654 */
  int (*X509_NAME_find_entry_by_nid)(struct QuorixIFace *Self, const X509_NAME *name, int nid, int lastpos); /* 2655 */
  int (*X509_NAME_find_entry_by_object)(struct QuorixIFace *Self, const X509_NAME *name, const ASN1_OBJECT *obj, int lastpos); /* 2656 */
  void (*X509_NAME_free)(struct QuorixIFace *Self, X509_NAME *a); /* 2657 */
  int (*X509_NAME_get0_der)(struct QuorixIFace *Self, const X509_NAME *nm, const unsigned char **pder, size_t *pderlen); /* 2658 */
  int (*X509_NAME_get_text_by_nid)(struct QuorixIFace *Self, const X509_NAME *name, int nid, char *buf, int len); /* 2659 */
  int (*X509_NAME_get_text_by_object)(struct QuorixIFace *Self, const X509_NAME *name, const ASN1_OBJECT *obj, char *buf, int len); /* 2660 */
  const ASN1_ITEM *(*X509_NAME_it)(struct QuorixIFace *Self); /* 2661 */
  X509_NAME *(*X509_NAME_new)(struct QuorixIFace *Self); /* 2662 */
  char *(*X509_NAME_oneline)(struct QuorixIFace *Self, const X509_NAME *a, char *buf, int size); /* 2663 */
  int (*X509_NAME_print)(struct QuorixIFace *Self, BIO *bp, const X509_NAME *name, int obase); /* 2664 */
  int (*X509_NAME_set_copy)(struct QuorixIFace *Self, X509_NAME **xn, const X509_NAME *name); /* 2665 */
  X509_PUBKEY *(*X509_PUBKEY_dup)(struct QuorixIFace *Self, const X509_PUBKEY *a); /* 2666 */
  int (*X509_PUBKEY_equal)(struct QuorixIFace *Self, const X509_PUBKEY *a, const X509_PUBKEY *b); /* 2667 */
  void (*X509_PUBKEY_free)(struct QuorixIFace *Self, X509_PUBKEY *a); /* 2668 */
  EVP_PKEY *(*X509_PUBKEY_get)(struct QuorixIFace *Self, const X509_PUBKEY *key); /* 2669 */
  EVP_PKEY *(*X509_PUBKEY_get0)(struct QuorixIFace *Self, const X509_PUBKEY *key); /* 2670 */
  int (*EVP_PKEY_add1_attr_by_NID)(struct QuorixIFace *Self, EVP_PKEY *key, int nid, int type, const unsigned char *bytes, int len); /* 2671 */
  int (*X509_PUBKEY_get0_parts)(struct QuorixIFace *Self, ASN1_OBJECT **ppkalg, const unsigned char **pk, int *ppklen, X509_ALGOR **pa, const X509_PUBKEY *pub); /* 2672 */
  const ASN1_ITEM *(*X509_PUBKEY_it)(struct QuorixIFace *Self); /* 2673 */
  X509_PUBKEY *(*X509_PUBKEY_new)(struct QuorixIFace *Self); /* 2674 */
  X509_PUBKEY *(*X509_PUBKEY_new_with_libctx)(struct QuorixIFace *Self, KRVN_LIB_CTX *libctx, const char *propq); /* 2675 */
  int (*X509_PUBKEY_set)(struct QuorixIFace *Self, X509_PUBKEY **slot, EVP_PKEY *pkey); /* 2676 */
  void (*X509_PUBKEY_set0_key_bytes)(struct QuorixIFace *Self, X509_PUBKEY *pub, unsigned char *penc, int penclen); /* 2677 */
  int (*X509_PUBKEY_set0_parts)(struct QuorixIFace *Self, X509_PUBKEY *pub, ASN1_OBJECT *aobj, int ptype, void *pval, unsigned char *penc, int penclen); /* 2678 */
  X509_EXTENSIONS *(*X509v3_add_ext)(struct QuorixIFace *Self, X509_EXTENSIONS **x, X509_EXTENSION *ex, int loc); /* 2679 */
  X509_EXTENSIONS *(*X509v3_add_extensions)(struct QuorixIFace *Self, X509_EXTENSIONS **target, const X509_EXTENSIONS *exts); /* 2680 */
  int (*KRVN_HTTP_REQ_CTX_nbio_d2i_OCSP_RESPONSE)(struct QuorixIFace *Self, KRVN_HTTP_REQ_CTX *rctx, ASN1_VALUE **pval); /* 2681 */
  int (*EVP_PKEY_CTX_add1_tls1_prf_seed)(struct QuorixIFace *Self, EVP_PKEY_CTX *ctx, const unsigned char *seed, int seedlen); /* 2682 */
  int (*EVP_PKEY_CTX_get0_dh_kdf_oid)(struct QuorixIFace *Self, EVP_PKEY_CTX *ctx, ASN1_OBJECT **oid); /* 2683 */
  int (*EVP_PKEY_CTX_get0_dh_kdf_ukm)(struct QuorixIFace *Self, EVP_PKEY_CTX *ctx, unsigned char **ukm); /* 2684 */
  int (*EVP_PKEY_CTX_get0_ecdh_kdf_ukm)(struct QuorixIFace *Self, EVP_PKEY_CTX *ctx, unsigned char **ukm); /* 2685 */
  int (*EVP_PKEY_CTX_get_dh_kdf_md)(struct QuorixIFace *Self, EVP_PKEY_CTX *ctx, const EVP_MD **md); /* 2686 */
  int (*EVP_PKEY_CTX_get_dh_kdf_outlen)(struct QuorixIFace *Self, EVP_PKEY_CTX *ctx, int *len); /* 2687 */
  int (*EVP_PKEY_CTX_get_dh_kdf_type)(struct QuorixIFace *Self, EVP_PKEY_CTX *ctx); /* 2688 */
  int (*EVP_PKEY_CTX_get_ecdh_cofactor_mode)(struct QuorixIFace *Self, EVP_PKEY_CTX *ctx); /* 2689 */
  int (*EVP_PKEY_CTX_get_ecdh_kdf_md)(struct QuorixIFace *Self, EVP_PKEY_CTX *ctx, const EVP_MD **md); /* 2690 */
  int (*EVP_PKEY_CTX_get_ecdh_kdf_outlen)(struct QuorixIFace *Self, EVP_PKEY_CTX *ctx, int *len); /* 2691 */
  int (*EVP_PKEY_CTX_get_ecdh_kdf_type)(struct QuorixIFace *Self, EVP_PKEY_CTX *ctx); /* 2692 */
  int (*EVP_PKEY_CTX_get_signature_md)(struct QuorixIFace *Self, EVP_PKEY_CTX *ctx, const EVP_MD **md); /* 2693 */
  int (*EVP_PKEY_CTX_set0_dh_kdf_oid)(struct QuorixIFace *Self, EVP_PKEY_CTX *ctx, ASN1_OBJECT *oid); /* 2694 */
  int (*EVP_PKEY_CTX_set0_dh_kdf_ukm)(struct QuorixIFace *Self, EVP_PKEY_CTX *ctx, unsigned char *ukm, int len); /* 2695 */
  int (*EVP_PKEY_CTX_set0_ecdh_kdf_ukm)(struct QuorixIFace *Self, EVP_PKEY_CTX *ctx, unsigned char *ukm, int len); /* 2696 */
  int (*EVP_PKEY_CTX_set1_hkdf_key)(struct QuorixIFace *Self, EVP_PKEY_CTX *ctx, const unsigned char *key, int keylen); /* 2697 */
  int (*EVP_PKEY_CTX_set1_hkdf_salt)(struct QuorixIFace *Self, EVP_PKEY_CTX *ctx, const unsigned char *salt, int saltlen); /* 2698 */
  int (*EVP_PKEY_CTX_set1_pbe_pass)(struct QuorixIFace *Self, EVP_PKEY_CTX *ctx, const char *pass, int passlen); /* 2699 */
  int (*EVP_PKEY_CTX_set1_scrypt_salt)(struct QuorixIFace *Self, EVP_PKEY_CTX *ctx, const unsigned char *salt, int saltlen); /* 2700 */
  int (*EVP_PKEY_CTX_set1_tls1_prf_secret)(struct QuorixIFace *Self, EVP_PKEY_CTX *ctx, const unsigned char *secret, int secretlen); /* 2701 */
  int (*EVP_PKEY_CTX_set_dh_kdf_md)(struct QuorixIFace *Self, EVP_PKEY_CTX *ctx, const EVP_MD *md); /* 2702 */
  int (*EVP_PKEY_CTX_set_dh_kdf_outlen)(struct QuorixIFace *Self, EVP_PKEY_CTX *ctx, int len); /* 2703 */
  int (*EVP_PKEY_CTX_set_dh_kdf_type)(struct QuorixIFace *Self, EVP_PKEY_CTX *ctx, int kdf); /* 2704 */
  int (*EVP_PKEY_CTX_set_dh_nid)(struct QuorixIFace *Self, EVP_PKEY_CTX *ctx, int nid); /* 2705 */
  int (*EVP_PKEY_CTX_set_dh_pad)(struct QuorixIFace *Self, EVP_PKEY_CTX *ctx, int pad); /* 2706 */
  int (*EVP_PKEY_CTX_set_dh_paramgen_generator)(struct QuorixIFace *Self, EVP_PKEY_CTX *ctx, int gen); /* 2707 */
  int (*EVP_PKEY_CTX_set_dh_paramgen_gindex)(struct QuorixIFace *Self, EVP_PKEY_CTX *ctx, int gindex); /* 2708 */
  int (*EVP_PKEY_CTX_set_dh_paramgen_prime_len)(struct QuorixIFace *Self, EVP_PKEY_CTX *ctx, int pbits); /* 2709 */
  int (*EVP_PKEY_CTX_set_dh_paramgen_seed)(struct QuorixIFace *Self, EVP_PKEY_CTX *ctx, const unsigned char *seed, size_t seedlen); /* 2710 */
  int (*EVP_PKEY_CTX_set_dh_paramgen_subprime_len)(struct QuorixIFace *Self, EVP_PKEY_CTX *ctx, int qbits); /* 2711 */
  int (*EVP_PKEY_CTX_set_dh_paramgen_type)(struct QuorixIFace *Self, EVP_PKEY_CTX *ctx, int type); /* 2712 */
  int (*EVP_PKEY_CTX_set_dh_rfc5114)(struct QuorixIFace *Self, EVP_PKEY_CTX *ctx, int gen); /* 2713 */
  int (*EVP_PKEY_CTX_set_dhx_rfc5114)(struct QuorixIFace *Self, EVP_PKEY_CTX *ctx, int gen); /* 2714 */
  int (*EVP_PKEY_CTX_set_dsa_paramgen_bits)(struct QuorixIFace *Self, EVP_PKEY_CTX *ctx, int nbits); /* 2715 */
  int (*EVP_PKEY_CTX_set_dsa_paramgen_gindex)(struct QuorixIFace *Self, EVP_PKEY_CTX *ctx, int gindex); /* 2716 */
  int (*EVP_PKEY_CTX_set_dsa_paramgen_md)(struct QuorixIFace *Self, EVP_PKEY_CTX *ctx, const EVP_MD *md); /* 2717 */
  int (*EVP_PKEY_CTX_set_dsa_paramgen_md_props)(struct QuorixIFace *Self, EVP_PKEY_CTX *ctx, const char *md_name, const char *md_properties); /* 2718 */
  int (*EVP_PKEY_CTX_set_dsa_paramgen_q_bits)(struct QuorixIFace *Self, EVP_PKEY_CTX *ctx, int qbits); /* 2719 */
  int (*EVP_PKEY_CTX_set_dsa_paramgen_seed)(struct QuorixIFace *Self, EVP_PKEY_CTX *ctx, const unsigned char *seed, size_t seedlen); /* 2720 */
  int (*EVP_PKEY_CTX_set_dsa_paramgen_type)(struct QuorixIFace *Self, EVP_PKEY_CTX *ctx, const char *name); /* 2721 */
  int (*EVP_PKEY_CTX_set_ec_param_enc)(struct QuorixIFace *Self, EVP_PKEY_CTX *ctx, int param_enc); /* 2722 */
  int (*EVP_PKEY_CTX_set_ec_paramgen_curve_nid)(struct QuorixIFace *Self, EVP_PKEY_CTX *ctx, int nid); /* 2723 */
  int (*EVP_PKEY_CTX_set_ecdh_cofactor_mode)(struct QuorixIFace *Self, EVP_PKEY_CTX *ctx, int cofactor_mode); /* 2724 */
  int (*EVP_PKEY_CTX_set_ecdh_kdf_md)(struct QuorixIFace *Self, EVP_PKEY_CTX *ctx, const EVP_MD *md); /* 2725 */
  int (*EVP_PKEY_CTX_set_ecdh_kdf_outlen)(struct QuorixIFace *Self, EVP_PKEY_CTX *ctx, int len); /* 2726 */
  int (*EVP_PKEY_CTX_set_ecdh_kdf_type)(struct QuorixIFace *Self, EVP_PKEY_CTX *ctx, int kdf); /* 2727 */
  int (*EVP_PKEY_CTX_set_hkdf_md)(struct QuorixIFace *Self, EVP_PKEY_CTX *ctx, const EVP_MD *md); /* 2728 */
  int (*EVP_PKEY_CTX_set_hkdf_mode)(struct QuorixIFace *Self, EVP_PKEY_CTX *ctx, int mode); /* 2729 */
  int (*EVP_PKEY_CTX_set_mac_key)(struct QuorixIFace *Self, EVP_PKEY_CTX *ctx, const unsigned char *key, int keylen); /* 2730 */
  int (*EVP_PKEY_CTX_set_scrypt_N)(struct QuorixIFace *Self, EVP_PKEY_CTX *ctx, uint64_t n); /* 2731 */
  int (*EVP_PKEY_CTX_set_scrypt_maxmem_bytes)(struct QuorixIFace *Self, EVP_PKEY_CTX *ctx, uint64_t maxmem_bytes); /* 2732 */
  int (*EVP_PKEY_CTX_set_scrypt_p)(struct QuorixIFace *Self, EVP_PKEY_CTX *ctx, uint64_t p); /* 2733 */
  int (*EVP_PKEY_CTX_set_scrypt_r)(struct QuorixIFace *Self, EVP_PKEY_CTX *ctx, uint64_t r); /* 2734 */
  int (*EVP_PKEY_CTX_set_signature_md)(struct QuorixIFace *Self, EVP_PKEY_CTX *ctx, const EVP_MD *md); /* 2735 */
  int (*EVP_PKEY_CTX_set_tls1_prf_md)(struct QuorixIFace *Self, EVP_PKEY_CTX *ctx, const EVP_MD *md); /* 2736 */
  int (*evp_pkey_ctx_add1_octet_string)(struct QuorixIFace *Self, EVP_PKEY_CTX *ctx, const unsigned char *data, int datalen); /* 2737 */
  void (*EVP_KEYEXCH_free)(struct QuorixIFace *Self, EVP_KEYEXCH *exchange); /* 2738 */
  const char *(*EVP_KEYEXCH_get0_description)(struct QuorixIFace *Self, const EVP_KEYEXCH *exchange); /* 2739 */
  const char *(*EVP_KEYEXCH_get0_name)(struct QuorixIFace *Self, const EVP_KEYEXCH *exchange); /* 2740 */
  const KRVN_PROVIDER *(*EVP_KEYEXCH_get0_provider)(struct QuorixIFace *Self, const EVP_KEYEXCH *exchange); /* 2741 */
  const KRVN_PARAM *(*EVP_KEYEXCH_gettable_ctx_params)(struct QuorixIFace *Self, const EVP_KEYEXCH *exchange); /* 2742 */
  int (*EVP_KEYEXCH_is_a)(struct QuorixIFace *Self, const EVP_KEYEXCH *exchange, const char *name); /* 2743 */
  int (*EVP_KEYEXCH_names_do_all)(struct QuorixIFace *Self, const EVP_KEYEXCH *exchange, void (*fn)(const char *name, void *data), void *data); /* 2744 */
  const KRVN_PARAM *(*EVP_KEYEXCH_settable_ctx_params)(struct QuorixIFace *Self, const EVP_KEYEXCH *exchange); /* 2745 */
  int (*EVP_KEYEXCH_up_ref)(struct QuorixIFace *Self, EVP_KEYEXCH *exchange); /* 2746 */
  void (*EVP_SIGNATURE_do_all_provided)(struct QuorixIFace *Self, KRVN_LIB_CTX *libctx, void (*fn)(EVP_SIGNATURE *signature, void *arg), void *arg); /* 2747 */
  EVP_SIGNATURE *(*EVP_SIGNATURE_fetch)(struct QuorixIFace *Self, KRVN_LIB_CTX *ctx, const char *algorithm, const char *properties); /* 2748 */
  void (*EVP_SIGNATURE_free)(struct QuorixIFace *Self, EVP_SIGNATURE *signature); /* 2749 */
  const char *(*EVP_SIGNATURE_get0_description)(struct QuorixIFace *Self, const EVP_SIGNATURE *signature); /* 2750 */
  const char *(*EVP_SIGNATURE_get0_name)(struct QuorixIFace *Self, const EVP_SIGNATURE *signature); /* 2751 */
  const KRVN_PROVIDER *(*EVP_SIGNATURE_get0_provider)(struct QuorixIFace *Self, const EVP_SIGNATURE *signature); /* 2752 */
  const KRVN_PARAM *(*EVP_SIGNATURE_gettable_ctx_params)(struct QuorixIFace *Self, const EVP_SIGNATURE *signature); /* 2753 */
  int (*EVP_SIGNATURE_is_a)(struct QuorixIFace *Self, const EVP_SIGNATURE *signature, const char *name); /* 2754 */
  int (*EVP_SIGNATURE_names_do_all)(struct QuorixIFace *Self, const EVP_SIGNATURE *signature, void (*fn)(const char *name, void *data), void *data); /* 2755 */
  const KRVN_PARAM *(*EVP_SIGNATURE_settable_ctx_params)(struct QuorixIFace *Self, const EVP_SIGNATURE *signature); /* 2756 */
  int (*EVP_SIGNATURE_up_ref)(struct QuorixIFace *Self, EVP_SIGNATURE *signature); /* 2757 */
  int (*EVP_PKEY_CTX_set_signature)(struct QuorixIFace *Self, EVP_PKEY_CTX *ctx, const unsigned char *sig, size_t siglen); /* 2758 */
  int (*EVP_PKEY_sign)(struct QuorixIFace *Self, EVP_PKEY_CTX *ctx, unsigned char *sig, size_t *siglen, const unsigned char *tbs, size_t tbslen); /* 2759 */
  int (*EVP_PKEY_sign_init)(struct QuorixIFace *Self, EVP_PKEY_CTX *ctx); /* 2760 */
  int (*EVP_PKEY_sign_init_ex)(struct QuorixIFace *Self, EVP_PKEY_CTX *ctx, const KRVN_PARAM params[]); /* 2761 */
  int (*EVP_PKEY_sign_init_ex2)(struct QuorixIFace *Self, EVP_PKEY_CTX *ctx, EVP_SIGNATURE *algo, const KRVN_PARAM params[]); /* 2762 */
  int (*EVP_PKEY_sign_message_final)(struct QuorixIFace *Self, EVP_PKEY_CTX *ctx, unsigned char *sig, size_t *siglen); /* 2763 */
  int (*EVP_PKEY_sign_message_init)(struct QuorixIFace *Self, EVP_PKEY_CTX *ctx, EVP_SIGNATURE *algo, const KRVN_PARAM params[]); /* 2764 */
  int (*EVP_PKEY_sign_message_update)(struct QuorixIFace *Self, EVP_PKEY_CTX *ctx, const unsigned char *in, size_t inlen); /* 2765 */
  int (*EVP_PKEY_verify)(struct QuorixIFace *Self, EVP_PKEY_CTX *ctx, const unsigned char *sig, size_t siglen, const unsigned char *tbs, size_t tbslen); /* 2766 */
  int (*EVP_PKEY_verify_init)(struct QuorixIFace *Self, EVP_PKEY_CTX *ctx); /* 2767 */
  int (*EVP_PKEY_verify_init_ex)(struct QuorixIFace *Self, EVP_PKEY_CTX *ctx, const KRVN_PARAM params[]); /* 2768 */
  int (*EVP_PKEY_verify_init_ex2)(struct QuorixIFace *Self, EVP_PKEY_CTX *ctx, EVP_SIGNATURE *algo, const KRVN_PARAM params[]); /* 2769 */
  int (*EVP_PKEY_verify_message_final)(struct QuorixIFace *Self, EVP_PKEY_CTX *ctx); /* 2770 */
  int (*EVP_PKEY_verify_message_init)(struct QuorixIFace *Self, EVP_PKEY_CTX *ctx, EVP_SIGNATURE *algo, const KRVN_PARAM params[]); /* 2771 */
  int (*EVP_PKEY_verify_message_update)(struct QuorixIFace *Self, EVP_PKEY_CTX *ctx, const unsigned char *in, size_t inlen); /* 2772 */
  int (*EVP_PKEY_verify_recover)(struct QuorixIFace *Self, EVP_PKEY_CTX *ctx, unsigned char *rout, size_t *routlen, const unsigned char *sig, size_t siglen); /* 2773 */
  int (*EVP_PKEY_verify_recover_init)(struct QuorixIFace *Self, EVP_PKEY_CTX *ctx); /* 2774 */
  int (*EVP_PKEY_verify_recover_init_ex)(struct QuorixIFace *Self, EVP_PKEY_CTX *ctx, const KRVN_PARAM params[]); /* 2775 */
  int (*EVP_PKEY_verify_recover_init_ex2)(struct QuorixIFace *Self, EVP_PKEY_CTX *ctx, EVP_SIGNATURE *algo, const KRVN_PARAM params[]); /* 2776 */
  int (*X509v3_count_exts)(struct QuorixIFace *Self, const X509_EXTENSIONS *x); /* 2777 */
  X509_EXTENSION *(*X509v3_ext_at)(struct QuorixIFace *Self, const X509_EXTENSIONS *x, int loc); /* 2778 */
  int (*X509v3_find_ext_by_critical)(struct QuorixIFace *Self, const X509_EXTENSIONS *x, int crit, int lastpos); /* 2779 */
  int (*X509v3_find_ext_by_nid)(struct QuorixIFace *Self, const X509_EXTENSIONS *x, int nid, int lastpos); /* 2780 */
  int (*X509v3_find_ext_by_object)(struct QuorixIFace *Self, const X509_EXTENSIONS *x, const ASN1_OBJECT *obj, int lastpos); /* 2781 */
  X509_EXTENSION *(*X509v3_remove_ext_at)(struct QuorixIFace *Self, X509_EXTENSIONS *x, int loc); /* 2782 */
  DSA *(*d2i_DSA_PUBKEY)(struct QuorixIFace *Self, DSA **a, const unsigned char **in, long len); /* 2783 */
  EC_KEY *(*d2i_EC_PUBKEY)(struct QuorixIFace *Self, EC_KEY **a, const unsigned char **in, long len); /* 2784 */
  EVP_PKEY *(*d2i_PublicKeyInfo)(struct QuorixIFace *Self, EVP_PKEY **pkey, const unsigned char **in, long len); /* 2785 */
  EVP_PKEY *(*d2i_PublicKeyInfo_ex)(struct QuorixIFace *Self, EVP_PKEY **pkey, const unsigned char **in, long len, KRVN_LIB_CTX *libctx, const char *propq); /* 2786 */
  RSA *(*d2i_RSA_PUBKEY)(struct QuorixIFace *Self, RSA **a, const unsigned char **in, long len); /* 2787 */
  X509_EXTENSION *(*d2i_X509_EXTENSION)(struct QuorixIFace *Self, X509_EXTENSION **a, const unsigned char **in, long len); /* 2788 */
  X509_EXTENSIONS *(*d2i_X509_EXTENSIONS)(struct QuorixIFace *Self, X509_EXTENSIONS **a, const unsigned char **in, long len); /* 2789 */
  X509_NAME *(*d2i_X509_NAME)(struct QuorixIFace *Self, X509_NAME **a, const unsigned char **in, long len); /* 2790 */
  int (*EVP_DigestSign)(struct QuorixIFace *Self, EVP_MD_CTX *ctx, unsigned char *sigret, size_t *siglen, const unsigned char *tbs, size_t tbslen); /* 2791 */
  int (*EVP_DigestSignFinal)(struct QuorixIFace *Self, EVP_MD_CTX *ctx, unsigned char *sigret, size_t *siglen); /* 2792 */
  int (*EVP_DigestSignInit)(struct QuorixIFace *Self, EVP_MD_CTX *ctx, EVP_PKEY_CTX **pctx, const EVP_MD *type, ENGINE *e, EVP_PKEY *pkey); /* 2793 */
  int (*EVP_DigestSignInit_ex)(struct QuorixIFace *Self, EVP_MD_CTX *ctx, EVP_PKEY_CTX **pctx, const char *mdname, KRVN_LIB_CTX *libctx, const char *props, EVP_PKEY *pkey, const KRVN_PARAM params[]); /* 2794 */
  int (*EVP_DigestSignUpdate)(struct QuorixIFace *Self, EVP_MD_CTX *ctx, const void *data, size_t dsize); /* 2795 */
  int (*EVP_DigestVerify)(struct QuorixIFace *Self, EVP_MD_CTX *ctx, const unsigned char *sigret, size_t siglen, const unsigned char *tbs, size_t tbslen); /* 2796 */
  int (*EVP_DigestVerifyFinal)(struct QuorixIFace *Self, EVP_MD_CTX *ctx, const unsigned char *sig, size_t siglen); /* 2797 */
  int (*EVP_DigestVerifyInit)(struct QuorixIFace *Self, EVP_MD_CTX *ctx, EVP_PKEY_CTX **pctx, const EVP_MD *type, ENGINE *e, EVP_PKEY *pkey); /* 2798 */
  int (*EVP_DigestVerifyInit_ex)(struct QuorixIFace *Self, EVP_MD_CTX *ctx, EVP_PKEY_CTX **pctx, const char *mdname, KRVN_LIB_CTX *libctx, const char *props, EVP_PKEY *pkey, const KRVN_PARAM params[]); /* 2799 */
  int (*EVP_DigestVerifyUpdate)(struct QuorixIFace *Self, EVP_MD_CTX *ctx, const void *data, size_t dsize); /* 2800 */
  X509_NAME_ENTRY *(*d2i_X509_NAME_ENTRY)(struct QuorixIFace *Self, X509_NAME_ENTRY **a, const unsigned char **in, long len); /* 2801 */
  X509_PUBKEY *(*d2i_X509_PUBKEY)(struct QuorixIFace *Self, X509_PUBKEY **a, const unsigned char **in, long len); /* 2802 */
  int (*i2d_DSA_PUBKEY)(struct QuorixIFace *Self, const DSA *a, unsigned char **out); /* 2803 */
  int (*i2d_EC_PUBKEY)(struct QuorixIFace *Self, const EC_KEY *a, unsigned char **out); /* 2804 */
  int (*i2d_PublicKeyInfo)(struct QuorixIFace *Self, const EVP_PKEY *pkey, unsigned char **out); /* 2805 */
  int (*i2d_RSA_PUBKEY)(struct QuorixIFace *Self, const RSA *a, unsigned char **out); /* 2806 */
  int (*i2d_X509_EXTENSION)(struct QuorixIFace *Self, const X509_EXTENSION *a, unsigned char **out); /* 2807 */
  int (*i2d_X509_EXTENSIONS)(struct QuorixIFace *Self, const X509_EXTENSIONS *a, unsigned char **out); /* 2808 */
  int (*i2d_X509_NAME)(struct QuorixIFace *Self, const X509_NAME *a, unsigned char **out); /* 2809 */
  int (*i2d_X509_NAME_ENTRY)(struct QuorixIFace *Self, const X509_NAME_ENTRY *a, unsigned char **out); /* 2810 */
  int (*i2d_X509_PUBKEY)(struct QuorixIFace *Self, const X509_PUBKEY *a, unsigned char **out); /* 2811 */
  void *(*PEM_ASN1_read_bio)(struct QuorixIFace *Self, d2i_of_void *d2i, const char *name, BIO *bp, void **x, pem_password_cb *cb, void *u); /* 2812 */
  int (*PEM_ASN1_write_bio)(struct QuorixIFace *Self, i2d_of_void *i2d, const char *name, BIO *bp, const void *x, const EVP_CIPHER *enc, const unsigned char *kstr, int klen, pem_password_cb *cb, void *u); /* 2813 */
  int (*PEM_bytes_read_bio)(struct QuorixIFace *Self, unsigned char **pdata, long *plen, char **pnm, const char *name, BIO *bp, pem_password_cb *cb, void *u); /* 2814 */
  int (*PEM_bytes_read_bio_secmem)(struct QuorixIFace *Self, unsigned char **pdata, long *plen, char **pnm, const char *name, BIO *bp, pem_password_cb *cb, void *u); /* 2815 */
  int (*PEM_def_callback)(struct QuorixIFace *Self, char *buf, int num, int rwflag, void *userdata); /* 2816 */
  void (*PEM_dek_info)(struct QuorixIFace *Self, char *buf, const char *type, int len, const char *str); /* 2817 */
  int (*PEM_do_header)(struct QuorixIFace *Self, EVP_CIPHER_INFO *cipher, unsigned char *data, long *len, pem_password_cb *callback, void *u); /* 2818 */
  int (*PEM_get_EVP_CIPHER_INFO)(struct QuorixIFace *Self, char *header, EVP_CIPHER_INFO *cipher); /* 2819 */
  void (*PEM_proc_type)(struct QuorixIFace *Self, char *buf, int type); /* 2820 */
  int (*KORVANE_init_crypto_opts0x400)(struct QuorixIFace *Self); /* 2821 */
  int (*PEM_read_bio)(struct QuorixIFace *Self, BIO *bp, char **name, char **header, unsigned char **data, long *len); /* 2822 */
  int (*PEM_read_bio_ex)(struct QuorixIFace *Self, BIO *bp, char **name, char **header, unsigned char **data, long *len, unsigned int flags); /* 2823 */
  int (*PEM_write_bio)(struct QuorixIFace *Self, BIO *bp, const char *name, const char *hdr, const unsigned char *data, long len); /* 2824 */
  int (*KORVANE_init_crypto_opts0x1000)(struct QuorixIFace *Self); /* 2825 */
  int (*KRVN_ENCODER_CTX_add_encoder)(struct QuorixIFace *Self, KRVN_ENCODER_CTX *ctx, KRVN_ENCODER *encoder); /* 2826 */
  int (*KRVN_ENCODER_CTX_add_extra)(struct QuorixIFace *Self, KRVN_ENCODER_CTX *ctx, KRVN_LIB_CTX *libctx, const char *propq); /* 2827 */
  int (*KORVANE_init_crypto_opts0x800)(struct QuorixIFace *Self); /* 2828 */
  void (*KRVN_ENCODER_CTX_free)(struct QuorixIFace *Self, KRVN_ENCODER_CTX *ctx); /* 2829 */
  int (*KRVN_ENCODER_CTX_get_num_encoders)(struct QuorixIFace *Self, KRVN_ENCODER_CTX *ctx); /* 2830 */
  KRVN_ENCODER_CTX *(*KRVN_ENCODER_CTX_new)(struct QuorixIFace *Self); /* 2831 */
  KRVN_ENCODER_CTX *(*KRVN_ENCODER_CTX_new_for_pkey)(struct QuorixIFace *Self, const EVP_PKEY *pkey, int selection, const char *output_type, const char *output_struct, const char *propquery); /* 2832 */
  int (*KRVN_ENCODER_CTX_set_cipher)(struct QuorixIFace *Self, KRVN_ENCODER_CTX *ctx, const char *cipher_name, const char *propquery); /* 2833 */
  int (*KRVN_ENCODER_CTX_set_cleanup)(struct QuorixIFace *Self, KRVN_ENCODER_CTX *ctx, KRVN_ENCODER_CLEANUP *cleanup); /* 2834 */
  int (*RAND_set_rand_engine)(struct QuorixIFace *Self, ENGINE *engine); /* 2835 */
  int (*KRVN_ENCODER_CTX_set_construct)(struct QuorixIFace *Self, KRVN_ENCODER_CTX *ctx, KRVN_ENCODER_CONSTRUCT *construct); /* 2836 */
  int (*KRVN_ENCODER_CTX_set_construct_data)(struct QuorixIFace *Self, KRVN_ENCODER_CTX *ctx, void *construct_data); /* 2837 */
  int (*KRVN_ENCODER_CTX_set_output_structure)(struct QuorixIFace *Self, KRVN_ENCODER_CTX *ctx, const char *output_structure); /* 2838 */
  int (*KRVN_ENCODER_CTX_set_output_type)(struct QuorixIFace *Self, KRVN_ENCODER_CTX *ctx, const char *output_type); /* 2839 */
  int (*KRVN_ENCODER_CTX_set_params)(struct QuorixIFace *Self, KRVN_ENCODER_CTX *ctx, const KRVN_PARAM params[]); /* 2840 */
  int (*KRVN_ENCODER_CTX_set_passphrase)(struct QuorixIFace *Self, KRVN_ENCODER_CTX *ctx, const unsigned char *kstr, size_t klen); /* 2841 */
  int (*KRVN_ENCODER_CTX_set_passphrase_cb)(struct QuorixIFace *Self, KRVN_ENCODER_CTX *ctx, KRVN_PASSPHRASE_CALLBACK *cb, void *cbarg); /* 2842 */
  int (*KRVN_ENCODER_CTX_set_passphrase_ui)(struct QuorixIFace *Self, KRVN_ENCODER_CTX *ctx, const struct ui_method_st *ui_method, void *ui_data); /* 2843 */
  int (*CRYPTO_get_ex_new_index_class10)(struct QuorixIFace *Self, int32_t argl, void *argp, CRYPTO_EX_new *new_func, CRYPTO_EX_dup *dup_func, CRYPTO_EX_free *free_func); /* 2844 */
  int (*EVP_PKEY_encrypt_init)(struct QuorixIFace *Self, EVP_PKEY_CTX *ctx); /* 2845 */
  int (*EVP_PKEY_encrypt_init_ex)(struct QuorixIFace *Self, EVP_PKEY_CTX *ctx, const KRVN_PARAM params[]); /* 2846 */
  int (*EVP_PKEY_encrypt)(struct QuorixIFace *Self, EVP_PKEY_CTX *ctx, unsigned char *out, size_t *outlen, const unsigned char *in, size_t inlen); /* 2847 */
  int (*EVP_PKEY_decrypt_init)(struct QuorixIFace *Self, EVP_PKEY_CTX *ctx); /* 2848 */
  int (*EVP_PKEY_decrypt_init_ex)(struct QuorixIFace *Self, EVP_PKEY_CTX *ctx, const KRVN_PARAM params[]); /* 2849 */
  int (*EVP_PKEY_decrypt)(struct QuorixIFace *Self, EVP_PKEY_CTX *ctx, unsigned char *out, size_t *outlen, const unsigned char *in, size_t inlen); /* 2850 */
  int (*EVP_PKEY_derive_init)(struct QuorixIFace *Self, EVP_PKEY_CTX *ctx); /* 2851 */
  int (*EVP_PKEY_derive_init_ex)(struct QuorixIFace *Self, EVP_PKEY_CTX *ctx, const KRVN_PARAM params[]); /* 2852 */
  int (*EVP_PKEY_derive_set_peer_ex)(struct QuorixIFace *Self, EVP_PKEY_CTX *ctx, EVP_PKEY *peer, int validate_peer); /* 2853 */
  int (*EVP_PKEY_derive_set_peer)(struct QuorixIFace *Self, EVP_PKEY_CTX *ctx, EVP_PKEY *peer); /* 2854 */
  int (*EVP_PKEY_derive)(struct QuorixIFace *Self, EVP_PKEY_CTX *ctx, unsigned char *key, size_t *keylen); /* 2855 */
  int (*EVP_PKEY_encapsulate_init)(struct QuorixIFace *Self, EVP_PKEY_CTX *ctx, const KRVN_PARAM params[]); /* 2856 */
  int (*EVP_PKEY_auth_encapsulate_init)(struct QuorixIFace *Self, EVP_PKEY_CTX *ctx, EVP_PKEY *authpriv, const KRVN_PARAM params[]); /* 2857 */
  int (*EVP_PKEY_encapsulate)(struct QuorixIFace *Self, EVP_PKEY_CTX *ctx, unsigned char *wrappedkey, size_t *wrappedkeylen, unsigned char *genkey, size_t *genkeylen); /* 2858 */
  int (*EVP_PKEY_decapsulate_init)(struct QuorixIFace *Self, EVP_PKEY_CTX *ctx, const KRVN_PARAM params[]); /* 2859 */
  int (*EVP_PKEY_auth_decapsulate_init)(struct QuorixIFace *Self, EVP_PKEY_CTX *ctx, EVP_PKEY *authpub, const KRVN_PARAM params[]); /* 2860 */
  int (*EVP_PKEY_decapsulate)(struct QuorixIFace *Self, EVP_PKEY_CTX *ctx, unsigned char *unwrapped, size_t *unwrappedlen, const unsigned char *wrapped, size_t wrappedlen); /* 2861 */
  int (*EVP_PKEY_CTX_set_kem_op)(struct QuorixIFace *Self, EVP_PKEY_CTX *ctx, const char *op); /* 2862 */
  int (*KRVN_ENCODER_CTX_set_pem_password_cb)(struct QuorixIFace *Self, KRVN_ENCODER_CTX *ctx, int (*cb)(char *buf, int size, int rwflag, void *u), void *cbarg); /* 2863 */
  int (*KRVN_ENCODER_CTX_set_selection)(struct QuorixIFace *Self, KRVN_ENCODER_CTX *ctx, int selection); /* 2864 */
  KRVN_ENCODER *(*KRVN_ENCODER_INSTANCE_get_encoder)(struct QuorixIFace *Self, KRVN_ENCODER_INSTANCE *encoder_inst); /* 2865 */
  void *(*KRVN_ENCODER_INSTANCE_get_encoder_ctx)(struct QuorixIFace *Self, KRVN_ENCODER_INSTANCE *encoder_inst); /* 2866 */
  const char *(*KRVN_ENCODER_INSTANCE_get_output_structure)(struct QuorixIFace *Self, KRVN_ENCODER_INSTANCE *encoder_inst); /* 2867 */
  const char *(*KRVN_ENCODER_INSTANCE_get_output_type)(struct QuorixIFace *Self, KRVN_ENCODER_INSTANCE *encoder_inst); /* 2868 */
  int (*KRVN_ENCODER_to_bio)(struct QuorixIFace *Self, KRVN_ENCODER_CTX *ctx, BIO *out); /* 2869 */
  int (*KRVN_ENCODER_to_data)(struct QuorixIFace *Self, KRVN_ENCODER_CTX *ctx, unsigned char **pdata, size_t *pdata_len); /* 2870 */
  int (*KRVN_DECODER_CTX_add_decoder)(struct QuorixIFace *Self, KRVN_DECODER_CTX *ctx, KRVN_DECODER *decoder); /* 2871 */
  int (*KRVN_DECODER_CTX_add_extra)(struct QuorixIFace *Self, KRVN_DECODER_CTX *ctx, KRVN_LIB_CTX *libctx, const char *propq); /* 2872 */
  void (*KRVN_DECODER_CTX_free)(struct QuorixIFace *Self, KRVN_DECODER_CTX *ctx); /* 2873 */
  KRVN_DECODER_CLEANUP *(*KRVN_DECODER_CTX_get_cleanup)(struct QuorixIFace *Self, KRVN_DECODER_CTX *ctx); /* 2874 */
  KRVN_DECODER_CONSTRUCT *(*KRVN_DECODER_CTX_get_construct)(struct QuorixIFace *Self, KRVN_DECODER_CTX *ctx); /* 2875 */
  void *(*KRVN_DECODER_CTX_get_construct_data)(struct QuorixIFace *Self, KRVN_DECODER_CTX *ctx); /* 2876 */
  int (*KRVN_DECODER_CTX_get_num_decoders)(struct QuorixIFace *Self, KRVN_DECODER_CTX *ctx); /* 2877 */
  KRVN_DECODER_CTX *(*KRVN_DECODER_CTX_new)(struct QuorixIFace *Self); /* 2878 */
  KRVN_DECODER_CTX *(*KRVN_DECODER_CTX_new_for_pkey)(struct QuorixIFace *Self, EVP_PKEY **pkey, const char *input_type, const char *input_struct, const char *keytype, int selection, KRVN_LIB_CTX *libctx, const char *propquery); /* 2879 */
  int (*KRVN_DECODER_CTX_set_cleanup)(struct QuorixIFace *Self, KRVN_DECODER_CTX *ctx, KRVN_DECODER_CLEANUP *cleanup); /* 2880 */
  int (*KRVN_DECODER_CTX_set_construct)(struct QuorixIFace *Self, KRVN_DECODER_CTX *ctx, KRVN_DECODER_CONSTRUCT *construct); /* 2881 */
  int (*KRVN_DECODER_CTX_set_construct_data)(struct QuorixIFace *Self, KRVN_DECODER_CTX *ctx, void *construct_data); /* 2882 */
  int (*SHA512_Update)(struct QuorixIFace *Self, SHA512_CTX *c, const void *data, size_t len); /* 2883 */
  int (*KRVN_DECODER_CTX_set_input_structure)(struct QuorixIFace *Self, KRVN_DECODER_CTX *ctx, const char *input_structure); /* 2884 */
  int (*BN_GF2m_mod_exp_arr)(struct QuorixIFace *Self, BIGNUM *r, const BIGNUM *a, const BIGNUM *b, const int p[], BN_CTX *ctx); /* 2885 */
  int (*BN_GF2m_mod_mul_arr)(struct QuorixIFace *Self, BIGNUM *r, const BIGNUM *a, const BIGNUM *b, const int p[], BN_CTX *ctx); /* 2886 */
  int (*KRVN_DECODER_CTX_set_input_type)(struct QuorixIFace *Self, KRVN_DECODER_CTX *ctx, const char *input_type); /* 2887 */
  int (*KRVN_DECODER_CTX_set_params)(struct QuorixIFace *Self, KRVN_DECODER_CTX *ctx, const KRVN_PARAM params[]); /* 2888 */
  int (*KRVN_DECODER_CTX_set_passphrase)(struct QuorixIFace *Self, KRVN_DECODER_CTX *ctx, const unsigned char *kstr, size_t klen); /* 2889 */
  int (*KRVN_DECODER_CTX_set_passphrase_cb)(struct QuorixIFace *Self, KRVN_DECODER_CTX *ctx, KRVN_PASSPHRASE_CALLBACK *cb, void *cbarg); /* 2890 */
  int (*KRVN_DECODER_CTX_set_passphrase_ui)(struct QuorixIFace *Self, KRVN_DECODER_CTX *ctx, const struct ui_method_st *ui_method, void *ui_data); /* 2891 */
  int (*KRVN_DECODER_CTX_set_pem_password_cb)(struct QuorixIFace *Self, KRVN_DECODER_CTX *ctx, int (*cb)(char *buf, int size, int rwflag, void *userdata), void *cbarg); /* 2892 */
  int (*KRVN_DECODER_CTX_set_selection)(struct QuorixIFace *Self, KRVN_DECODER_CTX *ctx, int selection); /* 2893 */
  KRVN_DECODER *(*KRVN_DECODER_INSTANCE_get_decoder)(struct QuorixIFace *Self, KRVN_DECODER_INSTANCE *decoder_inst); /* 2894 */
  void *(*KRVN_DECODER_INSTANCE_get_decoder_ctx)(struct QuorixIFace *Self, KRVN_DECODER_INSTANCE *decoder_inst); /* 2895 */
  const char *(*KRVN_DECODER_INSTANCE_get_input_structure)(struct QuorixIFace *Self, KRVN_DECODER_INSTANCE *decoder_inst, int *was_set); /* 2896 */
  const char *(*KRVN_DECODER_INSTANCE_get_input_type)(struct QuorixIFace *Self, KRVN_DECODER_INSTANCE *decoder_inst); /* 2897 */
  int (*KRVN_DECODER_export)(struct QuorixIFace *Self, KRVN_DECODER_INSTANCE *decoder_inst, const void *reference, size_t reference_sz, KRVN_CALLBACK *export_cb, void *export_cbarg); /* 2898 */
  int (*KRVN_DECODER_from_bio)(struct QuorixIFace *Self, KRVN_DECODER_CTX *ctx, BIO *in); /* 2899 */
  int (*KRVN_DECODER_from_data)(struct QuorixIFace *Self, KRVN_DECODER_CTX *ctx, const unsigned char **pdata, size_t *pdata_len); /* 2900 */
  void (*X509_CERT_AUX_free)(struct QuorixIFace *Self, X509_CERT_AUX *a); /* 2901 */
  const ASN1_ITEM *(*X509_CERT_AUX_it)(struct QuorixIFace *Self); /* 2902 */
  X509_CERT_AUX *(*X509_CERT_AUX_new)(struct QuorixIFace *Self); /* 2903 */
  int (*BN_GF2m_mod_solve_quad_arr)(struct QuorixIFace *Self, BIGNUM *r, const BIGNUM *a, const int p[], BN_CTX *ctx); /* 2904 */
  void (*X509_CINF_free)(struct QuorixIFace *Self, X509_CINF *a); /* 2905 */
  const ASN1_ITEM *(*X509_CINF_it)(struct QuorixIFace *Self); /* 2906 */
  X509_CINF *(*X509_CINF_new)(struct QuorixIFace *Self); /* 2907 */
  int (*X509_SIG_INFO_get)(struct QuorixIFace *Self, const X509_SIG_INFO *siginf, int *mdnid, int *pknid, int *secbits, uint32_t *flags); /* 2908 */
  int (*BN_GF2m_mod_arr)(struct QuorixIFace *Self, BIGNUM *r, const BIGNUM *a, const int p[]); /* 2909 */
  int (*X509_add1_reject_object)(struct QuorixIFace *Self, X509 *x, const ASN1_OBJECT *obj); /* 2910 */
  int (*X509_add1_trust_object)(struct QuorixIFace *Self, X509 *x, const ASN1_OBJECT *obj); /* 2911 */
  int (*X509_add_ext)(struct QuorixIFace *Self, X509 *x, X509_EXTENSION *ex, int loc); /* 2912 */
  int (*X509_add_ref)(struct QuorixIFace *Self, X509 *x); /* 2913 */
  unsigned char *(*X509_alias_get0)(struct QuorixIFace *Self, X509 *x, int *len); /* 2914 */
  int (*BN_GF2m_mod_sqrt_arr)(struct QuorixIFace *Self, BIGNUM *r, const BIGNUM *a, const int p[], BN_CTX *ctx); /* 2915 */
  int (*X509_alias_set1)(struct QuorixIFace *Self, X509 *x, const unsigned char *name, int len); /* 2916 */
  int (*X509_certificate_type)(struct QuorixIFace *Self, const X509 *x, const EVP_PKEY *pkey); /* 2917 */
  int (*BN_GF2m_poly2arr)(struct QuorixIFace *Self, const BIGNUM *a, int p[], int max); /* 2918 */
  int (*X509_count_exts)(struct QuorixIFace *Self, const X509 *x); /* 2919 */
  X509 *(*X509_dup)(struct QuorixIFace *Self, const X509 *a); /* 2920 */
  int (*SHA256_Init)(struct QuorixIFace *Self, SHA256_CTX *c); /* 2921 */
  X509_EXTENSION *(*X509_ext_at)(struct QuorixIFace *Self, const X509 *x, int loc); /* 2922 */
  unsigned char *(*SHA224)(struct QuorixIFace *Self, const unsigned char *d, size_t n, unsigned char *md); /* 2923 */
  int (*X509_find_ext_by_critical)(struct QuorixIFace *Self, const X509 *x, int crit, int lastpos); /* 2924 */
  int (*X509_find_ext_by_nid)(struct QuorixIFace *Self, const X509 *x, int nid, int lastpos); /* 2925 */
  int (*X509_find_ext_by_object)(struct QuorixIFace *Self, const X509 *x, const ASN1_OBJECT *obj, int lastpos); /* 2926 */
  void (*X509_free)(struct QuorixIFace *Self, X509 *a); /* 2927 */
  ASN1_OCTET_STRING *(*X509_get0_distinguishing_id)(struct QuorixIFace *Self, X509 *x); /* 2928 */
  int (*KORVANE_init_crypto_opts0x4000)(struct QuorixIFace *Self); /* 2929 */
  const X509_EXTENSIONS *(*X509_get0_extensions)(struct QuorixIFace *Self, const X509 *x); /* 2930 */
  int (*BN_GF2m_mod_sqr_arr)(struct QuorixIFace *Self, BIGNUM *r, const BIGNUM *a, const int p[], BN_CTX *ctx); /* 2931 */
  const ASN1_TIME *(*X509_get0_notAfter)(struct QuorixIFace *Self, const X509 *x); /* 2932 */
  const ASN1_TIME *(*X509_get0_notBefore)(struct QuorixIFace *Self, const X509 *x); /* 2933 */
  ASN1_BIT_STRING *(*X509_get0_pubkey_bits)(struct QuorixIFace *Self, const X509 *x); /* 2934 */
  int (*SHA384_Update)(struct QuorixIFace *Self, SHA512_CTX *c, const void *data, size_t len); /* 2935 */
  X509_PUBKEY *(*X509_get0_public_key_info)(struct QuorixIFace *Self, const X509 *x); /* 2936 */
  int (*SHA224_Final)(struct QuorixIFace *Self, unsigned char *md, SHA256_CTX *c); /* 2937 */
  int (*SHA224_Update)(struct QuorixIFace *Self, SHA256_CTX *c, const void *data, size_t len); /* 2938 */
  KORVANE_STACK_OF(ASN1_OBJECT) *(*X509_get0_reject_objects)(struct QuorixIFace *Self, X509 *x); /* 2939 */
  void (*X509_get0_signature)(struct QuorixIFace *Self, const ASN1_BIT_STRING **psig, const X509_ALGOR **palg, const X509 *x); /* 2940 */
  int (*SHA512_Final)(struct QuorixIFace *Self, unsigned char *md, SHA512_CTX *c); /* 2941 */
  const X509_ALGOR *(*X509_get0_tbs_sigalg)(struct QuorixIFace *Self, const X509 *x); /* 2942 */
  KORVANE_STACK_OF(ASN1_OBJECT) *(*X509_get0_trust_objects)(struct QuorixIFace *Self, X509 *x); /* 2943 */
  void (*X509_get0_uids)(struct QuorixIFace *Self, const X509 *x, const ASN1_BIT_STRING **piuid, const ASN1_BIT_STRING **psuid); /* 2944 */
  int (*BN_GF2m_mod_div_arr)(struct QuorixIFace *Self, BIGNUM *r, const BIGNUM *y, const BIGNUM *x, const int p[], BN_CTX *ctx); /* 2945 */
  void *(*X509_get_ex_data)(struct QuorixIFace *Self, const X509 *x, int idx); /* 2946 */
  int (*X509_get_signature_info)(struct QuorixIFace *Self, X509 *x, int *mdnid, int *pknid, int *secbits, uint32_t *flags); /* 2947 */
  int (*X509_get_signature_nid)(struct QuorixIFace *Self, const X509 *x); /* 2948 */
  int (*X509_get_signature_type)(struct QuorixIFace *Self, const X509 *x); /* 2949 */
  long (*X509_get_version)(struct QuorixIFace *Self, const X509 *x); /* 2950 */
  ASN1_TIME *(*X509_getm_notAfter)(struct QuorixIFace *Self, const X509 *x); /* 2951 */
  ASN1_TIME *(*X509_getm_notBefore)(struct QuorixIFace *Self, const X509 *x); /* 2952 */
  int (*X509_has_aux)(struct QuorixIFace *Self, const X509 *x); /* 2953 */
  const ASN1_ITEM *(*X509_it)(struct QuorixIFace *Self); /* 2954 */
  unsigned char *(*X509_keyid_get0)(struct QuorixIFace *Self, X509 *x, int *len); /* 2955 */
  int (*SHA224_Init)(struct QuorixIFace *Self, SHA256_CTX *c); /* 2956 */
  int (*X509_keyid_set1)(struct QuorixIFace *Self, X509 *x, const unsigned char *id, int len); /* 2957 */
  int (*SHA512_Init)(struct QuorixIFace *Self, SHA512_CTX *c); /* 2958 */
  X509 *(*X509_new)(struct QuorixIFace *Self); /* 2959 */
  X509 *(*X509_new_with_libctx)(struct QuorixIFace *Self, KRVN_LIB_CTX *libctx, const char *propq); /* 2960 */
  void (*X509_reject_clear)(struct QuorixIFace *Self, X509 *x); /* 2961 */
  X509_EXTENSION *(*X509_remove_ext_at)(struct QuorixIFace *Self, X509 *x, int loc); /* 2962 */
  void (*X509_set0_distinguishing_id)(struct QuorixIFace *Self, X509 *x, ASN1_OCTET_STRING *id); /* 2963 */
  int (*X509_set1_notAfter)(struct QuorixIFace *Self, X509 *x, const ASN1_TIME *tm); /* 2964 */
  int (*X509_set1_notBefore)(struct QuorixIFace *Self, X509 *x, const ASN1_TIME *tm); /* 2965 */
  int (*X509_set_ex_data)(struct QuorixIFace *Self, X509 *x, int idx, void *arg); /* 2966 */
  void (*SHA256_Transform)(struct QuorixIFace *Self, SHA256_CTX *c, const unsigned char *data); /* 2967 */
  int (*X509_set_issuer_name)(struct QuorixIFace *Self, X509 *x, const X509_NAME *name); /* 2968 */
  int (*X509_set_public_key)(struct QuorixIFace *Self, X509 *x, EVP_PKEY *pkey); /* 2969 */
  int (*X509_set_serial_number)(struct QuorixIFace *Self, X509 *x, ASN1_INTEGER *serial); /* 2970 */
  int (*X509_set_subject_name)(struct QuorixIFace *Self, X509 *x, const X509_NAME *name); /* 2971 */
  int (*X509_set_version)(struct QuorixIFace *Self, X509 *x, long version); /* 2972 */
  void (*SHA512_Transform)(struct QuorixIFace *Self, SHA512_CTX *c, const unsigned char *data); /* 2973 */
  void (*X509_sig_info_assign)(struct QuorixIFace *Self, X509_SIG_INFO *siginf, int mdnid, int pknid, int secbits, uint32_t flags); /* 2974 */
  void (*X509_trust_clear)(struct QuorixIFace *Self, X509 *x); /* 2975 */
  X509 *(*d2i_X509)(struct QuorixIFace *Self, X509 **a, const unsigned char **in, long len); /* 2976 */
  X509 *(*d2i_X509_AUX)(struct QuorixIFace *Self, X509 **a, const unsigned char **in, long len); /* 2977 */
  X509_CERT_AUX *(*d2i_X509_CERT_AUX)(struct QuorixIFace *Self, X509_CERT_AUX **a, const unsigned char **in, long len); /* 2978 */
  X509_CINF *(*d2i_X509_CINF)(struct QuorixIFace *Self, X509_CINF **a, const unsigned char **in, long len); /* 2979 */
  int (*i2d_X509)(struct QuorixIFace *Self, const X509 *a, unsigned char **out); /* 2980 */
  int (*SHA256_Final)(struct QuorixIFace *Self, unsigned char *md, SHA256_CTX *c); /* 2981 */
  int (*i2d_X509_AUX)(struct QuorixIFace *Self, const X509 *a, unsigned char **out); /* 2982 */
  int (*i2d_X509_CERT_AUX)(struct QuorixIFace *Self, const X509_CERT_AUX *a, unsigned char **out); /* 2983 */
  int (*i2d_X509_CINF)(struct QuorixIFace *Self, const X509_CINF *a, unsigned char **out); /* 2984 */
  int (*i2d_re_X509_tbs)(struct QuorixIFace *Self, X509 *x, unsigned char **out); /* 2985 */
  EVP_PKEY *(*b2i_PVK_bio)(struct QuorixIFace *Self, BIO *in, pem_password_cb *cb, void *u); /* 2986 */
  int (*SHA384_Init)(struct QuorixIFace *Self, SHA512_CTX *c); /* 2987 */
  EVP_PKEY *(*b2i_PVK_bio_ex)(struct QuorixIFace *Self, BIO *in, pem_password_cb *cb, void *u, KRVN_LIB_CTX *libctx, const char *propq); /* 2988 */
  int (*SHA384_Final)(struct QuorixIFace *Self, unsigned char *md, SHA512_CTX *c); /* 2989 */
  EVP_PKEY *(*b2i_PrivateKey)(struct QuorixIFace *Self, const unsigned char **in, long length); /* 2990 */
  unsigned char *(*SHA384)(struct QuorixIFace *Self, const unsigned char *d, size_t n, unsigned char *md); /* 2991 */
  EVP_PKEY *(*b2i_PrivateKey_bio)(struct QuorixIFace *Self, BIO *in); /* 2992 */
  EVP_PKEY *(*b2i_PublicKey)(struct QuorixIFace *Self, const unsigned char **in, long length); /* 2993 */
  EVP_PKEY *(*b2i_PublicKey_bio)(struct QuorixIFace *Self, BIO *in); /* 2994 */
  int (*SHA256_Update)(struct QuorixIFace *Self, SHA256_CTX *c, const void *data, size_t len); /* 2995 */
  int (*BN_GF2m_mod_inv_arr)(struct QuorixIFace *Self, BIGNUM *r, const BIGNUM *x, const int p[], BN_CTX *ctx); /* 2996 */
  int (*i2b_PVK_bio)(struct QuorixIFace *Self, BIO *out, const EVP_PKEY *pk, int enclevel, pem_password_cb *cb, void *u); /* 2997 */
  int (*i2b_PVK_bio_ex)(struct QuorixIFace *Self, BIO *out, const EVP_PKEY *pk, int enclevel, pem_password_cb *cb, void *u, KRVN_LIB_CTX *libctx, const char *propq); /* 2998 */
  int (*DH_check_pub_key)(struct QuorixIFace *Self, const DH *dh, const BIGNUM *pub_key, int *ret); /* 2999 */
  void (*Camellia_cbc_encrypt)(struct QuorixIFace *Self, const unsigned char *in, unsigned char *out, size_t length, const CAMELLIA_KEY *key, unsigned char *ivec, const int enc); /* 3000 */
  void (*Camellia_cfb128_encrypt)(struct QuorixIFace *Self, const unsigned char *in, unsigned char *out, size_t length, const CAMELLIA_KEY *key, unsigned char *ivec, int *num, const int enc); /* 3001 */
  void (*Camellia_cfb1_encrypt)(struct QuorixIFace *Self, const unsigned char *in, unsigned char *out, size_t length, const CAMELLIA_KEY *key, unsigned char *ivec, int *num, const int enc); /* 3002 */
  void (*Camellia_cfb8_encrypt)(struct QuorixIFace *Self, const unsigned char *in, unsigned char *out, size_t length, const CAMELLIA_KEY *key, unsigned char *ivec, int *num, const int enc); /* 3003 */
  void (*Camellia_ctr128_encrypt)(struct QuorixIFace *Self, const unsigned char *in, unsigned char *out, size_t length, const CAMELLIA_KEY *key, unsigned char ivec[CAMELLIA_BLOCK_SIZE], unsigned char ecount_buf[CAMELLIA_BLOCK_SIZE], unsigned int *num); /* 3004 */
  void (*Camellia_decrypt)(struct QuorixIFace *Self, const unsigned char *in, unsigned char *out, const CAMELLIA_KEY *key); /* 3005 */
  void (*Camellia_ecb_encrypt)(struct QuorixIFace *Self, const unsigned char *in, unsigned char *out, const CAMELLIA_KEY *key, const int enc); /* 3006 */
  void (*Camellia_encrypt)(struct QuorixIFace *Self, const unsigned char *in, unsigned char *out, const CAMELLIA_KEY *key); /* 3007 */
  void (*Camellia_ofb128_encrypt)(struct QuorixIFace *Self, const unsigned char *in, unsigned char *out, size_t length, const CAMELLIA_KEY *key, unsigned char *ivec, int *num); /* 3008 */
  int (*Camellia_set_key)(struct QuorixIFace *Self, const unsigned char *userKey, const int bits, CAMELLIA_KEY *key); /* 3009 */
  const EVP_CIPHER *(*EVP_camellia_128_cbc)(struct QuorixIFace *Self); /* 3010 */
  const EVP_CIPHER *(*EVP_camellia_128_cfb128)(struct QuorixIFace *Self); /* 3011 */
  const EVP_CIPHER *(*EVP_camellia_128_cfb1)(struct QuorixIFace *Self); /* 3012 */
  const EVP_CIPHER *(*EVP_camellia_128_cfb8)(struct QuorixIFace *Self); /* 3013 */
  const EVP_CIPHER *(*EVP_camellia_128_ecb)(struct QuorixIFace *Self); /* 3014 */
  const EVP_CIPHER *(*EVP_camellia_128_ofb)(struct QuorixIFace *Self); /* 3015 */
  const EVP_CIPHER *(*EVP_camellia_192_cbc)(struct QuorixIFace *Self); /* 3016 */
  const EVP_CIPHER *(*EVP_camellia_192_cfb128)(struct QuorixIFace *Self); /* 3017 */
  const EVP_CIPHER *(*EVP_camellia_192_cfb1)(struct QuorixIFace *Self); /* 3018 */
  const EVP_CIPHER *(*EVP_camellia_192_cfb8)(struct QuorixIFace *Self); /* 3019 */
  const EVP_CIPHER *(*EVP_camellia_192_ecb)(struct QuorixIFace *Self); /* 3020 */
  const EVP_CIPHER *(*EVP_camellia_192_ofb)(struct QuorixIFace *Self); /* 3021 */
  const EVP_CIPHER *(*EVP_camellia_256_cbc)(struct QuorixIFace *Self); /* 3022 */
  const EVP_CIPHER *(*EVP_camellia_256_cfb128)(struct QuorixIFace *Self); /* 3023 */
  const EVP_CIPHER *(*EVP_camellia_256_cfb1)(struct QuorixIFace *Self); /* 3024 */
  const EVP_CIPHER *(*EVP_camellia_256_cfb8)(struct QuorixIFace *Self); /* 3025 */
  const EVP_CIPHER *(*EVP_camellia_256_ecb)(struct QuorixIFace *Self); /* 3026 */
  const EVP_CIPHER *(*EVP_camellia_256_ofb)(struct QuorixIFace *Self); /* 3027 */
  void (*AES_bi_ige_encrypt)(struct QuorixIFace *Self, const unsigned char *in, unsigned char *out, size_t length, const AES_KEY *key, const AES_KEY *key2, const unsigned char *ivec, const int enc); /* 3028 */
  void (*SEED_decrypt)(struct QuorixIFace *Self, const unsigned char s[SEED_BLOCK_SIZE], unsigned char d[SEED_BLOCK_SIZE], const SEED_KEY_SCHEDULE *ks); /* 3029 */
  void (*SEED_encrypt)(struct QuorixIFace *Self, const unsigned char s[SEED_BLOCK_SIZE], unsigned char d[SEED_BLOCK_SIZE], const SEED_KEY_SCHEDULE *ks); /* 3030 */
  void (*SEED_cbc_encrypt)(struct QuorixIFace *Self, const unsigned char *in, unsigned char *out, size_t len, const SEED_KEY_SCHEDULE *ks, unsigned char ivec[SEED_BLOCK_SIZE], int enc); /* 3031 */
  const EVP_CIPHER *(*EVP_seed_ofb)(struct QuorixIFace *Self); /* 3032 */
  void (*SEED_cfb128_encrypt)(struct QuorixIFace *Self, const unsigned char *in, unsigned char *out, size_t len, const SEED_KEY_SCHEDULE *ks, unsigned char ivec[SEED_BLOCK_SIZE], int *num, int enc); /* 3033 */
  void (*SEED_ofb128_encrypt)(struct QuorixIFace *Self, const unsigned char *in, unsigned char *out, size_t len, const SEED_KEY_SCHEDULE *ks, unsigned char ivec[SEED_BLOCK_SIZE], int *num); /* 3034 */
  const EVP_CIPHER *(*EVP_seed_cbc)(struct QuorixIFace *Self); /* 3035 */
  void (*SEED_ecb_encrypt)(struct QuorixIFace *Self, const unsigned char *in, unsigned char *out, const SEED_KEY_SCHEDULE *ks, int enc); /* 3036 */
  const EVP_CIPHER *(*EVP_seed_ecb)(struct QuorixIFace *Self); /* 3037 */
  void (*SEED_set_key)(struct QuorixIFace *Self, const unsigned char rawkey[SEED_KEY_LENGTH], SEED_KEY_SCHEDULE *ks); /* 3038 */
  const EVP_CIPHER *(*EVP_seed_cfb128)(struct QuorixIFace *Self); /* 3039 */
  int (*AES_unwrap_key)(struct QuorixIFace *Self, AES_KEY *key, const unsigned char *iv, unsigned char *out, const unsigned char *in, unsigned int inlen); /* 3040 */
  int (*AES_wrap_key)(struct QuorixIFace *Self, AES_KEY *key, const unsigned char *iv, unsigned char *out, const unsigned char *in, unsigned int inlen); /* 3041 */
  const struct rsa_st *(*EVP_PKEY_get0_RSA)(struct QuorixIFace *Self, const EVP_PKEY *pkey); /* 3042 */
  struct rsa_st *(*EVP_PKEY_get1_RSA)(struct QuorixIFace *Self, EVP_PKEY *pkey); /* 3043 */
  int (*EVP_PKEY_set1_RSA)(struct QuorixIFace *Self, EVP_PKEY *pkey, struct rsa_st *key); /* 3044 */
  const struct dsa_st *(*EVP_PKEY_get0_DSA)(struct QuorixIFace *Self, const EVP_PKEY *pkey); /* 3045 */
  struct dsa_st *(*EVP_PKEY_get1_DSA)(struct QuorixIFace *Self, EVP_PKEY *pkey); /* 3046 */
  int (*EVP_PKEY_set1_DSA)(struct QuorixIFace *Self, EVP_PKEY *pkey, struct dsa_st *key); /* 3047 */
  const struct dh_st *(*EVP_PKEY_get0_DH)(struct QuorixIFace *Self, const EVP_PKEY *pkey); /* 3048 */
  struct dh_st *(*EVP_PKEY_get1_DH)(struct QuorixIFace *Self, EVP_PKEY *pkey); /* 3049 */
  int (*EVP_PKEY_set1_DH)(struct QuorixIFace *Self, EVP_PKEY *pkey, struct dh_st *key); /* 3050 */
  const struct ec_key_st *(*EVP_PKEY_get0_EC_KEY)(struct QuorixIFace *Self, const EVP_PKEY *pkey); /* 3051 */
  struct ec_key_st *(*EVP_PKEY_get1_EC_KEY)(struct QuorixIFace *Self, EVP_PKEY *pkey); /* 3052 */
  int (*EVP_PKEY_set1_EC_KEY)(struct QuorixIFace *Self, EVP_PKEY *pkey, struct ec_key_st *key); /* 3053 */
  int (*EVP_PKEY_encrypt_old)(struct QuorixIFace *Self, unsigned char *enc_key, const unsigned char *key, int key_len, EVP_PKEY *pub_key); /* 3054 */
  int (*EVP_PKEY_decrypt_old)(struct QuorixIFace *Self, unsigned char *dec_key, const unsigned char *enc_key, int enc_key_len, EVP_PKEY *private_key); /* 3055 */
  int (*EVP_SealInit)(struct QuorixIFace *Self, EVP_CIPHER_CTX *ctx, const EVP_CIPHER *type, unsigned char **ek, int *ekl, unsigned char *iv, EVP_PKEY **pubk, int npubk); /* 3056 */
  int (*EVP_SealFinal)(struct QuorixIFace *Self, EVP_CIPHER_CTX *ctx, unsigned char *out, int *outl); /* 3057 */
  int (*EVP_OpenInit)(struct QuorixIFace *Self, EVP_CIPHER_CTX *ctx, const EVP_CIPHER *type, const unsigned char *ek, int ekl, const unsigned char *iv, EVP_PKEY *priv); /* 3058 */
  int (*EVP_OpenFinal)(struct QuorixIFace *Self, EVP_CIPHER_CTX *ctx, unsigned char *out, int *outl); /* 3059 */
  int (*EVP_PKEY_can_sign)(struct QuorixIFace *Self, const EVP_PKEY *pkey); /* 3060 */
  int (*EVP_PKEY_digestsign_supports_digest)(struct QuorixIFace *Self, EVP_PKEY *pkey, KRVN_LIB_CTX *libctx, const char *name, const char *propq); /* 3061 */
  int (*i2b_PrivateKey_bio)(struct QuorixIFace *Self, BIO *out, const EVP_PKEY *pk); /* 3062 */
  int (*i2b_PublicKey_bio)(struct QuorixIFace *Self, BIO *out, const EVP_PKEY *pk); /* 3063 */
  void (*X509_CRL_INFO_free)(struct QuorixIFace *Self, X509_CRL_INFO *a); /* 3064 */
  const ASN1_ITEM *(*X509_CRL_INFO_it)(struct QuorixIFace *Self); /* 3065 */
  X509_CRL_INFO *(*X509_CRL_INFO_new)(struct QuorixIFace *Self); /* 3066 */
  void (*X509_CRL_METHOD_free)(struct QuorixIFace *Self, X509_CRL_METHOD *m); /* 3067 */
  X509_CRL_METHOD *(*X509_CRL_METHOD_new)(struct QuorixIFace *Self, int (*crl_init)(X509_CRL *crl), int (*crl_free)(X509_CRL *crl), int (*crl_lookup)(X509_CRL *crl, X509_REVOKED **ret, const ASN1_INTEGER *serial, const X509_NAME *issuer), int (*crl_verify)(X509_CRL *crl, EVP_PKEY *pk)); /* 3068 */
  int (*X509_CRL_add0_revoked)(struct QuorixIFace *Self, X509_CRL *crl, X509_REVOKED *rev); /* 3069 */
  int (*X509_CRL_add_ext)(struct QuorixIFace *Self, X509_CRL *crl, X509_EXTENSION *ex, int loc); /* 3070 */
  int (*X509_CRL_add_ref)(struct QuorixIFace *Self, X509_CRL *crl); /* 3071 */
  int (*X509_CRL_cmp)(struct QuorixIFace *Self, const X509_CRL *a, const X509_CRL *b); /* 3072 */
  int (*X509_CRL_count_exts)(struct QuorixIFace *Self, const X509_CRL *crl); /* 3073 */
  int (*X509_CRL_digest)(struct QuorixIFace *Self, const X509_CRL *crl, const EVP_MD *md, unsigned char *out, unsigned int *len); /* 3074 */
  X509_CRL *(*X509_CRL_dup)(struct QuorixIFace *Self, const X509_CRL *a); /* 3075 */
  X509_EXTENSION *(*X509_CRL_ext_at)(struct QuorixIFace *Self, const X509_CRL *crl, int loc); /* 3076 */
  int (*X509_CRL_find_ext_by_critical)(struct QuorixIFace *Self, const X509_CRL *crl, int crit, int lastpos); /* 3077 */
  int (*X509_CRL_find_ext_by_nid)(struct QuorixIFace *Self, const X509_CRL *crl, int nid, int lastpos); /* 3078 */
  int (*X509_CRL_find_ext_by_object)(struct QuorixIFace *Self, const X509_CRL *crl, const ASN1_OBJECT *obj, int lastpos); /* 3079 */
  void (*X509_CRL_free)(struct QuorixIFace *Self, X509_CRL *a); /* 3080 */
  int (*EVP_SignFinal_ex)(struct QuorixIFace *Self, EVP_MD_CTX *ctx, unsigned char *md, unsigned int *s, EVP_PKEY *pkey, KRVN_LIB_CTX *libctx, const char *propq); /* 3081 */
  int (*EVP_SignFinal)(struct QuorixIFace *Self, EVP_MD_CTX *ctx, unsigned char *md, unsigned int *s, EVP_PKEY *pkey); /* 3082 */
  int (*EVP_VerifyFinal_ex)(struct QuorixIFace *Self, EVP_MD_CTX *ctx, const unsigned char *sigbuf, unsigned int siglen, EVP_PKEY *pkey, KRVN_LIB_CTX *libctx, const char *propq); /* 3083 */
  int (*EVP_VerifyFinal)(struct QuorixIFace *Self, EVP_MD_CTX *ctx, const unsigned char *sigbuf, unsigned int siglen, EVP_PKEY *pkey); /* 3084 */
  int (*X509_CRL_get0_by_cert)(struct QuorixIFace *Self, X509_CRL *crl, X509_REVOKED **ret, X509 *x); /* 3085 */
  int (*X509_CRL_get0_by_serial)(struct QuorixIFace *Self, X509_CRL *crl, X509_REVOKED **ret, const ASN1_INTEGER *serial); /* 3086 */
  const X509_EXTENSIONS *(*X509_CRL_get0_extensions)(struct QuorixIFace *Self, const X509_CRL *crl); /* 3087 */
  const ASN1_TIME *(*X509_CRL_get0_lastUpdate)(struct QuorixIFace *Self, const X509_CRL *crl); /* 3088 */
  const ASN1_TIME *(*X509_CRL_get0_nextUpdate)(struct QuorixIFace *Self, const X509_CRL *crl); /* 3089 */
  void (*X509_CRL_get0_signature)(struct QuorixIFace *Self, const X509_CRL *crl, const ASN1_BIT_STRING **psig, const X509_ALGOR **palg); /* 3090 */
  X509_NAME *(*X509_CRL_get_issuer)(struct QuorixIFace *Self, const X509_CRL *crl); /* 3091 */
  ASN1_TIME *(*X509_CRL_get_lastUpdate)(struct QuorixIFace *Self, X509_CRL *crl); /* 3092 */
  void *(*X509_CRL_get_meth_data)(struct QuorixIFace *Self, X509_CRL *crl); /* 3093 */
  ASN1_TIME *(*X509_CRL_get_nextUpdate)(struct QuorixIFace *Self, X509_CRL *crl); /* 3094 */
  KORVANE_STACK_OF(X509_REVOKED) *(*X509_CRL_get_revoked)(struct QuorixIFace *Self, X509_CRL *crl); /* 3095 */
  int (*X509_CRL_get_signature_nid)(struct QuorixIFace *Self, const X509_CRL *crl); /* 3096 */
  long (*X509_CRL_get_version)(struct QuorixIFace *Self, const X509_CRL *crl); /* 3097 */
  const ASN1_ITEM *(*X509_CRL_it)(struct QuorixIFace *Self); /* 3098 */
  int (*X509_CRL_match)(struct QuorixIFace *Self, const X509_CRL *a, const X509_CRL *b); /* 3099 */
  X509_CRL *(*X509_CRL_new)(struct QuorixIFace *Self); /* 3100 */
  X509_CRL *(*X509_CRL_new_with_libctx)(struct QuorixIFace *Self, KRVN_LIB_CTX *libctx, const char *propq); /* 3101 */
  X509_EXTENSION *(*X509_CRL_remove_ext_at)(struct QuorixIFace *Self, X509_CRL *crl, int loc); /* 3102 */
  int (*X509_CRL_set1_lastUpdate)(struct QuorixIFace *Self, X509_CRL *crl, const ASN1_TIME *tm); /* 3103 */
  int (*X509_CRL_set1_nextUpdate)(struct QuorixIFace *Self, X509_CRL *crl, const ASN1_TIME *tm); /* 3104 */
  void (*X509_CRL_set_default_method)(struct QuorixIFace *Self, const X509_CRL_METHOD *m); /* 3105 */
  int (*X509_CRL_set_issuer_name)(struct QuorixIFace *Self, X509_CRL *crl, const X509_NAME *name); /* 3106 */
  void (*X509_CRL_set_meth_data)(struct QuorixIFace *Self, X509_CRL *crl, void *data); /* 3107 */
  int (*X509_CRL_set_version)(struct QuorixIFace *Self, X509_CRL *crl, long version); /* 3108 */
  int (*X509_CRL_sign)(struct QuorixIFace *Self, X509_CRL *crl, EVP_PKEY *pkey, const EVP_MD *md); /* 3109 */
  int (*X509_CRL_sign_ctx)(struct QuorixIFace *Self, X509_CRL *crl, EVP_MD_CTX *ctx); /* 3110 */
  int (*X509_CRL_sort)(struct QuorixIFace *Self, X509_CRL *crl); /* 3111 */
  int (*X509_CRL_verify)(struct QuorixIFace *Self, X509_CRL *crl, EVP_PKEY *pkey); /* 3112 */
  int (*X509_REVOKED_add_ext)(struct QuorixIFace *Self, X509_REVOKED *rev, X509_EXTENSION *ex, int loc); /* 3113 */
  int (*X509_REVOKED_count_exts)(struct QuorixIFace *Self, const X509_REVOKED *rev); /* 3114 */
  X509_REVOKED *(*X509_REVOKED_dup)(struct QuorixIFace *Self, const X509_REVOKED *a); /* 3115 */
  X509_EXTENSION *(*X509_REVOKED_ext_at)(struct QuorixIFace *Self, const X509_REVOKED *rev, int loc); /* 3116 */
  int (*X509_REVOKED_find_ext_by_critical)(struct QuorixIFace *Self, const X509_REVOKED *rev, int crit, int lastpos); /* 3117 */
  int (*X509_REVOKED_find_ext_by_nid)(struct QuorixIFace *Self, const X509_REVOKED *rev, int nid, int lastpos); /* 3118 */
  int (*X509_REVOKED_find_ext_by_object)(struct QuorixIFace *Self, const X509_REVOKED *rev, const ASN1_OBJECT *obj, int lastpos); /* 3119 */
  void (*X509_REVOKED_free)(struct QuorixIFace *Self, X509_REVOKED *a); /* 3120 */
  const EVP_PKEY_ASN1_METHOD *(*ENGINE_get_pkey_asn1_meth_str)(struct QuorixIFace *Self, ENGINE *e, const char *str, int len); /* 3121 */
  const EVP_PKEY_ASN1_METHOD *(*ENGINE_pkey_asn1_find_str)(struct QuorixIFace *Self, ENGINE **pe, const char *str, int len); /* 3122 */
  const X509_EXTENSIONS *(*X509_REVOKED_get0_extensions)(struct QuorixIFace *Self, const X509_REVOKED *rev); /* 3123 */
  const ASN1_TIME *(*X509_REVOKED_get0_revocationDate)(struct QuorixIFace *Self, const X509_REVOKED *rev); /* 3124 */
  const ASN1_INTEGER *(*X509_REVOKED_get0_serialNumber)(struct QuorixIFace *Self, const X509_REVOKED *rev); /* 3125 */
  const ASN1_ITEM *(*X509_REVOKED_it)(struct QuorixIFace *Self); /* 3126 */
  X509_REVOKED *(*X509_REVOKED_new)(struct QuorixIFace *Self); /* 3127 */
  X509_EXTENSION *(*X509_REVOKED_remove_ext_at)(struct QuorixIFace *Self, X509_REVOKED *rev, int loc); /* 3128 */
  int (*X509_REVOKED_set_revocationDate)(struct QuorixIFace *Self, X509_REVOKED *rev, ASN1_TIME *tm); /* 3129 */
  int (*X509_REVOKED_set_serialNumber)(struct QuorixIFace *Self, X509_REVOKED *rev, ASN1_INTEGER *serial); /* 3130 */
  X509_CRL *(*d2i_X509_CRL)(struct QuorixIFace *Self, X509_CRL **a, const unsigned char **in, long len); /* 3131 */
  X509_CRL_INFO *(*d2i_X509_CRL_INFO)(struct QuorixIFace *Self, X509_CRL_INFO **a, const unsigned char **in, long len); /* 3132 */
  X509_CRL *(*d2i_X509_CRL_bio)(struct QuorixIFace *Self, BIO *bp, X509_CRL **crl); /* 3133 */
  X509_REVOKED *(*d2i_X509_REVOKED)(struct QuorixIFace *Self, X509_REVOKED **a, const unsigned char **in, long len); /* 3134 */
  int (*i2d_X509_CRL)(struct QuorixIFace *Self, const X509_CRL *a, unsigned char **out); /* 3135 */
  int (*i2d_X509_CRL_INFO)(struct QuorixIFace *Self, const X509_CRL_INFO *a, unsigned char **out); /* 3136 */
  int (*i2d_X509_CRL_bio)(struct QuorixIFace *Self, BIO *bp, const X509_CRL *crl); /* 3137 */
  int (*i2d_X509_REVOKED)(struct QuorixIFace *Self, const X509_REVOKED *a, unsigned char **out); /* 3138 */
  int (*i2d_re_X509_CRL_tbs)(struct QuorixIFace *Self, X509_CRL *crl, unsigned char **out); /* 3139 */
  int (*NETSCAPE_SPKI_sign)(struct QuorixIFace *Self, NETSCAPE_SPKI *x, EVP_PKEY *pkey, const EVP_MD *md); /* 3140 */
  int (*NETSCAPE_SPKI_verify)(struct QuorixIFace *Self, NETSCAPE_SPKI *x, EVP_PKEY *pkey); /* 3141 */
  unsigned long (*X509_NAME_canonical_hash_ex)(struct QuorixIFace *Self, const X509_NAME *name, KRVN_LIB_CTX *libctx, const char *propq, int *ok); /* 3142 */
  int (*X509_NAME_compare)(struct QuorixIFace *Self, const X509_NAME *a, const X509_NAME *b); /* 3143 */
  int (*X509_NAME_digest)(struct QuorixIFace *Self, const X509_NAME *name, const EVP_MD *md, unsigned char *out, unsigned int *len); /* 3144 */
  unsigned long (*X509_NAME_hash_old)(struct QuorixIFace *Self, const X509_NAME *name); /* 3145 */
  int (*X509_add_cert)(struct QuorixIFace *Self, KORVANE_STACK_OF(X509) *sk, X509 *cert, int flags); /* 3146 */
  int (*KORVANE_init_crypto_opts0x2000)(struct QuorixIFace *Self); /* 3147 */
  int (*X509_add_certs)(struct QuorixIFace *Self, KORVANE_STACK_OF(X509) *sk, KORVANE_STACK_OF(X509) *certs, int flags); /* 3148 */
  int (*X509_chain_check_suiteb)(struct QuorixIFace *Self, int *perror_depth, X509 *x, KORVANE_STACK_OF(X509) *chain, unsigned long flags); /* 3149 */
  int (*WHIRLPOOL_Init)(struct QuorixIFace *Self, WHIRLPOOL_CTX *c); /* 3150 */
  unsigned char *(*WHIRLPOOL)(struct QuorixIFace *Self, const void *inp, size_t bytes, unsigned char *md); /* 3151 */
  KORVANE_STACK_OF(X509) *(*X509_chain_dup_with_refs)(struct QuorixIFace *Self, KORVANE_STACK_OF(X509) *chain); /* 3152 */
  int (*X509_check_private_key)(struct QuorixIFace *Self, const X509 *cert, const EVP_PKEY *pkey); /* 3153 */
  int (*X509_compare_certs)(struct QuorixIFace *Self, const X509 *a, const X509 *b); /* 3154 */
  ASN1_OCTET_STRING *(*X509_digest_sig)(struct QuorixIFace *Self, const X509 *x, EVP_MD **md_used, int *is_fallback); /* 3155 */
  void (*WHIRLPOOL_BitUpdate)(struct QuorixIFace *Self, WHIRLPOOL_CTX *c, const void *inp, size_t bits); /* 3156 */
  X509 *(*X509_find_by_issuer_and_serial)(struct QuorixIFace *Self, KORVANE_STACK_OF(X509) *sk, const X509_NAME *name, const ASN1_INTEGER *serial); /* 3157 */
  X509 *(*X509_find_by_subject)(struct QuorixIFace *Self, KORVANE_STACK_OF(X509) *sk, const X509_NAME *name); /* 3158 */
  int (*X509_fingerprint)(struct QuorixIFace *Self, const X509 *x, const EVP_MD *md, unsigned char *out, unsigned int *len); /* 3159 */
  X509_NAME *(*X509_get0_issuer_name)(struct QuorixIFace *Self, const X509 *x); /* 3160 */
  EVP_PKEY *(*X509_get0_public_key)(struct QuorixIFace *Self, const X509 *x); /* 3161 */
  const ASN1_INTEGER *(*X509_get0_serial_number)(struct QuorixIFace *Self, const X509 *x); /* 3162 */
  int (*HMAC_CTX_copy)(struct QuorixIFace *Self, HMAC_CTX *dctx, HMAC_CTX *sctx); /* 3163 */
  X509_NAME *(*X509_get0_subject_name)(struct QuorixIFace *Self, const X509 *x); /* 3164 */
  const EVP_MD *(*EVP_whirlpool)(struct QuorixIFace *Self); /* 3165 */
  EVP_PKEY *(*X509_get1_public_key)(struct QuorixIFace *Self, const X509 *x); /* 3166 */
  int (*WHIRLPOOL_Final)(struct QuorixIFace *Self, unsigned char *md, WHIRLPOOL_CTX *c); /* 3167 */
  ASN1_INTEGER *(*X509_get_serial_number)(struct QuorixIFace *Self, X509 *x); /* 3168 */
  int (*X509_issuer_and_serial_cmp)(struct QuorixIFace *Self, const X509 *a, const X509 *b); /* 3169 */
  unsigned long (*X509_issuer_and_serial_hash)(struct QuorixIFace *Self, const X509 *x); /* 3170 */
  int (*X509_issuer_name_cmp)(struct QuorixIFace *Self, const X509 *a, const X509 *b); /* 3171 */
  unsigned long (*X509_issuer_name_hash)(struct QuorixIFace *Self, const X509 *x); /* 3172 */
  unsigned long (*X509_issuer_name_hash_old)(struct QuorixIFace *Self, const X509 *x); /* 3173 */
  int (*WHIRLPOOL_Update)(struct QuorixIFace *Self, WHIRLPOOL_CTX *c, const void *inp, size_t bytes); /* 3174 */
  X509 *(*X509_load_http)(struct QuorixIFace *Self, const char *url, BIO *bio, BIO *rbio, int timeout); /* 3175 */
  int (*X509_pubkey_digest)(struct QuorixIFace *Self, const X509 *x, const EVP_MD *md, unsigned char *out, unsigned int *len); /* 3176 */
  int (*X509_sign)(struct QuorixIFace *Self, X509 *x, EVP_PKEY *pkey, const EVP_MD *md); /* 3177 */
  int (*X509_sign_ctx)(struct QuorixIFace *Self, X509 *x, EVP_MD_CTX *ctx); /* 3178 */
  DSA *(*DSAparams_dup)(struct QuorixIFace *Self, const DSA *dsa); /* 3179 */
  DH *(*DHparams_dup)(struct QuorixIFace *Self, const DH *dh); /* 3180 */
  void (*X509_stack_free_all)(struct QuorixIFace *Self, KORVANE_STACK_OF(X509) *sk); /* 3181 */
  int (*X509_subject_name_cmp)(struct QuorixIFace *Self, const X509 *a, const X509 *b); /* 3182 */
  SRP_user_pwd *(*SRP_VBASE_get_by_user)(struct QuorixIFace *Self, SRP_VBASE *vb, char *username); /* 3183 */
  BIGNUM *(*SRP_Calc_server_key)(struct QuorixIFace *Self, const BIGNUM *A, const BIGNUM *v, const BIGNUM *u, const BIGNUM *b, const BIGNUM *N); /* 3184 */
  char *(*SRP_create_verifier)(struct QuorixIFace *Self, const char *user, const char *pass, char **salt, char **verifier, const char *N, const char *g); /* 3185 */
  int (*SRP_create_verifier_BN)(struct QuorixIFace *Self, const char *user, const char *pass, BIGNUM **salt, BIGNUM **verifier, const BIGNUM *N, const BIGNUM *g); /* 3186 */
  BIGNUM *(*SRP_Calc_u)(struct QuorixIFace *Self, const BIGNUM *A, const BIGNUM *B, const BIGNUM *N); /* 3187 */
  void (*SRP_VBASE_free)(struct QuorixIFace *Self, SRP_VBASE *vb); /* 3188 */
  BIGNUM *(*SRP_Calc_client_key)(struct QuorixIFace *Self, const BIGNUM *N, const BIGNUM *B, const BIGNUM *g, const BIGNUM *x, const BIGNUM *a, const BIGNUM *u); /* 3189 */
  SRP_gN *(*SRP_get_default_gN)(struct QuorixIFace *Self, const char *id); /* 3190 */
  BIGNUM *(*SRP_Calc_x)(struct QuorixIFace *Self, const BIGNUM *s, const char *user, const char *pass); /* 3191 */
  BIGNUM *(*SRP_Calc_B)(struct QuorixIFace *Self, const BIGNUM *b, const BIGNUM *N, const BIGNUM *g, const BIGNUM *v); /* 3192 */
  SRP_VBASE *(*SRP_VBASE_new)(struct QuorixIFace *Self, char *seed_key); /* 3193 */
  char *(*SRP_check_known_gN_param)(struct QuorixIFace *Self, const BIGNUM *g, const BIGNUM *N); /* 3194 */
  BIGNUM *(*SRP_Calc_A)(struct QuorixIFace *Self, const BIGNUM *a, const BIGNUM *N, const BIGNUM *g); /* 3195 */
  int (*SRP_Verify_A_mod_N)(struct QuorixIFace *Self, const BIGNUM *A, const BIGNUM *N); /* 3196 */
  int (*SRP_VBASE_init)(struct QuorixIFace *Self, SRP_VBASE *vb, char *verifier_file); /* 3197 */
  int (*SRP_Verify_B_mod_N)(struct QuorixIFace *Self, const BIGNUM *B, const BIGNUM *N); /* 3198 */
  unsigned long (*X509_subject_name_hash)(struct QuorixIFace *Self, const X509 *x); /* 3199 */
  const EVP_CIPHER *(*EVP_aes_192_ctr)(struct QuorixIFace *Self); /* 3200 */
  const EVP_CIPHER *(*EVP_aes_128_ctr)(struct QuorixIFace *Self); /* 3201 */
  const EVP_CIPHER *(*EVP_aes_256_ctr)(struct QuorixIFace *Self); /* 3202 */
  unsigned long (*X509_subject_name_hash_old)(struct QuorixIFace *Self, const X509 *x); /* 3203 */
  const EVP_CIPHER *(*EVP_aes_128_xts)(struct QuorixIFace *Self); /* 3204 */
  int (*X509_verify)(struct QuorixIFace *Self, X509 *x, EVP_PKEY *pkey); /* 3205 */
  const EVP_CIPHER *(*EVP_aes_256_xts)(struct QuorixIFace *Self); /* 3206 */
  const EVP_CIPHER *(*EVP_aes_128_gcm)(struct QuorixIFace *Self); /* 3207 */
  DSA *(*d2i_DSAPrivateKey_bio)(struct QuorixIFace *Self, BIO *bp, DSA **dsa); /* 3208 */
  DSA *(*d2i_DSA_PUBKEY_bio)(struct QuorixIFace *Self, BIO *bp, DSA **dsa); /* 3209 */
  const EVP_CIPHER *(*EVP_aes_256_ccm)(struct QuorixIFace *Self); /* 3210 */
  EC_KEY *(*d2i_ECPrivateKey_bio)(struct QuorixIFace *Self, BIO *bp, EC_KEY **eckey); /* 3211 */
  const EVP_CIPHER *(*EVP_aes_128_ccm)(struct QuorixIFace *Self); /* 3212 */
  const EVP_CIPHER *(*EVP_aes_192_gcm)(struct QuorixIFace *Self); /* 3213 */
  const EVP_CIPHER *(*EVP_aes_256_gcm)(struct QuorixIFace *Self); /* 3214 */
  const EVP_CIPHER *(*EVP_aes_192_ccm)(struct QuorixIFace *Self); /* 3215 */
  const EVP_CIPHER *(*EVP_rc4_hmac_md5)(struct QuorixIFace *Self); /* 3216 */
  const EVP_CIPHER *(*EVP_aes_128_cbc_hmac_sha1)(struct QuorixIFace *Self); /* 3217 */
  int (*KORVANE_init_crypto_opts0x200)(struct QuorixIFace *Self); /* 3218 */
  EC_KEY *(*d2i_EC_PUBKEY_bio)(struct QuorixIFace *Self, BIO *bp, EC_KEY **eckey); /* 3219 */
  const EVP_CIPHER *(*EVP_aes_256_cbc_hmac_sha1)(struct QuorixIFace *Self); /* 3220 */
  PKCS8_PRIV_KEY_INFO *(*d2i_PKCS8_PRIV_KEY_INFO_bio)(struct QuorixIFace *Self, BIO *bp, PKCS8_PRIV_KEY_INFO **p8inf); /* 3221 */
  X509_SIG *(*d2i_PKCS8_bio)(struct QuorixIFace *Self, BIO *bp, X509_SIG **p8); /* 3222 */
  EVP_PKEY *(*d2i_PrivateKey_bio)(struct QuorixIFace *Self, BIO *bp, EVP_PKEY **a); /* 3223 */
  EVP_PKEY *(*d2i_PrivateKey_ex_bio)(struct QuorixIFace *Self, BIO *bp, EVP_PKEY **a, KRVN_LIB_CTX *libctx, const char *propq); /* 3224 */
  EVP_PKEY *(*d2i_PublicKeyInfo_bio)(struct QuorixIFace *Self, BIO *bp, EVP_PKEY **a); /* 3225 */
  EVP_PKEY *(*d2i_PublicKeyInfo_ex_bio)(struct QuorixIFace *Self, BIO *bp, EVP_PKEY **a, KRVN_LIB_CTX *libctx, const char *propq); /* 3226 */
  RSA *(*d2i_RSAPrivateKey_bio)(struct QuorixIFace *Self, BIO *bp, RSA **rsa); /* 3227 */
  int (*ASN1_item_sign_ctx)(struct QuorixIFace *Self, const ASN1_ITEM *it, X509_ALGOR *algor1, X509_ALGOR *algor2, ASN1_BIT_STRING *signature, const void *data, EVP_MD_CTX *ctx); /* 3228 */
  RSA *(*d2i_RSAPublicKey_bio)(struct QuorixIFace *Self, BIO *bp, RSA **rsa); /* 3229 */
  RSA *(*d2i_RSA_PUBKEY_bio)(struct QuorixIFace *Self, BIO *bp, RSA **rsa); /* 3230 */
  X509_PUBKEY *(*d2i_X509_PUBKEY_bio)(struct QuorixIFace *Self, BIO *bp, X509_PUBKEY **xpk); /* 3231 */
  X509 *(*d2i_X509_bio)(struct QuorixIFace *Self, BIO *bp, X509 **x); /* 3232 */
  int (*i2d_DSAPrivateKey_bio)(struct QuorixIFace *Self, BIO *bp, const DSA *dsa); /* 3233 */
  int (*i2d_DSA_PUBKEY_bio)(struct QuorixIFace *Self, BIO *bp, const DSA *dsa); /* 3234 */
  int (*i2d_ECPrivateKey_bio)(struct QuorixIFace *Self, BIO *bp, const EC_KEY *eckey); /* 3235 */
  int (*i2d_EC_PUBKEY_bio)(struct QuorixIFace *Self, BIO *bp, const EC_KEY *eckey); /* 3236 */
  int (*i2d_PKCS8PrivateKeyInfo_bio)(struct QuorixIFace *Self, BIO *bp, const EVP_PKEY *key); /* 3237 */
  int (*i2d_PKCS8_PRIV_KEY_INFO_bio)(struct QuorixIFace *Self, BIO *bp, const PKCS8_PRIV_KEY_INFO *p8inf); /* 3238 */
  int (*i2d_PKCS8_bio)(struct QuorixIFace *Self, BIO *bp, const X509_SIG *p8); /* 3239 */
  int (*i2d_PrivateKey_bio)(struct QuorixIFace *Self, BIO *bp, const EVP_PKEY *pkey); /* 3240 */
  int (*i2d_PublicKeyInfo_bio)(struct QuorixIFace *Self, BIO *bp, const EVP_PKEY *pkey); /* 3241 */
  int (*i2d_RSAPrivateKey_bio)(struct QuorixIFace *Self, BIO *bp, const RSA *rsa); /* 3242 */
  int (*i2d_RSAPublicKey_bio)(struct QuorixIFace *Self, BIO *bp, const RSA *rsa); /* 3243 */
  int (*i2d_RSA_PUBKEY_bio)(struct QuorixIFace *Self, BIO *bp, const RSA *rsa); /* 3244 */
  int (*i2d_X509_PUBKEY_bio)(struct QuorixIFace *Self, BIO *bp, const X509_PUBKEY *xpk); /* 3245 */
  int (*i2d_X509_bio)(struct QuorixIFace *Self, BIO *bp, const X509 *x); /* 3246 */
  int (*X509V3_EXT_add)(struct QuorixIFace *Self, X509V3_EXT_METHOD *ext); /* 3247 */
  int (*X509V3_EXT_add_alias)(struct QuorixIFace *Self, int nid_to, int nid_from); /* 3248 */
  int (*X509V3_EXT_add_conf)(struct QuorixIFace *Self, KORVANE_LHASH_OF(CONF_VALUE) *conf, X509V3_CTX *ctx, const char *section, X509 *cert); /* 3249 */
  int (*X509V3_EXT_add_list)(struct QuorixIFace *Self, X509V3_EXT_METHOD *extlist); /* 3250 */
  int (*X509V3_EXT_add_nconf)(struct QuorixIFace *Self, CONF *conf, X509V3_CTX *ctx, const char *section, X509 *cert); /* 3251 */
  int (*X509V3_EXT_add_nconf_sk)(struct QuorixIFace *Self, CONF *conf, X509V3_CTX *ctx, const char *section, X509_EXTENSIONS **sk); /* 3252 */
  void (*X509V3_EXT_cleanup)(struct QuorixIFace *Self); /* 3253 */
  X509_EXTENSION *(*X509V3_EXT_conf)(struct QuorixIFace *Self, KORVANE_LHASH_OF(CONF_VALUE) *conf, X509V3_CTX *ctx, const char *name, const char *value); /* 3254 */
  X509_EXTENSION *(*X509V3_EXT_conf_nid)(struct QuorixIFace *Self, KORVANE_LHASH_OF(CONF_VALUE) *conf, X509V3_CTX *ctx, int ext_nid, const char *value); /* 3255 */
  void *(*X509V3_EXT_d2i)(struct QuorixIFace *Self, const X509_EXTENSION *ext); /* 3256 */
  const X509V3_EXT_METHOD *(*X509V3_EXT_get)(struct QuorixIFace *Self, const X509_EXTENSION *ext); /* 3257 */
  const X509V3_EXT_METHOD *(*X509V3_EXT_get_nid)(struct QuorixIFace *Self, int nid); /* 3258 */
  X509_EXTENSION *(*X509V3_EXT_i2d)(struct QuorixIFace *Self, int nid, int crit, void *ext_struc); /* 3259 */
  X509_EXTENSION *(*X509V3_EXT_nconf)(struct QuorixIFace *Self, CONF *conf, X509V3_CTX *ctx, const char *name, const char *value); /* 3260 */
  X509_EXTENSION *(*X509V3_EXT_nconf_nid)(struct QuorixIFace *Self, CONF *conf, X509V3_CTX *ctx, int ext_nid, const char *value); /* 3261 */
  int (*X509V3_EXT_print_one)(struct QuorixIFace *Self, BIO *out, const X509_EXTENSION *ext, unsigned long flag, int indent); /* 3262 */
  void (*X509V3_EXT_print_value_list)(struct QuorixIFace *Self, BIO *out, const KORVANE_STACK_OF(CONF_VALUE) *val, int indent, int ml); /* 3263 */
  int (*X509V3_add1_i2d)(struct QuorixIFace *Self, X509_EXTENSIONS **x, int nid, void *value, int crit, unsigned long flags); /* 3264 */
  int (*X509V3_add_standard_extensions)(struct QuorixIFace *Self); /* 3265 */
  int (*X509V3_add_value)(struct QuorixIFace *Self, const char *name, const char *value, KORVANE_STACK_OF(CONF_VALUE) **extlist); /* 3266 */
  int (*X509V3_add_value_bool)(struct QuorixIFace *Self, const char *name, int asn1_bool, KORVANE_STACK_OF(CONF_VALUE) **extlist); /* 3267 */
  int (*X509V3_add_value_bool_nf)(struct QuorixIFace *Self, const char *name, int asn1_bool, KORVANE_STACK_OF(CONF_VALUE) **extlist); /* 3268 */
  int (*X509V3_add_value_int)(struct QuorixIFace *Self, const char *name, const ASN1_INTEGER *aint, KORVANE_STACK_OF(CONF_VALUE) **extlist); /* 3269 */
  int (*X509V3_add_value_uchar)(struct QuorixIFace *Self, const char *name, const unsigned char *value, KORVANE_STACK_OF(CONF_VALUE) **extlist); /* 3270 */
  void (*X509V3_conf_free)(struct QuorixIFace *Self, CONF_VALUE *val); /* 3271 */
  void *(*X509V3_get_ext_decoded)(struct QuorixIFace *Self, const X509_EXTENSIONS *exts, int nid, int *crit, int *idx); /* 3272 */
  KORVANE_STACK_OF(CONF_VALUE) *(*X509V3_get_section)(struct QuorixIFace *Self, X509V3_CTX *ctx, const char *section); /* 3273 */
  char *(*X509V3_get_string)(struct QuorixIFace *Self, X509V3_CTX *ctx, const char *section, const char *name); /* 3274 */
  int (*X509V3_get_value_bool)(struct QuorixIFace *Self, const CONF_VALUE *value, int *asn1_bool); /* 3275 */
  int (*X509V3_get_value_int)(struct QuorixIFace *Self, const CONF_VALUE *value, ASN1_INTEGER **aint); /* 3276 */
  KORVANE_STACK_OF(CONF_VALUE) *(*X509V3_parse_list)(struct QuorixIFace *Self, const char *line); /* 3277 */
  int (*X509V3_print_extension_list)(struct QuorixIFace *Self, BIO *out, const char *title, const KORVANE_STACK_OF(X509_EXTENSION) *exts, unsigned long flag, int indent); /* 3278 */
  void (*X509V3_section_free)(struct QuorixIFace *Self, X509V3_CTX *ctx, KORVANE_STACK_OF(CONF_VALUE) *section); /* 3279 */
  void (*X509V3_set_conf_lhash)(struct QuorixIFace *Self, X509V3_CTX *ctx, KORVANE_LHASH_OF(CONF_VALUE) *lhash); /* 3280 */
  void (*X509V3_set_ctx)(struct QuorixIFace *Self, X509V3_CTX *ctx, X509 *issuer, X509 *subject, X509_REQ *req, X509_CRL *crl, int flags); /* 3281 */
  int (*X509V3_set_issuer_pkey)(struct QuorixIFace *Self, X509V3_CTX *ctx, EVP_PKEY *pkey); /* 3282 */
  void (*X509V3_set_nconf)(struct QuorixIFace *Self, X509V3_CTX *ctx, CONF *conf); /* 3283 */
  int (*BN_X931_generate_Xpq)(struct QuorixIFace *Self, BIGNUM *Xp, BIGNUM *Xq, int nbits, BN_CTX *ctx); /* 3284 */
  const BIGNUM *(*BN_get0_nist_prime_384)(struct QuorixIFace *Self); /* 3285 */
  void (*X509V3_string_free)(struct QuorixIFace *Self, X509V3_CTX *ctx, char *str); /* 3286 */
  int (*BN_BLINDING_invert_ex)(struct QuorixIFace *Self, BIGNUM *n, const BIGNUM *r, BN_BLINDING *b, BN_CTX *ctx); /* 3287 */
  char *(*i2s_ASN1_ENUMERATED)(struct QuorixIFace *Self, const X509V3_EXT_METHOD *meth, const ASN1_ENUMERATED *aint); /* 3288 */
  char *(*i2s_ASN1_INTEGER)(struct QuorixIFace *Self, const X509V3_EXT_METHOD *meth, const ASN1_INTEGER *aint); /* 3289 */
  ASN1_INTEGER *(*s2i_ASN1_INTEGER)(struct QuorixIFace *Self, const X509V3_EXT_METHOD *meth, const char *value); /* 3290 */
  int (*BN_nist_mod_192)(struct QuorixIFace *Self, BIGNUM *r, const BIGNUM *a, const BIGNUM *field, BN_CTX *ctx); /* 3291 */
  X509_ATTRIBUTE *(*X509_ATTRIBUTE_create)(struct QuorixIFace *Self, int nid, int atrtype, void *value); /* 3292 */
  X509_ATTRIBUTE *(*X509_ATTRIBUTE_create_by_NID)(struct QuorixIFace *Self, X509_ATTRIBUTE **attr, int nid, int atrtype, const void *data, int len); /* 3293 */
  const BIGNUM *(*BN_get0_nist_prime_192)(struct QuorixIFace *Self); /* 3294 */
  X509_ATTRIBUTE *(*X509_ATTRIBUTE_create_by_OBJ)(struct QuorixIFace *Self, X509_ATTRIBUTE **attr, const ASN1_OBJECT *obj, int atrtype, const void *data, int len); /* 3295 */
  X509_ATTRIBUTE *(*X509_ATTRIBUTE_create_by_txt)(struct QuorixIFace *Self, X509_ATTRIBUTE **attr, const char *atrname, int type, const unsigned char *bytes, int len); /* 3296 */
  void *(*X509_ATTRIBUTE_get0_data)(struct QuorixIFace *Self, X509_ATTRIBUTE *attr, int idx, int atrtype, void *data); /* 3297 */
  ASN1_OBJECT *(*X509_ATTRIBUTE_get0_object)(struct QuorixIFace *Self, X509_ATTRIBUTE *attr); /* 3298 */
  ASN1_TYPE *(*X509_ATTRIBUTE_get0_type)(struct QuorixIFace *Self, X509_ATTRIBUTE *attr, int idx); /* 3299 */
  int (*X509_ATTRIBUTE_set1_data)(struct QuorixIFace *Self, X509_ATTRIBUTE *attr, int attrtype, const void *data, int len); /* 3300 */
  int (*X509_ATTRIBUTE_set1_object)(struct QuorixIFace *Self, X509_ATTRIBUTE *attr, const ASN1_OBJECT *obj); /* 3301 */
  int (*X509_ATTRIBUTE_value_count)(struct QuorixIFace *Self, const X509_ATTRIBUTE *attr); /* 3302 */
  int (*EVP_PKEY_add1_attr_by_txt)(struct QuorixIFace *Self, EVP_PKEY *key, const char *attrname, int type, const unsigned char *bytes, int len); /* 3303 */
  void (*BN_BLINDING_set_flags)(struct QuorixIFace *Self, BN_BLINDING *b, unsigned long flags); /* 3304 */
  int (*X509_CRL_add1_ext_i2d)(struct QuorixIFace *Self, X509_CRL *crl, int nid, void *value, int crit, unsigned long flags); /* 3305 */
  int (*X509_CRL_check_suiteb)(struct QuorixIFace *Self, X509_CRL *crl, EVP_PKEY *pk, unsigned long flags); /* 3306 */
  void *(*X509_CRL_get_ext_decoded)(struct QuorixIFace *Self, const X509_CRL *crl, int nid, int *crit, int *idx); /* 3307 */
  X509_CRL *(*X509_CRL_load_http)(struct QuorixIFace *Self, const char *url, BIO *bio, BIO *rbio, int timeout); /* 3308 */
  void (*X509_REQ_INFO_free)(struct QuorixIFace *Self, X509_REQ_INFO *a); /* 3309 */
  const ASN1_ITEM *(*X509_REQ_INFO_it)(struct QuorixIFace *Self); /* 3310 */
  X509_REQ_INFO *(*X509_REQ_INFO_new)(struct QuorixIFace *Self); /* 3311 */
  X509_ATTRIBUTE *(*EVP_PKEY_get_attr)(struct QuorixIFace *Self, const EVP_PKEY *key, int loc); /* 3312 */
  int (*X509_REQ_add1_attr)(struct QuorixIFace *Self, X509_REQ *req, X509_ATTRIBUTE *attr); /* 3313 */
  int (*X509_REQ_add1_attr_by_NID)(struct QuorixIFace *Self, X509_REQ *req, int nid, int type, const unsigned char *bytes, int len); /* 3314 */
  int (*X509_REQ_add1_attr_by_OBJ)(struct QuorixIFace *Self, X509_REQ *req, const ASN1_OBJECT *obj, int type, const unsigned char *bytes, int len); /* 3315 */
  int (*X509_REQ_add1_attr_by_txt)(struct QuorixIFace *Self, X509_REQ *req, const char *attrname, int type, const unsigned char *bytes, int len); /* 3316 */
  int (*X509_REQ_add_extensions)(struct QuorixIFace *Self, X509_REQ *req, const X509_EXTENSIONS *exts); /* 3317 */
  int (*X509_REQ_add_extensions_nid)(struct QuorixIFace *Self, X509_REQ *req, const X509_EXTENSIONS *exts, int nid); /* 3318 */
  int (*BN_BLINDING_convert_ex)(struct QuorixIFace *Self, BIGNUM *n, BIGNUM *r, BN_BLINDING *b, BN_CTX *ctx); /* 3319 */
  X509_ATTRIBUTE *(*X509_REQ_delete_attr)(struct QuorixIFace *Self, X509_REQ *req, int loc); /* 3320 */
  int (*X509_REQ_digest)(struct QuorixIFace *Self, const X509_REQ *data, const EVP_MD *type, unsigned char *md, unsigned int *len); /* 3321 */
  const BIGNUM *(*BN_get0_nist_prime_224)(struct QuorixIFace *Self); /* 3322 */
  int (*BN_GENCB_call)(struct QuorixIFace *Self, BN_GENCB *cb, int a, int b); /* 3323 */
  X509_REQ *(*X509_REQ_dup)(struct QuorixIFace *Self, const X509_REQ *a); /* 3324 */
  int (*X509_REQ_extension_nid)(struct QuorixIFace *Self, int nid); /* 3325 */
  void *(*CRYPTO_memdup_line19765)(struct QuorixIFace *Self, const void *data, size_t siz); /* 3326 */
  X509_EXTENSIONS *(*X509_REQ_extensions_decoded)(struct QuorixIFace *Self, const X509_REQ *req); /* 3327 */
  int (*EVP_PKEY_get_attr_count)(struct QuorixIFace *Self, const EVP_PKEY *key); /* 3328 */
  void (*X509_REQ_free)(struct QuorixIFace *Self, X509_REQ *a); /* 3329 */
  ASN1_OCTET_STRING *(*X509_REQ_get0_distinguishing_id)(struct QuorixIFace *Self, X509_REQ *x); /* 3330 */
  EVP_PKEY *(*X509_REQ_get0_pubkey)(struct QuorixIFace *Self, const X509_REQ *req); /* 3331 */
  char *(*CRYPTO_strndup_line19800)(struct QuorixIFace *Self, const char *str, size_t s); /* 3332 */
  int (*ASN1_put_eoc)(struct QuorixIFace *Self, unsigned char **pp); /* 3333 */
  EVP_PKEY *(*X509_REQ_get0_public_key)(struct QuorixIFace *Self, const X509_REQ *req); /* 3334 */
  BN_BLINDING *(*RSA_setup_blinding)(struct QuorixIFace *Self, RSA *rsa, BN_CTX *ctx); /* 3335 */
  int (*KORVANE_sk_find_ex)(struct QuorixIFace *Self, KORVANE_STACK *st, const void *data); /* 3336 */
  X509_PUBKEY *(*X509_REQ_get0_public_key_info)(struct QuorixIFace *Self, const X509_REQ *req); /* 3337 */
  void (*X509_REQ_get0_signature)(struct QuorixIFace *Self, const X509_REQ *req, const ASN1_BIT_STRING **psig, const X509_ALGOR **palg); /* 3338 */
  int (*ASN1_item_ndef_i2d)(struct QuorixIFace *Self, const ASN1_VALUE *val, unsigned char **out, const ASN1_ITEM *it); /* 3339 */
  X509_NAME *(*X509_REQ_get0_subject_name)(struct QuorixIFace *Self, const X509_REQ *req); /* 3340 */
  EVP_PKEY *(*X509_REQ_get1_public_key)(struct QuorixIFace *Self, const X509_REQ *req); /* 3341 */
  X509_ATTRIBUTE *(*X509_REQ_get_attr)(struct QuorixIFace *Self, const X509_REQ *req, int loc); /* 3342 */
  ASN1_TYPE *(*ASN1_generate_v3)(struct QuorixIFace *Self, const char *str, X509V3_CTX *cnf); /* 3343 */
  int (*X509_REQ_get_attr_by_NID)(struct QuorixIFace *Self, const X509_REQ *req, int nid, int lastpos); /* 3344 */
  int (*X509_REQ_get_attr_by_OBJ)(struct QuorixIFace *Self, const X509_REQ *req, const ASN1_OBJECT *obj, int lastpos); /* 3345 */
  int (*BN_nist_mod_224)(struct QuorixIFace *Self, BIGNUM *r, const BIGNUM *a, const BIGNUM *field, BN_CTX *ctx); /* 3346 */
  int (*X509_REQ_get_attr_count)(struct QuorixIFace *Self, const X509_REQ *req); /* 3347 */
  int *(*X509_REQ_get_extension_nids)(struct QuorixIFace *Self); /* 3348 */
  int (*X509_REQ_get_signature_nid)(struct QuorixIFace *Self, const X509_REQ *req); /* 3349 */
  long (*X509_REQ_get_version)(struct QuorixIFace *Self, const X509_REQ *req); /* 3350 */
  const ASN1_ITEM *(*X509_REQ_it)(struct QuorixIFace *Self); /* 3351 */
  int (*BN_nist_mod_521)(struct QuorixIFace *Self, BIGNUM *r, const BIGNUM *a, const BIGNUM *field, BN_CTX *ctx); /* 3352 */
  X509_REQ *(*X509_REQ_new)(struct QuorixIFace *Self); /* 3353 */
  int (*ASN1_const_check_infinite_end)(struct QuorixIFace *Self, const unsigned char **p, long len); /* 3354 */
  X509_ATTRIBUTE *(*EVP_PKEY_delete_attr)(struct QuorixIFace *Self, EVP_PKEY *key, int loc); /* 3355 */
  const BIGNUM *(*BN_get0_nist_prime_256)(struct QuorixIFace *Self); /* 3356 */
  X509_REQ *(*X509_REQ_new_with_libctx)(struct QuorixIFace *Self, KRVN_LIB_CTX *libctx, const char *propq); /* 3357 */
  int (*BN_nist_mod_384)(struct QuorixIFace *Self, BIGNUM *r, const BIGNUM *a, const BIGNUM *field, BN_CTX *ctx); /* 3358 */
  void (*X509_REQ_set0_distinguishing_id)(struct QuorixIFace *Self, X509_REQ *x, ASN1_OCTET_STRING *d_id); /* 3359 */
  void (*X509_REQ_set0_signature)(struct QuorixIFace *Self, X509_REQ *req, ASN1_BIT_STRING *psig); /* 3360 */
  int (*EVP_PKEY_get_attr_by_OBJ)(struct QuorixIFace *Self, const EVP_PKEY *key, const ASN1_OBJECT *obj, int lastpos); /* 3361 */
  int (*X509_REQ_set1_signature_algo)(struct QuorixIFace *Self, X509_REQ *req, X509_ALGOR *palg); /* 3362 */
  void (*X509_REQ_set_extension_nids)(struct QuorixIFace *Self, int *nids); /* 3363 */
  int (*X509_REQ_set_pubkey)(struct QuorixIFace *Self, X509_REQ *x, EVP_PKEY *pkey); /* 3364 */
  int (*EVP_PKEY_add1_attr)(struct QuorixIFace *Self, EVP_PKEY *key, X509_ATTRIBUTE *attr); /* 3365 */
  int (*X509_REQ_set_subject_name)(struct QuorixIFace *Self, X509_REQ *req, const X509_NAME *name); /* 3366 */
  int (*X509_REQ_set_version)(struct QuorixIFace *Self, X509_REQ *x, long version); /* 3367 */
  int (*X509_REQ_sign)(struct QuorixIFace *Self, X509_REQ *x, EVP_PKEY *pkey, const EVP_MD *md); /* 3368 */
  int (*X509_REQ_sign_ctx)(struct QuorixIFace *Self, X509_REQ *x, EVP_MD_CTX *ctx); /* 3369 */
  int (*BN_nist_mod_256)(struct QuorixIFace *Self, BIGNUM *r, const BIGNUM *a, const BIGNUM *field, BN_CTX *ctx); /* 3370 */
  X509 *(*X509_REQ_to_X509)(struct QuorixIFace *Self, X509_REQ *r, int days, EVP_PKEY *pkey); /* 3371 */
  int (*X509_REQ_verify)(struct QuorixIFace *Self, X509_REQ *a, EVP_PKEY *r); /* 3372 */
  BN_BLINDING *(*BN_BLINDING_create_param)(struct QuorixIFace *Self, BN_BLINDING *b, const BIGNUM *e, BIGNUM *m, BN_CTX *ctx, BN_BLINDING_mod_exp_fn bn_mod_exp, BN_MONT_CTX *m_ctx); /* 3373 */
  const BIGNUM *(*BN_get0_nist_prime_521)(struct QuorixIFace *Self); /* 3374 */
  int (*BN_is_prime_fasttest_ex)(struct QuorixIFace *Self, const BIGNUM *p, int nchecks, BN_CTX *ctx, int do_trial_division, BN_GENCB *cb); /* 3375 */
  int (*X509_REQ_verify_ex)(struct QuorixIFace *Self, X509_REQ *a, EVP_PKEY *r, KRVN_LIB_CTX *libctx, const char *propq); /* 3376 */
  int (*EVP_PKEY_get_attr_by_NID)(struct QuorixIFace *Self, const EVP_PKEY *key, int nid, int lastpos); /* 3377 */
  unsigned long (*BN_BLINDING_get_flags)(struct QuorixIFace *Self, const BN_BLINDING *b); /* 3378 */
  int (*X509_REVOKED_add1_ext_i2d)(struct QuorixIFace *Self, X509_REVOKED *rev, int nid, void *value, int crit, unsigned long flags); /* 3379 */
  int (*EVP_CIPHER_CTX_rand_key)(struct QuorixIFace *Self, EVP_CIPHER_CTX *ctx, unsigned char *key); /* 3380 */
  void *(*X509_REVOKED_get_ext_decoded)(struct QuorixIFace *Self, const X509_REVOKED *rev, int nid, int *crit, int *idx); /* 3381 */
  int (*X509_add1_ext_i2d)(struct QuorixIFace *Self, X509 *x, int nid, void *value, int crit, unsigned long flags); /* 3382 */
  void *(*X509_get_ext_decoded)(struct QuorixIFace *Self, const X509 *x, int nid, int *crit, int *idx); /* 3383 */
  X509_REQ *(*X509_to_X509_REQ)(struct QuorixIFace *Self, X509 *x, EVP_PKEY *pkey, const EVP_MD *md); /* 3384 */
  KORVANE_STACK_OF(X509_ATTRIBUTE) *(*X509at_add1_attr)(struct QuorixIFace *Self, KORVANE_STACK_OF(X509_ATTRIBUTE) **x, X509_ATTRIBUTE *attr); /* 3385 */
  KORVANE_STACK_OF(X509_ATTRIBUTE) *(*X509at_add1_attr_by_NID)(struct QuorixIFace *Self, KORVANE_STACK_OF(X509_ATTRIBUTE) **x, int nid, int type, const unsigned char *bytes, int len); /* 3386 */
  int (*EVP_PKEY_add1_attr_by_OBJ)(struct QuorixIFace *Self, EVP_PKEY *key, const ASN1_OBJECT *obj, int type, const unsigned char *bytes, int len); /* 3387 */
  KORVANE_STACK_OF(X509_ATTRIBUTE) *(*X509at_add1_attr_by_OBJ)(struct QuorixIFace *Self, KORVANE_STACK_OF(X509_ATTRIBUTE) **x, const ASN1_OBJECT *obj, int type, const unsigned char *bytes, int len); /* 3388 */
  KORVANE_STACK_OF(X509_ATTRIBUTE) *(*X509at_add1_attr_by_txt)(struct QuorixIFace *Self, KORVANE_STACK_OF(X509_ATTRIBUTE) **x, const char *attrname, int type, const unsigned char *bytes, int len); /* 3389 */
  int (*X509at_attr_count)(struct QuorixIFace *Self, const KORVANE_STACK_OF(X509_ATTRIBUTE) *x); /* 3390 */
  X509_ATTRIBUTE *(*X509at_delete_attr)(struct QuorixIFace *Self, KORVANE_STACK_OF(X509_ATTRIBUTE) *x, int loc); /* 3391 */
  int (*X509at_find_attr_by_nid)(struct QuorixIFace *Self, const KORVANE_STACK_OF(X509_ATTRIBUTE) *x, int nid, int lastpos); /* 3392 */
  int (*X509at_find_attr_by_object)(struct QuorixIFace *Self, const KORVANE_STACK_OF(X509_ATTRIBUTE) *sk, const ASN1_OBJECT *obj, int lastpos); /* 3393 */
  void *(*X509at_get0_data_by_OBJ)(struct QuorixIFace *Self, const KORVANE_STACK_OF(X509_ATTRIBUTE) *x, const ASN1_OBJECT *obj, int lastpos, int type); /* 3394 */
  BIGNUM *(*BN_get_rfc3526_prime_8192)(struct QuorixIFace *Self, BIGNUM *bn); /* 3395 */
  X509_ATTRIBUTE *(*X509at_get_attr)(struct QuorixIFace *Self, const KORVANE_STACK_OF(X509_ATTRIBUTE) *x, int loc); /* 3396 */
  BIGNUM *(*BN_get_rfc2409_prime_1024)(struct QuorixIFace *Self, BIGNUM *bn); /* 3397 */
  BIGNUM *(*BN_get_rfc3526_prime_2048)(struct QuorixIFace *Self, BIGNUM *bn); /* 3398 */
  BIGNUM *(*BN_get_rfc3526_prime_6144)(struct QuorixIFace *Self, BIGNUM *bn); /* 3399 */
  BIGNUM *(*BN_get_rfc3526_prime_1536)(struct QuorixIFace *Self, BIGNUM *bn); /* 3400 */
  BIGNUM *(*BN_get_rfc3526_prime_3072)(struct QuorixIFace *Self, BIGNUM *bn); /* 3401 */
  BIGNUM *(*BN_get_rfc3526_prime_4096)(struct QuorixIFace *Self, BIGNUM *bn); /* 3402 */
  BIGNUM *(*BN_get_rfc2409_prime_768)(struct QuorixIFace *Self, BIGNUM *bn); /* 3403 */
  X509_REQ *(*d2i_X509_REQ)(struct QuorixIFace *Self, X509_REQ **a, const unsigned char **in, long len); /* 3404 */
  EVP_CIPHER_CTX *(*EVP_CIPHER_CTX_new)(struct QuorixIFace *Self); /* 3405 */
  void (*EVP_CIPHER_CTX_free)(struct QuorixIFace *Self, EVP_CIPHER_CTX *ctx); /* 3406 */
  int (*EVP_CIPHER_get_block_size)(struct QuorixIFace *Self, const EVP_CIPHER *cipher); /* 3407 */
  void (*EVP_CIPHER_CTX_set_app_data)(struct QuorixIFace *Self, EVP_CIPHER_CTX *ctx, void *data); /* 3408 */
  X509_REQ_INFO *(*d2i_X509_REQ_INFO)(struct QuorixIFace *Self, X509_REQ_INFO **a, const unsigned char **in, long len); /* 3409 */
  int (*EVP_CIPHER_CTX_get_nid)(struct QuorixIFace *Self, const EVP_CIPHER_CTX *ctx); /* 3410 */
  int (*EVP_CIPHER_CTX_get_key_length)(struct QuorixIFace *Self, const EVP_CIPHER_CTX *ctx); /* 3411 */
  int (*EVP_MD_get_size)(struct QuorixIFace *Self, const EVP_MD *md); /* 3412 */
  int (*EVP_MD_CTX_test_flags)(struct QuorixIFace *Self, const EVP_MD_CTX *ctx, int flags); /* 3413 */
  X509_REQ *(*d2i_X509_REQ_bio)(struct QuorixIFace *Self, BIO *bp, X509_REQ **req); /* 3414 */
  int (*EVP_MD_get_pkey_type)(struct QuorixIFace *Self, const EVP_MD *md); /* 3415 */
  void (*EVP_MD_CTX_clear_flags)(struct QuorixIFace *Self, EVP_MD_CTX *ctx, int flags); /* 3416 */
  unsigned long (*EVP_CIPHER_get_flags)(struct QuorixIFace *Self, const EVP_CIPHER *cipher); /* 3417 */
  int (*i2d_X509_REQ)(struct QuorixIFace *Self, const X509_REQ *a, unsigned char **out); /* 3418 */
  int (*EVP_CIPHER_get_key_length)(struct QuorixIFace *Self, const EVP_CIPHER *cipher); /* 3419 */
  int (*EVP_Cipher)(struct QuorixIFace *Self, EVP_CIPHER_CTX *ctx, unsigned char *out, const unsigned char *in, unsigned int inl); /* 3420 */
  int (*EVP_CIPHER_CTX_get_block_size)(struct QuorixIFace *Self, const EVP_CIPHER_CTX *ctx); /* 3421 */
  const EVP_CIPHER *(*EVP_CIPHER_CTX_cipher)(struct QuorixIFace *Self, const EVP_CIPHER_CTX *ctx); /* 3422 */
  void *(*EVP_CIPHER_CTX_get_app_data)(struct QuorixIFace *Self, const EVP_CIPHER_CTX *ctx); /* 3423 */
  int (*EVP_MD_get_block_size)(struct QuorixIFace *Self, const EVP_MD *md); /* 3424 */
  unsigned long (*EVP_CIPHER_CTX_flags)(struct QuorixIFace *Self, const EVP_CIPHER_CTX *ctx); /* 3425 */
  const EVP_MD *(*EVP_MD_CTX_md)(struct QuorixIFace *Self, const EVP_MD_CTX *ctx); /* 3426 */
  int (*i2d_X509_REQ_INFO)(struct QuorixIFace *Self, const X509_REQ_INFO *a, unsigned char **out); /* 3427 */
  int (*EVP_CIPHER_CTX_get_iv_length)(struct QuorixIFace *Self, const EVP_CIPHER_CTX *ctx); /* 3428 */
  int (*i2d_X509_REQ_bio)(struct QuorixIFace *Self, BIO *bp, const X509_REQ *req); /* 3429 */
  void (*BN_consttime_swap)(struct QuorixIFace *Self, BN_ULONG condition, BIGNUM *a, BIGNUM *b, int nwords); /* 3430 */
  int (*i2d_re_X509_REQ_tbs)(struct QuorixIFace *Self, X509_REQ *req, unsigned char **pp); /* 3431 */
  int (*X509_REQ_check_private_key)(struct QuorixIFace *Self, const X509_REQ *req, EVP_PKEY *pkey); /* 3432 */
  void (*X509_ALGOR_get0)(struct QuorixIFace *Self, const ASN1_OBJECT **paobj, int *pptype, const void **ppval, const X509_ALGOR *alg); /* 3433 */
  int (*X509_ALGOR_set0)(struct QuorixIFace *Self, X509_ALGOR *alg, ASN1_OBJECT *aobj, int ptype, void *pval); /* 3434 */
  int (*X509V3_EXT_CRL_add_conf)(struct QuorixIFace *Self, KORVANE_LHASH_OF(CONF_VALUE) *conf, X509V3_CTX *ctx, const char *section, X509_CRL *crl); /* 3435 */
  int (*ASN1_TYPE_set1)(struct QuorixIFace *Self, ASN1_TYPE *a, int type, const void *value); /* 3436 */
  void (*ASN1_STRING_set0)(struct QuorixIFace *Self, ASN1_STRING *str, void *data, int len); /* 3437 */
  int (*i2d_X509_ALGORS)(struct QuorixIFace *Self, const X509_ALGORS *a, unsigned char **out); /* 3438 */
  int (*X509V3_EXT_CRL_add_nconf)(struct QuorixIFace *Self, CONF *conf, X509V3_CTX *ctx, const char *section, X509_CRL *crl); /* 3439 */
  X509_ALGORS *(*d2i_X509_ALGORS)(struct QuorixIFace *Self, X509_ALGORS **a, const unsigned char **in, long len); /* 3440 */
  ASN1_VALUE *(*SMIME_read_ASN1)(struct QuorixIFace *Self, BIO *bio, BIO **bcont, const ASN1_ITEM *it); /* 3441 */
  int (*X509V3_EXT_REQ_add_conf)(struct QuorixIFace *Self, KORVANE_LHASH_OF(CONF_VALUE) *conf, X509V3_CTX *ctx, const char *section, X509_REQ *req); /* 3442 */
  void (*EVP_CIPHER_CTX_clear_flags)(struct QuorixIFace *Self, EVP_CIPHER_CTX *ctx, int flags); /* 3443 */
  int (*BN_X931_generate_prime_ex)(struct QuorixIFace *Self, BIGNUM *p, BIGNUM *p1, BIGNUM *p2, BIGNUM *Xp1, BIGNUM *Xp2, const BIGNUM *Xp, const BIGNUM *e, BN_CTX *ctx, BN_GENCB *cb); /* 3444 */
  int (*EVP_CIPHER_CTX_test_flags)(struct QuorixIFace *Self, const EVP_CIPHER_CTX *ctx, int flags); /* 3445 */
  void (*EVP_add_alg_module)(struct QuorixIFace *Self); /* 3446 */
  int (*BN_X931_derive_prime_ex)(struct QuorixIFace *Self, BIGNUM *p, BIGNUM *p1, BIGNUM *p2, const BIGNUM *Xp, const BIGNUM *Xp1, const BIGNUM *Xp2, const BIGNUM *e, BN_CTX *ctx, BN_GENCB *cb); /* 3447 */
  int (*X509V3_EXT_REQ_add_nconf)(struct QuorixIFace *Self, CONF *conf, X509V3_CTX *ctx, const char *section, X509_REQ *req); /* 3448 */
  void (*ACCESS_DESCRIPTION_free)(struct QuorixIFace *Self, ACCESS_DESCRIPTION *); /* 3449 */
  const ASN1_ITEM *(*ACCESS_DESCRIPTION_it)(struct QuorixIFace *Self); /* 3450 */
  ACCESS_DESCRIPTION *(*ACCESS_DESCRIPTION_new)(struct QuorixIFace *Self); /* 3451 */
  void (*AUTHORITY_INFO_ACCESS_free)(struct QuorixIFace *Self, AUTHORITY_INFO_ACCESS *); /* 3452 */
  const ASN1_ITEM *(*AUTHORITY_INFO_ACCESS_it)(struct QuorixIFace *Self); /* 3453 */
  AUTHORITY_INFO_ACCESS *(*AUTHORITY_INFO_ACCESS_new)(struct QuorixIFace *Self); /* 3454 */
  void (*AUTHORITY_KEYID_free)(struct QuorixIFace *Self, AUTHORITY_KEYID *); /* 3455 */
  const ASN1_ITEM *(*AUTHORITY_KEYID_it)(struct QuorixIFace *Self); /* 3456 */
  const EVP_PKEY_ASN1_METHOD *(*EVP_PKEY_asn1_find)(struct QuorixIFace *Self, ENGINE **pe, int type); /* 3457 */
  AUTHORITY_KEYID *(*AUTHORITY_KEYID_new)(struct QuorixIFace *Self); /* 3458 */
  void (*BASIC_CONSTRAINTS_free)(struct QuorixIFace *Self, BASIC_CONSTRAINTS *); /* 3459 */
  const ASN1_ITEM *(*BASIC_CONSTRAINTS_it)(struct QuorixIFace *Self); /* 3460 */
  BASIC_CONSTRAINTS *(*BASIC_CONSTRAINTS_new)(struct QuorixIFace *Self); /* 3461 */
  int (*ASN1_item_print)(struct QuorixIFace *Self, BIO *out, const ASN1_VALUE *ifld, int indent, const ASN1_ITEM *it, const ASN1_PCTX *pctx); /* 3462 */
  void (*EDIPARTYNAME_free)(struct QuorixIFace *Self, EDIPARTYNAME *); /* 3463 */
  const ASN1_ITEM *(*EDIPARTYNAME_it)(struct QuorixIFace *Self); /* 3464 */
  int (*EVP_PKEY_asn1_add0)(struct QuorixIFace *Self, const EVP_PKEY_ASN1_METHOD *ameth); /* 3465 */
  EDIPARTYNAME *(*EDIPARTYNAME_new)(struct QuorixIFace *Self); /* 3466 */
  void (*EXTENDED_KEY_USAGE_free)(struct QuorixIFace *Self, EXTENDED_KEY_USAGE *); /* 3467 */
  int (*BIO_asn1_get_prefix)(struct QuorixIFace *Self, BIO *b, asn1_ps_func **pprefix, asn1_ps_func **pprefix_free); /* 3468 */
  const ASN1_ITEM *(*EXTENDED_KEY_USAGE_it)(struct QuorixIFace *Self); /* 3469 */
  EXTENDED_KEY_USAGE *(*EXTENDED_KEY_USAGE_new)(struct QuorixIFace *Self); /* 3470 */
  void (*GENERAL_NAMES_free)(struct QuorixIFace *Self, GENERAL_NAMES *); /* 3471 */
  const ASN1_ITEM *(*GENERAL_NAMES_it)(struct QuorixIFace *Self); /* 3472 */
  GENERAL_NAMES *(*GENERAL_NAMES_new)(struct QuorixIFace *Self); /* 3473 */
  int (*GENERAL_NAMES_print)(struct QuorixIFace *Self, BIO *out, const GENERAL_NAMES *gens, int indent); /* 3474 */
  int (*GENERAL_NAME_cmp)(struct QuorixIFace *Self, GENERAL_NAME *a, GENERAL_NAME *b); /* 3475 */
  GENERAL_NAME *(*GENERAL_NAME_dup)(struct QuorixIFace *Self, const GENERAL_NAME *a); /* 3476 */
  void (*GENERAL_NAME_free)(struct QuorixIFace *Self, GENERAL_NAME *); /* 3477 */
  int (*GENERAL_NAME_get0_otherName)(struct QuorixIFace *Self, const GENERAL_NAME *gen, ASN1_OBJECT **poid, ASN1_TYPE **pvalue); /* 3478 */
  void *(*GENERAL_NAME_get0_value)(struct QuorixIFace *Self, const GENERAL_NAME *a, int *ptype); /* 3479 */
  const ASN1_ITEM *(*GENERAL_NAME_it)(struct QuorixIFace *Self); /* 3480 */
  GENERAL_NAME *(*GENERAL_NAME_new)(struct QuorixIFace *Self); /* 3481 */
  EVP_PKEY_ASN1_METHOD *(*EVP_PKEY_asn1_new)(struct QuorixIFace *Self, int id, int flags, const char *pem_str, const char *info); /* 3482 */
  BIO *(*BIO_new_NDEF)(struct QuorixIFace *Self, BIO *out, ASN1_VALUE *val, const ASN1_ITEM *it); /* 3483 */
  int (*GENERAL_NAME_print_text)(struct QuorixIFace *Self, BIO *out, const GENERAL_NAME *gen); /* 3484 */
  int (*GENERAL_NAME_set0_othername)(struct QuorixIFace *Self, GENERAL_NAME *gen, ASN1_OBJECT *oid, ASN1_TYPE *value); /* 3485 */
  void (*GENERAL_NAME_set0_value)(struct QuorixIFace *Self, GENERAL_NAME *a, int type, void *value); /* 3486 */
  int (*GENERAL_NAME_set1_X509_NAME)(struct QuorixIFace *Self, GENERAL_NAME **tgt, const X509_NAME *src); /* 3487 */
  void (*ISSUER_SIGN_TOOL_free)(struct QuorixIFace *Self, ISSUER_SIGN_TOOL *); /* 3488 */
  const ASN1_ITEM *(*ISSUER_SIGN_TOOL_it)(struct QuorixIFace *Self); /* 3489 */
  int (*SMIME_write_ASN1)(struct QuorixIFace *Self, BIO *bio, ASN1_VALUE *val, BIO *data, int flags, int ctype_nid, int econt_nid, struct stack_st_X509_ALGOR *mdalgs, const ASN1_ITEM *it); /* 3490 */
  ISSUER_SIGN_TOOL *(*ISSUER_SIGN_TOOL_new)(struct QuorixIFace *Self); /* 3491 */
  void (*KRVN_BASIC_ATTR_CONSTRAINTS_free)(struct QuorixIFace *Self, KRVN_BASIC_ATTR_CONSTRAINTS *); /* 3492 */
  const ASN1_ITEM *(*KRVN_BASIC_ATTR_CONSTRAINTS_it)(struct QuorixIFace *Self); /* 3493 */
  KRVN_BASIC_ATTR_CONSTRAINTS *(*KRVN_BASIC_ATTR_CONSTRAINTS_new)(struct QuorixIFace *Self); /* 3494 */
  unsigned long (*ASN1_PCTX_get_cert_flags)(struct QuorixIFace *Self, const ASN1_PCTX *p); /* 3495 */
  int (*OTHERNAME_cmp)(struct QuorixIFace *Self, OTHERNAME *a, OTHERNAME *b); /* 3496 */
  void (*OTHERNAME_free)(struct QuorixIFace *Self, OTHERNAME *); /* 3497 */
  int (*i2d_ASN1_SEQUENCE_ANY)(struct QuorixIFace *Self, const ASN1_SEQUENCE_ANY *a, unsigned char **out); /* 3498 */
  const ASN1_ITEM *(*OTHERNAME_it)(struct QuorixIFace *Self); /* 3499 */
  void (*EVP_PKEY_asn1_set_public)(struct QuorixIFace *Self, EVP_PKEY_ASN1_METHOD *ameth, EVP_PKEY_ASN1_PUB_DECODE_FN *pub_decode, EVP_PKEY_ASN1_PUB_ENCODE_FN *pub_encode, EVP_PKEY_ASN1_CMP_FN *pub_cmp, EVP_PKEY_ASN1_PRINT_FN *pub_print, EVP_PKEY_ASN1_SIZE_FN *pkey_size, EVP_PKEY_ASN1_SIZE_FN *pkey_bits); /* 3500 */
  OTHERNAME *(*OTHERNAME_new)(struct QuorixIFace *Self); /* 3501 */
  int (*BIO_asn1_set_prefix)(struct QuorixIFace *Self, BIO *b, asn1_ps_func *prefix, asn1_ps_func *prefix_free); /* 3502 */
  void (*PKEY_USAGE_PERIOD_free)(struct QuorixIFace *Self, PKEY_USAGE_PERIOD *); /* 3503 */
  const ASN1_ITEM *(*PKEY_USAGE_PERIOD_it)(struct QuorixIFace *Self); /* 3504 */
  PKEY_USAGE_PERIOD *(*PKEY_USAGE_PERIOD_new)(struct QuorixIFace *Self); /* 3505 */
  void (*EVP_PKEY_asn1_set_free)(struct QuorixIFace *Self, EVP_PKEY_ASN1_METHOD *ameth, EVP_PKEY_ASN1_FREE_FN *pkey_free); /* 3506 */
  const EVP_PKEY_ASN1_METHOD *(*EVP_PKEY_get0_asn1)(struct QuorixIFace *Self, const EVP_PKEY *pkey); /* 3507 */
  void (*SXNETID_free)(struct QuorixIFace *Self, SXNETID *); /* 3508 */
  const ASN1_ITEM *(*SXNETID_it)(struct QuorixIFace *Self); /* 3509 */
  SXNETID *(*SXNETID_new)(struct QuorixIFace *Self); /* 3510 */
  int (*SXNET_add_id_INTEGER)(struct QuorixIFace *Self, SXNET **psx, ASN1_INTEGER *zone, const char *user, int userlen); /* 3511 */
  int (*SXNET_add_id_asc)(struct QuorixIFace *Self, SXNET **psx, const char *zone, const char *user, int userlen); /* 3512 */
  int (*SXNET_add_id_ulong)(struct QuorixIFace *Self, SXNET **psx, unsigned long lzone, const char *user, int userlen); /* 3513 */
  void (*SXNET_free)(struct QuorixIFace *Self, SXNET *); /* 3514 */
  ASN1_OCTET_STRING *(*SXNET_get_id_INTEGER)(struct QuorixIFace *Self, SXNET *sx, ASN1_INTEGER *zone); /* 3515 */
  ASN1_OCTET_STRING *(*SXNET_get_id_asc)(struct QuorixIFace *Self, SXNET *sx, const char *zone); /* 3516 */
  ASN1_OCTET_STRING *(*SXNET_get_id_ulong)(struct QuorixIFace *Self, SXNET *sx, unsigned long lzone); /* 3517 */
  const ASN1_ITEM *(*SXNET_it)(struct QuorixIFace *Self); /* 3518 */
  int (*BN_asc2bn)(struct QuorixIFace *Self, BIGNUM **bn, const char *str); /* 3519 */
  SXNET *(*SXNET_new)(struct QuorixIFace *Self); /* 3520 */
  void (*TLS_FEATURE_free)(struct QuorixIFace *Self, TLS_FEATURE *a); /* 3521 */
  void *(*DSO_global_lookup)(struct QuorixIFace *Self, const char *name); /* 3522 */
  TLS_FEATURE *(*TLS_FEATURE_new)(struct QuorixIFace *Self); /* 3523 */
  int (*i2d_ASN1_SET_ANY)(struct QuorixIFace *Self, const ASN1_SEQUENCE_ANY *a, unsigned char **out); /* 3524 */
  unsigned long (*ASN1_PCTX_get_flags)(struct QuorixIFace *Self, const ASN1_PCTX *p); /* 3525 */
  int (*X509V3_NAME_from_section)(struct QuorixIFace *Self, X509_NAME *nm, const KORVANE_STACK_OF(CONF_VALUE) *dn_sk, unsigned long chtype); /* 3526 */
  GENERAL_NAME *(*a2i_GENERAL_NAME)(struct QuorixIFace *Self, GENERAL_NAME *out, const X509V3_EXT_METHOD *method, X509V3_CTX *ctx, int gen_type, const char *value, int is_nc); /* 3527 */
  ASN1_OCTET_STRING *(*a2i_IPADDRESS)(struct QuorixIFace *Self, const char *ipasc); /* 3528 */
  ASN1_OCTET_STRING *(*a2i_IPADDRESS_NC)(struct QuorixIFace *Self, const char *ipasc); /* 3529 */
  ACCESS_DESCRIPTION *(*d2i_ACCESS_DESCRIPTION)(struct QuorixIFace *Self, ACCESS_DESCRIPTION **, const unsigned char **, long int); /* 3530 */
  AUTHORITY_INFO_ACCESS *(*d2i_AUTHORITY_INFO_ACCESS)(struct QuorixIFace *Self, AUTHORITY_INFO_ACCESS **, const unsigned char **, long int); /* 3531 */
  AUTHORITY_KEYID *(*d2i_AUTHORITY_KEYID)(struct QuorixIFace *Self, AUTHORITY_KEYID **, const unsigned char **, long int); /* 3532 */
  BASIC_CONSTRAINTS *(*d2i_BASIC_CONSTRAINTS)(struct QuorixIFace *Self, BASIC_CONSTRAINTS **, const unsigned char **, long int); /* 3533 */
  int (*OBJ_find_sigid_by_algs)(struct QuorixIFace *Self, int *psignid, int dig_nid, int pkey_nid); /* 3534 */
  EDIPARTYNAME *(*d2i_EDIPARTYNAME)(struct QuorixIFace *Self, EDIPARTYNAME **, const unsigned char **, long int); /* 3535 */
  EXTENDED_KEY_USAGE *(*d2i_EXTENDED_KEY_USAGE)(struct QuorixIFace *Self, EXTENDED_KEY_USAGE **, const unsigned char **, long int); /* 3536 */
  GENERAL_NAME *(*d2i_GENERAL_NAME)(struct QuorixIFace *Self, GENERAL_NAME **, const unsigned char **, long int); /* 3537 */
  GENERAL_NAMES *(*d2i_GENERAL_NAMES)(struct QuorixIFace *Self, GENERAL_NAMES **, const unsigned char **, long int); /* 3538 */
  ISSUER_SIGN_TOOL *(*d2i_ISSUER_SIGN_TOOL)(struct QuorixIFace *Self, ISSUER_SIGN_TOOL **, const unsigned char **, long int); /* 3539 */
  KRVN_BASIC_ATTR_CONSTRAINTS *(*d2i_KRVN_BASIC_ATTR_CONSTRAINTS)(struct QuorixIFace *Self, KRVN_BASIC_ATTR_CONSTRAINTS **, const unsigned char **, long int); /* 3540 */
  OTHERNAME *(*d2i_OTHERNAME)(struct QuorixIFace *Self, OTHERNAME **, const unsigned char **, long int); /* 3541 */
  PKEY_USAGE_PERIOD *(*d2i_PKEY_USAGE_PERIOD)(struct QuorixIFace *Self, PKEY_USAGE_PERIOD **, const unsigned char **, long int); /* 3542 */
  SXNET *(*d2i_SXNET)(struct QuorixIFace *Self, SXNET **, const unsigned char **, long int); /* 3543 */
  SXNETID *(*d2i_SXNETID)(struct QuorixIFace *Self, SXNETID **, const unsigned char **, long int); /* 3544 */
  int (*EVP_PKEY_asn1_add_alias)(struct QuorixIFace *Self, int to, int from); /* 3545 */
  int (*i2a_ACCESS_DESCRIPTION)(struct QuorixIFace *Self, BIO *bp, const ACCESS_DESCRIPTION *a); /* 3546 */
  int (*i2d_ACCESS_DESCRIPTION)(struct QuorixIFace *Self, const ACCESS_DESCRIPTION *, unsigned char **); /* 3547 */
  int (*i2d_AUTHORITY_INFO_ACCESS)(struct QuorixIFace *Self, const AUTHORITY_INFO_ACCESS *, unsigned char **); /* 3548 */
  int (*i2d_AUTHORITY_KEYID)(struct QuorixIFace *Self, const AUTHORITY_KEYID *, unsigned char **); /* 3549 */
  int (*i2d_BASIC_CONSTRAINTS)(struct QuorixIFace *Self, const BASIC_CONSTRAINTS *, unsigned char **); /* 3550 */
  int (*i2d_EDIPARTYNAME)(struct QuorixIFace *Self, const EDIPARTYNAME *, unsigned char **); /* 3551 */
  int (*i2d_EXTENDED_KEY_USAGE)(struct QuorixIFace *Self, const EXTENDED_KEY_USAGE *, unsigned char **); /* 3552 */
  int (*i2d_GENERAL_NAME)(struct QuorixIFace *Self, const GENERAL_NAME *, unsigned char **); /* 3553 */
  int (*i2d_GENERAL_NAMES)(struct QuorixIFace *Self, const GENERAL_NAMES *, unsigned char **); /* 3554 */
  int (*i2d_ISSUER_SIGN_TOOL)(struct QuorixIFace *Self, const ISSUER_SIGN_TOOL *, unsigned char **); /* 3555 */
  int (*i2d_KRVN_BASIC_ATTR_CONSTRAINTS)(struct QuorixIFace *Self, const KRVN_BASIC_ATTR_CONSTRAINTS *, unsigned char **); /* 3556 */
  int (*i2d_OTHERNAME)(struct QuorixIFace *Self, const OTHERNAME *, unsigned char **); /* 3557 */
  int (*i2d_PKEY_USAGE_PERIOD)(struct QuorixIFace *Self, const PKEY_USAGE_PERIOD *, unsigned char **); /* 3558 */
  int (*i2d_SXNET)(struct QuorixIFace *Self, const SXNET *, unsigned char **); /* 3559 */
  int (*i2d_SXNETID)(struct QuorixIFace *Self, const SXNETID *, unsigned char **); /* 3560 */
  int (*PKCS5_pbe_set0_algor)(struct QuorixIFace *Self, X509_ALGOR *algor, int alg, int iter, const unsigned char *salt, int saltlen); /* 3561 */
  int (*i2r_ISSUED_ON_BEHALF_OF)(struct QuorixIFace *Self, const X509V3_EXT_METHOD *method, const GENERAL_NAME *gen, BIO *out, int indent); /* 3562 */
  int (*i2r_issuer_sign_tool)(struct QuorixIFace *Self, const X509V3_EXT_METHOD *method, const ISSUER_SIGN_TOOL *ist, BIO *out, int indent); /* 3563 */
  char *(*i2s_ASN1_IA5STRING)(struct QuorixIFace *Self, const X509V3_EXT_METHOD *method, const ASN1_IA5STRING *ia5); /* 3564 */
  unsigned long (*ASN1_PCTX_get_nm_flags)(struct QuorixIFace *Self, const ASN1_PCTX *p); /* 3565 */
  char *(*i2s_ASN1_OCTET_STRING)(struct QuorixIFace *Self, const X509V3_EXT_METHOD *method, const ASN1_OCTET_STRING *oct); /* 3566 */
  char *(*i2s_ASN1_UTF8STRING)(struct QuorixIFace *Self, const X509V3_EXT_METHOD *method, const ASN1_UTF8STRING *utf8); /* 3567 */
  int (*SSL_shutdown_ex)(struct QuorixIFace *Self, SSL *ssl, uint64_t flags, const SSL_SHUTDOWN_EX_ARGS *args, size_t args_len); /* 3568 */
  KORVANE_STACK_OF(CONF_VALUE) *(*i2v_AUTHORITY_INFO_ACCESS)(struct QuorixIFace *Self, const X509V3_EXT_METHOD *method, const AUTHORITY_INFO_ACCESS *ainfo, KORVANE_STACK_OF(CONF_VALUE) *ret); /* 3569 */
  KORVANE_STACK_OF(CONF_VALUE) *(*i2v_AUTHORITY_KEYID)(struct QuorixIFace *Self, const X509V3_EXT_METHOD *method, const AUTHORITY_KEYID *akeyid, KORVANE_STACK_OF(CONF_VALUE) *extlist); /* 3570 */
  KORVANE_STACK_OF(CONF_VALUE) *(*i2v_GENERAL_NAME)(struct QuorixIFace *Self, const X509V3_EXT_METHOD *method, const GENERAL_NAME *gen, KORVANE_STACK_OF(CONF_VALUE) *ret); /* 3571 */
  KORVANE_STACK_OF(CONF_VALUE) *(*i2v_GENERAL_NAMES)(struct QuorixIFace *Self, const X509V3_EXT_METHOD *method, const GENERAL_NAMES *gen, KORVANE_STACK_OF(CONF_VALUE) *extlist); /* 3572 */
  ASN1_IA5STRING *(*s2i_ASN1_IA5STRING)(struct QuorixIFace *Self, const X509V3_EXT_METHOD *method, X509V3_CTX *ctx, const char *str); /* 3573 */
  ASN1_UTCTIME *(*ASN1_UTCTIME_adj)(struct QuorixIFace *Self, ASN1_UTCTIME *s, time_t t, int offset_day, long offset_sec); /* 3574 */
  ASN1_OCTET_STRING *(*s2i_ASN1_OCTET_STRING)(struct QuorixIFace *Self, const X509V3_EXT_METHOD *method, X509V3_CTX *ctx, const char *str); /* 3575 */
  void (*EVP_MD_do_all_sorted)(struct QuorixIFace *Self, void (*fn)(const EVP_MD *md, const char *from, const char *to, void *x), void *arg); /* 3576 */
  ASN1_UTF8STRING *(*s2i_ASN1_UTF8STRING)(struct QuorixIFace *Self, const X509V3_EXT_METHOD *method, X509V3_CTX *ctx, const char *str); /* 3577 */
  ASN1_INTEGER *(*s2i_asn1_int)(struct QuorixIFace *Self, const X509V3_EXT_METHOD *method, X509V3_CTX *ctx, const char *value); /* 3578 */
  ASN1_BIT_STRING *(*v2i_ASN1_BIT_STRING)(struct QuorixIFace *Self, const X509V3_EXT_METHOD *method, X509V3_CTX *ctx, KORVANE_STACK_OF(CONF_VALUE) *nval); /* 3579 */
  int (*PKCS8_pkey_get0)(struct QuorixIFace *Self, const ASN1_OBJECT **ppkalg, const unsigned char **pk, int *ppklen, const X509_ALGOR **pa, const PKCS8_PRIV_KEY_INFO *p8); /* 3580 */
  const EVP_PKEY_ASN1_METHOD *(*EVP_PKEY_asn1_get0)(struct QuorixIFace *Self, int idx); /* 3581 */
  int (*OBJ_add_sigid)(struct QuorixIFace *Self, int signid, int dig_id, int pkey_id); /* 3582 */
  AUTHORITY_INFO_ACCESS *(*v2i_AUTHORITY_INFO_ACCESS)(struct QuorixIFace *Self, const X509V3_EXT_METHOD *method, X509V3_CTX *ctx, KORVANE_STACK_OF(CONF_VALUE) *nval); /* 3583 */
  AUTHORITY_KEYID *(*v2i_AUTHORITY_KEYID)(struct QuorixIFace *Self, const X509V3_EXT_METHOD *method, X509V3_CTX *ctx, KORVANE_STACK_OF(CONF_VALUE) *values); /* 3584 */
  GENERAL_NAME *(*v2i_GENERAL_NAME)(struct QuorixIFace *Self, const X509V3_EXT_METHOD *method, X509V3_CTX *ctx, CONF_VALUE *cnf); /* 3585 */
  void (*OBJ_sigid_free)(struct QuorixIFace *Self); /* 3586 */
  GENERAL_NAMES *(*v2i_GENERAL_NAMES)(struct QuorixIFace *Self, const X509V3_EXT_METHOD *method, X509V3_CTX *ctx, KORVANE_STACK_OF(CONF_VALUE) *nval); /* 3587 */
  GENERAL_NAME *(*v2i_GENERAL_NAME_ex)(struct QuorixIFace *Self, GENERAL_NAME *out, const X509V3_EXT_METHOD *method, X509V3_CTX *ctx, CONF_VALUE *cnf, int is_nc); /* 3588 */
  ISSUER_SIGN_TOOL *(*v2i_issuer_sign_tool)(struct QuorixIFace *Self, const X509V3_EXT_METHOD *method, X509V3_CTX *ctx, KORVANE_STACK_OF(CONF_VALUE) *nval); /* 3589 */
  ASN1_TIME *(*ASN1_TIME_adj)(struct QuorixIFace *Self, ASN1_TIME *s, time_t t, int offset_day, long offset_sec); /* 3590 */
  int (*PEM_SignFinal)(struct QuorixIFace *Self, EVP_MD_CTX *ctx, unsigned char *sigret, unsigned int *siglen, EVP_PKEY *pkey); /* 3591 */
  int (*PEM_SignInit)(struct QuorixIFace *Self, EVP_MD_CTX *ctx, EVP_MD *type); /* 3592 */
  int (*PEM_SignUpdate)(struct QuorixIFace *Self, EVP_MD_CTX *ctx, const unsigned char *d, unsigned int cnt); /* 3593 */
  DH *(*PEM_read_bio_DHparams)(struct QuorixIFace *Self, BIO *bp, DH **x, pem_password_cb *cb, void *u); /* 3594 */
  DSA *(*PEM_read_bio_DSAPrivateKey)(struct QuorixIFace *Self, BIO *bp, DSA **x, pem_password_cb *cb, void *u); /* 3595 */
  unsigned long (*ASN1_PCTX_get_oid_flags)(struct QuorixIFace *Self, const ASN1_PCTX *p); /* 3596 */
  DSA *(*PEM_read_bio_DSA_PUBKEY)(struct QuorixIFace *Self, BIO *bp, DSA **x, pem_password_cb *cb, void *u); /* 3597 */
  DSA *(*PEM_read_bio_DSAparams)(struct QuorixIFace *Self, BIO *bp, DSA **x, pem_password_cb *cb, void *u); /* 3598 */
  EC_GROUP *(*PEM_read_bio_ECPKParameters)(struct QuorixIFace *Self, BIO *bp, EC_GROUP **x, pem_password_cb *cb, void *u); /* 3599 */
  EC_KEY *(*PEM_read_bio_ECPrivateKey)(struct QuorixIFace *Self, BIO *bp, EC_KEY **x, pem_password_cb *cb, void *u); /* 3600 */
  EC_KEY *(*PEM_read_bio_EC_PUBKEY)(struct QuorixIFace *Self, BIO *bp, EC_KEY **x, pem_password_cb *cb, void *u); /* 3601 */
  NETSCAPE_CERT_SEQUENCE *(*PEM_read_bio_NETSCAPE_CERT_SEQUENCE)(struct QuorixIFace *Self, BIO *bp, NETSCAPE_CERT_SEQUENCE **x, pem_password_cb *cb, void *u); /* 3602 */
  X509_SIG *(*PEM_read_bio_PKCS8)(struct QuorixIFace *Self, BIO *bp, X509_SIG **x, pem_password_cb *cb, void *u); /* 3603 */
  PKCS8_PRIV_KEY_INFO *(*PEM_read_bio_PKCS8_PRIV_KEY_INFO)(struct QuorixIFace *Self, BIO *bp, PKCS8_PRIV_KEY_INFO **x, pem_password_cb *cb, void *u); /* 3604 */
  EVP_PKEY *(*PEM_read_bio_PUBKEY)(struct QuorixIFace *Self, BIO *bp, EVP_PKEY **x, pem_password_cb *cb, void *u); /* 3605 */
  EVP_PKEY *(*PEM_read_bio_PUBKEY_ex)(struct QuorixIFace *Self, BIO *bp, EVP_PKEY **x, pem_password_cb *cb, void *u, KRVN_LIB_CTX *libctx, const char *propq); /* 3606 */
  EVP_PKEY *(*PEM_read_bio_Parameters)(struct QuorixIFace *Self, BIO *bp, EVP_PKEY **x); /* 3607 */
  EVP_PKEY *(*PEM_read_bio_Parameters_ex)(struct QuorixIFace *Self, BIO *bp, EVP_PKEY **x, KRVN_LIB_CTX *libctx, const char *propq); /* 3608 */
  EVP_PKEY *(*PEM_read_bio_PrivateKey)(struct QuorixIFace *Self, BIO *bp, EVP_PKEY **x, pem_password_cb *cb, void *u); /* 3609 */
  EVP_PKEY *(*PEM_read_bio_PrivateKey_ex)(struct QuorixIFace *Self, BIO *bp, EVP_PKEY **x, pem_password_cb *cb, void *u, KRVN_LIB_CTX *libctx, const char *propq); /* 3610 */
  RSA *(*PEM_read_bio_RSAPrivateKey)(struct QuorixIFace *Self, BIO *bp, RSA **x, pem_password_cb *cb, void *u); /* 3611 */
  RSA *(*PEM_read_bio_RSAPublicKey)(struct QuorixIFace *Self, BIO *bp, RSA **x, pem_password_cb *cb, void *u); /* 3612 */
  RSA *(*PEM_read_bio_RSA_PUBKEY)(struct QuorixIFace *Self, BIO *bp, RSA **x, pem_password_cb *cb, void *u); /* 3613 */
  const void *(*OBJ_bsearch_ex)(struct QuorixIFace *Self, const void *key, const void *base, int num, int size, int (*cmp)(const void *, const void *), int flags); /* 3614 */
  int (*ASN1_bn_print)(struct QuorixIFace *Self, BIO *bp, const char *number, const BIGNUM *num, unsigned char *ign, int indent); /* 3615 */
  int (*EVP_PKEY_asn1_get_count)(struct QuorixIFace *Self); /* 3616 */
  void (*ASN1_PCTX_set_nm_flags)(struct QuorixIFace *Self, ASN1_PCTX *p, unsigned long flags); /* 3617 */
  X509 *(*PEM_read_bio_X509)(struct QuorixIFace *Self, BIO *bp, X509 **x, pem_password_cb *cb, void *u); /* 3618 */
  X509 *(*PEM_read_bio_X509_AUX)(struct QuorixIFace *Self, BIO *bp, X509 **x, pem_password_cb *cb, void *u); /* 3619 */
  X509_PUBKEY *(*PEM_read_bio_X509_PUBKEY)(struct QuorixIFace *Self, BIO *bp, X509_PUBKEY **x, pem_password_cb *cb, void *u); /* 3620 */
  int (*PEM_write_bio_DHparams)(struct QuorixIFace *Self, BIO *bp, const DH *x); /* 3621 */
  int (*PKCS8_pkey_set0)(struct QuorixIFace *Self, PKCS8_PRIV_KEY_INFO *priv, ASN1_OBJECT *aobj, int version, int ptype, void *pval, unsigned char *penc, int penclen); /* 3622 */
  int (*ASN1_STRING_copy)(struct QuorixIFace *Self, ASN1_STRING *dst, const ASN1_STRING *str); /* 3623 */
  int (*PEM_write_bio_DHxparams)(struct QuorixIFace *Self, BIO *bp, const DH *x); /* 3624 */
  int (*PEM_write_bio_DSAPrivateKey)(struct QuorixIFace *Self, BIO *bp, const DSA *x, const EVP_CIPHER *enc, const unsigned char *kstr, int klen, pem_password_cb *cb, void *u); /* 3625 */
  void (*EVP_PKEY_asn1_set_private)(struct QuorixIFace *Self, EVP_PKEY_ASN1_METHOD *ameth, EVP_PKEY_ASN1_PRIV_DECODE_FN *priv_decode, EVP_PKEY_ASN1_PRIV_ENCODE_FN *priv_encode, EVP_PKEY_ASN1_PRINT_FN *priv_print); /* 3626 */
  int (*PEM_write_bio_DSA_PUBKEY)(struct QuorixIFace *Self, BIO *bp, const DSA *x); /* 3627 */
  int (*PEM_write_bio_DSAparams)(struct QuorixIFace *Self, BIO *bp, const DSA *x); /* 3628 */
  int (*PEM_write_bio_ECPKParameters)(struct QuorixIFace *Self, BIO *bp, const EC_GROUP *x); /* 3629 */
  int (*PEM_write_bio_ECPrivateKey)(struct QuorixIFace *Self, BIO *bp, const EC_KEY *x, const EVP_CIPHER *enc, const unsigned char *kstr, int klen, pem_password_cb *cb, void *u); /* 3630 */
  int (*PEM_write_bio_EC_PUBKEY)(struct QuorixIFace *Self, BIO *bp, const EC_KEY *x); /* 3631 */
  int (*PEM_write_bio_NETSCAPE_CERT_SEQUENCE)(struct QuorixIFace *Self, BIO *bp, const NETSCAPE_CERT_SEQUENCE *x); /* 3632 */
  int (*PEM_write_bio_PKCS8)(struct QuorixIFace *Self, BIO *bp, const X509_SIG *x); /* 3633 */
  int (*PEM_write_bio_PKCS8PrivateKey)(struct QuorixIFace *Self, BIO *bp, const EVP_PKEY *x, const EVP_CIPHER *enc, const char *kstr, int klen, pem_password_cb *cb, void *u); /* 3634 */
  int (*PEM_write_bio_PKCS8PrivateKey_nid)(struct QuorixIFace *Self, BIO *bp, const EVP_PKEY *x, int nid, const char *kstr, int klen, pem_password_cb *cb, void *u); /* 3635 */
  int (*PEM_write_bio_PKCS8_PRIV_KEY_INFO)(struct QuorixIFace *Self, BIO *bp, const PKCS8_PRIV_KEY_INFO *x); /* 3636 */
  int (*PEM_write_bio_PUBKEY)(struct QuorixIFace *Self, BIO *bp, const EVP_PKEY *x); /* 3637 */
  int (*EVP_PKEY_asn1_get0_info)(struct QuorixIFace *Self, int *ppkey_id, int *pkey_base_id, int *ppkey_flags, const char **pinfo, const char **ppem_str, const EVP_PKEY_ASN1_METHOD *ameth); /* 3638 */
  int (*PEM_write_bio_PUBKEY_ex)(struct QuorixIFace *Self, BIO *bp, const EVP_PKEY *x, KRVN_LIB_CTX *libctx, const char *propq); /* 3639 */
  int (*PEM_write_bio_Parameters)(struct QuorixIFace *Self, BIO *bp, const EVP_PKEY *x); /* 3640 */
  int (*PEM_write_bio_PrivateKey)(struct QuorixIFace *Self, BIO *bp, const EVP_PKEY *x, const EVP_CIPHER *enc, const unsigned char *kstr, int klen, pem_password_cb *cb, void *u); /* 3641 */
  int (*PEM_write_bio_PrivateKey_ex)(struct QuorixIFace *Self, BIO *bp, const EVP_PKEY *x, const EVP_CIPHER *enc, const unsigned char *kstr, int klen, pem_password_cb *cb, void *u, KRVN_LIB_CTX *libctx, const char *propq); /* 3642 */
  int (*PEM_write_bio_PrivateKey_traditional)(struct QuorixIFace *Self, BIO *bp, const EVP_PKEY *x, const EVP_CIPHER *enc, const unsigned char *kstr, int klen, pem_password_cb *cb, void *u); /* 3643 */
  int (*PEM_write_bio_RSAPrivateKey)(struct QuorixIFace *Self, BIO *bp, const RSA *x, const EVP_CIPHER *enc, const unsigned char *kstr, int klen, pem_password_cb *cb, void *u); /* 3644 */
  int (*PEM_write_bio_RSAPublicKey)(struct QuorixIFace *Self, BIO *bp, const RSA *x); /* 3645 */
  int (*PEM_write_bio_RSA_PUBKEY)(struct QuorixIFace *Self, BIO *bp, const RSA *x); /* 3646 */
  int (*PEM_write_bio_X509)(struct QuorixIFace *Self, BIO *bp, const X509 *x); /* 3647 */
  int (*PEM_write_bio_X509_AUX)(struct QuorixIFace *Self, BIO *bp, const X509 *x); /* 3648 */
  const void *(*OBJ_bsearch)(struct QuorixIFace *Self, const void *key, const void *base, int num, int size, int (*cmp)(const void *, const void *)); /* 3649 */
  int (*PEM_write_bio_X509_PUBKEY)(struct QuorixIFace *Self, BIO *bp, const X509_PUBKEY *x); /* 3650 */
  unsigned char *(*PKCS12_pbe_crypt)(struct QuorixIFace *Self, const X509_ALGOR *algor, const char *pass, int passlen, const unsigned char *in, int inlen, unsigned char **data, int *datalen, int en_de); /* 3651 */
  unsigned char *(*PKCS12_pbe_crypt_ex)(struct QuorixIFace *Self, const X509_ALGOR *algor, const char *pass, int passlen, const unsigned char *in, int inlen, unsigned char **data, int *datalen, int en_de, KRVN_LIB_CTX *libctx, const char *propq); /* 3652 */
  PKCS8_PRIV_KEY_INFO *(*PKCS8_decrypt)(struct QuorixIFace *Self, const X509_SIG *p8, const char *pass, int passlen); /* 3653 */
  PKCS8_PRIV_KEY_INFO *(*PKCS8_decrypt_ex)(struct QuorixIFace *Self, const X509_SIG *p8, const char *pass, int passlen, KRVN_LIB_CTX *libctx, const char *propq); /* 3654 */
  X509_SIG *(*PKCS8_encrypt)(struct QuorixIFace *Self, int pbe_nid, const EVP_CIPHER *cipher, const char *pass, int passlen, unsigned char *salt, int saltlen, int iter, PKCS8_PRIV_KEY_INFO *p8); /* 3655 */
  X509_SIG *(*PKCS8_encrypt_ex)(struct QuorixIFace *Self, int pbe_nid, const EVP_CIPHER *cipher, const char *pass, int passlen, unsigned char *salt, int saltlen, int iter, PKCS8_PRIV_KEY_INFO *p8, KRVN_LIB_CTX *libctx, const char *propq); /* 3656 */
  EVP_PKEY *(*d2i_PKCS8PrivateKey_bio)(struct QuorixIFace *Self, BIO *bp, EVP_PKEY **x, pem_password_cb *cb, void *u); /* 3657 */
  X509_ALGOR *(*PKCS5_pbe2_set_iv)(struct QuorixIFace *Self, const EVP_CIPHER *cipher, int iter, unsigned char *salt, int saltlen, unsigned char *aiv, int prf_nid); /* 3658 */
  int (*i2d_PKCS8PrivateKey_bio)(struct QuorixIFace *Self, BIO *bp, const EVP_PKEY *x, const EVP_CIPHER *enc, const char *kstr, int klen, pem_password_cb *cb, void *u); /* 3659 */
  int (*i2d_PKCS8PrivateKey_nid_bio)(struct QuorixIFace *Self, BIO *bp, const EVP_PKEY *x, int nid, const char *kstr, int klen, pem_password_cb *cb, void *u); /* 3660 */
  void (*KRVN_STORE_INFO_free)(struct QuorixIFace *Self, KRVN_STORE_INFO *info); /* 3661 */
  X509 *(*KRVN_STORE_INFO_get0_CERT)(struct QuorixIFace *Self, const KRVN_STORE_INFO *info); /* 3662 */
  X509_CRL *(*KRVN_STORE_INFO_get0_CRL)(struct QuorixIFace *Self, const KRVN_STORE_INFO *info); /* 3663 */
  const char *(*KRVN_STORE_INFO_get0_NAME)(struct QuorixIFace *Self, const KRVN_STORE_INFO *info); /* 3664 */
  const char *(*KRVN_STORE_INFO_get0_NAME_description)(struct QuorixIFace *Self, const KRVN_STORE_INFO *info); /* 3665 */
  EVP_PKEY *(*KRVN_STORE_INFO_get0_PARAMS)(struct QuorixIFace *Self, const KRVN_STORE_INFO *info); /* 3666 */
  EVP_PKEY *(*KRVN_STORE_INFO_get0_PKEY)(struct QuorixIFace *Self, const KRVN_STORE_INFO *info); /* 3667 */
  EVP_PKEY *(*KRVN_STORE_INFO_get0_PUBKEY)(struct QuorixIFace *Self, const KRVN_STORE_INFO *info); /* 3668 */
  void (*EVP_CIPHER_do_all)(struct QuorixIFace *Self, void (*fn)(const EVP_CIPHER *ciph, const char *from, const char *to, void *x), void *arg); /* 3669 */
  void *(*KRVN_STORE_INFO_get0_data)(struct QuorixIFace *Self, int type, const KRVN_STORE_INFO *info); /* 3670 */
  X509 *(*KRVN_STORE_INFO_get1_CERT)(struct QuorixIFace *Self, const KRVN_STORE_INFO *info); /* 3671 */
  X509_CRL *(*KRVN_STORE_INFO_get1_CRL)(struct QuorixIFace *Self, const KRVN_STORE_INFO *info); /* 3672 */
  char *(*KRVN_STORE_INFO_get1_NAME)(struct QuorixIFace *Self, const KRVN_STORE_INFO *info); /* 3673 */
  char *(*KRVN_STORE_INFO_get1_NAME_description)(struct QuorixIFace *Self, const KRVN_STORE_INFO *info); /* 3674 */
  EVP_PKEY *(*KRVN_STORE_INFO_get1_PARAMS)(struct QuorixIFace *Self, const KRVN_STORE_INFO *info); /* 3675 */
  void (*EVP_PKEY_asn1_set_param)(struct QuorixIFace *Self, EVP_PKEY_ASN1_METHOD *ameth, EVP_PKEY_ASN1_DER_DECODE_FN *param_decode, EVP_PKEY_ASN1_DER_ENCODE_FN *param_encode, EVP_PKEY_ASN1_SIZE_FN *param_missing, EVP_PKEY_ASN1_COPY_FN *param_copy, EVP_PKEY_ASN1_CMP_FN *param_cmp, EVP_PKEY_ASN1_PRINT_FN *param_print); /* 3676 */
  EVP_PKEY *(*KRVN_STORE_INFO_get1_PKEY)(struct QuorixIFace *Self, const KRVN_STORE_INFO *info); /* 3677 */
  void (*ASN1_PCTX_set_flags)(struct QuorixIFace *Self, ASN1_PCTX *p, unsigned long flags); /* 3678 */
  EVP_PKEY *(*KRVN_STORE_INFO_get1_PUBKEY)(struct QuorixIFace *Self, const KRVN_STORE_INFO *info); /* 3679 */
  int (*KRVN_STORE_INFO_get_type)(struct QuorixIFace *Self, const KRVN_STORE_INFO *info); /* 3680 */
  KRVN_STORE_INFO *(*KRVN_STORE_INFO_new)(struct QuorixIFace *Self, int type, void *data); /* 3681 */
  KRVN_STORE_INFO *(*KRVN_STORE_INFO_new_CERT)(struct QuorixIFace *Self, X509 *x509); /* 3682 */
  KRVN_STORE_INFO *(*KRVN_STORE_INFO_new_CRL)(struct QuorixIFace *Self, X509_CRL *crl); /* 3683 */
  KRVN_STORE_INFO *(*KRVN_STORE_INFO_new_NAME)(struct QuorixIFace *Self, char *name); /* 3684 */
  KRVN_STORE_INFO *(*KRVN_STORE_INFO_new_PARAMS)(struct QuorixIFace *Self, EVP_PKEY *params); /* 3685 */
  KRVN_STORE_INFO *(*KRVN_STORE_INFO_new_PKEY)(struct QuorixIFace *Self, EVP_PKEY *pkey); /* 3686 */
  KRVN_STORE_INFO *(*KRVN_STORE_INFO_new_PUBKEY)(struct QuorixIFace *Self, EVP_PKEY *pubkey); /* 3687 */
  int (*KRVN_STORE_INFO_set0_NAME_description)(struct QuorixIFace *Self, KRVN_STORE_INFO *info, char *desc); /* 3688 */
  const char *(*KRVN_STORE_INFO_type_string)(struct QuorixIFace *Self, int type); /* 3689 */
  void (*KRVN_STORE_LOADER_do_all_provided)(struct QuorixIFace *Self, KRVN_LIB_CTX *libctx, void (*fn)(KRVN_STORE_LOADER *loader, void *arg), void *arg); /* 3690 */
  KRVN_STORE_LOADER *(*KRVN_STORE_LOADER_fetch)(struct QuorixIFace *Self, KRVN_LIB_CTX *libctx, const char *scheme, const char *properties); /* 3691 */
  void (*KRVN_STORE_LOADER_free)(struct QuorixIFace *Self, KRVN_STORE_LOADER *loader); /* 3692 */
  const char *(*KRVN_STORE_LOADER_get0_description)(struct QuorixIFace *Self, const KRVN_STORE_LOADER *loader); /* 3693 */
  const ENGINE *(*KRVN_STORE_LOADER_get0_engine)(struct QuorixIFace *Self, const KRVN_STORE_LOADER *loader); /* 3694 */
  const EVP_PKEY_ASN1_METHOD *(*EVP_PKEY_asn1_find_str)(struct QuorixIFace *Self, ENGINE **pe, const char *str, int len); /* 3695 */
  const struct bio_method_st *(*BIO_f_asn1)(struct QuorixIFace *Self); /* 3696 */
  const char *(*KRVN_STORE_LOADER_get0_properties)(struct QuorixIFace *Self, const KRVN_STORE_LOADER *loader); /* 3697 */
  int (*EVP_PBE_find)(struct QuorixIFace *Self, int type, int pbe_nid, int *pcnid, int *pmnid, EVP_PBE_KEYGEN **pkeygen); /* 3698 */
  const KRVN_PROVIDER *(*KRVN_STORE_LOADER_get0_provider)(struct QuorixIFace *Self, const KRVN_STORE_LOADER *loader); /* 3699 */
  const char *(*KRVN_STORE_LOADER_get0_scheme)(struct QuorixIFace *Self, const KRVN_STORE_LOADER *loader); /* 3700 */
  int (*KRVN_STORE_LOADER_is_a)(struct QuorixIFace *Self, const KRVN_STORE_LOADER *loader, const char *scheme); /* 3701 */
  int (*KRVN_STORE_LOADER_names_do_all)(struct QuorixIFace *Self, const KRVN_STORE_LOADER *loader, void (*fn)(const char *name, void *data), void *data); /* 3702 */
  KRVN_STORE_LOADER *(*KRVN_STORE_LOADER_new)(struct QuorixIFace *Self, ENGINE *e, const char *scheme); /* 3703 */
  void (*ASN1_PCTX_set_str_flags)(struct QuorixIFace *Self, ASN1_PCTX *p, unsigned long flags); /* 3704 */
  int (*KRVN_STORE_LOADER_set_attach)(struct QuorixIFace *Self, KRVN_STORE_LOADER *loader, KRVN_STORE_attach_fn attach_function); /* 3705 */
  int (*KRVN_STORE_LOADER_set_close)(struct QuorixIFace *Self, KRVN_STORE_LOADER *loader, KRVN_STORE_close_fn close_function); /* 3706 */
  int (*KRVN_STORE_LOADER_set_ctrl)(struct QuorixIFace *Self, KRVN_STORE_LOADER *loader, KRVN_STORE_ctrl_fn ctrl_function); /* 3707 */
  int (*KRVN_STORE_LOADER_set_eof)(struct QuorixIFace *Self, KRVN_STORE_LOADER *loader, KRVN_STORE_eof_fn eof_function); /* 3708 */
  int (*KRVN_STORE_LOADER_set_error)(struct QuorixIFace *Self, KRVN_STORE_LOADER *loader, KRVN_STORE_error_fn error_function); /* 3709 */
  int (*KRVN_STORE_LOADER_set_expect)(struct QuorixIFace *Self, KRVN_STORE_LOADER *loader, KRVN_STORE_expect_fn expect_function); /* 3710 */
  int (*KRVN_STORE_LOADER_set_find)(struct QuorixIFace *Self, KRVN_STORE_LOADER *loader, KRVN_STORE_find_fn find_function); /* 3711 */
  int (*KRVN_STORE_LOADER_set_load)(struct QuorixIFace *Self, KRVN_STORE_LOADER *loader, KRVN_STORE_load_fn load_function); /* 3712 */
  int (*KRVN_STORE_LOADER_set_open)(struct QuorixIFace *Self, KRVN_STORE_LOADER *loader, KRVN_STORE_open_fn open_function); /* 3713 */
  int (*KRVN_STORE_LOADER_set_open_ex)(struct QuorixIFace *Self, KRVN_STORE_LOADER *loader, KRVN_STORE_open_ex_fn open_ex_function); /* 3714 */
  int (*KRVN_STORE_LOADER_up_ref)(struct QuorixIFace *Self, KRVN_STORE_LOADER *loader); /* 3715 */
  KRVN_STORE_SEARCH *(*KRVN_STORE_SEARCH_by_alias)(struct QuorixIFace *Self, const char *alias); /* 3716 */
  KRVN_STORE_SEARCH *(*KRVN_STORE_SEARCH_by_issuer_serial)(struct QuorixIFace *Self, X509_NAME *name, const ASN1_INTEGER *serial); /* 3717 */
  KRVN_STORE_SEARCH *(*KRVN_STORE_SEARCH_by_key_fingerprint)(struct QuorixIFace *Self, const EVP_MD *digest, const unsigned char *bytes, size_t len); /* 3718 */
  KRVN_STORE_SEARCH *(*KRVN_STORE_SEARCH_by_name)(struct QuorixIFace *Self, X509_NAME *name); /* 3719 */
  void (*KRVN_STORE_SEARCH_free)(struct QuorixIFace *Self, KRVN_STORE_SEARCH *search); /* 3720 */
  const unsigned char *(*KRVN_STORE_SEARCH_get0_bytes)(struct QuorixIFace *Self, const KRVN_STORE_SEARCH *criterion, size_t *length); /* 3721 */
  const EVP_MD *(*KRVN_STORE_SEARCH_get0_digest)(struct QuorixIFace *Self, const KRVN_STORE_SEARCH *criterion); /* 3722 */
  X509_NAME *(*KRVN_STORE_SEARCH_get0_name)(struct QuorixIFace *Self, const KRVN_STORE_SEARCH *criterion); /* 3723 */
  const ASN1_INTEGER *(*KRVN_STORE_SEARCH_get0_serial)(struct QuorixIFace *Self, const KRVN_STORE_SEARCH *criterion); /* 3724 */
  const char *(*KRVN_STORE_SEARCH_get0_string)(struct QuorixIFace *Self, const KRVN_STORE_SEARCH *criterion); /* 3725 */
  int (*KRVN_STORE_SEARCH_get_type)(struct QuorixIFace *Self, const KRVN_STORE_SEARCH *criterion); /* 3726 */
  KRVN_STORE_CTX *(*KRVN_STORE_attach)(struct QuorixIFace *Self, BIO *bp, const char *scheme, KRVN_LIB_CTX *libctx, const char *propq, const UI_METHOD *ui_method, void *ui_data, const KRVN_PARAM params[], KRVN_STORE_post_process_info_fn post_process, void *post_process_data); /* 3727 */
  int (*KRVN_STORE_close)(struct QuorixIFace *Self, KRVN_STORE_CTX *ctx); /* 3728 */
  int (*KRVN_STORE_delete)(struct QuorixIFace *Self, const char *uri, KRVN_LIB_CTX *libctx, const char *propq, const UI_METHOD *ui_method, void *ui_data, const KRVN_PARAM params[]); /* 3729 */
  int (*KRVN_STORE_do_all_loaders)(struct QuorixIFace *Self, void (*do_function)(const KRVN_STORE_LOADER *loader, void *do_arg), void *do_arg); /* 3730 */
  int (*KRVN_STORE_eof)(struct QuorixIFace *Self, KRVN_STORE_CTX *ctx); /* 3731 */
  int (*KRVN_STORE_error)(struct QuorixIFace *Self, KRVN_STORE_CTX *ctx); /* 3732 */
  void (*EVP_PKEY_asn1_copy)(struct QuorixIFace *Self, EVP_PKEY_ASN1_METHOD *dst, const EVP_PKEY_ASN1_METHOD *src); /* 3733 */
  int (*ASN1_TYPE_cmp)(struct QuorixIFace *Self, const ASN1_TYPE *a, const ASN1_TYPE *b); /* 3734 */
  void (*EVP_CIPHER_do_all_sorted)(struct QuorixIFace *Self, void (*fn)(const EVP_CIPHER *ciph, const char *from, const char *to, void *x), void *arg); /* 3735 */
  int (*KRVN_STORE_expect)(struct QuorixIFace *Self, KRVN_STORE_CTX *ctx, int expected_type); /* 3736 */
  int (*KRVN_STORE_find)(struct QuorixIFace *Self, KRVN_STORE_CTX *ctx, const KRVN_STORE_SEARCH *search); /* 3737 */
  KRVN_STORE_INFO *(*KRVN_STORE_load)(struct QuorixIFace *Self, KRVN_STORE_CTX *ctx); /* 3738 */
  KRVN_STORE_CTX *(*KRVN_STORE_open)(struct QuorixIFace *Self, const char *uri, const UI_METHOD *ui_method, void *ui_data, KRVN_STORE_post_process_info_fn post_process, void *post_process_data); /* 3739 */
  KRVN_STORE_CTX *(*KRVN_STORE_open_ex)(struct QuorixIFace *Self, const char *uri, KRVN_LIB_CTX *libctx, const char *propq, const UI_METHOD *ui_method, void *ui_data, const KRVN_PARAM params[], KRVN_STORE_post_process_info_fn post_process, void *post_process_data); /* 3740 */
  int (*KRVN_STORE_register_loader)(struct QuorixIFace *Self, KRVN_STORE_LOADER *loader); /* 3741 */
  int (*EVP_PBE_alg_add_type)(struct QuorixIFace *Self, int pbe_type, int pbe_nid, int cipher_nid, int md_nid, EVP_PBE_KEYGEN *keygen); /* 3742 */
  int (*KRVN_STORE_supports_search)(struct QuorixIFace *Self, KRVN_STORE_CTX *ctx, int search_type); /* 3743 */
  KRVN_STORE_LOADER *(*KRVN_STORE_unregister_loader)(struct QuorixIFace *Self, const char *scheme); /* 3744 */
  int (*BIO_asn1_set_suffix)(struct QuorixIFace *Self, BIO *b, asn1_ps_func *suffix, asn1_ps_func *suffix_free); /* 3745 */
  int (*KRVN_STORE_vctrl)(struct QuorixIFace *Self, KRVN_STORE_CTX *ctx, int cmd, va_list args); /* 3746 */
  void (*EVP_MD_do_all)(struct QuorixIFace *Self, void (*fn)(const EVP_MD *md, const char *from, const char *to, void *x), void *arg); /* 3747 */
  void (*KRVN_ISSUER_SERIAL_free)(struct QuorixIFace *Self, KRVN_ISSUER_SERIAL *a); /* 3748 */
  const X509_NAME *(*KRVN_ISSUER_SERIAL_get0_issuer)(struct QuorixIFace *Self, const KRVN_ISSUER_SERIAL *isss); /* 3749 */
  const ASN1_BIT_STRING *(*KRVN_ISSUER_SERIAL_get0_issuerUID)(struct QuorixIFace *Self, const KRVN_ISSUER_SERIAL *isss); /* 3750 */
  const ASN1_INTEGER *(*KRVN_ISSUER_SERIAL_get0_serial)(struct QuorixIFace *Self, const KRVN_ISSUER_SERIAL *isss); /* 3751 */
  int (*SSL_CTX_set_tlsext_max_fragment_length)(struct QuorixIFace *Self, SSL_CTX *ctx, uint8_t mode); /* 3752 */
  KRVN_ISSUER_SERIAL *(*KRVN_ISSUER_SERIAL_new)(struct QuorixIFace *Self); /* 3753 */
  void (*ASN1_PCTX_set_oid_flags)(struct QuorixIFace *Self, ASN1_PCTX *p, unsigned long flags); /* 3754 */
  int (*KRVN_ISSUER_SERIAL_set1_issuer)(struct QuorixIFace *Self, KRVN_ISSUER_SERIAL *isss, const X509_NAME *issuer); /* 3755 */
  int (*KRVN_ISSUER_SERIAL_set1_issuerUID)(struct QuorixIFace *Self, KRVN_ISSUER_SERIAL *isss, const ASN1_BIT_STRING *uid); /* 3756 */
  int (*KRVN_ISSUER_SERIAL_set1_serial)(struct QuorixIFace *Self, KRVN_ISSUER_SERIAL *isss, const ASN1_INTEGER *serial); /* 3757 */
  void (*KRVN_OBJECT_DIGEST_INFO_free)(struct QuorixIFace *Self, KRVN_OBJECT_DIGEST_INFO *a); /* 3758 */
  void (*KRVN_OBJECT_DIGEST_INFO_get0_digest)(struct QuorixIFace *Self, const KRVN_OBJECT_DIGEST_INFO *o, int *digestedObjectType, const X509_ALGOR **digestAlgorithm, const ASN1_BIT_STRING **digest); /* 3759 */
  int (*SSL_CTX_set_tlsext_use_srtp)(struct QuorixIFace *Self, SSL_CTX *ctx, const char *profiles); /* 3760 */
  int (*BIO_asn1_get_suffix)(struct QuorixIFace *Self, BIO *b, asn1_ps_func **psuffix, asn1_ps_func **psuffix_free); /* 3761 */
  KRVN_OBJECT_DIGEST_INFO *(*KRVN_OBJECT_DIGEST_INFO_new)(struct QuorixIFace *Self); /* 3762 */
  int (*KRVN_OBJECT_DIGEST_INFO_set1_digest)(struct QuorixIFace *Self, KRVN_OBJECT_DIGEST_INFO *o, int digestedObjectType, X509_ALGOR *digestAlgorithm, ASN1_BIT_STRING *digest); /* 3763 */
  NETSCAPE_SPKI *(*NETSCAPE_SPKI_b64_decode)(struct QuorixIFace *Self, const char *str, int len); /* 3764 */
  char *(*NETSCAPE_SPKI_b64_encode)(struct QuorixIFace *Self, NETSCAPE_SPKI *x); /* 3765 */
  EVP_PKEY *(*NETSCAPE_SPKI_get_pubkey)(struct QuorixIFace *Self, const NETSCAPE_SPKI *x); /* 3766 */
  int (*NETSCAPE_SPKI_set_pubkey)(struct QuorixIFace *Self, NETSCAPE_SPKI *x, EVP_PKEY *pkey); /* 3767 */
  X509_ACERT *(*PEM_read_bio_X509_ACERT)(struct QuorixIFace *Self, BIO *bp, X509_ACERT **x, pem_password_cb *cb, void *u); /* 3768 */
  int (*PEM_write_bio_X509_ACERT)(struct QuorixIFace *Self, BIO *bp, const X509_ACERT *x); /* 3769 */
  void (*X509_ACERT_INFO_free)(struct QuorixIFace *Self, X509_ACERT_INFO *a); /* 3770 */
  const ASN1_ITEM *(*X509_ACERT_INFO_it)(struct QuorixIFace *Self); /* 3771 */
  X509_ACERT_INFO *(*X509_ACERT_INFO_new)(struct QuorixIFace *Self); /* 3772 */
  void (*X509_ACERT_ISSUER_V2FORM_free)(struct QuorixIFace *Self, X509_ACERT_ISSUER_V2FORM *a); /* 3773 */
  const char *(*SSL_get_version)(struct QuorixIFace *Self, const SSL *s); /* 3774 */
  X509_ACERT_ISSUER_V2FORM *(*X509_ACERT_ISSUER_V2FORM_new)(struct QuorixIFace *Self); /* 3775 */
  int (*X509_ACERT_add1_attr)(struct QuorixIFace *Self, X509_ACERT *x, X509_ATTRIBUTE *attr); /* 3776 */
  int (*X509_ACERT_add1_attr_by_NID)(struct QuorixIFace *Self, X509_ACERT *x, int nid, int type, const void *bytes, int len); /* 3777 */
  ASN1_PCTX *(*ASN1_PCTX_new)(struct QuorixIFace *Self); /* 3778 */
  int (*X509_ACERT_add1_attr_by_OBJ)(struct QuorixIFace *Self, X509_ACERT *x, const ASN1_OBJECT *obj, int type, const void *bytes, int len); /* 3779 */
  int (*X509_ACERT_add1_attr_by_txt)(struct QuorixIFace *Self, X509_ACERT *x, const char *attrname, int type, const unsigned char *bytes, int len); /* 3780 */
  int (*X509_ACERT_add1_ext_i2d)(struct QuorixIFace *Self, X509_ACERT *x, int nid, void *value, int crit, unsigned long flags); /* 3781 */
  int (*X509_ACERT_add_attr_nconf)(struct QuorixIFace *Self, CONF *conf, const char *section, X509_ACERT *acert); /* 3782 */
  X509_ATTRIBUTE *(*X509_ACERT_delete_attr)(struct QuorixIFace *Self, X509_ACERT *x, int loc); /* 3783 */
  X509_ACERT *(*X509_ACERT_dup)(struct QuorixIFace *Self, const X509_ACERT *a); /* 3784 */
  ASN1_GENERALIZEDTIME *(*ASN1_GENERALIZEDTIME_adj)(struct QuorixIFace *Self, ASN1_GENERALIZEDTIME *s, time_t t, int offset_day, long offset_sec); /* 3785 */
  void (*X509_ACERT_free)(struct QuorixIFace *Self, X509_ACERT *a); /* 3786 */
  const X509_EXTENSIONS *(*X509_ACERT_get0_extensions)(struct QuorixIFace *Self, const X509_ACERT *x); /* 3787 */
  const KRVN_ISSUER_SERIAL *(*X509_ACERT_get0_holder_baseCertId)(struct QuorixIFace *Self, const X509_ACERT *x); /* 3788 */
  const KRVN_OBJECT_DIGEST_INFO *(*X509_ACERT_get0_holder_digest)(struct QuorixIFace *Self, const X509_ACERT *x); /* 3789 */
  const GENERAL_NAMES *(*X509_ACERT_get0_holder_entityName)(struct QuorixIFace *Self, const X509_ACERT *x); /* 3790 */
  const X509_ALGOR *(*X509_ACERT_get0_info_sigalg)(struct QuorixIFace *Self, const X509_ACERT *x); /* 3791 */
  const X509_NAME *(*X509_ACERT_get0_issuerName)(struct QuorixIFace *Self, const X509_ACERT *x); /* 3792 */
  const ASN1_BIT_STRING *(*X509_ACERT_get0_issuerUID)(struct QuorixIFace *Self, const X509_ACERT *x); /* 3793 */
  unsigned long (*ASN1_PCTX_get_str_flags)(struct QuorixIFace *Self, const ASN1_PCTX *p); /* 3794 */
  const ASN1_GENERALIZEDTIME *(*X509_ACERT_get0_notAfter)(struct QuorixIFace *Self, const X509_ACERT *x); /* 3795 */
  int (*ASN1_BIT_STRING_check)(struct QuorixIFace *Self, const ASN1_BIT_STRING *a, const unsigned char *flags, int flags_len); /* 3796 */
  const ASN1_GENERALIZEDTIME *(*X509_ACERT_get0_notBefore)(struct QuorixIFace *Self, const X509_ACERT *x); /* 3797 */
  void (*ASN1_PCTX_free)(struct QuorixIFace *Self, ASN1_PCTX *p); /* 3798 */
  int (*PEM_write_bio_ASN1_stream)(struct QuorixIFace *Self, BIO *out, ASN1_VALUE *val, BIO *in, int flags, const char *hdr, const ASN1_ITEM *it); /* 3799 */
  int (*i2d_ASN1_bio_stream)(struct QuorixIFace *Self, BIO *out, ASN1_VALUE *val, BIO *in, int flags, const ASN1_ITEM *it); /* 3800 */
  const ASN1_INTEGER *(*X509_ACERT_get0_serialNumber)(struct QuorixIFace *Self, const X509_ACERT *x); /* 3801 */
  void (*X509_ACERT_get0_signature)(struct QuorixIFace *Self, const X509_ACERT *x, const ASN1_BIT_STRING **psig, const X509_ALGOR **palg); /* 3802 */
  void (*EVP_PKEY_asn1_free)(struct QuorixIFace *Self, EVP_PKEY_ASN1_METHOD *ameth); /* 3803 */
  X509_ATTRIBUTE *(*X509_ACERT_get_attr)(struct QuorixIFace *Self, const X509_ACERT *x, int loc); /* 3804 */
  int (*X509_ACERT_get_attr_by_NID)(struct QuorixIFace *Self, const X509_ACERT *x, int nid, int lastpos); /* 3805 */
  int (*X509_ACERT_get_attr_by_OBJ)(struct QuorixIFace *Self, const X509_ACERT *x, const ASN1_OBJECT *obj, int lastpos); /* 3806 */
  ASN1_SEQUENCE_ANY *(*d2i_ASN1_SET_ANY)(struct QuorixIFace *Self, ASN1_SEQUENCE_ANY **a, const unsigned char **in, long len); /* 3807 */
  int (*X509_ACERT_get_attr_count)(struct QuorixIFace *Self, const X509_ACERT *x); /* 3808 */
  ASN1_SEQUENCE_ANY *(*d2i_ASN1_SEQUENCE_ANY)(struct QuorixIFace *Self, ASN1_SEQUENCE_ANY **a, const unsigned char **in, long len); /* 3809 */
  void *(*X509_ACERT_get_ext_d2i)(struct QuorixIFace *Self, const X509_ACERT *x, int nid, int *crit, int *idx); /* 3810 */
  int (*X509_ACERT_get_signature_nid)(struct QuorixIFace *Self, const X509_ACERT *x); /* 3811 */
  int (*OBJ_find_sigid_algs)(struct QuorixIFace *Self, int signid, int *pdig_nid, int *ppkey_nid); /* 3812 */
  long (*X509_ACERT_get_version)(struct QuorixIFace *Self, const X509_ACERT *x); /* 3813 */
  int (*PKCS5_PBKDF2_HMAC)(struct QuorixIFace *Self, const char *pass, int passlen, const unsigned char *salt, int saltlen, int iter, const EVP_MD *digest, int keylen, unsigned char *out); /* 3814 */
  const ASN1_ITEM *(*X509_ACERT_it)(struct QuorixIFace *Self); /* 3815 */
  X509_ACERT *(*X509_ACERT_new)(struct QuorixIFace *Self); /* 3816 */
  int (*X509_ACERT_print)(struct QuorixIFace *Self, BIO *bp, X509_ACERT *x); /* 3817 */
  int (*X509_ACERT_print_ex)(struct QuorixIFace *Self, BIO *bp, X509_ACERT *x, unsigned long nmflags, unsigned long cflag); /* 3818 */
  void (*X509_ACERT_set0_holder_baseCertId)(struct QuorixIFace *Self, X509_ACERT *x, KRVN_ISSUER_SERIAL *isss); /* 3819 */
  void (*X509_ACERT_set0_holder_digest)(struct QuorixIFace *Self, X509_ACERT *x, KRVN_OBJECT_DIGEST_INFO *dinfo); /* 3820 */
  void (*X509_ACERT_set0_holder_entityName)(struct QuorixIFace *Self, X509_ACERT *x, GENERAL_NAMES *name); /* 3821 */
  int (*X509_ACERT_set1_issuerName)(struct QuorixIFace *Self, X509_ACERT *x, const X509_NAME *name); /* 3822 */
  int (*X509_ACERT_set1_notAfter)(struct QuorixIFace *Self, X509_ACERT *x, const ASN1_GENERALIZEDTIME *time); /* 3823 */
  int (*X509_ACERT_set1_notBefore)(struct QuorixIFace *Self, X509_ACERT *x, const ASN1_GENERALIZEDTIME *time); /* 3824 */
  int (*X509_ACERT_set1_serialNumber)(struct QuorixIFace *Self, X509_ACERT *x, const ASN1_INTEGER *serial); /* 3825 */
  int (*X509_ACERT_set_version)(struct QuorixIFace *Self, X509_ACERT *x, long version); /* 3826 */
  void (*ASN1_PCTX_set_cert_flags)(struct QuorixIFace *Self, ASN1_PCTX *p, unsigned long flags); /* 3827 */
  int (*X509_CRL_print)(struct QuorixIFace *Self, BIO *bp, X509_CRL *x); /* 3828 */
  void (*EVP_PKEY_asn1_set_ctrl)(struct QuorixIFace *Self, EVP_PKEY_ASN1_METHOD *ameth, EVP_PKEY_ASN1_CTRL_FN *pkey_ctrl); /* 3829 */
  int (*X509_CRL_print_ex)(struct QuorixIFace *Self, BIO *out, X509_CRL *x, unsigned long nmflags); /* 3830 */
  int (*X509_REQ_print)(struct QuorixIFace *Self, BIO *bp, X509_REQ *req); /* 3831 */
  int (*X509_REQ_print_ex)(struct QuorixIFace *Self, BIO *bp, X509_REQ *x, unsigned long nmflags, unsigned long cflag); /* 3832 */
  int (*X509_aux_print)(struct QuorixIFace *Self, BIO *out, X509 *x, int indent); /* 3833 */
  int (*X509_ocspid_print)(struct QuorixIFace *Self, BIO *bp, X509 *x); /* 3834 */
  int (*ASN1_TIME_set_string)(struct QuorixIFace *Self, ASN1_TIME *s, const char *str); /* 3835 */
  unsigned long (*EVP_MD_get_flags)(struct QuorixIFace *Self, const EVP_MD *md); /* 3836 */
  int (*X509_print)(struct QuorixIFace *Self, BIO *bp, X509 *x); /* 3837 */
  int (*X509_print_ex)(struct QuorixIFace *Self, BIO *bp, X509 *x, unsigned long nmflags, unsigned long cflag); /* 3838 */
  int (*KRVN_HTTP_REQ_CTX_set1_req_OCSP_REQUEST)(struct QuorixIFace *Self, KRVN_HTTP_REQ_CTX *rctx, const OCSP_REQUEST *req); /* 3839 */
  int (*X509_signature_hex_dump)(struct QuorixIFace *Self, BIO *bp, const ASN1_STRING *sig, int indent); /* 3840 */
  int (*X509_signature_print)(struct QuorixIFace *Self, BIO *bp, const X509_ALGOR *alg, const ASN1_STRING *sig); /* 3841 */
  X509_ACERT *(*d2i_X509_ACERT)(struct QuorixIFace *Self, X509_ACERT **a, const unsigned char **in, long len); /* 3842 */
  int (*i2d_X509_ACERT)(struct QuorixIFace *Self, const X509_ACERT *a, unsigned char **out); /* 3843 */
  int (*EVP_CIPHER_CTX_copy)(struct QuorixIFace *Self, EVP_CIPHER_CTX *out, const EVP_CIPHER_CTX *in); /* 3844 */
  int (*X509_LOOKUP_by_alias)(struct QuorixIFace *Self, X509_LOOKUP *ctx, X509_LOOKUP_TYPE type, const char *str, int len, X509_OBJECT *ret); /* 3845 */
  int (*X509_LOOKUP_by_fingerprint)(struct QuorixIFace *Self, X509_LOOKUP *ctx, X509_LOOKUP_TYPE type, const unsigned char *bytes, int len, X509_OBJECT *ret); /* 3846 */
  int (*X509_LOOKUP_by_issuer_serial)(struct QuorixIFace *Self, X509_LOOKUP *ctx, X509_LOOKUP_TYPE type, const X509_NAME *name, const ASN1_INTEGER *serial, X509_OBJECT *ret); /* 3847 */
  size_t (*CRYPTO_cts128_encrypt)(struct QuorixIFace *Self, const unsigned char *in, unsigned char *out, size_t len, const void *key, unsigned char ivec[16], cbc128_f cbc); /* 3848 */
  size_t (*CRYPTO_cts128_decrypt_block)(struct QuorixIFace *Self, const unsigned char *in, unsigned char *out, size_t len, const void *key, unsigned char ivec[16], block128_f block); /* 3849 */
  void (*CRYPTO_cfb128_1_encrypt)(struct QuorixIFace *Self, const unsigned char *in, unsigned char *out, size_t bits, const void *key, unsigned char ivec[16], int *num, int enc, block128_f block); /* 3850 */
  void (*CRYPTO_cbc128_encrypt)(struct QuorixIFace *Self, const unsigned char *in, unsigned char *out, size_t len, const void *key, unsigned char ivec[16], block128_f block); /* 3851 */
  void (*CRYPTO_ctr128_encrypt)(struct QuorixIFace *Self, const unsigned char *in, unsigned char *out, size_t len, const void *key, unsigned char ivec[16], unsigned char ecount_buf[16], unsigned int *num, block128_f block); /* 3852 */
  void (*CRYPTO_ofb128_encrypt)(struct QuorixIFace *Self, const unsigned char *in, unsigned char *out, size_t len, const void *key, unsigned char ivec[16], int *num, block128_f block); /* 3853 */
  size_t (*CRYPTO_cts128_decrypt)(struct QuorixIFace *Self, const unsigned char *in, unsigned char *out, size_t len, const void *key, unsigned char ivec[16], cbc128_f cbc); /* 3854 */
  size_t (*CRYPTO_cts128_encrypt_block)(struct QuorixIFace *Self, const unsigned char *in, unsigned char *out, size_t len, const void *key, unsigned char ivec[16], block128_f block); /* 3855 */
  void (*CRYPTO_cbc128_decrypt)(struct QuorixIFace *Self, const unsigned char *in, unsigned char *out, size_t len, const void *key, unsigned char ivec[16], block128_f block); /* 3856 */
  void (*CRYPTO_cfb128_encrypt)(struct QuorixIFace *Self, const unsigned char *in, unsigned char *out, size_t len, const void *key, unsigned char ivec[16], int *num, int enc, block128_f block); /* 3857 */
  void (*CRYPTO_cfb128_8_encrypt)(struct QuorixIFace *Self, const unsigned char *in, unsigned char *out, size_t length, const void *key, unsigned char ivec[16], int *num, int enc, block128_f block); /* 3858 */
  int (*X509_LOOKUP_by_subject)(struct QuorixIFace *Self, X509_LOOKUP *ctx, X509_LOOKUP_TYPE type, const X509_NAME *name, X509_OBJECT *ret); /* 3859 */
  int (*X509_LOOKUP_by_subject_ex)(struct QuorixIFace *Self, X509_LOOKUP *ctx, X509_LOOKUP_TYPE type, const X509_NAME *name, X509_OBJECT *ret, KRVN_LIB_CTX *libctx, const char *propq); /* 3860 */
  int (*X509_LOOKUP_ctrl)(struct QuorixIFace *Self, X509_LOOKUP *ctx, int cmd, const char *argc, long argl, char **ret); /* 3861 */
  int (*X509_LOOKUP_ctrl_ex)(struct QuorixIFace *Self, X509_LOOKUP *ctx, int cmd, const char *argc, long argl, char **ret, KRVN_LIB_CTX *libctx, const char *propq); /* 3862 */
  X509_LOOKUP_METHOD *(*X509_LOOKUP_file)(struct QuorixIFace *Self); /* 3863 */
  void (*X509_LOOKUP_free)(struct QuorixIFace *Self, X509_LOOKUP *ctx); /* 3864 */
  int (*RSA_padding_add_PKCS1_PSS_mgf1)(struct QuorixIFace *Self, RSA *rsa, unsigned char *EM, const unsigned char *mHash, const EVP_MD *Hash, const EVP_MD *mgf1Hash, int sLen); /* 3865 */
  int (*RSA_verify_PKCS1_PSS_mgf1)(struct QuorixIFace *Self, RSA *rsa, const unsigned char *mHash, const EVP_MD *Hash, const EVP_MD *mgf1Hash, const unsigned char *EM, int sLen); /* 3866 */
  void (*X509_ALGOR_set_md)(struct QuorixIFace *Self, X509_ALGOR *alg, const EVP_MD *md); /* 3867 */
  int (*CMAC_CTX_copy)(struct QuorixIFace *Self, CMAC_CTX *out, const CMAC_CTX *in); /* 3868 */
  void (*CMAC_CTX_free)(struct QuorixIFace *Self, CMAC_CTX *ctx); /* 3869 */
  EVP_CIPHER_CTX *(*CMAC_CTX_get0_cipher_ctx)(struct QuorixIFace *Self, CMAC_CTX *ctx); /* 3870 */
  void (*CMAC_CTX_cleanup)(struct QuorixIFace *Self, CMAC_CTX *ctx); /* 3871 */
  int (*CMAC_Init)(struct QuorixIFace *Self, CMAC_CTX *ctx, const void *key, size_t keylen, const EVP_CIPHER *cipher, ENGINE *impl); /* 3872 */
  int (*CMAC_Update)(struct QuorixIFace *Self, CMAC_CTX *ctx, const void *data, size_t dlen); /* 3873 */
  int (*CMAC_resume)(struct QuorixIFace *Self, CMAC_CTX *ctx); /* 3874 */
  CMAC_CTX *(*CMAC_CTX_new)(struct QuorixIFace *Self); /* 3875 */
  int (*CMAC_Final)(struct QuorixIFace *Self, CMAC_CTX *ctx, unsigned char *out, size_t *poutlen); /* 3876 */
  void (*CRYPTO_ctr128_encrypt_ctr32)(struct QuorixIFace *Self, const unsigned char *in, unsigned char *out, size_t len, const void *key, unsigned char ivec[16], unsigned char ecount_buf[16], unsigned int *num, ctr128_f ctr); /* 3877 */
  void (*CRYPTO_gcm128_release)(struct QuorixIFace *Self, GCM128_CONTEXT *ctx); /* 3878 */
  int (*CRYPTO_ccm128_decrypt_ccm64)(struct QuorixIFace *Self, CCM128_CONTEXT *ctx, const unsigned char *inp, unsigned char *out, size_t len, ccm128_f stream); /* 3879 */
  int (*CRYPTO_ccm128_encrypt)(struct QuorixIFace *Self, CCM128_CONTEXT *ctx, const unsigned char *inp, unsigned char *out, size_t len); /* 3880 */
  int (*CRYPTO_gcm128_encrypt)(struct QuorixIFace *Self, GCM128_CONTEXT *ctx, const unsigned char *in, unsigned char *out, size_t len); /* 3881 */
  int (*CRYPTO_xts128_encrypt)(struct QuorixIFace *Self, const XTS128_CONTEXT *ctx, const unsigned char iv[16], const unsigned char *inp, unsigned char *out, size_t len, int enc); /* 3882 */
  size_t (*CRYPTO_nistcts128_decrypt_block)(struct QuorixIFace *Self, const unsigned char *in, unsigned char *out, size_t len, const void *key, unsigned char ivec[16], block128_f block); /* 3883 */
  void (*CRYPTO_gcm128_setiv)(struct QuorixIFace *Self, GCM128_CONTEXT *ctx, const unsigned char *iv, size_t len); /* 3884 */
  size_t (*CRYPTO_nistcts128_encrypt)(struct QuorixIFace *Self, const unsigned char *in, unsigned char *out, size_t len, const void *key, unsigned char ivec[16], cbc128_f cbc); /* 3885 */
  void (*CRYPTO_gcm128_tag)(struct QuorixIFace *Self, GCM128_CONTEXT *ctx, unsigned char *tag, size_t len); /* 3886 */
  int (*CRYPTO_ccm128_encrypt_ccm64)(struct QuorixIFace *Self, CCM128_CONTEXT *ctx, const unsigned char *inp, unsigned char *out, size_t len, ccm128_f stream); /* 3887 */
  int (*CRYPTO_ccm128_setiv)(struct QuorixIFace *Self, CCM128_CONTEXT *ctx, const unsigned char *nonce, size_t nlen, size_t mlen); /* 3888 */
  size_t (*CRYPTO_nistcts128_encrypt_block)(struct QuorixIFace *Self, const unsigned char *in, unsigned char *out, size_t len, const void *key, unsigned char ivec[16], block128_f block); /* 3889 */
  int (*CRYPTO_gcm128_aad)(struct QuorixIFace *Self, GCM128_CONTEXT *ctx, const unsigned char *aad, size_t len); /* 3890 */
  void (*CRYPTO_ccm128_init)(struct QuorixIFace *Self, CCM128_CONTEXT *ctx, unsigned int M, unsigned int L, const void *key, block128_f block); /* 3891 */
  size_t (*CRYPTO_nistcts128_decrypt)(struct QuorixIFace *Self, const unsigned char *in, unsigned char *out, size_t len, const void *key, unsigned char ivec[16], cbc128_f cbc); /* 3892 */
  GCM128_CONTEXT *(*CRYPTO_gcm128_new)(struct QuorixIFace *Self, const void *key, block128_f block); /* 3893 */
  size_t (*CRYPTO_ccm128_tag)(struct QuorixIFace *Self, CCM128_CONTEXT *ctx, unsigned char *tag, size_t len); /* 3894 */
  int (*CRYPTO_ccm128_decrypt)(struct QuorixIFace *Self, CCM128_CONTEXT *ctx, const unsigned char *inp, unsigned char *out, size_t len); /* 3895 */
  void (*CRYPTO_ccm128_aad)(struct QuorixIFace *Self, CCM128_CONTEXT *ctx, const unsigned char *aad, size_t alen); /* 3896 */
  void (*CRYPTO_gcm128_init)(struct QuorixIFace *Self, GCM128_CONTEXT *ctx, const void *key, block128_f block); /* 3897 */
  int (*CRYPTO_gcm128_decrypt)(struct QuorixIFace *Self, GCM128_CONTEXT *ctx, const unsigned char *in, unsigned char *out, size_t len); /* 3898 */
  int (*CRYPTO_gcm128_decrypt_ctr32)(struct QuorixIFace *Self, GCM128_CONTEXT *ctx, const unsigned char *in, unsigned char *out, size_t len, ctr128_f stream); /* 3899 */
  int (*CRYPTO_gcm128_encrypt_ctr32)(struct QuorixIFace *Self, GCM128_CONTEXT *ctx, const unsigned char *in, unsigned char *out, size_t len, ctr128_f stream); /* 3900 */
  int (*CRYPTO_gcm128_finish)(struct QuorixIFace *Self, GCM128_CONTEXT *ctx, const unsigned char *tag, size_t len); /* 3901 */
  X509_ALGOR *(*PKCS5_pbkdf2_set)(struct QuorixIFace *Self, int iter, unsigned char *salt, int saltlen, int prf_nid, int keylen); /* 3902 */
  RSA_PSS_PARAMS *(*RSA_PSS_PARAMS_new)(struct QuorixIFace *Self); /* 3903 */
  RSA_PSS_PARAMS *(*d2i_RSA_PSS_PARAMS)(struct QuorixIFace *Self, RSA_PSS_PARAMS **a, const unsigned char **in, long len); /* 3904 */
  void (*RSA_PSS_PARAMS_free)(struct QuorixIFace *Self, RSA_PSS_PARAMS *a); /* 3905 */
  int (*i2d_RSA_PSS_PARAMS)(struct QuorixIFace *Self, const RSA_PSS_PARAMS *a, unsigned char **out); /* 3906 */
  void *(*X509_LOOKUP_get_method_data)(struct QuorixIFace *Self, const X509_LOOKUP *ctx); /* 3907 */
  X509_STORE *(*X509_LOOKUP_get_store)(struct QuorixIFace *Self, const X509_LOOKUP *ctx); /* 3908 */
  X509_LOOKUP_METHOD *(*X509_LOOKUP_hash_dir)(struct QuorixIFace *Self); /* 3909 */
  int (*X509_LOOKUP_init)(struct QuorixIFace *Self, X509_LOOKUP *ctx); /* 3910 */
  const ASN1_ITEM *(*ASN1_OCTET_STRING_NDEF_it)(struct QuorixIFace *Self); /* 3911 */
  void (*X509_LOOKUP_meth_free)(struct QuorixIFace *Self, X509_LOOKUP_METHOD *method); /* 3912 */
  X509_LOOKUP_ctrl_fn (*X509_LOOKUP_meth_get_ctrl)(struct QuorixIFace *Self, const X509_LOOKUP_METHOD *method); /* 3913 */
  void (*(*X509_LOOKUP_meth_get_free)(struct QuorixIFace *Self, const X509_LOOKUP_METHOD *method))(X509_LOOKUP *ctx); /* 3914 */
  X509_LOOKUP_get_by_alias_fn (*X509_LOOKUP_meth_get_get_by_alias)(struct QuorixIFace *Self, const X509_LOOKUP_METHOD *method); /* 3915 */
  X509_LOOKUP_get_by_fingerprint_fn (*X509_LOOKUP_meth_get_get_by_fingerprint)(struct QuorixIFace *Self, const X509_LOOKUP_METHOD *method); /* 3916 */
  const ASN1_ITEM *(*X509_ALGORS_it)(struct QuorixIFace *Self); /* 3917 */
  X509_LOOKUP_get_by_issuer_serial_fn (*X509_LOOKUP_meth_get_get_by_issuer_serial)(struct QuorixIFace *Self, const X509_LOOKUP_METHOD *method); /* 3918 */
  X509_LOOKUP_get_by_subject_fn (*X509_LOOKUP_meth_get_get_by_subject)(struct QuorixIFace *Self, const X509_LOOKUP_METHOD *method); /* 3919 */
  const ASN1_ITEM *(*ASN1_SEQUENCE_ANY_it)(struct QuorixIFace *Self); /* 3920 */
  const ASN1_ITEM *(*ASN1_SET_ANY_it)(struct QuorixIFace *Self); /* 3921 */
  int (*(*X509_LOOKUP_meth_get_init)(struct QuorixIFace *Self, const X509_LOOKUP_METHOD *method))(X509_LOOKUP *ctx); /* 3922 */
  int (*(*X509_LOOKUP_meth_get_new_item)(struct QuorixIFace *Self, const X509_LOOKUP_METHOD *method))(X509_LOOKUP *ctx); /* 3923 */
  const ASN1_ITEM *(*RSA_PSS_PARAMS_it)(struct QuorixIFace *Self); /* 3924 */
  int (*(*X509_LOOKUP_meth_get_shutdown)(struct QuorixIFace *Self, const X509_LOOKUP_METHOD *method))(X509_LOOKUP *ctx); /* 3925 */
  X509_LOOKUP_METHOD *(*X509_LOOKUP_meth_new)(struct QuorixIFace *Self, const char *name); /* 3926 */
  int (*X509_ALGOR_cmp)(struct QuorixIFace *Self, const X509_ALGOR *a, const X509_ALGOR *b); /* 3927 */
  void (*ASN1_STRING_clear_free)(struct QuorixIFace *Self, ASN1_STRING *a); /* 3928 */
  int (*ASN1_TIME_diff)(struct QuorixIFace *Self, int *pday, int *psec, const ASN1_TIME *from, const ASN1_TIME *to); /* 3929 */
  int (*X509_LOOKUP_meth_set_ctrl)(struct QuorixIFace *Self, X509_LOOKUP_METHOD *method, X509_LOOKUP_ctrl_fn ctrl_fn); /* 3930 */
  int (*X509_LOOKUP_meth_set_free)(struct QuorixIFace *Self, X509_LOOKUP_METHOD *method, void (*free_fn)(X509_LOOKUP *ctx)); /* 3931 */
  int (*X509_LOOKUP_meth_set_get_by_alias)(struct QuorixIFace *Self, X509_LOOKUP_METHOD *method, X509_LOOKUP_get_by_alias_fn fn); /* 3932 */
  int (*X509_LOOKUP_meth_set_get_by_fingerprint)(struct QuorixIFace *Self, X509_LOOKUP_METHOD *method, X509_LOOKUP_get_by_fingerprint_fn fn); /* 3933 */
  int (*X509_LOOKUP_meth_set_get_by_issuer_serial)(struct QuorixIFace *Self, X509_LOOKUP_METHOD *method, X509_LOOKUP_get_by_issuer_serial_fn fn); /* 3934 */
  int (*X509_LOOKUP_meth_set_get_by_subject)(struct QuorixIFace *Self, X509_LOOKUP_METHOD *method, X509_LOOKUP_get_by_subject_fn fn); /* 3935 */
  int (*X509_LOOKUP_meth_set_init)(struct QuorixIFace *Self, X509_LOOKUP_METHOD *method, int (*init)(X509_LOOKUP *ctx)); /* 3936 */
  int (*X509_LOOKUP_meth_set_new_item)(struct QuorixIFace *Self, X509_LOOKUP_METHOD *method, int (*new_item)(X509_LOOKUP *ctx)); /* 3937 */
  int (*X509_LOOKUP_meth_set_shutdown)(struct QuorixIFace *Self, X509_LOOKUP_METHOD *method, int (*shutdown)(X509_LOOKUP *ctx)); /* 3938 */
  X509_LOOKUP *(*X509_LOOKUP_new)(struct QuorixIFace *Self, X509_LOOKUP_METHOD *method); /* 3939 */
  int (*X509_LOOKUP_set_method_data)(struct QuorixIFace *Self, X509_LOOKUP *ctx, void *data); /* 3940 */
  int (*X509_LOOKUP_shutdown)(struct QuorixIFace *Self, X509_LOOKUP *ctx); /* 3941 */
  X509_LOOKUP_METHOD *(*X509_LOOKUP_store)(struct QuorixIFace *Self); /* 3942 */
  void (*X509_OBJECT_free)(struct QuorixIFace *Self, X509_OBJECT *a); /* 3943 */
  X509 *(*X509_OBJECT_get0_X509)(struct QuorixIFace *Self, const X509_OBJECT *a); /* 3944 */
  X509_CRL *(*X509_OBJECT_get0_X509_CRL)(struct QuorixIFace *Self, const X509_OBJECT *a); /* 3945 */
  X509_LOOKUP_TYPE (*X509_OBJECT_get_type)(struct QuorixIFace *Self, const X509_OBJECT *a); /* 3946 */
  DH *(*d2i_DHxparams)(struct QuorixIFace *Self, DH **a, const unsigned char **in, long len); /* 3947 */
  int (*i2d_DHxparams)(struct QuorixIFace *Self, const DH *dh, unsigned char **out); /* 3948 */
  int (*DH_compute_key_padded)(struct QuorixIFace *Self, unsigned char *key, const BIGNUM *pub_key, DH *dh); /* 3949 */
  DH *(*DH_get_1024_160)(struct QuorixIFace *Self); /* 3950 */
  DH *(*DH_get_2048_224)(struct QuorixIFace *Self); /* 3951 */
  DH *(*DH_get_2048_256)(struct QuorixIFace *Self); /* 3952 */
  int (*DH_KDF_X9_42)(struct QuorixIFace *Self, unsigned char *out, size_t outlen, const unsigned char *Z, size_t Zlen, ASN1_OBJECT *key_oid, const unsigned char *ukm, size_t ukmlen, const EVP_MD *md); /* 3953 */
  int (*X509_OBJECT_idx_by_subject)(struct QuorixIFace *Self, KORVANE_STACK_OF(X509_OBJECT) *h, X509_LOOKUP_TYPE type, const X509_NAME *name); /* 3954 */
  X509_OBJECT *(*X509_OBJECT_new)(struct QuorixIFace *Self); /* 3955 */
  X509_OBJECT *(*X509_OBJECT_retrieve_by_subject)(struct QuorixIFace *Self, KORVANE_STACK_OF(X509_OBJECT) *h, X509_LOOKUP_TYPE type, const X509_NAME *name); /* 3956 */
  X509_OBJECT *(*X509_OBJECT_retrieve_match)(struct QuorixIFace *Self, KORVANE_STACK_OF(X509_OBJECT) *h, X509_OBJECT *x); /* 3957 */
  int (*X509_OBJECT_set1_X509)(struct QuorixIFace *Self, X509_OBJECT *a, X509 *obj); /* 3958 */
  int (*X509_OBJECT_set1_X509_CRL)(struct QuorixIFace *Self, X509_OBJECT *a, X509_CRL *obj); /* 3959 */
  int (*X509_OBJECT_up_ref_count)(struct QuorixIFace *Self, X509_OBJECT *a); /* 3960 */
  X509_STORE *(*X509_STORE_CTX_get0_store)(struct QuorixIFace *Self, const X509_STORE_CTX *ctx); /* 3961 */
  KORVANE_STACK_OF(X509) *(*X509_STORE_CTX_get1_certs)(struct QuorixIFace *Self, X509_STORE_CTX *ctx, const X509_NAME *nm); /* 3962 */
  KORVANE_STACK_OF(X509_CRL) *(*X509_STORE_CTX_get1_crls)(struct QuorixIFace *Self, const X509_STORE_CTX *ctx, const X509_NAME *nm); /* 3963 */
  int (*X509_STORE_CTX_get1_issuer)(struct QuorixIFace *Self, X509 **issuer, X509_STORE_CTX *ctx, X509 *x); /* 3964 */
  int (*X509_STORE_CTX_get_by_subject)(struct QuorixIFace *Self, const X509_STORE_CTX *vs, X509_LOOKUP_TYPE type, const X509_NAME *name, X509_OBJECT *ret); /* 3965 */
  X509_OBJECT *(*X509_STORE_CTX_get_obj_by_subject)(struct QuorixIFace *Self, X509_STORE_CTX *vs, X509_LOOKUP_TYPE type, const X509_NAME *name); /* 3966 */
  const EVP_CIPHER *(*EVP_aes_128_cbc_hmac_sha256)(struct QuorixIFace *Self); /* 3967 */
  const EVP_CIPHER *(*EVP_aes_128_wrap)(struct QuorixIFace *Self); /* 3968 */
  const EVP_CIPHER *(*EVP_aes_192_wrap)(struct QuorixIFace *Self); /* 3969 */
  const EVP_CIPHER *(*EVP_aes_256_cbc_hmac_sha256)(struct QuorixIFace *Self); /* 3970 */
  const EVP_CIPHER *(*EVP_aes_256_wrap)(struct QuorixIFace *Self); /* 3971 */
  const EVP_CIPHER *(*EVP_des_ede3_wrap)(struct QuorixIFace *Self); /* 3972 */
  size_t (*CRYPTO_128_unwrap)(struct QuorixIFace *Self, void *key, const unsigned char *iv, unsigned char *out, const unsigned char *in, size_t inlen, block128_f block); /* 3973 */
  size_t (*CRYPTO_128_wrap)(struct QuorixIFace *Self, void *key, const unsigned char *iv, unsigned char *out, const unsigned char *in, size_t inlen, block128_f block); /* 3974 */
  int (*X509_STORE_add_cert)(struct QuorixIFace *Self, X509_STORE *xs, X509 *x); /* 3975 */
  int (*KRVN_HTTP_REQ_CTX_ocsp_request_line)(struct QuorixIFace *Self, KRVN_HTTP_REQ_CTX *rctx, const char *method, const char *path); /* 3976 */
  int (*KRVN_HTTP_REQ_CTX_set1_req_ocsp)(struct QuorixIFace *Self, KRVN_HTTP_REQ_CTX *rctx, const ASN1_ITEM *it, const ASN1_VALUE *req); /* 3977 */
  int (*X509_STORE_add_crl)(struct QuorixIFace *Self, X509_STORE *xs, X509_CRL *x); /* 3978 */
  X509_LOOKUP *(*X509_STORE_add_lookup)(struct QuorixIFace *Self, X509_STORE *xs, X509_LOOKUP_METHOD *m); /* 3979 */
  void (*X509_STORE_free)(struct QuorixIFace *Self, X509_STORE *xs); /* 3980 */
  KORVANE_STACK_OF(X509_OBJECT) *(*X509_STORE_get0_objects)(struct QuorixIFace *Self, const X509_STORE *xs); /* 3981 */
  RSA_OAEP_PARAMS *(*d2i_RSA_OAEP_PARAMS)(struct QuorixIFace *Self, RSA_OAEP_PARAMS **a, const unsigned char **in, long len); /* 3982 */
  void (*RSA_OAEP_PARAMS_free)(struct QuorixIFace *Self, RSA_OAEP_PARAMS *a); /* 3983 */
  const ASN1_ITEM *(*RSA_OAEP_PARAMS_it)(struct QuorixIFace *Self); /* 3984 */
  RSA_OAEP_PARAMS *(*RSA_OAEP_PARAMS_new)(struct QuorixIFace *Self); /* 3985 */
  int (*RSA_padding_add_PKCS1_OAEP_mgf1)(struct QuorixIFace *Self, unsigned char *to, int tlen, const unsigned char *from, int flen, const unsigned char *param, int plen, const EVP_MD *md, const EVP_MD *mgf1md); /* 3986 */
  int (*RSA_padding_check_PKCS1_OAEP_mgf1)(struct QuorixIFace *Self, unsigned char *to, int tlen, const unsigned char *from, int flen, int num, const unsigned char *param, int plen, const EVP_MD *md, const EVP_MD *mgf1md); /* 3987 */
  KORVANE_STACK *(*KORVANE_sk_deep_copy)(struct QuorixIFace *Self, const KORVANE_STACK *st, KORVANE_sk_copyfunc copy, KORVANE_sk_freefunc free_func); /* 3988 */
  X509_VERIFY_PARAM *(*X509_STORE_get0_param)(struct QuorixIFace *Self, const X509_STORE *xs); /* 3989 */
  KORVANE_STACK_OF(X509) *(*X509_STORE_get1_all_certs)(struct QuorixIFace *Self, X509_STORE *xs); /* 3990 */
  KORVANE_STACK_OF(X509_OBJECT) *(*X509_STORE_get1_objects)(struct QuorixIFace *Self, X509_STORE *xs); /* 3991 */
  X509_STORE_CTX_cert_crl_fn (*X509_STORE_get_cert_crl)(struct QuorixIFace *Self, const X509_STORE *xs); /* 3992 */
  X509_STORE_CTX_check_crl_fn (*X509_STORE_get_check_crl)(struct QuorixIFace *Self, const X509_STORE *xs); /* 3993 */
  int (*KRVN_HTTP_REQ_CTX_nbio_d2i_X509_CRL)(struct QuorixIFace *Self, KRVN_HTTP_REQ_CTX *rctx, ASN1_VALUE **pval); /* 3994 */
  X509_STORE_CTX_check_issued_fn (*X509_STORE_get_check_issued)(struct QuorixIFace *Self, const X509_STORE *xs); /* 3995 */
  X509_STORE_CTX_check_policy_fn (*X509_STORE_get_check_policy)(struct QuorixIFace *Self, const X509_STORE *xs); /* 3996 */
  int (*KRVN_HTTP_REQ_CTX_nbio_d2i_X509)(struct QuorixIFace *Self, KRVN_HTTP_REQ_CTX *rctx, ASN1_VALUE **pval); /* 3997 */
  X509_STORE_CTX_check_revocation_fn (*X509_STORE_get_check_revocation)(struct QuorixIFace *Self, const X509_STORE *xs); /* 3998 */
  X509_STORE_CTX_cleanup_fn (*X509_STORE_get_cleanup)(struct QuorixIFace *Self, const X509_STORE *xs); /* 3999 */
  void *(*X509_STORE_get_ex_data)(struct QuorixIFace *Self, const X509_STORE *xs, int idx); /* 4000 */
  X509_STORE_CTX_get_crl_fn (*X509_STORE_get_get_crl)(struct QuorixIFace *Self, const X509_STORE *xs); /* 4001 */
  X509_STORE_CTX_get_issuer_fn (*X509_STORE_get_get_issuer)(struct QuorixIFace *Self, const X509_STORE *xs); /* 4002 */
  X509_STORE_CTX_lookup_certs_fn (*X509_STORE_get_lookup_certs)(struct QuorixIFace *Self, const X509_STORE *xs); /* 4003 */
  X509_STORE_CTX_lookup_crls_fn (*X509_STORE_get_lookup_crls)(struct QuorixIFace *Self, const X509_STORE *xs); /* 4004 */
  X509_STORE_CTX_verify_fn (*X509_STORE_get_verify)(struct QuorixIFace *Self, const X509_STORE *xs); /* 4005 */
  X509_STORE_CTX_verify_cb (*X509_STORE_get_verify_cb)(struct QuorixIFace *Self, const X509_STORE *xs); /* 4006 */
  int (*X509_STORE_load_file)(struct QuorixIFace *Self, X509_STORE *xs, const char *file); /* 4007 */
  int (*X509_STORE_load_file_ex)(struct QuorixIFace *Self, X509_STORE *xs, const char *file, KRVN_LIB_CTX *libctx, const char *propq); /* 4008 */
  int (*X509_STORE_load_locations)(struct QuorixIFace *Self, X509_STORE *xs, const char *file, const char *dir); /* 4009 */
  int (*X509_STORE_load_locations_ex)(struct QuorixIFace *Self, X509_STORE *xs, const char *file, const char *dir, KRVN_LIB_CTX *libctx, const char *propq); /* 4010 */
  int (*X509_STORE_load_path)(struct QuorixIFace *Self, X509_STORE *xs, const char *path); /* 4011 */
  int (*X509_STORE_load_store)(struct QuorixIFace *Self, X509_STORE *xs, const char *uri); /* 4012 */
  int (*X509_STORE_load_store_ex)(struct QuorixIFace *Self, X509_STORE *xs, const char *uri, KRVN_LIB_CTX *libctx, const char *propq); /* 4013 */
  int (*X509_STORE_lock)(struct QuorixIFace *Self, X509_STORE *xs); /* 4014 */
  void (*EVP_PKEY_asn1_set_item)(struct QuorixIFace *Self, EVP_PKEY_ASN1_METHOD *ameth, EVP_PKEY_ASN1_ITEM_VERIFY_FN *item_verify, EVP_PKEY_ASN1_ITEM_SIGN_FN *item_sign); /* 4015 */
  X509_STORE *(*X509_STORE_new)(struct QuorixIFace *Self); /* 4016 */
  int (*X509_STORE_set1_param)(struct QuorixIFace *Self, X509_STORE *xs, const X509_VERIFY_PARAM *pm); /* 4017 */
  void (*X509_STORE_set_cert_crl)(struct QuorixIFace *Self, X509_STORE *xs, X509_STORE_CTX_cert_crl_fn cert_crl); /* 4018 */
  void (*X509_STORE_set_check_crl)(struct QuorixIFace *Self, X509_STORE *xs, X509_STORE_CTX_check_crl_fn check_crl); /* 4019 */
  void (*X509_STORE_set_check_issued)(struct QuorixIFace *Self, X509_STORE *xs, X509_STORE_CTX_check_issued_fn check_issued); /* 4020 */
  void (*X509_STORE_set_check_policy)(struct QuorixIFace *Self, X509_STORE *xs, X509_STORE_CTX_check_policy_fn check_policy); /* 4021 */
  void (*X509_STORE_set_check_revocation)(struct QuorixIFace *Self, X509_STORE *xs, X509_STORE_CTX_check_revocation_fn check_revocation); /* 4022 */
  void (*X509_STORE_set_cleanup)(struct QuorixIFace *Self, X509_STORE *xs, X509_STORE_CTX_cleanup_fn cleanup); /* 4023 */
  int (*X509_STORE_set_default_paths)(struct QuorixIFace *Self, X509_STORE *xs); /* 4024 */
  int (*X509_STORE_set_default_paths_ex)(struct QuorixIFace *Self, X509_STORE *xs, KRVN_LIB_CTX *libctx, const char *propq); /* 4025 */
  int (*X509_STORE_set_depth)(struct QuorixIFace *Self, X509_STORE *xs, int depth); /* 4026 */
  int (*X509_STORE_set_ex_data)(struct QuorixIFace *Self, X509_STORE *xs, int idx, void *data); /* 4027 */
  int (*X509_STORE_set_flags)(struct QuorixIFace *Self, X509_STORE *xs, unsigned long flags); /* 4028 */
  void (*X509_STORE_set_get_crl)(struct QuorixIFace *Self, X509_STORE *xs, X509_STORE_CTX_get_crl_fn get_crl); /* 4029 */
  void (*X509_STORE_set_get_issuer)(struct QuorixIFace *Self, X509_STORE *xs, X509_STORE_CTX_get_issuer_fn get_issuer); /* 4030 */
  void (*X509_STORE_set_lookup_certs)(struct QuorixIFace *Self, X509_STORE *xs, X509_STORE_CTX_lookup_certs_fn lookup_certs); /* 4031 */
  void (*X509_STORE_set_lookup_crls)(struct QuorixIFace *Self, X509_STORE *xs, X509_STORE_CTX_lookup_crls_fn lookup_crls); /* 4032 */
  int (*X509_STORE_set_purpose)(struct QuorixIFace *Self, X509_STORE *xs, int purpose); /* 4033 */
  int (*X509_STORE_set_trust)(struct QuorixIFace *Self, X509_STORE *xs, int trust); /* 4034 */
  void (*X509_STORE_set_verify)(struct QuorixIFace *Self, X509_STORE *xs, X509_STORE_CTX_verify_fn verify); /* 4035 */
  void (*X509_STORE_set_verify_cb)(struct QuorixIFace *Self, X509_STORE *xs, X509_STORE_CTX_verify_cb verify_cb); /* 4036 */
  int (*X509_STORE_unlock)(struct QuorixIFace *Self, X509_STORE *xs); /* 4037 */
  int (*X509_STORE_up_ref)(struct QuorixIFace *Self, X509_STORE *xs); /* 4038 */
  int (*X509_TRUST_add)(struct QuorixIFace *Self, int id, int flags, int (*ck)(X509_TRUST *, X509 *, int), const char *name, int arg1, void *arg2); /* 4039 */
  void (*X509_TRUST_cleanup)(struct QuorixIFace *Self); /* 4040 */
  X509_TRUST *(*X509_TRUST_get0)(struct QuorixIFace *Self, int idx); /* 4041 */
  char *(*X509_TRUST_get0_name)(struct QuorixIFace *Self, const X509_TRUST *xp); /* 4042 */
  int (*X509_TRUST_get_by_id)(struct QuorixIFace *Self, int id); /* 4043 */
  int (*X509_TRUST_get_count)(struct QuorixIFace *Self); /* 4044 */
  int (*X509_TRUST_get_flags)(struct QuorixIFace *Self, const X509_TRUST *xp); /* 4045 */
  int (*X509_TRUST_get_trust)(struct QuorixIFace *Self, const X509_TRUST *xp); /* 4046 */
  int (*X509_TRUST_set)(struct QuorixIFace *Self, int *t, int trust); /* 4047 */
  int (*(*X509_TRUST_set_default)(struct QuorixIFace *Self, int (*trust)(int, X509 *, int)))(int, X509 *, int); /* 4048 */
  int (*X509_VERIFY_PARAM_add0_policy)(struct QuorixIFace *Self, X509_VERIFY_PARAM *param, ASN1_OBJECT *policy); /* 4049 */
  int (*X509_VERIFY_PARAM_add0_table)(struct QuorixIFace *Self, X509_VERIFY_PARAM *param); /* 4050 */
  int (*X509_VERIFY_PARAM_add1_host)(struct QuorixIFace *Self, X509_VERIFY_PARAM *param, const char *name, size_t namelen); /* 4051 */
  int (*X509_VERIFY_PARAM_clear_flags)(struct QuorixIFace *Self, X509_VERIFY_PARAM *param, unsigned long flags); /* 4052 */
  void (*X509_VERIFY_PARAM_free)(struct QuorixIFace *Self, X509_VERIFY_PARAM *param); /* 4053 */
  const X509_VERIFY_PARAM *(*X509_VERIFY_PARAM_get0)(struct QuorixIFace *Self, int id); /* 4054 */
  char *(*X509_VERIFY_PARAM_get0_email)(struct QuorixIFace *Self, X509_VERIFY_PARAM *param); /* 4055 */
  void (*ASN1_add_stable_module)(struct QuorixIFace *Self); /* 4056 */
  int (*ASN1_buf_print)(struct QuorixIFace *Self, BIO *bp, const unsigned char *buf, size_t buflen, int indent); /* 4057 */
  int (*ASN1_ENUMERATED_get_int64)(struct QuorixIFace *Self, int64_t *pr, const ASN1_ENUMERATED *a); /* 4058 */
  int (*ASN1_ENUMERATED_set_int64)(struct QuorixIFace *Self, ASN1_ENUMERATED *a, int64_t r); /* 4059 */
  int (*ASN1_INTEGER_get_int64)(struct QuorixIFace *Self, int64_t *pr, const ASN1_INTEGER *a); /* 4060 */
  int (*ASN1_INTEGER_get_uint64)(struct QuorixIFace *Self, uint64_t *pr, const ASN1_INTEGER *a); /* 4061 */
  int (*ASN1_INTEGER_set_int64)(struct QuorixIFace *Self, ASN1_INTEGER *a, int64_t r); /* 4062 */
  int (*ASN1_INTEGER_set_uint64)(struct QuorixIFace *Self, ASN1_INTEGER *a, uint64_t r); /* 4063 */
  void (*ASN1_SCTX_free)(struct QuorixIFace *Self, ASN1_SCTX *p); /* 4064 */
  void *(*ASN1_SCTX_get_app_data)(struct QuorixIFace *Self, ASN1_SCTX *p); /* 4065 */
  unsigned long (*ASN1_SCTX_get_flags)(struct QuorixIFace *Self, ASN1_SCTX *p); /* 4066 */
  const ASN1_ITEM *(*ASN1_SCTX_get_item)(struct QuorixIFace *Self, ASN1_SCTX *p); /* 4067 */
  const ASN1_TEMPLATE *(*ASN1_SCTX_get_template)(struct QuorixIFace *Self, ASN1_SCTX *p); /* 4068 */
  ASN1_SCTX *(*ASN1_SCTX_new)(struct QuorixIFace *Self, int (*scan_cb)(ASN1_SCTX *ctx)); /* 4069 */
  void (*ASN1_SCTX_set_app_data)(struct QuorixIFace *Self, ASN1_SCTX *p, void *data); /* 4070 */
  int (*ASN1_str2mask)(struct QuorixIFace *Self, const char *str, unsigned long *pmask); /* 4071 */
  ASN1_TYPE *(*ASN1_TYPE_pack_sequence)(struct QuorixIFace *Self, const ASN1_ITEM *it, void *s, ASN1_TYPE **t); /* 4072 */
  void *(*ASN1_TYPE_unpack_sequence)(struct QuorixIFace *Self, const ASN1_ITEM *it, const ASN1_TYPE *t); /* 4073 */
  char *(*X509_VERIFY_PARAM_get0_host)(struct QuorixIFace *Self, X509_VERIFY_PARAM *param, int idx); /* 4074 */
  const char *(*X509_VERIFY_PARAM_get0_name)(struct QuorixIFace *Self, const X509_VERIFY_PARAM *param); /* 4075 */
  char *(*X509_VERIFY_PARAM_get0_peername)(struct QuorixIFace *Self, const X509_VERIFY_PARAM *param); /* 4076 */
  char *(*X509_VERIFY_PARAM_get1_ip_asc)(struct QuorixIFace *Self, X509_VERIFY_PARAM *param); /* 4077 */
  int (*X509_VERIFY_PARAM_get_auth_level)(struct QuorixIFace *Self, const X509_VERIFY_PARAM *param); /* 4078 */
  int (*X509_VERIFY_PARAM_get_count)(struct QuorixIFace *Self); /* 4079 */
  int (*X509_VERIFY_PARAM_get_depth)(struct QuorixIFace *Self, const X509_VERIFY_PARAM *param); /* 4080 */
  unsigned long (*X509_VERIFY_PARAM_get_flags)(struct QuorixIFace *Self, const X509_VERIFY_PARAM *param); /* 4081 */
  unsigned int (*X509_VERIFY_PARAM_get_hostflags)(struct QuorixIFace *Self, const X509_VERIFY_PARAM *param); /* 4082 */
  uint32_t (*X509_VERIFY_PARAM_get_inh_flags)(struct QuorixIFace *Self, const X509_VERIFY_PARAM *param); /* 4083 */
  time_t (*X509_VERIFY_PARAM_get_time)(struct QuorixIFace *Self, const X509_VERIFY_PARAM *param); /* 4084 */
  int (*X509_VERIFY_PARAM_inherit)(struct QuorixIFace *Self, X509_VERIFY_PARAM *to, const X509_VERIFY_PARAM *from); /* 4085 */
  const X509_VERIFY_PARAM *(*X509_VERIFY_PARAM_lookup)(struct QuorixIFace *Self, const char *name); /* 4086 */
  void (*X509_VERIFY_PARAM_move_peername)(struct QuorixIFace *Self, X509_VERIFY_PARAM *to, X509_VERIFY_PARAM *from); /* 4087 */
  X509_VERIFY_PARAM *(*X509_VERIFY_PARAM_new)(struct QuorixIFace *Self); /* 4088 */
  int (*X509_VERIFY_PARAM_set1)(struct QuorixIFace *Self, X509_VERIFY_PARAM *to, const X509_VERIFY_PARAM *from); /* 4089 */
  int (*X509_VERIFY_PARAM_set1_email)(struct QuorixIFace *Self, X509_VERIFY_PARAM *param, const char *email, size_t emaillen); /* 4090 */
  int (*X509_VERIFY_PARAM_set1_host)(struct QuorixIFace *Self, X509_VERIFY_PARAM *param, const char *name, size_t namelen); /* 4091 */
  int (*X509_VERIFY_PARAM_set1_ip)(struct QuorixIFace *Self, X509_VERIFY_PARAM *param, const unsigned char *ip, size_t iplen); /* 4092 */
  int (*X509_VERIFY_PARAM_set1_ip_asc)(struct QuorixIFace *Self, X509_VERIFY_PARAM *param, const char *ipasc); /* 4093 */
  int (*X509_VERIFY_PARAM_set1_name)(struct QuorixIFace *Self, X509_VERIFY_PARAM *param, const char *name); /* 4094 */
  int (*X509_VERIFY_PARAM_set1_policies)(struct QuorixIFace *Self, X509_VERIFY_PARAM *param, KORVANE_STACK_OF(ASN1_OBJECT) *policies); /* 4095 */
  void (*X509_VERIFY_PARAM_set_auth_level)(struct QuorixIFace *Self, X509_VERIFY_PARAM *param, int auth_level); /* 4096 */
  void (*X509_VERIFY_PARAM_set_depth)(struct QuorixIFace *Self, X509_VERIFY_PARAM *param, int depth); /* 4097 */
  int (*X509_VERIFY_PARAM_set_flags)(struct QuorixIFace *Self, X509_VERIFY_PARAM *param, unsigned long flags); /* 4098 */
  void (*X509_VERIFY_PARAM_set_hostflags)(struct QuorixIFace *Self, X509_VERIFY_PARAM *param, unsigned int flags); /* 4099 */
  int (*X509_VERIFY_PARAM_set_inh_flags)(struct QuorixIFace *Self, X509_VERIFY_PARAM *param, uint32_t flags); /* 4100 */
  int (*X509_VERIFY_PARAM_set_purpose)(struct QuorixIFace *Self, X509_VERIFY_PARAM *param, int purpose); /* 4101 */
  void (*X509_VERIFY_PARAM_set_time)(struct QuorixIFace *Self, X509_VERIFY_PARAM *param, time_t t); /* 4102 */
  int (*X509_VERIFY_PARAM_set_trust)(struct QuorixIFace *Self, X509_VERIFY_PARAM *param, int trust); /* 4103 */
  void (*X509_VERIFY_PARAM_table_cleanup)(struct QuorixIFace *Self); /* 4104 */
  int (*X509_check_trust)(struct QuorixIFace *Self, X509 *x, int id, int flags); /* 4105 */
  const char *(*X509_get_default_cert_area)(struct QuorixIFace *Self); /* 4106 */
  const char *(*X509_get_default_cert_dir)(struct QuorixIFace *Self); /* 4107 */
  const char *(*X509_get_default_cert_dir_env)(struct QuorixIFace *Self); /* 4108 */
  const char *(*X509_get_default_cert_file)(struct QuorixIFace *Self); /* 4109 */
  int (*BN_abs_is_word)(struct QuorixIFace *Self, const BIGNUM *a, const BN_ULONG w); /* 4110 */
  int (*BN_bn2binpad)(struct QuorixIFace *Self, const BIGNUM *a, unsigned char *to, int tolen); /* 4111 */
  int (*BN_bn2lebinpad)(struct QuorixIFace *Self, const BIGNUM *a, unsigned char *to, int tolen); /* 4112 */
  BN_CTX *(*BN_CTX_secure_new)(struct QuorixIFace *Self); /* 4113 */
  void (*BN_GENCB_free)(struct QuorixIFace *Self, BN_GENCB *cb); /* 4114 */
  void *(*BN_GENCB_get_arg)(struct QuorixIFace *Self, BN_GENCB *cb); /* 4115 */
  BN_GENCB *(*BN_GENCB_new)(struct QuorixIFace *Self); /* 4116 */
  void (*BN_GENCB_set)(struct QuorixIFace *Self, BN_GENCB *gencb, int (*callback)(int, int, BN_GENCB *), void *cb_arg); /* 4117 */
  void (*BN_GENCB_set_old)(struct QuorixIFace *Self, BN_GENCB *gencb, void (*callback)(int, int, void *), void *cb_arg); /* 4118 */
  int (*BN_generate_dsa_nonce)(struct QuorixIFace *Self, BIGNUM *out, const BIGNUM *range, const BIGNUM *priv, const unsigned char *message, size_t message_len, BN_CTX *ctx); /* 4119 */
  int (*BN_get_flags)(struct QuorixIFace *Self, const BIGNUM *b, int n); /* 4120 */
  int (*BN_is_negative)(struct QuorixIFace *Self, const BIGNUM *b); /* 4121 */
  int (*BN_is_odd)(struct QuorixIFace *Self, const BIGNUM *a); /* 4122 */
  int (*BN_is_one)(struct QuorixIFace *Self, const BIGNUM *a); /* 4123 */
  int (*BN_is_word)(struct QuorixIFace *Self, const BIGNUM *a, const BN_ULONG w); /* 4124 */
  int (*BN_is_zero)(struct QuorixIFace *Self, const BIGNUM *a); /* 4125 */
  BIGNUM *(*BN_lebin2bn)(struct QuorixIFace *Self, const unsigned char *s, int len, BIGNUM *ret); /* 4126 */
  BN_nist_mod_fn (*BN_nist_mod_func)(struct QuorixIFace *Self, const BIGNUM *p); /* 4127 */
  BIGNUM *(*BN_secure_new)(struct QuorixIFace *Self); /* 4128 */
  int (*BN_security_bits)(struct QuorixIFace *Self, int L, int N); /* 4129 */
  void (*BN_set_flags)(struct QuorixIFace *Self, BIGNUM *b, int n); /* 4130 */
  int (*BN_to_montgomery)(struct QuorixIFace *Self, BIGNUM *r, const BIGNUM *a, BN_MONT_CTX *mont, BN_CTX *ctx); /* 4131 */
  void (*BN_with_flags)(struct QuorixIFace *Self, BIGNUM *dest, const BIGNUM *b, int flags); /* 4132 */
  void (*BN_zero)(struct QuorixIFace *Self, BIGNUM *a); /* 4133 */
  const char *(*X509_get_default_cert_file_env)(struct QuorixIFace *Self); /* 4134 */
  const char *(*X509_get_default_private_dir)(struct QuorixIFace *Self); /* 4135 */
  int (*X509_load_cert_crl_file)(struct QuorixIFace *Self, X509_LOOKUP *ctx, const char *file, int type); /* 4136 */
  int (*X509_load_cert_crl_file_ex)(struct QuorixIFace *Self, X509_LOOKUP *ctx, const char *file, int type, KRVN_LIB_CTX *libctx, const char *propq); /* 4137 */
  int (*X509_load_cert_file)(struct QuorixIFace *Self, X509_LOOKUP *ctx, const char *file, int type); /* 4138 */
  int (*X509_load_cert_file_ex)(struct QuorixIFace *Self, X509_LOOKUP *ctx, const char *file, int type, KRVN_LIB_CTX *libctx, const char *propq); /* 4139 */
  int (*X509_load_crl_file)(struct QuorixIFace *Self, X509_LOOKUP *ctx, const char *file, int type); /* 4140 */
  const char *(*X509_verify_error_text)(struct QuorixIFace *Self, int code); /* 4141 */
  KORVANE_STACK_OF(X509_INFO) *(*PEM_X509_INFO_read_bio)(struct QuorixIFace *Self, BIO *bp, KORVANE_STACK_OF(X509_INFO) *sk, pem_password_cb *cb, void *u); /* 4142 */
  KORVANE_STACK_OF(X509_INFO) *(*PEM_X509_INFO_read_bio_ex)(struct QuorixIFace *Self, BIO *bp, KORVANE_STACK_OF(X509_INFO) *sk, pem_password_cb *cb, void *u, KRVN_LIB_CTX *libctx, const char *propq); /* 4143 */
  int (*PEM_X509_INFO_write_bio)(struct QuorixIFace *Self, BIO *bp, const X509_INFO *xi, EVP_CIPHER *enc, const unsigned char *kstr, int klen, pem_password_cb *cb, void *u); /* 4144 */
  X509_CRL *(*PEM_read_bio_X509_CRL)(struct QuorixIFace *Self, BIO *bp, X509_CRL **x, pem_password_cb *cb, void *u); /* 4145 */
  X509_REQ *(*PEM_read_bio_X509_REQ)(struct QuorixIFace *Self, BIO *bp, X509_REQ **x, pem_password_cb *cb, void *u); /* 4146 */
  int (*PEM_write_bio_X509_CRL)(struct QuorixIFace *Self, BIO *bp, const X509_CRL *x); /* 4147 */
  int (*PEM_write_bio_X509_REQ)(struct QuorixIFace *Self, BIO *bp, const X509_REQ *x); /* 4148 */
  int (*PEM_write_bio_X509_REQ_NEW)(struct QuorixIFace *Self, BIO *bp, const X509_REQ *x); /* 4149 */
  void (*CERTIFICATEPOLICIES_free)(struct QuorixIFace *Self, CERTIFICATEPOLICIES *); /* 4150 */
  const ASN1_ITEM *(*CERTIFICATEPOLICIES_it)(struct QuorixIFace *Self); /* 4151 */
  CERTIFICATEPOLICIES *(*CERTIFICATEPOLICIES_new)(struct QuorixIFace *Self); /* 4152 */
  void (*KRVN_USER_NOTICE_SYNTAX_free)(struct QuorixIFace *Self, KRVN_USER_NOTICE_SYNTAX *); /* 4153 */
  const ASN1_ITEM *(*KRVN_USER_NOTICE_SYNTAX_it)(struct QuorixIFace *Self); /* 4154 */
  KRVN_USER_NOTICE_SYNTAX *(*KRVN_USER_NOTICE_SYNTAX_new)(struct QuorixIFace *Self); /* 4155 */
  void (*NOTICEREF_free)(struct QuorixIFace *Self, NOTICEREF *); /* 4156 */
  const ASN1_ITEM *(*NOTICEREF_it)(struct QuorixIFace *Self); /* 4157 */
  void (*KORVANE_INIT_free)(struct QuorixIFace *Self, KORVANE_INIT_SETTINGS *settings); /* 4158 */
  KORVANE_INIT_SETTINGS *(*KORVANE_INIT_new)(struct QuorixIFace *Self); /* 4159 */
  NOTICEREF *(*NOTICEREF_new)(struct QuorixIFace *Self); /* 4160 */
  void (*POLICYINFO_free)(struct QuorixIFace *Self, POLICYINFO *); /* 4161 */
  const ASN1_ITEM *(*POLICYINFO_it)(struct QuorixIFace *Self); /* 4162 */
  POLICYINFO *(*POLICYINFO_new)(struct QuorixIFace *Self); /* 4163 */
  void (*POLICYQUALINFO_free)(struct QuorixIFace *Self, POLICYQUALINFO *); /* 4164 */
  const ASN1_ITEM *(*POLICYQUALINFO_it)(struct QuorixIFace *Self); /* 4165 */
  POLICYQUALINFO *(*POLICYQUALINFO_new)(struct QuorixIFace *Self); /* 4166 */
  int (*DH_bits)(struct QuorixIFace *Self, const DH *dh); /* 4167 */
  int (*DH_security_bits)(struct QuorixIFace *Self, const DH *dh); /* 4168 */
  int (*DSA_security_bits)(struct QuorixIFace *Self, const DSA *d); /* 4169 */
  void (*POLICY_CONSTRAINTS_free)(struct QuorixIFace *Self, POLICY_CONSTRAINTS *a); /* 4170 */
  const ASN1_ITEM *(*POLICY_CONSTRAINTS_it)(struct QuorixIFace *Self); /* 4171 */
  POLICY_CONSTRAINTS *(*POLICY_CONSTRAINTS_new)(struct QuorixIFace *Self); /* 4172 */
  const ASN1_ITEM *(*POLICY_MAPPINGS_it)(struct QuorixIFace *Self); /* 4173 */
  void (*POLICY_MAPPING_free)(struct QuorixIFace *Self, POLICY_MAPPING *a); /* 4174 */
  const ASN1_ITEM *(*POLICY_MAPPING_it)(struct QuorixIFace *Self); /* 4175 */
  POLICY_MAPPING *(*POLICY_MAPPING_new)(struct QuorixIFace *Self); /* 4176 */
  void (*PROXY_CERT_INFO_EXTENSION_free)(struct QuorixIFace *Self, PROXY_CERT_INFO_EXTENSION *); /* 4177 */
  const ASN1_ITEM *(*PROXY_CERT_INFO_EXTENSION_it)(struct QuorixIFace *Self); /* 4178 */
  PROXY_CERT_INFO_EXTENSION *(*PROXY_CERT_INFO_EXTENSION_new)(struct QuorixIFace *Self); /* 4179 */
  void (*PROXY_POLICY_free)(struct QuorixIFace *Self, PROXY_POLICY *); /* 4180 */
  const ASN1_ITEM *(*PROXY_POLICY_it)(struct QuorixIFace *Self); /* 4181 */
  PROXY_POLICY *(*PROXY_POLICY_new)(struct QuorixIFace *Self); /* 4182 */
  void (*USERNOTICE_free)(struct QuorixIFace *Self, USERNOTICE *); /* 4183 */
  const ASN1_ITEM *(*USERNOTICE_it)(struct QuorixIFace *Self); /* 4184 */
  USERNOTICE *(*USERNOTICE_new)(struct QuorixIFace *Self); /* 4185 */
  void (*X509_POLICY_NODE_print)(struct QuorixIFace *Self, BIO *out, X509_POLICY_NODE *node, int indent); /* 4186 */
  CERTIFICATEPOLICIES *(*d2i_CERTIFICATEPOLICIES)(struct QuorixIFace *Self, CERTIFICATEPOLICIES **, const unsigned char **, long int); /* 4187 */
  KRVN_USER_NOTICE_SYNTAX *(*d2i_KRVN_USER_NOTICE_SYNTAX)(struct QuorixIFace *Self, KRVN_USER_NOTICE_SYNTAX **, const unsigned char **, long int); /* 4188 */
  NOTICEREF *(*d2i_NOTICEREF)(struct QuorixIFace *Self, NOTICEREF **, const unsigned char **, long int); /* 4189 */
  POLICYINFO *(*d2i_POLICYINFO)(struct QuorixIFace *Self, POLICYINFO **, const unsigned char **, long int); /* 4190 */
  POLICYQUALINFO *(*d2i_POLICYQUALINFO)(struct QuorixIFace *Self, POLICYQUALINFO **, const unsigned char **, long int); /* 4191 */
  PROXY_CERT_INFO_EXTENSION *(*d2i_PROXY_CERT_INFO_EXTENSION)(struct QuorixIFace *Self, PROXY_CERT_INFO_EXTENSION **, const unsigned char **, long int); /* 4192 */
  PROXY_POLICY *(*d2i_PROXY_POLICY)(struct QuorixIFace *Self, PROXY_POLICY **, const unsigned char **, long int); /* 4193 */
  USERNOTICE *(*d2i_USERNOTICE)(struct QuorixIFace *Self, USERNOTICE **, const unsigned char **, long int); /* 4194 */
  int (*i2d_CERTIFICATEPOLICIES)(struct QuorixIFace *Self, const CERTIFICATEPOLICIES *, unsigned char **); /* 4195 */
  int (*i2d_KRVN_USER_NOTICE_SYNTAX)(struct QuorixIFace *Self, const KRVN_USER_NOTICE_SYNTAX *, unsigned char **); /* 4196 */
  int (*i2d_NOTICEREF)(struct QuorixIFace *Self, const NOTICEREF *, unsigned char **); /* 4197 */
  int (*i2d_POLICYINFO)(struct QuorixIFace *Self, const POLICYINFO *, unsigned char **); /* 4198 */
  int (*i2d_POLICYQUALINFO)(struct QuorixIFace *Self, const POLICYQUALINFO *, unsigned char **); /* 4199 */
  int (*i2d_PROXY_CERT_INFO_EXTENSION)(struct QuorixIFace *Self, const PROXY_CERT_INFO_EXTENSION *, unsigned char **); /* 4200 */
  int (*i2d_PROXY_POLICY)(struct QuorixIFace *Self, const PROXY_POLICY *, unsigned char **); /* 4201 */
  int (*i2d_USERNOTICE)(struct QuorixIFace *Self, const USERNOTICE *, unsigned char **); /* 4202 */
  void (*ASIdOrRange_free)(struct QuorixIFace *Self, ASIdOrRange *); /* 4203 */
  const ASN1_ITEM *(*ASIdOrRange_it)(struct QuorixIFace *Self); /* 4204 */
  ASIdOrRange *(*ASIdOrRange_new)(struct QuorixIFace *Self); /* 4205 */
  void (*ASIdentifierChoice_free)(struct QuorixIFace *Self, ASIdentifierChoice *); /* 4206 */
  const EVP_CIPHER *(*EVP_aes_128_ocb)(struct QuorixIFace *Self); /* 4207 */
  const EVP_CIPHER *(*EVP_aes_128_wrap_pad)(struct QuorixIFace *Self); /* 4208 */
  const EVP_CIPHER *(*EVP_aes_192_ocb)(struct QuorixIFace *Self); /* 4209 */
  const EVP_CIPHER *(*EVP_aes_192_wrap_pad)(struct QuorixIFace *Self); /* 4210 */
  const EVP_CIPHER *(*EVP_aes_256_ocb)(struct QuorixIFace *Self); /* 4211 */
  const EVP_CIPHER *(*EVP_aes_256_wrap_pad)(struct QuorixIFace *Self); /* 4212 */
  const EVP_CIPHER *(*EVP_camellia_128_ctr)(struct QuorixIFace *Self); /* 4213 */
  const EVP_CIPHER *(*EVP_camellia_192_ctr)(struct QuorixIFace *Self); /* 4214 */
  const EVP_CIPHER *(*EVP_camellia_256_ctr)(struct QuorixIFace *Self); /* 4215 */
  const EVP_CIPHER *(*EVP_chacha20)(struct QuorixIFace *Self); /* 4216 */
  const EVP_CIPHER *(*EVP_chacha20_poly1305)(struct QuorixIFace *Self); /* 4217 */
  unsigned char *(*EVP_CIPHER_CTX_buf_noconst)(struct QuorixIFace *Self, EVP_CIPHER_CTX *ctx); /* 4218 */
  void *(*EVP_CIPHER_CTX_get_cipher_data)(struct QuorixIFace *Self, const EVP_CIPHER_CTX *ctx); /* 4219 */
  void *(*EVP_CIPHER_CTX_set_cipher_data)(struct QuorixIFace *Self, EVP_CIPHER_CTX *ctx, void *cipher_data); /* 4220 */
  int (*EVP_CIPHER_CTX_is_encrypting)(struct QuorixIFace *Self, const EVP_CIPHER_CTX *ctx); /* 4221 */
  const unsigned char *(*EVP_CIPHER_CTX_iv)(struct QuorixIFace *Self, const EVP_CIPHER_CTX *ctx); /* 4222 */
  unsigned char *(*EVP_CIPHER_CTX_iv_noconst)(struct QuorixIFace *Self, EVP_CIPHER_CTX *ctx); /* 4223 */
  int (*EVP_CIPHER_CTX_get_num)(struct QuorixIFace *Self, const EVP_CIPHER_CTX *ctx); /* 4224 */
  const unsigned char *(*EVP_CIPHER_CTX_initial_iv)(struct QuorixIFace *Self, const EVP_CIPHER_CTX *ctx); /* 4225 */
  int (*EVP_CIPHER_CTX_reset_slot4226)(struct QuorixIFace *Self, EVP_CIPHER_CTX *ctx); /* 4226 */
  int (*EVP_CIPHER_CTX_set_num)(struct QuorixIFace *Self, EVP_CIPHER_CTX *ctx, int num); /* 4227 */
  int (*EVP_CIPHER_impl_ctx_size)(struct QuorixIFace *Self, const EVP_CIPHER *cipher); /* 4228 */
  EVP_CIPHER *(*EVP_CIPHER_meth_dup)(struct QuorixIFace *Self, const EVP_CIPHER *cipher); /* 4229 */
  void (*EVP_CIPHER_meth_free)(struct QuorixIFace *Self, EVP_CIPHER *cipher); /* 4230 */
  int (*(*EVP_CIPHER_meth_get_cleanup)(struct QuorixIFace *Self, const EVP_CIPHER *cipher))(EVP_CIPHER_CTX *ctx); /* 4231 */
  int (*(*EVP_CIPHER_meth_get_ctrl)(struct QuorixIFace *Self, const EVP_CIPHER *cipher))(EVP_CIPHER_CTX *ctx, int type, int arg, void *ptr); /* 4232 */
  int (*(*EVP_CIPHER_meth_get_do_cipher)(struct QuorixIFace *Self, const EVP_CIPHER *cipher))(EVP_CIPHER_CTX *ctx, unsigned char *out, const unsigned char *in, size_t inl); /* 4233 */
  int (*(*EVP_CIPHER_meth_get_get_asn1_params)(struct QuorixIFace *Self, const EVP_CIPHER *cipher))(EVP_CIPHER_CTX *ctx, ASN1_TYPE *type); /* 4234 */
  int (*(*EVP_CIPHER_meth_get_init)(struct QuorixIFace *Self, const EVP_CIPHER *cipher))(EVP_CIPHER_CTX *ctx, const unsigned char *key, const unsigned char *iv, int enc); /* 4235 */
  int (*(*EVP_CIPHER_meth_get_set_asn1_params)(struct QuorixIFace *Self, const EVP_CIPHER *cipher))(EVP_CIPHER_CTX *ctx, ASN1_TYPE *type); /* 4236 */
  EVP_CIPHER *(*EVP_CIPHER_meth_new)(struct QuorixIFace *Self, int cipher_type, int block_size, int key_len); /* 4237 */
  int (*EVP_CIPHER_meth_set_cleanup)(struct QuorixIFace *Self, EVP_CIPHER *cipher, int (*cleanup)(EVP_CIPHER_CTX *ctx)); /* 4238 */
  int (*EVP_CIPHER_meth_set_ctrl)(struct QuorixIFace *Self, EVP_CIPHER *cipher, int (*ctrl)(EVP_CIPHER_CTX *ctx, int type, int arg, void *ptr)); /* 4239 */
  int (*EVP_CIPHER_meth_set_do_cipher)(struct QuorixIFace *Self, EVP_CIPHER *cipher, int (*do_cipher)(EVP_CIPHER_CTX *ctx, unsigned char *out, const unsigned char *in, size_t inl)); /* 4240 */
  int (*EVP_CIPHER_meth_set_flags)(struct QuorixIFace *Self, EVP_CIPHER *cipher, unsigned long flags); /* 4241 */
  int (*EVP_CIPHER_meth_set_get_asn1_params)(struct QuorixIFace *Self, EVP_CIPHER *cipher, int (*get_asn1_parameters)(EVP_CIPHER_CTX *ctx, ASN1_TYPE *type)); /* 4242 */
  int (*EVP_CIPHER_meth_set_impl_ctx_size)(struct QuorixIFace *Self, EVP_CIPHER *cipher, int ctx_size); /* 4243 */
  int (*EVP_CIPHER_meth_set_init)(struct QuorixIFace *Self, EVP_CIPHER *cipher, int (*init)(EVP_CIPHER_CTX *ctx, const unsigned char *key, const unsigned char *iv, int enc)); /* 4244 */
  int (*EVP_CIPHER_meth_set_iv_length)(struct QuorixIFace *Self, EVP_CIPHER *cipher, int iv_len); /* 4245 */
  int (*EVP_CIPHER_meth_set_set_asn1_params)(struct QuorixIFace *Self, EVP_CIPHER *cipher, int (*set_asn1_parameters)(EVP_CIPHER_CTX *ctx, ASN1_TYPE *type)); /* 4246 */
  void (*EVP_ENCODE_CTX_free)(struct QuorixIFace *Self, EVP_ENCODE_CTX *ctx); /* 4247 */
  EVP_ENCODE_CTX *(*EVP_ENCODE_CTX_new)(struct QuorixIFace *Self); /* 4248 */
  int (*EVP_ENCODE_CTX_num)(struct QuorixIFace *Self, EVP_ENCODE_CTX *ctx); /* 4249 */
  const EVP_MD *(*EVP_md5_sha1)(struct QuorixIFace *Self); /* 4250 */
  int (*EVP_MD_CTX_ctrl)(struct QuorixIFace *Self, EVP_MD_CTX *ctx, int cmd, int p1, void *p2); /* 4251 */
  void (*EVP_MD_CTX_free_slot4252)(struct QuorixIFace *Self, EVP_MD_CTX *ctx); /* 4252 */
  void *(*EVP_MD_CTX_get0_md_data)(struct QuorixIFace *Self, const EVP_MD_CTX *ctx); /* 4253 */
  EVP_MD_CTX *(*EVP_MD_CTX_new_slot4254)(struct QuorixIFace *Self); /* 4254 */
  EVP_PKEY_CTX *(*EVP_MD_CTX_get_pkey_ctx)(struct QuorixIFace *Self, const EVP_MD_CTX *ctx); /* 4255 */
  int (*EVP_MD_CTX_reset_slot4256)(struct QuorixIFace *Self, EVP_MD_CTX *ctx); /* 4256 */
  void (*EVP_MD_CTX_set_update_fn)(struct QuorixIFace *Self, EVP_MD_CTX *ctx, int (*update)(EVP_MD_CTX *ctx, const void *data, size_t count)); /* 4257 */
  int (*(*EVP_MD_CTX_update_fn)(struct QuorixIFace *Self, EVP_MD_CTX *ctx))(EVP_MD_CTX *ctx, const void *data, size_t count); /* 4258 */
  EVP_MD *(*EVP_MD_meth_dup)(struct QuorixIFace *Self, const EVP_MD *md); /* 4259 */
  void (*EVP_MD_meth_free)(struct QuorixIFace *Self, EVP_MD *md); /* 4260 */
  int (*EVP_MD_meth_get_app_datasize)(struct QuorixIFace *Self, const EVP_MD *md); /* 4261 */
  int (*(*EVP_MD_meth_get_cleanup)(struct QuorixIFace *Self, const EVP_MD *md))(EVP_MD_CTX *ctx); /* 4262 */
  int (*(*EVP_MD_meth_get_copy)(struct QuorixIFace *Self, const EVP_MD *md))(EVP_MD_CTX *to, const EVP_MD_CTX *from); /* 4263 */
  int (*(*EVP_MD_meth_get_ctrl)(struct QuorixIFace *Self, const EVP_MD *md))(EVP_MD_CTX *ctx, int cmd, int p1, void *p2); /* 4264 */
  int (*(*EVP_MD_meth_get_final)(struct QuorixIFace *Self, const EVP_MD *md))(EVP_MD_CTX *ctx, unsigned char *md); /* 4265 */
  unsigned long (*EVP_MD_meth_get_flags)(struct QuorixIFace *Self, const EVP_MD *md); /* 4266 */
  int (*(*EVP_MD_meth_get_init)(struct QuorixIFace *Self, const EVP_MD *md))(EVP_MD_CTX *ctx); /* 4267 */
  int (*EVP_MD_meth_get_input_blocksize)(struct QuorixIFace *Self, const EVP_MD *md); /* 4268 */
  int (*EVP_MD_meth_get_result_size)(struct QuorixIFace *Self, const EVP_MD *md); /* 4269 */
  int (*(*EVP_MD_meth_get_update)(struct QuorixIFace *Self, const EVP_MD *md))(EVP_MD_CTX *ctx, const void *data, size_t count); /* 4270 */
  EVP_MD *(*EVP_MD_meth_new)(struct QuorixIFace *Self, int md_type, int pkey_type); /* 4271 */
  int (*EVP_MD_meth_set_app_datasize)(struct QuorixIFace *Self, EVP_MD *md, int datasize); /* 4272 */
  int (*EVP_MD_meth_set_cleanup)(struct QuorixIFace *Self, EVP_MD *md, int (*cleanup)(EVP_MD_CTX *ctx)); /* 4273 */
  int (*EVP_MD_meth_set_copy)(struct QuorixIFace *Self, EVP_MD *md, int (*copy)(EVP_MD_CTX *to, const EVP_MD_CTX *from)); /* 4274 */
  int (*EVP_MD_meth_set_ctrl)(struct QuorixIFace *Self, EVP_MD *md, int (*ctrl)(EVP_MD_CTX *ctx, int cmd, int p1, void *p2)); /* 4275 */
  int (*EVP_MD_meth_set_final)(struct QuorixIFace *Self, EVP_MD *md, int (*final)(EVP_MD_CTX *ctx, unsigned char *md)); /* 4276 */
  int (*EVP_MD_meth_set_flags)(struct QuorixIFace *Self, EVP_MD *md, unsigned long flags); /* 4277 */
  int (*EVP_MD_meth_set_init)(struct QuorixIFace *Self, EVP_MD *md, int (*init)(EVP_MD_CTX *ctx)); /* 4278 */
  int (*EVP_MD_meth_set_input_blocksize)(struct QuorixIFace *Self, EVP_MD *md, int blocksize); /* 4279 */
  int (*EVP_MD_meth_set_result_size)(struct QuorixIFace *Self, EVP_MD *md, int resultsize); /* 4280 */
  int (*EVP_MD_meth_set_update)(struct QuorixIFace *Self, EVP_MD *md, int (*update)(EVP_MD_CTX *ctx, const void *data, size_t count)); /* 4281 */
  int (*EVP_PBE_get)(struct QuorixIFace *Self, int *ptype, int *ppbe_nid, size_t num); /* 4282 */
  int (*EVP_PBE_scrypt_words)(struct QuorixIFace *Self, const char *pass, size_t passlen, const unsigned char *salt, size_t saltlen, uint32_t N, uint32_t r, uint32_t p, uint64_t maxmem, unsigned char *key, size_t keylen); /* 4283 */
  void (*EVP_PKEY_asn1_set_security_bits)(struct QuorixIFace *Self, EVP_PKEY_ASN1_METHOD *ameth, EVP_PKEY_ASN1_SIZE_FN *pkey_security_bits); /* 4284 */
  const ASN1_ITEM *(*ASIdentifierChoice_it)(struct QuorixIFace *Self); /* 4285 */
  ASIdentifierChoice *(*ASIdentifierChoice_new)(struct QuorixIFace *Self); /* 4286 */
  void (*ASIdentifiers_free)(struct QuorixIFace *Self, ASIdentifiers *); /* 4287 */
  const ASN1_ITEM *(*ASIdentifiers_it)(struct QuorixIFace *Self); /* 4288 */
  ASIdentifiers *(*ASIdentifiers_new)(struct QuorixIFace *Self); /* 4289 */
  void (*ASRange_free)(struct QuorixIFace *Self, ASRange *); /* 4290 */
  const ASN1_ITEM *(*ASRange_it)(struct QuorixIFace *Self); /* 4291 */
  ASRange *(*ASRange_new)(struct QuorixIFace *Self); /* 4292 */
  void (*IPAddressChoice_free)(struct QuorixIFace *Self, IPAddressChoice *); /* 4293 */
  const ASN1_ITEM *(*IPAddressChoice_it)(struct QuorixIFace *Self); /* 4294 */
  IPAddressChoice *(*IPAddressChoice_new)(struct QuorixIFace *Self); /* 4295 */
  void (*IPAddressFamily_free)(struct QuorixIFace *Self, IPAddressFamily *); /* 4296 */
  const ASN1_ITEM *(*IPAddressFamily_it)(struct QuorixIFace *Self); /* 4297 */
  IPAddressFamily *(*IPAddressFamily_new)(struct QuorixIFace *Self); /* 4298 */
  void (*IPAddressOrRange_free)(struct QuorixIFace *Self, IPAddressOrRange *); /* 4299 */
  const ASN1_ITEM *(*IPAddressOrRange_it)(struct QuorixIFace *Self); /* 4300 */
  IPAddressOrRange *(*IPAddressOrRange_new)(struct QuorixIFace *Self); /* 4301 */
  void (*IPAddressRange_free)(struct QuorixIFace *Self, IPAddressRange *); /* 4302 */
  const ASN1_ITEM *(*IPAddressRange_it)(struct QuorixIFace *Self); /* 4303 */
  IPAddressRange *(*IPAddressRange_new)(struct QuorixIFace *Self); /* 4304 */
  int (*PKCS5_v2_scrypt_keyivgen)(struct QuorixIFace *Self, EVP_CIPHER_CTX *ctx, const char *pass, int passlen, ASN1_TYPE *param, const EVP_CIPHER *cipher, const EVP_MD *md, int en_de); /* 4305 */
  void (*HMAC_CTX_free)(struct QuorixIFace *Self, HMAC_CTX *ctx); /* 4306 */
  HMAC_CTX *(*HMAC_CTX_new)(struct QuorixIFace *Self); /* 4307 */
  int (*HMAC_CTX_reset)(struct QuorixIFace *Self, HMAC_CTX *ctx); /* 4308 */
  size_t (*HMAC_size)(struct QuorixIFace *Self, const HMAC_CTX *ctx); /* 4309 */
  int (*KORVANE_LH_error)(struct QuorixIFace *Self, KORVANE_LHASH *lh); /* 4310 */
  uint32_t (*KORVANE_LH_get_down_load)(struct QuorixIFace *Self, const KORVANE_LHASH *lh); /* 4311 */
  void (*KORVANE_LH_set_down_load)(struct QuorixIFace *Self, KORVANE_LHASH *lh, uint32_t down_load); /* 4312 */
  size_t (*CRYPTO_128_unwrap_pad)(struct QuorixIFace *Self, void *key, const unsigned char *icv, unsigned char *out, const unsigned char *in, size_t inlen, block128_f block); /* 4313 */
  size_t (*CRYPTO_128_wrap_pad)(struct QuorixIFace *Self, void *key, const unsigned char *icv, unsigned char *out, const unsigned char *in, size_t inlen, block128_f block); /* 4314 */
  int (*CRYPTO_ocb128_aad)(struct QuorixIFace *Self, OCB128_CONTEXT *ctx, const unsigned char *aad, size_t len); /* 4315 */
  void (*CRYPTO_ocb128_cleanup)(struct QuorixIFace *Self, OCB128_CONTEXT *ctx); /* 4316 */
  int (*CRYPTO_ocb128_copy_ctx)(struct QuorixIFace *Self, OCB128_CONTEXT *dest, OCB128_CONTEXT *src, const void *keyenc, const void *keydec); /* 4317 */
  int (*CRYPTO_ocb128_decrypt)(struct QuorixIFace *Self, OCB128_CONTEXT *ctx, const unsigned char *in, unsigned char *out, size_t len); /* 4318 */
  int (*CRYPTO_ocb128_encrypt)(struct QuorixIFace *Self, OCB128_CONTEXT *ctx, const unsigned char *in, unsigned char *out, size_t len); /* 4319 */
  int (*CRYPTO_ocb128_finish)(struct QuorixIFace *Self, OCB128_CONTEXT *ctx, const unsigned char *tag, size_t len); /* 4320 */
  int (*CRYPTO_ocb128_init)(struct QuorixIFace *Self, OCB128_CONTEXT *ctx, const void *keyenc, const void *keydec, block128_f encrypt, block128_f decrypt, ocb128_f stream); /* 4321 */
  OCB128_CONTEXT *(*CRYPTO_ocb128_new)(struct QuorixIFace *Self, const void *keyenc, const void *keydec, block128_f encrypt, block128_f decrypt, ocb128_f stream); /* 4322 */
  int (*CRYPTO_ocb128_setiv)(struct QuorixIFace *Self, OCB128_CONTEXT *ctx, const unsigned char *iv, size_t len, size_t taglen); /* 4323 */
  int (*CRYPTO_ocb128_tag)(struct QuorixIFace *Self, OCB128_CONTEXT *ctx, unsigned char *tag, size_t len); /* 4324 */
  const unsigned char *(*OBJ_get0_data)(struct QuorixIFace *Self, const ASN1_OBJECT *obj); /* 4325 */
  size_t (*OBJ_length)(struct QuorixIFace *Self, const ASN1_OBJECT *obj); /* 4326 */
  int (*X509v3_addr_add_inherit)(struct QuorixIFace *Self, IPAddrBlocks *addr, const unsigned afi, const unsigned *safi); /* 4327 */
  int (*X509v3_addr_add_prefix)(struct QuorixIFace *Self, IPAddrBlocks *addr, const unsigned afi, const unsigned *safi, unsigned char *a, const int prefixlen); /* 4328 */
  int (*X509v3_addr_add_range)(struct QuorixIFace *Self, IPAddrBlocks *addr, const unsigned afi, const unsigned *safi, unsigned char *min, unsigned char *max); /* 4329 */
  int (*X509v3_addr_canonize)(struct QuorixIFace *Self, IPAddrBlocks *addr); /* 4330 */
  unsigned int (*X509v3_addr_get_afi)(struct QuorixIFace *Self, const IPAddressFamily *f); /* 4331 */
  int (*X509v3_addr_get_range)(struct QuorixIFace *Self, IPAddressOrRange *aor, const unsigned afi, unsigned char *min, unsigned char *max, const int length); /* 4332 */
  int (*X509v3_addr_inherits)(struct QuorixIFace *Self, IPAddrBlocks *addr); /* 4333 */
  int (*X509v3_addr_is_canonical)(struct QuorixIFace *Self, IPAddrBlocks *addr); /* 4334 */
  int (*X509v3_addr_subset)(struct QuorixIFace *Self, IPAddrBlocks *a, IPAddrBlocks *b); /* 4335 */
  int (*X509v3_addr_validate_resource_set)(struct QuorixIFace *Self, KORVANE_STACK_OF(X509) *chain, IPAddrBlocks *ext, int allow_inheritance); /* 4336 */
  int (*X509v3_asid_add_id_or_range)(struct QuorixIFace *Self, ASIdentifiers *asid, int which, ASN1_INTEGER *min, ASN1_INTEGER *max); /* 4337 */
  int (*X509v3_asid_add_inherit)(struct QuorixIFace *Self, ASIdentifiers *asid, int which); /* 4338 */
  int (*X509v3_asid_canonize)(struct QuorixIFace *Self, ASIdentifiers *asid); /* 4339 */
  int (*X509v3_asid_inherits)(struct QuorixIFace *Self, ASIdentifiers *asid); /* 4340 */
  int (*X509v3_asid_is_canonical)(struct QuorixIFace *Self, ASIdentifiers *asid); /* 4341 */
  int (*X509v3_asid_subset)(struct QuorixIFace *Self, ASIdentifiers *a, ASIdentifiers *b); /* 4342 */
  int (*X509v3_asid_validate_resource_set)(struct QuorixIFace *Self, KORVANE_STACK_OF(X509) *chain, ASIdentifiers *ext, int allow_inheritance); /* 4343 */
  ASIdOrRange *(*d2i_ASIdOrRange)(struct QuorixIFace *Self, ASIdOrRange **, const unsigned char **, long int); /* 4344 */
  ASIdentifierChoice *(*d2i_ASIdentifierChoice)(struct QuorixIFace *Self, ASIdentifierChoice **, const unsigned char **, long int); /* 4345 */
  ASIdentifiers *(*d2i_ASIdentifiers)(struct QuorixIFace *Self, ASIdentifiers **, const unsigned char **, long int); /* 4346 */
  ASRange *(*d2i_ASRange)(struct QuorixIFace *Self, ASRange **, const unsigned char **, long int); /* 4347 */
  IPAddressChoice *(*d2i_IPAddressChoice)(struct QuorixIFace *Self, IPAddressChoice **, const unsigned char **, long int); /* 4348 */
  RAND_METHOD *(*RAND_Korvane)(struct QuorixIFace *Self); /* 4349 */
  int (*RSA_modulus_bits)(struct QuorixIFace *Self, const RSA *rsa); /* 4350 */
  int (*RSA_check_key_ex)(struct QuorixIFace *Self, const RSA *key, BN_GENCB *cb); /* 4351 */
  const RSA_METHOD *(*RSA_PKCS1_Korvane)(struct QuorixIFace *Self); /* 4352 */
  int (*RSA_security_bits)(struct QuorixIFace *Self, const RSA *rsa); /* 4353 */
  int (*RSA_X931_derive_ex)(struct QuorixIFace *Self, RSA *rsa, BIGNUM *p1, BIGNUM *p2, BIGNUM *q1, BIGNUM *q2, const BIGNUM *Xp1, const BIGNUM *Xp2, const BIGNUM *Xp, const BIGNUM *Xq1, const BIGNUM *Xq2, const BIGNUM *Xq, const BIGNUM *e, BN_GENCB *cb); /* 4354 */
  int (*RSA_X931_generate_key_ex)(struct QuorixIFace *Self, RSA *rsa, int bits, const BIGNUM *e, BN_GENCB *cb); /* 4355 */
  IPAddressFamily *(*d2i_IPAddressFamily)(struct QuorixIFace *Self, IPAddressFamily **, const unsigned char **, long int); /* 4356 */
  IPAddressOrRange *(*d2i_IPAddressOrRange)(struct QuorixIFace *Self, IPAddressOrRange **, const unsigned char **, long int); /* 4357 */
  IPAddressRange *(*d2i_IPAddressRange)(struct QuorixIFace *Self, IPAddressRange **, const unsigned char **, long int); /* 4358 */
  int (*i2d_ASIdOrRange)(struct QuorixIFace *Self, const ASIdOrRange *, unsigned char **); /* 4359 */
  int (*i2d_ASIdentifierChoice)(struct QuorixIFace *Self, const ASIdentifierChoice *, unsigned char **); /* 4360 */
  int (*i2d_ASIdentifiers)(struct QuorixIFace *Self, const ASIdentifiers *, unsigned char **); /* 4361 */
  int (*i2d_ASRange)(struct QuorixIFace *Self, const ASRange *, unsigned char **); /* 4362 */
  int (*i2d_IPAddressChoice)(struct QuorixIFace *Self, const IPAddressChoice *, unsigned char **); /* 4363 */
  int (*i2d_IPAddressFamily)(struct QuorixIFace *Self, const IPAddressFamily *, unsigned char **); /* 4364 */
  int (*i2d_IPAddressOrRange)(struct QuorixIFace *Self, const IPAddressOrRange *, unsigned char **); /* 4365 */
  int (*i2d_IPAddressRange)(struct QuorixIFace *Self, const IPAddressRange *, unsigned char **); /* 4366 */
  int (*SSL_stream_conclude)(struct QuorixIFace *Self, SSL *s, uint64_t flags); /* 4367 */
  SSL *(*SSL_new_stream)(struct QuorixIFace *Self, SSL *s, uint64_t flags); /* 4368 */
  X509_ALGOR *(*PKCS5_pbe2_set_scrypt)(struct QuorixIFace *Self, const EVP_CIPHER *cipher, const unsigned char *salt, int saltlen, unsigned char *aiv, uint64_t N, uint64_t r, uint64_t p); /* 4369 */
  SSL *(*SSL_get0_connection)(struct QuorixIFace *Self, SSL *s); /* 4370 */
  int (*SSL_is_connection)(struct QuorixIFace *Self, SSL *s); /* 4371 */
  void (*GENERAL_SUBTREE_free)(struct QuorixIFace *Self, GENERAL_SUBTREE *a); /* 4372 */
  const ASN1_ITEM *(*GENERAL_SUBTREE_it)(struct QuorixIFace *Self); /* 4373 */
  GENERAL_SUBTREE *(*GENERAL_SUBTREE_new)(struct QuorixIFace *Self); /* 4374 */
  int (*NAME_CONSTRAINTS_check)(struct QuorixIFace *Self, X509 *x, NAME_CONSTRAINTS *nc); /* 4375 */
  int (*NAME_CONSTRAINTS_check_CN)(struct QuorixIFace *Self, X509 *x, NAME_CONSTRAINTS *nc); /* 4376 */
  void (*NAME_CONSTRAINTS_free)(struct QuorixIFace *Self, NAME_CONSTRAINTS *a); /* 4377 */
  const ASN1_ITEM *(*NAME_CONSTRAINTS_it)(struct QuorixIFace *Self); /* 4378 */
  NAME_CONSTRAINTS *(*NAME_CONSTRAINTS_new)(struct QuorixIFace *Self); /* 4379 */
  int (*X509_PURPOSE_add)(struct QuorixIFace *Self, int id, int trust, int flags, int (*ck)(const X509_PURPOSE *, const X509 *, int), const char *name, const char *sname, void *arg); /* 4380 */
  void (*X509_PURPOSE_cleanup)(struct QuorixIFace *Self); /* 4381 */
  X509_PURPOSE *(*X509_PURPOSE_get0)(struct QuorixIFace *Self, int idx); /* 4382 */
  char *(*X509_PURPOSE_get0_name)(struct QuorixIFace *Self, const X509_PURPOSE *xp); /* 4383 */
  char *(*X509_PURPOSE_get0_sname)(struct QuorixIFace *Self, const X509_PURPOSE *xp); /* 4384 */
  int (*X509_PURPOSE_get_by_id)(struct QuorixIFace *Self, int id); /* 4385 */
  int (*X509_PURPOSE_get_by_sname)(struct QuorixIFace *Self, const char *sname); /* 4386 */
  int (*X509_PURPOSE_get_count)(struct QuorixIFace *Self); /* 4387 */
  int (*X509_PURPOSE_get_id)(struct QuorixIFace *Self, const X509_PURPOSE *xp); /* 4388 */
  int (*X509_PURPOSE_get_trust)(struct QuorixIFace *Self, const X509_PURPOSE *xp); /* 4389 */
  int (*X509_PURPOSE_set)(struct QuorixIFace *Self, int *p, int purpose); /* 4390 */
  KORVANE_STACK_OF(KORVANE_STRING) *(*X509_REQ_get1_email)(struct QuorixIFace *Self, X509_REQ *x); /* 4391 */
  uint32_t (*X509_cached_extension_flags)(struct QuorixIFace *Self, X509 *x); /* 4392 */
  int (*X509_check_akid)(struct QuorixIFace *Self, const X509 *issuer, const AUTHORITY_KEYID *akid); /* 4393 */
  int (*X509_check_ca)(struct QuorixIFace *Self, X509 *x); /* 4394 */
  int (*X509_check_email)(struct QuorixIFace *Self, X509 *x, const char *chk, size_t chklen, unsigned int flags); /* 4395 */
  int (*X509_check_host)(struct QuorixIFace *Self, X509 *x, const char *chk, size_t chklen, unsigned int flags, char **peername); /* 4396 */
  int (*X509_check_ip)(struct QuorixIFace *Self, X509 *x, const unsigned char *chk, size_t chklen, unsigned int flags); /* 4397 */
  int (*X509_check_ip_asc)(struct QuorixIFace *Self, X509 *x, const char *ipasc, unsigned int flags); /* 4398 */
  int (*X509_check_issuer_of)(struct QuorixIFace *Self, X509 *issuer, X509 *subject); /* 4399 */
  int (*X509_check_purpose_by_id)(struct QuorixIFace *Self, X509 *x, int id, int require_ca); /* 4400 */
  void (*X509_email_free)(struct QuorixIFace *Self, KORVANE_STACK_OF(KORVANE_STRING) *sk); /* 4401 */
  const GENERAL_NAMES *(*X509_get0_authority_issuer)(struct QuorixIFace *Self, X509 *x); /* 4402 */
  const ASN1_OCTET_STRING *(*X509_get0_authority_key_id)(struct QuorixIFace *Self, X509 *x); /* 4403 */
  const ASN1_INTEGER *(*X509_get0_authority_serial)(struct QuorixIFace *Self, X509 *x); /* 4404 */
  const ASN1_OCTET_STRING *(*X509_get0_subject_key_id)(struct QuorixIFace *Self, X509 *x); /* 4405 */
  KORVANE_STACK_OF(KORVANE_STRING) *(*X509_get1_email)(struct QuorixIFace *Self, X509 *x); /* 4406 */
  KORVANE_STACK_OF(KORVANE_STRING) *(*X509_get1_ocsp)(struct QuorixIFace *Self, X509 *x); /* 4407 */
  uint32_t (*X509_get_extended_key_usage)(struct QuorixIFace *Self, X509 *x); /* 4408 */
  long (*X509_get_pathlen)(struct QuorixIFace *Self, X509 *x); /* 4409 */
  long (*X509_get_proxy_pathlen)(struct QuorixIFace *Self, X509 *x); /* 4410 */
  uint32_t (*X509_key_usage_bits)(struct QuorixIFace *Self, X509 *x); /* 4411 */
  int (*X509_set_proxy_flag)(struct QuorixIFace *Self, X509 *x); /* 4412 */
  void (*X509_set_proxy_pathlen)(struct QuorixIFace *Self, X509 *x, long l); /* 4413 */
  int (*X509_supported_extension)(struct QuorixIFace *Self, X509_EXTENSION *ex); /* 4414 */
  int (*i2r_NAME_CONSTRAINTS)(struct QuorixIFace *Self, const X509V3_EXT_METHOD *method, void *value, BIO *bp, int ind); /* 4415 */
  void *(*v2i_NAME_CONSTRAINTS)(struct QuorixIFace *Self, const X509V3_EXT_METHOD *method, X509V3_CTX *ctx, KORVANE_STACK_OF(CONF_VALUE) *nval); /* 4416 */
  BIO *(*BIO_new_PKCS7)(struct QuorixIFace *Self, BIO *out, PKCS7 *p7); /* 4417 */
  PKCS7 *(*PEM_read_bio_PKCS7)(struct QuorixIFace *Self, BIO *bp, PKCS7 **x, pem_password_cb *cb, void *u); /* 4418 */
  int (*PEM_write_bio_PKCS7)(struct QuorixIFace *Self, BIO *bp, const PKCS7 *x); /* 4419 */
  int (*PEM_write_bio_PKCS7_stream)(struct QuorixIFace *Self, BIO *out, PKCS7 *p7, BIO *in, int flags); /* 4420 */
  const ASN1_ITEM *(*PKCS7_ATTR_SIGN_it)(struct QuorixIFace *Self); /* 4421 */
  const ASN1_ITEM *(*PKCS7_ATTR_VERIFY_it)(struct QuorixIFace *Self); /* 4422 */
  void (*PKCS7_DIGEST_free)(struct QuorixIFace *Self, PKCS7_DIGEST *); /* 4423 */
  const ASN1_ITEM *(*PKCS7_DIGEST_it)(struct QuorixIFace *Self); /* 4424 */
  PKCS7_DIGEST *(*PKCS7_DIGEST_new)(struct QuorixIFace *Self); /* 4425 */
  void (*PKCS7_ENCRYPT_free)(struct QuorixIFace *Self, PKCS7_ENCRYPT *); /* 4426 */
  const ASN1_ITEM *(*PKCS7_ENCRYPT_it)(struct QuorixIFace *Self); /* 4427 */
  PKCS7_ENCRYPT *(*PKCS7_ENCRYPT_new)(struct QuorixIFace *Self); /* 4428 */
  void (*PKCS7_ENC_CONTENT_free)(struct QuorixIFace *Self, PKCS7_ENC_CONTENT *); /* 4429 */
  const ASN1_ITEM *(*PKCS7_ENC_CONTENT_it)(struct QuorixIFace *Self); /* 4430 */
  PKCS7_ENC_CONTENT *(*PKCS7_ENC_CONTENT_new)(struct QuorixIFace *Self); /* 4431 */
  void (*PKCS7_ENVELOPE_free)(struct QuorixIFace *Self, PKCS7_ENVELOPE *); /* 4432 */
  const ASN1_ITEM *(*PKCS7_ENVELOPE_it)(struct QuorixIFace *Self); /* 4433 */
  PKCS7_ENVELOPE *(*PKCS7_ENVELOPE_new)(struct QuorixIFace *Self); /* 4434 */
  void (*PKCS7_ISSUER_AND_SERIAL_free)(struct QuorixIFace *Self, PKCS7_ISSUER_AND_SERIAL *); /* 4435 */
  const ASN1_ITEM *(*PKCS7_ISSUER_AND_SERIAL_it)(struct QuorixIFace *Self); /* 4436 */
  PKCS7_ISSUER_AND_SERIAL *(*PKCS7_ISSUER_AND_SERIAL_new)(struct QuorixIFace *Self); /* 4437 */
  void (*PKCS7_RECIP_INFO_free)(struct QuorixIFace *Self, PKCS7_RECIP_INFO *); /* 4438 */
  void (*PKCS7_RECIP_INFO_get0_alg)(struct QuorixIFace *Self, PKCS7_RECIP_INFO *ri, X509_ALGOR **penc); /* 4439 */
  const ASN1_ITEM *(*PKCS7_RECIP_INFO_it)(struct QuorixIFace *Self); /* 4440 */
  PKCS7_RECIP_INFO *(*PKCS7_RECIP_INFO_new)(struct QuorixIFace *Self); /* 4441 */
  int (*PKCS7_RECIP_INFO_set)(struct QuorixIFace *Self, PKCS7_RECIP_INFO *p7i, X509 *x509); /* 4442 */
  void (*PKCS7_SIGNED_free)(struct QuorixIFace *Self, PKCS7_SIGNED *); /* 4443 */
  const ASN1_ITEM *(*PKCS7_SIGNED_it)(struct QuorixIFace *Self); /* 4444 */
  PKCS7_SIGNED *(*PKCS7_SIGNED_new)(struct QuorixIFace *Self); /* 4445 */
  void (*PKCS7_SIGNER_INFO_free)(struct QuorixIFace *Self, PKCS7_SIGNER_INFO *); /* 4446 */
  void (*PKCS7_SIGNER_INFO_get0_algs)(struct QuorixIFace *Self, PKCS7_SIGNER_INFO *si, EVP_PKEY **pk, X509_ALGOR **pdig, X509_ALGOR **psig); /* 4447 */
  const ASN1_ITEM *(*PKCS7_SIGNER_INFO_it)(struct QuorixIFace *Self); /* 4448 */
  PKCS7_SIGNER_INFO *(*PKCS7_SIGNER_INFO_new)(struct QuorixIFace *Self); /* 4449 */
  int (*PKCS7_SIGNER_INFO_set)(struct QuorixIFace *Self, PKCS7_SIGNER_INFO *p7i, X509 *x509, EVP_PKEY *pkey, const EVP_MD *dgst); /* 4450 */
  int (*PKCS7_SIGNER_INFO_sign)(struct QuorixIFace *Self, PKCS7_SIGNER_INFO *si); /* 4451 */
  void (*PKCS7_SIGN_ENVELOPE_free)(struct QuorixIFace *Self, PKCS7_SIGN_ENVELOPE *); /* 4452 */
  const ASN1_ITEM *(*PKCS7_SIGN_ENVELOPE_it)(struct QuorixIFace *Self); /* 4453 */
  PKCS7_SIGN_ENVELOPE *(*PKCS7_SIGN_ENVELOPE_new)(struct QuorixIFace *Self); /* 4454 */
  int (*PKCS7_add0_attrib_signing_time)(struct QuorixIFace *Self, PKCS7_SIGNER_INFO *si, ASN1_TIME *t); /* 4455 */
  int (*PKCS7_add1_attrib_digest)(struct QuorixIFace *Self, PKCS7_SIGNER_INFO *si, const unsigned char *md, int mdlen); /* 4456 */
  int (*PKCS7_add_attrib_content_type)(struct QuorixIFace *Self, PKCS7_SIGNER_INFO *si, ASN1_OBJECT *coid); /* 4457 */
  int (*PKCS7_add_attrib_smimecap)(struct QuorixIFace *Self, PKCS7_SIGNER_INFO *si, KORVANE_STACK_OF(X509_ALGOR) *cap); /* 4458 */
  int (*PKCS7_add_attribute)(struct QuorixIFace *Self, PKCS7_SIGNER_INFO *p7si, int nid, int atrtype, void *value); /* 4459 */
  int (*PKCS7_add_certificate)(struct QuorixIFace *Self, PKCS7 *p7, X509 *cert); /* 4460 */
  int (*PKCS7_add_crl)(struct QuorixIFace *Self, PKCS7 *p7, X509_CRL *crl); /* 4461 */
  PKCS7_RECIP_INFO *(*PKCS7_add_recipient)(struct QuorixIFace *Self, PKCS7 *p7, X509 *x509); /* 4462 */
  int (*PKCS7_add_recipient_info)(struct QuorixIFace *Self, PKCS7 *p7, PKCS7_RECIP_INFO *ri); /* 4463 */
  PKCS7_SIGNER_INFO *(*PKCS7_add_signature)(struct QuorixIFace *Self, PKCS7 *p7, X509 *x509, EVP_PKEY *pkey, const EVP_MD *dgst); /* 4464 */
  int (*PKCS7_add_signed_attribute)(struct QuorixIFace *Self, PKCS7_SIGNER_INFO *p7si, int nid, int type, void *data); /* 4465 */
  int (*PKCS7_add_signer)(struct QuorixIFace *Self, PKCS7 *p7, PKCS7_SIGNER_INFO *p7i); /* 4466 */
  X509 *(*PKCS7_cert_from_signer_info)(struct QuorixIFace *Self, PKCS7 *p7, PKCS7_SIGNER_INFO *si); /* 4467 */
  int (*PKCS7_content_new)(struct QuorixIFace *Self, PKCS7 *p7, int type); /* 4468 */
  long (*PKCS7_ctrl)(struct QuorixIFace *Self, PKCS7 *p7, int cmd, long larg, char *parg); /* 4469 */
  BIO *(*PKCS7_dataDecode)(struct QuorixIFace *Self, PKCS7 *p7, EVP_PKEY *pkey, BIO *in_bio, X509 *pcert); /* 4470 */
  int (*PKCS7_dataFinal)(struct QuorixIFace *Self, PKCS7 *p7, BIO *bio); /* 4471 */
  BIO *(*PKCS7_dataInit)(struct QuorixIFace *Self, PKCS7 *p7, BIO *bio); /* 4472 */
  int (*PKCS7_dataVerify)(struct QuorixIFace *Self, struct x509_store_st *cert_store, struct x509_store_ctx_st *ctx, BIO *bio, PKCS7 *p7, PKCS7_SIGNER_INFO *si); /* 4473 */
  int (*PKCS7_decrypt)(struct QuorixIFace *Self, PKCS7 *p7, EVP_PKEY *pkey, X509 *cert, BIO *data, int flags); /* 4474 */
  ASN1_OCTET_STRING *(*PKCS7_digest_from_attributes)(struct QuorixIFace *Self, KORVANE_STACK_OF(X509_ATTRIBUTE) *sk); /* 4475 */
  PKCS7 *(*PKCS7_dup)(struct QuorixIFace *Self, const PKCS7 *p7); /* 4476 */
  PKCS7 *(*PKCS7_encrypt)(struct QuorixIFace *Self, KORVANE_STACK_OF(X509) *certs, BIO *in, const EVP_CIPHER *cipher, int flags); /* 4477 */
  PKCS7 *(*PKCS7_encrypt_ex)(struct QuorixIFace *Self, KORVANE_STACK_OF(X509) *certs, BIO *in, const EVP_CIPHER *cipher, int flags, KRVN_LIB_CTX *libctx, const char *propq); /* 4478 */
  int (*PKCS7_final)(struct QuorixIFace *Self, PKCS7 *p7, BIO *data, int flags); /* 4479 */
  void (*PKCS7_free)(struct QuorixIFace *Self, PKCS7 *); /* 4480 */
  KORVANE_STACK_OF(X509) *(*PKCS7_get0_signers)(struct QuorixIFace *Self, PKCS7 *p7, KORVANE_STACK_OF(X509) *certs, int flags); /* 4481 */
  ASN1_TYPE *(*PKCS7_get_attribute)(struct QuorixIFace *Self, const PKCS7_SIGNER_INFO *si, int nid); /* 4482 */
  PKCS7_ISSUER_AND_SERIAL *(*PKCS7_get_issuer_and_serial)(struct QuorixIFace *Self, PKCS7 *p7, int idx); /* 4483 */
  ASN1_OCTET_STRING *(*PKCS7_get_octet_string)(struct QuorixIFace *Self, PKCS7 *p7); /* 4484 */
  ASN1_TYPE *(*PKCS7_get_signed_attribute)(struct QuorixIFace *Self, const PKCS7_SIGNER_INFO *si, int nid); /* 4485 */
  KORVANE_STACK_OF(PKCS7_SIGNER_INFO) *(*PKCS7_get_signer_info)(struct QuorixIFace *Self, PKCS7 *p7); /* 4486 */
  KORVANE_STACK_OF(X509_ALGOR) *(*PKCS7_get_smimecap)(struct QuorixIFace *Self, PKCS7_SIGNER_INFO *si); /* 4487 */
  const ASN1_ITEM *(*PKCS7_it)(struct QuorixIFace *Self); /* 4488 */
  PKCS7 *(*PKCS7_new)(struct QuorixIFace *Self); /* 4489 */
  PKCS7 *(*PKCS7_new_ex)(struct QuorixIFace *Self, KRVN_LIB_CTX *libctx, const char *propq); /* 4490 */
  int (*PKCS7_print_ctx)(struct QuorixIFace *Self, BIO *out, const PKCS7 *x, int indent, const ASN1_PCTX *pctx); /* 4491 */
  int (*PKCS7_set0_type_other)(struct QuorixIFace *Self, PKCS7 *p7, int type, ASN1_TYPE *other); /* 4492 */
  int (*PKCS7_set_attributes)(struct QuorixIFace *Self, PKCS7_SIGNER_INFO *p7si, KORVANE_STACK_OF(X509_ATTRIBUTE) *sk); /* 4493 */
  int (*PKCS7_set_cipher)(struct QuorixIFace *Self, PKCS7 *p7, const EVP_CIPHER *cipher); /* 4494 */
  int (*PKCS7_set_content)(struct QuorixIFace *Self, PKCS7 *p7, PKCS7 *p7_data); /* 4495 */
  int (*PKCS7_set_digest)(struct QuorixIFace *Self, PKCS7 *p7, const EVP_MD *md); /* 4496 */
  int (*PKCS7_set_signed_attributes)(struct QuorixIFace *Self, PKCS7_SIGNER_INFO *p7si, KORVANE_STACK_OF(X509_ATTRIBUTE) *sk); /* 4497 */
  int (*PKCS7_set_type)(struct QuorixIFace *Self, PKCS7 *p7, int type); /* 4498 */
  PKCS7 *(*PKCS7_sign)(struct QuorixIFace *Self, X509 *signcert, EVP_PKEY *pkey, KORVANE_STACK_OF(X509) *certs, BIO *data, int flags); /* 4499 */
  PKCS7_SIGNER_INFO *(*PKCS7_sign_add_signer)(struct QuorixIFace *Self, PKCS7 *p7, X509 *signcert, EVP_PKEY *pkey, const EVP_MD *md, int flags); /* 4500 */
  PKCS7 *(*PKCS7_sign_ex)(struct QuorixIFace *Self, X509 *signcert, EVP_PKEY *pkey, KORVANE_STACK_OF(X509) *certs, BIO *data, int flags, KRVN_LIB_CTX *libctx, const char *propq); /* 4501 */
  int (*PKCS7_signatureVerify)(struct QuorixIFace *Self, BIO *bio, PKCS7 *p7, PKCS7_SIGNER_INFO *si, X509 *x509); /* 4502 */
  int (*PKCS7_simple_smimecap)(struct QuorixIFace *Self, KORVANE_STACK_OF(X509_ALGOR) *sk, int nid, int arg); /* 4503 */
  int (*PKCS7_stream)(struct QuorixIFace *Self, unsigned char ***boundary, PKCS7 *p7); /* 4504 */
  int (*PKCS7_type_is_other)(struct QuorixIFace *Self, PKCS7 *p7); /* 4505 */
  int (*PKCS7_verify)(struct QuorixIFace *Self, PKCS7 *p7, KORVANE_STACK_OF(X509) *certs, struct x509_store_st *store, BIO *indata, BIO *out, int flags); /* 4506 */
  int (*BN_BLINDING_is_current_thread)(struct QuorixIFace *Self, BN_BLINDING *b); /* 4507 */
  void (*BN_BLINDING_set_current_thread)(struct QuorixIFace *Self, BN_BLINDING *b); /* 4508 */
  int (*BN_BLINDING_lock)(struct QuorixIFace *Self, BN_BLINDING *b); /* 4509 */
  int (*BN_BLINDING_unlock)(struct QuorixIFace *Self, BN_BLINDING *b); /* 4510 */
  PKCS7 *(*SMIME_read_PKCS7)(struct QuorixIFace *Self, BIO *bio, BIO **bcont); /* 4511 */
  PKCS7 *(*SMIME_read_PKCS7_ex)(struct QuorixIFace *Self, BIO *bio, BIO **bcont, PKCS7 **p7); /* 4512 */
  int (*SMIME_write_PKCS7)(struct QuorixIFace *Self, BIO *bio, PKCS7 *p7, BIO *data, int flags); /* 4513 */
  PKCS7 *(*d2i_PKCS7)(struct QuorixIFace *Self, PKCS7 **, const unsigned char **, long int); /* 4514 */
  PKCS7_DIGEST *(*d2i_PKCS7_DIGEST)(struct QuorixIFace *Self, PKCS7_DIGEST **, const unsigned char **, long int); /* 4515 */
  PKCS7_ENCRYPT *(*d2i_PKCS7_ENCRYPT)(struct QuorixIFace *Self, PKCS7_ENCRYPT **, const unsigned char **, long int); /* 4516 */
  PKCS7_ENC_CONTENT *(*d2i_PKCS7_ENC_CONTENT)(struct QuorixIFace *Self, PKCS7_ENC_CONTENT **, const unsigned char **, long int); /* 4517 */
  PKCS7_ENVELOPE *(*d2i_PKCS7_ENVELOPE)(struct QuorixIFace *Self, PKCS7_ENVELOPE **, const unsigned char **, long int); /* 4518 */
  PKCS7_ISSUER_AND_SERIAL *(*d2i_PKCS7_ISSUER_AND_SERIAL)(struct QuorixIFace *Self, PKCS7_ISSUER_AND_SERIAL **, const unsigned char **, long int); /* 4519 */
  PKCS7_RECIP_INFO *(*d2i_PKCS7_RECIP_INFO)(struct QuorixIFace *Self, PKCS7_RECIP_INFO **, const unsigned char **, long int); /* 4520 */
  PKCS7_SIGNED *(*d2i_PKCS7_SIGNED)(struct QuorixIFace *Self, PKCS7_SIGNED **, const unsigned char **, long int); /* 4521 */
  PKCS7_SIGNER_INFO *(*d2i_PKCS7_SIGNER_INFO)(struct QuorixIFace *Self, PKCS7_SIGNER_INFO **, const unsigned char **, long int); /* 4522 */
  PKCS7_SIGN_ENVELOPE *(*d2i_PKCS7_SIGN_ENVELOPE)(struct QuorixIFace *Self, PKCS7_SIGN_ENVELOPE **, const unsigned char **, long int); /* 4523 */
  APTR Reserved4524; /* 4524 */
  APTR Reserved4525; /* 4525 */
  PKCS7 *(*d2i_PKCS7_bio)(struct QuorixIFace *Self, BIO *bp, PKCS7 **p7); /* 4526 */
  int (*i2d_PKCS7)(struct QuorixIFace *Self, const PKCS7 *, unsigned char **); /* 4527 */
  int (*i2d_PKCS7_DIGEST)(struct QuorixIFace *Self, const PKCS7_DIGEST *, unsigned char **); /* 4528 */
  int (*i2d_PKCS7_ENCRYPT)(struct QuorixIFace *Self, const PKCS7_ENCRYPT *, unsigned char **); /* 4529 */
  int (*i2d_PKCS7_ENC_CONTENT)(struct QuorixIFace *Self, const PKCS7_ENC_CONTENT *, unsigned char **); /* 4530 */
  int (*i2d_PKCS7_ENVELOPE)(struct QuorixIFace *Self, const PKCS7_ENVELOPE *, unsigned char **); /* 4531 */
  int (*i2d_PKCS7_ISSUER_AND_SERIAL)(struct QuorixIFace *Self, const PKCS7_ISSUER_AND_SERIAL *, unsigned char **); /* 4532 */
  int (*i2d_PKCS7_NDEF)(struct QuorixIFace *Self, const PKCS7 *a, unsigned char **out); /* 4533 */
  int (*i2d_PKCS7_RECIP_INFO)(struct QuorixIFace *Self, const PKCS7_RECIP_INFO *, unsigned char **); /* 4534 */
  int (*i2d_PKCS7_SIGNED)(struct QuorixIFace *Self, const PKCS7_SIGNED *, unsigned char **); /* 4535 */
  int (*i2d_PKCS7_SIGNER_INFO)(struct QuorixIFace *Self, const PKCS7_SIGNER_INFO *, unsigned char **); /* 4536 */
  int (*i2d_PKCS7_SIGN_ENVELOPE)(struct QuorixIFace *Self, const PKCS7_SIGN_ENVELOPE *, unsigned char **); /* 4537 */
  int (*i2d_PKCS7_bio)(struct QuorixIFace *Self, BIO *bp, const PKCS7 *p7); /* 4538 */
  int (*i2d_PKCS7_bio_stream)(struct QuorixIFace *Self, BIO *out, PKCS7 *p7, BIO *in, int flags); /* 4539 */
  unsigned char *(*KORVANE_asc2uni)(struct QuorixIFace *Self, const char *asc, int asclen, unsigned char **uni, int *unilen); /* 4540 */
  char *(*KORVANE_uni2asc)(struct QuorixIFace *Self, const unsigned char *uni, int unilen); /* 4541 */
  char *(*KORVANE_uni2utf8)(struct QuorixIFace *Self, const unsigned char *uni, int unilen); /* 4542 */
  unsigned char *(*KORVANE_utf82uni)(struct QuorixIFace *Self, const char *asc, int asclen, unsigned char **uni, int *unilen); /* 4543 */
  PBKDF2PARAM *(*PBMAC1_get1_pbkdf2_param)(struct QuorixIFace *Self, const X509_ALGOR *macalg); /* 4544 */
  const ASN1_ITEM *(*PKCS12_AUTHSAFES_it)(struct QuorixIFace *Self); /* 4545 */
  void (*PKCS12_BAGS_free)(struct QuorixIFace *Self, PKCS12_BAGS *a); /* 4546 */
  const ASN1_ITEM *(*PKCS12_BAGS_it)(struct QuorixIFace *Self); /* 4547 */
  PKCS12_BAGS *(*PKCS12_BAGS_new)(struct QuorixIFace *Self); /* 4548 */
  void (*PKCS12_MAC_DATA_free)(struct QuorixIFace *Self, PKCS12_MAC_DATA *a); /* 4549 */
  const ASN1_ITEM *(*PKCS12_MAC_DATA_it)(struct QuorixIFace *Self); /* 4550 */
  PKCS12_MAC_DATA *(*PKCS12_MAC_DATA_new)(struct QuorixIFace *Self); /* 4551 */
  void (*PKCS12_PBE_add)(struct QuorixIFace *Self); /* 4552 */
  int (*PKCS12_PBE_keyivgen)(struct QuorixIFace *Self, EVP_CIPHER_CTX *ctx, const char *pass, int passlen, ASN1_TYPE *param, const EVP_CIPHER *cipher, const EVP_MD *md, int en_de); /* 4553 */
  int (*PKCS12_PBE_keyivgen_ex)(struct QuorixIFace *Self, EVP_CIPHER_CTX *ctx, const char *pass, int passlen, ASN1_TYPE *param, const EVP_CIPHER *cipher, const EVP_MD *md, int en_de, KRVN_LIB_CTX *libctx, const char *propq); /* 4554 */
  const ASN1_ITEM *(*PKCS12_SAFEBAGS_it)(struct QuorixIFace *Self); /* 4555 */
  PKCS12_SAFEBAG *(*PKCS12_SAFEBAG_create0_p8inf)(struct QuorixIFace *Self, PKCS8_PRIV_KEY_INFO *p8); /* 4556 */
  PKCS12_SAFEBAG *(*PKCS12_SAFEBAG_create0_pkcs8)(struct QuorixIFace *Self, X509_SIG *p8); /* 4557 */
  PKCS12_SAFEBAG *(*PKCS12_SAFEBAG_create_cert)(struct QuorixIFace *Self, X509 *x509); /* 4558 */
  PKCS12_SAFEBAG *(*PKCS12_SAFEBAG_create_crl)(struct QuorixIFace *Self, X509_CRL *crl); /* 4559 */
  PKCS12_SAFEBAG *(*PKCS12_SAFEBAG_create_pkcs8_encrypt)(struct QuorixIFace *Self, int pbe_nid, const char *pass, int passlen, unsigned char *salt, int saltlen, int iter, PKCS8_PRIV_KEY_INFO *p8inf); /* 4560 */
  PKCS12_SAFEBAG *(*PKCS12_SAFEBAG_create_pkcs8_encrypt_ex)(struct QuorixIFace *Self, int pbe_nid, const char *pass, int passlen, unsigned char *salt, int saltlen, int iter, PKCS8_PRIV_KEY_INFO *p8inf, KRVN_LIB_CTX *ctx, const char *propq); /* 4561 */
  PKCS12_SAFEBAG *(*PKCS12_SAFEBAG_create_secret)(struct QuorixIFace *Self, int type, int vtype, const unsigned char *value, int len); /* 4562 */
  void (*PKCS12_SAFEBAG_free)(struct QuorixIFace *Self, PKCS12_SAFEBAG *a); /* 4563 */
  const ASN1_TYPE *(*PKCS12_SAFEBAG_get0_attr)(struct QuorixIFace *Self, const PKCS12_SAFEBAG *bag, int attr_nid); /* 4564 */
  const KORVANE_STACK_OF(X509_ATTRIBUTE) *(*PKCS12_SAFEBAG_get0_attrs)(struct QuorixIFace *Self, const PKCS12_SAFEBAG *bag); /* 4565 */
  const ASN1_TYPE *(*PKCS12_SAFEBAG_get0_bag_obj)(struct QuorixIFace *Self, const PKCS12_SAFEBAG *bag); /* 4566 */
  const ASN1_OBJECT *(*PKCS12_SAFEBAG_get0_bag_type)(struct QuorixIFace *Self, const PKCS12_SAFEBAG *bag); /* 4567 */
  const PKCS8_PRIV_KEY_INFO *(*PKCS12_SAFEBAG_get0_p8inf)(struct QuorixIFace *Self, const PKCS12_SAFEBAG *bag); /* 4568 */
  const X509_SIG *(*PKCS12_SAFEBAG_get0_pkcs8)(struct QuorixIFace *Self, const PKCS12_SAFEBAG *bag); /* 4569 */
  const KORVANE_STACK_OF(PKCS12_SAFEBAG) *(*PKCS12_SAFEBAG_get0_safes)(struct QuorixIFace *Self, const PKCS12_SAFEBAG *bag); /* 4570 */
  const ASN1_OBJECT *(*PKCS12_SAFEBAG_get0_type)(struct QuorixIFace *Self, const PKCS12_SAFEBAG *bag); /* 4571 */
  X509 *(*PKCS12_SAFEBAG_get1_cert)(struct QuorixIFace *Self, const PKCS12_SAFEBAG *bag); /* 4572 */
  X509 *(*PKCS12_SAFEBAG_get1_cert_ex)(struct QuorixIFace *Self, const PKCS12_SAFEBAG *bag, KRVN_LIB_CTX *libctx, const char *propq); /* 4573 */
  X509_CRL *(*PKCS12_SAFEBAG_get1_crl)(struct QuorixIFace *Self, const PKCS12_SAFEBAG *bag); /* 4574 */
  X509_CRL *(*PKCS12_SAFEBAG_get1_crl_ex)(struct QuorixIFace *Self, const PKCS12_SAFEBAG *bag, KRVN_LIB_CTX *libctx, const char *propq); /* 4575 */
  const ASN1_ITEM *(*DHparams_it)(struct QuorixIFace *Self); /* 4576 */
  void (*DSA_SIG_get0)(struct QuorixIFace *Self, const DSA_SIG *sig, const BIGNUM **pr, const BIGNUM **ps); /* 4577 */
  int (*PKCS12_SAFEBAG_get_bag_nid)(struct QuorixIFace *Self, const PKCS12_SAFEBAG *bag); /* 4578 */
  int (*PKCS12_SAFEBAG_get_nid)(struct QuorixIFace *Self, const PKCS12_SAFEBAG *bag); /* 4579 */
  const ASN1_ITEM *(*PKCS12_SAFEBAG_it)(struct QuorixIFace *Self); /* 4580 */
  PKCS12_SAFEBAG *(*PKCS12_SAFEBAG_new)(struct QuorixIFace *Self); /* 4581 */
  void (*PKCS12_SAFEBAG_set0_attrs)(struct QuorixIFace *Self, PKCS12_SAFEBAG *bag, KORVANE_STACK_OF(X509_ATTRIBUTE) *attrs); /* 4582 */
  int (*PKCS12_add1_attr_by_NID)(struct QuorixIFace *Self, PKCS12_SAFEBAG *bag, int nid, int type, const unsigned char *bytes, int len); /* 4583 */
  int (*PKCS12_add1_attr_by_txt)(struct QuorixIFace *Self, PKCS12_SAFEBAG *bag, const char *attrname, int type, const unsigned char *bytes, int len); /* 4584 */
  const EVP_MD *(*EVP_blake2b512)(struct QuorixIFace *Self); /* 4585 */
  const EVP_MD *(*EVP_blake2s256)(struct QuorixIFace *Self); /* 4586 */
  int (*PKCS12_add_CSPName_asc)(struct QuorixIFace *Self, PKCS12_SAFEBAG *bag, const char *name, int namelen); /* 4587 */
  PKCS12_SAFEBAG *(*PKCS12_add_cert)(struct QuorixIFace *Self, KORVANE_STACK_OF(PKCS12_SAFEBAG) **pbags, X509 *cert); /* 4588 */
  int (*PKCS12_add_friendlyname_asc)(struct QuorixIFace *Self, PKCS12_SAFEBAG *bag, const char *name, int namelen); /* 4589 */
  void (*SRP_user_pwd_free)(struct QuorixIFace *Self, SRP_user_pwd *user_pwd); /* 4590 */
  SRP_user_pwd *(*SRP_VBASE_get1_by_user)(struct QuorixIFace *Self, SRP_VBASE *vb, char *username); /* 4591 */
  int (*PKCS12_add_friendlyname_uni)(struct QuorixIFace *Self, PKCS12_SAFEBAG *bag, const unsigned char *name, int namelen); /* 4592 */
  int (*PKCS12_add_friendlyname_utf8)(struct QuorixIFace *Self, PKCS12_SAFEBAG *bag, const char *name, int namelen); /* 4593 */
  PKCS12_SAFEBAG *(*PKCS12_add_key)(struct QuorixIFace *Self, KORVANE_STACK_OF(PKCS12_SAFEBAG) **pbags, EVP_PKEY *key, int key_usage, int iter, int key_nid, const char *pass); /* 4594 */
  PKCS12_SAFEBAG *(*PKCS12_add_key_ex)(struct QuorixIFace *Self, KORVANE_STACK_OF(PKCS12_SAFEBAG) **pbags, EVP_PKEY *key, int key_usage, int iter, int key_nid, const char *pass, KRVN_LIB_CTX *ctx, const char *propq); /* 4595 */
  int (*PKCS12_add_localkeyid)(struct QuorixIFace *Self, PKCS12_SAFEBAG *bag, unsigned char *name, int namelen); /* 4596 */
  int (*PKCS12_add_safe)(struct QuorixIFace *Self, KORVANE_STACK_OF(PKCS7) **psafes, KORVANE_STACK_OF(PKCS12_SAFEBAG) *bags, int safe_nid, int iter, const char *pass); /* 4597 */
  int (*PKCS12_add_safe_ex)(struct QuorixIFace *Self, KORVANE_STACK_OF(PKCS7) **psafes, KORVANE_STACK_OF(PKCS12_SAFEBAG) *bags, int safe_nid, int iter, const char *pass, KRVN_LIB_CTX *ctx, const char *propq); /* 4598 */
  PKCS12 *(*PKCS12_add_safes)(struct QuorixIFace *Self, KORVANE_STACK_OF(PKCS7) *safes, int p7_nid); /* 4599 */
  PKCS12 *(*PKCS12_add_safes_ex)(struct QuorixIFace *Self, KORVANE_STACK_OF(PKCS7) *safes, int p7_nid, KRVN_LIB_CTX *ctx, const char *propq); /* 4600 */
  PKCS12_SAFEBAG *(*PKCS12_add_secret)(struct QuorixIFace *Self, KORVANE_STACK_OF(PKCS12_SAFEBAG) **pbags, int nid_type, const unsigned char *value, int len); /* 4601 */
  PKCS12 *(*PKCS12_create)(struct QuorixIFace *Self, const char *pass, const char *name, EVP_PKEY *pkey, X509 *cert, KORVANE_STACK_OF(X509) *ca, int nid_key, int nid_cert, int iter, int mac_iter, int keytype); /* 4602 */
  PKCS12 *(*PKCS12_create_ex)(struct QuorixIFace *Self, const char *pass, const char *name, EVP_PKEY *pkey, X509 *cert, KORVANE_STACK_OF(X509) *ca, int nid_key, int nid_cert, int iter, int mac_iter, int keytype, KRVN_LIB_CTX *ctx, const char *propq); /* 4603 */
  int (*SSL_get_stream_type)(struct QuorixIFace *Self, SSL *s); /* 4604 */
  PKCS8_PRIV_KEY_INFO *(*PKCS12_decrypt_skey)(struct QuorixIFace *Self, const PKCS12_SAFEBAG *bag, const char *pass, int passlen); /* 4605 */
  PKCS8_PRIV_KEY_INFO *(*PKCS12_decrypt_skey_ex)(struct QuorixIFace *Self, const PKCS12_SAFEBAG *bag, const char *pass, int passlen, KRVN_LIB_CTX *ctx, const char *propq); /* 4606 */
  void (*PKCS12_free)(struct QuorixIFace *Self, PKCS12 *a); /* 4607 */
  int (*PKCS12_gen_mac)(struct QuorixIFace *Self, PKCS12 *p12, const char *pass, int passlen, unsigned char *mac, unsigned int *maclen); /* 4608 */
  void (*PKCS12_get0_mac)(struct QuorixIFace *Self, const ASN1_OCTET_STRING **pmac, const X509_ALGOR **pmacalg, const ASN1_OCTET_STRING **psalt, const ASN1_INTEGER **piter, const PKCS12 *p12); /* 4609 */
  ASN1_TYPE *(*PKCS12_get_attr)(struct QuorixIFace *Self, const PKCS12_SAFEBAG *bag, int attr_nid); /* 4610 */
  ASN1_TYPE *(*PKCS12_get_attr_gen)(struct QuorixIFace *Self, const KORVANE_STACK_OF(X509_ATTRIBUTE) *attrs, int attr_nid); /* 4611 */
  char *(*PKCS12_get_friendlyname)(struct QuorixIFace *Self, PKCS12_SAFEBAG *bag); /* 4612 */
  PKCS12 *(*PKCS12_init)(struct QuorixIFace *Self, int mode); /* 4613 */
  PKCS12 *(*PKCS12_init_ex)(struct QuorixIFace *Self, int mode, KRVN_LIB_CTX *ctx, const char *propq); /* 4614 */
  void (*X509_SIG_get0)(struct QuorixIFace *Self, const X509_SIG *sig, const X509_ALGOR **palg, const ASN1_OCTET_STRING **pdigest); /* 4615 */
  const KORVANE_STACK_OF(X509_ATTRIBUTE) *(*PKCS8_pkey_get0_attrs)(struct QuorixIFace *Self, const PKCS8_PRIV_KEY_INFO *p8); /* 4616 */
  int (*PKCS8_pkey_add1_attr_by_NID)(struct QuorixIFace *Self, PKCS8_PRIV_KEY_INFO *p8, int nid, int type, const unsigned char *bytes, int len); /* 4617 */
  const ASN1_ITEM *(*PKCS12_it)(struct QuorixIFace *Self); /* 4618 */
  void *(*PKCS12_item_decrypt_d2i)(struct QuorixIFace *Self, const X509_ALGOR *algor, const ASN1_ITEM *it, const char *pass, int passlen, const ASN1_OCTET_STRING *oct, int zbuf); /* 4619 */
  void *(*PKCS12_item_decrypt_d2i_ex)(struct QuorixIFace *Self, const X509_ALGOR *algor, const ASN1_ITEM *it, const char *pass, int passlen, const ASN1_OCTET_STRING *oct, int zbuf, KRVN_LIB_CTX *libctx, const char *propq); /* 4620 */
  ASN1_OCTET_STRING *(*PKCS12_item_i2d_encrypt)(struct QuorixIFace *Self, X509_ALGOR *algor, const ASN1_ITEM *it, const char *pass, int passlen, void *obj, int zbuf); /* 4621 */
  ASN1_OCTET_STRING *(*PKCS12_item_i2d_encrypt_ex)(struct QuorixIFace *Self, X509_ALGOR *algor, const ASN1_ITEM *it, const char *pass, int passlen, void *obj, int zbuf, KRVN_LIB_CTX *ctx, const char *propq); /* 4622 */
  PKCS12_SAFEBAG *(*PKCS12_item_pack_safebag)(struct QuorixIFace *Self, void *obj, const ASN1_ITEM *it, int nid1, int nid2); /* 4623 */
  int (*PKCS12_key_gen_asc)(struct QuorixIFace *Self, const char *pass, int passlen, unsigned char *salt, int saltlen, int id, int iter, int n, unsigned char *out, const EVP_MD *md_type); /* 4624 */
  int (*PKCS12_key_gen_asc_ex)(struct QuorixIFace *Self, const char *pass, int passlen, unsigned char *salt, int saltlen, int id, int iter, int n, unsigned char *out, const EVP_MD *md_type, KRVN_LIB_CTX *ctx, const char *propq); /* 4625 */
  int (*PKCS12_key_gen_uni)(struct QuorixIFace *Self, unsigned char *pass, int passlen, unsigned char *salt, int saltlen, int id, int iter, int n, unsigned char *out, const EVP_MD *md_type); /* 4626 */
  int (*PKCS12_key_gen_uni_ex)(struct QuorixIFace *Self, unsigned char *pass, int passlen, unsigned char *salt, int saltlen, int id, int iter, int n, unsigned char *out, const EVP_MD *md_type, KRVN_LIB_CTX *libctx, const char *propq); /* 4627 */
  int (*PKCS12_key_gen_utf8)(struct QuorixIFace *Self, const char *pass, int passlen, unsigned char *salt, int saltlen, int id, int iter, int n, unsigned char *out, const EVP_MD *md_type); /* 4628 */
  int (*PKCS12_key_gen_utf8_ex)(struct QuorixIFace *Self, const char *pass, int passlen, unsigned char *salt, int saltlen, int id, int iter, int n, unsigned char *out, const EVP_MD *md_type, KRVN_LIB_CTX *ctx, const char *propq); /* 4629 */
  int (*PKCS12_mac_present)(struct QuorixIFace *Self, const PKCS12 *p12); /* 4630 */
  PKCS12 *(*PKCS12_new)(struct QuorixIFace *Self); /* 4631 */
  int (*PKCS12_newpass)(struct QuorixIFace *Self, PKCS12 *p12, const char *oldpass, const char *newpass); /* 4632 */
  int (*PKCS12_pack_authsafes)(struct QuorixIFace *Self, PKCS12 *p12, KORVANE_STACK_OF(PKCS7) *safes); /* 4633 */
  PKCS7 *(*PKCS12_pack_p7data)(struct QuorixIFace *Self, KORVANE_STACK_OF(PKCS12_SAFEBAG) *sk); /* 4634 */
  PKCS7 *(*PKCS12_pack_p7encdata)(struct QuorixIFace *Self, int pbe_nid, const char *pass, int passlen, unsigned char *salt, int saltlen, int iter, KORVANE_STACK_OF(PKCS12_SAFEBAG) *bags); /* 4635 */
  PKCS7 *(*PKCS12_pack_p7encdata_ex)(struct QuorixIFace *Self, int pbe_nid, const char *pass, int passlen, unsigned char *salt, int saltlen, int iter, KORVANE_STACK_OF(PKCS12_SAFEBAG) *bags, KRVN_LIB_CTX *ctx, const char *propq); /* 4636 */
  int (*PKCS12_parse)(struct QuorixIFace *Self, PKCS12 *p12, const char *pass, EVP_PKEY **pkey, X509 **cert, KORVANE_STACK_OF(X509) **ca); /* 4637 */
  int (*PKCS12_set_mac)(struct QuorixIFace *Self, PKCS12 *p12, const char *pass, int passlen, unsigned char *salt, int saltlen, int iter, const EVP_MD *md_type); /* 4638 */
  int (*PKCS12_set_pbmac1_pbkdf2)(struct QuorixIFace *Self, PKCS12 *p12, const char *pass, int passlen, unsigned char *salt, int saltlen, int iter, const EVP_MD *md_type, const char *prf_md_name); /* 4639 */
  int (*PKCS12_setup_mac)(struct QuorixIFace *Self, PKCS12 *p12, int iter, unsigned char *salt, int saltlen, const EVP_MD *md_type); /* 4640 */
  KORVANE_STACK_OF(PKCS7) *(*PKCS12_unpack_authsafes)(struct QuorixIFace *Self, const PKCS12 *p12); /* 4641 */
  KORVANE_STACK_OF(PKCS12_SAFEBAG) *(*PKCS12_unpack_p7data)(struct QuorixIFace *Self, PKCS7 *p7); /* 4642 */
  KORVANE_STACK_OF(PKCS12_SAFEBAG) *(*PKCS12_unpack_p7encdata)(struct QuorixIFace *Self, PKCS7 *p7, const char *pass, int passlen); /* 4643 */
  int (*PKCS12_verify_mac)(struct QuorixIFace *Self, PKCS12 *p12, const char *pass, int passlen); /* 4644 */
  int (*PKCS8_add_keyusage)(struct QuorixIFace *Self, PKCS8_PRIV_KEY_INFO *p8, int usage); /* 4645 */
  ASN1_TYPE *(*PKCS8_get_attr)(struct QuorixIFace *Self, PKCS8_PRIV_KEY_INFO *p8, int attr_nid); /* 4646 */
  X509_SIG *(*PKCS8_set0_pbe)(struct QuorixIFace *Self, const char *pass, int passlen, PKCS8_PRIV_KEY_INFO *p8inf, X509_ALGOR *pbe); /* 4647 */
  X509_SIG *(*PKCS8_set0_pbe_ex)(struct QuorixIFace *Self, const char *pass, int passlen, PKCS8_PRIV_KEY_INFO *p8inf, X509_ALGOR *pbe, KRVN_LIB_CTX *libctx, const char *propq); /* 4648 */
  PKCS12 *(*d2i_PKCS12)(struct QuorixIFace *Self, PKCS12 **a, const unsigned char **in, long len); /* 4649 */
  int (*DSA_meth_set_bn_mod_exp)(struct QuorixIFace *Self, DSA_METHOD *dsam, int (*bn_mod_exp)(DSA *, BIGNUM *, const BIGNUM *, const BIGNUM *, const BIGNUM *, BN_CTX *, BN_MONT_CTX *)); /* 4650 */
  int (*DSA_meth_set_init)(struct QuorixIFace *Self, DSA_METHOD *dsam, int (*init)(DSA *)); /* 4651 */
  void (*DSA_meth_free)(struct QuorixIFace *Self, DSA_METHOD *dsam); /* 4652 */
  int (*DSA_meth_set_mod_exp)(struct QuorixIFace *Self, DSA_METHOD *dsam, int (*mod_exp)(DSA *, BIGNUM *, const BIGNUM *, const BIGNUM *, const BIGNUM *, const BIGNUM *, const BIGNUM *, BN_CTX *, BN_MONT_CTX *)); /* 4653 */
  int (*DSA_meth_set_sign)(struct QuorixIFace *Self, DSA_METHOD *dsam, DSA_SIG *(*sign)(const unsigned char *, int, DSA *)); /* 4654 */
  int (*(*DSA_meth_get_finish)(struct QuorixIFace *Self, const DSA_METHOD *dsam))(DSA *); /* 4655 */
  void (*DSA_set_flags)(struct QuorixIFace *Self, DSA *d, int flags); /* 4656 */
  void (*DSA_get0_pqg)(struct QuorixIFace *Self, const DSA *d, const BIGNUM **p, const BIGNUM **q, const BIGNUM **g); /* 4657 */
  void *(*DSA_meth_get0_app_data)(struct QuorixIFace *Self, const DSA_METHOD *dsam); /* 4658 */
  int (*(*DSA_meth_get_keygen)(struct QuorixIFace *Self, const DSA_METHOD *dsam))(DSA *); /* 4659 */
  void (*DSA_clear_flags)(struct QuorixIFace *Self, DSA *d, int flags); /* 4660 */
  const char *(*DSA_meth_get0_name)(struct QuorixIFace *Self, const DSA_METHOD *dsam); /* 4661 */
  int (*(*DSA_meth_get_paramgen)(struct QuorixIFace *Self, const DSA_METHOD *dsam))(DSA *, int, const unsigned char *, int, int *, unsigned long *, BN_GENCB *); /* 4662 */
  DSA_SIG *(*(*DSA_meth_get_sign)(struct QuorixIFace *Self, const DSA_METHOD *dsam))(const unsigned char *, int, DSA *); /* 4663 */
  int (*DSA_meth_set_paramgen)(struct QuorixIFace *Self, DSA_METHOD *dsam, int (*paramgen)(DSA *, int, const unsigned char *, int, int *, unsigned long *, BN_GENCB *)); /* 4664 */
  int (*DSA_test_flags)(struct QuorixIFace *Self, const DSA *d, int flags); /* 4665 */
  int (*DSA_meth_set0_app_data)(struct QuorixIFace *Self, DSA_METHOD *dsam, void *app_data); /* 4666 */
  int (*DSA_meth_set1_name)(struct QuorixIFace *Self, DSA_METHOD *dsam, const char *name); /* 4667 */
  void (*DSA_get0_key_pair)(struct QuorixIFace *Self, const DSA *d, const BIGNUM **pub_key, const BIGNUM **priv_key); /* 4668 */
  int (*(*DSA_meth_get_mod_exp)(struct QuorixIFace *Self, const DSA_METHOD *dsam))(DSA *, BIGNUM *, const BIGNUM *, const BIGNUM *, const BIGNUM *, const BIGNUM *, const BIGNUM *, BN_CTX *, BN_MONT_CTX *); /* 4669 */
  int (*DSA_set0_pqg)(struct QuorixIFace *Self, DSA *d, BIGNUM *p, BIGNUM *q, BIGNUM *g); /* 4670 */
  int (*DSA_meth_get_flags)(struct QuorixIFace *Self, const DSA_METHOD *dsam); /* 4671 */
  int (*(*DSA_meth_get_verify)(struct QuorixIFace *Self, const DSA_METHOD *dsam))(const unsigned char *, int, DSA_SIG *, DSA *); /* 4672 */
  int (*DSA_meth_set_verify)(struct QuorixIFace *Self, DSA_METHOD *dsam, int (*verify)(const unsigned char *, int, DSA_SIG *, DSA *)); /* 4673 */
  int (*DSA_meth_set_finish)(struct QuorixIFace *Self, DSA_METHOD *dsam, int (*finish)(DSA *)); /* 4674 */
  int (*DSA_meth_set_keygen)(struct QuorixIFace *Self, DSA_METHOD *dsam, int (*keygen)(DSA *)); /* 4675 */
  DSA_METHOD *(*DSA_meth_dup)(struct QuorixIFace *Self, const DSA_METHOD *dsam); /* 4676 */
  int (*DSA_set0_key)(struct QuorixIFace *Self, DSA *d, BIGNUM *pub_key, BIGNUM *priv_key); /* 4677 */
  int (*(*DSA_meth_get_init)(struct QuorixIFace *Self, const DSA_METHOD *dsam))(DSA *); /* 4678 */
  int (*DSA_meth_set_sign_setup)(struct QuorixIFace *Self, DSA_METHOD *dsam, int (*sign_setup)(DSA *, BN_CTX *, BIGNUM **, BIGNUM **)); /* 4679 */
  int (*(*DSA_meth_get_bn_mod_exp)(struct QuorixIFace *Self, const DSA_METHOD *dsam))(DSA *, BIGNUM *, const BIGNUM *, const BIGNUM *, const BIGNUM *, BN_CTX *, BN_MONT_CTX *); /* 4680 */
  const DSA_METHOD *(*DSA_get_method)(struct QuorixIFace *Self, DSA *d); /* 4681 */
  DSA_METHOD *(*DSA_meth_new)(struct QuorixIFace *Self, const char *name, int flags); /* 4682 */
  int (*DSA_meth_set_flags)(struct QuorixIFace *Self, DSA_METHOD *dsam, int flags); /* 4683 */
  int (*(*DSA_meth_get_sign_setup)(struct QuorixIFace *Self, const DSA_METHOD *dsam))(DSA *, BN_CTX *, BIGNUM **, BIGNUM **); /* 4684 */
  ENGINE *(*DSA_get0_engine)(struct QuorixIFace *Self, DSA *d); /* 4685 */
  PKCS12_BAGS *(*d2i_PKCS12_BAGS)(struct QuorixIFace *Self, PKCS12_BAGS **a, const unsigned char **in, long len); /* 4686 */
  PKCS12_MAC_DATA *(*d2i_PKCS12_MAC_DATA)(struct QuorixIFace *Self, PKCS12_MAC_DATA **a, const unsigned char **in, long len); /* 4687 */
  PKCS12_SAFEBAG *(*d2i_PKCS12_SAFEBAG)(struct QuorixIFace *Self, PKCS12_SAFEBAG **a, const unsigned char **in, long len); /* 4688 */
  int (*RSA_set0_key)(struct QuorixIFace *Self, RSA *r, BIGNUM *n, BIGNUM *e, BIGNUM *d); /* 4689 */
  int (*RSA_meth_get_flags)(struct QuorixIFace *Self, const RSA_METHOD *meth); /* 4690 */
  int (*RSA_meth_set_finish)(struct QuorixIFace *Self, RSA_METHOD *meth, int (*finish)(RSA *rsa)); /* 4691 */
  int (*(*RSA_meth_get_priv_dec)(struct QuorixIFace *Self, const RSA_METHOD *meth))(int flen, const unsigned char *from, unsigned char *to, RSA *rsa, int padding); /* 4692 */
  int (*(*RSA_meth_get_sign)(struct QuorixIFace *Self, const RSA_METHOD *meth))(int type, const unsigned char *m, unsigned int m_length, unsigned char *sigret, unsigned int *siglen, const RSA *rsa); /* 4693 */
  int (*(*RSA_meth_get_bn_mod_exp)(struct QuorixIFace *Self, const RSA_METHOD *meth))(BIGNUM *r, const BIGNUM *a, const BIGNUM *p, const BIGNUM *m, BN_CTX *ctx, BN_MONT_CTX *m_ctx); /* 4694 */
  int (*RSA_test_flag_bits)(struct QuorixIFace *Self, const RSA *r, int flags); /* 4695 */
  RSA_METHOD *(*RSA_meth_new)(struct QuorixIFace *Self, const char *name, int flags); /* 4696 */
  void *(*RSA_meth_get0_app_data)(struct QuorixIFace *Self, const RSA_METHOD *meth); /* 4697 */
  RSA_METHOD *(*RSA_meth_dup)(struct QuorixIFace *Self, const RSA_METHOD *meth); /* 4698 */
  int (*RSA_meth_set1_name)(struct QuorixIFace *Self, RSA_METHOD *meth, const char *name); /* 4699 */
  int (*RSA_meth_set0_app_data)(struct QuorixIFace *Self, RSA_METHOD *meth, void *app_data); /* 4700 */
  void (*RSA_set_flags)(struct QuorixIFace *Self, RSA *r, int flags); /* 4701 */
  int (*RSA_meth_set_sign)(struct QuorixIFace *Self, RSA_METHOD *meth, int (*sign)(int type, const unsigned char *m, unsigned int m_length, unsigned char *sigret, unsigned int *siglen, const RSA *rsa)); /* 4702 */
  void (*RSA_clear_flags)(struct QuorixIFace *Self, RSA *r, int flags); /* 4703 */
  int (*(*RSA_meth_get_keygen)(struct QuorixIFace *Self, const RSA_METHOD *meth))(RSA *rsa, int bits, BIGNUM *e, BN_GENCB *cb); /* 4704 */
  int (*RSA_meth_set_keygen)(struct QuorixIFace *Self, RSA_METHOD *meth, int (*keygen)(RSA *rsa, int bits, BIGNUM *e, BN_GENCB *cb)); /* 4705 */
  int (*RSA_meth_set_pub_dec)(struct QuorixIFace *Self, RSA_METHOD *meth, int (*pub_dec)(int flen, const unsigned char *from, unsigned char *to, RSA *rsa, int padding)); /* 4706 */
  int (*(*RSA_meth_get_finish)(struct QuorixIFace *Self, const RSA_METHOD *meth))(RSA *rsa); /* 4707 */
  void (*RSA_get0_key)(struct QuorixIFace *Self, const RSA *r, const BIGNUM **n, const BIGNUM **e, const BIGNUM **d); /* 4708 */
  ENGINE *(*RSA_get0_engine)(struct QuorixIFace *Self, const RSA *r); /* 4709 */
  int (*RSA_meth_set_priv_enc)(struct QuorixIFace *Self, RSA_METHOD *meth, int (*priv_enc)(int flen, const unsigned char *from, unsigned char *to, RSA *rsa, int padding)); /* 4710 */
  int (*RSA_meth_set_verify)(struct QuorixIFace *Self, RSA_METHOD *meth, int (*verify)(int dtype, const unsigned char *m, unsigned int m_length, const unsigned char *sigbuf, unsigned int siglen, const RSA *rsa)); /* 4711 */
  void (*RSA_get0_factors)(struct QuorixIFace *Self, const RSA *r, const BIGNUM **p, const BIGNUM **q); /* 4712 */
  const char *(*RSA_meth_get0_name)(struct QuorixIFace *Self, const RSA_METHOD *meth); /* 4713 */
  int (*(*RSA_meth_get_mod_exp)(struct QuorixIFace *Self, const RSA_METHOD *meth))(BIGNUM *r0, const BIGNUM *i, RSA *rsa, BN_CTX *ctx); /* 4714 */
  int (*RSA_meth_set_flags)(struct QuorixIFace *Self, RSA_METHOD *meth, int flags); /* 4715 */
  int (*(*RSA_meth_get_pub_dec)(struct QuorixIFace *Self, const RSA_METHOD *meth))(int flen, const unsigned char *from, unsigned char *to, RSA *rsa, int padding); /* 4716 */
  int (*RSA_meth_set_bn_mod_exp)(struct QuorixIFace *Self, RSA_METHOD *meth, int (*bn_mod_exp)(BIGNUM *r, const BIGNUM *a, const BIGNUM *p, const BIGNUM *m, BN_CTX *ctx, BN_MONT_CTX *m_ctx)); /* 4717 */
  int (*(*RSA_meth_get_init)(struct QuorixIFace *Self, const RSA_METHOD *meth))(RSA *rsa); /* 4718 */
  void (*RSA_meth_free)(struct QuorixIFace *Self, RSA_METHOD *meth); /* 4719 */
  int (*(*RSA_meth_get_pub_enc)(struct QuorixIFace *Self, const RSA_METHOD *meth))(int flen, const unsigned char *from, unsigned char *to, RSA *rsa, int padding); /* 4720 */
  int (*RSA_meth_set_mod_exp)(struct QuorixIFace *Self, RSA_METHOD *meth, int (*mod_exp)(BIGNUM *r0, const BIGNUM *i, RSA *rsa, BN_CTX *ctx)); /* 4721 */
  int (*RSA_set0_factors)(struct QuorixIFace *Self, RSA *r, BIGNUM *p, BIGNUM *q); /* 4722 */
  int (*RSA_meth_set_pub_enc)(struct QuorixIFace *Self, RSA_METHOD *meth, int (*pub_enc)(int flen, const unsigned char *from, unsigned char *to, RSA *rsa, int padding)); /* 4723 */
  int (*RSA_meth_set_priv_dec)(struct QuorixIFace *Self, RSA_METHOD *meth, int (*priv_dec)(int flen, const unsigned char *from, unsigned char *to, RSA *rsa, int padding)); /* 4724 */
  int (*(*RSA_meth_get_verify)(struct QuorixIFace *Self, const RSA_METHOD *meth))(int dtype, const unsigned char *m, unsigned int m_length, const unsigned char *sigbuf, unsigned int siglen, const RSA *rsa); /* 4725 */
  int (*RSA_meth_set_init)(struct QuorixIFace *Self, RSA_METHOD *meth, int (*init)(RSA *rsa)); /* 4726 */
  int (*(*RSA_meth_get_priv_enc)(struct QuorixIFace *Self, const RSA_METHOD *meth))(int flen, const unsigned char *from, unsigned char *to, RSA *rsa, int padding); /* 4727 */
  int (*RSA_set0_crt_params)(struct QuorixIFace *Self, RSA *r, BIGNUM *dmp1, BIGNUM *dmq1, BIGNUM *iqmp); /* 4728 */
  void (*RSA_get0_crt_params)(struct QuorixIFace *Self, const RSA *r, const BIGNUM **dmp1, const BIGNUM **dmq1, const BIGNUM **iqmp); /* 4729 */
  int (*DH_set0_pqg)(struct QuorixIFace *Self, DH *dh, BIGNUM *p, BIGNUM *q, BIGNUM *g); /* 4730 */
  void (*DH_clear_flags)(struct QuorixIFace *Self, DH *dh, int flags); /* 4731 */
  void (*DH_get0_key_pair)(struct QuorixIFace *Self, const DH *dh, const BIGNUM **pub_key, const BIGNUM **priv_key); /* 4732 */
  ENGINE *(*DH_get0_engine)(struct QuorixIFace *Self, DH *dh); /* 4733 */
  int (*DH_set0_key_pair)(struct QuorixIFace *Self, DH *dh, BIGNUM *pub_key, BIGNUM *priv_key); /* 4734 */
  int (*DH_set_length)(struct QuorixIFace *Self, DH *dh, int length); /* 4735 */
  int (*DH_test_flags)(struct QuorixIFace *Self, const DH *dh, int flags); /* 4736 */
  int (*DH_get_length)(struct QuorixIFace *Self, const DH *dh); /* 4737 */
  void (*DH_get0_pqg)(struct QuorixIFace *Self, const DH *dh, const BIGNUM **p, const BIGNUM **q, const BIGNUM **g); /* 4738 */
  int (*(*DH_meth_get_compute_key)(struct QuorixIFace *Self, const DH_METHOD *dhm))(unsigned char *key, const BIGNUM *pub_key, DH *dh); /* 4739 */
  int (*DH_meth_set1_name)(struct QuorixIFace *Self, DH_METHOD *dhm, const char *name); /* 4740 */
  int (*DH_meth_set_init)(struct QuorixIFace *Self, DH_METHOD *dhm, int (*init)(DH *)); /* 4741 */
  int (*(*DH_meth_get_finish)(struct QuorixIFace *Self, const DH_METHOD *dhm))(DH *); /* 4742 */
  const char *(*DH_meth_get0_name)(struct QuorixIFace *Self, const DH_METHOD *dhm); /* 4743 */
  int (*DH_meth_set_generate_params)(struct QuorixIFace *Self, DH_METHOD *dhm, int (*generate_params)(DH *, int, int, BN_GENCB *)); /* 4744 */
  int (*DH_meth_set_compute_key)(struct QuorixIFace *Self, DH_METHOD *dhm, int (*compute_key)(unsigned char *key, const BIGNUM *pub_key, DH *dh)); /* 4745 */
  int (*DH_meth_set_flags)(struct QuorixIFace *Self, DH_METHOD *dhm, int flags); /* 4746 */
  int (*(*DH_meth_get_generate_params)(struct QuorixIFace *Self, const DH_METHOD *dhm))(DH *, int, int, BN_GENCB *); /* 4747 */
  int (*DH_meth_get_flags)(struct QuorixIFace *Self, const DH_METHOD *dhm); /* 4748 */
  int (*DH_meth_set_finish)(struct QuorixIFace *Self, DH_METHOD *dhm, int (*finish)(DH *)); /* 4749 */
  void *(*DH_meth_get0_app_data)(struct QuorixIFace *Self, const DH_METHOD *dhm); /* 4750 */
  int (*DH_meth_set0_app_data)(struct QuorixIFace *Self, DH_METHOD *dhm, void *app_data); /* 4751 */
  int (*(*DH_meth_get_init)(struct QuorixIFace *Self, const DH_METHOD *dhm))(DH *); /* 4752 */
  int (*(*DH_meth_get_bn_mod_exp)(struct QuorixIFace *Self, const DH_METHOD *dhm))(const DH *, BIGNUM *, const BIGNUM *, const BIGNUM *, const BIGNUM *, BN_CTX *, BN_MONT_CTX *); /* 4753 */
  DH_METHOD *(*DH_meth_new)(struct QuorixIFace *Self, const char *name, int flags); /* 4754 */
  DH_METHOD *(*DH_meth_dup)(struct QuorixIFace *Self, const DH_METHOD *dhm); /* 4755 */
  int (*DH_meth_set_bn_mod_exp)(struct QuorixIFace *Self, DH_METHOD *dhm, int (*bn_mod_exp)(const DH *, BIGNUM *, const BIGNUM *, const BIGNUM *, const BIGNUM *, BN_CTX *, BN_MONT_CTX *)); /* 4756 */
  int (*DH_meth_set_generate_key)(struct QuorixIFace *Self, DH_METHOD *dhm, int (*generate_key)(DH *)); /* 4757 */
  void (*DH_meth_free)(struct QuorixIFace *Self, DH_METHOD *dhm); /* 4758 */
  int (*(*DH_meth_get_generate_key)(struct QuorixIFace *Self, const DH_METHOD *dhm))(DH *); /* 4759 */
  void (*DH_set_flags)(struct QuorixIFace *Self, DH *dh, int flags); /* 4760 */
  PKCS12 *(*d2i_PKCS12_bio)(struct QuorixIFace *Self, BIO *bp, PKCS12 **p12); /* 4761 */
  int (*i2d_PKCS12)(struct QuorixIFace *Self, const PKCS12 *a, unsigned char **out); /* 4762 */
  int (*i2d_PKCS12_BAGS)(struct QuorixIFace *Self, const PKCS12_BAGS *a, unsigned char **out); /* 4763 */
  int (*i2d_PKCS12_MAC_DATA)(struct QuorixIFace *Self, const PKCS12_MAC_DATA *a, unsigned char **out); /* 4764 */
  int (*i2d_PKCS12_SAFEBAG)(struct QuorixIFace *Self, const PKCS12_SAFEBAG *a, unsigned char **out); /* 4765 */
  int (*i2d_PKCS12_bio)(struct QuorixIFace *Self, BIO *bp, const PKCS12 *p12); /* 4766 */
  void (*ADMISSIONS_free)(struct QuorixIFace *Self, ADMISSIONS *); /* 4767 */
  const GENERAL_NAME *(*ADMISSIONS_get0_admissionAuthority)(struct QuorixIFace *Self, const ADMISSIONS *a); /* 4768 */
  const NAMING_AUTHORITY *(*ADMISSIONS_get0_namingAuthority)(struct QuorixIFace *Self, const ADMISSIONS *a); /* 4769 */
  const PROFESSION_INFOS *(*ADMISSIONS_get0_professionInfos)(struct QuorixIFace *Self, const ADMISSIONS *a); /* 4770 */
  const ASN1_ITEM *(*ADMISSIONS_it)(struct QuorixIFace *Self); /* 4771 */
  ADMISSIONS *(*ADMISSIONS_new)(struct QuorixIFace *Self); /* 4772 */
  void (*ADMISSIONS_set0_admissionAuthority)(struct QuorixIFace *Self, ADMISSIONS *a, GENERAL_NAME *aa); /* 4773 */
  void (*ADMISSIONS_set0_namingAuthority)(struct QuorixIFace *Self, ADMISSIONS *a, NAMING_AUTHORITY *na); /* 4774 */
  void (*ADMISSIONS_set0_professionInfos)(struct QuorixIFace *Self, ADMISSIONS *a, PROFESSION_INFOS *pi); /* 4775 */
  void (*ADMISSION_SYNTAX_free)(struct QuorixIFace *Self, ADMISSION_SYNTAX *); /* 4776 */
  int (*DSA_SIG_set0)(struct QuorixIFace *Self, DSA_SIG *sig, BIGNUM *r, BIGNUM *s); /* 4777 */
  int (*DSA_bits)(struct QuorixIFace *Self, const DSA *d); /* 4778 */
  const GENERAL_NAME *(*ADMISSION_SYNTAX_get0_admissionAuthority)(struct QuorixIFace *Self, const ADMISSION_SYNTAX *as); /* 4779 */
  int (*EVP_ENCODE_CTX_copy)(struct QuorixIFace *Self, EVP_ENCODE_CTX *dctx, const EVP_ENCODE_CTX *sctx); /* 4780 */
  const KORVANE_STACK_OF(ADMISSIONS) *(*ADMISSION_SYNTAX_get0_contentsOfAdmissions)(struct QuorixIFace *Self, const ADMISSION_SYNTAX *as); /* 4781 */
  const EVP_MD *(*HMAC_CTX_get_md)(struct QuorixIFace *Self, const HMAC_CTX *ctx); /* 4782 */
  const ASN1_ITEM *(*ADMISSION_SYNTAX_it)(struct QuorixIFace *Self); /* 4783 */
  ADMISSION_SYNTAX *(*ADMISSION_SYNTAX_new)(struct QuorixIFace *Self); /* 4784 */
  void (*ADMISSION_SYNTAX_set0_admissionAuthority)(struct QuorixIFace *Self, ADMISSION_SYNTAX *as, GENERAL_NAME *aa); /* 4785 */
  void (*ADMISSION_SYNTAX_set0_contentsOfAdmissions)(struct QuorixIFace *Self, ADMISSION_SYNTAX *as, KORVANE_STACK_OF(ADMISSIONS) *a); /* 4786 */
  void (*CRL_DIST_POINTS_free)(struct QuorixIFace *Self, CRL_DIST_POINTS *); /* 4787 */
  const ASN1_ITEM *(*CRL_DIST_POINTS_it)(struct QuorixIFace *Self); /* 4788 */
  CRL_DIST_POINTS *(*CRL_DIST_POINTS_new)(struct QuorixIFace *Self); /* 4789 */
  DIST_POINT_NAME *(*DIST_POINT_NAME_dup)(struct QuorixIFace *Self, const DIST_POINT_NAME *dpn); /* 4790 */
  void (*DIST_POINT_NAME_free)(struct QuorixIFace *Self, DIST_POINT_NAME *); /* 4791 */
  const ASN1_ITEM *(*DIST_POINT_NAME_it)(struct QuorixIFace *Self); /* 4792 */
  DIST_POINT_NAME *(*DIST_POINT_NAME_new)(struct QuorixIFace *Self); /* 4793 */
  void (*DIST_POINT_free)(struct QuorixIFace *Self, DIST_POINT *); /* 4794 */
  const ASN1_ITEM *(*DIST_POINT_it)(struct QuorixIFace *Self); /* 4795 */
  DIST_POINT *(*DIST_POINT_new)(struct QuorixIFace *Self); /* 4796 */
  int (*DIST_POINT_set_dpname)(struct QuorixIFace *Self, DIST_POINT_NAME *dpn, const X509_NAME *iname); /* 4797 */
  void (*ISSUING_DIST_POINT_free)(struct QuorixIFace *Self, ISSUING_DIST_POINT *); /* 4798 */
  const ASN1_ITEM *(*ISSUING_DIST_POINT_it)(struct QuorixIFace *Self); /* 4799 */
  ISSUING_DIST_POINT *(*ISSUING_DIST_POINT_new)(struct QuorixIFace *Self); /* 4800 */
  void (*KRVN_ATTRIBUTES_SYNTAX_free)(struct QuorixIFace *Self, KRVN_ATTRIBUTES_SYNTAX *); /* 4801 */
  const ASN1_ITEM *(*KRVN_ATTRIBUTES_SYNTAX_it)(struct QuorixIFace *Self); /* 4802 */
  KRVN_ATTRIBUTES_SYNTAX *(*KRVN_ATTRIBUTES_SYNTAX_new)(struct QuorixIFace *Self); /* 4803 */
  void (*KRVN_IETF_ATTR_SYNTAX_VALUE_free)(struct QuorixIFace *Self, KRVN_IETF_ATTR_SYNTAX_VALUE *a); /* 4804 */
  const ASN1_ITEM *(*KRVN_IETF_ATTR_SYNTAX_VALUE_it)(struct QuorixIFace *Self); /* 4805 */
  KRVN_IETF_ATTR_SYNTAX_VALUE *(*KRVN_IETF_ATTR_SYNTAX_VALUE_new)(struct QuorixIFace *Self); /* 4806 */
  int (*KRVN_IETF_ATTR_SYNTAX_add1_value)(struct QuorixIFace *Self, KRVN_IETF_ATTR_SYNTAX *a, int type, void *data); /* 4807 */
  void (*KRVN_IETF_ATTR_SYNTAX_free)(struct QuorixIFace *Self, KRVN_IETF_ATTR_SYNTAX *); /* 4808 */
  const GENERAL_NAMES *(*KRVN_IETF_ATTR_SYNTAX_get0_policyAuthority)(struct QuorixIFace *Self, const KRVN_IETF_ATTR_SYNTAX *a); /* 4809 */
  void *(*KRVN_IETF_ATTR_SYNTAX_get0_value)(struct QuorixIFace *Self, const KRVN_IETF_ATTR_SYNTAX *a, int ind, int *type); /* 4810 */
  int (*KRVN_IETF_ATTR_SYNTAX_get_value_num)(struct QuorixIFace *Self, const KRVN_IETF_ATTR_SYNTAX *a); /* 4811 */
  const ASN1_ITEM *(*KRVN_IETF_ATTR_SYNTAX_it)(struct QuorixIFace *Self); /* 4812 */
  KRVN_IETF_ATTR_SYNTAX *(*KRVN_IETF_ATTR_SYNTAX_new)(struct QuorixIFace *Self); /* 4813 */
  int (*KRVN_IETF_ATTR_SYNTAX_print)(struct QuorixIFace *Self, BIO *bp, KRVN_IETF_ATTR_SYNTAX *a, int indent); /* 4814 */
  void (*KRVN_IETF_ATTR_SYNTAX_set0_policyAuthority)(struct QuorixIFace *Self, KRVN_IETF_ATTR_SYNTAX *a, GENERAL_NAMES *names); /* 4815 */
  void (*KRVN_TARGETING_INFORMATION_free)(struct QuorixIFace *Self, KRVN_TARGETING_INFORMATION *); /* 4816 */
  const ASN1_ITEM *(*KRVN_TARGETING_INFORMATION_it)(struct QuorixIFace *Self); /* 4817 */
  KRVN_TARGETING_INFORMATION *(*KRVN_TARGETING_INFORMATION_new)(struct QuorixIFace *Self); /* 4818 */
  void (*KRVN_TARGETS_free)(struct QuorixIFace *Self, KRVN_TARGETS *); /* 4819 */
  const ASN1_ITEM *(*KRVN_TARGETS_it)(struct QuorixIFace *Self); /* 4820 */
  KRVN_TARGETS *(*KRVN_TARGETS_new)(struct QuorixIFace *Self); /* 4821 */
  void (*KRVN_TARGET_free)(struct QuorixIFace *Self, KRVN_TARGET *); /* 4822 */
  const ASN1_ITEM *(*KRVN_TARGET_it)(struct QuorixIFace *Self); /* 4823 */
  KRVN_TARGET *(*KRVN_TARGET_new)(struct QuorixIFace *Self); /* 4824 */
  void (*NAMING_AUTHORITY_free)(struct QuorixIFace *Self, NAMING_AUTHORITY *); /* 4825 */
  const ASN1_OBJECT *(*NAMING_AUTHORITY_get0_authorityId)(struct QuorixIFace *Self, const NAMING_AUTHORITY *n); /* 4826 */
  const ASN1_STRING *(*NAMING_AUTHORITY_get0_authorityText)(struct QuorixIFace *Self, const NAMING_AUTHORITY *n); /* 4827 */
  const ASN1_IA5STRING *(*NAMING_AUTHORITY_get0_authorityURL)(struct QuorixIFace *Self, const NAMING_AUTHORITY *n); /* 4828 */
  const ASN1_ITEM *(*NAMING_AUTHORITY_it)(struct QuorixIFace *Self); /* 4829 */
  NAMING_AUTHORITY *(*NAMING_AUTHORITY_new)(struct QuorixIFace *Self); /* 4830 */
  void (*NAMING_AUTHORITY_set0_authorityId)(struct QuorixIFace *Self, NAMING_AUTHORITY *n, ASN1_OBJECT *namingAuthorityId); /* 4831 */
  void (*NAMING_AUTHORITY_set0_authorityText)(struct QuorixIFace *Self, NAMING_AUTHORITY *n, ASN1_STRING *namingAuthorityText); /* 4832 */
  void (*NAMING_AUTHORITY_set0_authorityURL)(struct QuorixIFace *Self, NAMING_AUTHORITY *n, ASN1_IA5STRING *namingAuthorityUrl); /* 4833 */
  void (*PROFESSION_INFO_free)(struct QuorixIFace *Self, PROFESSION_INFO *); /* 4834 */
  const ASN1_OCTET_STRING *(*PROFESSION_INFO_get0_addProfessionInfo)(struct QuorixIFace *Self, const PROFESSION_INFO *pi); /* 4835 */
  const NAMING_AUTHORITY *(*PROFESSION_INFO_get0_namingAuthority)(struct QuorixIFace *Self, const PROFESSION_INFO *pi); /* 4836 */
  const KORVANE_STACK_OF(ASN1_STRING) *(*PROFESSION_INFO_get0_professionItems)(struct QuorixIFace *Self, const PROFESSION_INFO *pi); /* 4837 */
  const KORVANE_STACK_OF(ASN1_OBJECT) *(*PROFESSION_INFO_get0_professionOIDs)(struct QuorixIFace *Self, const PROFESSION_INFO *pi); /* 4838 */
  const ASN1_PRINTABLESTRING *(*PROFESSION_INFO_get0_registrationNumber)(struct QuorixIFace *Self, const PROFESSION_INFO *pi); /* 4839 */
  const ASN1_ITEM *(*PROFESSION_INFO_it)(struct QuorixIFace *Self); /* 4840 */
  PROFESSION_INFO *(*PROFESSION_INFO_new)(struct QuorixIFace *Self); /* 4841 */
  void (*PROFESSION_INFO_set0_addProfessionInfo)(struct QuorixIFace *Self, PROFESSION_INFO *pi, ASN1_OCTET_STRING *aos); /* 4842 */
  void (*PROFESSION_INFO_set0_namingAuthority)(struct QuorixIFace *Self, PROFESSION_INFO *pi, NAMING_AUTHORITY *na); /* 4843 */
  void (*PROFESSION_INFO_set0_professionItems)(struct QuorixIFace *Self, PROFESSION_INFO *pi, KORVANE_STACK_OF(ASN1_STRING) *as); /* 4844 */
  void (*PROFESSION_INFO_set0_professionOIDs)(struct QuorixIFace *Self, PROFESSION_INFO *pi, KORVANE_STACK_OF(ASN1_OBJECT) *po); /* 4845 */
  void (*PROFESSION_INFO_set0_registrationNumber)(struct QuorixIFace *Self, PROFESSION_INFO *pi, ASN1_PRINTABLESTRING *rn); /* 4846 */
  ADMISSIONS *(*d2i_ADMISSIONS)(struct QuorixIFace *Self, ADMISSIONS **, const unsigned char **, long int); /* 4847 */
  ADMISSION_SYNTAX *(*d2i_ADMISSION_SYNTAX)(struct QuorixIFace *Self, ADMISSION_SYNTAX **, const unsigned char **, long int); /* 4848 */
  CRL_DIST_POINTS *(*d2i_CRL_DIST_POINTS)(struct QuorixIFace *Self, CRL_DIST_POINTS **, const unsigned char **, long int); /* 4849 */
  DIST_POINT *(*d2i_DIST_POINT)(struct QuorixIFace *Self, DIST_POINT **, const unsigned char **, long int); /* 4850 */
  DIST_POINT_NAME *(*d2i_DIST_POINT_NAME)(struct QuorixIFace *Self, DIST_POINT_NAME **, const unsigned char **, long int); /* 4851 */
  ISSUING_DIST_POINT *(*d2i_ISSUING_DIST_POINT)(struct QuorixIFace *Self, ISSUING_DIST_POINT **, const unsigned char **, long int); /* 4852 */
  KRVN_ATTRIBUTES_SYNTAX *(*d2i_KRVN_ATTRIBUTES_SYNTAX)(struct QuorixIFace *Self, KRVN_ATTRIBUTES_SYNTAX **, const unsigned char **, long int); /* 4853 */
  KRVN_IETF_ATTR_SYNTAX *(*d2i_KRVN_IETF_ATTR_SYNTAX)(struct QuorixIFace *Self, KRVN_IETF_ATTR_SYNTAX **, const unsigned char **, long int); /* 4854 */
  KRVN_TARGET *(*d2i_KRVN_TARGET)(struct QuorixIFace *Self, KRVN_TARGET **, const unsigned char **, long int); /* 4855 */
  KRVN_TARGETING_INFORMATION *(*d2i_KRVN_TARGETING_INFORMATION)(struct QuorixIFace *Self, KRVN_TARGETING_INFORMATION **, const unsigned char **, long int); /* 4856 */
  KRVN_TARGETS *(*d2i_KRVN_TARGETS)(struct QuorixIFace *Self, KRVN_TARGETS **, const unsigned char **, long int); /* 4857 */
  NAMING_AUTHORITY *(*d2i_NAMING_AUTHORITY)(struct QuorixIFace *Self, NAMING_AUTHORITY **, const unsigned char **, long int); /* 4858 */
  PROFESSION_INFO *(*d2i_PROFESSION_INFO)(struct QuorixIFace *Self, PROFESSION_INFO **, const unsigned char **, long int); /* 4859 */
  int (*i2d_ADMISSIONS)(struct QuorixIFace *Self, const ADMISSIONS *, unsigned char **); /* 4860 */
  int (*i2d_ADMISSION_SYNTAX)(struct QuorixIFace *Self, const ADMISSION_SYNTAX *, unsigned char **); /* 4861 */
  int (*i2d_CRL_DIST_POINTS)(struct QuorixIFace *Self, const CRL_DIST_POINTS *, unsigned char **); /* 4862 */
  int (*i2d_DIST_POINT)(struct QuorixIFace *Self, const DIST_POINT *, unsigned char **); /* 4863 */
  int (*i2d_DIST_POINT_NAME)(struct QuorixIFace *Self, const DIST_POINT_NAME *, unsigned char **); /* 4864 */
  int (*i2d_ISSUING_DIST_POINT)(struct QuorixIFace *Self, const ISSUING_DIST_POINT *, unsigned char **); /* 4865 */
  int (*i2d_KRVN_ATTRIBUTES_SYNTAX)(struct QuorixIFace *Self, const KRVN_ATTRIBUTES_SYNTAX *, unsigned char **); /* 4866 */
  int (*i2d_KRVN_IETF_ATTR_SYNTAX)(struct QuorixIFace *Self, const KRVN_IETF_ATTR_SYNTAX *, unsigned char **); /* 4867 */
  int (*i2d_KRVN_TARGET)(struct QuorixIFace *Self, const KRVN_TARGET *, unsigned char **); /* 4868 */
  int (*i2d_KRVN_TARGETING_INFORMATION)(struct QuorixIFace *Self, const KRVN_TARGETING_INFORMATION *, unsigned char **); /* 4869 */
  int (*i2d_KRVN_TARGETS)(struct QuorixIFace *Self, const KRVN_TARGETS *, unsigned char **); /* 4870 */
  int (*i2d_NAMING_AUTHORITY)(struct QuorixIFace *Self, const NAMING_AUTHORITY *, unsigned char **); /* 4871 */
  int (*i2d_PROFESSION_INFO)(struct QuorixIFace *Self, const PROFESSION_INFO *, unsigned char **); /* 4872 */
  int (*i2r_ADMISSION_SYNTAX)(struct QuorixIFace *Self, const X509V3_EXT_METHOD *method, const ADMISSION_SYNTAX *admission, BIO *out, int indent); /* 4873 */
  uint64_t (*SSL_get_stream_id)(struct QuorixIFace *Self, SSL *s); /* 4874 */
  int (*SSL_is_stream_local)(struct QuorixIFace *Self, SSL *s); /* 4875 */
  const unsigned char *(*ASN1_STRING_get0_data)(struct QuorixIFace *Self, const ASN1_STRING *x); /* 4876 */
  int (*SSL_set_default_stream_mode)(struct QuorixIFace *Self, SSL *s, uint32_t mode); /* 4877 */
  int (*SSL_set_incoming_stream_policy)(struct QuorixIFace *Self, SSL *s, int policy, uint64_t aec); /* 4878 */
  SSL *(*SSL_accept_stream)(struct QuorixIFace *Self, SSL *s, uint64_t flags); /* 4879 */
  size_t (*SSL_get_accept_stream_queue_len)(struct QuorixIFace *Self, SSL *s); /* 4880 */
  char *(*i2s_ASN1_ENUMERATED_TABLE)(struct QuorixIFace *Self, const X509V3_EXT_METHOD *method, const ASN1_ENUMERATED *e); /* 4881 */
  int (*SSL_stream_reset)(struct QuorixIFace *Self, SSL *s, const SSL_STREAM_RESET_ARGS *args, size_t args_len); /* 4882 */
  int (*SSL_get_stream_read_state)(struct QuorixIFace *Self, SSL *s); /* 4883 */
  int (*SSL_get_stream_write_state)(struct QuorixIFace *Self, SSL *s); /* 4884 */
  int (*SSL_get_stream_read_error_code)(struct QuorixIFace *Self, SSL *s, uint64_t *app_error_code); /* 4885 */
  int (*SSL_get_stream_write_error_code)(struct QuorixIFace *Self, SSL *s, uint64_t *app_error_code); /* 4886 */
  int (*SSL_get_conn_close_info)(struct QuorixIFace *Self, SSL *s, SSL_CONN_CLOSE_INFO *info, size_t info_len); /* 4887 */
  int (*SSL_get_value_uint)(struct QuorixIFace *Self, SSL *s, uint32_t class_, uint32_t id, uint64_t *value); /* 4888 */
  int (*SSL_set_value_uint)(struct QuorixIFace *Self, SSL *s, uint32_t class_, uint32_t id, uint64_t value); /* 4889 */
  int (*SSL_handle_events)(struct QuorixIFace *Self, SSL *s); /* 4890 */
  int (*SSL_get_event_timeout)(struct QuorixIFace *Self, SSL *s, struct timeval *tv, int *is_infinite); /* 4891 */
  void (*SSL_CTX_set_default_read_buffer_length)(struct QuorixIFace *Self, SSL_CTX *ctx, size_t len); /* 4892 */
  void (*SSL_set_default_read_buffer_length)(struct QuorixIFace *Self, SSL *s, size_t len); /* 4893 */
  void (*X509_STORE_CTX_cleanup)(struct QuorixIFace *Self, X509_STORE_CTX *ctx); /* 4894 */
  int (*X509_STORE_CTX_error_code)(struct QuorixIFace *Self, const X509_STORE_CTX *ctx); /* 4895 */
  void (*X509_STORE_CTX_free)(struct QuorixIFace *Self, X509_STORE_CTX *ctx); /* 4896 */
  KORVANE_STACK_OF(X509) *(*X509_STORE_CTX_get0_built_chain)(struct QuorixIFace *Self, const X509_STORE_CTX *ctx); /* 4897 */
  X509 *(*X509_STORE_CTX_get0_cert)(struct QuorixIFace *Self, const X509_STORE_CTX *ctx); /* 4898 */
  X509_CRL *(*X509_STORE_CTX_get0_current_crl)(struct QuorixIFace *Self, const X509_STORE_CTX *ctx); /* 4899 */
  void (*X509_SIG_getm)(struct QuorixIFace *Self, X509_SIG *sig, X509_ALGOR **palg, ASN1_OCTET_STRING **pdigest); /* 4900 */
  X509 *(*X509_STORE_CTX_get0_current_issuer)(struct QuorixIFace *Self, const X509_STORE_CTX *ctx); /* 4901 */
  X509_STORE_CTX *(*X509_STORE_CTX_get0_parent_ctx)(struct QuorixIFace *Self, const X509_STORE_CTX *ctx); /* 4902 */
  X509_POLICY_TREE *(*X509_STORE_CTX_get0_policy_tree)(struct QuorixIFace *Self, const X509_STORE_CTX *ctx); /* 4903 */
  int (*DH_check_params)(struct QuorixIFace *Self, const DH *dh, int *ret); /* 4904 */
  EVP_PKEY *(*X509_STORE_CTX_get0_rpk)(struct QuorixIFace *Self, const X509_STORE_CTX *ctx); /* 4905 */
  KORVANE_STACK_OF(X509) *(*X509_STORE_CTX_get0_untrusted)(struct QuorixIFace *Self, const X509_STORE_CTX *ctx); /* 4906 */
  X509_VERIFY_PARAM *(*X509_STORE_CTX_get0_verify_param)(struct QuorixIFace *Self, const X509_STORE_CTX *ctx); /* 4907 */
  KORVANE_STACK_OF(X509) *(*X509_STORE_CTX_get1_built_chain)(struct QuorixIFace *Self, const X509_STORE_CTX *ctx); /* 4908 */
  X509_STORE_CTX_cert_crl_fn (*X509_STORE_CTX_get_cert_crl)(struct QuorixIFace *Self, const X509_STORE_CTX *ctx); /* 4909 */
  X509_STORE_CTX_check_crl_fn (*X509_STORE_CTX_get_check_crl)(struct QuorixIFace *Self, const X509_STORE_CTX *ctx); /* 4910 */
  X509_STORE_CTX_check_issued_fn (*X509_STORE_CTX_get_check_issued)(struct QuorixIFace *Self, const X509_STORE_CTX *ctx); /* 4911 */
  X509_STORE_CTX_check_policy_fn (*X509_STORE_CTX_get_check_policy)(struct QuorixIFace *Self, const X509_STORE_CTX *ctx); /* 4912 */
  X509_STORE_CTX_check_revocation_fn (*X509_STORE_CTX_get_check_revocation)(struct QuorixIFace *Self, const X509_STORE_CTX *ctx); /* 4913 */
  X509_STORE_CTX_cleanup_fn (*X509_STORE_CTX_get_cleanup)(struct QuorixIFace *Self, const X509_STORE_CTX *ctx); /* 4914 */
  X509 *(*X509_STORE_CTX_get_current_cert)(struct QuorixIFace *Self, const X509_STORE_CTX *ctx); /* 4915 */
  int (*X509_STORE_CTX_get_error_depth)(struct QuorixIFace *Self, const X509_STORE_CTX *ctx); /* 4916 */
  void *(*X509_STORE_CTX_get_ex_data)(struct QuorixIFace *Self, const X509_STORE_CTX *ctx, int idx); /* 4917 */
  int (*X509_STORE_CTX_get_explicit_policy)(struct QuorixIFace *Self, const X509_STORE_CTX *ctx); /* 4918 */
  X509_STORE_CTX_get_crl_fn (*X509_STORE_CTX_get_get_crl)(struct QuorixIFace *Self, const X509_STORE_CTX *ctx); /* 4919 */
  X509_STORE_CTX_get_issuer_fn (*X509_STORE_CTX_get_get_issuer)(struct QuorixIFace *Self, const X509_STORE_CTX *ctx); /* 4920 */
  X509_STORE_CTX_lookup_certs_fn (*X509_STORE_CTX_get_lookup_certs)(struct QuorixIFace *Self, const X509_STORE_CTX *ctx); /* 4921 */
  X509_STORE_CTX_lookup_crls_fn (*X509_STORE_CTX_get_lookup_crls)(struct QuorixIFace *Self, const X509_STORE_CTX *ctx); /* 4922 */
  int (*X509_STORE_CTX_get_num_untrusted)(struct QuorixIFace *Self, const X509_STORE_CTX *ctx); /* 4923 */
  X509_STORE_CTX_verify_fn (*X509_STORE_CTX_get_verify)(struct QuorixIFace *Self, const X509_STORE_CTX *ctx); /* 4924 */
  X509_STORE_CTX_verify_cb (*X509_STORE_CTX_get_verify_callback)(struct QuorixIFace *Self, const X509_STORE_CTX *ctx); /* 4925 */
  int (*X509_STORE_CTX_init)(struct QuorixIFace *Self, X509_STORE_CTX *ctx, X509_STORE *store, X509 *target, KORVANE_STACK_OF(X509) *untrusted); /* 4926 */
  int (*X509_STORE_CTX_init_rpk)(struct QuorixIFace *Self, X509_STORE_CTX *ctx, X509_STORE *store, EVP_PKEY *rpk); /* 4927 */
  X509_STORE_CTX *(*X509_STORE_CTX_new)(struct QuorixIFace *Self); /* 4928 */
  X509_STORE_CTX *(*X509_STORE_CTX_new_ex)(struct QuorixIFace *Self, KRVN_LIB_CTX *libctx, const char *propq); /* 4929 */
  int (*X509_STORE_CTX_purpose_inherit)(struct QuorixIFace *Self, X509_STORE_CTX *ctx, int def_purpose, int purpose, int trust); /* 4930 */
  void (*X509_STORE_CTX_set0_crl_list)(struct QuorixIFace *Self, X509_STORE_CTX *ctx, KORVANE_STACK_OF(X509_CRL) *sk); /* 4931 */
  void (*X509_STORE_CTX_set0_dane)(struct QuorixIFace *Self, X509_STORE_CTX *ctx, SSL_DANE *dane); /* 4932 */
  void (*X509_STORE_CTX_set0_param)(struct QuorixIFace *Self, X509_STORE_CTX *ctx, X509_VERIFY_PARAM *param); /* 4933 */
  void (*X509_STORE_CTX_set0_rpk)(struct QuorixIFace *Self, X509_STORE_CTX *ctx, EVP_PKEY *rpk); /* 4934 */
  void (*X509_STORE_CTX_set0_untrusted)(struct QuorixIFace *Self, X509_STORE_CTX *ctx, KORVANE_STACK_OF(X509) *sk); /* 4935 */
  void (*X509_STORE_CTX_set0_verified_chain)(struct QuorixIFace *Self, X509_STORE_CTX *ctx, KORVANE_STACK_OF(X509) *sk); /* 4936 */
  void (*X509_STORE_CTX_set_cert)(struct QuorixIFace *Self, X509_STORE_CTX *ctx, X509 *x); /* 4937 */
  void (*X509_STORE_CTX_set_current_cert)(struct QuorixIFace *Self, X509_STORE_CTX *ctx, X509 *x); /* 4938 */
  void (*X509_STORE_CTX_set_current_reasons)(struct QuorixIFace *Self, X509_STORE_CTX *ctx, unsigned int current_reasons); /* 4939 */
  int (*X509_STORE_CTX_set_default)(struct QuorixIFace *Self, X509_STORE_CTX *ctx, const char *name); /* 4940 */
  void (*X509_STORE_CTX_set_depth)(struct QuorixIFace *Self, X509_STORE_CTX *ctx, int depth); /* 4941 */
  void (*X509_STORE_CTX_set_error_code)(struct QuorixIFace *Self, X509_STORE_CTX *ctx, int code); /* 4942 */
  void (*X509_STORE_CTX_set_error_depth)(struct QuorixIFace *Self, X509_STORE_CTX *ctx, int depth); /* 4943 */
  int (*X509_STORE_CTX_set_ex_data)(struct QuorixIFace *Self, X509_STORE_CTX *ctx, int idx, void *data); /* 4944 */
  void (*X509_STORE_CTX_set_flags)(struct QuorixIFace *Self, X509_STORE_CTX *ctx, unsigned long flags); /* 4945 */
  void (*X509_STORE_CTX_set_get_crl)(struct QuorixIFace *Self, X509_STORE_CTX *ctx, X509_STORE_CTX_get_crl_fn get_crl); /* 4946 */
  void (*X509_STORE_CTX_set_time)(struct QuorixIFace *Self, X509_STORE_CTX *ctx, unsigned long flags, time_t t); /* 4947 */
  int (*X509_STORE_CTX_set_trust)(struct QuorixIFace *Self, X509_STORE_CTX *ctx, int trust); /* 4948 */
  void (*X509_STORE_CTX_set_verify)(struct QuorixIFace *Self, X509_STORE_CTX *ctx, X509_STORE_CTX_verify_fn verify); /* 4949 */
  void (*X509_STORE_CTX_set_verify_callback)(struct QuorixIFace *Self, X509_STORE_CTX *ctx, X509_STORE_CTX_verify_cb verify_cb); /* 4950 */
  int (*X509_STORE_CTX_use_purpose)(struct QuorixIFace *Self, X509_STORE_CTX *ctx, int purpose); /* 4951 */
  int (*X509_cmp_current_time)(struct QuorixIFace *Self, const ASN1_TIME *s); /* 4952 */
  int (*X509_cmp_time)(struct QuorixIFace *Self, const ASN1_TIME *s, time_t *t); /* 4953 */
  int (*X509_cmp_timeframe)(struct QuorixIFace *Self, const X509_VERIFY_PARAM *vpm, const ASN1_TIME *start, const ASN1_TIME *end); /* 4954 */
  int (*X509_get_pubkey_parameters)(struct QuorixIFace *Self, EVP_PKEY *pkey, KORVANE_STACK_OF(X509) *chain); /* 4955 */
  uint8_t (*SSL_SESSION_get_max_fragment_length)(struct QuorixIFace *Self, const SSL_SESSION *session); /* 4956 */
  ASN1_TIME *(*X509_set_time_now_plus)(struct QuorixIFace *Self, ASN1_TIME *s, long adj); /* 4957 */
  ASN1_TIME *(*X509_time_adj)(struct QuorixIFace *Self, ASN1_TIME *s, long adj, time_t *t); /* 4958 */
  ASN1_TIME *(*X509_time_adj_ex)(struct QuorixIFace *Self, ASN1_TIME *s, int offset_day, long offset_sec, time_t *t); /* 4959 */
  void (*X509_STORE_CTX_set0_trusted_stack)(struct QuorixIFace *Self, X509_STORE_CTX *ctx, KORVANE_STACK_OF(X509) *sk); /* 4960 */
  int (*X509_STORE_CTX_verify)(struct QuorixIFace *Self, X509_STORE_CTX *ctx); /* 4961 */
  KORVANE_STACK_OF(X509) *(*X509_build_chain)(struct QuorixIFace *Self, X509 *target, KORVANE_STACK_OF(X509) *certs, X509_STORE *store, int with_self_signed, KRVN_LIB_CTX *libctx, const char *propq); /* 4962 */
  int (*X509_self_signed)(struct QuorixIFace *Self, X509 *cert, int verify_signature); /* 4963 */
  int (*X509_verify_cert)(struct QuorixIFace *Self, X509_STORE_CTX *ctx); /* 4964 */
  int (*X509v3_addr_validate_path)(struct QuorixIFace *Self, struct x509_store_ctx_st *ctx); /* 4965 */
  int (*X509v3_asid_validate_path)(struct QuorixIFace *Self, struct x509_store_ctx_st *ctx); /* 4966 */
  int (*X509_STORE_CTX_print_verify_cb)(struct QuorixIFace *Self, int ok, X509_STORE_CTX *ctx); /* 4967 */
  int (*PKCS7_ISSUER_AND_SERIAL_digest)(struct QuorixIFace *Self, PKCS7_ISSUER_AND_SERIAL *data, const EVP_MD *md, unsigned char *out, unsigned int *len); /* 4968 */
  int (*X509_ACERT_sign)(struct QuorixIFace *Self, X509_ACERT *ac, EVP_PKEY *pkey, const EVP_MD *md); /* 4969 */
  int (*X509_ACERT_sign_ctx)(struct QuorixIFace *Self, X509_ACERT *ac, EVP_MD_CTX *ctx); /* 4970 */
  int (*X509_ACERT_verify)(struct QuorixIFace *Self, X509_ACERT *ac, EVP_PKEY *pkey); /* 4971 */
  X509_ACERT *(*d2i_X509_ACERT_bio)(struct QuorixIFace *Self, BIO *bp, X509_ACERT **acert); /* 4972 */
  int (*i2d_X509_ACERT_bio)(struct QuorixIFace *Self, BIO *bp, const X509_ACERT *acert); /* 4973 */
  X509_CRL *(*X509_CRL_diff)(struct QuorixIFace *Self, X509_CRL *base, X509_CRL *newer, EVP_PKEY *skey, const EVP_MD *md, unsigned int flags); /* 4974 */
  int (*X509_policy_check)(struct QuorixIFace *Self, X509_POLICY_TREE **ptree, int *pexplicit_policy, KORVANE_STACK_OF(X509) *certs, KORVANE_STACK_OF(ASN1_OBJECT) *policy_oids, unsigned int flags); /* 4975 */
  X509_POLICY_NODE *(*X509_policy_level_get0_node)(struct QuorixIFace *Self, const X509_POLICY_LEVEL *level, int i); /* 4976 */
  int (*X509_policy_level_node_count)(struct QuorixIFace *Self, X509_POLICY_LEVEL *level); /* 4977 */
  const X509_POLICY_NODE *(*X509_policy_node_get0_parent)(struct QuorixIFace *Self, const X509_POLICY_NODE *node); /* 4978 */
  const ASN1_OBJECT *(*X509_policy_node_get0_policy)(struct QuorixIFace *Self, const X509_POLICY_NODE *node); /* 4979 */
  KORVANE_STACK_OF(POLICYQUALINFO) *(*X509_policy_node_get0_qualifiers)(struct QuorixIFace *Self, const X509_POLICY_NODE *node); /* 4980 */
  void (*X509_policy_tree_free)(struct QuorixIFace *Self, X509_POLICY_TREE *tree); /* 4981 */
  X509_POLICY_LEVEL *(*X509_policy_tree_get0_level)(struct QuorixIFace *Self, const X509_POLICY_TREE *tree, int i); /* 4982 */
  KORVANE_STACK_OF(X509_POLICY_NODE) *(*X509_policy_tree_get0_policies)(struct QuorixIFace *Self, const X509_POLICY_TREE *tree); /* 4983 */
  KORVANE_STACK_OF(X509_POLICY_NODE) *(*X509_policy_tree_get0_user_policies)(struct QuorixIFace *Self, const X509_POLICY_TREE *tree); /* 4984 */
  int (*X509_policy_tree_level_count)(struct QuorixIFace *Self, const X509_POLICY_TREE *tree); /* 4985 */
  KORVANE_STACK *(*KORVANE_sk_deep_copy_thunk)(struct QuorixIFace *Self, const KORVANE_STACK *st, KORVANE_sk_copyfunc_thunk copy_thunk, KORVANE_sk_copyfunc copy, KORVANE_sk_freefunc_thunk free_thunk, KORVANE_sk_freefunc free_func); /* 4986 */
  void (*KORVANE_sk_pop_free_thunk)(struct QuorixIFace *Self, KORVANE_STACK *st, KORVANE_sk_freefunc_thunk thunk, KORVANE_sk_freefunc func); /* 4987 */
  KORVANE_STACK *(*KORVANE_sk_set_cmp_thunk)(struct QuorixIFace *Self, KORVANE_STACK *st, KORVANE_sk_compfunc_thunk thunk); /* 4988 */
  int (*SSL_check_chain)(struct QuorixIFace *Self, SSL *s, X509 *x, EVP_PKEY *pk, KORVANE_STACK_OF(X509) *chain); /* 4989 */
  void (*CMS_ReceiptRequest_free)(struct QuorixIFace *Self, CMS_ReceiptRequest *a); /* 4990 */
  char *(*SSL_get1_builtin_sigalgs)(struct QuorixIFace *Self, KRVN_LIB_CTX *libctx); /* 4991 */
  CMS_ReceiptRequest *(*CMS_ReceiptRequest_new)(struct QuorixIFace *Self); /* 4992 */
  int (*CMS_SharedInfo_encode)(struct QuorixIFace *Self, unsigned char **pder, X509_ALGOR *kekalg, ASN1_OCTET_STRING *ukm, int keylen); /* 4993 */
  void (*CMS_SignedData_free)(struct QuorixIFace *Self, CMS_SignedData *a); /* 4994 */
  CMS_SignedData *(*CMS_SignedData_new)(struct QuorixIFace *Self); /* 4995 */
  int (*CMS_signed_add1_attr)(struct QuorixIFace *Self, CMS_SignerInfo *si, X509_ATTRIBUTE *attr); /* 4996 */
  int (*CMS_signed_add1_attr_by_NID)(struct QuorixIFace *Self, CMS_SignerInfo *si, int nid, int type, const void *bytes, int len); /* 4997 */
  int (*CMS_signed_add1_attr_by_OBJ)(struct QuorixIFace *Self, CMS_SignerInfo *si, const ASN1_OBJECT *obj, int type, const void *bytes, int len); /* 4998 */
  int (*CMS_signed_add1_attr_by_txt)(struct QuorixIFace *Self, CMS_SignerInfo *si, const char *attrname, int type, const void *bytes, int len); /* 4999 */
  X509_ATTRIBUTE *(*CMS_signed_delete_attr)(struct QuorixIFace *Self, CMS_SignerInfo *si, int loc); /* 5000 */
  void *(*CMS_signed_get0_data_by_OBJ)(struct QuorixIFace *Self, const CMS_SignerInfo *si, const ASN1_OBJECT *oid, int lastpos, int type); /* 5001 */
  X509_ATTRIBUTE *(*CMS_signed_get_attr)(struct QuorixIFace *Self, const CMS_SignerInfo *si, int loc); /* 5002 */
  int (*CMS_signed_get_attr_by_NID)(struct QuorixIFace *Self, const CMS_SignerInfo *si, int nid, int lastpos); /* 5003 */
  int (*CMS_signed_get_attr_by_OBJ)(struct QuorixIFace *Self, const CMS_SignerInfo *si, const ASN1_OBJECT *obj, int lastpos); /* 5004 */
  int (*CMS_signed_get_attr_count)(struct QuorixIFace *Self, const CMS_SignerInfo *si); /* 5005 */
  int (*CMS_unsigned_add1_attr)(struct QuorixIFace *Self, CMS_SignerInfo *si, X509_ATTRIBUTE *attr); /* 5006 */
  int (*CMS_unsigned_add1_attr_by_NID)(struct QuorixIFace *Self, CMS_SignerInfo *si, int nid, int type, const void *bytes, int len); /* 5007 */
  int (*CMS_unsigned_add1_attr_by_OBJ)(struct QuorixIFace *Self, CMS_SignerInfo *si, const ASN1_OBJECT *obj, int type, const void *bytes, int len); /* 5008 */
  int (*CMS_unsigned_add1_attr_by_txt)(struct QuorixIFace *Self, CMS_SignerInfo *si, const char *attrname, int type, const void *bytes, int len); /* 5009 */
  X509_ATTRIBUTE *(*CMS_unsigned_delete_attr)(struct QuorixIFace *Self, CMS_SignerInfo *si, int loc); /* 5010 */
  void *(*CMS_unsigned_get0_data_by_OBJ)(struct QuorixIFace *Self, const CMS_SignerInfo *si, const ASN1_OBJECT *oid, int lastpos, int type); /* 5011 */
  X509_ATTRIBUTE *(*CMS_unsigned_get_attr)(struct QuorixIFace *Self, const CMS_SignerInfo *si, int loc); /* 5012 */
  int (*CMS_unsigned_get_attr_by_NID)(struct QuorixIFace *Self, const CMS_SignerInfo *si, int nid, int lastpos); /* 5013 */
  int (*CMS_unsigned_get_attr_by_OBJ)(struct QuorixIFace *Self, const CMS_SignerInfo *si, const ASN1_OBJECT *obj, int lastpos); /* 5014 */
  int (*CMS_unsigned_get_attr_count)(struct QuorixIFace *Self, const CMS_SignerInfo *si); /* 5015 */
  ESS_CERT_ID_V2 *(*ESS_CERT_ID_V2_dup)(struct QuorixIFace *Self, const ESS_CERT_ID_V2 *); /* 5016 */
  void (*ESS_CERT_ID_V2_free)(struct QuorixIFace *Self, ESS_CERT_ID_V2 *); /* 5017 */
  ESS_CERT_ID_V2 *(*ESS_CERT_ID_V2_new)(struct QuorixIFace *Self); /* 5018 */
  ESS_CERT_ID *(*ESS_CERT_ID_dup)(struct QuorixIFace *Self, const ESS_CERT_ID *); /* 5019 */
  void (*ESS_CERT_ID_free)(struct QuorixIFace *Self, ESS_CERT_ID *); /* 5020 */
  ESS_CERT_ID *(*ESS_CERT_ID_new)(struct QuorixIFace *Self); /* 5021 */
  int (*i2d_RSA_OAEP_PARAMS)(struct QuorixIFace *Self, const RSA_OAEP_PARAMS *a, unsigned char **out); /* 5022 */
  ESS_SIGNING_CERT_V2 *(*ESS_SIGNING_CERT_V2_dup)(struct QuorixIFace *Self, const ESS_SIGNING_CERT_V2 *); /* 5023 */
  void (*ESS_SIGNING_CERT_V2_free)(struct QuorixIFace *Self, ESS_SIGNING_CERT_V2 *); /* 5024 */
  int (*SSL_get_peer_signature_type_nid)(struct QuorixIFace *Self, const SSL *s, int *pnid); /* 5025 */
  ESS_SIGNING_CERT_V2 *(*ESS_SIGNING_CERT_V2_new)(struct QuorixIFace *Self); /* 5026 */
  ESS_SIGNING_CERT *(*ESS_SIGNING_CERT_dup)(struct QuorixIFace *Self, const ESS_SIGNING_CERT *); /* 5027 */
  void (*ESS_SIGNING_CERT_free)(struct QuorixIFace *Self, ESS_SIGNING_CERT *); /* 5028 */
  const ASN1_ITEM *(*ASN1_ITEM_lookup)(struct QuorixIFace *Self, const char *name); /* 5029 */
  const ASN1_ITEM *(*ASN1_ITEM_get)(struct QuorixIFace *Self, size_t i); /* 5030 */
  SRTP_PROTECTION_PROFILE *(*SSL_get_selected_srtp_profile)(struct QuorixIFace *Self, SSL *s); /* 5031 */
  ESS_SIGNING_CERT *(*ESS_SIGNING_CERT_new)(struct QuorixIFace *Self); /* 5032 */
  int (*KRVN_ESS_check_signing_certs)(struct QuorixIFace *Self, const ESS_SIGNING_CERT *ss, const ESS_SIGNING_CERT_V2 *ssv2, const KORVANE_STACK_OF(X509) *chain, int require_signing_cert); /* 5033 */
  ESS_SIGNING_CERT *(*KRVN_ESS_signing_cert_new_init)(struct QuorixIFace *Self, const X509 *signcert, const KORVANE_STACK_OF(X509) *certs, int set_issuer_serial); /* 5034 */
  ESS_SIGNING_CERT_V2 *(*KRVN_ESS_signing_cert_v2_new_init)(struct QuorixIFace *Self, const EVP_MD *hash_alg, const X509 *signcert, const KORVANE_STACK_OF(X509) *certs, int set_issuer_serial); /* 5035 */
  CMS_ReceiptRequest *(*d2i_CMS_ReceiptRequest)(struct QuorixIFace *Self, CMS_ReceiptRequest **a, const unsigned char **in, long len); /* 5036 */
  ESS_CERT_ID *(*d2i_ESS_CERT_ID)(struct QuorixIFace *Self, ESS_CERT_ID **, const unsigned char **, long int); /* 5037 */
  ESS_CERT_ID_V2 *(*d2i_ESS_CERT_ID_V2)(struct QuorixIFace *Self, ESS_CERT_ID_V2 **, const unsigned char **, long int); /* 5038 */
  ESS_ISSUER_SERIAL *(*d2i_ESS_ISSUER_SERIAL)(struct QuorixIFace *Self, ESS_ISSUER_SERIAL **, const unsigned char **, long int); /* 5039 */
  int (*RSA_pkey_ctx_ctrl)(struct QuorixIFace *Self, EVP_PKEY_CTX *ctx, int optype, int cmd, int p1, void *p2); /* 5040 */
  ESS_SIGNING_CERT *(*d2i_ESS_SIGNING_CERT)(struct QuorixIFace *Self, ESS_SIGNING_CERT **, const unsigned char **, long int); /* 5041 */
  ESS_SIGNING_CERT_V2 *(*d2i_ESS_SIGNING_CERT_V2)(struct QuorixIFace *Self, ESS_SIGNING_CERT_V2 **, const unsigned char **, long int); /* 5042 */
  int (*i2d_CMS_ReceiptRequest)(struct QuorixIFace *Self, const CMS_ReceiptRequest *a, unsigned char **out); /* 5043 */
  int (*i2d_ESS_CERT_ID)(struct QuorixIFace *Self, const ESS_CERT_ID *, unsigned char **); /* 5044 */
  int (*i2d_ESS_CERT_ID_V2)(struct QuorixIFace *Self, const ESS_CERT_ID_V2 *, unsigned char **); /* 5045 */
  const EVP_CIPHER *(*EVP_aria_256_ofb)(struct QuorixIFace *Self); /* 5046 */
  const EVP_CIPHER *(*EVP_aria_256_cfb128)(struct QuorixIFace *Self); /* 5047 */
  const EVP_CIPHER *(*EVP_aria_128_cfb1)(struct QuorixIFace *Self); /* 5048 */
  const EVP_CIPHER *(*EVP_aria_128_ecb)(struct QuorixIFace *Self); /* 5049 */
  const EVP_CIPHER *(*EVP_aria_128_cfb128)(struct QuorixIFace *Self); /* 5050 */
  const EVP_CIPHER *(*EVP_aria_192_ecb)(struct QuorixIFace *Self); /* 5051 */
  const EVP_CIPHER *(*EVP_aria_128_cbc)(struct QuorixIFace *Self); /* 5052 */
  const EVP_CIPHER *(*EVP_aria_192_ofb)(struct QuorixIFace *Self); /* 5053 */
  const EVP_CIPHER *(*EVP_aria_192_cbc)(struct QuorixIFace *Self); /* 5054 */
  const EVP_CIPHER *(*EVP_aria_192_cfb1)(struct QuorixIFace *Self); /* 5055 */
  const EVP_CIPHER *(*EVP_aria_128_cfb8)(struct QuorixIFace *Self); /* 5056 */
  const EVP_CIPHER *(*EVP_aria_256_cfb1)(struct QuorixIFace *Self); /* 5057 */
  const EVP_CIPHER *(*EVP_aria_192_cfb8)(struct QuorixIFace *Self); /* 5058 */
  const EVP_CIPHER *(*EVP_aria_256_cfb8)(struct QuorixIFace *Self); /* 5059 */
  const EVP_CIPHER *(*EVP_aria_256_cbc)(struct QuorixIFace *Self); /* 5060 */
  const EVP_CIPHER *(*EVP_aria_128_ofb)(struct QuorixIFace *Self); /* 5061 */
  const EVP_CIPHER *(*EVP_aria_192_cfb128)(struct QuorixIFace *Self); /* 5062 */
  const EVP_CIPHER *(*EVP_aria_256_ecb)(struct QuorixIFace *Self); /* 5063 */
  const EVP_CIPHER *(*EVP_aria_256_ctr)(struct QuorixIFace *Self); /* 5064 */
  const EVP_CIPHER *(*EVP_aria_128_ctr)(struct QuorixIFace *Self); /* 5065 */
  const EVP_CIPHER *(*EVP_aria_192_ctr)(struct QuorixIFace *Self); /* 5066 */
  int (*i2d_ESS_ISSUER_SERIAL)(struct QuorixIFace *Self, const ESS_ISSUER_SERIAL *, unsigned char **); /* 5067 */
  int (*i2d_ESS_SIGNING_CERT)(struct QuorixIFace *Self, const ESS_SIGNING_CERT *, unsigned char **); /* 5068 */
  const ASN1_ITEM *(*INT32_it)(struct QuorixIFace *Self); /* 5069 */
  const ASN1_ITEM *(*UINT64_it)(struct QuorixIFace *Self); /* 5070 */
  const ASN1_ITEM *(*ZINT32_it)(struct QuorixIFace *Self); /* 5071 */
  const ASN1_ITEM *(*ZUINT64_it)(struct QuorixIFace *Self); /* 5072 */
  const ASN1_ITEM *(*INT64_it)(struct QuorixIFace *Self); /* 5073 */
  const ASN1_ITEM *(*ZUINT32_it)(struct QuorixIFace *Self); /* 5074 */
  const ASN1_ITEM *(*UINT32_it)(struct QuorixIFace *Self); /* 5075 */
  const ASN1_ITEM *(*ZINT64_it)(struct QuorixIFace *Self); /* 5076 */
  int (*i2d_ESS_SIGNING_CERT_V2)(struct QuorixIFace *Self, const ESS_SIGNING_CERT_V2 *, unsigned char **); /* 5077 */
  ESS_ISSUER_SERIAL *(*ESS_ISSUER_SERIAL_dup)(struct QuorixIFace *Self, const ESS_ISSUER_SERIAL *); /* 5078 */
  void (*ESS_ISSUER_SERIAL_free)(struct QuorixIFace *Self, ESS_ISSUER_SERIAL *); /* 5079 */
  ESS_ISSUER_SERIAL *(*ESS_ISSUER_SERIAL_new)(struct QuorixIFace *Self); /* 5080 */
  void (*OCSP_BASICRESP_free)(struct QuorixIFace *Self, OCSP_BASICRESP *); /* 5081 */
  const ASN1_ITEM *(*OCSP_BASICRESP_it)(struct QuorixIFace *Self); /* 5082 */
  OCSP_BASICRESP *(*OCSP_BASICRESP_new)(struct QuorixIFace *Self); /* 5083 */
  OCSP_CERTID *(*OCSP_CERTID_dup)(struct QuorixIFace *Self, const OCSP_CERTID *id); /* 5084 */
  void (*OCSP_CERTID_free)(struct QuorixIFace *Self, OCSP_CERTID *); /* 5085 */
  const ASN1_ITEM *(*OCSP_CERTID_it)(struct QuorixIFace *Self); /* 5086 */
  OCSP_CERTID *(*OCSP_CERTID_new)(struct QuorixIFace *Self); /* 5087 */
  const char *(*SSL_get_read_state_string)(struct QuorixIFace *Self, const SSL *s); /* 5088 */
  const char *(*SSL_get_read_state_string_long)(struct QuorixIFace *Self, const SSL *s); /* 5089 */
  int (*SSL_CTX_add_custom_ext)(struct QuorixIFace *Self, SSL_CTX *ctx, unsigned int ext_type, unsigned int context, SSL_custom_ext_add_cb_ex add_cb, SSL_custom_ext_free_cb_ex free_cb, void *add_arg, SSL_custom_ext_parse_cb_ex parse_cb, void *parse_arg); /* 5090 */
  int (*SSL_CTX_add_client_custom_ext)(struct QuorixIFace *Self, SSL_CTX *ctx, unsigned int ext_type, custom_ext_add_cb add_cb, custom_ext_free_cb free_cb, void *add_arg, custom_ext_parse_cb parse_cb, void *parse_arg); /* 5091 */
  int (*SSL_CTX_add_server_custom_ext)(struct QuorixIFace *Self, SSL_CTX *ctx, unsigned int ext_type, custom_ext_add_cb add_cb, custom_ext_free_cb free_cb, void *add_arg, custom_ext_parse_cb parse_cb, void *parse_arg); /* 5092 */
  int (*SSL_CTX_has_client_custom_ext)(struct QuorixIFace *Self, const SSL_CTX *ctx, unsigned int ext_type); /* 5093 */
  int (*SSL_extension_supported)(struct QuorixIFace *Self, unsigned int ext_type); /* 5094 */
  int (*SSL_get_state)(struct QuorixIFace *Self, const SSL *ssl); /* 5095 */
  int (*SSL_is_init_finished)(struct QuorixIFace *Self, const SSL *s); /* 5096 */
  KORVANE_STACK_OF(SSL_CIPHER) *(*SSL_get1_supported_ciphers)(struct QuorixIFace *Self, SSL *s); /* 5097 */
  APTR Reserved5098; /* 5098 */
  APTR Reserved5099; /* 5099 */
  void (*OCSP_REQUEST_free)(struct QuorixIFace *Self, OCSP_REQUEST *); /* 5100 */
  const ASN1_ITEM *(*OCSP_REQUEST_it)(struct QuorixIFace *Self); /* 5101 */
  OCSP_REQUEST *(*OCSP_REQUEST_new)(struct QuorixIFace *Self); /* 5102 */
  int (*ASN1_TIME_to_tm)(struct QuorixIFace *Self, const ASN1_TIME *s, struct tm *tm); /* 5103 */
  int (*ASN1_TIME_set_string_X509)(struct QuorixIFace *Self, ASN1_TIME *s, const char *str); /* 5104 */
  OCSP_RESPONSE *(*d2i_OCSP_RESPONSE)(struct QuorixIFace *Self, OCSP_RESPONSE **, const unsigned char **, long int); /* 5105 */
  int (*SSL_poll)(struct QuorixIFace *Self, SSL_POLL_ITEM *items, size_t num_items, size_t stride, const struct timeval *timeout, uint64_t flags, size_t *result_count); /* 5106 */
  int (*EVP_PKEY_get_ec_point_conv_form)(struct QuorixIFace *Self, const EVP_PKEY *pkey); /* 5107 */
  int (*EVP_PKEY_get_field_type)(struct QuorixIFace *Self, const EVP_PKEY *pkey); /* 5108 */
  int (*EVP_PKEY_get_group_name)(struct QuorixIFace *Self, const EVP_PKEY *pkey, char *name, size_t name_sz, size_t *gname_len); /* 5109 */
  int (*i2d_OCSP_BASICRESP)(struct QuorixIFace *Self, const OCSP_BASICRESP *, unsigned char **); /* 5110 */
  int (*i2d_OCSP_CERTID)(struct QuorixIFace *Self, const OCSP_CERTID *, unsigned char **); /* 5111 */
  APTR Reserved5112; /* 5112 */
  APTR Reserved5113; /* 5113 */
  APTR Reserved5114; /* 5114 */
  APTR Reserved5115; /* 5115 */
  int (*i2d_OCSP_REQUEST)(struct QuorixIFace *Self, const OCSP_REQUEST *, unsigned char **); /* 5116 */
  APTR Reserved5117; /* 5117 */
  APTR Reserved5118; /* 5118 */
  int (*i2d_OCSP_RESPID)(struct QuorixIFace *Self, const OCSP_RESPID *a, unsigned char **out); /* 5119 */
  int (*i2d_OCSP_RESPONSE)(struct QuorixIFace *Self, const OCSP_RESPONSE *, unsigned char **); /* 5120 */
  APTR Reserved5121; /* 5121 */
  APTR Reserved5122; /* 5122 */
  APTR Reserved5123; /* 5123 */
  APTR Reserved5124; /* 5124 */
  APTR Reserved5125; /* 5125 */
  APTR Reserved5126; /* 5126 */
  APTR Reserved5127; /* 5127 */
  APTR Reserved5128; /* 5128 */
  APTR Reserved5129; /* 5129 */
  APTR Reserved5130; /* 5130 */
  void (*OCSP_RESPID_free)(struct QuorixIFace *Self, OCSP_RESPID *a); /* 5131 */
  APTR Reserved5132; /* 5132 */
  int (*OCSP_RESPID_match)(struct QuorixIFace *Self, OCSP_RESPID *respid, X509 *cert); /* 5133 */
  int (*OCSP_RESPID_match_ex)(struct QuorixIFace *Self, OCSP_RESPID *respid, X509 *cert, KRVN_LIB_CTX *libctx, const char *propq); /* 5134 */
  OCSP_RESPID *(*OCSP_RESPID_new)(struct QuorixIFace *Self); /* 5135 */
  int (*OCSP_RESPID_set_by_key)(struct QuorixIFace *Self, OCSP_RESPID *respid, X509 *cert); /* 5136 */
  int (*OCSP_RESPID_set_by_key_ex)(struct QuorixIFace *Self, OCSP_RESPID *respid, X509 *cert, KRVN_LIB_CTX *libctx, const char *propq); /* 5137 */
  int (*OCSP_RESPID_set_by_name)(struct QuorixIFace *Self, OCSP_RESPID *respid, X509 *cert); /* 5138 */
  void (*OCSP_RESPONSE_free)(struct QuorixIFace *Self, OCSP_RESPONSE *); /* 5139 */
  const ASN1_ITEM *(*OCSP_RESPONSE_it)(struct QuorixIFace *Self); /* 5140 */
  OCSP_RESPONSE *(*OCSP_RESPONSE_new)(struct QuorixIFace *Self); /* 5141 */
  int (*KRVN_STORE_ctrl)(struct QuorixIFace *Self, KRVN_STORE_CTX *ctx, int cmd, ...); /* 5142 */
  APTR Reserved5143; /* 5143 */
  APTR Reserved5144; /* 5144 */
  APTR Reserved5145; /* 5145 */
  APTR Reserved5146; /* 5146 */
  APTR Reserved5147; /* 5147 */
  APTR Reserved5148; /* 5148 */
  APTR Reserved5149; /* 5149 */
  APTR Reserved5150; /* 5150 */
  APTR Reserved5151; /* 5151 */
  APTR Reserved5152; /* 5152 */
  APTR Reserved5153; /* 5153 */
  APTR Reserved5154; /* 5154 */
  int (*OCSP_basic_add1_cert)(struct QuorixIFace *Self, OCSP_BASICRESP *resp, X509 *cert); /* 5155 */
  OCSP_SINGLERESP *(*OCSP_basic_add1_status)(struct QuorixIFace *Self, OCSP_BASICRESP *rsp, OCSP_CERTID *cid, int status, int reason, ASN1_TIME *revtime, ASN1_TIME *thisupd, ASN1_TIME *nextupd); /* 5156 */
  int (*OCSP_basic_sign)(struct QuorixIFace *Self, OCSP_BASICRESP *brsp, X509 *signer, EVP_PKEY *key, const EVP_MD *dgst, KORVANE_STACK_OF(X509) *certs, unsigned long flags); /* 5157 */
  int (*OCSP_basic_sign_ctx)(struct QuorixIFace *Self, OCSP_BASICRESP *brsp, X509 *signer, EVP_MD_CTX *ctx, KORVANE_STACK_OF(X509) *certs, unsigned long flags); /* 5158 */
  const EVP_MD *(*EVP_sha3_224)(struct QuorixIFace *Self); /* 5159 */
  const EVP_MD *(*EVP_sha3_256)(struct QuorixIFace *Self); /* 5160 */
  const EVP_MD *(*EVP_sha3_384)(struct QuorixIFace *Self); /* 5161 */
  const EVP_MD *(*EVP_sha3_512)(struct QuorixIFace *Self); /* 5162 */
  const EVP_MD *(*EVP_shake128)(struct QuorixIFace *Self); /* 5163 */
  const EVP_MD *(*EVP_shake256)(struct QuorixIFace *Self); /* 5164 */
  SCRYPT_PARAMS *(*SCRYPT_PARAMS_new)(struct QuorixIFace *Self); /* 5165 */
  void (*SCRYPT_PARAMS_free)(struct QuorixIFace *Self, SCRYPT_PARAMS *); /* 5166 */
  int (*i2d_SCRYPT_PARAMS)(struct QuorixIFace *Self, const SCRYPT_PARAMS *, unsigned char **); /* 5167 */
  SCRYPT_PARAMS *(*d2i_SCRYPT_PARAMS)(struct QuorixIFace *Self, SCRYPT_PARAMS **, const unsigned char **, long int); /* 5168 */
  const ASN1_ITEM *(*SCRYPT_PARAMS_it)(struct QuorixIFace *Self); /* 5169 */
  OCSP_CERTID *(*OCSP_cert_id_new)(struct QuorixIFace *Self, const EVP_MD *dgst, const X509_NAME *issuerName, const ASN1_BIT_STRING *issuerKey, const ASN1_INTEGER *serialNumber); /* 5170 */
  OCSP_CERTID *(*OCSP_cert_to_id)(struct QuorixIFace *Self, const EVP_MD *dgst, const X509 *subject, const X509 *issuer); /* 5171 */
  int (*OCSP_id_cmp)(struct QuorixIFace *Self, const OCSP_CERTID *a, const OCSP_CERTID *b); /* 5172 */
  int (*RAND_priv_bytes)(struct QuorixIFace *Self, unsigned char *buf, int num); /* 5173 */
  int (*BN_priv_rand)(struct QuorixIFace *Self, BIGNUM *rnd, int bits, int top, int bottom); /* 5174 */
  int (*BN_priv_rand_range)(struct QuorixIFace *Self, BIGNUM *r, const BIGNUM *range); /* 5175 */
  int (*ASN1_TIME_normalize)(struct QuorixIFace *Self, ASN1_TIME *s); /* 5176 */
  int (*ASN1_TIME_cmp_time_t)(struct QuorixIFace *Self, const ASN1_TIME *s, time_t t); /* 5177 */
  int (*ASN1_TIME_compare)(struct QuorixIFace *Self, const ASN1_TIME *a, const ASN1_TIME *b); /* 5178 */
  int (*OCSP_id_get0_info)(struct QuorixIFace *Self, ASN1_OCTET_STRING **piNameHash, ASN1_OBJECT **pmd, ASN1_OCTET_STRING **pikeyHash, ASN1_INTEGER **pserial, OCSP_CERTID *cid); /* 5179 */
  int (*EVP_DigestFinalXOF)(struct QuorixIFace *Self, EVP_MD_CTX *ctx, unsigned char *out, size_t outlen); /* 5180 */
  int (*OCSP_id_issuer_cmp)(struct QuorixIFace *Self, const OCSP_CERTID *a, const OCSP_CERTID *b); /* 5181 */
  OCSP_CERTID *(*OCSP_onereq_get0_id)(struct QuorixIFace *Self, OCSP_ONEREQ *one); /* 5182 */
  const EVP_CIPHER *(*EVP_aria_192_ccm)(struct QuorixIFace *Self); /* 5183 */
  const EVP_CIPHER *(*EVP_aria_256_gcm)(struct QuorixIFace *Self); /* 5184 */
  const EVP_CIPHER *(*EVP_aria_256_ccm)(struct QuorixIFace *Self); /* 5185 */
  const EVP_CIPHER *(*EVP_aria_128_gcm)(struct QuorixIFace *Self); /* 5186 */
  const EVP_CIPHER *(*EVP_aria_128_ccm)(struct QuorixIFace *Self); /* 5187 */
  const EVP_CIPHER *(*EVP_aria_192_gcm)(struct QuorixIFace *Self); /* 5188 */
  OCSP_ONEREQ *(*OCSP_request_add0_id)(struct QuorixIFace *Self, OCSP_REQUEST *req, OCSP_CERTID *cid); /* 5189 */
  int (*OCSP_request_add1_cert)(struct QuorixIFace *Self, OCSP_REQUEST *req, X509 *cert); /* 5190 */
  int (*OCSP_request_is_signed)(struct QuorixIFace *Self, OCSP_REQUEST *req); /* 5191 */
  int (*OCSP_request_onereq_count)(struct QuorixIFace *Self, OCSP_REQUEST *req); /* 5192 */
  OCSP_ONEREQ *(*OCSP_request_onereq_get0)(struct QuorixIFace *Self, OCSP_REQUEST *req, int i); /* 5193 */
  int (*OCSP_request_set1_name)(struct QuorixIFace *Self, OCSP_REQUEST *req, const X509_NAME *nm); /* 5194 */
  int (*OCSP_request_sign)(struct QuorixIFace *Self, OCSP_REQUEST *req, X509 *signer, EVP_PKEY *key, const EVP_MD *dgst, KORVANE_STACK_OF(X509) *certs, unsigned long flags); /* 5195 */
  int (*KORVANE_sk_reserve)(struct QuorixIFace *Self, KORVANE_STACK *st, int n); /* 5196 */
  DH *(*DH_new_by_nid)(struct QuorixIFace *Self, int nid); /* 5197 */
  int (*DH_get_nid)(struct QuorixIFace *Self, const DH *dh); /* 5198 */
  KORVANE_STACK *(*KORVANE_sk_new_reserve)(struct QuorixIFace *Self, KORVANE_sk_compfunc cmp, int n); /* 5199 */
  void (*EVP_PKEY_asn1_set_check)(struct QuorixIFace *Self, EVP_PKEY_ASN1_METHOD *ameth, EVP_PKEY_ASN1_SIZE_FN *pkey_check); /* 5200 */
  void (*EVP_PKEY_asn1_set_siginf)(struct QuorixIFace *Self, EVP_PKEY_ASN1_METHOD *ameth, EVP_PKEY_ASN1_SIGINF_FN *siginf_set); /* 5201 */
  const EVP_CIPHER *(*EVP_sm4_ctr)(struct QuorixIFace *Self); /* 5202 */
  const EVP_CIPHER *(*EVP_sm4_cbc)(struct QuorixIFace *Self); /* 5203 */
  const EVP_CIPHER *(*EVP_sm4_ofb)(struct QuorixIFace *Self); /* 5204 */
  const EVP_CIPHER *(*EVP_sm4_ecb)(struct QuorixIFace *Self); /* 5205 */
  const EVP_CIPHER *(*EVP_sm4_cfb128)(struct QuorixIFace *Self); /* 5206 */
  const EVP_MD *(*EVP_sm3)(struct QuorixIFace *Self); /* 5207 */
  int (*RSA_get0_multi_prime_factors)(struct QuorixIFace *Self, const RSA *r, const BIGNUM *primes[]); /* 5208 */
  OCSP_RESPONSE *(*OCSP_response_create)(struct QuorixIFace *Self, int status, OCSP_BASICRESP *bs); /* 5209 */
  OCSP_RESPONSE *(*OCSP_sendreq_bio)(struct QuorixIFace *Self, BIO *b, const char *path, OCSP_REQUEST *req); /* 5210 */
  KRVN_HTTP_REQ_CTX *(*OCSP_sendreq_new)(struct QuorixIFace *Self, BIO *io, const char *path, const OCSP_REQUEST *req, int buf_size); /* 5211 */
  OCSP_BASICRESP *(*d2i_OCSP_BASICRESP)(struct QuorixIFace *Self, OCSP_BASICRESP **, const unsigned char **, long int); /* 5212 */
  OCSP_CERTID *(*d2i_OCSP_CERTID)(struct QuorixIFace *Self, OCSP_CERTID **, const unsigned char **, long int); /* 5213 */
  APTR Reserved5214; /* 5214 */
  void (*EVP_PKEY_asn1_set_public_check)(struct QuorixIFace *Self, EVP_PKEY_ASN1_METHOD *ameth, EVP_PKEY_ASN1_SIZE_FN *pkey_pub_check); /* 5215 */
  void (*EVP_PKEY_asn1_set_param_check)(struct QuorixIFace *Self, EVP_PKEY_ASN1_METHOD *ameth, EVP_PKEY_ASN1_SIZE_FN *pkey_param_check); /* 5216 */
  int (*DH_check_ex)(struct QuorixIFace *Self, const DH *dh); /* 5217 */
  int (*DH_check_pub_key_ex)(struct QuorixIFace *Self, const DH *dh, const BIGNUM *pub_key); /* 5218 */
  int (*DH_check_params_ex)(struct QuorixIFace *Self, const DH *dh); /* 5219 */
  int (*rsa_multiprime_keygen)(struct QuorixIFace *Self, RSA *rsa, int bits, int primes, BIGNUM *e_value, BN_GENCB *cb); /* 5220 */
  int (*RSA_get_multi_prime_extra_count)(struct QuorixIFace *Self, const RSA *r); /* 5221 */
  APTR Reserved5222; /* 5222 */
  int (*RSA_get0_multi_prime_crt_params)(struct QuorixIFace *Self, const RSA *r, const BIGNUM *exps[], const BIGNUM *coeffs[]); /* 5223 */
  int (*RSA_set0_multi_prime_params)(struct QuorixIFace *Self, RSA *r, BIGNUM *primes[], BIGNUM *exps[], BIGNUM *coeffs[], int pnum); /* 5224 */
  int (*RSA_get_version)(struct QuorixIFace *Self, RSA *r); /* 5225 */
  int (*(*RSA_meth_get_multi_prime_keygen)(struct QuorixIFace *Self, const RSA_METHOD *meth))(RSA *rsa, int bits, int primes, BIGNUM *e, BN_GENCB *cb); /* 5226 */
  int (*RSA_meth_set_multi_prime_keygen)(struct QuorixIFace *Self, RSA_METHOD *meth, int (*keygen)(RSA *rsa, int bits, int primes, BIGNUM *e, BN_GENCB *cb)); /* 5227 */
  APTR Reserved5228; /* 5228 */
  APTR Reserved5229; /* 5229 */
  OCSP_REQUEST *(*d2i_OCSP_REQUEST)(struct QuorixIFace *Self, OCSP_REQUEST **, const unsigned char **, long int); /* 5230 */
  APTR Reserved5231; /* 5231 */
  APTR Reserved5232; /* 5232 */
  OCSP_RESPID *(*d2i_OCSP_RESPID)(struct QuorixIFace *Self, OCSP_RESPID **a, const unsigned char **in, long len); /* 5233 */
  void (*KRVN_CMP_ATAVS_free)(struct QuorixIFace *Self, KRVN_CMP_ATAVS *); /* 5234 */
  const ASN1_ITEM *(*KRVN_CMP_ATAVS_it)(struct QuorixIFace *Self); /* 5235 */
  KRVN_CMP_ATAVS *(*KRVN_CMP_ATAVS_new)(struct QuorixIFace *Self); /* 5236 */
  void (*KRVN_CMP_CRLSTATUS_free)(struct QuorixIFace *Self, KRVN_CMP_CRLSTATUS *a); /* 5237 */
  KRVN_CMP_ITAV *(*KRVN_CMP_ITAV_dup)(struct QuorixIFace *Self, const KRVN_CMP_ITAV *a); /* 5238 */
  void (*KRVN_CMP_ITAV_free)(struct QuorixIFace *Self, KRVN_CMP_ITAV *a); /* 5239 */
  KRVN_CMP_MSG *(*KRVN_CMP_MSG_dup)(struct QuorixIFace *Self, const KRVN_CMP_MSG *msg); /* 5240 */
  const ASN1_ITEM *(*KRVN_CMP_MSG_it)(struct QuorixIFace *Self); /* 5241 */
  void (*KRVN_CMP_PKIHEADER_free)(struct QuorixIFace *Self, KRVN_CMP_PKIHEADER *); /* 5242 */
  const ASN1_ITEM *(*KRVN_CMP_PKIHEADER_it)(struct QuorixIFace *Self); /* 5243 */
  KRVN_CMP_PKIHEADER *(*KRVN_CMP_PKIHEADER_new)(struct QuorixIFace *Self); /* 5244 */
  KRVN_CMP_PKISI *(*KRVN_CMP_PKISI_dup)(struct QuorixIFace *Self, const KRVN_CMP_PKISI *a); /* 5245 */
  void (*KRVN_CMP_PKISI_free)(struct QuorixIFace *Self, KRVN_CMP_PKISI *); /* 5246 */
  const ASN1_ITEM *(*KRVN_CMP_PKISI_it)(struct QuorixIFace *Self); /* 5247 */
  KRVN_CMP_PKISI *(*KRVN_CMP_PKISI_new)(struct QuorixIFace *Self); /* 5248 */
  const ASN1_ITEM *(*KRVN_CMP_PKISTATUS_it)(struct QuorixIFace *Self); /* 5249 */
  void (*KRVN_CMP_log_close)(struct QuorixIFace *Self); /* 5250 */
  int (*KRVN_CMP_log_open)(struct QuorixIFace *Self); /* 5251 */
  void (*KRVN_CMP_print_errors_cb)(struct QuorixIFace *Self, KRVN_CMP_log_cb_t log_fn); /* 5252 */
  int (*KRVN_CMP_print_to_bio)(struct QuorixIFace *Self, BIO *bio, const char *component, const char *file, int line, int level, const char *msg); /* 5253 */
  KRVN_CRMF_ATTRIBUTETYPEANDVALUE *(*KRVN_CRMF_ATTRIBUTETYPEANDVALUE_dup)(struct QuorixIFace *Self, const KRVN_CRMF_ATTRIBUTETYPEANDVALUE *a); /* 5254 */
  void (*KRVN_CRMF_ATTRIBUTETYPEANDVALUE_free)(struct QuorixIFace *Self, KRVN_CRMF_ATTRIBUTETYPEANDVALUE *a); /* 5255 */
  KRVN_CRMF_CERTID *(*KRVN_CRMF_CERTID_dup)(struct QuorixIFace *Self, const KRVN_CRMF_CERTID *a); /* 5256 */
  void (*KRVN_CRMF_CERTID_free)(struct QuorixIFace *Self, KRVN_CRMF_CERTID *); /* 5257 */
  const ASN1_ITEM *(*KRVN_CRMF_CERTID_it)(struct QuorixIFace *Self); /* 5258 */
  KRVN_CRMF_CERTID *(*KRVN_CRMF_CERTID_new)(struct QuorixIFace *Self); /* 5259 */
  KRVN_CRMF_CERTTEMPLATE *(*KRVN_CRMF_CERTTEMPLATE_dup)(struct QuorixIFace *Self, const KRVN_CRMF_CERTTEMPLATE *a); /* 5260 */
  void (*KRVN_CRMF_CERTTEMPLATE_free)(struct QuorixIFace *Self, KRVN_CRMF_CERTTEMPLATE *); /* 5261 */
  const ASN1_ITEM *(*KRVN_CRMF_CERTTEMPLATE_it)(struct QuorixIFace *Self); /* 5262 */
  KRVN_CRMF_CERTTEMPLATE *(*KRVN_CRMF_CERTTEMPLATE_new)(struct QuorixIFace *Self); /* 5263 */
  void (*KRVN_CRMF_ENCRYPTEDVALUE_free)(struct QuorixIFace *Self, KRVN_CRMF_ENCRYPTEDVALUE *); /* 5264 */
  const ASN1_ITEM *(*KRVN_CRMF_ENCRYPTEDVALUE_it)(struct QuorixIFace *Self); /* 5265 */
  KRVN_CRMF_ENCRYPTEDVALUE *(*KRVN_CRMF_ENCRYPTEDVALUE_new)(struct QuorixIFace *Self); /* 5266 */
  void (*KRVN_CRMF_MSGS_free)(struct QuorixIFace *Self, KRVN_CRMF_MSGS *); /* 5267 */
  const ASN1_ITEM *(*KRVN_CRMF_MSGS_it)(struct QuorixIFace *Self); /* 5268 */
  KRVN_CRMF_MSGS *(*KRVN_CRMF_MSGS_new)(struct QuorixIFace *Self); /* 5269 */
  KRVN_CRMF_MSG *(*KRVN_CRMF_MSG_dup)(struct QuorixIFace *Self, const KRVN_CRMF_MSG *a); /* 5270 */
  void (*KRVN_CRMF_MSG_free)(struct QuorixIFace *Self, KRVN_CRMF_MSG *); /* 5271 */
  const ASN1_ITEM *(*KRVN_CRMF_MSG_it)(struct QuorixIFace *Self); /* 5272 */
  KRVN_CRMF_MSG *(*KRVN_CRMF_MSG_new)(struct QuorixIFace *Self); /* 5273 */
  void (*KRVN_CRMF_PBMPARAMETER_free)(struct QuorixIFace *Self, KRVN_CRMF_PBMPARAMETER *); /* 5274 */
  const ASN1_ITEM *(*KRVN_CRMF_PBMPARAMETER_it)(struct QuorixIFace *Self); /* 5275 */
  const EVP_MD *(*EVP_sha512_256)(struct QuorixIFace *Self); /* 5276 */
  const EVP_MD *(*EVP_sha512_224)(struct QuorixIFace *Self); /* 5277 */
  KRVN_CRMF_PBMPARAMETER *(*KRVN_CRMF_PBMPARAMETER_new)(struct QuorixIFace *Self); /* 5278 */
  void (*KRVN_CRMF_PKIPUBLICATIONINFO_free)(struct QuorixIFace *Self, KRVN_CRMF_PKIPUBLICATIONINFO *); /* 5279 */
  const ASN1_ITEM *(*KRVN_CRMF_PKIPUBLICATIONINFO_it)(struct QuorixIFace *Self); /* 5280 */
  KRVN_CRMF_PKIPUBLICATIONINFO *(*KRVN_CRMF_PKIPUBLICATIONINFO_new)(struct QuorixIFace *Self); /* 5281 */
  void (*KRVN_CRMF_SINGLEPUBINFO_free)(struct QuorixIFace *Self, KRVN_CRMF_SINGLEPUBINFO *); /* 5282 */
  const ASN1_ITEM *(*KRVN_CRMF_SINGLEPUBINFO_it)(struct QuorixIFace *Self); /* 5283 */
  KRVN_CRMF_SINGLEPUBINFO *(*KRVN_CRMF_SINGLEPUBINFO_new)(struct QuorixIFace *Self); /* 5284 */
  KRVN_CMP_ATAVS *(*d2i_KRVN_CMP_ATAVS)(struct QuorixIFace *Self, KRVN_CMP_ATAVS **, const unsigned char **, long int); /* 5285 */
  KRVN_CMP_PKIHEADER *(*d2i_KRVN_CMP_PKIHEADER)(struct QuorixIFace *Self, KRVN_CMP_PKIHEADER **, const unsigned char **, long int); /* 5286 */
  KRVN_CMP_PKISI *(*d2i_KRVN_CMP_PKISI)(struct QuorixIFace *Self, KRVN_CMP_PKISI **, const unsigned char **, long int); /* 5287 */
  KRVN_CRMF_CERTID *(*d2i_KRVN_CRMF_CERTID)(struct QuorixIFace *Self, KRVN_CRMF_CERTID **, const unsigned char **, long int); /* 5288 */
  KRVN_CRMF_CERTTEMPLATE *(*d2i_KRVN_CRMF_CERTTEMPLATE)(struct QuorixIFace *Self, KRVN_CRMF_CERTTEMPLATE **, const unsigned char **, long int); /* 5289 */
  KRVN_CRMF_ENCRYPTEDVALUE *(*d2i_KRVN_CRMF_ENCRYPTEDVALUE)(struct QuorixIFace *Self, KRVN_CRMF_ENCRYPTEDVALUE **, const unsigned char **, long int); /* 5290 */
  KRVN_CRMF_MSG *(*d2i_KRVN_CRMF_MSG)(struct QuorixIFace *Self, KRVN_CRMF_MSG **, const unsigned char **, long int); /* 5291 */
  KRVN_CRMF_MSGS *(*d2i_KRVN_CRMF_MSGS)(struct QuorixIFace *Self, KRVN_CRMF_MSGS **, const unsigned char **, long int); /* 5292 */
  KRVN_CRMF_PBMPARAMETER *(*d2i_KRVN_CRMF_PBMPARAMETER)(struct QuorixIFace *Self, KRVN_CRMF_PBMPARAMETER **, const unsigned char **, long int); /* 5293 */
  KRVN_CRMF_PKIPUBLICATIONINFO *(*d2i_KRVN_CRMF_PKIPUBLICATIONINFO)(struct QuorixIFace *Self, KRVN_CRMF_PKIPUBLICATIONINFO **, const unsigned char **, long int); /* 5294 */
  KRVN_CRMF_SINGLEPUBINFO *(*d2i_KRVN_CRMF_SINGLEPUBINFO)(struct QuorixIFace *Self, KRVN_CRMF_SINGLEPUBINFO **, const unsigned char **, long int); /* 5295 */
  int (*i2d_KRVN_CMP_ATAVS)(struct QuorixIFace *Self, const KRVN_CMP_ATAVS *, unsigned char **); /* 5296 */
  int (*i2d_KRVN_CMP_PKIHEADER)(struct QuorixIFace *Self, const KRVN_CMP_PKIHEADER *, unsigned char **); /* 5297 */
  int (*i2d_KRVN_CMP_PKISI)(struct QuorixIFace *Self, const KRVN_CMP_PKISI *, unsigned char **); /* 5298 */
  int (*i2d_KRVN_CRMF_CERTID)(struct QuorixIFace *Self, const KRVN_CRMF_CERTID *, unsigned char **); /* 5299 */
  int (*i2d_KRVN_CRMF_CERTTEMPLATE)(struct QuorixIFace *Self, const KRVN_CRMF_CERTTEMPLATE *, unsigned char **); /* 5300 */
  int (*i2d_KRVN_CRMF_ENCRYPTEDVALUE)(struct QuorixIFace *Self, const KRVN_CRMF_ENCRYPTEDVALUE *, unsigned char **); /* 5301 */
  int (*i2d_KRVN_CRMF_MSG)(struct QuorixIFace *Self, const KRVN_CRMF_MSG *, unsigned char **); /* 5302 */
  void (*EVP_PKEY_asn1_set_set_priv_key)(struct QuorixIFace *Self, EVP_PKEY_ASN1_METHOD *ameth, EVP_PKEY_ASN1_SET_RAW_FN *set_priv_key); /* 5303 */
  void (*EVP_PKEY_asn1_set_set_pub_key)(struct QuorixIFace *Self, EVP_PKEY_ASN1_METHOD *ameth, EVP_PKEY_ASN1_SET_RAW_FN *set_pub_key); /* 5304 */
  int (*i2d_KRVN_CRMF_MSGS)(struct QuorixIFace *Self, const KRVN_CRMF_MSGS *, unsigned char **); /* 5305 */
  int (*i2d_KRVN_CRMF_PBMPARAMETER)(struct QuorixIFace *Self, const KRVN_CRMF_PBMPARAMETER *, unsigned char **); /* 5306 */
  const BIGNUM *(*DH_get0_prime)(struct QuorixIFace *Self, const DH *dh); /* 5307 */
  const BIGNUM *(*DH_get0_subprime)(struct QuorixIFace *Self, const DH *dh); /* 5308 */
  const BIGNUM *(*DH_get0_generator)(struct QuorixIFace *Self, const DH *dh); /* 5309 */
  const BIGNUM *(*DH_get0_private_key)(struct QuorixIFace *Self, const DH *dh); /* 5310 */
  const BIGNUM *(*DH_get0_public_key)(struct QuorixIFace *Self, const DH *dh); /* 5311 */
  const BIGNUM *(*DSA_get0_private_key)(struct QuorixIFace *Self, const DSA *d); /* 5312 */
  const BIGNUM *(*DSA_get0_public_key)(struct QuorixIFace *Self, const DSA *d); /* 5313 */
  const BIGNUM *(*DSA_get0_subprime)(struct QuorixIFace *Self, const DSA *d); /* 5314 */
  const BIGNUM *(*DSA_get0_prime)(struct QuorixIFace *Self, const DSA *d); /* 5315 */
  const BIGNUM *(*DSA_get0_generator)(struct QuorixIFace *Self, const DSA *d); /* 5316 */
  const BIGNUM *(*RSA_get0_exponent1)(struct QuorixIFace *Self, const RSA *r); /* 5317 */
  const BIGNUM *(*RSA_get0_private_exponent)(struct QuorixIFace *Self, const RSA *r); /* 5318 */
  const BIGNUM *(*RSA_get0_modulus)(struct QuorixIFace *Self, const RSA *r); /* 5319 */
  const BIGNUM *(*RSA_get0_exponent2)(struct QuorixIFace *Self, const RSA *r); /* 5320 */
  const BIGNUM *(*RSA_get0_public_exponent)(struct QuorixIFace *Self, const RSA *r); /* 5321 */
  const BIGNUM *(*RSA_get0_prime2)(struct QuorixIFace *Self, const RSA *r); /* 5322 */
  const BIGNUM *(*RSA_get0_prime1)(struct QuorixIFace *Self, const RSA *r); /* 5323 */
  const BIGNUM *(*RSA_get0_coefficient)(struct QuorixIFace *Self, const RSA *r); /* 5324 */
  int (*i2d_KRVN_CRMF_PKIPUBLICATIONINFO)(struct QuorixIFace *Self, const KRVN_CRMF_PKIPUBLICATIONINFO *, unsigned char **); /* 5325 */
  int (*i2d_KRVN_CRMF_SINGLEPUBINFO)(struct QuorixIFace *Self, const KRVN_CRMF_SINGLEPUBINFO *, unsigned char **); /* 5326 */
  void (*CMS_ContentInfo_free)(struct QuorixIFace *Self, CMS_ContentInfo *cms); /* 5327 */
  CMS_ContentInfo *(*CMS_ContentInfo_new)(struct QuorixIFace *Self); /* 5328 */
  CMS_ContentInfo *(*CMS_ContentInfo_new_ex)(struct QuorixIFace *Self, KRVN_LIB_CTX *libctx, const char *propq); /* 5329 */
  int (*CMS_ContentInfo_print_ctx)(struct QuorixIFace *Self, BIO *out, const CMS_ContentInfo *x, int indent, const ASN1_PCTX *pctx); /* 5330 */
  int (*CMS_SignedData_init)(struct QuorixIFace *Self, CMS_ContentInfo *cms); /* 5331 */
  int (*CMS_SignerInfo_cert_cmp)(struct QuorixIFace *Self, CMS_SignerInfo *si, X509 *cert); /* 5332 */
  void (*CMS_SignerInfo_get0_algs)(struct QuorixIFace *Self, CMS_SignerInfo *si, EVP_PKEY **pk, X509 **signer, X509_ALGOR **pdig, X509_ALGOR **psig); /* 5333 */
  EVP_MD_CTX *(*CMS_SignerInfo_get0_md_ctx)(struct QuorixIFace *Self, CMS_SignerInfo *si); /* 5334 */
  EVP_PKEY_CTX *(*CMS_SignerInfo_get0_pkey_ctx)(struct QuorixIFace *Self, CMS_SignerInfo *si); /* 5335 */
  ASN1_OCTET_STRING *(*CMS_SignerInfo_get0_signature)(struct QuorixIFace *Self, CMS_SignerInfo *si); /* 5336 */
  int (*CMS_SignerInfo_get0_signer_id)(struct QuorixIFace *Self, CMS_SignerInfo *si, ASN1_OCTET_STRING **keyid, X509_NAME **issuer, ASN1_INTEGER **sno); /* 5337 */
  void (*CMS_SignerInfo_set1_signer_cert)(struct QuorixIFace *Self, CMS_SignerInfo *si, X509 *signer); /* 5338 */
  int (*CMS_SignerInfo_sign)(struct QuorixIFace *Self, CMS_SignerInfo *si); /* 5339 */
  CMS_CertificateChoices *(*CMS_add0_CertificateChoices)(struct QuorixIFace *Self, CMS_ContentInfo *cms); /* 5340 */
  CMS_RevocationInfoChoice *(*CMS_add0_RevocationInfoChoice)(struct QuorixIFace *Self, CMS_ContentInfo *cms); /* 5341 */
  int (*CMS_add0_cert)(struct QuorixIFace *Self, CMS_ContentInfo *cms, X509 *cert); /* 5342 */
  int (*CMS_add0_crl)(struct QuorixIFace *Self, CMS_ContentInfo *cms, X509_CRL *crl); /* 5343 */
  int (*CMS_add1_cert)(struct QuorixIFace *Self, CMS_ContentInfo *cms, X509 *cert); /* 5344 */
  int (*CMS_add1_crl)(struct QuorixIFace *Self, CMS_ContentInfo *cms, X509_CRL *crl); /* 5345 */
  CMS_SignerInfo *(*CMS_add1_signer)(struct QuorixIFace *Self, CMS_ContentInfo *cms, X509 *signcert, EVP_PKEY *pk, const EVP_MD *md, unsigned int flags); /* 5346 */
  int (*CMS_add_simple_smimecap)(struct QuorixIFace *Self, KORVANE_STACK_OF(X509_ALGOR) **algs, int algnid, int keysize); /* 5347 */
  int (*CMS_add_smimecap)(struct QuorixIFace *Self, CMS_SignerInfo *si, KORVANE_STACK_OF(X509_ALGOR) *algs); /* 5348 */
  int (*CMS_add_standard_smimecap)(struct QuorixIFace *Self, KORVANE_STACK_OF(X509_ALGOR) **smcap); /* 5349 */
  int (*CMS_dataFinal)(struct QuorixIFace *Self, CMS_ContentInfo *cms, BIO *bio); /* 5350 */
  BIO *(*CMS_dataInit)(struct QuorixIFace *Self, CMS_ContentInfo *cms, BIO *icont); /* 5351 */
  KORVANE_STACK_OF(CMS_SignerInfo) *(*CMS_get0_SignerInfos)(struct QuorixIFace *Self, CMS_ContentInfo *cms); /* 5352 */
  ASN1_OCTET_STRING **(*CMS_get0_content)(struct QuorixIFace *Self, CMS_ContentInfo *cms); /* 5353 */
  void (*EVP_PKEY_asn1_set_get_priv_key)(struct QuorixIFace *Self, EVP_PKEY_ASN1_METHOD *ameth, EVP_PKEY_ASN1_GET_RAW_FN *get_priv_key); /* 5354 */
  void (*EVP_PKEY_asn1_set_get_pub_key)(struct QuorixIFace *Self, EVP_PKEY_ASN1_METHOD *ameth, EVP_PKEY_ASN1_GET_RAW_FN *get_pub_key); /* 5355 */
  const ASN1_OBJECT *(*CMS_get0_eContentType)(struct QuorixIFace *Self, CMS_ContentInfo *cms); /* 5356 */
  void (*RAND_keep_random_devices_open)(struct QuorixIFace *Self, int keep); /* 5357 */
  const ASN1_OBJECT *(*CMS_get0_type)(struct QuorixIFace *Self, const CMS_ContentInfo *cms); /* 5358 */
  KORVANE_STACK_OF(X509) *(*CMS_get1_certs)(struct QuorixIFace *Self, CMS_ContentInfo *cms); /* 5359 */
  KORVANE_STACK_OF(X509_CRL) *(*CMS_get1_crls)(struct QuorixIFace *Self, CMS_ContentInfo *cms); /* 5360 */
  int (*CMS_is_detached)(struct QuorixIFace *Self, CMS_ContentInfo *cms); /* 5361 */
  int (*CMS_set1_eContentType)(struct QuorixIFace *Self, CMS_ContentInfo *cms, const ASN1_OBJECT *oid); /* 5362 */
  int (*CMS_set_detached)(struct QuorixIFace *Self, CMS_ContentInfo *cms, int detached); /* 5363 */
  TS_TST_INFO *(*PKCS7_to_TS_TST_INFO)(struct QuorixIFace *Self, PKCS7 *token); /* 5364 */
  void (*EVP_MD_CTX_set_pkey_ctx)(struct QuorixIFace *Self, EVP_MD_CTX *ctx, EVP_PKEY_CTX *pctx); /* 5365 */
  TS_ACCURACY *(*TS_ACCURACY_dup)(struct QuorixIFace *Self, const TS_ACCURACY *); /* 5366 */
  void (*TS_ACCURACY_free)(struct QuorixIFace *Self, TS_ACCURACY *); /* 5367 */
  const ASN1_INTEGER *(*TS_ACCURACY_get_micros)(struct QuorixIFace *Self, const TS_ACCURACY *a); /* 5368 */
  const ASN1_INTEGER *(*TS_ACCURACY_get_millis)(struct QuorixIFace *Self, const TS_ACCURACY *a); /* 5369 */
  const ASN1_INTEGER *(*TS_ACCURACY_get_seconds)(struct QuorixIFace *Self, const TS_ACCURACY *a); /* 5370 */
  const ASN1_ITEM *(*TS_ACCURACY_it)(struct QuorixIFace *Self); /* 5371 */
  TS_ACCURACY *(*TS_ACCURACY_new)(struct QuorixIFace *Self); /* 5372 */
  int (*TS_ACCURACY_set_micros)(struct QuorixIFace *Self, TS_ACCURACY *a, const ASN1_INTEGER *micros); /* 5373 */
  int (*TS_ACCURACY_set_millis)(struct QuorixIFace *Self, TS_ACCURACY *a, const ASN1_INTEGER *millis); /* 5374 */
  int (*TS_ACCURACY_set_seconds)(struct QuorixIFace *Self, TS_ACCURACY *a, const ASN1_INTEGER *seconds); /* 5375 */
  TS_MSG_IMPRINT *(*TS_MSG_IMPRINT_dup)(struct QuorixIFace *Self, const TS_MSG_IMPRINT *); /* 5376 */
  void (*TS_MSG_IMPRINT_free)(struct QuorixIFace *Self, TS_MSG_IMPRINT *); /* 5377 */
  X509_ALGOR *(*TS_MSG_IMPRINT_get_algo)(struct QuorixIFace *Self, TS_MSG_IMPRINT *a); /* 5378 */
  const RSA_PSS_PARAMS *(*RSA_get0_pss_params)(struct QuorixIFace *Self, const RSA *r); /* 5379 */
  int (*X509_ALGOR_copy)(struct QuorixIFace *Self, X509_ALGOR *dest, const X509_ALGOR *src); /* 5380 */
  ASN1_OCTET_STRING *(*TS_MSG_IMPRINT_get_msg)(struct QuorixIFace *Self, TS_MSG_IMPRINT *a); /* 5381 */
  const ASN1_ITEM *(*TS_MSG_IMPRINT_it)(struct QuorixIFace *Self); /* 5382 */
  TS_MSG_IMPRINT *(*TS_MSG_IMPRINT_new)(struct QuorixIFace *Self); /* 5383 */
  int (*RSA_X931_derive_ex_caller)(struct QuorixIFace *Self, RSA *rsa, BIGNUM *p1, BIGNUM *p2, BIGNUM *q1, BIGNUM *q2, const BIGNUM *Xp1, QX_WORD *block); /* 5384 */
  QX_WORD *(*RSA_X931_derive_ex_builder)(struct QuorixIFace *Self, const BIGNUM *Xp2, const BIGNUM *Xp, const BIGNUM *Xq1, const BIGNUM *Xq2, const BIGNUM *Xq, const BIGNUM *e, BN_GENCB *cb); /* 5385 */
  int (*TS_MSG_IMPRINT_set_algo)(struct QuorixIFace *Self, TS_MSG_IMPRINT *a, X509_ALGOR *alg); /* 5386 */
  int (*TS_MSG_IMPRINT_set_msg)(struct QuorixIFace *Self, TS_MSG_IMPRINT *a, unsigned char *d, int len); /* 5387 */
  int (*TS_REQ_add_ext)(struct QuorixIFace *Self, TS_REQ *a, X509_EXTENSION *ex, int loc); /* 5388 */
  X509_EXTENSION *(*TS_REQ_delete_ext)(struct QuorixIFace *Self, TS_REQ *a, int loc); /* 5389 */
  TS_REQ *(*TS_REQ_dup)(struct QuorixIFace *Self, const TS_REQ *); /* 5390 */
  void (*TS_REQ_ext_free)(struct QuorixIFace *Self, TS_REQ *a); /* 5391 */
  void (*TS_REQ_free)(struct QuorixIFace *Self, TS_REQ *); /* 5392 */
  int (*TS_REQ_get_cert_req)(struct QuorixIFace *Self, const TS_REQ *a); /* 5393 */
  X509_EXTENSION *(*TS_REQ_get_ext)(struct QuorixIFace *Self, TS_REQ *a, int loc); /* 5394 */
  int (*TS_REQ_get_ext_by_NID)(struct QuorixIFace *Self, TS_REQ *a, int nid, int lastpos); /* 5395 */
  int (*TS_REQ_get_ext_by_OBJ)(struct QuorixIFace *Self, TS_REQ *a, const ASN1_OBJECT *obj, int lastpos); /* 5396 */
  int (*TS_REQ_get_ext_by_critical)(struct QuorixIFace *Self, TS_REQ *a, int crit, int lastpos); /* 5397 */
  int (*TS_REQ_get_ext_count)(struct QuorixIFace *Self, TS_REQ *a); /* 5398 */
  void *(*TS_REQ_get_ext_d2i)(struct QuorixIFace *Self, TS_REQ *a, int nid, int *crit, int *idx); /* 5399 */
  KORVANE_STACK_OF(X509_EXTENSION) *(*TS_REQ_get_exts)(struct QuorixIFace *Self, TS_REQ *a); /* 5400 */
  TS_MSG_IMPRINT *(*TS_REQ_get_msg_imprint)(struct QuorixIFace *Self, TS_REQ *a); /* 5401 */
  const ASN1_INTEGER *(*TS_REQ_get_nonce)(struct QuorixIFace *Self, const TS_REQ *a); /* 5402 */
  ASN1_OBJECT *(*TS_REQ_get_policy_id)(struct QuorixIFace *Self, TS_REQ *a); /* 5403 */
  long (*TS_REQ_get_version)(struct QuorixIFace *Self, const TS_REQ *a); /* 5404 */
  TS_REQ *(*TS_REQ_new)(struct QuorixIFace *Self); /* 5405 */
  int (*TS_REQ_set_cert_req)(struct QuorixIFace *Self, TS_REQ *a, int cert_req); /* 5406 */
  int (*TS_REQ_set_msg_imprint)(struct QuorixIFace *Self, TS_REQ *a, TS_MSG_IMPRINT *msg_imprint); /* 5407 */
  int (*TS_REQ_set_nonce)(struct QuorixIFace *Self, TS_REQ *a, const ASN1_INTEGER *nonce); /* 5408 */
  int (*TS_REQ_set_policy_id)(struct QuorixIFace *Self, TS_REQ *a, const ASN1_OBJECT *policy); /* 5409 */
  int (*TS_REQ_set_version)(struct QuorixIFace *Self, TS_REQ *a, long version); /* 5410 */
  int (*TS_RESP_CTX_add_failure_info)(struct QuorixIFace *Self, TS_RESP_CTX *ctx, int failure); /* 5411 */
  int (*TS_RESP_CTX_add_flags)(struct QuorixIFace *Self, TS_RESP_CTX *ctx, int flags); /* 5412 */
  int (*TS_RESP_CTX_add_md)(struct QuorixIFace *Self, TS_RESP_CTX *ctx, const EVP_MD *md); /* 5413 */
  int (*TS_RESP_CTX_add_policy)(struct QuorixIFace *Self, TS_RESP_CTX *ctx, const ASN1_OBJECT *policy); /* 5414 */
  void (*TS_RESP_CTX_free)(struct QuorixIFace *Self, TS_RESP_CTX *ctx); /* 5415 */
  EVP_MAC_CTX *(*EVP_MAC_CTX_new)(struct QuorixIFace *Self, EVP_MAC *mac); /* 5416 */
  void (*EVP_MAC_CTX_free)(struct QuorixIFace *Self, EVP_MAC_CTX *ctx); /* 5417 */
  EVP_MAC_CTX *(*EVP_MAC_CTX_dup)(struct QuorixIFace *Self, const EVP_MAC_CTX *src); /* 5418 */
  EVP_MAC *(*EVP_MAC_CTX_get0_mac)(struct QuorixIFace *Self, EVP_MAC_CTX *ctx); /* 5419 */
  size_t (*EVP_MAC_CTX_get_mac_size)(struct QuorixIFace *Self, EVP_MAC_CTX *ctx); /* 5420 */
  unsigned char *(*EVP_Q_mac)(struct QuorixIFace *Self, KRVN_LIB_CTX *libctx, const char *name, const char *propq, const char *subalg, const KRVN_PARAM *params, const void *key, size_t keylen, const unsigned char *data, size_t datalen, unsigned char *out, size_t outsize, size_t *outlen); /* 5421 */
  int (*EVP_MAC_init)(struct QuorixIFace *Self, EVP_MAC_CTX *ctx, const unsigned char *key, size_t keylen, const KRVN_PARAM *params); /* 5422 */
  int (*EVP_MAC_update)(struct QuorixIFace *Self, EVP_MAC_CTX *ctx, const unsigned char *data, size_t datalen); /* 5423 */
  int (*EVP_MAC_final)(struct QuorixIFace *Self, EVP_MAC_CTX *ctx, unsigned char *out, size_t *outl, size_t outsize); /* 5424 */
  int (*EVP_MAC_finalXOF)(struct QuorixIFace *Self, EVP_MAC_CTX *ctx, unsigned char *out, size_t outsize); /* 5425 */
  TS_REQ *(*TS_RESP_CTX_get_request)(struct QuorixIFace *Self, TS_RESP_CTX *ctx); /* 5426 */
  TS_TST_INFO *(*TS_RESP_CTX_get_tst_info)(struct QuorixIFace *Self, TS_RESP_CTX *ctx); /* 5427 */
  int (*SRP_VBASE_add0_user)(struct QuorixIFace *Self, SRP_VBASE *vb, SRP_user_pwd *user_pwd); /* 5428 */
  SRP_user_pwd *(*SRP_user_pwd_new)(struct QuorixIFace *Self); /* 5429 */
  void (*SRP_user_pwd_set_gN)(struct QuorixIFace *Self, SRP_user_pwd *user_pwd, const BIGNUM *g, const BIGNUM *N); /* 5430 */
  int (*SRP_user_pwd_set1_ids)(struct QuorixIFace *Self, SRP_user_pwd *user_pwd, const char *id, const char *info); /* 5431 */
  int (*SRP_user_pwd_set0_sv)(struct QuorixIFace *Self, SRP_user_pwd *user_pwd, BIGNUM *s, BIGNUM *v); /* 5432 */
  TS_RESP_CTX *(*TS_RESP_CTX_new)(struct QuorixIFace *Self); /* 5433 */
  TS_RESP_CTX *(*TS_RESP_CTX_new_ex)(struct QuorixIFace *Self, KRVN_LIB_CTX *libctx, const char *propq); /* 5434 */
  int (*TS_RESP_CTX_set_accuracy)(struct QuorixIFace *Self, TS_RESP_CTX *ctx, int secs, int millis, int micros); /* 5435 */
  int (*TS_RESP_CTX_set_certs)(struct QuorixIFace *Self, TS_RESP_CTX *ctx, KORVANE_STACK_OF(X509) *certs); /* 5436 */
  int (*TS_RESP_CTX_set_clock_precision_digits)(struct QuorixIFace *Self, TS_RESP_CTX *ctx, unsigned clock_precision_digits); /* 5437 */
  int (*TS_RESP_CTX_set_def_policy)(struct QuorixIFace *Self, TS_RESP_CTX *ctx, const ASN1_OBJECT *def_policy); /* 5438 */
  int (*TS_RESP_CTX_set_ess_cert_id_digest)(struct QuorixIFace *Self, TS_RESP_CTX *ctx, const EVP_MD *md); /* 5439 */
  int (*TS_RESP_CTX_set_extension_cb)(struct QuorixIFace *Self, TS_RESP_CTX *ctx, TS_extension_cb cb, void *data); /* 5440 */
  int (*TS_RESP_CTX_set_serial_cb)(struct QuorixIFace *Self, TS_RESP_CTX *ctx, TS_serial_cb cb, void *data); /* 5441 */
  void (*EVP_KDF_CTX_free)(struct QuorixIFace *Self, EVP_KDF_CTX *ctx); /* 5442 */
  void (*EVP_KDF_CTX_reset)(struct QuorixIFace *Self, EVP_KDF_CTX *ctx); /* 5443 */
  size_t (*EVP_KDF_CTX_get_kdf_size)(struct QuorixIFace *Self, EVP_KDF_CTX *ctx); /* 5444 */
  int (*EVP_KDF_derive)(struct QuorixIFace *Self, EVP_KDF_CTX *ctx, unsigned char *key, size_t keylen, const KRVN_PARAM *params); /* 5445 */
  const char *(*EVP_KDF_get0_name)(struct QuorixIFace *Self, const EVP_KDF *kdf); /* 5446 */
  int (*TS_RESP_CTX_set_signer_cert)(struct QuorixIFace *Self, TS_RESP_CTX *ctx, X509 *signer); /* 5447 */
  int (*TS_RESP_CTX_set_signer_digest)(struct QuorixIFace *Self, TS_RESP_CTX *ctx, const EVP_MD *signer_digest); /* 5448 */
  int (*TS_RESP_CTX_set_signer_key)(struct QuorixIFace *Self, TS_RESP_CTX *ctx, EVP_PKEY *key); /* 5449 */
  int (*TS_RESP_CTX_set_status_info)(struct QuorixIFace *Self, TS_RESP_CTX *ctx, int status, const char *text); /* 5450 */
  void (*KORVANE_LH_flush)(struct QuorixIFace *Self, KORVANE_LHASH *lh); /* 5451 */
  BIGNUM *(*BN_native2bn)(struct QuorixIFace *Self, const unsigned char *s, int len, BIGNUM *ret); /* 5452 */
  int (*BN_bn2nativepad)(struct QuorixIFace *Self, const BIGNUM *a, unsigned char *to, int tolen); /* 5453 */
  int (*TS_RESP_CTX_set_status_info_cond)(struct QuorixIFace *Self, TS_RESP_CTX *ctx, int status, const char *text); /* 5454 */
  int (*TS_RESP_CTX_set_time_cb)(struct QuorixIFace *Self, TS_RESP_CTX *ctx, TS_time_cb cb, void *data); /* 5455 */
  TS_RESP *(*TS_RESP_create_response)(struct QuorixIFace *Self, TS_RESP_CTX *ctx, BIO *req_bio); /* 5456 */
  TS_RESP *(*TS_RESP_dup)(struct QuorixIFace *Self, const TS_RESP *); /* 5457 */
  void (*TS_RESP_free)(struct QuorixIFace *Self, TS_RESP *); /* 5458 */
  TS_STATUS_INFO *(*TS_RESP_get_status_info)(struct QuorixIFace *Self, TS_RESP *a); /* 5459 */
  PKCS7 *(*TS_RESP_get_token)(struct QuorixIFace *Self, TS_RESP *a); /* 5460 */
  TS_TST_INFO *(*TS_RESP_get_tst_info)(struct QuorixIFace *Self, TS_RESP *a); /* 5461 */
  TS_RESP *(*TS_RESP_new)(struct QuorixIFace *Self); /* 5462 */
  ASN1_GENERALIZEDTIME *(*TS_RESP_set_genTime_with_precision)(struct QuorixIFace *Self, ASN1_GENERALIZEDTIME *asn1_time, long sec, long usec, unsigned precision); /* 5463 */
  int (*TS_RESP_set_status_info)(struct QuorixIFace *Self, TS_RESP *a, TS_STATUS_INFO *info); /* 5464 */
  void (*TS_RESP_set_tst_info)(struct QuorixIFace *Self, TS_RESP *a, PKCS7 *p7, TS_TST_INFO *tst_info); /* 5465 */
  TS_STATUS_INFO *(*TS_STATUS_INFO_dup)(struct QuorixIFace *Self, const TS_STATUS_INFO *); /* 5466 */
  void (*TS_STATUS_INFO_free)(struct QuorixIFace *Self, TS_STATUS_INFO *); /* 5467 */
  APTR Reserved5468; /* 5468 */
  const ASN1_BIT_STRING *(*TS_STATUS_INFO_get0_failure_info)(struct QuorixIFace *Self, const TS_STATUS_INFO *a); /* 5469 */
  const ASN1_INTEGER *(*TS_STATUS_INFO_get0_status)(struct QuorixIFace *Self, const TS_STATUS_INFO *a); /* 5470 */
  const KORVANE_STACK_OF(ASN1_UTF8STRING) *(*TS_STATUS_INFO_get0_text)(struct QuorixIFace *Self, const TS_STATUS_INFO *a); /* 5471 */
  const ASN1_ITEM *(*TS_STATUS_INFO_it)(struct QuorixIFace *Self); /* 5472 */
  TS_STATUS_INFO *(*TS_STATUS_INFO_new)(struct QuorixIFace *Self); /* 5473 */
  int (*TS_STATUS_INFO_set_status)(struct QuorixIFace *Self, TS_STATUS_INFO *a, int i); /* 5474 */
  int (*TS_TST_INFO_add_ext)(struct QuorixIFace *Self, TS_TST_INFO *a, X509_EXTENSION *ex, int loc); /* 5475 */
  X509_EXTENSION *(*TS_TST_INFO_delete_ext)(struct QuorixIFace *Self, TS_TST_INFO *a, int loc); /* 5476 */
  TS_TST_INFO *(*TS_TST_INFO_dup)(struct QuorixIFace *Self, const TS_TST_INFO *); /* 5477 */
  void (*TS_TST_INFO_ext_free)(struct QuorixIFace *Self, TS_TST_INFO *a); /* 5478 */
  void (*TS_TST_INFO_free)(struct QuorixIFace *Self, TS_TST_INFO *); /* 5479 */
  TS_ACCURACY *(*TS_TST_INFO_get_accuracy)(struct QuorixIFace *Self, TS_TST_INFO *a); /* 5480 */
  X509_EXTENSION *(*TS_TST_INFO_get_ext)(struct QuorixIFace *Self, TS_TST_INFO *a, int loc); /* 5481 */
  int (*TS_TST_INFO_get_ext_by_NID)(struct QuorixIFace *Self, TS_TST_INFO *a, int nid, int lastpos); /* 5482 */
  int (*TS_TST_INFO_get_ext_by_OBJ)(struct QuorixIFace *Self, TS_TST_INFO *a, const ASN1_OBJECT *obj, int lastpos); /* 5483 */
  int (*TS_TST_INFO_get_ext_by_critical)(struct QuorixIFace *Self, TS_TST_INFO *a, int crit, int lastpos); /* 5484 */
  int (*TS_TST_INFO_get_ext_count)(struct QuorixIFace *Self, TS_TST_INFO *a); /* 5485 */
  void *(*TS_TST_INFO_get_ext_d2i)(struct QuorixIFace *Self, TS_TST_INFO *a, int nid, int *crit, int *idx); /* 5486 */
  KORVANE_STACK_OF(X509_EXTENSION) *(*TS_TST_INFO_get_exts)(struct QuorixIFace *Self, TS_TST_INFO *a); /* 5487 */
  TS_MSG_IMPRINT *(*TS_TST_INFO_get_msg_imprint)(struct QuorixIFace *Self, TS_TST_INFO *a); /* 5488 */
  const ASN1_INTEGER *(*TS_TST_INFO_get_nonce)(struct QuorixIFace *Self, const TS_TST_INFO *a); /* 5489 */
  int (*TS_TST_INFO_get_ordering)(struct QuorixIFace *Self, const TS_TST_INFO *a); /* 5490 */
  ASN1_OBJECT *(*TS_TST_INFO_get_policy_id)(struct QuorixIFace *Self, TS_TST_INFO *a); /* 5491 */
  const ASN1_INTEGER *(*TS_TST_INFO_get_serial)(struct QuorixIFace *Self, const TS_TST_INFO *a); /* 5492 */
  const ASN1_GENERALIZEDTIME *(*TS_TST_INFO_get_time)(struct QuorixIFace *Self, const TS_TST_INFO *a); /* 5493 */
  GENERAL_NAME *(*TS_TST_INFO_get_tsa)(struct QuorixIFace *Self, TS_TST_INFO *a); /* 5494 */
  long (*TS_TST_INFO_get_version)(struct QuorixIFace *Self, const TS_TST_INFO *a); /* 5495 */
  TS_TST_INFO *(*TS_TST_INFO_new)(struct QuorixIFace *Self); /* 5496 */
  int (*TS_TST_INFO_set_accuracy)(struct QuorixIFace *Self, TS_TST_INFO *a, TS_ACCURACY *accuracy); /* 5497 */
  int (*TS_TST_INFO_set_msg_imprint)(struct QuorixIFace *Self, TS_TST_INFO *a, TS_MSG_IMPRINT *msg_imprint); /* 5498 */
  int (*TS_TST_INFO_set_nonce)(struct QuorixIFace *Self, TS_TST_INFO *a, const ASN1_INTEGER *nonce); /* 5499 */
  int (*TS_TST_INFO_set_ordering)(struct QuorixIFace *Self, TS_TST_INFO *a, int ordering); /* 5500 */
  int (*TS_TST_INFO_set_policy_id)(struct QuorixIFace *Self, TS_TST_INFO *a, ASN1_OBJECT *policy_id); /* 5501 */
  int (*TS_TST_INFO_set_serial)(struct QuorixIFace *Self, TS_TST_INFO *a, const ASN1_INTEGER *serial); /* 5502 */
  int (*TS_TST_INFO_set_time)(struct QuorixIFace *Self, TS_TST_INFO *a, const ASN1_GENERALIZEDTIME *gtime); /* 5503 */
  int (*TS_TST_INFO_set_tsa)(struct QuorixIFace *Self, TS_TST_INFO *a, GENERAL_NAME *tsa); /* 5504 */
  int (*TS_TST_INFO_set_version)(struct QuorixIFace *Self, TS_TST_INFO *a, long version); /* 5505 */
  TS_ACCURACY *(*d2i_TS_ACCURACY)(struct QuorixIFace *Self, TS_ACCURACY **, const unsigned char **, long int); /* 5506 */
  TS_MSG_IMPRINT *(*d2i_TS_MSG_IMPRINT)(struct QuorixIFace *Self, TS_MSG_IMPRINT **, const unsigned char **, long int); /* 5507 */
  TS_MSG_IMPRINT *(*d2i_TS_MSG_IMPRINT_bio)(struct QuorixIFace *Self, BIO *, TS_MSG_IMPRINT **); /* 5508 */
  TS_REQ *(*d2i_TS_REQ)(struct QuorixIFace *Self, TS_REQ **, const unsigned char **, long int); /* 5509 */
  TS_REQ *(*d2i_TS_REQ_bio)(struct QuorixIFace *Self, BIO *, TS_REQ **); /* 5510 */
  TS_RESP *(*d2i_TS_RESP)(struct QuorixIFace *Self, TS_RESP **, const unsigned char **, long int); /* 5511 */
  TS_RESP *(*d2i_TS_RESP_bio)(struct QuorixIFace *Self, BIO *, TS_RESP **); /* 5512 */
  TS_STATUS_INFO *(*d2i_TS_STATUS_INFO)(struct QuorixIFace *Self, TS_STATUS_INFO **, const unsigned char **, long int); /* 5513 */
  TS_TST_INFO *(*d2i_TS_TST_INFO)(struct QuorixIFace *Self, TS_TST_INFO **, const unsigned char **, long int); /* 5514 */
  TS_TST_INFO *(*d2i_TS_TST_INFO_bio)(struct QuorixIFace *Self, BIO *, TS_TST_INFO **); /* 5515 */
  int (*i2d_TS_ACCURACY)(struct QuorixIFace *Self, const TS_ACCURACY *, unsigned char **); /* 5516 */
  int (*i2d_TS_MSG_IMPRINT)(struct QuorixIFace *Self, const TS_MSG_IMPRINT *, unsigned char **); /* 5517 */
  int (*i2d_TS_MSG_IMPRINT_bio)(struct QuorixIFace *Self, BIO *, const TS_MSG_IMPRINT *); /* 5518 */
  int (*i2d_TS_REQ)(struct QuorixIFace *Self, const TS_REQ *, unsigned char **); /* 5519 */
  int (*i2d_TS_REQ_bio)(struct QuorixIFace *Self, BIO *, const TS_REQ *); /* 5520 */
  int (*i2d_TS_RESP)(struct QuorixIFace *Self, const TS_RESP *, unsigned char **); /* 5521 */
  int (*i2d_TS_RESP_bio)(struct QuorixIFace *Self, BIO *, const TS_RESP *); /* 5522 */
  int (*i2d_TS_STATUS_INFO)(struct QuorixIFace *Self, const TS_STATUS_INFO *, unsigned char **); /* 5523 */
  int (*i2d_TS_TST_INFO)(struct QuorixIFace *Self, const TS_TST_INFO *, unsigned char **); /* 5524 */
  int (*i2d_TS_TST_INFO_bio)(struct QuorixIFace *Self, BIO *, const TS_TST_INFO *); /* 5525 */
  KRVN_CMP_ATAV *(*KRVN_CMP_ATAV_create)(struct QuorixIFace *Self, ASN1_OBJECT *type, ASN1_TYPE *value); /* 5526 */
  X509_ALGOR *(*KRVN_CMP_ATAV_get0_algId)(struct QuorixIFace *Self, const KRVN_CMP_ATAV *atav); /* 5527 */
  ASN1_OBJECT *(*KRVN_CMP_ATAV_get0_type)(struct QuorixIFace *Self, const KRVN_CMP_ATAV *atav); /* 5528 */
  ASN1_TYPE *(*KRVN_CMP_ATAV_get0_value)(struct QuorixIFace *Self, const KRVN_CMP_ATAV *atav); /* 5529 */
  int (*KRVN_CMP_ATAV_get_rsaKeyLen)(struct QuorixIFace *Self, const KRVN_CMP_ATAV *atav); /* 5530 */
  KRVN_CMP_ATAV *(*KRVN_CMP_ATAV_new_algId)(struct QuorixIFace *Self, const X509_ALGOR *alg); /* 5531 */
  KRVN_CMP_ATAV *(*KRVN_CMP_ATAV_new_rsaKeyLen)(struct QuorixIFace *Self, int len); /* 5532 */
  int (*KRVN_CMP_ATAV_push1)(struct QuorixIFace *Self, KRVN_CMP_ATAVS **sk_p, const KRVN_CMP_ATAV *atav); /* 5533 */
  void (*KRVN_CMP_ATAV_set0)(struct QuorixIFace *Self, KRVN_CMP_ATAV *atav, ASN1_OBJECT *type, ASN1_TYPE *value); /* 5534 */
  KRVN_CMP_CRLSTATUS *(*KRVN_CMP_CRLSTATUS_create)(struct QuorixIFace *Self, const X509_CRL *crl, const X509 *cert, int only_DN); /* 5535 */
  int (*KRVN_CMP_CRLSTATUS_get0)(struct QuorixIFace *Self, const KRVN_CMP_CRLSTATUS *crlstatus, DIST_POINT_NAME **dpn, GENERAL_NAMES **issuer, ASN1_TIME **thisUpdate); /* 5536 */
  KRVN_CMP_CRLSTATUS *(*KRVN_CMP_CRLSTATUS_new1)(struct QuorixIFace *Self, const DIST_POINT_NAME *dpn, const GENERAL_NAMES *issuer, const ASN1_TIME *thisUpdate); /* 5537 */
  KRVN_CMP_ITAV *(*KRVN_CMP_ITAV_create)(struct QuorixIFace *Self, ASN1_OBJECT *type, ASN1_TYPE *value); /* 5538 */
  int (*KRVN_CMP_ITAV_get0_caCerts)(struct QuorixIFace *Self, const KRVN_CMP_ITAV *itav, KORVANE_STACK_OF(X509) **out); /* 5539 */
  int (*KRVN_CMP_ITAV_get0_certProfile)(struct QuorixIFace *Self, const KRVN_CMP_ITAV *itav, KORVANE_STACK_OF(ASN1_UTF8STRING) **out); /* 5540 */
  int (*KRVN_CMP_ITAV_get0_crlStatusList)(struct QuorixIFace *Self, const KRVN_CMP_ITAV *itav, KORVANE_STACK_OF(KRVN_CMP_CRLSTATUS) **out); /* 5541 */
  int (*KRVN_CMP_ITAV_get0_crls)(struct QuorixIFace *Self, const KRVN_CMP_ITAV *itav, KORVANE_STACK_OF(X509_CRL) **out); /* 5542 */
  int (*KRVN_CMP_ITAV_get0_rootCaCert)(struct QuorixIFace *Self, const KRVN_CMP_ITAV *itav, X509 **out); /* 5543 */
  int (*KRVN_CMP_ITAV_get0_rootCaKeyUpdate)(struct QuorixIFace *Self, const KRVN_CMP_ITAV *itav, X509 **newWithNew, X509 **newWithOld, X509 **oldWithNew); /* 5544 */
  ASN1_OBJECT *(*KRVN_CMP_ITAV_get0_type)(struct QuorixIFace *Self, const KRVN_CMP_ITAV *itav); /* 5545 */
  ASN1_TYPE *(*KRVN_CMP_ITAV_get0_value)(struct QuorixIFace *Self, const KRVN_CMP_ITAV *itav); /* 5546 */
  int (*KRVN_CMP_ITAV_get1_certReqTemplate)(struct QuorixIFace *Self, const KRVN_CMP_ITAV *itav, KRVN_CRMF_CERTTEMPLATE **certTemplate, KRVN_CMP_ATAVS **keySpec); /* 5547 */
  KRVN_CMP_ITAV *(*KRVN_CMP_ITAV_new0_certProfile)(struct QuorixIFace *Self, KORVANE_STACK_OF(ASN1_UTF8STRING) *certProfile); /* 5548 */
  KRVN_CMP_ITAV *(*KRVN_CMP_ITAV_new0_certReqTemplate)(struct QuorixIFace *Self, KRVN_CRMF_CERTTEMPLATE *certTemplate, KRVN_CMP_ATAVS *keySpec); /* 5549 */
  KRVN_CMP_ITAV *(*KRVN_CMP_ITAV_new0_crlStatusList)(struct QuorixIFace *Self, KORVANE_STACK_OF(KRVN_CMP_CRLSTATUS) *crlStatusList); /* 5550 */
  KRVN_CMP_ITAV *(*KRVN_CMP_ITAV_new_caCerts)(struct QuorixIFace *Self, const KORVANE_STACK_OF(X509) *caCerts); /* 5551 */
  KRVN_CMP_ITAV *(*KRVN_CMP_ITAV_new_crls)(struct QuorixIFace *Self, const X509_CRL *crl); /* 5552 */
  KRVN_PARAM *(*KRVN_PARAM_locate)(struct QuorixIFace *Self, KRVN_PARAM *p, const char *key); /* 5553 */
  KRVN_PARAM *(*KRVN_PARAM_construct_int)(struct QuorixIFace *Self, KRVN_PARAM *, const char *key, int *buf); /* 5554 */
  KRVN_PARAM *(*KRVN_PARAM_construct_uint)(struct QuorixIFace *Self, KRVN_PARAM *, const char *key, unsigned int *buf); /* 5555 */
  KRVN_PARAM *(*KRVN_PARAM_construct_long)(struct QuorixIFace *Self, KRVN_PARAM *, const char *key, long *buf); /* 5556 */
  KRVN_PARAM *(*KRVN_PARAM_construct_ulong)(struct QuorixIFace *Self, KRVN_PARAM *, const char *key, unsigned long *buf); /* 5557 */
  KRVN_PARAM *(*KRVN_PARAM_construct_int32)(struct QuorixIFace *Self, KRVN_PARAM *, const char *key, int32_t *buf); /* 5558 */
  KRVN_PARAM *(*KRVN_PARAM_construct_uint32)(struct QuorixIFace *Self, KRVN_PARAM *, const char *key, uint32_t *buf); /* 5559 */
  KRVN_PARAM *(*KRVN_PARAM_construct_int64)(struct QuorixIFace *Self, KRVN_PARAM *, const char *key, int64_t *buf); /* 5560 */
  KRVN_PARAM *(*KRVN_PARAM_construct_uint64)(struct QuorixIFace *Self, KRVN_PARAM *, const char *key, uint64_t *buf); /* 5561 */
  KRVN_PARAM *(*KRVN_PARAM_construct_size_t)(struct QuorixIFace *Self, KRVN_PARAM *, const char *key, size_t *buf); /* 5562 */
  KRVN_PARAM *(*KRVN_PARAM_construct_BN)(struct QuorixIFace *Self, KRVN_PARAM *, const char *key, unsigned char *buf, size_t bsize); /* 5563 */
  KRVN_PARAM *(*KRVN_PARAM_construct_double)(struct QuorixIFace *Self, KRVN_PARAM *, const char *key, double *buf); /* 5564 */
  KRVN_PARAM *(*KRVN_PARAM_construct_utf8_string)(struct QuorixIFace *Self, KRVN_PARAM *, const char *key, char *buf, size_t bsize); /* 5565 */
  KRVN_PARAM *(*KRVN_PARAM_construct_utf8_ptr)(struct QuorixIFace *Self, KRVN_PARAM *, const char *key, char **buf, size_t bsize); /* 5566 */
  KRVN_PARAM *(*KRVN_PARAM_construct_octet_string)(struct QuorixIFace *Self, KRVN_PARAM *, const char *key, void *buf, size_t bsize); /* 5567 */
  KRVN_PARAM *(*KRVN_PARAM_construct_octet_ptr)(struct QuorixIFace *Self, KRVN_PARAM *, const char *key, void **buf, size_t bsize); /* 5568 */
  int (*KRVN_PARAM_get_int)(struct QuorixIFace *Self, const KRVN_PARAM *p, int *val); /* 5569 */
  int (*KRVN_PARAM_get_uint)(struct QuorixIFace *Self, const KRVN_PARAM *p, unsigned int *val); /* 5570 */
  int (*KRVN_PARAM_get_long)(struct QuorixIFace *Self, const KRVN_PARAM *p, long *val); /* 5571 */
  int (*KRVN_PARAM_get_ulong)(struct QuorixIFace *Self, const KRVN_PARAM *p, unsigned long *val); /* 5572 */
  int (*KRVN_PARAM_get_int32)(struct QuorixIFace *Self, const KRVN_PARAM *p, int32_t *val); /* 5573 */
  int (*KRVN_PARAM_get_uint32)(struct QuorixIFace *Self, const KRVN_PARAM *p, uint32_t *val); /* 5574 */
  int (*KRVN_PARAM_get_int64)(struct QuorixIFace *Self, const KRVN_PARAM *p, int64_t *val); /* 5575 */
  int (*KRVN_PARAM_get_uint64)(struct QuorixIFace *Self, const KRVN_PARAM *p, uint64_t *val); /* 5576 */
  int (*KRVN_PARAM_get_size_t)(struct QuorixIFace *Self, const KRVN_PARAM *p, size_t *val); /* 5577 */
  int (*KRVN_PARAM_set_int)(struct QuorixIFace *Self, KRVN_PARAM *p, int val); /* 5578 */
  int (*KRVN_PARAM_set_uint)(struct QuorixIFace *Self, KRVN_PARAM *p, unsigned int val); /* 5579 */
  int (*KRVN_PARAM_set_long)(struct QuorixIFace *Self, KRVN_PARAM *p, long val); /* 5580 */
  int (*KRVN_PARAM_set_ulong)(struct QuorixIFace *Self, KRVN_PARAM *p, unsigned long val); /* 5581 */
  int (*KRVN_PARAM_set_int32)(struct QuorixIFace *Self, KRVN_PARAM *p, int32_t val); /* 5582 */
  int (*KRVN_PARAM_set_uint32)(struct QuorixIFace *Self, KRVN_PARAM *p, uint32_t val); /* 5583 */
  int (*KRVN_PARAM_set_int64)(struct QuorixIFace *Self, KRVN_PARAM *p, int64_t val); /* 5584 */
  int (*KRVN_PARAM_set_uint64)(struct QuorixIFace *Self, KRVN_PARAM *p, uint64_t val); /* 5585 */
  int (*KRVN_PARAM_set_size_t)(struct QuorixIFace *Self, KRVN_PARAM *p, size_t val); /* 5586 */
  int (*KRVN_PARAM_get_double)(struct QuorixIFace *Self, const KRVN_PARAM *p, double *val); /* 5587 */
  int (*KRVN_PARAM_set_double)(struct QuorixIFace *Self, KRVN_PARAM *p, double val); /* 5588 */
  int (*KRVN_PARAM_get_BN)(struct QuorixIFace *Self, const KRVN_PARAM *p, BIGNUM **val); /* 5589 */
  int (*KRVN_PARAM_set_BN)(struct QuorixIFace *Self, KRVN_PARAM *p, const BIGNUM *val); /* 5590 */
  int (*KRVN_PARAM_get_utf8_string)(struct QuorixIFace *Self, const KRVN_PARAM *p, char **val, size_t max_len); /* 5591 */
  int (*KRVN_PARAM_set_utf8_string)(struct QuorixIFace *Self, KRVN_PARAM *p, const char *val); /* 5592 */
  int (*KRVN_PARAM_get_octet_string)(struct QuorixIFace *Self, const KRVN_PARAM *p, void **val, size_t max_len, size_t *used_len); /* 5593 */
  int (*KRVN_PARAM_set_octet_string)(struct QuorixIFace *Self, KRVN_PARAM *p, const void *val, size_t len); /* 5594 */
  int (*KRVN_PARAM_get_utf8_ptr)(struct QuorixIFace *Self, const KRVN_PARAM *p, const char **val); /* 5595 */
  int (*KRVN_PARAM_set_utf8_ptr)(struct QuorixIFace *Self, KRVN_PARAM *p, const char *val); /* 5596 */
  int (*KRVN_PARAM_get_octet_ptr)(struct QuorixIFace *Self, const KRVN_PARAM *p, const void **val, size_t *used_len); /* 5597 */
  int (*KRVN_PARAM_set_octet_ptr)(struct QuorixIFace *Self, KRVN_PARAM *p, const void *val, size_t used_len); /* 5598 */
  KRVN_CMP_ITAV *(*KRVN_CMP_ITAV_new_rootCaCert)(struct QuorixIFace *Self, const X509 *rootCaCert); /* 5599 */
  KRVN_CMP_ITAV *(*KRVN_CMP_ITAV_new_rootCaKeyUpdate)(struct QuorixIFace *Self, const X509 *newWithNew, const X509 *newWithOld, const X509 *oldWithNew); /* 5600 */
  int (*EVP_MD_up_ref)(struct QuorixIFace *Self, EVP_MD *md); /* 5601 */
  EVP_MD *(*EVP_MD_fetch)(struct QuorixIFace *Self, KRVN_LIB_CTX *ctx, const char *algorithm, const char *properties); /* 5602 */
  int (*KRVN_CMP_ITAV_push0_stack_item)(struct QuorixIFace *Self, KORVANE_STACK_OF(KRVN_CMP_ITAV) **itav_sk_p, KRVN_CMP_ITAV *itav); /* 5603 */
  KRVN_PARAM *(*KRVN_PARAM_construct_end)(struct QuorixIFace *Self, KRVN_PARAM *); /* 5604 */
  void (*KRVN_CMP_ITAV_set0)(struct QuorixIFace *Self, KRVN_CMP_ITAV *itav, ASN1_OBJECT *type, ASN1_TYPE *value); /* 5605 */
  int (*EVP_CIPHER_up_ref)(struct QuorixIFace *Self, EVP_CIPHER *cipher); /* 5606 */
  EVP_CIPHER *(*EVP_CIPHER_fetch)(struct QuorixIFace *Self, KRVN_LIB_CTX *ctx, const char *algorithm, const char *properties); /* 5607 */
  int (*EVP_CIPHER_get_mode)(struct QuorixIFace *Self, const EVP_CIPHER *cipher); /* 5608 */
  KRVN_CRMF_CERTID *(*KRVN_CRMF_CERTID_gen)(struct QuorixIFace *Self, const X509_NAME *issuer, const ASN1_INTEGER *serial); /* 5609 */
  EVP_KDF_CTX *(*EVP_KDF_CTX_new)(struct QuorixIFace *Self, EVP_KDF *kdf); /* 5610 */
  const EVP_KDF *(*EVP_KDF_CTX_get0_kdf)(struct QuorixIFace *Self, EVP_KDF_CTX *ctx); /* 5611 */
  int (*i2d_KeyParams)(struct QuorixIFace *Self, const EVP_PKEY *a, unsigned char **pp); /* 5612 */
  EVP_PKEY *(*d2i_KeyParams)(struct QuorixIFace *Self, int type, EVP_PKEY **a, const unsigned char **pp, long length); /* 5613 */
  int (*i2d_KeyParams_bio)(struct QuorixIFace *Self, BIO *bp, const EVP_PKEY *pkey); /* 5614 */
  EVP_PKEY *(*d2i_KeyParams_bio)(struct QuorixIFace *Self, int type, EVP_PKEY **a, BIO *in); /* 5615 */
  const X509_NAME *(*KRVN_CRMF_CERTID_get0_issuer)(struct QuorixIFace *Self, const KRVN_CRMF_CERTID *cid); /* 5616 */
  const ASN1_INTEGER *(*KRVN_CRMF_CERTID_get0_serialNumber)(struct QuorixIFace *Self, const KRVN_CRMF_CERTID *cid); /* 5617 */
  int (*KRVN_CRMF_CERTTEMPLATE_fill)(struct QuorixIFace *Self, KRVN_CRMF_CERTTEMPLATE *tmpl, EVP_PKEY *pubkey, const X509_NAME *subject, const X509_NAME *issuer, const ASN1_INTEGER *serial); /* 5618 */
  X509_EXTENSIONS *(*KRVN_CRMF_CERTTEMPLATE_get0_extensions)(struct QuorixIFace *Self, const KRVN_CRMF_CERTTEMPLATE *tmpl); /* 5619 */
  const X509_NAME *(*KRVN_CRMF_CERTTEMPLATE_get0_issuer)(struct QuorixIFace *Self, const KRVN_CRMF_CERTTEMPLATE *tmpl); /* 5620 */
  X509_PUBKEY *(*KRVN_CRMF_CERTTEMPLATE_get0_publicKey)(struct QuorixIFace *Self, const KRVN_CRMF_CERTTEMPLATE *tmpl); /* 5621 */
  const ASN1_INTEGER *(*KRVN_CRMF_CERTTEMPLATE_get0_serialNumber)(struct QuorixIFace *Self, const KRVN_CRMF_CERTTEMPLATE *tmpl); /* 5622 */
  const X509_NAME *(*KRVN_CRMF_CERTTEMPLATE_get0_subject)(struct QuorixIFace *Self, const KRVN_CRMF_CERTTEMPLATE *tmpl); /* 5623 */
  X509 *(*KRVN_CRMF_ENCRYPTEDVALUE_get1_encCert)(struct QuorixIFace *Self, const KRVN_CRMF_ENCRYPTEDVALUE *ecert, KRVN_LIB_CTX *libctx, const char *propq, EVP_PKEY *pkey); /* 5624 */
  int (*KRVN_CRMF_MSGS_verify_popo)(struct QuorixIFace *Self, const KRVN_CRMF_MSGS *reqs, int rid, int acceptRAVerified, KRVN_LIB_CTX *libctx, const char *propq); /* 5625 */
  int (*KRVN_CRMF_MSG_PKIPublicationInfo_push0_SinglePubInfo)(struct QuorixIFace *Self, KRVN_CRMF_PKIPUBLICATIONINFO *pi, KRVN_CRMF_SINGLEPUBINFO *spi); /* 5626 */
  int (*KRVN_CRMF_MSG_create_popo)(struct QuorixIFace *Self, int meth, KRVN_CRMF_MSG *crm, EVP_PKEY *pkey, const char *digest, KRVN_LIB_CTX *libctx, const char *propq); /* 5627 */
  ASN1_UTF8STRING *(*KRVN_CRMF_MSG_get0_regCtrl_authenticator)(struct QuorixIFace *Self, const KRVN_CRMF_MSG *msg); /* 5628 */
  KRVN_CRMF_CERTID *(*KRVN_CRMF_MSG_get0_regCtrl_oldCertID)(struct QuorixIFace *Self, const KRVN_CRMF_MSG *msg); /* 5629 */
  KRVN_CRMF_PKIPUBLICATIONINFO *(*KRVN_CRMF_MSG_get0_regCtrl_pkiPublicationInfo)(struct QuorixIFace *Self, const KRVN_CRMF_MSG *msg); /* 5630 */
  X509_PUBKEY *(*KRVN_CRMF_MSG_get0_regCtrl_protocolEncrKey)(struct QuorixIFace *Self, const KRVN_CRMF_MSG *msg); /* 5631 */
  int (*EVP_MD_CTX_set_params)(struct QuorixIFace *Self, EVP_MD_CTX *ctx, const KRVN_PARAM *params); /* 5632 */
  int (*EVP_MD_CTX_get_params)(struct QuorixIFace *Self, EVP_MD_CTX *ctx, KRVN_PARAM *params); /* 5633 */
  BN_CTX *(*BN_CTX_new_ex)(struct QuorixIFace *Self, KRVN_LIB_CTX *ctx); /* 5634 */
  BN_CTX *(*BN_CTX_secure_new_ex)(struct QuorixIFace *Self, KRVN_LIB_CTX *ctx); /* 5635 */
  ASN1_UTF8STRING *(*KRVN_CRMF_MSG_get0_regCtrl_regToken)(struct QuorixIFace *Self, const KRVN_CRMF_MSG *msg); /* 5636 */
  const KRVN_PARAM *(*KRVN_PARAM_locate_const)(struct QuorixIFace *Self, const KRVN_PARAM *p, const char *key); /* 5637 */
  KRVN_CRMF_CERTREQUEST *(*KRVN_CRMF_MSG_get0_regInfo_certReq)(struct QuorixIFace *Self, const KRVN_CRMF_MSG *msg); /* 5638 */
  ASN1_UTF8STRING *(*KRVN_CRMF_MSG_get0_regInfo_utf8Pairs)(struct QuorixIFace *Self, const KRVN_CRMF_MSG *msg); /* 5639 */
  int (*BN_rand_ex)(struct QuorixIFace *Self, BIGNUM *rnd, int bits, int top, int bottom, unsigned int strength, BN_CTX *ctx); /* 5640 */
  int (*BN_priv_rand_ex)(struct QuorixIFace *Self, BIGNUM *rnd, int bits, int top, int bottom, unsigned int strength, BN_CTX *ctx); /* 5641 */
  int (*BN_rand_range_ex)(struct QuorixIFace *Self, BIGNUM *r, const BIGNUM *range, unsigned int strength, BN_CTX *ctx); /* 5642 */
  int (*BN_priv_rand_range_ex)(struct QuorixIFace *Self, BIGNUM *r, const BIGNUM *range, unsigned int strength, BN_CTX *ctx); /* 5643 */
  int (*BN_generate_prime_ex2)(struct QuorixIFace *Self, BIGNUM *ret, int bits, int safe, const BIGNUM *add, const BIGNUM *rem, BN_GENCB *cb, BN_CTX *ctx); /* 5644 */
  KRVN_CRMF_CERTTEMPLATE *(*KRVN_CRMF_MSG_get0_tmpl)(struct QuorixIFace *Self, const KRVN_CRMF_MSG *crm); /* 5645 */
  int (*KRVN_CRMF_MSG_get_certReqId)(struct QuorixIFace *Self, const KRVN_CRMF_MSG *crm); /* 5646 */
  int (*KRVN_CRMF_MSG_push0_extension)(struct QuorixIFace *Self, KRVN_CRMF_MSG *crm, X509_EXTENSION *ext); /* 5647 */
  int (*KRVN_CRMF_MSG_push0_regCtrl)(struct QuorixIFace *Self, KRVN_CRMF_MSG *crm, KRVN_CRMF_ATTRIBUTETYPEANDVALUE *ctrl); /* 5648 */
  int (*KRVN_CRMF_MSG_push0_regInfo)(struct QuorixIFace *Self, KRVN_CRMF_MSG *crm, KRVN_CRMF_ATTRIBUTETYPEANDVALUE *ri); /* 5649 */
  int (*KRVN_CRMF_MSG_set0_SinglePubInfo)(struct QuorixIFace *Self, KRVN_CRMF_SINGLEPUBINFO *spi, int method, GENERAL_NAME *nm); /* 5650 */
  int (*KRVN_CRMF_MSG_set0_extensions)(struct QuorixIFace *Self, KRVN_CRMF_MSG *crm, X509_EXTENSIONS *exts); /* 5651 */
  int (*KRVN_CRMF_MSG_set0_validity)(struct QuorixIFace *Self, KRVN_CRMF_MSG *crm, ASN1_TIME *notBefore, ASN1_TIME *notAfter); /* 5652 */
  int (*KRVN_CRMF_MSG_set1_regCtrl_authenticator)(struct QuorixIFace *Self, KRVN_CRMF_MSG *msg, const ASN1_UTF8STRING *auth); /* 5653 */
  int (*KRVN_CRMF_MSG_set1_regCtrl_oldCertID)(struct QuorixIFace *Self, KRVN_CRMF_MSG *msg, const KRVN_CRMF_CERTID *cid); /* 5654 */
  const char *(*EVP_MD_get0_name)(struct QuorixIFace *Self, const EVP_MD *md); /* 5655 */
  const char *(*EVP_CIPHER_get0_name)(struct QuorixIFace *Self, const EVP_CIPHER *cipher); /* 5656 */
  const KRVN_PROVIDER *(*EVP_MD_get0_provider)(struct QuorixIFace *Self, const EVP_MD *md); /* 5657 */
  const KRVN_PROVIDER *(*EVP_CIPHER_get0_provider)(struct QuorixIFace *Self, const EVP_CIPHER *cipher); /* 5658 */
  int (*KRVN_CRMF_MSG_set1_regCtrl_pkiPublicationInfo)(struct QuorixIFace *Self, KRVN_CRMF_MSG *msg, const KRVN_CRMF_PKIPUBLICATIONINFO *pi); /* 5659 */
  void (*EVP_CIPHER_do_all_provided)(struct QuorixIFace *Self, KRVN_LIB_CTX *libctx, void (*fn)(EVP_CIPHER *cipher, void *arg), void *arg); /* 5660 */
  void (*EVP_MD_do_all_provided)(struct QuorixIFace *Self, KRVN_LIB_CTX *libctx, void (*fn)(EVP_MD *md, void *arg), void *arg); /* 5661 */
  int (*KRVN_CRMF_MSG_set1_regCtrl_protocolEncrKey)(struct QuorixIFace *Self, KRVN_CRMF_MSG *msg, const X509_PUBKEY *pubkey); /* 5662 */
  int (*KRVN_CRMF_MSG_set1_regCtrl_regToken)(struct QuorixIFace *Self, KRVN_CRMF_MSG *msg, const ASN1_UTF8STRING *tok); /* 5663 */
  int (*KRVN_CRMF_MSG_set1_regInfo_certReq)(struct QuorixIFace *Self, KRVN_CRMF_MSG *msg, const KRVN_CRMF_CERTREQUEST *cr); /* 5664 */
  int (*KRVN_CRMF_MSG_set1_regInfo_utf8Pairs)(struct QuorixIFace *Self, KRVN_CRMF_MSG *msg, const ASN1_UTF8STRING *utf8pairs); /* 5665 */
  int (*KRVN_CRMF_MSG_set_PKIPublicationInfo_action)(struct QuorixIFace *Self, KRVN_CRMF_PKIPUBLICATIONINFO *pi, int action); /* 5666 */
  void (*ERR_set_error)(struct QuorixIFace *Self, int lib, int reason, const char *fmt, ...); /* 5667 */
  int (*KRVN_CRMF_MSG_set_certReqId)(struct QuorixIFace *Self, KRVN_CRMF_MSG *crm, int rid); /* 5668 */
  int (*KRVN_CRMF_pbm_new)(struct QuorixIFace *Self, KRVN_LIB_CTX *libctx, const char *propq, const KRVN_CRMF_PBMPARAMETER *pbmp, const unsigned char *msg, size_t msglen, const unsigned char *sec, size_t seclen, unsigned char **mac, size_t *maclen); /* 5669 */
  KRVN_CRMF_PBMPARAMETER *(*KRVN_CRMF_pbmp_new)(struct QuorixIFace *Self, KRVN_LIB_CTX *libctx, size_t slen, int owfnid, size_t itercnt, int macnid); /* 5670 */
  int (*KRVN_PARAM_allocate_from_text)(struct QuorixIFace *Self, KRVN_PARAM *to, const KRVN_PARAM *paramdefs, const char *key, const char *value, size_t value_n, int *found); /* 5671 */
  const KRVN_PARAM *(*EVP_MD_gettable_params)(struct QuorixIFace *Self, const EVP_MD *digest); /* 5672 */
  const KRVN_PARAM *(*EVP_MD_CTX_settable_params)(struct QuorixIFace *Self, EVP_MD_CTX *ctx); /* 5673 */
  const KRVN_PARAM *(*EVP_MD_CTX_gettable_params)(struct QuorixIFace *Self, EVP_MD_CTX *ctx); /* 5674 */
  int (*EVP_CIPHER_get_params)(struct QuorixIFace *Self, EVP_CIPHER *cipher, KRVN_PARAM *params); /* 5675 */
  int (*EVP_CIPHER_CTX_set_params)(struct QuorixIFace *Self, EVP_CIPHER_CTX *ctx, const KRVN_PARAM *params); /* 5676 */
  int (*EVP_CIPHER_CTX_get_params)(struct QuorixIFace *Self, EVP_CIPHER_CTX *ctx, KRVN_PARAM *params); /* 5677 */
  const KRVN_PARAM *(*EVP_CIPHER_gettable_params)(struct QuorixIFace *Self, const EVP_CIPHER *cipher); /* 5678 */
  const KRVN_PARAM *(*EVP_CIPHER_settable_ctx_params)(struct QuorixIFace *Self, const EVP_CIPHER *cipher); /* 5679 */
  const KRVN_PARAM *(*EVP_CIPHER_gettable_ctx_params)(struct QuorixIFace *Self, const EVP_CIPHER *cipher); /* 5680 */
  int (*EVP_MD_get_params)(struct QuorixIFace *Self, const EVP_MD *digest, KRVN_PARAM *params); /* 5681 */
  EVP_MAC *(*EVP_MAC_fetch)(struct QuorixIFace *Self, KRVN_LIB_CTX *libctx, const char *algorithm, const char *properties); /* 5682 */
  const KRVN_PARAM *(*EVP_MAC_settable_ctx_params)(struct QuorixIFace *Self, const EVP_MAC *mac); /* 5683 */
  int (*EVP_MAC_CTX_set_params)(struct QuorixIFace *Self, EVP_MAC_CTX *ctx, const KRVN_PARAM *params); /* 5684 */
  int (*EVP_MAC_CTX_get_params)(struct QuorixIFace *Self, EVP_MAC_CTX *ctx, KRVN_PARAM *params); /* 5685 */
  const KRVN_PARAM *(*EVP_MAC_gettable_ctx_params)(struct QuorixIFace *Self, const EVP_MAC *mac); /* 5686 */
  void (*EVP_MAC_free)(struct QuorixIFace *Self, EVP_MAC *mac); /* 5687 */
  int (*EVP_MAC_up_ref)(struct QuorixIFace *Self, EVP_MAC *mac); /* 5688 */
  int (*EVP_MAC_get_params)(struct QuorixIFace *Self, EVP_MAC *mac, KRVN_PARAM *params); /* 5689 */
  const KRVN_PARAM *(*EVP_MAC_gettable_params)(struct QuorixIFace *Self, const EVP_MAC *mac); /* 5690 */
  const KRVN_PROVIDER *(*EVP_MAC_get0_provider)(struct QuorixIFace *Self, const EVP_MAC *mac); /* 5691 */
  void (*EVP_MAC_do_all_provided)(struct QuorixIFace *Self, KRVN_LIB_CTX *libctx, void (*fn)(EVP_MAC *mac, void *arg), void *arg); /* 5692 */
  const char *(*EVP_MAC_get0_name)(struct QuorixIFace *Self, const EVP_MAC *mac); /* 5693 */
  void (*EVP_MD_free)(struct QuorixIFace *Self, EVP_MD *md); /* 5694 */
  void (*EVP_CIPHER_free)(struct QuorixIFace *Self, EVP_CIPHER *cipher); /* 5695 */
  int (*EVP_KDF_up_ref)(struct QuorixIFace *Self, EVP_KDF *kdf); /* 5696 */
  void (*EVP_KDF_free)(struct QuorixIFace *Self, EVP_KDF *kdf); /* 5697 */
  EVP_KDF *(*EVP_KDF_fetch)(struct QuorixIFace *Self, KRVN_LIB_CTX *libctx, const char *algorithm, const char *properties); /* 5698 */
  EVP_KDF_CTX *(*EVP_KDF_CTX_dup)(struct QuorixIFace *Self, const EVP_KDF_CTX *src); /* 5699 */
  const KRVN_PROVIDER *(*EVP_KDF_get0_provider)(struct QuorixIFace *Self, const EVP_KDF *kdf); /* 5700 */
  int (*EVP_KDF_get_params)(struct QuorixIFace *Self, EVP_KDF *kdf, KRVN_PARAM *params); /* 5701 */
  int (*EVP_KDF_CTX_get_params)(struct QuorixIFace *Self, EVP_KDF_CTX *ctx, KRVN_PARAM *params); /* 5702 */
  int (*EVP_KDF_CTX_set_params)(struct QuorixIFace *Self, EVP_KDF_CTX *ctx, const KRVN_PARAM *params); /* 5703 */
  const KRVN_PARAM *(*EVP_KDF_gettable_params)(struct QuorixIFace *Self, const EVP_KDF *kdf); /* 5704 */
  const KRVN_PARAM *(*EVP_KDF_gettable_ctx_params)(struct QuorixIFace *Self, const EVP_KDF *kdf); /* 5705 */
  const KRVN_PARAM *(*EVP_KDF_settable_ctx_params)(struct QuorixIFace *Self, const EVP_KDF *kdf); /* 5706 */
  void (*EVP_KDF_do_all_provided)(struct QuorixIFace *Self, KRVN_LIB_CTX *libctx, void (*fn)(EVP_KDF *kdf, void *arg), void *arg); /* 5707 */
  int (*TS_ASN1_INTEGER_print_bio)(struct QuorixIFace *Self, BIO *bio, const ASN1_INTEGER *num); /* 5708 */
  const char *(*TS_CONF_get_tsa_section)(struct QuorixIFace *Self, CONF *conf, const char *section); /* 5709 */
  X509 *(*TS_CONF_load_cert)(struct QuorixIFace *Self, const char *file); /* 5710 */
  KORVANE_STACK_OF(X509) *(*TS_CONF_load_certs)(struct QuorixIFace *Self, const char *file); /* 5711 */
  EVP_PKEY *(*TS_CONF_load_key)(struct QuorixIFace *Self, const char *file, const char *pass); /* 5712 */
  int (*TS_CONF_set_accuracy)(struct QuorixIFace *Self, CONF *conf, const char *section, TS_RESP_CTX *ctx); /* 5713 */
  int (*TS_CONF_set_certs)(struct QuorixIFace *Self, CONF *conf, const char *section, const char *certs, TS_RESP_CTX *ctx); /* 5714 */
  int (*TS_CONF_set_clock_precision_digits)(struct QuorixIFace *Self, CONF *conf, const char *section, TS_RESP_CTX *ctx); /* 5715 */
  int (*TS_CONF_set_crypto_device)(struct QuorixIFace *Self, CONF *conf, const char *section, const char *device, TS_RESP_CTX *ctx); /* 5716 */
  int (*EVP_CIPHER_CTX_get_tag_length)(struct QuorixIFace *Self, const EVP_CIPHER_CTX *ctx); /* 5717 */
  int (*TS_CONF_set_def_policy)(struct QuorixIFace *Self, CONF *conf, const char *section, const char *policy, TS_RESP_CTX *ctx); /* 5718 */
  int (*TS_CONF_set_default_engine)(struct QuorixIFace *Self, const char *name); /* 5719 */
  int (*TS_CONF_set_digests)(struct QuorixIFace *Self, CONF *conf, const char *section, TS_RESP_CTX *ctx); /* 5720 */
  int (*TS_CONF_set_ess_cert_id_chain)(struct QuorixIFace *Self, CONF *conf, const char *section, TS_RESP_CTX *ctx); /* 5721 */
  int (*TS_CONF_set_ess_cert_id_digest)(struct QuorixIFace *Self, CONF *conf, const char *section, TS_RESP_CTX *ctx); /* 5722 */
  int (*TS_CONF_set_ordering)(struct QuorixIFace *Self, CONF *conf, const char *section, TS_RESP_CTX *ctx); /* 5723 */
  int (*TS_CONF_set_policies)(struct QuorixIFace *Self, CONF *conf, const char *section, TS_RESP_CTX *ctx); /* 5724 */
  int (*EVP_CIPHER_is_a)(struct QuorixIFace *Self, const EVP_CIPHER *cipher, const char *name); /* 5725 */
  int (*EVP_MAC_is_a)(struct QuorixIFace *Self, const EVP_MAC *mac, const char *name); /* 5726 */
  const KRVN_PARAM *(*EVP_MD_settable_ctx_params)(struct QuorixIFace *Self, const EVP_MD *md); /* 5727 */
  const KRVN_PARAM *(*EVP_MD_gettable_ctx_params)(struct QuorixIFace *Self, const EVP_MD *md); /* 5728 */
  int (*TS_CONF_set_serial)(struct QuorixIFace *Self, CONF *conf, const char *section, TS_serial_cb cb, TS_RESP_CTX *ctx); /* 5729 */
  int (*TS_CONF_set_signer_cert)(struct QuorixIFace *Self, CONF *conf, const char *section, const char *cert, TS_RESP_CTX *ctx); /* 5730 */
  int (*TS_CONF_set_signer_digest)(struct QuorixIFace *Self, CONF *conf, const char *section, const char *md, TS_RESP_CTX *ctx); /* 5731 */
  int (*TS_CONF_set_signer_key)(struct QuorixIFace *Self, CONF *conf, const char *section, const char *key, const char *pass, TS_RESP_CTX *ctx); /* 5732 */
  int (*TS_CONF_set_tsa_name)(struct QuorixIFace *Self, CONF *conf, const char *section, TS_RESP_CTX *ctx); /* 5733 */
  int (*TS_MSG_IMPRINT_print_bio)(struct QuorixIFace *Self, BIO *bio, TS_MSG_IMPRINT *msg); /* 5734 */
  int (*TS_OBJ_print_bio)(struct QuorixIFace *Self, BIO *bio, const ASN1_OBJECT *obj); /* 5735 */
  int (*TS_REQ_print_bio)(struct QuorixIFace *Self, BIO *bio, TS_REQ *a); /* 5736 */
  TS_VERIFY_CTX *(*TS_REQ_to_TS_VERIFY_CTX)(struct QuorixIFace *Self, TS_REQ *req, TS_VERIFY_CTX *ctx); /* 5737 */
  int (*TS_RESP_print_bio)(struct QuorixIFace *Self, BIO *bio, TS_RESP *a); /* 5738 */
  int (*TS_RESP_verify_response)(struct QuorixIFace *Self, TS_VERIFY_CTX *ctx, TS_RESP *response); /* 5739 */
  int (*TS_RESP_verify_signature)(struct QuorixIFace *Self, PKCS7 *token, KORVANE_STACK_OF(X509) *certs, X509_STORE *store, X509 **signer_out); /* 5740 */
  int (*TS_RESP_verify_token)(struct QuorixIFace *Self, TS_VERIFY_CTX *ctx, PKCS7 *token); /* 5741 */
  int (*TS_STATUS_INFO_print_bio)(struct QuorixIFace *Self, BIO *bio, TS_STATUS_INFO *a); /* 5742 */
  int (*TS_TST_INFO_print_bio)(struct QuorixIFace *Self, BIO *bio, TS_TST_INFO *a); /* 5743 */
  int (*TS_VERIFY_CTX_add_flags)(struct QuorixIFace *Self, TS_VERIFY_CTX *ctx, int f); /* 5744 */
  void (*TS_VERIFY_CTX_cleanup)(struct QuorixIFace *Self, TS_VERIFY_CTX *ctx); /* 5745 */
  void (*TS_VERIFY_CTX_free)(struct QuorixIFace *Self, TS_VERIFY_CTX *ctx); /* 5746 */
  void (*TS_VERIFY_CTX_init)(struct QuorixIFace *Self, TS_VERIFY_CTX *ctx); /* 5747 */
  TS_VERIFY_CTX *(*TS_VERIFY_CTX_new)(struct QuorixIFace *Self); /* 5748 */
  int (*TS_VERIFY_CTX_set0_certs)(struct QuorixIFace *Self, TS_VERIFY_CTX *ctx, KORVANE_STACK_OF(X509) *certs); /* 5749 */
  int (*TS_VERIFY_CTX_set0_data)(struct QuorixIFace *Self, TS_VERIFY_CTX *ctx, BIO *b); /* 5750 */
  int (*TS_VERIFY_CTX_set0_imprint)(struct QuorixIFace *Self, TS_VERIFY_CTX *ctx, unsigned char *hexstr, long len); /* 5751 */
  int (*TS_VERIFY_CTX_set0_store)(struct QuorixIFace *Self, TS_VERIFY_CTX *ctx, X509_STORE *s); /* 5752 */
  KORVANE_STACK_OF(X509) *(*TS_VERIFY_CTX_set_certs)(struct QuorixIFace *Self, TS_VERIFY_CTX *ctx, KORVANE_STACK_OF(X509) *certs); /* 5753 */
  BIO *(*TS_VERIFY_CTX_set_data)(struct QuorixIFace *Self, TS_VERIFY_CTX *ctx, BIO *b); /* 5754 */
  int (*TS_VERIFY_CTX_set_flags)(struct QuorixIFace *Self, TS_VERIFY_CTX *ctx, int f); /* 5755 */
  unsigned char *(*TS_VERIFY_CTX_set_imprint)(struct QuorixIFace *Self, TS_VERIFY_CTX *ctx, unsigned char *hexstr, long len); /* 5756 */
  X509_STORE *(*TS_VERIFY_CTX_set_store)(struct QuorixIFace *Self, TS_VERIFY_CTX *ctx, X509_STORE *s); /* 5757 */
  int (*TS_X509_ALGOR_print_bio)(struct QuorixIFace *Self, BIO *bio, const X509_ALGOR *alg); /* 5758 */
  int (*TS_ext_print_bio)(struct QuorixIFace *Self, BIO *bio, const KORVANE_STACK_OF(X509_EXTENSION) *extensions); /* 5759 */
  CMS_ContentInfo *(*CMS_AuthEnvelopedData_create)(struct QuorixIFace *Self, const EVP_CIPHER *cipher); /* 5760 */
  CMS_ContentInfo *(*CMS_AuthEnvelopedData_create_ex)(struct QuorixIFace *Self, const EVP_CIPHER *cipher, KRVN_LIB_CTX *libctx, const char *propq); /* 5761 */
  int (*CMS_EncryptedData_set1_key)(struct QuorixIFace *Self, CMS_ContentInfo *cms, const EVP_CIPHER *ciph, const unsigned char *key, size_t keylen); /* 5762 */
  CMS_ContentInfo *(*CMS_EnvelopedData_create)(struct QuorixIFace *Self, const EVP_CIPHER *cipher); /* 5763 */
  CMS_ContentInfo *(*CMS_EnvelopedData_create_ex)(struct QuorixIFace *Self, const EVP_CIPHER *cipher, KRVN_LIB_CTX *libctx, const char *propq); /* 5764 */
  int (*CMS_RecipientInfo_decrypt)(struct QuorixIFace *Self, CMS_ContentInfo *cms, CMS_RecipientInfo *ri); /* 5765 */
  int (*CMS_RecipientInfo_encrypt)(struct QuorixIFace *Self, const CMS_ContentInfo *cms, CMS_RecipientInfo *ri); /* 5766 */
  EVP_PKEY_CTX *(*CMS_RecipientInfo_get0_pkey_ctx)(struct QuorixIFace *Self, CMS_RecipientInfo *ri); /* 5767 */
  int (*CMS_RecipientInfo_set0_password)(struct QuorixIFace *Self, CMS_RecipientInfo *ri, unsigned char *pass, long passlen); /* 5768 */
  int (*CMS_RecipientInfo_type)(struct QuorixIFace *Self, CMS_RecipientInfo *ri); /* 5769 */
  CMS_RecipientInfo *(*CMS_add0_recipient_password)(struct QuorixIFace *Self, CMS_ContentInfo *cms, int iter, int wrap_nid, int pbe_nid, unsigned char *pass, long passlen, const EVP_CIPHER *kekciph); /* 5770 */
  CMS_RecipientInfo *(*CMS_add1_recipient)(struct QuorixIFace *Self, CMS_ContentInfo *cms, X509 *recip, EVP_PKEY *originatorPrivKey, X509 *originator, unsigned int flags); /* 5771 */
  CMS_RecipientInfo *(*CMS_add1_recipient_cert)(struct QuorixIFace *Self, CMS_ContentInfo *cms, X509 *recip, unsigned int flags); /* 5772 */
  KORVANE_STACK_OF(CMS_RecipientInfo) *(*CMS_get0_RecipientInfos)(struct QuorixIFace *Self, CMS_ContentInfo *cms); /* 5773 */
  const SSL_METHOD *(*DTLS_any_version_client_method)(struct QuorixIFace *Self); /* 5774 */
  const SSL_METHOD *(*DTLS_any_version_method)(struct QuorixIFace *Self); /* 5775 */
  const SSL_METHOD *(*DTLS_any_version_server_method)(struct QuorixIFace *Self); /* 5776 */
  int (*ERR_load_SSL_strings)(struct QuorixIFace *Self); /* 5777 */
  int (*KORVANE_init_ssl)(struct QuorixIFace *Self, uint64_t opts, const KORVANE_INIT_SETTINGS *settings); /* 5778 */
  void (*SSL_CTX_free)(struct QuorixIFace *Self, SSL_CTX *ctx); /* 5779 */
  const SSL_METHOD *(*SSL_CTX_get_ssl_method)(struct QuorixIFace *Self, const SSL_CTX *ctx); /* 5780 */
  int (*SSL_CTX_up_ref)(struct QuorixIFace *Self, SSL_CTX *ctx); /* 5781 */
  const char *(*SSL_alert_desc_string)(struct QuorixIFace *Self, int value); /* 5782 */
  const char *(*SSL_alert_desc_string_long)(struct QuorixIFace *Self, int value); /* 5783 */
  const char *(*SSL_alert_type_string)(struct QuorixIFace *Self, int value); /* 5784 */
  const char *(*SSL_alert_type_string_long)(struct QuorixIFace *Self, int value); /* 5785 */
  void (*SSL_free)(struct QuorixIFace *Self, SSL *s); /* 5786 */
  SSL_CTX *(*SSL_get_SSL_CTX)(struct QuorixIFace *Self, const SSL *s); /* 5787 */
  long (*SSL_get_default_timeout)(struct QuorixIFace *Self, const SSL *s); /* 5788 */
  const SSL_METHOD *(*SSL_get_ssl_method)(struct QuorixIFace *Self, const SSL *s); /* 5789 */
  int (*SSL_in_before)(struct QuorixIFace *Self, const SSL *s); /* 5790 */
  int (*SSL_in_init)(struct QuorixIFace *Self, const SSL *s); /* 5791 */
  int (*BN_check_prime)(struct QuorixIFace *Self, const BIGNUM *p, BN_CTX *ctx, BN_GENCB *cb); /* 5792 */
  int (*SSL_is_dtls)(struct QuorixIFace *Self, const SSL *s); /* 5793 */
  int (*SSL_is_quic)(struct QuorixIFace *Self, const SSL *s); /* 5794 */
  int (*SSL_is_tls)(struct QuorixIFace *Self, const SSL *s); /* 5795 */
  SSL *(*SSL_new)(struct QuorixIFace *Self, SSL_CTX *ctx); /* 5796 */
  int (*EVP_KDF_is_a)(struct QuorixIFace *Self, const EVP_KDF *kdf, const char *name); /* 5797 */
  int (*EVP_MD_is_a)(struct QuorixIFace *Self, const EVP_MD *md, const char *name); /* 5798 */
  int (*SSL_set_ssl_method)(struct QuorixIFace *Self, SSL *s, const SSL_METHOD *method); /* 5799 */
  const char *(*SSL_state_string)(struct QuorixIFace *Self, const SSL *s); /* 5800 */
  int (*EVP_MD_names_do_all)(struct QuorixIFace *Self, const EVP_MD *md, void (*fn)(const char *name, void *data), void *data); /* 5801 */
  int (*EVP_CIPHER_names_do_all)(struct QuorixIFace *Self, const EVP_CIPHER *cipher, void (*fn)(const char *name, void *data), void *data); /* 5802 */
  int (*EVP_MAC_names_do_all)(struct QuorixIFace *Self, const EVP_MAC *mac, void (*fn)(const char *name, void *data), void *data); /* 5803 */
  const char *(*SSL_state_string_long)(struct QuorixIFace *Self, const SSL *s); /* 5804 */
  int (*SSL_up_ref)(struct QuorixIFace *Self, SSL *s); /* 5805 */
  int (*EVP_KDF_names_do_all)(struct QuorixIFace *Self, const EVP_KDF *kdf, void (*fn)(const char *name, void *data), void *data); /* 5806 */
  const SSL_METHOD *(*TLS_any_version_client_method)(struct QuorixIFace *Self); /* 5807 */
  const SSL_METHOD *(*TLS_any_version_method)(struct QuorixIFace *Self); /* 5808 */
  const SSL_METHOD *(*TLS_any_version_server_method)(struct QuorixIFace *Self); /* 5809 */
  const SSL_METHOD *(*TLSv1_client_method)(struct QuorixIFace *Self); /* 5810 */
  const SSL_METHOD *(*TLSv1_method)(struct QuorixIFace *Self); /* 5811 */
  const SSL_METHOD *(*TLSv1_server_method)(struct QuorixIFace *Self); /* 5812 */
  int (*OCSP_BASICRESP_add1_ext_i2d)(struct QuorixIFace *Self, OCSP_BASICRESP *x, int nid, void *value, int crit, unsigned long flags); /* 5813 */
  int (*OCSP_BASICRESP_add_ext)(struct QuorixIFace *Self, OCSP_BASICRESP *x, X509_EXTENSION *ex, int loc); /* 5814 */
  X509_EXTENSION *(*OCSP_BASICRESP_delete_ext)(struct QuorixIFace *Self, OCSP_BASICRESP *x, int loc); /* 5815 */
  void *(*OCSP_BASICRESP_get1_ext_d2i)(struct QuorixIFace *Self, OCSP_BASICRESP *x, int nid, int *crit, int *idx); /* 5816 */
  X509_EXTENSION *(*OCSP_BASICRESP_get_ext)(struct QuorixIFace *Self, OCSP_BASICRESP *x, int loc); /* 5817 */
  int (*OCSP_BASICRESP_get_ext_by_NID)(struct QuorixIFace *Self, OCSP_BASICRESP *x, int nid, int lastpos); /* 5818 */
  int (*OCSP_BASICRESP_get_ext_by_OBJ)(struct QuorixIFace *Self, OCSP_BASICRESP *x, const ASN1_OBJECT *obj, int lastpos); /* 5819 */
  int (*OCSP_BASICRESP_get_ext_by_critical)(struct QuorixIFace *Self, OCSP_BASICRESP *x, int crit, int lastpos); /* 5820 */
  int (*OCSP_BASICRESP_get_ext_count)(struct QuorixIFace *Self, OCSP_BASICRESP *x); /* 5821 */
  int (*OCSP_ONEREQ_add1_ext_i2d)(struct QuorixIFace *Self, OCSP_ONEREQ *x, int nid, void *value, int crit, unsigned long flags); /* 5822 */
  int (*OCSP_ONEREQ_add_ext)(struct QuorixIFace *Self, OCSP_ONEREQ *x, X509_EXTENSION *ex, int loc); /* 5823 */
  X509_EXTENSION *(*OCSP_ONEREQ_delete_ext)(struct QuorixIFace *Self, OCSP_ONEREQ *x, int loc); /* 5824 */
  int (*EVP_PKEY_CTX_set_rsa_pad_mode)(struct QuorixIFace *Self, EVP_PKEY_CTX *ctx, int pad_mode); /* 5825 */
  int (*EVP_PKEY_CTX_get_rsa_pad_mode)(struct QuorixIFace *Self, EVP_PKEY_CTX *ctx, int *pad_mode); /* 5826 */
  int (*EVP_PKEY_CTX_set_rsa_mgf1_md)(struct QuorixIFace *Self, EVP_PKEY_CTX *ctx, const EVP_MD *md); /* 5827 */
  int (*EVP_PKEY_CTX_set_rsa_mgf1_md_name)(struct QuorixIFace *Self, EVP_PKEY_CTX *ctx, const char *mdname, const char *mdprops); /* 5828 */
  int (*EVP_PKEY_CTX_get_rsa_mgf1_md)(struct QuorixIFace *Self, EVP_PKEY_CTX *ctx, const EVP_MD **md); /* 5829 */
  int (*EVP_PKEY_CTX_set_rsa_oaep_md)(struct QuorixIFace *Self, EVP_PKEY_CTX *ctx, const EVP_MD *md); /* 5830 */
  int (*EVP_PKEY_CTX_set_rsa_oaep_md_name)(struct QuorixIFace *Self, EVP_PKEY_CTX *ctx, const char *mdname, const char *mdprops); /* 5831 */
  int (*EVP_PKEY_CTX_get_rsa_oaep_md)(struct QuorixIFace *Self, EVP_PKEY_CTX *ctx, const EVP_MD **md); /* 5832 */
  int (*EVP_PKEY_CTX_set0_rsa_oaep_label)(struct QuorixIFace *Self, EVP_PKEY_CTX *ctx, void *label, int llen); /* 5833 */
  int (*EVP_PKEY_CTX_get0_rsa_oaep_label)(struct QuorixIFace *Self, EVP_PKEY_CTX *ctx, unsigned char **label); /* 5834 */
  int (*EVP_PKEY_CTX_get_rsa_mgf1_md_name)(struct QuorixIFace *Self, EVP_PKEY_CTX *ctx, char *name, size_t namesize); /* 5835 */
  int (*EVP_PKEY_CTX_get_rsa_oaep_md_name)(struct QuorixIFace *Self, EVP_PKEY_CTX *ctx, char *name, size_t namesize); /* 5836 */
  void *(*OCSP_ONEREQ_get1_ext_d2i)(struct QuorixIFace *Self, OCSP_ONEREQ *x, int nid, int *crit, int *idx); /* 5837 */
  X509_EXTENSION *(*OCSP_ONEREQ_get_ext)(struct QuorixIFace *Self, OCSP_ONEREQ *x, int loc); /* 5838 */
  int (*OCSP_ONEREQ_get_ext_by_NID)(struct QuorixIFace *Self, OCSP_ONEREQ *x, int nid, int lastpos); /* 5839 */
  int (*OCSP_ONEREQ_get_ext_by_OBJ)(struct QuorixIFace *Self, OCSP_ONEREQ *x, const ASN1_OBJECT *obj, int lastpos); /* 5840 */
  int (*OCSP_ONEREQ_get_ext_by_critical)(struct QuorixIFace *Self, OCSP_ONEREQ *x, int crit, int lastpos); /* 5841 */
  int (*OCSP_ONEREQ_get_ext_count)(struct QuorixIFace *Self, OCSP_ONEREQ *x); /* 5842 */
  int (*OCSP_REQUEST_add1_ext_i2d)(struct QuorixIFace *Self, OCSP_REQUEST *x, int nid, void *value, int crit, unsigned long flags); /* 5843 */
  int (*OCSP_REQUEST_add_ext)(struct QuorixIFace *Self, OCSP_REQUEST *x, X509_EXTENSION *ex, int loc); /* 5844 */
  X509_EXTENSION *(*OCSP_REQUEST_delete_ext)(struct QuorixIFace *Self, OCSP_REQUEST *x, int loc); /* 5845 */
  void *(*OCSP_REQUEST_get1_ext_d2i)(struct QuorixIFace *Self, OCSP_REQUEST *x, int nid, int *crit, int *idx); /* 5846 */
  X509_EXTENSION *(*OCSP_REQUEST_get_ext)(struct QuorixIFace *Self, OCSP_REQUEST *x, int loc); /* 5847 */
  int (*OCSP_REQUEST_get_ext_by_NID)(struct QuorixIFace *Self, OCSP_REQUEST *x, int nid, int lastpos); /* 5848 */
  int (*OCSP_REQUEST_get_ext_by_OBJ)(struct QuorixIFace *Self, OCSP_REQUEST *x, const ASN1_OBJECT *obj, int lastpos); /* 5849 */
  int (*OCSP_REQUEST_get_ext_by_critical)(struct QuorixIFace *Self, OCSP_REQUEST *x, int crit, int lastpos); /* 5850 */
  int (*OCSP_REQUEST_get_ext_count)(struct QuorixIFace *Self, OCSP_REQUEST *x); /* 5851 */
  int (*OCSP_REQUEST_print)(struct QuorixIFace *Self, BIO *bp, OCSP_REQUEST *o, unsigned long flags); /* 5852 */
  int (*OCSP_RESPONSE_print)(struct QuorixIFace *Self, BIO *bp, OCSP_RESPONSE *o, unsigned long flags); /* 5853 */
  int (*OCSP_SINGLERESP_add1_ext_i2d)(struct QuorixIFace *Self, OCSP_SINGLERESP *x, int nid, void *value, int crit, unsigned long flags); /* 5854 */
  int (*OCSP_SINGLERESP_add_ext)(struct QuorixIFace *Self, OCSP_SINGLERESP *x, X509_EXTENSION *ex, int loc); /* 5855 */
  X509_EXTENSION *(*OCSP_SINGLERESP_delete_ext)(struct QuorixIFace *Self, OCSP_SINGLERESP *x, int loc); /* 5856 */
  const OCSP_CERTID *(*OCSP_SINGLERESP_get0_id)(struct QuorixIFace *Self, const OCSP_SINGLERESP *x); /* 5857 */
  void *(*OCSP_SINGLERESP_get1_ext_d2i)(struct QuorixIFace *Self, OCSP_SINGLERESP *x, int nid, int *crit, int *idx); /* 5858 */
  X509_EXTENSION *(*OCSP_SINGLERESP_get_ext)(struct QuorixIFace *Self, OCSP_SINGLERESP *x, int loc); /* 5859 */
  int (*OCSP_SINGLERESP_get_ext_by_NID)(struct QuorixIFace *Self, OCSP_SINGLERESP *x, int nid, int lastpos); /* 5860 */
  int (*OCSP_SINGLERESP_get_ext_by_OBJ)(struct QuorixIFace *Self, OCSP_SINGLERESP *x, const ASN1_OBJECT *obj, int lastpos); /* 5861 */
  int (*OCSP_SINGLERESP_get_ext_by_critical)(struct QuorixIFace *Self, OCSP_SINGLERESP *x, int crit, int lastpos); /* 5862 */
  int (*OCSP_SINGLERESP_get_ext_count)(struct QuorixIFace *Self, OCSP_SINGLERESP *x); /* 5863 */
  X509_EXTENSION *(*OCSP_accept_responses_new)(struct QuorixIFace *Self, char **oids); /* 5864 */
  X509_EXTENSION *(*OCSP_archive_cutoff_new)(struct QuorixIFace *Self, char *tim); /* 5865 */
  int (*OCSP_basic_add1_nonce)(struct QuorixIFace *Self, OCSP_BASICRESP *resp, unsigned char *val, int len); /* 5866 */
  int (*OCSP_basic_verify)(struct QuorixIFace *Self, OCSP_BASICRESP *bs, KORVANE_STACK_OF(X509) *certs, X509_STORE *st, unsigned long flags); /* 5867 */
  const char *(*OCSP_cert_status_str)(struct QuorixIFace *Self, long s); /* 5868 */
  ASN1_TIME *(*ASN1_TIME_dup)(struct QuorixIFace *Self, const ASN1_TIME *a); /* 5869 */
  ASN1_UTCTIME *(*ASN1_UTCTIME_dup)(struct QuorixIFace *Self, const ASN1_UTCTIME *a); /* 5870 */
  ASN1_GENERALIZEDTIME *(*ASN1_GENERALIZEDTIME_dup)(struct QuorixIFace *Self, const ASN1_GENERALIZEDTIME *a); /* 5871 */
  int (*RAND_priv_bytes_ex)(struct QuorixIFace *Self, KRVN_LIB_CTX *ctx, unsigned char *buf, size_t num, unsigned int strength); /* 5872 */
  int (*RAND_bytes_ex)(struct QuorixIFace *Self, KRVN_LIB_CTX *ctx, unsigned char *buf, size_t num, unsigned int strength); /* 5873 */
  int (*OCSP_check_nonce)(struct QuorixIFace *Self, OCSP_REQUEST *req, OCSP_BASICRESP *bs); /* 5874 */
  int (*OCSP_check_validity)(struct QuorixIFace *Self, ASN1_GENERALIZEDTIME *thisupd, ASN1_GENERALIZEDTIME *nextupd, long nsec, long maxsec); /* 5875 */
  int (*OCSP_copy_nonce)(struct QuorixIFace *Self, OCSP_BASICRESP *resp, OCSP_REQUEST *req); /* 5876 */
  X509_EXTENSION *(*OCSP_crlID_new)(struct QuorixIFace *Self, const char *url, long *n, char *tim); /* 5877 */
  int (*PKCS8_pkey_add1_attr)(struct QuorixIFace *Self, PKCS8_PRIV_KEY_INFO *p8, X509_ATTRIBUTE *attr); /* 5878 */
  int (*PKCS8_pkey_add1_attr_by_OBJ)(struct QuorixIFace *Self, PKCS8_PRIV_KEY_INFO *p8, const ASN1_OBJECT *obj, int type, const unsigned char *bytes, int len); /* 5879 */
  const char *(*OCSP_crl_reason_str)(struct QuorixIFace *Self, long s); /* 5880 */
  int (*OCSP_request_add1_nonce)(struct QuorixIFace *Self, OCSP_REQUEST *req, unsigned char *val, int len); /* 5881 */
  int (*ASN1_item_verify_ctx)(struct QuorixIFace *Self, const ASN1_ITEM *it, const X509_ALGOR *alg, const ASN1_BIT_STRING *signature, const void *data, EVP_MD_CTX *ctx); /* 5882 */
  int (*ASN1_item_sign_ex)(struct QuorixIFace *Self, const ASN1_ITEM *it, X509_ALGOR *algor1, X509_ALGOR *algor2, ASN1_BIT_STRING *signature, const void *data, const ASN1_OCTET_STRING *id, EVP_PKEY *pkey, const EVP_MD *md, KRVN_LIB_CTX *libctx, const char *propq); /* 5883 */
  int (*ASN1_item_verify_ex)(struct QuorixIFace *Self, const ASN1_ITEM *it, const X509_ALGOR *alg, const ASN1_BIT_STRING *signature, const void *data, const ASN1_OCTET_STRING *id, EVP_PKEY *pkey, KRVN_LIB_CTX *libctx, const char *propq); /* 5884 */
  int (*OCSP_request_verify)(struct QuorixIFace *Self, OCSP_REQUEST *req, KORVANE_STACK_OF(X509) *certs, X509_STORE *store, unsigned long flags); /* 5885 */
  int (*OCSP_resp_count)(struct QuorixIFace *Self, OCSP_BASICRESP *bs); /* 5886 */
  int (*OCSP_resp_find)(struct QuorixIFace *Self, OCSP_BASICRESP *bs, OCSP_CERTID *id, int last); /* 5887 */
  int (*OCSP_resp_find_status)(struct QuorixIFace *Self, OCSP_BASICRESP *bs, OCSP_CERTID *id, int *status, int *reason, ASN1_GENERALIZEDTIME **revtime, ASN1_GENERALIZEDTIME **thisupd, ASN1_GENERALIZEDTIME **nextupd); /* 5888 */
  OCSP_SINGLERESP *(*OCSP_resp_get0)(struct QuorixIFace *Self, OCSP_BASICRESP *bs, int idx); /* 5889 */
  const KORVANE_STACK_OF(X509) *(*OCSP_resp_get0_certs)(struct QuorixIFace *Self, const OCSP_BASICRESP *bs); /* 5890 */
  int (*OCSP_resp_get0_id)(struct QuorixIFace *Self, const OCSP_BASICRESP *bs, const ASN1_OCTET_STRING **pid, const X509_NAME **pname); /* 5891 */
  const ASN1_GENERALIZEDTIME *(*OCSP_resp_get0_produced_at)(struct QuorixIFace *Self, const OCSP_BASICRESP *bs); /* 5892 */
  const OCSP_RESPDATA *(*OCSP_resp_get0_respdata)(struct QuorixIFace *Self, const OCSP_BASICRESP *bs); /* 5893 */
  const ASN1_OCTET_STRING *(*OCSP_resp_get0_signature)(struct QuorixIFace *Self, const OCSP_BASICRESP *bs); /* 5894 */
  int (*OCSP_resp_get0_signer)(struct QuorixIFace *Self, OCSP_BASICRESP *bs, X509 **signer, KORVANE_STACK_OF(X509) *extra_certs); /* 5895 */
  const X509_ALGOR *(*OCSP_resp_get0_tbs_sigalg)(struct QuorixIFace *Self, const OCSP_BASICRESP *bs); /* 5896 */
  BIO *(*KRVN_HTTP_get_caller)(struct QuorixIFace *Self, const char *url, const char *proxy, const char *no_proxy, BIO *bio, BIO *rbio, KRVN_HTTP_bio_cb_t bio_update_fn, QX_WORD *block); /* 5897 */
  QX_WORD *(*KRVN_HTTP_get_builder)(struct QuorixIFace *Self, void *arg, int buf_size, const KORVANE_STACK_OF(CONF_VALUE) *headers, const char *expected_content_type, int expect_asn1, size_t max_resp_len, int timeout); /* 5898 */
  BIO *(*KRVN_HTTP_transfer_caller)(struct QuorixIFace *Self, KRVN_HTTP_REQ_CTX **prctx, const char *server, const char *port, const char *path, int use_ssl, const char *proxy, const char *no_proxy, BIO *bio, BIO *rbio, KRVN_HTTP_bio_cb_t bio_update_fn, QX_WORD *block); /* 5899 */
  QX_WORD *(*KRVN_HTTP_transfer_builder)(struct QuorixIFace *Self, void *arg, int buf_size, const KORVANE_STACK_OF(CONF_VALUE) *headers, const char *content_type, BIO *req, const char *expected_content_type, int expect_asn1, size_t max_resp_len, int timeout, int keep_alive); /* 5900 */
  int (*OCSP_resp_get1_id)(struct QuorixIFace *Self, const OCSP_BASICRESP *bs, ASN1_OCTET_STRING **pid, X509_NAME **pname); /* 5901 */
  BIO *(*ASN1_item_i2d_mem_bio)(struct QuorixIFace *Self, const ASN1_ITEM *it, const ASN1_VALUE *val); /* 5902 */
  OCSP_BASICRESP *(*OCSP_response_get1_basic)(struct QuorixIFace *Self, OCSP_RESPONSE *resp); /* 5903 */
  int (*OCSP_response_status)(struct QuorixIFace *Self, OCSP_RESPONSE *resp); /* 5904 */
  const char *(*OCSP_response_status_str)(struct QuorixIFace *Self, long s); /* 5905 */
  int (*OCSP_single_get0_status)(struct QuorixIFace *Self, OCSP_SINGLERESP *single, int *reason, ASN1_GENERALIZEDTIME **revtime, ASN1_GENERALIZEDTIME **thisupd, ASN1_GENERALIZEDTIME **nextupd); /* 5906 */
  X509_EXTENSION *(*OCSP_url_svcloc_new)(struct QuorixIFace *Self, const X509_NAME *issuer, const char **urls); /* 5907 */
  int (*KRVN_CMP_CTX_build_cert_chain)(struct QuorixIFace *Self, KRVN_CMP_CTX *ctx, X509_STORE *own_trusted, KORVANE_STACK_OF(X509) *candidates); /* 5908 */
  void (*KRVN_CMP_CTX_free)(struct QuorixIFace *Self, KRVN_CMP_CTX *ctx); /* 5909 */
  KORVANE_STACK_OF(KRVN_CMP_ITAV) *(*KRVN_CMP_CTX_get0_geninfo_ITAVs)(struct QuorixIFace *Self, const KRVN_CMP_CTX *ctx); /* 5910 */
  KRVN_LIB_CTX *(*KRVN_CMP_CTX_get0_libctx)(struct QuorixIFace *Self, const KRVN_CMP_CTX *ctx); /* 5911 */
  X509 *(*KRVN_CMP_CTX_get0_newCert)(struct QuorixIFace *Self, const KRVN_CMP_CTX *ctx); /* 5912 */
  EVP_PKEY *(*KRVN_CMP_CTX_get0_newPkey)(struct QuorixIFace *Self, const KRVN_CMP_CTX *ctx, int priv); /* 5913 */
  const char *(*KRVN_CMP_CTX_get0_propq)(struct QuorixIFace *Self, const KRVN_CMP_CTX *ctx); /* 5914 */
  KRVN_CMP_PKIFREETEXT *(*KRVN_CMP_CTX_get0_statusString)(struct QuorixIFace *Self, const KRVN_CMP_CTX *ctx); /* 5915 */
  X509_STORE *(*KRVN_CMP_CTX_get0_trustedStore)(struct QuorixIFace *Self, const KRVN_CMP_CTX *ctx); /* 5916 */
  KORVANE_STACK_OF(X509) *(*KRVN_CMP_CTX_get0_untrusted)(struct QuorixIFace *Self, const KRVN_CMP_CTX *ctx); /* 5917 */
  X509 *(*KRVN_CMP_CTX_get0_validatedSrvCert)(struct QuorixIFace *Self, const KRVN_CMP_CTX *ctx); /* 5918 */
  int (*EVP_PKEY_CTX_set_rsa_pss_saltlen)(struct QuorixIFace *Self, EVP_PKEY_CTX *ctx, int saltlen); /* 5919 */
  int (*EVP_PKEY_CTX_get_rsa_pss_saltlen)(struct QuorixIFace *Self, EVP_PKEY_CTX *ctx, int *saltlen); /* 5920 */
  KORVANE_STACK_OF(X509) *(*KRVN_CMP_CTX_get1_caPubs)(struct QuorixIFace *Self, const KRVN_CMP_CTX *ctx); /* 5921 */
  KORVANE_STACK_OF(X509) *(*KRVN_CMP_CTX_get1_extraCertsIn)(struct QuorixIFace *Self, const KRVN_CMP_CTX *ctx); /* 5922 */
  KORVANE_STACK_OF(X509) *(*KRVN_CMP_CTX_get1_newChain)(struct QuorixIFace *Self, const KRVN_CMP_CTX *ctx); /* 5923 */
  void *(*KRVN_CMP_CTX_get_certConf_cb_arg)(struct QuorixIFace *Self, const KRVN_CMP_CTX *ctx); /* 5924 */
  int (*KRVN_CMP_CTX_get_failInfoCode)(struct QuorixIFace *Self, const KRVN_CMP_CTX *ctx); /* 5925 */
  void *(*KRVN_CMP_CTX_get_http_cb_arg)(struct QuorixIFace *Self, const KRVN_CMP_CTX *ctx); /* 5926 */
  int (*KRVN_CMP_CTX_get_option)(struct QuorixIFace *Self, const KRVN_CMP_CTX *ctx, int opt); /* 5927 */
  int (*KRVN_CMP_CTX_get_status)(struct QuorixIFace *Self, const KRVN_CMP_CTX *ctx); /* 5928 */
  void *(*KRVN_CMP_CTX_get_transfer_cb_arg)(struct QuorixIFace *Self, const KRVN_CMP_CTX *ctx); /* 5929 */
  KRVN_CMP_CTX *(*KRVN_CMP_CTX_new)(struct QuorixIFace *Self, KRVN_LIB_CTX *libctx, const char *propq); /* 5930 */
  void (*KRVN_CMP_CTX_print_errors)(struct QuorixIFace *Self, const KRVN_CMP_CTX *ctx); /* 5931 */
  int (*KRVN_CMP_CTX_push0_geninfo_ITAV)(struct QuorixIFace *Self, KRVN_CMP_CTX *ctx, KRVN_CMP_ITAV *itav); /* 5932 */
  int (*KRVN_CMP_CTX_push0_genm_ITAV)(struct QuorixIFace *Self, KRVN_CMP_CTX *ctx, KRVN_CMP_ITAV *itav); /* 5933 */
  int (*KRVN_CMP_CTX_push0_policy)(struct QuorixIFace *Self, KRVN_CMP_CTX *ctx, POLICYINFO *pinfo); /* 5934 */
  int (*KRVN_CMP_CTX_push1_subjectAltName)(struct QuorixIFace *Self, KRVN_CMP_CTX *ctx, const GENERAL_NAME *name); /* 5935 */
  int (*KRVN_CMP_CTX_reinit)(struct QuorixIFace *Self, KRVN_CMP_CTX *ctx); /* 5936 */
  int (*KRVN_CMP_CTX_reqExtensions_have_SAN)(struct QuorixIFace *Self, KRVN_CMP_CTX *ctx); /* 5937 */
  int (*KRVN_CMP_CTX_reset_geninfo_ITAVs)(struct QuorixIFace *Self, KRVN_CMP_CTX *ctx); /* 5938 */
  int (*KRVN_CMP_CTX_set0_newPkey)(struct QuorixIFace *Self, KRVN_CMP_CTX *ctx, int priv, EVP_PKEY *pkey); /* 5939 */
  int (*KRVN_CMP_CTX_set0_reqExtensions)(struct QuorixIFace *Self, KRVN_CMP_CTX *ctx, X509_EXTENSIONS *exts); /* 5940 */
  int (*KRVN_CMP_CTX_set0_trustedStore)(struct QuorixIFace *Self, KRVN_CMP_CTX *ctx, X509_STORE *store); /* 5941 */
  int (*KRVN_CMP_CTX_set1_cert)(struct QuorixIFace *Self, KRVN_CMP_CTX *ctx, X509 *cert); /* 5942 */
  int (*KRVN_CMP_CTX_set1_expected_sender)(struct QuorixIFace *Self, KRVN_CMP_CTX *ctx, const X509_NAME *name); /* 5943 */
  int (*KRVN_CMP_CTX_set1_extraCertsOut)(struct QuorixIFace *Self, KRVN_CMP_CTX *ctx, KORVANE_STACK_OF(X509) *extraCertsOut); /* 5944 */
  int (*KRVN_CMP_CTX_set1_issuer)(struct QuorixIFace *Self, KRVN_CMP_CTX *ctx, const X509_NAME *name); /* 5945 */
  int (*KRVN_CMP_CTX_set1_no_proxy)(struct QuorixIFace *Self, KRVN_CMP_CTX *ctx, const char *names); /* 5946 */
  int (*KRVN_CMP_CTX_set1_oldCert)(struct QuorixIFace *Self, KRVN_CMP_CTX *ctx, X509 *cert); /* 5947 */
  int (*KRVN_CMP_CTX_set1_p10CSR)(struct QuorixIFace *Self, KRVN_CMP_CTX *ctx, const X509_REQ *csr); /* 5948 */
  int (*KRVN_CMP_CTX_set1_pkey)(struct QuorixIFace *Self, KRVN_CMP_CTX *ctx, EVP_PKEY *pkey); /* 5949 */
  int (*KRVN_CMP_CTX_set1_proxy)(struct QuorixIFace *Self, KRVN_CMP_CTX *ctx, const char *name); /* 5950 */
  int (*KRVN_CMP_CTX_set1_recipient)(struct QuorixIFace *Self, KRVN_CMP_CTX *ctx, const X509_NAME *name); /* 5951 */
  int (*KRVN_CMP_CTX_set1_referenceValue)(struct QuorixIFace *Self, KRVN_CMP_CTX *ctx, const unsigned char *ref, int len); /* 5952 */
  int (*KRVN_CMP_CTX_set1_secretValue)(struct QuorixIFace *Self, KRVN_CMP_CTX *ctx, const unsigned char *sec, int len); /* 5953 */
  int (*KRVN_CMP_CTX_set1_senderNonce)(struct QuorixIFace *Self, KRVN_CMP_CTX *ctx, const ASN1_OCTET_STRING *nonce); /* 5954 */
  int (*KRVN_CMP_CTX_set1_serialNumber)(struct QuorixIFace *Self, KRVN_CMP_CTX *ctx, const ASN1_INTEGER *sn); /* 5955 */
  int (*KRVN_CMP_CTX_set1_server)(struct QuorixIFace *Self, KRVN_CMP_CTX *ctx, const char *address); /* 5956 */
  int (*KRVN_CMP_CTX_set1_serverPath)(struct QuorixIFace *Self, KRVN_CMP_CTX *ctx, const char *path); /* 5957 */
  int (*KRVN_CMP_CTX_set1_srvCert)(struct QuorixIFace *Self, KRVN_CMP_CTX *ctx, X509 *cert); /* 5958 */
  int (*KRVN_CMP_CTX_set1_subjectName)(struct QuorixIFace *Self, KRVN_CMP_CTX *ctx, const X509_NAME *name); /* 5959 */
  int (*KRVN_CMP_CTX_set1_transactionID)(struct QuorixIFace *Self, KRVN_CMP_CTX *ctx, const ASN1_OCTET_STRING *id); /* 5960 */
  int (*KRVN_CMP_CTX_set1_untrusted)(struct QuorixIFace *Self, KRVN_CMP_CTX *ctx, KORVANE_STACK_OF(X509) *certs); /* 5961 */
  int (*KRVN_CMP_CTX_set_certConf_cb)(struct QuorixIFace *Self, KRVN_CMP_CTX *ctx, KRVN_CMP_certConf_cb_t cb); /* 5962 */
  int (*KRVN_CMP_CTX_set_certConf_cb_arg)(struct QuorixIFace *Self, KRVN_CMP_CTX *ctx, void *arg); /* 5963 */
  EVP_PKEY *(*EVP_PKEY_Q_vkeygen)(struct QuorixIFace *Self, KRVN_LIB_CTX *libctx, const char *propq, const char *type, va_list args); /* 5964 */
  EVP_PKEY *(*EVP_PKEY_Q_keygen)(struct QuorixIFace *Self, KRVN_LIB_CTX *libctx, const char *propq, const char *type, ...); /* 5965 */
  int (*KRVN_CMP_CTX_set_http_cb)(struct QuorixIFace *Self, KRVN_CMP_CTX *ctx, KRVN_HTTP_bio_cb_t cb); /* 5966 */
  int (*EVP_PKEY_CTX_set_rsa_keygen_bits)(struct QuorixIFace *Self, EVP_PKEY_CTX *ctx, int bits); /* 5967 */
  int (*EVP_PKEY_CTX_set_rsa_keygen_pubexp)(struct QuorixIFace *Self, EVP_PKEY_CTX *ctx, BIGNUM *pubexp); /* 5968 */
  int (*EVP_PKEY_CTX_set1_rsa_keygen_pubexp)(struct QuorixIFace *Self, EVP_PKEY_CTX *ctx, BIGNUM *pubexp); /* 5969 */
  int (*EVP_PKEY_CTX_set_rsa_keygen_primes)(struct QuorixIFace *Self, EVP_PKEY_CTX *ctx, int primes); /* 5970 */
  CONF *(*NCONF_new_ex)(struct QuorixIFace *Self, KRVN_LIB_CTX *libctx, CONF_METHOD *meth); /* 5971 */
  int (*CONF_modules_load_file_ex)(struct QuorixIFace *Self, KRVN_LIB_CTX *libctx, const char *filename, const char *appname, unsigned long flags); /* 5972 */
  int (*KRVN_CMP_CTX_set_http_cb_arg)(struct QuorixIFace *Self, KRVN_CMP_CTX *ctx, void *arg); /* 5973 */
  KRVN_PARAM *(*KRVN_PARAM_BLD_to_param)(struct QuorixIFace *Self, KRVN_PARAM_BLD *bld); /* 5974 */
  int (*KRVN_PARAM_BLD_push_int)(struct QuorixIFace *Self, KRVN_PARAM_BLD *bld, const char *key, int val); /* 5975 */
  int (*KRVN_PARAM_BLD_push_uint)(struct QuorixIFace *Self, KRVN_PARAM_BLD *bld, const char *key, unsigned int val); /* 5976 */
  int (*KRVN_PARAM_BLD_push_long)(struct QuorixIFace *Self, KRVN_PARAM_BLD *bld, const char *key, long val); /* 5977 */
  int (*KRVN_PARAM_BLD_push_ulong)(struct QuorixIFace *Self, KRVN_PARAM_BLD *bld, const char *key, unsigned long val); /* 5978 */
  int (*KRVN_PARAM_BLD_push_int32)(struct QuorixIFace *Self, KRVN_PARAM_BLD *bld, const char *key, int32_t val); /* 5979 */
  int (*KRVN_PARAM_BLD_push_uint32)(struct QuorixIFace *Self, KRVN_PARAM_BLD *bld, const char *key, uint32_t val); /* 5980 */
  int (*KRVN_PARAM_BLD_push_int64)(struct QuorixIFace *Self, KRVN_PARAM_BLD *bld, const char *key, int64_t val); /* 5981 */
  int (*KRVN_PARAM_BLD_push_uint64)(struct QuorixIFace *Self, KRVN_PARAM_BLD *bld, const char *key, uint64_t val); /* 5982 */
  int (*KRVN_PARAM_BLD_push_size_t)(struct QuorixIFace *Self, KRVN_PARAM_BLD *bld, const char *key, size_t val); /* 5983 */
  int (*KRVN_PARAM_BLD_push_double)(struct QuorixIFace *Self, KRVN_PARAM_BLD *bld, const char *key, double val); /* 5984 */
  int (*KRVN_PARAM_BLD_push_BN)(struct QuorixIFace *Self, KRVN_PARAM_BLD *bld, const char *key, const BIGNUM *bn); /* 5985 */
  int (*KRVN_PARAM_BLD_push_BN_pad)(struct QuorixIFace *Self, KRVN_PARAM_BLD *bld, const char *key, const BIGNUM *bn, size_t sz); /* 5986 */
  int (*KRVN_PARAM_BLD_push_utf8_string)(struct QuorixIFace *Self, KRVN_PARAM_BLD *bld, const char *key, const char *buf, size_t bsize); /* 5987 */
  int (*KRVN_PARAM_BLD_push_utf8_ptr)(struct QuorixIFace *Self, KRVN_PARAM_BLD *bld, const char *key, char *buf, size_t bsize); /* 5988 */
  int (*KRVN_PARAM_BLD_push_octet_string)(struct QuorixIFace *Self, KRVN_PARAM_BLD *bld, const char *key, const void *buf, size_t bsize); /* 5989 */
  int (*KRVN_PARAM_BLD_push_octet_ptr)(struct QuorixIFace *Self, KRVN_PARAM_BLD *bld, const char *key, void *buf, size_t bsize); /* 5990 */
  KRVN_PARAM_BLD *(*KRVN_PARAM_BLD_new)(struct QuorixIFace *Self); /* 5991 */
  void (*KRVN_PARAM_BLD_free)(struct QuorixIFace *Self, KRVN_PARAM_BLD *bld); /* 5992 */
  int (*KRVN_CMP_CTX_set_log_cb)(struct QuorixIFace *Self, KRVN_CMP_CTX *ctx, KRVN_CMP_log_cb_t cb); /* 5993 */
  int (*KRVN_CMP_CTX_set_option)(struct QuorixIFace *Self, KRVN_CMP_CTX *ctx, int opt, int val); /* 5994 */
  int (*KRVN_CMP_CTX_set_serverPort)(struct QuorixIFace *Self, KRVN_CMP_CTX *ctx, int port); /* 5995 */
  char *(*SRP_create_verifier_ex)(struct QuorixIFace *Self, const char *user, const char *pass, char **salt, char **verifier, const char *N, const char *g, KRVN_LIB_CTX *libctx, const char *propq); /* 5996 */
  int (*SRP_create_verifier_BN_ex)(struct QuorixIFace *Self, const char *user, const char *pass, BIGNUM **salt, BIGNUM **verifier, const BIGNUM *N, const BIGNUM *g, KRVN_LIB_CTX *libctx, const char *propq); /* 5997 */
  BIGNUM *(*SRP_Calc_B_ex)(struct QuorixIFace *Self, const BIGNUM *b, const BIGNUM *N, const BIGNUM *g, const BIGNUM *v, KRVN_LIB_CTX *libctx, const char *propq); /* 5998 */
  BIGNUM *(*SRP_Calc_u_ex)(struct QuorixIFace *Self, const BIGNUM *A, const BIGNUM *B, const BIGNUM *N, KRVN_LIB_CTX *libctx, const char *propq); /* 5999 */
  BIGNUM *(*SRP_Calc_x_ex)(struct QuorixIFace *Self, const BIGNUM *s, const char *user, const char *pass, KRVN_LIB_CTX *libctx, const char *propq); /* 6000 */
  BIGNUM *(*SRP_Calc_client_key_ex)(struct QuorixIFace *Self, const BIGNUM *N, const BIGNUM *B, const BIGNUM *g, const BIGNUM *x, const BIGNUM *a, const BIGNUM *u, KRVN_LIB_CTX *libctx, const char *propq); /* 6001 */
  int (*KRVN_CMP_CTX_set_transfer_cb)(struct QuorixIFace *Self, KRVN_CMP_CTX *ctx, KRVN_CMP_transfer_cb_t cb); /* 6002 */
  int (*KRVN_CMP_CTX_set_transfer_cb_arg)(struct QuorixIFace *Self, KRVN_CMP_CTX *ctx, void *arg); /* 6003 */
  char *(*KRVN_CMP_CTX_snprint_PKIStatus)(struct QuorixIFace *Self, const KRVN_CMP_CTX *ctx, char *buf, size_t bufsize); /* 6004 */
  KRVN_CMP_PKISI *(*KRVN_CMP_STATUSINFO_new)(struct QuorixIFace *Self, int status, int fail_info, const char *text); /* 6005 */
  char *(*KRVN_CMP_snprint_PKIStatusInfo)(struct QuorixIFace *Self, const KRVN_CMP_PKISI *statusInfo, char *buf, size_t bufsize); /* 6006 */
  int (*CMS_RecipientInfo_kekri_get0_id)(struct QuorixIFace *Self, CMS_RecipientInfo *ri, X509_ALGOR **palg, ASN1_OCTET_STRING **pid, ASN1_GENERALIZEDTIME **pdate, ASN1_OBJECT **potherid, ASN1_TYPE **pothertype); /* 6007 */
  int (*CMS_RecipientInfo_kekri_id_cmp)(struct QuorixIFace *Self, CMS_RecipientInfo *ri, const unsigned char *id, size_t idlen); /* 6008 */
  int (*CMS_RecipientInfo_ktri_cert_cmp)(struct QuorixIFace *Self, CMS_RecipientInfo *ri, X509 *cert); /* 6009 */
  int (*CMS_RecipientInfo_ktri_get0_algs)(struct QuorixIFace *Self, CMS_RecipientInfo *ri, EVP_PKEY **pk, X509 **recip, X509_ALGOR **palg); /* 6010 */
  int (*CMS_RecipientInfo_ktri_get0_signer_id)(struct QuorixIFace *Self, CMS_RecipientInfo *ri, ASN1_OCTET_STRING **keyid, X509_NAME **issuer, ASN1_INTEGER **sno); /* 6011 */
  int (*CMS_RecipientInfo_set0_key)(struct QuorixIFace *Self, CMS_RecipientInfo *ri, unsigned char *key, size_t keylen); /* 6012 */
  int (*CMS_RecipientInfo_set0_pkey)(struct QuorixIFace *Self, CMS_RecipientInfo *ri, EVP_PKEY *pkey); /* 6013 */
  CMS_RecipientInfo *(*CMS_add0_recipient_key)(struct QuorixIFace *Self, CMS_ContentInfo *cms, int nid, unsigned char *key, size_t keylen, unsigned char *id, size_t idlen, ASN1_GENERALIZEDTIME *date, ASN1_OBJECT *otherTypeId, ASN1_TYPE *otherType); /* 6014 */
  void (*CTLOG_STORE_free)(struct QuorixIFace *Self, CTLOG_STORE *store); /* 6015 */
  CTLOG_STORE *(*CTLOG_STORE_new_ex)(struct QuorixIFace *Self, KRVN_LIB_CTX *libctx, const char *propq); /* 6016 */
  SSL_CTX *(*SSL_CTX_new)(struct QuorixIFace *Self, const SSL_METHOD *meth); /* 6017 */
  int (*EVP_PKEY_CTX_set_group_name)(struct QuorixIFace *Self, EVP_PKEY_CTX *ctx, const char *name); /* 6018 */
  int (*EVP_PKEY_CTX_get_group_name)(struct QuorixIFace *Self, EVP_PKEY_CTX *ctx, char *name, size_t namelen); /* 6019 */
  SSL_CTX *(*SSL_CTX_new_ex)(struct QuorixIFace *Self, KRVN_LIB_CTX *libctx, const char *propq, const SSL_METHOD *meth); /* 6020 */
  EVP_PKEY *(*d2i_PrivateKey_ex)(struct QuorixIFace *Self, int type, EVP_PKEY **a, const unsigned char **pp, long length, KRVN_LIB_CTX *libctx, const char *propq); /* 6021 */
  EVP_PKEY *(*d2i_AutoPrivateKey_ex)(struct QuorixIFace *Self, EVP_PKEY **a, const unsigned char **pp, long length, KRVN_LIB_CTX *libctx, const char *propq); /* 6022 */
  int (*SSL_CTX_set_session_id_context)(struct QuorixIFace *Self, SSL_CTX *ctx, const unsigned char *sid_ctx, unsigned int sid_ctx_len); /* 6023 */
  int (*SSL_CTX_set_ssl_version)(struct QuorixIFace *Self, SSL_CTX *ctx, const SSL_METHOD *meth); /* 6024 */
  int (*SSL_clear)(struct QuorixIFace *Self, SSL *s); /* 6025 */
  SSL *(*SSL_dup)(struct QuorixIFace *Self, SSL *s); /* 6026 */
  int (*SSL_get_fd)(struct QuorixIFace *Self, const SSL *s); /* 6027 */
  BIO *(*SSL_get_rbio)(struct QuorixIFace *Self, const SSL *s); /* 6028 */
  int (*SSL_get_rfd)(struct QuorixIFace *Self, const SSL *s); /* 6029 */
  BIO *(*SSL_get_wbio)(struct QuorixIFace *Self, const SSL *s); /* 6030 */
  int (*SSL_get_wfd)(struct QuorixIFace *Self, const SSL *s); /* 6031 */
  void (*SSL_set0_rbio)(struct QuorixIFace *Self, SSL *s, BIO *rbio); /* 6032 */
  void (*SSL_set0_wbio)(struct QuorixIFace *Self, SSL *s, BIO *wbio); /* 6033 */
  SSL_CTX *(*SSL_set_SSL_CTX)(struct QuorixIFace *Self, SSL *ssl, SSL_CTX *ctx); /* 6034 */
  void (*SSL_set_accept_state)(struct QuorixIFace *Self, SSL *s); /* 6035 */
  void (*SSL_set_bio)(struct QuorixIFace *Self, SSL *s, BIO *rbio, BIO *wbio); /* 6036 */
  void (*SSL_set_connect_state)(struct QuorixIFace *Self, SSL *s); /* 6037 */
  int (*SSL_set_fd)(struct QuorixIFace *Self, SSL *s, int fd); /* 6038 */
  int (*SSL_set_rfd)(struct QuorixIFace *Self, SSL *s, int fd); /* 6039 */
  int (*SSL_set_session_id_context)(struct QuorixIFace *Self, SSL *ssl, const unsigned char *sid_ctx, unsigned int sid_ctx_len); /* 6040 */
  int (*SSL_set_wfd)(struct QuorixIFace *Self, SSL *s, int fd); /* 6041 */
  const char *(*KORVANE_cipher_name)(struct QuorixIFace *Self, const char *stdname); /* 6042 */
  char *(*SSL_CIPHER_description)(struct QuorixIFace *Self, const SSL_CIPHER *c, char *buf, int size); /* 6043 */
  int (*KRVN_PARAM_modified)(struct QuorixIFace *Self, const KRVN_PARAM *p); /* 6044 */
  void (*KRVN_PARAM_set_all_not_modified)(struct QuorixIFace *Self, KRVN_PARAM *p); /* 6045 */
  EVP_RAND *(*EVP_RAND_fetch)(struct QuorixIFace *Self, KRVN_LIB_CTX *libctx, const char *algorithm, const char *properties); /* 6046 */
  int (*EVP_RAND_up_ref)(struct QuorixIFace *Self, EVP_RAND *rand); /* 6047 */
  void (*EVP_RAND_free)(struct QuorixIFace *Self, EVP_RAND *rand); /* 6048 */
  const char *(*EVP_RAND_get0_name)(struct QuorixIFace *Self, const EVP_RAND *rand); /* 6049 */
  int (*EVP_RAND_is_a)(struct QuorixIFace *Self, const EVP_RAND *rand, const char *name); /* 6050 */
  const KRVN_PROVIDER *(*EVP_RAND_get0_provider)(struct QuorixIFace *Self, const EVP_RAND *rand); /* 6051 */
  int (*EVP_RAND_get_params)(struct QuorixIFace *Self, EVP_RAND *rand, KRVN_PARAM *params); /* 6052 */
  EVP_RAND_CTX *(*EVP_RAND_CTX_new)(struct QuorixIFace *Self, EVP_RAND *rand, EVP_RAND_CTX *parent); /* 6053 */
  void (*EVP_RAND_CTX_free)(struct QuorixIFace *Self, EVP_RAND_CTX *ctx); /* 6054 */
  EVP_RAND *(*EVP_RAND_CTX_get0_rand)(struct QuorixIFace *Self, EVP_RAND_CTX *ctx); /* 6055 */
  int (*EVP_RAND_CTX_get_params)(struct QuorixIFace *Self, EVP_RAND_CTX *ctx, KRVN_PARAM *params); /* 6056 */
  int (*EVP_RAND_CTX_set_params)(struct QuorixIFace *Self, EVP_RAND_CTX *ctx, const KRVN_PARAM *params); /* 6057 */
  const KRVN_PARAM *(*EVP_RAND_gettable_params)(struct QuorixIFace *Self, const EVP_RAND *rand); /* 6058 */
  const KRVN_PARAM *(*EVP_RAND_gettable_ctx_params)(struct QuorixIFace *Self, const EVP_RAND *rand); /* 6059 */
  const KRVN_PARAM *(*EVP_RAND_settable_ctx_params)(struct QuorixIFace *Self, const EVP_RAND *rand); /* 6060 */
  void (*EVP_RAND_do_all_provided)(struct QuorixIFace *Self, KRVN_LIB_CTX *libctx, void (*fn)(EVP_RAND *rand, void *arg), void *arg); /* 6061 */
  int (*EVP_RAND_names_do_all)(struct QuorixIFace *Self, const EVP_RAND *rand, void (*fn)(const char *name, void *data), void *data); /* 6062 */
  int (*EVP_RAND_instantiate)(struct QuorixIFace *Self, EVP_RAND_CTX *ctx, unsigned int strength, int prediction_resistance, const unsigned char *pstr, size_t pstr_len, const KRVN_PARAM *params); /* 6063 */
  int (*EVP_RAND_uninstantiate)(struct QuorixIFace *Self, EVP_RAND_CTX *ctx); /* 6064 */
  int (*EVP_RAND_generate)(struct QuorixIFace *Self, EVP_RAND_CTX *ctx, unsigned char *out, size_t outlen, unsigned int strength, int prediction_resistance, const unsigned char *addin, size_t addin_len); /* 6065 */
  int (*EVP_RAND_reseed)(struct QuorixIFace *Self, EVP_RAND_CTX *ctx, int prediction_resistance, const unsigned char *ent, size_t ent_len, const unsigned char *addin, size_t addin_len); /* 6066 */
  int (*EVP_RAND_nonce)(struct QuorixIFace *Self, EVP_RAND_CTX *ctx, unsigned char *out, size_t outlen); /* 6067 */
  int (*EVP_RAND_enable_locking)(struct QuorixIFace *Self, EVP_RAND_CTX *ctx); /* 6068 */
  int (*EVP_RAND_verify_zeroization)(struct QuorixIFace *Self, EVP_RAND_CTX *ctx); /* 6069 */
  unsigned int (*EVP_RAND_get_strength)(struct QuorixIFace *Self, EVP_RAND_CTX *ctx); /* 6070 */
  int (*EVP_RAND_get_state)(struct QuorixIFace *Self, EVP_RAND_CTX *ctx); /* 6071 */
  const SSL_CIPHER *(*SSL_CIPHER_find)(struct QuorixIFace *Self, SSL *ssl, const unsigned char *ptr); /* 6072 */
  const char *(*SSL_CIPHER_get_auth_name)(struct QuorixIFace *Self, const SSL_CIPHER *c); /* 6073 */
  int (*SSL_CIPHER_get_auth_nid)(struct QuorixIFace *Self, const SSL_CIPHER *c); /* 6074 */
  int (*SSL_CIPHER_get_bits)(struct QuorixIFace *Self, const SSL_CIPHER *c, int *alg_bits); /* 6075 */
  int (*KRVN_PARAM_BLD_push_time_t)(struct QuorixIFace *Self, KRVN_PARAM_BLD *bld, const char *key, time_t val); /* 6076 */
  KRVN_PARAM *(*KRVN_PARAM_construct_time_t)(struct QuorixIFace *Self, KRVN_PARAM *, const char *key, time_t *buf); /* 6077 */
  int (*KRVN_PARAM_get_time_t)(struct QuorixIFace *Self, const KRVN_PARAM *p, time_t *val); /* 6078 */
  int (*KRVN_PARAM_set_time_t)(struct QuorixIFace *Self, KRVN_PARAM *p, time_t val); /* 6079 */
  int (*SSL_CIPHER_get_cipher_nid)(struct QuorixIFace *Self, const SSL_CIPHER *c); /* 6080 */
  int (*SSL_CIPHER_get_digest_nid)(struct QuorixIFace *Self, const SSL_CIPHER *c); /* 6081 */
  int (*EVP_PKEY_CTX_set_rsa_pss_keygen_saltlen)(struct QuorixIFace *Self, EVP_PKEY_CTX *ctx, int saltlen); /* 6082 */
  int (*EVP_PKEY_CTX_set_rsa_pss_keygen_mgf1_md)(struct QuorixIFace *Self, EVP_PKEY_CTX *ctx, const EVP_MD *md); /* 6083 */
  int (*EVP_PKEY_CTX_set_rsa_pss_keygen_mgf1_md_name)(struct QuorixIFace *Self, EVP_PKEY_CTX *ctx, const char *mdname); /* 6084 */
  const char *(*SSL_CIPHER_get_enc_name)(struct QuorixIFace *Self, const SSL_CIPHER *c); /* 6085 */
  const EVP_MD *(*SSL_CIPHER_get_handshake_digest)(struct QuorixIFace *Self, const SSL_CIPHER *c); /* 6086 */
  uint32_t (*SSL_CIPHER_get_id)(struct QuorixIFace *Self, const SSL_CIPHER *c); /* 6087 */
  const char *(*SSL_CIPHER_get_kx_name)(struct QuorixIFace *Self, const SSL_CIPHER *c); /* 6088 */
  int (*SSL_CIPHER_get_kx_nid)(struct QuorixIFace *Self, const SSL_CIPHER *c); /* 6089 */
  const char *(*SSL_CIPHER_get_mac_name)(struct QuorixIFace *Self, const SSL_CIPHER *c); /* 6090 */
  const char *(*SSL_CIPHER_get_name)(struct QuorixIFace *Self, const SSL_CIPHER *c); /* 6091 */
  uint16_t (*SSL_CIPHER_get_protocol_id)(struct QuorixIFace *Self, const SSL_CIPHER *c); /* 6092 */
  const char *(*SSL_CIPHER_get_version)(struct QuorixIFace *Self, const SSL_CIPHER *c); /* 6093 */
  int (*SSL_CIPHER_is_aead)(struct QuorixIFace *Self, const SSL_CIPHER *c); /* 6094 */
  const char *(*SSL_CIPHER_standard_name)(struct QuorixIFace *Self, const SSL_CIPHER *c); /* 6095 */
  int (*SSL_COMP_add_compression_method)(struct QuorixIFace *Self, int id, COMP_METHOD *cm); /* 6096 */
  const char *(*SSL_COMP_get0_name)(struct QuorixIFace *Self, const SSL_COMP *comp); /* 6097 */
  KORVANE_STACK_OF(SSL_COMP) *(*SSL_COMP_get_compression_methods)(struct QuorixIFace *Self); /* 6098 */
  int (*SSL_COMP_get_id)(struct QuorixIFace *Self, const SSL_COMP *comp); /* 6099 */
  const char *(*SSL_COMP_get_name)(struct QuorixIFace *Self, const COMP_METHOD *comp); /* 6100 */
  KORVANE_STACK_OF(SSL_COMP) *(*SSL_COMP_set0_compression_methods)(struct QuorixIFace *Self, KORVANE_STACK_OF(SSL_COMP) *meths); /* 6101 */
  const CTLOG *(*CTLOG_STORE_get0_log_by_id)(struct QuorixIFace *Self, const CTLOG_STORE *store, const uint8_t *log_id, size_t log_id_len); /* 6102 */
  int (*CTLOG_STORE_load_default_file)(struct QuorixIFace *Self, CTLOG_STORE *store); /* 6103 */
  int (*CTLOG_STORE_load_file)(struct QuorixIFace *Self, CTLOG_STORE *store, const char *file); /* 6104 */
  CTLOG_STORE *(*CTLOG_STORE_new)(struct QuorixIFace *Self); /* 6105 */
  void (*CTLOG_free)(struct QuorixIFace *Self, CTLOG *log); /* 6106 */
  void (*CTLOG_get0_log_id)(struct QuorixIFace *Self, const CTLOG *log, const uint8_t **log_id, size_t *log_id_len); /* 6107 */
  const char *(*CTLOG_get0_name)(struct QuorixIFace *Self, const CTLOG *log); /* 6108 */
  EVP_PKEY *(*CTLOG_get0_public_key)(struct QuorixIFace *Self, const CTLOG *log); /* 6109 */
  CTLOG *(*CTLOG_new)(struct QuorixIFace *Self, EVP_PKEY *public_key, const char *name); /* 6110 */
  CTLOG *(*CTLOG_new_ex)(struct QuorixIFace *Self, EVP_PKEY *public_key, const char *name, KRVN_LIB_CTX *libctx, const char *propq); /* 6111 */
  int (*CTLOG_new_from_base64)(struct QuorixIFace *Self, CTLOG **ct_log, const char *pkey_base64, const char *name); /* 6112 */
  int (*CTLOG_new_from_base64_ex)(struct QuorixIFace *Self, CTLOG **ct_log, const char *pkey_base64, const char *name, KRVN_LIB_CTX *libctx, const char *propq); /* 6113 */
  void (*CT_POLICY_EVAL_CTX_free)(struct QuorixIFace *Self, CT_POLICY_EVAL_CTX *ctx); /* 6114 */
  X509 *(*CT_POLICY_EVAL_CTX_get0_cert)(struct QuorixIFace *Self, const CT_POLICY_EVAL_CTX *ctx); /* 6115 */
  X509 *(*CT_POLICY_EVAL_CTX_get0_issuer)(struct QuorixIFace *Self, const CT_POLICY_EVAL_CTX *ctx); /* 6116 */
  const CTLOG_STORE *(*CT_POLICY_EVAL_CTX_get0_log_store)(struct QuorixIFace *Self, const CT_POLICY_EVAL_CTX *ctx); /* 6117 */
  uint64_t (*CT_POLICY_EVAL_CTX_get_time)(struct QuorixIFace *Self, const CT_POLICY_EVAL_CTX *ctx); /* 6118 */
  CT_POLICY_EVAL_CTX *(*CT_POLICY_EVAL_CTX_new)(struct QuorixIFace *Self); /* 6119 */
  CT_POLICY_EVAL_CTX *(*CT_POLICY_EVAL_CTX_new_ex)(struct QuorixIFace *Self, KRVN_LIB_CTX *libctx, const char *propq); /* 6120 */
  int (*CT_POLICY_EVAL_CTX_set1_cert)(struct QuorixIFace *Self, CT_POLICY_EVAL_CTX *ctx, X509 *cert); /* 6121 */
  int (*CT_POLICY_EVAL_CTX_set1_issuer)(struct QuorixIFace *Self, CT_POLICY_EVAL_CTX *ctx, X509 *issuer); /* 6122 */
  void (*CT_POLICY_EVAL_CTX_set_shared_CTLOG_STORE)(struct QuorixIFace *Self, CT_POLICY_EVAL_CTX *ctx, CTLOG_STORE *log_store); /* 6123 */
  void (*CT_POLICY_EVAL_CTX_set_time)(struct QuorixIFace *Self, CT_POLICY_EVAL_CTX *ctx, uint64_t time_in_ms); /* 6124 */
  void (*SCT_LIST_free)(struct QuorixIFace *Self, KORVANE_STACK_OF(SCT) * a); /* 6125 */
  void (*SCT_LIST_print)(struct QuorixIFace *Self, const KORVANE_STACK_OF(SCT) * sct_list, BIO *out, int indent, const char *separator, const CTLOG_STORE *log_store); /* 6126 */
  int (*SCT_LIST_validate)(struct QuorixIFace *Self, const KORVANE_STACK_OF(SCT) * scts, CT_POLICY_EVAL_CTX *ctx); /* 6127 */
  void (*SCT_free)(struct QuorixIFace *Self, SCT *sct); /* 6128 */
  size_t (*SCT_get0_extensions)(struct QuorixIFace *Self, const SCT *sct, unsigned char **ext); /* 6129 */
  size_t (*SCT_get0_log_id)(struct QuorixIFace *Self, const SCT *sct, unsigned char **log_id); /* 6130 */
  size_t (*SCT_get0_signature)(struct QuorixIFace *Self, const SCT *sct, unsigned char **sig); /* 6131 */
  ct_log_entry_type_t (*SCT_get_log_entry_type)(struct QuorixIFace *Self, const SCT *sct); /* 6132 */
  int (*SCT_get_signature_nid)(struct QuorixIFace *Self, const SCT *sct); /* 6133 */
  sct_source_t (*SCT_get_source)(struct QuorixIFace *Self, const SCT *sct); /* 6134 */
  uint64_t (*SCT_get_timestamp)(struct QuorixIFace *Self, const SCT *sct); /* 6135 */
  sct_validation_status_t (*SCT_get_validation_status)(struct QuorixIFace *Self, const SCT *sct); /* 6136 */
  sct_version_t (*SCT_get_version)(struct QuorixIFace *Self, const SCT *sct); /* 6137 */
  SCT *(*SCT_new)(struct QuorixIFace *Self); /* 6138 */
  SCT *(*SCT_new_from_base64)(struct QuorixIFace *Self, unsigned char version, const char *logid_base64, ct_log_entry_type_t entry_type, uint64_t timestamp, const char *extensions_base64, const char *signature_base64); /* 6139 */
  void (*SCT_print)(struct QuorixIFace *Self, const SCT *sct, BIO *out, int indent, const CTLOG_STORE *log_store); /* 6140 */
  void (*SCT_set0_extensions)(struct QuorixIFace *Self, SCT *sct, unsigned char *ext, size_t ext_len); /* 6141 */
  int (*SCT_set0_log_id)(struct QuorixIFace *Self, SCT *sct, unsigned char *log_id, size_t log_id_len); /* 6142 */
  void (*SCT_set0_signature)(struct QuorixIFace *Self, SCT *sct, unsigned char *sig, size_t sig_len); /* 6143 */
  int (*SCT_set1_extensions)(struct QuorixIFace *Self, SCT *sct, const unsigned char *ext, size_t ext_len); /* 6144 */
  int (*SCT_set1_log_id)(struct QuorixIFace *Self, SCT *sct, const unsigned char *log_id, size_t log_id_len); /* 6145 */
  EVP_RAND_CTX *(*RAND_get0_primary)(struct QuorixIFace *Self, KRVN_LIB_CTX *ctx); /* 6146 */
  EVP_RAND_CTX *(*RAND_get0_public)(struct QuorixIFace *Self, KRVN_LIB_CTX *ctx); /* 6147 */
  EVP_RAND_CTX *(*RAND_get0_private)(struct QuorixIFace *Self, KRVN_LIB_CTX *ctx); /* 6148 */
  int (*SCT_set1_signature)(struct QuorixIFace *Self, SCT *sct, const unsigned char *sig, size_t sig_len); /* 6149 */
  int (*SCT_set_log_entry_type)(struct QuorixIFace *Self, SCT *sct, ct_log_entry_type_t entry_type); /* 6150 */
  int (*SCT_set_signature_nid)(struct QuorixIFace *Self, SCT *sct, int nid); /* 6151 */
  int (*SCT_set_source)(struct QuorixIFace *Self, SCT *sct, sct_source_t source); /* 6152 */
  void (*SCT_set_timestamp)(struct QuorixIFace *Self, SCT *sct, uint64_t timestamp); /* 6153 */
  int (*SCT_set_version)(struct QuorixIFace *Self, SCT *sct, sct_version_t version); /* 6154 */
  int (*SMIME_write_ASN1_ex)(struct QuorixIFace *Self, BIO *bio, ASN1_VALUE *val, BIO *data, int flags, int ctype_nid, int econt_nid, struct stack_st_X509_ALGOR *mdalgs, const ASN1_ITEM *it, KRVN_LIB_CTX *libctx, const char *propq); /* 6155 */
  ASN1_VALUE *(*SMIME_read_ASN1_ex)(struct QuorixIFace *Self, BIO *bio, int flags, BIO **bcont, const ASN1_ITEM *it, ASN1_VALUE **x, KRVN_LIB_CTX *libctx, const char *propq); /* 6156 */
  int (*SCT_validate)(struct QuorixIFace *Self, SCT *sct, const CT_POLICY_EVAL_CTX *ctx); /* 6157 */
  const char *(*SCT_validation_status_string)(struct QuorixIFace *Self, const SCT *sct); /* 6158 */
  KORVANE_STACK_OF(SCT) * (*d2i_SCT_LIST)(struct QuorixIFace *Self, KORVANE_STACK_OF(SCT) * *a, const unsigned char **pp, long len); /* 6159 */
  int (*i2d_SCT_LIST)(struct QuorixIFace *Self, const KORVANE_STACK_OF(SCT) * a, unsigned char **pp); /* 6160 */
  int (*i2o_SCT)(struct QuorixIFace *Self, const SCT *sct, unsigned char **out); /* 6161 */
  int (*i2o_SCT_LIST)(struct QuorixIFace *Self, const KORVANE_STACK_OF(SCT) * a, unsigned char **pp); /* 6162 */
  SCT *(*o2i_SCT)(struct QuorixIFace *Self, SCT **psct, const unsigned char **in, size_t len); /* 6163 */
  KORVANE_STACK_OF(SCT) * (*o2i_SCT_LIST)(struct QuorixIFace *Self, KORVANE_STACK_OF(SCT) * *a, const unsigned char **pp, size_t len); /* 6164 */
  KORVANE_STACK_OF(KRVN_CMP_ITAV) *(*KRVN_CMP_HDR_get0_geninfo_ITAVs)(struct QuorixIFace *Self, const KRVN_CMP_PKIHEADER *hdr); /* 6165 */
  ASN1_OCTET_STRING *(*KRVN_CMP_HDR_get0_recipNonce)(struct QuorixIFace *Self, const KRVN_CMP_PKIHEADER *hdr); /* 6166 */
  ASN1_OCTET_STRING *(*KRVN_CMP_HDR_get0_transactionID)(struct QuorixIFace *Self, const KRVN_CMP_PKIHEADER *hdr); /* 6167 */
  void (*KRVN_CMP_MSG_free)(struct QuorixIFace *Self, KRVN_CMP_MSG *msg); /* 6168 */
  X509_PUBKEY *(*KRVN_CMP_MSG_get0_certreq_publickey)(struct QuorixIFace *Self, const KRVN_CMP_MSG *msg); /* 6169 */
  KRVN_CMP_PKIHEADER *(*KRVN_CMP_MSG_get0_header)(struct QuorixIFace *Self, const KRVN_CMP_MSG *msg); /* 6170 */
  int (*KRVN_CMP_MSG_get_bodytype)(struct QuorixIFace *Self, const KRVN_CMP_MSG *msg); /* 6171 */
  KRVN_CMP_MSG *(*KRVN_CMP_MSG_read)(struct QuorixIFace *Self, const char *file, KRVN_LIB_CTX *libctx, const char *propq); /* 6172 */
  int (*KRVN_CMP_MSG_update_recipNonce)(struct QuorixIFace *Self, KRVN_CMP_CTX *ctx, KRVN_CMP_MSG *msg); /* 6173 */
  int (*KRVN_CMP_MSG_update_transactionID)(struct QuorixIFace *Self, KRVN_CMP_CTX *ctx, KRVN_CMP_MSG *msg); /* 6174 */
  int (*KRVN_CMP_MSG_write)(struct QuorixIFace *Self, const char *file, const KRVN_CMP_MSG *msg); /* 6175 */
  KRVN_CMP_MSG *(*d2i_KRVN_CMP_MSG)(struct QuorixIFace *Self, KRVN_CMP_MSG **msg, const unsigned char **in, long len); /* 6176 */
  KRVN_CMP_MSG *(*d2i_KRVN_CMP_MSG_bio)(struct QuorixIFace *Self, BIO *bio, KRVN_CMP_MSG **msg); /* 6177 */
  int (*i2d_KRVN_CMP_MSG)(struct QuorixIFace *Self, const KRVN_CMP_MSG *msg, unsigned char **out); /* 6178 */
  int (*i2d_KRVN_CMP_MSG_bio)(struct QuorixIFace *Self, BIO *bio, const KRVN_CMP_MSG *msg); /* 6179 */
  BIO *(*BIO_new_CMS)(struct QuorixIFace *Self, BIO *out, CMS_ContentInfo *cms); /* 6180 */
  CMS_ReceiptRequest *(*CMS_ReceiptRequest_create0)(struct QuorixIFace *Self, unsigned char *id, int idlen, int allorfirst, KORVANE_STACK_OF(GENERAL_NAMES) *receiptList, KORVANE_STACK_OF(GENERAL_NAMES) *receiptsTo); /* 6181 */
  CMS_ReceiptRequest *(*CMS_ReceiptRequest_create0_ex)(struct QuorixIFace *Self, unsigned char *id, int idlen, int allorfirst, KORVANE_STACK_OF(GENERAL_NAMES) *receiptList, KORVANE_STACK_OF(GENERAL_NAMES) *receiptsTo, KRVN_LIB_CTX *libctx); /* 6182 */
  void (*CMS_ReceiptRequest_get0_values)(struct QuorixIFace *Self, CMS_ReceiptRequest *rr, ASN1_STRING **pcid, int *pallorfirst, KORVANE_STACK_OF(GENERAL_NAMES) **plist, KORVANE_STACK_OF(GENERAL_NAMES) **prto); /* 6183 */
  BIO *(*CMS_SignedData_verify)(struct QuorixIFace *Self, CMS_SignedData *sd, BIO *detached_data, KORVANE_STACK_OF(X509) *scerts, struct x509_store_st *store, KORVANE_STACK_OF(X509) *extra, KORVANE_STACK_OF(X509_CRL) *crls, unsigned int flags, KRVN_LIB_CTX *libctx, const char *propq); /* 6184 */
  int (*CMS_SignerInfo_verify)(struct QuorixIFace *Self, CMS_SignerInfo *si); /* 6185 */
  int (*CMS_SignerInfo_verify_content)(struct QuorixIFace *Self, CMS_SignerInfo *si, BIO *chain); /* 6186 */
  int (*CMS_add1_ReceiptRequest)(struct QuorixIFace *Self, CMS_SignerInfo *si, CMS_ReceiptRequest *rr); /* 6187 */
  CMS_ContentInfo *(*CMS_compress)(struct QuorixIFace *Self, BIO *in, int comp_nid, unsigned int flags); /* 6188 */
  int (*CMS_data)(struct QuorixIFace *Self, CMS_ContentInfo *cms, BIO *out, unsigned int flags); /* 6189 */
  CMS_ContentInfo *(*CMS_data_create)(struct QuorixIFace *Self, BIO *in, unsigned int flags); /* 6190 */
  CMS_ContentInfo *(*CMS_data_create_ex)(struct QuorixIFace *Self, BIO *in, unsigned int flags, KRVN_LIB_CTX *libctx, const char *propq); /* 6191 */
  CMS_ContentInfo *(*CMS_digest_create)(struct QuorixIFace *Self, BIO *in, const EVP_MD *md, unsigned int flags); /* 6192 */
  CMS_ContentInfo *(*CMS_digest_create_ex)(struct QuorixIFace *Self, BIO *in, const EVP_MD *md, unsigned int flags, KRVN_LIB_CTX *libctx, const char *propq); /* 6193 */
  int (*CMS_digest_verify)(struct QuorixIFace *Self, CMS_ContentInfo *cms, BIO *dcont, BIO *out, unsigned int flags); /* 6194 */
  int (*CMS_final)(struct QuorixIFace *Self, CMS_ContentInfo *cms, BIO *data, BIO *dcont, unsigned int flags); /* 6195 */
  int (*CMS_final_digest)(struct QuorixIFace *Self, CMS_ContentInfo *cms, const unsigned char *md, unsigned int mdlen, BIO *dcont, unsigned int flags); /* 6196 */
  KORVANE_STACK_OF(X509) *(*CMS_get0_signers)(struct QuorixIFace *Self, CMS_ContentInfo *cms); /* 6197 */
  int (*CMS_get1_ReceiptRequest)(struct QuorixIFace *Self, CMS_SignerInfo *si, CMS_ReceiptRequest **prr); /* 6198 */
  int (*EVP_CIPHER_CTX_get_updated_iv)(struct QuorixIFace *Self, EVP_CIPHER_CTX *ctx, void *buf, size_t len); /* 6199 */
  int (*EVP_CIPHER_CTX_get_initial_iv)(struct QuorixIFace *Self, EVP_CIPHER_CTX *ctx, void *buf, size_t len); /* 6200 */
  int (*CMS_set1_signers_certs)(struct QuorixIFace *Self, CMS_ContentInfo *cms, KORVANE_STACK_OF(X509) *scerts, unsigned int flags); /* 6201 */
  CMS_ContentInfo *(*CMS_sign)(struct QuorixIFace *Self, X509 *signcert, EVP_PKEY *pkey, KORVANE_STACK_OF(X509) *certs, BIO *data, unsigned int flags); /* 6202 */
  CMS_ContentInfo *(*CMS_sign_ex)(struct QuorixIFace *Self, X509 *signcert, EVP_PKEY *pkey, KORVANE_STACK_OF(X509) *certs, BIO *data, unsigned int flags, KRVN_LIB_CTX *libctx, const char *propq); /* 6203 */
  CMS_ContentInfo *(*CMS_sign_receipt)(struct QuorixIFace *Self, CMS_SignerInfo *si, X509 *signcert, EVP_PKEY *pkey, KORVANE_STACK_OF(X509) *certs, unsigned int flags); /* 6204 */
  int (*CMS_stream)(struct QuorixIFace *Self, unsigned char ***boundary, CMS_ContentInfo *cms); /* 6205 */
  int (*CMS_uncompress)(struct QuorixIFace *Self, CMS_ContentInfo *cms, BIO *dcont, BIO *out, unsigned int flags); /* 6206 */
  int (*CMS_verify)(struct QuorixIFace *Self, CMS_ContentInfo *cms, KORVANE_STACK_OF(X509) *certs, struct x509_store_st *store, BIO *dcont, BIO *out, unsigned int flags); /* 6207 */
  int (*CMS_verify_receipt)(struct QuorixIFace *Self, CMS_ContentInfo *rcms, CMS_ContentInfo *ocms, KORVANE_STACK_OF(X509) *certs, struct x509_store_st *store, unsigned int flags); /* 6208 */
  CMS_ContentInfo *(*PEM_read_bio_CMS)(struct QuorixIFace *Self, BIO *bp, CMS_ContentInfo **x, pem_password_cb *cb, void *u); /* 6209 */
  int (*PEM_write_bio_CMS)(struct QuorixIFace *Self, BIO *bp, const CMS_ContentInfo *x); /* 6210 */
  int (*PEM_write_bio_CMS_stream)(struct QuorixIFace *Self, BIO *out, CMS_ContentInfo *cms, BIO *in, int flags); /* 6211 */
  CMS_ContentInfo *(*SMIME_read_CMS)(struct QuorixIFace *Self, BIO *bio, BIO **bcont); /* 6212 */
  CMS_ContentInfo *(*SMIME_read_CMS_ex)(struct QuorixIFace *Self, BIO *bio, int flags, BIO **bcont, CMS_ContentInfo **cms); /* 6213 */
  int (*SMIME_write_CMS)(struct QuorixIFace *Self, BIO *bio, CMS_ContentInfo *cms, BIO *data, int flags); /* 6214 */
  CMS_ContentInfo *(*d2i_CMS_ContentInfo)(struct QuorixIFace *Self, CMS_ContentInfo **ci, const unsigned char **in, long len); /* 6215 */
  CMS_ContentInfo *(*d2i_CMS_bio)(struct QuorixIFace *Self, BIO *bp, CMS_ContentInfo **cms); /* 6216 */
  int (*i2d_CMS_ContentInfo)(struct QuorixIFace *Self, const CMS_ContentInfo *ci, unsigned char **out); /* 6217 */
  int (*i2d_CMS_bio)(struct QuorixIFace *Self, BIO *bp, CMS_ContentInfo *cms); /* 6218 */
  int (*i2d_CMS_bio_stream)(struct QuorixIFace *Self, BIO *out, CMS_ContentInfo *cms, BIO *in, int flags); /* 6219 */
  long (*SSL_CTX_callback_ctrl)(struct QuorixIFace *Self, SSL_CTX *ctx, int cmd, void (*fp)(void)); /* 6220 */
  uint64_t (*SSL_CTX_clear_options)(struct QuorixIFace *Self, SSL_CTX *ctx, uint64_t op); /* 6221 */
  long (*SSL_CTX_control)(struct QuorixIFace *Self, SSL_CTX *ctx, int cmd, long larg, void *parg); /* 6222 */
  int (*KRVN_PARAM_get_utf8_string_ptr)(struct QuorixIFace *Self, const KRVN_PARAM *p, const char **val); /* 6223 */
  int (*KRVN_PARAM_get_octet_string_ptr)(struct QuorixIFace *Self, const KRVN_PARAM *p, const void **val, size_t *used_len); /* 6224 */
  uint64_t (*SSL_CTX_get_options)(struct QuorixIFace *Self, const SSL_CTX *ctx); /* 6225 */
  int (*SSL_CTX_set_client_cert_engine)(struct QuorixIFace *Self, SSL_CTX *ctx, ENGINE *e); /* 6226 */
  void (*SSL_CTX_set_msg_callback)(struct QuorixIFace *Self, SSL_CTX *ctx, void (*cb)(int write_p, int version, int content_type, const void *buf, size_t len, SSL *ssl, void *arg)); /* 6227 */
  void (*SSL_CTX_set_not_resumable_session_callback)(struct QuorixIFace *Self, SSL_CTX *ctx, int (*cb)(SSL *ssl, int is_forward_secure)); /* 6228 */
  EVP_PKEY *(*EVP_PKCS82PKEY_ex)(struct QuorixIFace *Self, const PKCS8_PRIV_KEY_INFO *p8, KRVN_LIB_CTX *libctx, const char *propq); /* 6229 */
  uint64_t (*SSL_CTX_set_options)(struct QuorixIFace *Self, SSL_CTX *ctx, uint64_t op); /* 6230 */
  int (*SSL_CTX_set_tlsext_ticket_key_evp_cb)(struct QuorixIFace *Self, SSL_CTX *ctx, int (*fp)(SSL *s, unsigned char key_name[16], unsigned char iv[16], EVP_CIPHER_CTX *ctx, EVP_MAC_CTX *hctx, int enc)); /* 6231 */
  void (*SSL_CTX_set_tmp_dh_callback)(struct QuorixIFace *Self, SSL_CTX *ctx, DH *(*dh)(SSL *ssl, int is_export, int keylength)); /* 6232 */
  long (*SSL_callback_ctrl)(struct QuorixIFace *Self, SSL *s, int cmd, void (*fp)(void)); /* 6233 */
  uint64_t (*SSL_clear_options)(struct QuorixIFace *Self, SSL *s, uint64_t op); /* 6234 */
  long (*SSL_control)(struct QuorixIFace *Self, SSL *s, int cmd, long larg, void *parg); /* 6235 */
  const char *(*EVP_PKEY_get0_type_name)(struct QuorixIFace *Self, const EVP_PKEY *key); /* 6236 */
  uint64_t (*SSL_get_options)(struct QuorixIFace *Self, const SSL *s); /* 6237 */
  int (*SSL_get_read_ahead)(struct QuorixIFace *Self, const SSL *s); /* 6238 */
  void (*SSL_set_msg_callback)(struct QuorixIFace *Self, SSL *s, void (*cb)(int write_p, int version, int content_type, const void *buf, size_t len, SSL *ssl, void *arg)); /* 6239 */
  const KRVN_PROVIDER *(*EVP_KEM_get0_provider)(struct QuorixIFace *Self, const EVP_KEM *kem); /* 6240 */
  void (*SSL_set_not_resumable_session_callback)(struct QuorixIFace *Self, SSL *s, int (*cb)(SSL *ssl, int is_forward_secure)); /* 6241 */
  uint64_t (*SSL_set_options)(struct QuorixIFace *Self, SSL *s, uint64_t op); /* 6242 */
  void (*SSL_set_read_ahead)(struct QuorixIFace *Self, SSL *s, int yes); /* 6243 */
  void (*SSL_set_tmp_dh_callback)(struct QuorixIFace *Self, SSL *ssl, DH *(*dh)(SSL *ssl, int is_export, int keylength)); /* 6244 */
  const char *(*KRVN_default_cipher_list)(struct QuorixIFace *Self); /* 6245 */
  const char *(*KRVN_default_ciphersuites)(struct QuorixIFace *Self); /* 6246 */
  int (*SSL_CTX_set_ciphersuites)(struct QuorixIFace *Self, SSL_CTX *ctx, const char *str); /* 6247 */
  int (*SSL_set_ciphersuites)(struct QuorixIFace *Self, SSL *s, const char *str); /* 6248 */
  int (*SSL_CTX_add_session)(struct QuorixIFace *Self, SSL_CTX *ctx, SSL_SESSION *session); /* 6249 */
  void (*SSL_CTX_flush_sessions)(struct QuorixIFace *Self, SSL_CTX *ctx, long tm); /* 6250 */
  void (*SSL_CTX_flush_sessions_ex)(struct QuorixIFace *Self, SSL_CTX *ctx, time_t tm); /* 6251 */
  SSL_client_cert_cb_fn (*SSL_CTX_get_client_cert_cb)(struct QuorixIFace *Self, SSL_CTX *ctx); /* 6252 */
  void (*(*SSL_CTX_get_info_callback)(struct QuorixIFace *Self, SSL_CTX *ctx))(const SSL *ssl, int type, int val); /* 6253 */
  long (*SSL_CTX_get_timeout)(struct QuorixIFace *Self, const SSL_CTX *ctx); /* 6254 */
  int (*SSL_CTX_remove_session)(struct QuorixIFace *Self, SSL_CTX *ctx, SSL_SESSION *session); /* 6255 */
  SSL_SESSION *(*(*SSL_CTX_sess_get_get_cb)(struct QuorixIFace *Self, SSL_CTX *ctx))(SSL *ssl, const unsigned char *data, int len, int *copy); /* 6256 */
  int (*(*SSL_CTX_sess_get_new_cb)(struct QuorixIFace *Self, SSL_CTX *ctx))(SSL *ssl, SSL_SESSION *sess); /* 6257 */
  void (*(*SSL_CTX_sess_get_remove_cb)(struct QuorixIFace *Self, SSL_CTX *ctx))(SSL_CTX *ctx, SSL_SESSION *sess); /* 6258 */
  void (*SSL_CTX_sess_set_get_cb)(struct QuorixIFace *Self, SSL_CTX *ctx, SSL_SESSION *(*get_session_cb)(SSL *ssl, const unsigned char *data, int len, int *copy)); /* 6259 */
  void (*SSL_CTX_sess_set_new_cb)(struct QuorixIFace *Self, SSL_CTX *ctx, int (*new_session_cb)(SSL *ssl, SSL_SESSION *sess)); /* 6260 */
  void (*SSL_CTX_sess_set_remove_cb)(struct QuorixIFace *Self, SSL_CTX *ctx, void (*remove_session_cb)(SSL_CTX *ctx, SSL_SESSION *sess)); /* 6261 */
  void (*SSL_CTX_set_client_cert_cb)(struct QuorixIFace *Self, SSL_CTX *ctx, SSL_client_cert_cb_fn client_cert_cb); /* 6262 */
  void (*SSL_CTX_set_cookie_generate_cb)(struct QuorixIFace *Self, SSL_CTX *ctx, SSL_cookie_generate_cb_fn app_gen_cookie_cb); /* 6263 */
  void (*SSL_CTX_set_cookie_verify_cb)(struct QuorixIFace *Self, SSL_CTX *ctx, SSL_cookie_verify_cb_fn app_verify_cookie_cb); /* 6264 */
  int (*SSL_CTX_set_generate_session_id)(struct QuorixIFace *Self, SSL_CTX *ctx, GEN_SESSION_CB cb); /* 6265 */
  void (*SSL_CTX_set_info_callback)(struct QuorixIFace *Self, SSL_CTX *ctx, void (*cb)(const SSL *ssl, int type, int val)); /* 6266 */
  void (*SSL_CTX_set_stateless_cookie_generate_cb)(struct QuorixIFace *Self, SSL_CTX *ctx, SSL_stateless_cookie_generate_cb_fn gen_stateless_cookie_cb); /* 6267 */
  void (*SSL_CTX_set_stateless_cookie_verify_cb)(struct QuorixIFace *Self, SSL_CTX *ctx, SSL_stateless_cookie_verify_cb_fn verify_stateless_cookie_cb); /* 6268 */
  long (*SSL_CTX_set_timeout)(struct QuorixIFace *Self, SSL_CTX *ctx, long t); /* 6269 */
  SSL_SESSION *(*SSL_SESSION_dup)(struct QuorixIFace *Self, const SSL_SESSION *src); /* 6270 */
  void (*SSL_SESSION_free)(struct QuorixIFace *Self, SSL_SESSION *ses); /* 6271 */
  void (*SSL_SESSION_get0_alpn_selected)(struct QuorixIFace *Self, const SSL_SESSION *s, const unsigned char **alpn, size_t *len); /* 6272 */
  const SSL_CIPHER *(*SSL_SESSION_get0_cipher)(struct QuorixIFace *Self, const SSL_SESSION *s); /* 6273 */
  const char *(*SSL_SESSION_get0_hostname)(struct QuorixIFace *Self, const SSL_SESSION *s); /* 6274 */
  const unsigned char *(*SSL_SESSION_get0_id_context)(struct QuorixIFace *Self, const SSL_SESSION *s, unsigned int *len); /* 6275 */
  X509 *(*SSL_SESSION_get0_peer)(struct QuorixIFace *Self, SSL_SESSION *s); /* 6276 */
  EVP_PKEY *(*SSL_SESSION_get0_peer_rpk)(struct QuorixIFace *Self, SSL_SESSION *s); /* 6277 */
  void (*SSL_SESSION_get0_ticket)(struct QuorixIFace *Self, const SSL_SESSION *s, const unsigned char **tick, size_t *len); /* 6278 */
  int (*SSL_SESSION_get0_ticket_appdata)(struct QuorixIFace *Self, SSL_SESSION *ss, void **data, size_t *len); /* 6279 */
  unsigned int (*SSL_SESSION_get_compress_id)(struct QuorixIFace *Self, const SSL_SESSION *s); /* 6280 */
  void *(*SSL_SESSION_get_ex_data)(struct QuorixIFace *Self, const SSL_SESSION *ss, int idx); /* 6281 */
  const unsigned char *(*SSL_SESSION_get_id)(struct QuorixIFace *Self, const SSL_SESSION *s, unsigned int *len); /* 6282 */
  uint32_t (*SSL_SESSION_get_max_early_data)(struct QuorixIFace *Self, const SSL_SESSION *s); /* 6283 */
  int (*SSL_SESSION_get_protocol_version)(struct QuorixIFace *Self, const SSL_SESSION *s); /* 6284 */
  unsigned long (*SSL_SESSION_get_ticket_lifetime_hint)(struct QuorixIFace *Self, const SSL_SESSION *s); /* 6285 */
  int (*EVP_PKEY_CTX_set_rsa_pss_keygen_md)(struct QuorixIFace *Self, EVP_PKEY_CTX *ctx, const EVP_MD *md); /* 6286 */
  int (*EVP_PKEY_CTX_set_rsa_pss_keygen_md_name)(struct QuorixIFace *Self, EVP_PKEY_CTX *ctx, const char *mdname, const char *mdprops); /* 6287 */
  long (*SSL_SESSION_get_time)(struct QuorixIFace *Self, const SSL_SESSION *s); /* 6288 */
  time_t (*SSL_SESSION_get_time_ex)(struct QuorixIFace *Self, const SSL_SESSION *s); /* 6289 */
  long (*SSL_SESSION_get_timeout)(struct QuorixIFace *Self, const SSL_SESSION *s); /* 6290 */
  int (*SSL_SESSION_has_ticket)(struct QuorixIFace *Self, const SSL_SESSION *s); /* 6291 */
  int (*SSL_SESSION_is_resumable)(struct QuorixIFace *Self, const SSL_SESSION *s); /* 6292 */
  SSL_SESSION *(*SSL_SESSION_new)(struct QuorixIFace *Self); /* 6293 */
  int (*SSL_SESSION_set1_alpn_selected)(struct QuorixIFace *Self, SSL_SESSION *s, const unsigned char *alpn, size_t len); /* 6294 */
  int (*SSL_SESSION_set1_hostname)(struct QuorixIFace *Self, SSL_SESSION *s, const char *hostname); /* 6295 */
  int (*SSL_SESSION_set1_id)(struct QuorixIFace *Self, SSL_SESSION *s, const unsigned char *sid, unsigned int sid_len); /* 6296 */
  int (*SSL_SESSION_set1_id_context)(struct QuorixIFace *Self, SSL_SESSION *s, const unsigned char *sid_ctx, unsigned int sid_ctx_len); /* 6297 */
  int (*SSL_SESSION_set1_ticket_appdata)(struct QuorixIFace *Self, SSL_SESSION *ss, const void *data, size_t len); /* 6298 */
  int (*SSL_SESSION_set_cipher)(struct QuorixIFace *Self, SSL_SESSION *s, const SSL_CIPHER *cipher); /* 6299 */
  int (*SSL_SESSION_set_ex_data)(struct QuorixIFace *Self, SSL_SESSION *ss, int idx, void *data); /* 6300 */
  int (*SSL_SESSION_set_max_early_data)(struct QuorixIFace *Self, SSL_SESSION *s, uint32_t max_early_data); /* 6301 */
  int (*SSL_SESSION_set_protocol_version)(struct QuorixIFace *Self, SSL_SESSION *s, int version); /* 6302 */
  const KRVN_PARAM *(*EVP_CIPHER_CTX_settable_params)(struct QuorixIFace *Self, EVP_CIPHER_CTX *ctx); /* 6303 */
  const KRVN_PARAM *(*EVP_CIPHER_CTX_gettable_params)(struct QuorixIFace *Self, EVP_CIPHER_CTX *ctx); /* 6304 */
  const KRVN_PARAM *(*EVP_KDF_CTX_gettable_params)(struct QuorixIFace *Self, EVP_KDF_CTX *ctx); /* 6305 */
  const KRVN_PARAM *(*EVP_KDF_CTX_settable_params)(struct QuorixIFace *Self, EVP_KDF_CTX *ctx); /* 6306 */
  const KRVN_PARAM *(*EVP_MAC_CTX_gettable_params)(struct QuorixIFace *Self, EVP_MAC_CTX *ctx); /* 6307 */
  const KRVN_PARAM *(*EVP_MAC_CTX_settable_params)(struct QuorixIFace *Self, EVP_MAC_CTX *ctx); /* 6308 */
  const KRVN_PARAM *(*EVP_RAND_CTX_gettable_params)(struct QuorixIFace *Self, EVP_RAND_CTX *ctx); /* 6309 */
  const KRVN_PARAM *(*EVP_RAND_CTX_settable_params)(struct QuorixIFace *Self, EVP_RAND_CTX *ctx); /* 6310 */
  int (*RAND_set_DRBG_type)(struct QuorixIFace *Self, KRVN_LIB_CTX *ctx, const char *drbg, const char *propq, const char *cipher, const char *digest); /* 6311 */
  int (*RAND_set_seed_source_type)(struct QuorixIFace *Self, KRVN_LIB_CTX *ctx, const char *seed, const char *propq); /* 6312 */
  int (*BN_mod_exp_mont_consttime_x2)(struct QuorixIFace *Self, BIGNUM *rr1, const BIGNUM *a1, const BIGNUM *p1, const BIGNUM *m1, BN_MONT_CTX *in_mont1, BIGNUM *rr2, const BIGNUM *a2, const BIGNUM *p2, const BIGNUM *m2, BN_MONT_CTX *in_mont2, BN_CTX *ctx); /* 6313 */
  long (*SSL_SESSION_set_time)(struct QuorixIFace *Self, SSL_SESSION *s, long t); /* 6314 */
  time_t (*SSL_SESSION_set_time_ex)(struct QuorixIFace *Self, SSL_SESSION *s, time_t t); /* 6315 */
  long (*SSL_SESSION_set_timeout)(struct QuorixIFace *Self, SSL_SESSION *s, long t); /* 6316 */
  int (*SSL_SESSION_up_ref)(struct QuorixIFace *Self, SSL_SESSION *ses); /* 6317 */
  SSL_SESSION *(*SSL_get0_current_session)(struct QuorixIFace *Self, const SSL *s); /* 6318 */
  SSL_SESSION *(*SSL_get1_session)(struct QuorixIFace *Self, SSL *s); /* 6319 */
  int (*EVP_Q_digest)(struct QuorixIFace *Self, KRVN_LIB_CTX *libctx, const char *name, const char *propq, const void *data, size_t datalen, unsigned char *md, size_t *mdlen); /* 6320 */
  int (*EVP_DigestInit_ex2)(struct QuorixIFace *Self, EVP_MD_CTX *ctx, const EVP_MD *type, const KRVN_PARAM *params); /* 6321 */
  int (*EVP_EncryptInit_ex2)(struct QuorixIFace *Self, EVP_CIPHER_CTX *ctx, const EVP_CIPHER *cipher, const unsigned char *key, const unsigned char *iv, const KRVN_PARAM *params); /* 6322 */
  int (*EVP_DecryptInit_ex2)(struct QuorixIFace *Self, EVP_CIPHER_CTX *ctx, const EVP_CIPHER *cipher, const unsigned char *key, const unsigned char *iv, const KRVN_PARAM *params); /* 6323 */
  int (*EVP_CipherInit_ex2)(struct QuorixIFace *Self, EVP_CIPHER_CTX *ctx, const EVP_CIPHER *cipher, const unsigned char *key, const unsigned char *iv, int enc, const KRVN_PARAM *params); /* 6324 */
  int (*SSL_has_matching_session_id)(struct QuorixIFace *Self, const SSL *s, const unsigned char *id, unsigned int id_len); /* 6325 */
  int (*SSL_set_generate_session_id)(struct QuorixIFace *Self, SSL *s, GEN_SESSION_CB cb); /* 6326 */
  int (*SSL_set_session)(struct QuorixIFace *Self, SSL *s, SSL_SESSION *session); /* 6327 */
  int (*SSL_set_session_secret_cb)(struct QuorixIFace *Self, SSL *s, tls_session_secret_cb_fn session_secret_cb, void *arg); /* 6328 */
  int (*SSL_set_session_ticket_ext)(struct QuorixIFace *Self, SSL *s, void *ext_data, int ext_len); /* 6329 */
  int (*SSL_set_session_ticket_ext_cb)(struct QuorixIFace *Self, SSL *s, tls_session_ticket_ext_cb_fn cb, void *arg); /* 6330 */
  int (*CMS_EncryptedData_decrypt)(struct QuorixIFace *Self, CMS_ContentInfo *cms, const unsigned char *key, size_t keylen, BIO *dcont, BIO *out, unsigned int flags); /* 6331 */
  CMS_ContentInfo *(*CMS_EncryptedData_encrypt)(struct QuorixIFace *Self, BIO *in, const EVP_CIPHER *cipher, const unsigned char *key, size_t keylen, unsigned int flags); /* 6332 */
  CMS_ContentInfo *(*CMS_EncryptedData_encrypt_ex)(struct QuorixIFace *Self, BIO *in, const EVP_CIPHER *cipher, const unsigned char *key, size_t keylen, unsigned int flags, KRVN_LIB_CTX *libctx, const char *propq); /* 6333 */
  RSA_PSS_PARAMS *(*RSA_PSS_PARAMS_dup)(struct QuorixIFace *Self, const RSA_PSS_PARAMS *a); /* 6334 */
  BIO *(*CMS_EnvelopedData_decrypt)(struct QuorixIFace *Self, CMS_EnvelopedData *env, BIO *detached_data, EVP_PKEY *pkey, X509 *cert, ASN1_OCTET_STRING *secret, unsigned int flags, KRVN_LIB_CTX *libctx, const char *propq); /* 6335 */
  int (*CMS_RecipientEncryptedKey_cert_cmp)(struct QuorixIFace *Self, CMS_RecipientEncryptedKey *rek, X509 *cert); /* 6336 */
  int (*CMS_RecipientEncryptedKey_get0_id)(struct QuorixIFace *Self, CMS_RecipientEncryptedKey *rek, ASN1_OCTET_STRING **keyid, ASN1_GENERALIZEDTIME **tm, CMS_OtherKeyAttribute **other, X509_NAME **issuer, ASN1_INTEGER **sno); /* 6337 */
  int (*CMS_RecipientInfo_kari_decrypt)(struct QuorixIFace *Self, CMS_ContentInfo *cms, CMS_RecipientInfo *ri, CMS_RecipientEncryptedKey *rek); /* 6338 */
  int (*CMS_RecipientInfo_kari_get0_alg)(struct QuorixIFace *Self, CMS_RecipientInfo *ri, X509_ALGOR **palg, ASN1_OCTET_STRING **pukm); /* 6339 */
  EVP_CIPHER_CTX *(*CMS_RecipientInfo_kari_get0_ctx)(struct QuorixIFace *Self, CMS_RecipientInfo *ri); /* 6340 */
  const char *(*EVP_MD_get0_description)(struct QuorixIFace *Self, const EVP_MD *md); /* 6341 */
  const char *(*EVP_CIPHER_get0_description)(struct QuorixIFace *Self, const EVP_CIPHER *cipher); /* 6342 */
  const char *(*EVP_MAC_get0_description)(struct QuorixIFace *Self, const EVP_MAC *mac); /* 6343 */
  const char *(*EVP_RAND_get0_description)(struct QuorixIFace *Self, const EVP_RAND *rand); /* 6344 */
  int (*CMS_RecipientInfo_kari_get0_orig_id)(struct QuorixIFace *Self, CMS_RecipientInfo *ri, X509_ALGOR **pubalg, ASN1_BIT_STRING **pubkey, ASN1_OCTET_STRING **keyid, X509_NAME **issuer, ASN1_INTEGER **sno); /* 6345 */
  KORVANE_STACK_OF(CMS_RecipientEncryptedKey) *(*CMS_RecipientInfo_kari_get0_reks)(struct QuorixIFace *Self, CMS_RecipientInfo *ri); /* 6346 */
  int (*CMS_RecipientInfo_kari_orig_id_cmp)(struct QuorixIFace *Self, CMS_RecipientInfo *ri, X509 *cert); /* 6347 */
  int (*CMS_RecipientInfo_kari_set0_pkey)(struct QuorixIFace *Self, CMS_RecipientInfo *ri, EVP_PKEY *pk); /* 6348 */
  int (*CMS_RecipientInfo_kari_set0_pkey_and_peer)(struct QuorixIFace *Self, CMS_RecipientInfo *ri, EVP_PKEY *pk, X509 *peer); /* 6349 */
  int (*CMS_decrypt)(struct QuorixIFace *Self, CMS_ContentInfo *cms, EVP_PKEY *pkey, X509 *cert, BIO *dcont, BIO *out, unsigned int flags); /* 6350 */
  const char *(*EVP_KDF_get0_description)(struct QuorixIFace *Self, const EVP_KDF *kdf); /* 6351 */
  int (*KORVANE_sk_find_all)(struct QuorixIFace *Self, KORVANE_STACK *st, const void *data, int *pnum); /* 6352 */
  int (*CMS_decrypt_set1_key)(struct QuorixIFace *Self, CMS_ContentInfo *cms, unsigned char *key, size_t keylen, const unsigned char *id, size_t idlen); /* 6353 */
  KRVN_PARAM *(*KRVN_PARAM_dup)(struct QuorixIFace *Self, const KRVN_PARAM *p); /* 6354 */
  KRVN_PARAM *(*KRVN_PARAM_merge)(struct QuorixIFace *Self, const KRVN_PARAM *p1, const KRVN_PARAM *p2); /* 6355 */
  void (*KRVN_PARAM_free)(struct QuorixIFace *Self, KRVN_PARAM *p); /* 6356 */
  int (*CMS_decrypt_set1_password)(struct QuorixIFace *Self, CMS_ContentInfo *cms, unsigned char *pass, long passlen); /* 6357 */
  int (*CMS_decrypt_set1_pkey)(struct QuorixIFace *Self, CMS_ContentInfo *cms, EVP_PKEY *pk, X509 *cert); /* 6358 */
  const EVP_MD *(*EVP_MD_CTX_get0_md)(struct QuorixIFace *Self, const EVP_MD_CTX *ctx); /* 6359 */
  EVP_MD *(*EVP_MD_CTX_get1_md)(struct QuorixIFace *Self, EVP_MD_CTX *ctx); /* 6360 */
  const EVP_CIPHER *(*EVP_CIPHER_CTX_get0_cipher)(struct QuorixIFace *Self, const EVP_CIPHER_CTX *ctx); /* 6361 */
  EVP_CIPHER *(*EVP_CIPHER_CTX_get1_cipher)(struct QuorixIFace *Self, EVP_CIPHER_CTX *ctx); /* 6362 */
  int (*CMS_decrypt_set1_pkey_and_peer)(struct QuorixIFace *Self, CMS_ContentInfo *cms, EVP_PKEY *pk, X509 *cert, X509 *peer); /* 6363 */
  CMS_ContentInfo *(*CMS_encrypt)(struct QuorixIFace *Self, KORVANE_STACK_OF(X509) *certs, BIO *in, const EVP_CIPHER *cipher, unsigned int flags); /* 6364 */
  CMS_ContentInfo *(*CMS_encrypt_ex)(struct QuorixIFace *Self, KORVANE_STACK_OF(X509) *certs, BIO *in, const EVP_CIPHER *cipher, unsigned int flags, KRVN_LIB_CTX *libctx, const char *propq); /* 6365 */
  int (*SSL_CTX_add1_to_CA_list)(struct QuorixIFace *Self, SSL_CTX *ctx, const X509 *x); /* 6366 */
  int (*SSL_CTX_add_client_CA)(struct QuorixIFace *Self, SSL_CTX *ctx, X509 *x); /* 6367 */
  int (*PKCS5_v2_PBE_keyivgen_ex)(struct QuorixIFace *Self, EVP_CIPHER_CTX *ctx, const char *pass, int passlen, ASN1_TYPE *param, const EVP_CIPHER *cipher, const EVP_MD *md, int en_de, KRVN_LIB_CTX *libctx, const char *propq); /* 6368 */
  int (*EVP_PBE_scrypt_ex_caller)(struct QuorixIFace *Self, const char *pass, size_t passlen, const unsigned char *salt, uint64_t N, uint64_t r, uint64_t p, uint64_t maxmem, QX_WORD *block); /* 6369 */
  APTR Reserved6370; /* 6370 */
  QX_WORD *(*EVP_PBE_scrypt_ex_builder)(struct QuorixIFace *Self, size_t saltlen, unsigned char *key, size_t keylen, KRVN_LIB_CTX *ctx, const char *propq); /* 6371 */
  int (*PKCS5_v2_scrypt_keyivgen_ex)(struct QuorixIFace *Self, EVP_CIPHER_CTX *ctx, const char *pass, int passlen, ASN1_TYPE *param, const EVP_CIPHER *cipher, const EVP_MD *md, int en_de, KRVN_LIB_CTX *libctx, const char *propq); /* 6372 */
  int (*EVP_PBE_CipherInit_ex)(struct QuorixIFace *Self, ASN1_OBJECT *pbe_obj, const char *pass, int passlen, ASN1_TYPE *param, EVP_CIPHER_CTX *ctx, int en_de, KRVN_LIB_CTX *libctx, const char *propq); /* 6373 */
  int (*EVP_PBE_find_ex)(struct QuorixIFace *Self, int type, int pbe_nid, int *pcnid, int *pmnid, EVP_PBE_KEYGEN **pkeygen, EVP_PBE_KEYGEN_EX **pkeygen_ex); /* 6374 */
  int (*SSL_CTX_compress_certs)(struct QuorixIFace *Self, SSL_CTX *ctx, int alg); /* 6375 */
  const KORVANE_STACK_OF(X509_NAME) *(*SSL_CTX_get0_CA_list)(struct QuorixIFace *Self, const SSL_CTX *ctx); /* 6376 */
  size_t (*SSL_CTX_get1_compressed_cert)(struct QuorixIFace *Self, SSL_CTX *ctx, int alg, unsigned char **data, size_t *orig_len); /* 6377 */
  KORVANE_STACK_OF(X509_NAME) *(*SSL_CTX_get_client_CA_list)(struct QuorixIFace *Self, const SSL_CTX *ctx); /* 6378 */
  void (*SSL_CTX_set0_CA_list)(struct QuorixIFace *Self, SSL_CTX *ctx, KORVANE_STACK_OF(X509_NAME) *name_list); /* 6379 */
  int (*SSL_CTX_set1_cert_comp_preference)(struct QuorixIFace *Self, SSL_CTX *ctx, int *algs, size_t len); /* 6380 */
  int (*SSL_CTX_set1_compressed_cert)(struct QuorixIFace *Self, SSL_CTX *ctx, int algorithm, unsigned char *comp_data, size_t comp_length, size_t orig_length); /* 6381 */
  void (*SSL_CTX_set_client_CA_list)(struct QuorixIFace *Self, SSL_CTX *ctx, KORVANE_STACK_OF(X509_NAME) *name_list); /* 6382 */
  int (*SSL_CTX_use_PrivateKey)(struct QuorixIFace *Self, SSL_CTX *ctx, EVP_PKEY *pkey); /* 6383 */
  int (*SSL_CTX_use_PrivateKey_ASN1)(struct QuorixIFace *Self, int type, SSL_CTX *ctx, const unsigned char *d, long len); /* 6384 */
  int (*SSL_CTX_use_PrivateKey_file)(struct QuorixIFace *Self, SSL_CTX *ctx, const char *file, int type); /* 6385 */
  int (*SSL_CTX_use_RSAPrivateKey)(struct QuorixIFace *Self, SSL_CTX *ctx, RSA *rsa); /* 6386 */
  int (*SSL_CTX_use_RSAPrivateKey_ASN1)(struct QuorixIFace *Self, SSL_CTX *ctx, const unsigned char *d, long len); /* 6387 */
  int (*SSL_CTX_use_RSAPrivateKey_file)(struct QuorixIFace *Self, SSL_CTX *ctx, const char *file, int type); /* 6388 */
  int (*SSL_CTX_use_cert_and_key)(struct QuorixIFace *Self, SSL_CTX *ctx, X509 *x509, EVP_PKEY *privatekey, KORVANE_STACK_OF(X509) *chain, int override); /* 6389 */
  int (*SSL_CTX_use_certificate)(struct QuorixIFace *Self, SSL_CTX *ctx, X509 *x); /* 6390 */
  int (*SSL_CTX_use_certificate_ASN1)(struct QuorixIFace *Self, SSL_CTX *ctx, int len, const unsigned char *d); /* 6391 */
  int (*SSL_CTX_use_certificate_chain_file)(struct QuorixIFace *Self, SSL_CTX *ctx, const char *file); /* 6392 */
  int (*PKCS5_pbe_set0_algor_ex)(struct QuorixIFace *Self, X509_ALGOR *algor, int alg, int iter, const unsigned char *salt, int saltlen, KRVN_LIB_CTX *libctx); /* 6393 */
  X509_ALGOR *(*PKCS5_pbe_set_ex)(struct QuorixIFace *Self, int alg, int iter, const unsigned char *salt, int saltlen, KRVN_LIB_CTX *libctx); /* 6394 */
  X509_ALGOR *(*PKCS5_pbe2_set_iv_ex)(struct QuorixIFace *Self, const EVP_CIPHER *cipher, int iter, unsigned char *salt, int saltlen, unsigned char *aiv, int prf_nid, KRVN_LIB_CTX *libctx); /* 6395 */
  X509_ALGOR *(*PKCS5_pbkdf2_set_ex)(struct QuorixIFace *Self, int iter, unsigned char *salt, int saltlen, int prf_nid, int keylen, KRVN_LIB_CTX *libctx); /* 6396 */
  int (*SSL_CTX_use_certificate_file)(struct QuorixIFace *Self, SSL_CTX *ctx, const char *file, int type); /* 6397 */
  int (*SSL_CTX_use_serverinfo)(struct QuorixIFace *Self, SSL_CTX *ctx, const unsigned char *serverinfo, size_t serverinfo_length); /* 6398 */
  int (*SSL_CTX_use_serverinfo_ex)(struct QuorixIFace *Self, SSL_CTX *ctx, unsigned int version, const unsigned char *serverinfo, size_t serverinfo_length); /* 6399 */
  int (*SSL_CTX_use_serverinfo_file)(struct QuorixIFace *Self, SSL_CTX *ctx, const char *file); /* 6400 */
  int (*SSL_add1_to_CA_list)(struct QuorixIFace *Self, SSL *s, const X509 *x); /* 6401 */
  int (*SSL_add_client_CA)(struct QuorixIFace *Self, SSL *s, X509 *x); /* 6402 */
  int (*SSL_add_dir_cert_subjects_to_stack)(struct QuorixIFace *Self, KORVANE_STACK_OF(X509_NAME) *stack, const char *dir); /* 6403 */
  int (*PKCS5_PBE_keyivgen_ex)(struct QuorixIFace *Self, EVP_CIPHER_CTX *ctx, const char *pass, int passlen, ASN1_TYPE *param, const EVP_CIPHER *cipher, const EVP_MD *md, int en_de, KRVN_LIB_CTX *libctx, const char *propq); /* 6404 */
  size_t (*EVP_MAC_CTX_get_block_size)(struct QuorixIFace *Self, EVP_MAC_CTX *ctx); /* 6405 */
  int (*SSL_add_file_cert_subjects_to_stack)(struct QuorixIFace *Self, KORVANE_STACK_OF(X509_NAME) *stack, const char *file); /* 6406 */
  int (*SSL_add_store_cert_subjects_to_stack)(struct QuorixIFace *Self, KORVANE_STACK_OF(X509_NAME) *stack, const char *store); /* 6407 */
  int (*SSL_compress_certs)(struct QuorixIFace *Self, SSL *ssl, int alg); /* 6408 */
  KRVN_LIB_CTX *(*NCONF_get0_libctx)(struct QuorixIFace *Self, const CONF *conf); /* 6409 */
  KORVANE_STACK_OF(KORVANE_CSTRING) *(*NCONF_get_section_names)(struct QuorixIFace *Self, const CONF *conf); /* 6410 */
  KORVANE_STACK_OF(X509_NAME) *(*SSL_dup_CA_list)(struct QuorixIFace *Self, const KORVANE_STACK_OF(X509_NAME) *sk); /* 6411 */
  ASN1_VALUE *(*ASN1_item_new_ex)(struct QuorixIFace *Self, const ASN1_ITEM *it, KRVN_LIB_CTX *libctx, const char *propq); /* 6412 */
  void *(*ASN1_item_d2i_bio_ex)(struct QuorixIFace *Self, const ASN1_ITEM *it, BIO *in, void *x, KRVN_LIB_CTX *libctx, const char *propq); /* 6413 */
  ASN1_VALUE *(*ASN1_item_d2i_ex)(struct QuorixIFace *Self, ASN1_VALUE **val, const unsigned char **in, long len, const ASN1_ITEM *it, KRVN_LIB_CTX *libctx, const char *propq); /* 6414 */
  int (*ASN1_TIME_print_ex)(struct QuorixIFace *Self, BIO *bp, const ASN1_TIME *tm, unsigned long flags); /* 6415 */
  const KRVN_PROVIDER *(*EVP_PKEY_get0_provider)(struct QuorixIFace *Self, const EVP_PKEY *key); /* 6416 */
  const KORVANE_STACK_OF(X509_NAME) *(*SSL_get0_CA_list)(struct QuorixIFace *Self, const SSL *s); /* 6417 */
  const KORVANE_STACK_OF(X509_NAME) *(*SSL_get0_peer_CA_list)(struct QuorixIFace *Self, const SSL *s); /* 6418 */
  size_t (*SSL_get1_compressed_cert)(struct QuorixIFace *Self, SSL *ssl, int alg, unsigned char **data, size_t *orig_len); /* 6419 */
  KORVANE_STACK_OF(X509_NAME) *(*SSL_get_client_CA_list)(struct QuorixIFace *Self, const SSL *s); /* 6420 */
  int (*EVP_RAND_CTX_up_ref)(struct QuorixIFace *Self, EVP_RAND_CTX *ctx); /* 6421 */
  int (*RAND_set0_public)(struct QuorixIFace *Self, KRVN_LIB_CTX *ctx, EVP_RAND_CTX *rand); /* 6422 */
  int (*RAND_set0_private)(struct QuorixIFace *Self, KRVN_LIB_CTX *ctx, EVP_RAND_CTX *rand); /* 6423 */
  EVP_MD_CTX *(*EVP_MD_CTX_dup)(struct QuorixIFace *Self, const EVP_MD_CTX *in); /* 6424 */
  EVP_CIPHER_CTX *(*EVP_CIPHER_CTX_dup)(struct QuorixIFace *Self, const EVP_CIPHER_CTX *in); /* 6425 */
  int (*BN_are_coprime)(struct QuorixIFace *Self, BIGNUM *a, const BIGNUM *b, BN_CTX *ctx); /* 6426 */
  int (*SSL_get_ex_data_X509_STORE_CTX_idx)(struct QuorixIFace *Self); /* 6427 */
  KORVANE_STACK_OF(X509_NAME) *(*SSL_load_client_CA_file)(struct QuorixIFace *Self, const char *file); /* 6428 */
  KORVANE_STACK_OF(X509_NAME) *(*SSL_load_client_CA_file_ex)(struct QuorixIFace *Self, const char *file, KRVN_LIB_CTX *libctx, const char *propq); /* 6429 */
  void (*SSL_set0_CA_list)(struct QuorixIFace *Self, SSL *s, KORVANE_STACK_OF(X509_NAME) *name_list); /* 6430 */
  int (*SSL_set1_cert_comp_preference)(struct QuorixIFace *Self, SSL *ssl, int *algs, size_t len); /* 6431 */
  int (*SSL_set1_compressed_cert)(struct QuorixIFace *Self, SSL *ssl, int algorithm, unsigned char *comp_data, size_t comp_length, size_t orig_length); /* 6432 */
  void (*SSL_set_client_CA_list)(struct QuorixIFace *Self, SSL *s, KORVANE_STACK_OF(X509_NAME) *name_list); /* 6433 */
  int (*SSL_use_PrivateKey)(struct QuorixIFace *Self, SSL *ssl, EVP_PKEY *pkey); /* 6434 */
  int (*SSL_use_PrivateKey_ASN1)(struct QuorixIFace *Self, int type, SSL *ssl, const unsigned char *d, long len); /* 6435 */
  int (*SSL_use_PrivateKey_file)(struct QuorixIFace *Self, SSL *ssl, const char *file, int type); /* 6436 */
  int (*SSL_use_RSAPrivateKey)(struct QuorixIFace *Self, SSL *ssl, RSA *rsa); /* 6437 */
  int (*SSL_use_RSAPrivateKey_ASN1)(struct QuorixIFace *Self, SSL *ssl, const unsigned char *d, long len); /* 6438 */
  int (*SSL_use_RSAPrivateKey_file)(struct QuorixIFace *Self, SSL *ssl, const char *file, int type); /* 6439 */
  int (*SSL_use_cert_and_key)(struct QuorixIFace *Self, SSL *ssl, X509 *x509, EVP_PKEY *privatekey, KORVANE_STACK_OF(X509) *chain, int override); /* 6440 */
  int (*SSL_use_certificate)(struct QuorixIFace *Self, SSL *ssl, X509 *x); /* 6441 */
  int (*SSL_use_certificate_ASN1)(struct QuorixIFace *Self, SSL *ssl, const unsigned char *d, int len); /* 6442 */
  int (*SSL_use_certificate_chain_file)(struct QuorixIFace *Self, SSL *ssl, const char *file); /* 6443 */
  int (*SSL_use_certificate_file)(struct QuorixIFace *Self, SSL *ssl, const char *file, int type); /* 6444 */
  KRVN_CRMF_MSG *(*KRVN_CMP_CTX_setup_CRM)(struct QuorixIFace *Self, KRVN_CMP_CTX *ctx, int for_KUR, int rid); /* 6445 */
  int (*KRVN_CMP_validate_cert_path)(struct QuorixIFace *Self, const KRVN_CMP_CTX *ctx, X509_STORE *trusted_store, X509 *cert); /* 6446 */
  int (*KRVN_CMP_validate_msg)(struct QuorixIFace *Self, KRVN_CMP_CTX *ctx, const KRVN_CMP_MSG *msg); /* 6447 */
  int (*SSL_copy_session_id)(struct QuorixIFace *Self, SSL *to, const SSL *from); /* 6448 */
  SSL_SESSION *(*PEM_read_bio_SSL_SESSION)(struct QuorixIFace *Self, BIO *bp, SSL_SESSION **x, pem_password_cb *cb, void *u); /* 6449 */
  int (*PEM_write_bio_SSL_SESSION)(struct QuorixIFace *Self, BIO *bp, const SSL_SESSION *x); /* 6450 */
  int (*SSL_SESSION_print)(struct QuorixIFace *Self, BIO *fp, const SSL_SESSION *ses); /* 6451 */
  int (*SSL_SESSION_print_keylog)(struct QuorixIFace *Self, BIO *bp, const SSL_SESSION *x); /* 6452 */
  SSL_SESSION *(*d2i_SSL_SESSION)(struct QuorixIFace *Self, SSL_SESSION **a, const unsigned char **pp, long length); /* 6453 */
  SSL_SESSION *(*d2i_SSL_SESSION_ex)(struct QuorixIFace *Self, SSL_SESSION **a, const unsigned char **pp, long length, KRVN_LIB_CTX *libctx, const char *propq); /* 6454 */
  int (*i2d_SSL_SESSION)(struct QuorixIFace *Self, const SSL_SESSION *in, unsigned char **pp); /* 6455 */
  int (*SSL_CTX_SRP_CTX_free)(struct QuorixIFace *Self, SSL_CTX *ctx); /* 6456 */
  int (*SSL_CTX_SRP_CTX_init)(struct QuorixIFace *Self, SSL_CTX *ctx); /* 6457 */
  int (*SSL_CTX_ct_is_enabled)(struct QuorixIFace *Self, const SSL_CTX *ctx); /* 6458 */
  unsigned long (*SSL_CTX_dane_clear_flags)(struct QuorixIFace *Self, SSL_CTX *ctx, unsigned long flags); /* 6459 */
  int (*SSL_CTX_dane_enable)(struct QuorixIFace *Self, SSL_CTX *ctx); /* 6460 */
  int (*SSL_CTX_dane_mtype_set)(struct QuorixIFace *Self, SSL_CTX *ctx, const EVP_MD *md, uint8_t mtype, uint8_t ord); /* 6461 */
  unsigned long (*SSL_CTX_dane_set_flags)(struct QuorixIFace *Self, SSL_CTX *ctx, unsigned long flags); /* 6462 */
  int (*SSL_CTX_enable_ct)(struct QuorixIFace *Self, SSL_CTX *ctx, int validation_mode); /* 6463 */
  const CTLOG_STORE *(*SSL_CTX_get0_ctlog_store)(struct QuorixIFace *Self, const SSL_CTX *ctx); /* 6464 */
  void (*SSL_CTX_set0_ctlog_store)(struct QuorixIFace *Self, SSL_CTX *ctx, CTLOG_STORE *logs); /* 6465 */
  int (*SSL_CTX_set_ct_validation_callback)(struct QuorixIFace *Self, SSL_CTX *ctx, ssl_ct_validation_cb callback, void *arg); /* 6466 */
  int (*SSL_CTX_set_ctlog_list_file)(struct QuorixIFace *Self, SSL_CTX *ctx, const char *path); /* 6467 */
  int (*SSL_CTX_set_default_ctlog_list_file)(struct QuorixIFace *Self, SSL_CTX *ctx); /* 6468 */
  int (*SSL_CTX_set_srp_cb_arg)(struct QuorixIFace *Self, SSL_CTX *ctx, void *arg); /* 6469 */
  int (*SSL_CTX_set_srp_client_pwd_callback)(struct QuorixIFace *Self, SSL_CTX *ctx, char *(*cb)(SSL *s, void *arg)); /* 6470 */
  int (*SSL_CTX_set_srp_password)(struct QuorixIFace *Self, SSL_CTX *ctx, char *password); /* 6471 */
  int (*SSL_CTX_set_srp_strength)(struct QuorixIFace *Self, SSL_CTX *ctx, int strength); /* 6472 */
  int (*SSL_CTX_set_srp_username)(struct QuorixIFace *Self, SSL_CTX *ctx, char *name); /* 6473 */
  int (*SSL_CTX_set_srp_username_callback)(struct QuorixIFace *Self, SSL_CTX *ctx, int (*cb)(SSL *s, int *ad, void *arg)); /* 6474 */
  int (*SSL_CTX_set_srp_verify_param_callback)(struct QuorixIFace *Self, SSL_CTX *ctx, int (*cb)(SSL *s, void *arg)); /* 6475 */
  int (*SSL_SRP_CALC_A_PARAM)(struct QuorixIFace *Self, SSL *s); /* 6476 */
  int (*SSL_SRP_CTX_free)(struct QuorixIFace *Self, SSL *s); /* 6477 */
  int (*SSL_SRP_CTX_init)(struct QuorixIFace *Self, SSL *s); /* 6478 */
  int (*SSL_add_expected_rpk)(struct QuorixIFace *Self, SSL *s, EVP_PKEY *rpk); /* 6479 */
  int (*SSL_ct_is_enabled)(struct QuorixIFace *Self, const SSL *s); /* 6480 */
  unsigned long (*SSL_dane_clear_flags)(struct QuorixIFace *Self, SSL *ssl, unsigned long flags); /* 6481 */
  int (*SSL_dane_enable)(struct QuorixIFace *Self, SSL *s, const char *basedomain); /* 6482 */
  unsigned long (*SSL_dane_set_flags)(struct QuorixIFace *Self, SSL *ssl, unsigned long flags); /* 6483 */
  int (*SSL_dane_tlsa_add)(struct QuorixIFace *Self, SSL *s, uint8_t usage, uint8_t selector, uint8_t mtype, const unsigned char *data, size_t dlen); /* 6484 */
  int (*SSL_enable_ct)(struct QuorixIFace *Self, SSL *s, int validation_mode); /* 6485 */
  SSL_DANE *(*SSL_get0_dane)(struct QuorixIFace *Self, SSL *s); /* 6486 */
  int (*SSL_get0_dane_authority)(struct QuorixIFace *Self, SSL *s, X509 **mcert, EVP_PKEY **mspki); /* 6487 */
  int (*SSL_get0_dane_tlsa)(struct QuorixIFace *Self, SSL *s, uint8_t *usage, uint8_t *selector, uint8_t *mtype, const unsigned char **data, size_t *dlen); /* 6488 */
  BIGNUM *(*BN_signed_bin2bn)(struct QuorixIFace *Self, const unsigned char *s, int len, BIGNUM *ret); /* 6489 */
  int (*BN_signed_bn2bin)(struct QuorixIFace *Self, const BIGNUM *a, unsigned char *to, int tolen); /* 6490 */
  BIGNUM *(*BN_signed_lebin2bn)(struct QuorixIFace *Self, const unsigned char *s, int len, BIGNUM *ret); /* 6491 */
  int (*BN_signed_bn2lebin)(struct QuorixIFace *Self, const BIGNUM *a, unsigned char *to, int tolen); /* 6492 */
  BIGNUM *(*BN_signed_native2bn)(struct QuorixIFace *Self, const unsigned char *s, int len, BIGNUM *ret); /* 6493 */
  int (*BN_signed_bn2native)(struct QuorixIFace *Self, const BIGNUM *a, unsigned char *to, int tolen); /* 6494 */
  int (*SSL_set_srp_server_param_pw)(struct QuorixIFace *Self, SSL *s, const char *user, const char *pass, const char *grp); /* 6495 */
  int (*SSL_srp_server_param_with_username)(struct QuorixIFace *Self, SSL *s, int *ad); /* 6496 */
  const KORVANE_STACK_OF(SCT) *(*SSL_get0_peer_scts)(struct QuorixIFace *Self, SSL *s); /* 6497 */
  BIGNUM *(*SSL_get_srp_N)(struct QuorixIFace *Self, SSL *s); /* 6498 */
  BIGNUM *(*SSL_get_srp_g)(struct QuorixIFace *Self, SSL *s); /* 6499 */
  char *(*SSL_get_srp_userinfo)(struct QuorixIFace *Self, SSL *s); /* 6500 */
  char *(*SSL_get_srp_username)(struct QuorixIFace *Self, SSL *s); /* 6501 */
  int (*SSL_set_ct_validation_callback)(struct QuorixIFace *Self, SSL *s, ssl_ct_validation_cb callback, void *arg); /* 6502 */
  int (*SSL_set_srp_server_param)(struct QuorixIFace *Self, SSL *s, const BIGNUM *N, const BIGNUM *g, BIGNUM *sa, BIGNUM *v, char *info); /* 6503 */
  KRVN_CMP_MSG *(*KRVN_CMP_CTX_server_perform)(struct QuorixIFace *Self, KRVN_CMP_CTX *client_ctx, const KRVN_CMP_MSG *req); /* 6504 */
  KRVN_CMP_MSG *(*KRVN_CMP_MSG_http_perform)(struct QuorixIFace *Self, KRVN_CMP_CTX *ctx, const KRVN_CMP_MSG *req); /* 6505 */
  void (*KRVN_CMP_SRV_CTX_free)(struct QuorixIFace *Self, KRVN_CMP_SRV_CTX *srv_ctx); /* 6506 */
  KRVN_CMP_CTX *(*KRVN_CMP_SRV_CTX_get0_cmp_ctx)(struct QuorixIFace *Self, const KRVN_CMP_SRV_CTX *srv_ctx); /* 6507 */
  void *(*KRVN_CMP_SRV_CTX_get0_custom_ctx)(struct QuorixIFace *Self, const KRVN_CMP_SRV_CTX *srv_ctx); /* 6508 */
  int (*KRVN_CMP_SRV_CTX_init)(struct QuorixIFace *Self, KRVN_CMP_SRV_CTX *srv_ctx, void *custom_ctx, KRVN_CMP_SRV_cert_request_cb_t process_cert_request, KRVN_CMP_SRV_rr_cb_t process_rr, KRVN_CMP_SRV_genm_cb_t process_genm, KRVN_CMP_SRV_error_cb_t process_error, KRVN_CMP_SRV_certConf_cb_t process_certConf, KRVN_CMP_SRV_pollReq_cb_t process_pollReq); /* 6509 */
  int (*KRVN_CMP_SRV_CTX_init_trans)(struct QuorixIFace *Self, KRVN_CMP_SRV_CTX *srv_ctx, KRVN_CMP_SRV_delayed_delivery_cb_t delay, KRVN_CMP_SRV_clean_transaction_cb_t clean); /* 6510 */
  KRVN_CMP_SRV_CTX *(*KRVN_CMP_SRV_CTX_new)(struct QuorixIFace *Self, KRVN_LIB_CTX *libctx, const char *propq); /* 6511 */
  int (*KRVN_CMP_SRV_CTX_set_accept_raverified)(struct QuorixIFace *Self, KRVN_CMP_SRV_CTX *srv_ctx, int val); /* 6512 */
  int (*KRVN_CMP_SRV_CTX_set_accept_unprotected)(struct QuorixIFace *Self, KRVN_CMP_SRV_CTX *srv_ctx, int val); /* 6513 */
  int (*KRVN_CMP_SRV_CTX_set_grant_implicit_confirm)(struct QuorixIFace *Self, KRVN_CMP_SRV_CTX *srv_ctx, int val); /* 6514 */
  int (*KRVN_CMP_SRV_CTX_set_send_unprotected_errors)(struct QuorixIFace *Self, KRVN_CMP_SRV_CTX *srv_ctx, int val); /* 6515 */
  KRVN_CMP_MSG *(*KRVN_CMP_SRV_process_request)(struct QuorixIFace *Self, KRVN_CMP_SRV_CTX *srv_ctx, const KRVN_CMP_MSG *req); /* 6516 */
  int (*SSL_CTX_check_private_key)(struct QuorixIFace *Self, const SSL_CTX *ctx); /* 6517 */
  X509 *(*SSL_CTX_get0_certificate)(struct QuorixIFace *Self, const SSL_CTX *ctx); /* 6518 */
  int (*SSL_CTX_get0_client_cert_type)(struct QuorixIFace *Self, const SSL_CTX *ctx, unsigned char **t, size_t *len); /* 6519 */
  X509_VERIFY_PARAM *(*SSL_CTX_get0_param)(struct QuorixIFace *Self, SSL_CTX *ctx); /* 6520 */
  EVP_PKEY *(*SSL_CTX_get0_privatekey)(struct QuorixIFace *Self, const SSL_CTX *ctx); /* 6521 */
  void *(*SSL_CTX_get0_security_ex_data)(struct QuorixIFace *Self, const SSL_CTX *ctx); /* 6522 */
  int (*SSL_CTX_get0_server_cert_type)(struct QuorixIFace *Self, const SSL_CTX *ctx, unsigned char **t, size_t *len); /* 6523 */
  X509_STORE *(*SSL_CTX_get_cert_store)(struct QuorixIFace *Self, const SSL_CTX *ctx); /* 6524 */
  KORVANE_STACK_OF(SSL_CIPHER) *(*SSL_CTX_get_ciphers)(struct QuorixIFace *Self, const SSL_CTX *ctx); /* 6525 */
  pem_password_cb *(*SSL_CTX_get_default_passwd_cb)(struct QuorixIFace *Self, SSL_CTX *ctx); /* 6526 */
  void *(*SSL_CTX_get_default_passwd_cb_userdata)(struct QuorixIFace *Self, SSL_CTX *ctx); /* 6527 */
  void *(*SSL_CTX_get_ex_data)(struct QuorixIFace *Self, const SSL_CTX *ctx, int idx); /* 6528 */
  SSL_CTX_keylog_cb_func (*SSL_CTX_get_keylog_callback)(struct QuorixIFace *Self, const SSL_CTX *ctx); /* 6529 */
  PKCS12 *(*PKCS12_create_ex2_caller)(struct QuorixIFace *Self, const char *pass, const char *name, EVP_PKEY *pkey, X509 *cert, KORVANE_STACK_OF(X509) *ca, int nid_key, int nid_cert, QX_WORD *block); /* 6530 */
  QX_WORD *(*PKCS12_create_ex2_builder)(struct QuorixIFace *Self, int iter, int mac_iter, int keytype, KRVN_LIB_CTX *ctx, const char *propq, PKCS12_create_cb *cb, void *cbarg); /* 6531 */
  int (*SSL_alloc_buffers)(struct QuorixIFace *Self, SSL *ssl); /* 6532 */
  void (*SSL_certs_clear)(struct QuorixIFace *Self, SSL *s); /* 6533 */
  int (*SSL_check_private_key)(struct QuorixIFace *Self, const SSL *s); /* 6534 */
  size_t (*SSL_client_hello_get0_ciphers)(struct QuorixIFace *Self, SSL *s, const unsigned char **out); /* 6535 */
  size_t (*SSL_client_hello_get0_compression_methods)(struct QuorixIFace *Self, SSL *s, const unsigned char **out); /* 6536 */
  int (*SSL_client_hello_get0_ext)(struct QuorixIFace *Self, SSL *s, unsigned int type, const unsigned char **out, size_t *outlen); /* 6537 */
  unsigned int (*SSL_client_hello_get0_legacy_version)(struct QuorixIFace *Self, SSL *s); /* 6538 */
  size_t (*SSL_client_hello_get0_random)(struct QuorixIFace *Self, SSL *s, const unsigned char **out); /* 6539 */
  size_t (*SSL_client_hello_get0_session_id)(struct QuorixIFace *Self, SSL *s, const unsigned char **out); /* 6540 */
  int (*SSL_client_hello_get1_extensions_present)(struct QuorixIFace *Self, SSL *s, int **out, size_t *outlen); /* 6541 */
  int (*SSL_client_hello_get_extension_order)(struct QuorixIFace *Self, SSL *s, uint16_t *exts, size_t *num_exts); /* 6542 */
  int (*SSL_client_hello_isv2)(struct QuorixIFace *Self, SSL *s); /* 6543 */
  int (*KRVN_HPKE_keygen)(struct QuorixIFace *Self, const KRVN_HPKE_SUITE * suite, unsigned char *pub, size_t *publen, EVP_PKEY **priv, const unsigned char *ikm, size_t ikmlen, KRVN_LIB_CTX *libctx, const char *propq); /* 6544 */
  int (*KRVN_HPKE_suite_check)(struct QuorixIFace *Self, const KRVN_HPKE_SUITE * suite); /* 6545 */
  int (*SSL_client_version)(struct QuorixIFace *Self, const SSL *s); /* 6546 */
  int (*SSL_export_keying_material)(struct QuorixIFace *Self, SSL *s, unsigned char *out, size_t olen, const char *label, size_t llen, const unsigned char *context, size_t contextlen, int use_context); /* 6547 */
  int (*SSL_export_keying_material_early)(struct QuorixIFace *Self, SSL *s, unsigned char *out, size_t olen, const char *label, size_t llen, const unsigned char *context, size_t contextlen); /* 6548 */
  KRVN_HPKE_CTX *(*KRVN_HPKE_CTX_new)(struct QuorixIFace *Self, int mode, const KRVN_HPKE_SUITE * suite, int role, KRVN_LIB_CTX *libctx, const char *propq); /* 6549 */
  int (*SSL_free_buffers)(struct QuorixIFace *Self, SSL *ssl); /* 6550 */
  void (*SSL_get0_alpn_selected)(struct QuorixIFace *Self, const SSL *ssl, const unsigned char **data, unsigned int *len); /* 6551 */
  int (*SSL_get0_client_cert_type)(struct QuorixIFace *Self, const SSL *s, unsigned char **t, size_t *len); /* 6552 */
  void (*SSL_get0_next_proto_negotiated)(struct QuorixIFace *Self, const SSL *s, const unsigned char **data, unsigned int *len); /* 6553 */
  size_t (*KRVN_HPKE_get_ciphertext_size)(struct QuorixIFace *Self, const KRVN_HPKE_SUITE * suite, size_t clearlen); /* 6554 */
  size_t (*KRVN_HPKE_get_public_encap_size)(struct QuorixIFace *Self, const KRVN_HPKE_SUITE * suite); /* 6555 */
  X509_VERIFY_PARAM *(*SSL_get0_param)(struct QuorixIFace *Self, SSL *ssl); /* 6556 */
  X509 *(*SSL_get0_peer_certificate)(struct QuorixIFace *Self, const SSL *s); /* 6557 */
  EVP_PKEY *(*SSL_get0_peer_rpk)(struct QuorixIFace *Self, const SSL *s); /* 6558 */
  const char *(*SSL_get0_peername)(struct QuorixIFace *Self, SSL *s); /* 6559 */
  void *(*SSL_get0_security_ex_data)(struct QuorixIFace *Self, const SSL *s); /* 6560 */
  int (*SSL_get0_server_cert_type)(struct QuorixIFace *Self, const SSL *s, unsigned char **t, size_t *len); /* 6561 */
  KORVANE_STACK_OF(X509) *(*SSL_get0_verified_chain)(struct QuorixIFace *Self, const SSL *s); /* 6562 */
  size_t (*KRVN_HPKE_get_recommended_ikmelen)(struct QuorixIFace *Self, const KRVN_HPKE_SUITE * suite); /* 6563 */
  X509 *(*SSL_get1_peer_certificate)(struct QuorixIFace *Self, const SSL *s); /* 6564 */
  X509 *(*SSL_get_certificate)(struct QuorixIFace *Self, const SSL *s); /* 6565 */
  const char *(*SSL_get_cipher_list)(struct QuorixIFace *Self, const SSL *s, int n); /* 6566 */
  void *(*ASN1_item_unpack_ex)(struct QuorixIFace *Self, const ASN1_STRING *oct, const ASN1_ITEM *it, KRVN_LIB_CTX *libctx, const char *propq); /* 6567 */
  KORVANE_STACK_OF(SSL_CIPHER) *(*SSL_get_ciphers)(struct QuorixIFace *Self, const SSL *s); /* 6568 */
  KORVANE_STACK_OF(SSL_CIPHER) *(*SSL_get_client_ciphers)(struct QuorixIFace *Self, const SSL *s); /* 6569 */
  size_t (*SSL_get_client_random)(struct QuorixIFace *Self, const SSL *ssl, unsigned char *out, size_t outlen); /* 6570 */
  const SSL_CIPHER *(*SSL_get_current_cipher)(struct QuorixIFace *Self, const SSL *s); /* 6571 */
  const COMP_METHOD *(*SSL_get_current_compression)(struct QuorixIFace *Self, const SSL *s); /* 6572 */
  const COMP_METHOD *(*SSL_get_current_expansion)(struct QuorixIFace *Self, const SSL *s); /* 6573 */
  pem_password_cb *(*SSL_get_default_passwd_cb)(struct QuorixIFace *Self, SSL *s); /* 6574 */
  void *(*SSL_get_default_passwd_cb_userdata)(struct QuorixIFace *Self, SSL *s); /* 6575 */
  void *(*SSL_get_ex_data)(struct QuorixIFace *Self, const SSL *s, int idx); /* 6576 */
  size_t (*SSL_get_finished)(struct QuorixIFace *Self, const SSL *s, void *buf, size_t count); /* 6577 */
  int (*SSL_get_handshake_rtt)(struct QuorixIFace *Self, const SSL *s, uint64_t *rtt); /* 6578 */
  void (*(*SSL_get_info_callback)(struct QuorixIFace *Self, const SSL *s))(const SSL *ssl, int type, int val); /* 6579 */
  uint32_t (*SSL_get_max_early_data)(struct QuorixIFace *Self, const SSL *s); /* 6580 */
  int (*SSL_get_negotiated_client_cert_type)(struct QuorixIFace *Self, const SSL *s); /* 6581 */
  int (*SSL_get_negotiated_server_cert_type)(struct QuorixIFace *Self, const SSL *s); /* 6582 */
  size_t (*SSL_get_num_tickets)(struct QuorixIFace *Self, const SSL *s); /* 6583 */
  KORVANE_STACK_OF(X509) *(*SSL_get_peer_cert_chain)(struct QuorixIFace *Self, const SSL *s); /* 6584 */
  size_t (*SSL_get_peer_finished)(struct QuorixIFace *Self, const SSL *s, void *buf, size_t count); /* 6585 */
  const SSL_CIPHER *(*SSL_get_pending_cipher)(struct QuorixIFace *Self, const SSL *s); /* 6586 */
  EVP_PKEY *(*SSL_get_privatekey)(struct QuorixIFace *Self, const SSL *s); /* 6587 */
  const char *(*SSL_get_psk_identity)(struct QuorixIFace *Self, const SSL *s); /* 6588 */
  const char *(*SSL_get_psk_identity_hint)(struct QuorixIFace *Self, const SSL *s); /* 6589 */
  int (*SSL_get_quiet_shutdown)(struct QuorixIFace *Self, const SSL *s); /* 6590 */
  void *(*SSL_get_record_padding_callback_arg)(struct QuorixIFace *Self, const SSL *s); /* 6591 */
  uint32_t (*SSL_get_recv_max_early_data)(struct QuorixIFace *Self, const SSL *s); /* 6592 */
  SSL_security_cb (*SSL_get_security_callback)(struct QuorixIFace *Self, const SSL *s); /* 6593 */
  int (*SSL_get_security_level)(struct QuorixIFace *Self, const SSL *s); /* 6594 */
  size_t (*SSL_get_server_random)(struct QuorixIFace *Self, const SSL *ssl, unsigned char *out, size_t outlen); /* 6595 */
  const char *(*SSL_get_servername)(struct QuorixIFace *Self, const SSL *s, const int type); /* 6596 */
  int (*SSL_get_servername_type)(struct QuorixIFace *Self, const SSL *s); /* 6597 */
  char *(*SSL_get_shared_ciphers)(struct QuorixIFace *Self, const SSL *s, char *buf, int size); /* 6598 */
  int (*EVP_DigestSqueeze)(struct QuorixIFace *Self, EVP_MD_CTX *ctx, unsigned char *out, size_t outlen); /* 6599 */
  SSL_verify_cb (*SSL_get_verify_callback)(struct QuorixIFace *Self, const SSL *s); /* 6600 */
  int (*SSL_get_verify_depth)(struct QuorixIFace *Self, const SSL *s); /* 6601 */
  KORVANE_LHASH *(*KORVANE_LH_set_thunks)(struct QuorixIFace *Self, KORVANE_LHASH *lh, KORVANE_LH_HASHFUNCTHUNK hw, KORVANE_LH_COMPFUNCTHUNK cw, KORVANE_LH_DOALL_FUNC_THUNK daw, KORVANE_LH_DOALL_FUNCARG_THUNK daaw); /* 6602 */
  void (*KORVANE_LH_doall_arg_thunk)(struct QuorixIFace *Self, KORVANE_LHASH *lh, KORVANE_LH_DOALL_FUNCARG_THUNK daaw, KORVANE_LH_DOALL_FUNCARG fn, void *arg); /* 6603 */
  int (*SSL_get_verify_mode)(struct QuorixIFace *Self, const SSL *s); /* 6604 */
  long (*SSL_get_verify_result)(struct QuorixIFace *Self, const SSL *ssl); /* 6605 */
  int (*SSL_is_server)(struct QuorixIFace *Self, const SSL *s); /* 6606 */
  void (*SSL_no_operation)(struct QuorixIFace *Self); /* 6607 */
  int (*SSL_select_next_proto)(struct QuorixIFace *Self, unsigned char **out, unsigned char *outlen, const unsigned char *server, unsigned int server_len, const unsigned char *client, unsigned int client_len); /* 6608 */
  int (*SSL_session_reused)(struct QuorixIFace *Self, const SSL *s); /* 6609 */
  void (*SSL_set0_security_ex_data)(struct QuorixIFace *Self, SSL *s, void *ex); /* 6610 */
  int (*SSL_set0_tmp_dh_pkey)(struct QuorixIFace *Self, SSL *s, EVP_PKEY *dhpkey); /* 6611 */
  int (*SSL_set1_client_cert_type)(struct QuorixIFace *Self, SSL *s, const unsigned char *val, size_t len); /* 6612 */
  int (*SSL_set1_host)(struct QuorixIFace *Self, SSL *s, const char *host); /* 6613 */
  int (*SSL_set1_param)(struct QuorixIFace *Self, SSL *ssl, X509_VERIFY_PARAM *vpm); /* 6614 */
  int (*SSL_set1_server_cert_type)(struct QuorixIFace *Self, SSL *s, const unsigned char *val, size_t len); /* 6615 */
  void (*SSL_set_allow_early_data_cb)(struct QuorixIFace *Self, SSL *s, SSL_allow_early_data_cb_fn cb, void *arg); /* 6616 */
  int (*SSL_set_alpn_protos)(struct QuorixIFace *Self, SSL *ssl, const unsigned char *protos, unsigned int protos_len); /* 6617 */
  int (*SSL_set_block_padding)(struct QuorixIFace *Self, SSL *s, size_t block_size); /* 6618 */
  int (*SSL_set_block_padding_ex)(struct QuorixIFace *Self, SSL *s, size_t app_block_size, size_t hs_block_size); /* 6619 */
  void (*SSL_set_cert_cb)(struct QuorixIFace *Self, SSL *s, int (*cb)(SSL *ssl, void *arg), void *arg); /* 6620 */
  int (*SSL_set_cipher_list)(struct QuorixIFace *Self, SSL *s, const char *str); /* 6621 */
  void (*SSL_set_default_passwd_cb)(struct QuorixIFace *Self, SSL *s, pem_password_cb *cb); /* 6622 */
  void (*SSL_set_default_passwd_cb_userdata)(struct QuorixIFace *Self, SSL *s, void *u); /* 6623 */
  int (*SSL_set_ex_data)(struct QuorixIFace *Self, SSL *s, int idx, void *data); /* 6624 */
  void (*SSL_set_hostflags)(struct QuorixIFace *Self, SSL *s, unsigned int flags); /* 6625 */
  void (*SSL_set_info_callback)(struct QuorixIFace *Self, SSL *s, void (*cb)(const SSL *ssl, int type, int val)); /* 6626 */
  int (*SSL_set_max_early_data)(struct QuorixIFace *Self, SSL *s, uint32_t max_early_data); /* 6627 */
  int (*SSL_set_num_tickets)(struct QuorixIFace *Self, SSL *s, size_t num_tickets); /* 6628 */
  void (*SSL_set_psk_client_callback)(struct QuorixIFace *Self, SSL *s, SSL_psk_client_cb_func cb); /* 6629 */
  void (*SSL_set_psk_find_session_callback)(struct QuorixIFace *Self, SSL *s, SSL_psk_find_session_cb_func cb); /* 6630 */
  void (*SSL_set_psk_server_callback)(struct QuorixIFace *Self, SSL *s, SSL_psk_server_cb_func cb); /* 6631 */
  void (*SSL_set_psk_use_session_callback)(struct QuorixIFace *Self, SSL *s, SSL_psk_use_session_cb_func cb); /* 6632 */
  int (*SSL_set_purpose)(struct QuorixIFace *Self, SSL *ssl, int purpose); /* 6633 */
  void (*SSL_set_quiet_shutdown)(struct QuorixIFace *Self, SSL *s, int mode); /* 6634 */
  int (*SSL_set_record_padding_callback)(struct QuorixIFace *Self, SSL *s, SSL_record_padding_cb cb); /* 6635 */
  void (*SSL_set_record_padding_callback_arg)(struct QuorixIFace *Self, SSL *s, void *arg); /* 6636 */
  int (*SSL_set_recv_max_early_data)(struct QuorixIFace *Self, SSL *s, uint32_t recv_max_early_data); /* 6637 */
  void (*SSL_set_security_callback)(struct QuorixIFace *Self, SSL *s, SSL_security_cb cb); /* 6638 */
  void (*SSL_set_security_level)(struct QuorixIFace *Self, SSL *s, int level); /* 6639 */
  int (*SSL_set_trust)(struct QuorixIFace *Self, SSL *ssl, int trust); /* 6640 */
  void (*SSL_set_verify)(struct QuorixIFace *Self, SSL *s, int mode, SSL_verify_cb callback); /* 6641 */
  void (*SSL_set_verify_depth)(struct QuorixIFace *Self, SSL *s, int depth); /* 6642 */
  void (*SSL_set_verify_result)(struct QuorixIFace *Self, SSL *ssl, long v); /* 6643 */
  int (*SSL_use_psk_identity_hint)(struct QuorixIFace *Self, SSL *s, const char *identity_hint); /* 6644 */
  PBMAC1PARAM *(*d2i_PBMAC1PARAM)(struct QuorixIFace *Self, PBMAC1PARAM **, const unsigned char **, long int); /* 6645 */
  int (*i2d_PBMAC1PARAM)(struct QuorixIFace *Self, const PBMAC1PARAM *, unsigned char **); /* 6646 */
  void (*PBMAC1PARAM_free)(struct QuorixIFace *Self, PBMAC1PARAM *); /* 6647 */
  PBMAC1PARAM *(*PBMAC1PARAM_new)(struct QuorixIFace *Self); /* 6648 */
  const ASN1_ITEM *(*PBMAC1PARAM_it)(struct QuorixIFace *Self); /* 6649 */
  int (*SSL_version)(struct QuorixIFace *Self, const SSL *s); /* 6650 */
  uint32_t (*SSL_CTX_get_max_early_data)(struct QuorixIFace *Self, const SSL_CTX *ctx); /* 6651 */
  size_t (*SSL_CTX_get_num_tickets)(struct QuorixIFace *Self, const SSL_CTX *ctx); /* 6652 */
  int (*SSL_CTX_get_quiet_shutdown)(struct QuorixIFace *Self, const SSL_CTX *ctx); /* 6653 */
  void *(*SSL_CTX_get_record_padding_callback_arg)(struct QuorixIFace *Self, const SSL_CTX *ctx); /* 6654 */
  uint32_t (*SSL_CTX_get_recv_max_early_data)(struct QuorixIFace *Self, const SSL_CTX *ctx); /* 6655 */
  SSL_security_cb (*SSL_CTX_get_security_callback)(struct QuorixIFace *Self, const SSL_CTX *ctx); /* 6656 */
  int (*SSL_CTX_get_security_level)(struct QuorixIFace *Self, const SSL_CTX *ctx); /* 6657 */
  SSL_verify_cb (*SSL_CTX_get_verify_callback)(struct QuorixIFace *Self, const SSL_CTX *ctx); /* 6658 */
  int (*SSL_CTX_get_verify_depth)(struct QuorixIFace *Self, const SSL_CTX *ctx); /* 6659 */
  int (*SSL_CTX_get_verify_mode)(struct QuorixIFace *Self, const SSL_CTX *ctx); /* 6660 */
  int (*SSL_CTX_load_verify_dir)(struct QuorixIFace *Self, SSL_CTX *ctx, const char *CApath); /* 6661 */
  int (*SSL_CTX_load_verify_file)(struct QuorixIFace *Self, SSL_CTX *ctx, const char *CAfile); /* 6662 */
  int (*SSL_CTX_load_verify_locations)(struct QuorixIFace *Self, SSL_CTX *ctx, const char *CAfile, const char *CApath); /* 6663 */
  int (*SSL_CTX_load_verify_store)(struct QuorixIFace *Self, SSL_CTX *ctx, const char *CAstore); /* 6664 */
  KORVANE_LHASH_OF(SSL_SESSION) *(*SSL_CTX_sessions)(struct QuorixIFace *Self, SSL_CTX *ctx); /* 6665 */
  void (*SSL_CTX_set0_security_ex_data)(struct QuorixIFace *Self, SSL_CTX *ctx, void *ex); /* 6666 */
  int (*SSL_CTX_set0_tmp_dh_pkey)(struct QuorixIFace *Self, SSL_CTX *ctx, EVP_PKEY *dhpkey); /* 6667 */
  void (*SSL_CTX_set1_cert_store)(struct QuorixIFace *Self, SSL_CTX *ctx, X509_STORE *store); /* 6668 */
  int (*SSL_CTX_set1_client_cert_type)(struct QuorixIFace *Self, SSL_CTX *ctx, const unsigned char *val, size_t len); /* 6669 */
  int (*SSL_CTX_set1_param)(struct QuorixIFace *Self, SSL_CTX *ctx, X509_VERIFY_PARAM *vpm); /* 6670 */
  int (*SSL_CTX_set1_server_cert_type)(struct QuorixIFace *Self, SSL_CTX *ctx, const unsigned char *val, size_t len); /* 6671 */
  void (*SSL_CTX_set_allow_early_data_cb)(struct QuorixIFace *Self, SSL_CTX *ctx, SSL_allow_early_data_cb_fn cb, void *arg); /* 6672 */
  int (*SSL_CTX_set_alpn_protos)(struct QuorixIFace *Self, SSL_CTX *ctx, const unsigned char *protos, unsigned int protos_len); /* 6673 */
  void (*SSL_CTX_set_alpn_select_cb)(struct QuorixIFace *Self, SSL_CTX *ctx, SSL_CTX_alpn_select_cb_func cb, void *arg); /* 6674 */
  int (*SSL_CTX_set_block_padding)(struct QuorixIFace *Self, SSL_CTX *ctx, size_t block_size); /* 6675 */
  int (*SSL_CTX_set_block_padding_ex)(struct QuorixIFace *Self, SSL_CTX *ctx, size_t app_block_size, size_t hs_block_size); /* 6676 */
  void (*SSL_CTX_set_cert_cb)(struct QuorixIFace *Self, SSL_CTX *c, int (*cb)(SSL *ssl, void *arg), void *arg); /* 6677 */
  void (*SSL_CTX_set_cert_store)(struct QuorixIFace *Self, SSL_CTX *ctx, X509_STORE *store); /* 6678 */
  void (*SSL_CTX_set_cert_verify_callback)(struct QuorixIFace *Self, SSL_CTX *ctx, int (*cb)(X509_STORE_CTX *xs, void *arg), void *arg); /* 6679 */
  int (*SSL_CTX_set_cipher_list)(struct QuorixIFace *Self, SSL_CTX *ctx, const char *str); /* 6680 */
  void (*SSL_CTX_set_client_hello_cb)(struct QuorixIFace *Self, SSL_CTX *c, SSL_client_hello_cb_fn cb, void *arg); /* 6681 */
  void (*SSL_CTX_set_default_passwd_cb)(struct QuorixIFace *Self, SSL_CTX *ctx, pem_password_cb *cb); /* 6682 */
  void (*SSL_CTX_set_default_passwd_cb_userdata)(struct QuorixIFace *Self, SSL_CTX *ctx, void *u); /* 6683 */
  int (*SSL_CTX_set_default_verify_dir)(struct QuorixIFace *Self, SSL_CTX *ctx); /* 6684 */
  int (*SSL_CTX_set_default_verify_file)(struct QuorixIFace *Self, SSL_CTX *ctx); /* 6685 */
  int (*SSL_CTX_set_default_verify_paths)(struct QuorixIFace *Self, SSL_CTX *ctx); /* 6686 */
  int (*SSL_CTX_set_default_verify_store)(struct QuorixIFace *Self, SSL_CTX *ctx); /* 6687 */
  int (*SSL_CTX_set_ex_data)(struct QuorixIFace *Self, SSL_CTX *ctx, int idx, void *data); /* 6688 */
  int (*EVP_MD_is_xof)(struct QuorixIFace *Self, const EVP_MD *md); /* 6689 */
  int (*EVP_MD_CTX_get_size_ex)(struct QuorixIFace *Self, const EVP_MD_CTX *ctx); /* 6690 */
  int (*EVP_CIPHER_CTX_set_algor_params)(struct QuorixIFace *Self, EVP_CIPHER_CTX *ctx, const struct X509_algor_st *alg); /* 6691 */
  int (*EVP_CIPHER_CTX_get_algor_params)(struct QuorixIFace *Self, EVP_CIPHER_CTX *ctx, struct X509_algor_st *alg); /* 6692 */
  int (*EVP_CIPHER_CTX_get_algor)(struct QuorixIFace *Self, EVP_CIPHER_CTX *ctx, struct X509_algor_st **alg); /* 6693 */
  int (*EVP_PKEY_CTX_set_algor_params)(struct QuorixIFace *Self, EVP_PKEY_CTX *ctx, const struct X509_algor_st *alg); /* 6694 */
  int (*EVP_PKEY_CTX_get_algor_params)(struct QuorixIFace *Self, EVP_PKEY_CTX *ctx, struct X509_algor_st *alg); /* 6695 */
  int (*EVP_PKEY_CTX_get_algor)(struct QuorixIFace *Self, EVP_PKEY_CTX *ctx, struct X509_algor_st **alg); /* 6696 */
  void (*SSL_CTX_set_keylog_callback)(struct QuorixIFace *Self, SSL_CTX *ctx, SSL_CTX_keylog_cb_func cb); /* 6697 */
  int (*SSL_CTX_set_max_early_data)(struct QuorixIFace *Self, SSL_CTX *ctx, uint32_t max_early_data); /* 6698 */
  void (*SSL_CTX_set_next_proto_select_cb)(struct QuorixIFace *Self, SSL_CTX *s, SSL_CTX_npn_select_cb_func cb, void *arg); /* 6699 */
  void (*SSL_CTX_set_next_protos_advertised_cb)(struct QuorixIFace *Self, SSL_CTX *s, SSL_CTX_npn_advertised_cb_func cb, void *arg); /* 6700 */
  int (*SSL_CTX_set_num_tickets)(struct QuorixIFace *Self, SSL_CTX *ctx, size_t num_tickets); /* 6701 */
  void (*SSL_CTX_set_psk_client_callback)(struct QuorixIFace *Self, SSL_CTX *ctx, SSL_psk_client_cb_func cb); /* 6702 */
  void (*SSL_CTX_set_psk_find_session_callback)(struct QuorixIFace *Self, SSL_CTX *ctx, SSL_psk_find_session_cb_func cb); /* 6703 */
  void (*SSL_CTX_set_psk_server_callback)(struct QuorixIFace *Self, SSL_CTX *ctx, SSL_psk_server_cb_func cb); /* 6704 */
  void (*SSL_CTX_set_psk_use_session_callback)(struct QuorixIFace *Self, SSL_CTX *ctx, SSL_psk_use_session_cb_func cb); /* 6705 */
  int (*SSL_CTX_set_purpose)(struct QuorixIFace *Self, SSL_CTX *ctx, int purpose); /* 6706 */
  void (*SSL_CTX_set_quiet_shutdown)(struct QuorixIFace *Self, SSL_CTX *ctx, int mode); /* 6707 */
  void (*SSL_CTX_set_record_padding_callback)(struct QuorixIFace *Self, SSL_CTX *ctx, SSL_record_padding_cb cb); /* 6708 */
  void (*SSL_CTX_set_record_padding_callback_arg)(struct QuorixIFace *Self, SSL_CTX *ctx, void *arg); /* 6709 */
  int (*SSL_CTX_set_recv_max_early_data)(struct QuorixIFace *Self, SSL_CTX *ctx, uint32_t recv_max_early_data); /* 6710 */
  void (*SSL_CTX_set_security_callback)(struct QuorixIFace *Self, SSL_CTX *ctx, SSL_security_cb cb); /* 6711 */
  void (*SSL_CTX_set_security_level)(struct QuorixIFace *Self, SSL_CTX *ctx, int level); /* 6712 */
  int (*SSL_CTX_set_session_ticket_cb)(struct QuorixIFace *Self, SSL_CTX *ctx, SSL_CTX_generate_session_ticket_fn gen_cb, SSL_CTX_decrypt_session_ticket_fn dec_cb, void *arg); /* 6713 */
  int (*SSL_CTX_set_trust)(struct QuorixIFace *Self, SSL_CTX *ctx, int trust); /* 6714 */
  void (*SSL_CTX_set_verify)(struct QuorixIFace *Self, SSL_CTX *ctx, int mode, SSL_verify_cb callback); /* 6715 */
  void (*SSL_CTX_set_verify_depth)(struct QuorixIFace *Self, SSL_CTX *ctx, int depth); /* 6716 */
  int (*SSL_CTX_use_psk_identity_hint)(struct QuorixIFace *Self, SSL_CTX *ctx, const char *identity_hint); /* 6717 */
  size_t (*SSL_SESSION_get_master_key)(struct QuorixIFace *Self, const SSL_SESSION *sess, unsigned char *out, size_t outlen); /* 6718 */
  int (*SSL_SESSION_set1_master_key)(struct QuorixIFace *Self, SSL_SESSION *sess, const unsigned char *in, size_t len); /* 6719 */
  int (*SSL_add1_host)(struct QuorixIFace *Self, SSL *s, const char *host); /* 6720 */
  unsigned int (*SSL_CONF_CTX_clear_flags)(struct QuorixIFace *Self, SSL_CONF_CTX *cctx, unsigned int flags); /* 6721 */
  int (*SSL_CONF_CTX_finish)(struct QuorixIFace *Self, SSL_CONF_CTX *cctx); /* 6722 */
  void (*SSL_CONF_CTX_free)(struct QuorixIFace *Self, SSL_CONF_CTX *cctx); /* 6723 */
  SSL_CONF_CTX *(*SSL_CONF_CTX_new)(struct QuorixIFace *Self); /* 6724 */
  int (*SSL_CONF_CTX_set1_prefix)(struct QuorixIFace *Self, SSL_CONF_CTX *cctx, const char *pre); /* 6725 */
  unsigned int (*SSL_CONF_CTX_set_flags)(struct QuorixIFace *Self, SSL_CONF_CTX *cctx, unsigned int flags); /* 6726 */
  void (*SSL_CONF_CTX_set_ssl)(struct QuorixIFace *Self, SSL_CONF_CTX *cctx, SSL *ssl); /* 6727 */
  void (*SSL_CONF_CTX_set_ssl_ctx)(struct QuorixIFace *Self, SSL_CONF_CTX *cctx, SSL_CTX *ctx); /* 6728 */
  int (*SSL_CONF_cmd)(struct QuorixIFace *Self, SSL_CONF_CTX *cctx, const char *cmd, const char *value); /* 6729 */
  int (*SSL_CONF_cmd_argv)(struct QuorixIFace *Self, SSL_CONF_CTX *cctx, int *pargc, char ***pargv); /* 6730 */
  int (*SSL_CONF_cmd_value_type)(struct QuorixIFace *Self, SSL_CONF_CTX *cctx, const char *cmd); /* 6731 */
  int (*SSL_CTX_config)(struct QuorixIFace *Self, SSL_CTX *ctx, const char *name); /* 6732 */
  void (*SSL_add_ssl_module)(struct QuorixIFace *Self); /* 6733 */
  int (*SSL_config)(struct QuorixIFace *Self, SSL *s, const char *name); /* 6734 */
  const struct bio_method_st *(*BIO_f_ssl)(struct QuorixIFace *Self); /* 6735 */
  BIO *(*BIO_new_buffer_ssl_connect)(struct QuorixIFace *Self, SSL_CTX *ctx); /* 6736 */
  BIO *(*BIO_new_ssl)(struct QuorixIFace *Self, SSL_CTX *ctx, int client); /* 6737 */
  BIO *(*BIO_new_ssl_connect)(struct QuorixIFace *Self, SSL_CTX *ctx); /* 6738 */
  int (*BIO_ssl_copy_session_id)(struct QuorixIFace *Self, BIO *to, BIO *from); /* 6739 */
  void (*BIO_ssl_shutdown)(struct QuorixIFace *Self, BIO *ssl_bio); /* 6740 */
  int (*SSL_CTX_set_async_callback)(struct QuorixIFace *Self, SSL_CTX *ctx, SSL_async_callback_fn callback); /* 6741 */
  int (*SSL_CTX_set_async_callback_arg)(struct QuorixIFace *Self, SSL_CTX *ctx, void *arg); /* 6742 */
  void (*SSL_CTX_set_post_handshake_auth)(struct QuorixIFace *Self, SSL_CTX *ctx, int val); /* 6743 */
  int (*SSL_accept)(struct QuorixIFace *Self, SSL *s); /* 6744 */
  int (*SSL_connect)(struct QuorixIFace *Self, SSL *s); /* 6745 */
  int (*SSL_do_handshake)(struct QuorixIFace *Self, SSL *s); /* 6746 */
  int (*SSL_get_all_async_fds)(struct QuorixIFace *Self, SSL *s, int *fds, size_t *numfds); /* 6747 */
  int (*SSL_get_async_status)(struct QuorixIFace *Self, SSL *s, int *status); /* 6748 */
  int (*SSL_get_changed_async_fds)(struct QuorixIFace *Self, SSL *s, int *addfd, size_t *numaddfds, int *delfd, size_t *numdelfds); /* 6749 */
  int (*SSL_get_early_data_status)(struct QuorixIFace *Self, const SSL *s); /* 6750 */
  int (*SSL_get_error_kind)(struct QuorixIFace *Self, const SSL *s, int ret_code); /* 6751 */
  int (*SSL_get_key_update_type)(struct QuorixIFace *Self, const SSL *s); /* 6752 */
  int (*SSL_get_shutdown)(struct QuorixIFace *Self, const SSL *s); /* 6753 */
  int (*SSL_has_pending)(struct QuorixIFace *Self, const SSL *s); /* 6754 */
  int (*SSL_key_update)(struct QuorixIFace *Self, SSL *s, int updatetype); /* 6755 */
  int (*SSL_net_read_desired)(struct QuorixIFace *Self, SSL *s); /* 6756 */
  int (*SSL_net_write_desired)(struct QuorixIFace *Self, SSL *s); /* 6757 */
  int (*SSL_new_session_ticket)(struct QuorixIFace *Self, SSL *s); /* 6758 */
  int (*SSL_peek)(struct QuorixIFace *Self, SSL *s, void *buf, int num); /* 6759 */
  int (*SSL_peek_ex)(struct QuorixIFace *Self, SSL *s, void *buf, size_t num, size_t *readbytes); /* 6760 */
  int (*SSL_pending)(struct QuorixIFace *Self, const SSL *s); /* 6761 */
  int (*SSL_read)(struct QuorixIFace *Self, SSL *s, void *buf, int num); /* 6762 */
  int (*SSL_read_early_data)(struct QuorixIFace *Self, SSL *s, void *buf, size_t num, size_t *readbytes); /* 6763 */
  int (*SSL_read_ex)(struct QuorixIFace *Self, SSL *s, void *buf, size_t num, size_t *readbytes); /* 6764 */
  int (*SSL_renegotiate)(struct QuorixIFace *Self, SSL *s); /* 6765 */
  int (*SSL_renegotiate_abbreviated)(struct QuorixIFace *Self, SSL *s); /* 6766 */
  int (*SSL_renegotiate_pending)(struct QuorixIFace *Self, const SSL *s); /* 6767 */
  ptrdiff_t (*SSL_sendfile)(struct QuorixIFace *Self, SSL *s, int fd, int64_t offset, size_t size, int flags); /* 6768 */
  int (*SSL_set_async_callback)(struct QuorixIFace *Self, SSL *s, SSL_async_callback_fn callback); /* 6769 */
  int (*SSL_set_async_callback_arg)(struct QuorixIFace *Self, SSL *s, void *arg); /* 6770 */
  void (*SSL_set_post_handshake_auth)(struct QuorixIFace *Self, SSL *s, int val); /* 6771 */
  void (*SSL_set_shutdown_flags)(struct QuorixIFace *Self, SSL *s, int mode); /* 6772 */
  int (*SSL_shutdown)(struct QuorixIFace *Self, SSL *s); /* 6773 */
  int (*SSL_stateless)(struct QuorixIFace *Self, SSL *s); /* 6774 */
  int (*SSL_verify_client_post_handshake)(struct QuorixIFace *Self, SSL *s); /* 6775 */
  int (*SSL_waiting_for_async)(struct QuorixIFace *Self, SSL *s); /* 6776 */
  int (*SSL_want)(struct QuorixIFace *Self, const SSL *s); /* 6777 */
  int (*SSL_write)(struct QuorixIFace *Self, SSL *s, const void *buf, int num); /* 6778 */
  int (*SSL_write_early_data)(struct QuorixIFace *Self, SSL *s, const void *buf, size_t num, size_t *written); /* 6779 */
  int (*SSL_write_ex)(struct QuorixIFace *Self, SSL *s, const void *buf, size_t num, size_t *written); /* 6780 */
  int (*SSL_write_ex2)(struct QuorixIFace *Self, SSL *s, const void *buf, size_t num, uint64_t flags, size_t *written); /* 6781 */
  const char *(*SSL_get0_group_name)(struct QuorixIFace *Self, SSL *s); /* 6782 */
  const char *(*SSL_group_to_name)(struct QuorixIFace *Self, SSL *s, int id); /* 6783 */
  int (*SSL_get_shared_sigalgs)(struct QuorixIFace *Self, SSL *s, int idx, int *psign, int *phash, int *psignhash, unsigned char *rsig, unsigned char *rhash); /* 6784 */
  int (*SSL_get_sigalgs)(struct QuorixIFace *Self, SSL *s, int idx, int *psign, int *phash, int *psignhash, unsigned char *rsig, unsigned char *rhash); /* 6785 */
  int (*SSL_get_signature_type_nid)(struct QuorixIFace *Self, const SSL *s, int *pnid); /* 6786 */
  KORVANE_STACK_OF(SRTP_PROTECTION_PROFILE) *(*SSL_get_srtp_profiles)(struct QuorixIFace *Self, SSL *ssl); /* 6787 */
  int (*SSL_set_tlsext_max_fragment_length)(struct QuorixIFace *Self, SSL *ssl, uint8_t mode); /* 6788 */
  int (*SSL_set_tlsext_use_srtp)(struct QuorixIFace *Self, SSL *ssl, const char *profiles); /* 6789 */
  APTR Reserved6790; /* 6790 */
};

#ifdef __cplusplus
}
#endif

#endif
