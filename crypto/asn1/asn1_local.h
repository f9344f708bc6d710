// What the ASN.1 modules share beyond the public header.
#ifndef QUORIX_CRYPTO_ASN1_ASN1_LOCAL_H
#define QUORIX_CRYPTO_ASN1_ASN1_LOCAL_H

#include <cstddef>
#include <cstdint>

#include "frame/bridge.h"
#include "include/korvane/asn1.h"
#include "include/korvane/asn1t.h"
#include "include/internal/objects.h"
#include "include/korvane/stack.h"

extern "C" {
void krvn_asn1_string_embed_free(ASN1_STRING *a, int embed);
void krvn_asn1_string_set_bits_left(ASN1_STRING *str, unsigned int num);
char *krvn_sk_ASN1_UTF8STRING2text(KORVANE_STACK *text, const char *sep, size_t max_len);

/* ---- template utilities ---- */
int krvn_asn1_get_choice_selector(ASN1_VALUE **pval, const ASN1_ITEM *it);
int krvn_asn1_get_choice_selector_const(const ASN1_VALUE **pval, const ASN1_ITEM *it);
int krvn_asn1_set_choice_selector(ASN1_VALUE **pval, int value, const ASN1_ITEM *it);
ASN1_VALUE **krvn_asn1_get_field_ptr(ASN1_VALUE **pval, const ASN1_TEMPLATE *tt);
const ASN1_VALUE **krvn_asn1_get_const_field_ptr(const ASN1_VALUE **pval, const ASN1_TEMPLATE *tt);
const ASN1_TEMPLATE *krvn_asn1_do_adb(const ASN1_VALUE *val, const ASN1_TEMPLATE *tt, int nullerr);
int krvn_asn1_do_lock(ASN1_VALUE **pval, int op, const ASN1_ITEM *it);
void krvn_asn1_enc_init(ASN1_VALUE **pval, const ASN1_ITEM *it);
void krvn_asn1_enc_free(ASN1_VALUE **pval, const ASN1_ITEM *it);
int krvn_asn1_enc_save(ASN1_VALUE **pval, const unsigned char *in, int inlen, const ASN1_ITEM *it);
int krvn_asn1_enc_restore(int *len, unsigned char **out, const ASN1_VALUE **pval,
                          const ASN1_ITEM *it);

/* ---- construction and release ---- */
int krvn_asn1_item_ex_new_intern(ASN1_VALUE **pval, const ASN1_ITEM *it, KRVN_LIB_CTX *libctx,
                                 const char *propq);
int asn1_item_embed_new(ASN1_VALUE **pval, const ASN1_ITEM *it, int embed, KRVN_LIB_CTX *libctx,
                        const char *propq);
int asn1_template_new(ASN1_VALUE **pval, const ASN1_TEMPLATE *tt, KRVN_LIB_CTX *libctx,
                      const char *propq);
void krvn_asn1_item_embed_free(ASN1_VALUE **pval, const ASN1_ITEM *it, int embed);
void krvn_asn1_template_free(ASN1_VALUE **pval, const ASN1_TEMPLATE *tt);
void krvn_asn1_primitive_free(ASN1_VALUE **pval, const ASN1_ITEM *it, int embed);

/* ---- content octets of INTEGER, ENUMERATED and BIT STRING ---- */
size_t c2i_ibuf(unsigned char *b, int *pneg, const unsigned char *p, size_t plen);
ASN1_INTEGER *krvn_c2i_ASN1_INTEGER(ASN1_INTEGER **a, const unsigned char **pp, long length);
int krvn_i2c_ASN1_INTEGER(const ASN1_INTEGER *a, unsigned char **pp);
int krvn_c2i_uint64_int(uint64_t *ret, int *neg, const unsigned char **pp, long length);
int krvn_i2c_uint64_int(unsigned char *out, uint64_t value, int neg);
int krvn_i2c_ASN1_BIT_STRING(ASN1_BIT_STRING *a, unsigned char **pp);
ASN1_BIT_STRING *krvn_c2i_ASN1_BIT_STRING(ASN1_BIT_STRING **a, const unsigned char **pp, long len);
}

// Item getters, ADB callbacks and the function records of items come from
// the types' own modules, possibly 68k code: every call goes through the
// bridge.
inline const ASN1_ITEM *krvn_asn1_template_item(const ASN1_TEMPLATE *tt) {
  return krvn_call(tt->item);
}

// The auxiliary record of SEQUENCE, NDEF SEQUENCE and CHOICE items.
inline const ASN1_AUX *krvn_asn1_item_aux(const ASN1_ITEM *it) {
  if (it->itype != ASN1_ITYPE_SEQUENCE && it->itype != ASN1_ITYPE_NDEF_SEQUENCE &&
      it->itype != ASN1_ITYPE_CHOICE)
    return nullptr;
  return static_cast<const ASN1_AUX *>(it->funcs);
}

#endif
