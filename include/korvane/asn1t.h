/* The template layer of the ASN.1 codec: the layouts of item descriptors,
 * templates and the function records a type supplies, the codec entry
 * points, and the macros the toolkit's sources use to declare items.
 *
 * Every record here has a fixed layout: other subsystems (and programs)
 * declare constant tables of them, so the field order and widths must not
 * change. */
#ifndef KORVANE_ASN1T_H
#define KORVANE_ASN1T_H

#include <stddef.h>
#include <stdint.h>

#include "korvane/asn1.h"
#include "korvane/types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ---- pseudo tags ---- */

#define V_ASN1_UNDEF (-1)
#define V_ASN1_APP_CHOOSE (-2)
#define V_ASN1_OTHER (-3)
#define V_ASN1_ANY (-4)

/* ---- item kinds (ASN1_ITEM.itype) ---- */

#define ASN1_ITYPE_PRIMITIVE 0x0
#define ASN1_ITYPE_SEQUENCE 0x1
#define ASN1_ITYPE_CHOICE 0x2
#define ASN1_ITYPE_EXTERN 0x4
#define ASN1_ITYPE_MSTRING 0x5
#define ASN1_ITYPE_NDEF_SEQUENCE 0x6

/* ---- template flags (ASN1_TEMPLATE.flags) ---- */

#define ASN1_TFLG_OPTIONAL 0x1
#define ASN1_TFLG_SET_OF 0x2
#define ASN1_TFLG_SEQUENCE_OF 0x4
#define ASN1_TFLG_SET_ORDER 0x6
#define ASN1_TFLG_SK_MASK 0x6
#define ASN1_TFLG_IMPTAG 0x8
#define ASN1_TFLG_EXPTAG 0x10
#define ASN1_TFLG_TAG_MASK 0x18
#define ASN1_TFLG_IMPLICIT (ASN1_TFLG_IMPTAG | ASN1_TFLG_CONTEXT)
#define ASN1_TFLG_EXPLICIT (ASN1_TFLG_EXPTAG | ASN1_TFLG_CONTEXT)
#define ASN1_TFLG_UNIVERSAL 0x00
#define ASN1_TFLG_APPLICATION 0x40
#define ASN1_TFLG_CONTEXT 0x80
#define ASN1_TFLG_PRIVATE 0xC0
#define ASN1_TFLG_TAG_CLASS 0xC0
#define ASN1_TFLG_ADB_OID 0x100
#define ASN1_TFLG_ADB_INT 0x200
#define ASN1_TFLG_ADB_MASK 0x300
#define ASN1_TFLG_NDEF 0x800
#define ASN1_TFLG_EMBED 0x1000

/* The class argument of the encoder carries this bit to ask for
 * indefinite lengths where a template allows them. */
#define ASN1_TFLG_NDEF_REQUEST 0x800

/* ---- auxiliary flags (ASN1_AUX.flags) ---- */

#define ASN1_AFLG_REFCOUNT 0x1
#define ASN1_AFLG_ENCODING 0x2
#define ASN1_AFLG_BROKEN 0x4
#define ASN1_AFLG_CONST_CB 0x8

/* ---- item callback operations ---- */

#define ASN1_OP_NEW_PRE 0
#define ASN1_OP_NEW_POST 1
#define ASN1_OP_FREE_PRE 2
#define ASN1_OP_FREE_POST 3
#define ASN1_OP_D2I_PRE 4
#define ASN1_OP_D2I_POST 5
#define ASN1_OP_I2D_PRE 6
#define ASN1_OP_I2D_POST 7
#define ASN1_OP_PRINT_PRE 8
#define ASN1_OP_PRINT_POST 9
#define ASN1_OP_STREAM_PRE 10
#define ASN1_OP_STREAM_POST 11
#define ASN1_OP_DETACHED_PRE 12
#define ASN1_OP_DETACHED_POST 13
#define ASN1_OP_DUP_PRE 14
#define ASN1_OP_DUP_POST 15
#define ASN1_OP_GET0_LIBCTX 16
#define ASN1_OP_GET0_PROPQ 17

/* ---- records ---- */

typedef struct ASN1_TEMPLATE_st ASN1_TEMPLATE;
typedef struct ASN1_ADB_st ASN1_ADB;
typedef struct ASN1_ADB_TABLE_st ASN1_ADB_TABLE;

/* A template names its item through a getter, so tables can refer to items
 * defined in other modules (and in other openers' data) without relocation
 * order problems. For an ANY DEFINED BY template the getter returns the
 * ASN1_ADB record, cast. */
typedef const ASN1_ITEM *ASN1_ITEM_EXP(void);

struct ASN1_ITEM_st {
  uint8_t itype;
  int32_t utype;
  const ASN1_TEMPLATE *templates;
  int32_t tcount;
  const void *funcs;
  int32_t size;
  const char *sname;
};

struct ASN1_TEMPLATE_st {
  uint32_t flags;
  int32_t tag;
  uint32_t offset;
  const char *field_name;
  ASN1_ITEM_EXP *item;
};

struct ASN1_ADB_TABLE_st {
  int32_t value;
  ASN1_TEMPLATE tt;
};

struct ASN1_ADB_st {
  uint32_t flags;
  uint32_t offset;
  int (*adb_cb)(int32_t *psel);
  const ASN1_ADB_TABLE *tbl;
  int32_t tblcount;
  const ASN1_TEMPLATE *default_tt;
  const ASN1_TEMPLATE *null_tt;
};

typedef int ASN1_aux_cb(int operation, ASN1_VALUE **in, const ASN1_ITEM *it, void *exarg);
typedef int ASN1_aux_const_cb(int operation, const ASN1_VALUE **in, const ASN1_ITEM *it,
                              void *exarg);

typedef struct ASN1_AUX_st {
  void *app_data;
  uint32_t flags;
  int32_t ref_offset;
  int32_t ref_lock;
  ASN1_aux_cb *asn1_cb;
  int32_t enc_offset;
  ASN1_aux_const_cb *asn1_const_cb;
} ASN1_AUX;

typedef struct ASN1_ENCODING_st {
  unsigned char *enc;
  int32_t len;
  int32_t modified;
} ASN1_ENCODING;

/* What the print callbacks receive as their extra argument. */
typedef struct ASN1_PRINT_ARG_st {
  BIO *out;
  int indent;
  const ASN1_PCTX *pctx;
} ASN1_PRINT_ARG;

/* What the streaming callbacks receive as their extra argument. */
typedef struct ASN1_STREAM_ARG_st {
  BIO *out;
  BIO *ndef_bio;
  unsigned char **boundary;
} ASN1_STREAM_ARG;

typedef int ASN1_ex_new_func(ASN1_VALUE **pval, const ASN1_ITEM *it);
typedef int ASN1_ex_new_ex_func(ASN1_VALUE **pval, const ASN1_ITEM *it, KRVN_LIB_CTX *libctx,
                                const char *propq);
typedef void ASN1_ex_free_func(ASN1_VALUE **pval, const ASN1_ITEM *it);
typedef int ASN1_ex_d2i(ASN1_VALUE **pval, const unsigned char **in, long len,
                        const ASN1_ITEM *it, int tag, int aclass, char opt, ASN1_TLC *ctx);
typedef int ASN1_ex_d2i_ex(ASN1_VALUE **pval, const unsigned char **in, long len,
                           const ASN1_ITEM *it, int tag, int aclass, char opt, ASN1_TLC *ctx,
                           KRVN_LIB_CTX *libctx, const char *propq);
typedef int ASN1_ex_i2d(const ASN1_VALUE **pval, unsigned char **out, const ASN1_ITEM *it,
                        int tag, int aclass);
typedef int ASN1_ex_print_func(BIO *out, const ASN1_VALUE **pval, int indent, const char *fname,
                               const ASN1_PCTX *pctx);

typedef struct ASN1_EXTERN_FUNCS_st {
  void *app_data;
  ASN1_ex_new_func *asn1_ex_new;
  ASN1_ex_free_func *asn1_ex_free;
  ASN1_ex_free_func *asn1_ex_clear;
  ASN1_ex_d2i *asn1_ex_d2i;
  ASN1_ex_i2d *asn1_ex_i2d;
  ASN1_ex_print_func *asn1_ex_print;
  ASN1_ex_new_ex_func *asn1_ex_new_ex;
  ASN1_ex_d2i_ex *asn1_ex_d2i_ex;
} ASN1_EXTERN_FUNCS;

typedef int ASN1_primitive_new(ASN1_VALUE **pval, const ASN1_ITEM *it);
typedef void ASN1_primitive_free(ASN1_VALUE **pval, const ASN1_ITEM *it);
typedef int ASN1_primitive_c2i(ASN1_VALUE **pval, const unsigned char *cont, int len, int utype,
                               char *free_cont, const ASN1_ITEM *it);
typedef int ASN1_primitive_i2c(const ASN1_VALUE **pval, unsigned char *cont, int *putype,
                               const ASN1_ITEM *it);
typedef int ASN1_primitive_print(BIO *out, const ASN1_VALUE **pval, const ASN1_ITEM *it,
                                 int indent, const ASN1_PCTX *pctx);

typedef struct ASN1_PRIMITIVE_FUNCS_st {
  void *app_data;
  uint32_t flags;
  ASN1_primitive_new *prim_new;
  ASN1_primitive_free *prim_free;
  ASN1_primitive_free *prim_clear;
  ASN1_primitive_c2i *prim_c2i;
  ASN1_primitive_i2c *prim_i2c;
  ASN1_primitive_print *prim_print;
} ASN1_PRIMITIVE_FUNCS;

/* Decoder context: caches the last header read at the current position. */
struct ASN1_TLC_st {
  uint8_t valid;
  int32_t ret;
  int32_t plen;
  int32_t ptag;
  int32_t pclass;
  int32_t hdrlen;
};

/* ---- codec entry points ---- */

ASN1_VALUE *ASN1_item_new(const ASN1_ITEM *it);
ASN1_VALUE *ASN1_item_new_ex(const ASN1_ITEM *it, KRVN_LIB_CTX *libctx, const char *propq);
int ASN1_item_ex_new(ASN1_VALUE **pval, const ASN1_ITEM *it);
void ASN1_item_free(ASN1_VALUE *val, const ASN1_ITEM *it);
void ASN1_item_ex_free(ASN1_VALUE **pval, const ASN1_ITEM *it);

ASN1_VALUE *ASN1_item_d2i(ASN1_VALUE **val, const unsigned char **in, long len,
                          const ASN1_ITEM *it);
ASN1_VALUE *ASN1_item_d2i_ex(ASN1_VALUE **val, const unsigned char **in, long len,
                             const ASN1_ITEM *it, KRVN_LIB_CTX *libctx, const char *propq);
int ASN1_item_ex_d2i(ASN1_VALUE **pval, const unsigned char **in, long len, const ASN1_ITEM *it,
                     int tag, int aclass, char opt, ASN1_TLC *ctx);
unsigned long ASN1_tag2bit(int tag);

int ASN1_item_i2d(const ASN1_VALUE *val, unsigned char **out, const ASN1_ITEM *it);
int ASN1_item_ndef_i2d(const ASN1_VALUE *val, unsigned char **out, const ASN1_ITEM *it);
int ASN1_item_ex_i2d(const ASN1_VALUE **pval, unsigned char **out, const ASN1_ITEM *it, int tag,
                     int aclass);

const ASN1_ITEM *ASN1_ITEM_lookup(const char *name);
const ASN1_ITEM *ASN1_ITEM_get(size_t i);

/* ---- printing items ----
 *
 * The print context selects what the item printer shows; a null context
 * means the flags ASN1_PCTX_FLAGS_SHOW_ABSENT and nothing else. */

#define ASN1_PCTX_FLAGS_SHOW_ABSENT 0x001UL
#define ASN1_PCTX_FLAGS_SHOW_SEQUENCE 0x002UL
#define ASN1_PCTX_FLAGS_SHOW_SSOF 0x004UL
#define ASN1_PCTX_FLAGS_SHOW_TYPE 0x008UL
#define ASN1_PCTX_FLAGS_NO_ANY_TYPE 0x010UL
#define ASN1_PCTX_FLAGS_NO_FIELD_NAME 0x040UL
#define ASN1_PCTX_FLAGS_SHOW_FIELD_STRUCT_NAME 0x080UL
#define ASN1_PCTX_FLAGS_NO_STRUCT_NAME 0x100UL

int ASN1_item_print(BIO *out, const ASN1_VALUE *ifld, int indent, const ASN1_ITEM *it,
                    const ASN1_PCTX *pctx);

ASN1_PCTX *ASN1_PCTX_new(void);
void ASN1_PCTX_free(ASN1_PCTX *p);
unsigned long ASN1_PCTX_get_flags(const ASN1_PCTX *p);
void ASN1_PCTX_set_flags(ASN1_PCTX *p, unsigned long flags);
unsigned long ASN1_PCTX_get_nm_flags(const ASN1_PCTX *p);
void ASN1_PCTX_set_nm_flags(ASN1_PCTX *p, unsigned long flags);
unsigned long ASN1_PCTX_get_cert_flags(const ASN1_PCTX *p);
void ASN1_PCTX_set_cert_flags(ASN1_PCTX *p, unsigned long flags);
unsigned long ASN1_PCTX_get_oid_flags(const ASN1_PCTX *p);
void ASN1_PCTX_set_oid_flags(ASN1_PCTX *p, unsigned long flags);
unsigned long ASN1_PCTX_get_str_flags(const ASN1_PCTX *p);
void ASN1_PCTX_set_str_flags(ASN1_PCTX *p, unsigned long flags);

/* The scan context: created and queried by applications; nothing in the
 * toolkit walks a value with it. */
typedef struct asn1_sctx_st ASN1_SCTX;

ASN1_SCTX *ASN1_SCTX_new(int (*scan_cb)(ASN1_SCTX *ctx));
void ASN1_SCTX_free(ASN1_SCTX *p);
const ASN1_ITEM *ASN1_SCTX_get_item(ASN1_SCTX *p);
const ASN1_TEMPLATE *ASN1_SCTX_get_template(ASN1_SCTX *p);
unsigned long ASN1_SCTX_get_flags(ASN1_SCTX *p);
void ASN1_SCTX_set_app_data(ASN1_SCTX *p, void *data);
void *ASN1_SCTX_get_app_data(ASN1_SCTX *p);

/* ---- declaring items ----
 *
 * An item is a constant record reached through its getter `name_it`. */

#ifdef __cplusplus
#define KRVN_ASN1_EXTERN_C extern "C"
#else
#define KRVN_ASN1_EXTERN_C
#endif

#define KRVN_DECLARE_ASN1_ITEM(name) const ASN1_ITEM *name##_it(void)

#define KRVN_ASN1_ITEM_DEF(name, itype, utype, tt, tcount, funcs, size, sname)            \
  static const ASN1_ITEM name##_item_rec = {(itype), (utype), (tt), (tcount), (funcs),      \
                                            (size), (sname)};                               \
  KRVN_ASN1_EXTERN_C const ASN1_ITEM *name##_it(void) { return &name##_item_rec; }

#define KRVN_ASN1_COUNT(tt) ((int32_t)(sizeof(tt) / sizeof((tt)[0])))

/* A primitive of universal tag `utype`; `size` is its per-type data. */
#define KRVN_ASN1_PRIMITIVE_ITEM(name, utype, size) \
  KRVN_ASN1_ITEM_DEF(name, ASN1_ITYPE_PRIMITIVE, utype, NULL, 0, NULL, size, #name)

/* A primitive with its own content functions. */
#define KRVN_ASN1_PRIMITIVE_FUNCS_ITEM(name, utype, funcs, size) \
  KRVN_ASN1_ITEM_DEF(name, ASN1_ITYPE_PRIMITIVE, utype, NULL, 0, funcs, size, #name)

/* A string that may be any universal type whose tag bit is in `mask`. */
#define KRVN_ASN1_MSTRING_ITEM(name, mask)                                 \
  KRVN_ASN1_ITEM_DEF(name, ASN1_ITYPE_MSTRING, mask, NULL, 0, NULL,         \
                     (int32_t)sizeof(ASN1_STRING), #name)

/* A SEQUENCE over record type `stname` with the template table `tt`. */
#define KRVN_ASN1_SEQUENCE_ITEM(name, stname, tt, aux)                                        \
  KRVN_ASN1_ITEM_DEF(name, ASN1_ITYPE_SEQUENCE, V_ASN1_SEQUENCE, tt, KRVN_ASN1_COUNT(tt), aux, \
                     (int32_t)sizeof(stname), #name)

#define KRVN_ASN1_NDEF_SEQUENCE_ITEM(name, stname, tt, aux)                               \
  KRVN_ASN1_ITEM_DEF(name, ASN1_ITYPE_NDEF_SEQUENCE, V_ASN1_SEQUENCE, tt,                   \
                     KRVN_ASN1_COUNT(tt), aux, (int32_t)sizeof(stname), #name)

/* A CHOICE whose selector is the int32_t field `selector` of `stname`. */
#define KRVN_ASN1_CHOICE_ITEM(name, stname, selector, tt, aux)                            \
  KRVN_ASN1_ITEM_DEF(name, ASN1_ITYPE_CHOICE, (int32_t)offsetof(stname, selector), tt,      \
                     KRVN_ASN1_COUNT(tt), aux, (int32_t)sizeof(stname), #name)

/* A type defined by a single SET OF / SEQUENCE OF template `tt1`. */
#define KRVN_ASN1_ITEM_TEMPLATE_ITEM(name, tt1) \
  KRVN_ASN1_ITEM_DEF(name, ASN1_ITYPE_PRIMITIVE, -1, &(tt1), 0, NULL, 0, #name)

#define KRVN_ASN1_EXTERN_ITEM(name, funcs) \
  KRVN_ASN1_ITEM_DEF(name, ASN1_ITYPE_EXTERN, V_ASN1_SEQUENCE, NULL, 0, funcs, 0, #name)

/* A template for field `field` of record `stname`, of item `type`. */
#define KRVN_ASN1_TT(flags, tag, stname, field, type) \
  {(flags), (tag), (uint32_t)offsetof(stname, field), #field, type##_it}

/* A template without a parent record (item templates). */
#define KRVN_ASN1_TT_ITEM(flags, tag, name, type) {(flags), (tag), 0, name, type##_it}

/* ---- INTEGER fields kept as native numbers ---- */

#define ASN1_LONG_UNDEF 0x7FFFFFFFL
#define INTxx_FLAG_ZERO_DEFAULT (1 << 0)
#define INTxx_FLAG_SIGNED (1 << 1)

KRVN_DECLARE_ASN1_ITEM(BIGNUM);
KRVN_DECLARE_ASN1_ITEM(CBIGNUM);
KRVN_DECLARE_ASN1_ITEM(LONG);
KRVN_DECLARE_ASN1_ITEM(ZLONG);
KRVN_DECLARE_ASN1_ITEM(INT32);
KRVN_DECLARE_ASN1_ITEM(UINT32);
KRVN_DECLARE_ASN1_ITEM(ZINT32);
KRVN_DECLARE_ASN1_ITEM(ZUINT32);
KRVN_DECLARE_ASN1_ITEM(INT64);
KRVN_DECLARE_ASN1_ITEM(UINT64);
KRVN_DECLARE_ASN1_ITEM(ZINT64);
KRVN_DECLARE_ASN1_ITEM(ZUINT64);

#ifdef __cplusplus
}
#endif

#endif
