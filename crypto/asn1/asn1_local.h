// What the ASN.1 modules share beyond the public header.
#ifndef QUORIX_CRYPTO_ASN1_ASN1_LOCAL_H
#define QUORIX_CRYPTO_ASN1_ASN1_LOCAL_H

#include <cstddef>
#include <cstdint>

#include "runtime/runtime.h"
#include "include/korvane/asn1.h"
#include "include/korvane/asn1t.h"
#include "include/internal/asn1_string.h"
#include "include/internal/objects.h"
#include "include/korvane/stack.h"

extern "C" {
// ASN1_get_object's reading of one header, with a content longer than omax
// allows told in *beyond instead of as an error: for readers that load
// the content only once they know its length.
int krvn_asn1_get_header(const unsigned char **pp, int32_t *plength, int *ptag, int *pclass, long omax,
                         bool *beyond);
void krvn_asn1_string_embed_free(ASN1_STRING *a, int embed);
char *krvn_sk_ASN1_UTF8STRING2text(KORVANE_STACK *text, const char *sep, size_t max_len);

/* ---- time values ---- */
// The one parser of time texts; tm may be null to check only. 1 or 0.
int krvn_asn1_time_to_tm(struct tm *tm, const ASN1_TIME *d);
// As above for UTCTime only (0 for any other type).
int krvn_asn1_utctime_to_tm(struct tm *tm, const ASN1_UTCTIME *d);
// Writes ts as type 23, 24 or -1 (the narrowest that holds the year) into s
// or a new string; the string or null.
ASN1_TIME *krvn_asn1_time_from_tm(ASN1_TIME *s, struct tm *ts, int type);
// 1 printed, 0 the output failed, -1 the value is not a valid time.
int krvn_asn1_time_print_ex(BIO *bp, const ASN1_TIME *tm, unsigned long flags);
// The typed UTCTime and GeneralizedTime forms: set from a time value moved
// by the offsets, and set from text checked leniently as that type.
ASN1_TIME *krvn_asn1_time_adj_typed(ASN1_TIME *s, time_t t, int offset_day, long offset_sec,
                                    int type);
int krvn_asn1_time_set_string_typed(ASN1_TIME *s, const char *str, int type);
// Creates the object of one "oid_section" line (name = value); 1 or 0.
int krvn_asn1_oid_line_create(const char *name, const char *value);

/* ---- item printing ---- */
// The five option words of a print context, in this order.
struct asn1_pctx_st {
  uint32_t flags;
  uint32_t nm_flags;
  uint32_t cert_flags;
  uint32_t oid_flags;
  uint32_t str_flags;
};

/* ---- template utilities ---- */
int krvn_asn1_get_choice_selector(ASN1_VALUE **pval, const ASN1_ITEM *it);
int krvn_asn1_get_choice_selector_const(const ASN1_VALUE **pval, const ASN1_ITEM *it);
int krvn_asn1_set_choice_selector(ASN1_VALUE **pval, int value, const ASN1_ITEM *it);
ASN1_VALUE **krvn_asn1_get_field_ptr(ASN1_VALUE **pval, const ASN1_TEMPLATE *tt);
const ASN1_VALUE **krvn_asn1_get_const_field_ptr(const ASN1_VALUE **pval, const ASN1_TEMPLATE *tt);
const ASN1_TEMPLATE *krvn_asn1_adb_select(const ASN1_VALUE *val, const ASN1_TEMPLATE *tt, int nullerr);
// Asked for every field a record walk meets; only an ANY DEFINED BY field
// needs the value to answer, so the others get their answer without a call.
inline const ASN1_TEMPLATE *krvn_asn1_do_adb(const ASN1_VALUE *val, const ASN1_TEMPLATE *tt, int nullerr) {
  return (tt->flags & ASN1_TFLG_ADB_MASK) == 0 ? tt : krvn_asn1_adb_select(val, tt, nullerr);
}
int krvn_asn1_lock_counted(ASN1_VALUE **pval, int op, const ASN1_ITEM *it);
// Asked for every record made or freed; most items keep no count, and they
// get their 0 without a call.
inline int krvn_asn1_do_lock(ASN1_VALUE **pval, int op, const ASN1_ITEM *it) {
  if (it->itype != ASN1_ITYPE_SEQUENCE && it->itype != ASN1_ITYPE_NDEF_SEQUENCE) return 0;
  const ASN1_AUX *aux = static_cast<const ASN1_AUX *>(it->funcs);
  if (aux == nullptr || (aux->flags & ASN1_AFLG_REFCOUNT) == 0) return 0;
  return krvn_asn1_lock_counted(pval, op, it);
}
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
// r big-endian in b without leading zero bytes (zero keeps one); the count.
size_t krvn_asn1_put_uint64(unsigned char b[8], uint64_t r);

/* ---- template decoder ----
 * Results: 1 decoded, 0 error (recorded), -1 an OPTIONAL value is absent
 * (nothing consumed, nothing recorded). */
int asn1_item_ex_d2i_intern(ASN1_VALUE **pval, const unsigned char **in, long len,
                            const ASN1_ITEM *it, int tag, int aclass, char opt, ASN1_TLC *ctx,
                            KRVN_LIB_CTX *libctx, const char *propq);
int asn1_item_embed_d2i(ASN1_VALUE **pval, const unsigned char **in, long len,
                        const ASN1_ITEM *it, int tag, int aclass, char opt, ASN1_TLC *ctx,
                        int depth, KRVN_LIB_CTX *libctx, const char *propq);
int asn1_template_ex_d2i(ASN1_VALUE **pval, const unsigned char **in, long len,
                         const ASN1_TEMPLATE *tt, char opt, ASN1_TLC *ctx, int depth,
                         KRVN_LIB_CTX *libctx, const char *propq);
int asn1_template_noexp_d2i(ASN1_VALUE **pval, const unsigned char **in, long len,
                            const ASN1_TEMPLATE *tt, char opt, ASN1_TLC *ctx, int depth,
                            KRVN_LIB_CTX *libctx, const char *propq);
int asn1_d2i_ex_primitive(ASN1_VALUE **pval, const unsigned char **in, long inlen,
                          const ASN1_ITEM *it, int tag, int aclass, char opt, ASN1_TLC *ctx);
/* free_cont: non-zero when cont is a heap block the value may take over;
 * cleared when it did. */
int asn1_ex_c2i(ASN1_VALUE **pval, const unsigned char *cont, int len, int utype,
                char *free_cont, const ASN1_ITEM *it);
/* exptag -1 accepts any tag; a NULL ctx reads without the header cache. */
int asn1_check_tlen(long *olen, int *otag, int *oclass, char *inf, char *cst,
                    const unsigned char **in, long len, int exptag, int expclass, char opt,
                    ASN1_TLC *ctx);
/* Without buf the segments are only skipped. */
int asn1_collect(struct buf_mem_st *buf, const unsigned char **in, long len, char inf, int tag,
                 int aclass, int depth);
int asn1_find_end(const unsigned char **in, long len, char inf);
/* 1 and the cursor past them when the next two bytes are 00 00. */
int krvn_asn1_check_eoc(const unsigned char **in, long len);
/* An end-of-contents marker inside content: consumed when *indefinite
 * (which is then cleared, 1), else "unexpected eoc" is recorded (-1). No
 * marker: 0. */
int krvn_asn1_content_end(const unsigned char **in, long *len, char *indefinite);

/* ---- template encoder ---- */
int asn1_template_ex_i2d(const ASN1_VALUE **pval, unsigned char **out, const ASN1_TEMPLATE *tt,
                         int tag, int iclass);
int asn1_i2d_ex_primitive(const ASN1_VALUE **pval, unsigned char **out, const ASN1_ITEM *it,
                          int tag, int aclass);
int asn1_ex_i2c(const ASN1_VALUE **pval, unsigned char *cont, int *putype, const ASN1_ITEM *it);
/* Writes the members of a SET OF / SEQUENCE OF whose content measured `len`
 * bytes; `sort` 0 keeps the stack order, 1 sorts the encodings, 2 also
 * reorders the stack. 1, or 0 when the sorting space was not allocated
 * (nothing written, cursor unchanged). */
int krvn_asn1_set_seq_out(const KORVANE_STACK *sk, unsigned char **out, int len,
                          const ASN1_ITEM *item, int sort, int iclass);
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
