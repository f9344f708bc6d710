// What construction, release, decoding and encoding share about a value
// record: the CHOICE selector, field addresses, ANY DEFINED BY resolution,
// the reference count and the cached encoding.
//
// Records are the types' own structures; the item only gives byte offsets
// into them. Scalar fields whose type the codec knows only by width (the
// selector, the lock handle) are copied with memcpy; the reference count is
// a real int32_t field, so the atomic operations work on it in place.
#include <cstdint>
#include <cstring>

#include "crypto/asn1/asn1_local.h"
#include "include/internal/err.h"
#include "include/internal/refcount.h"
#include "include/korvane/crypto.h"
#include "include/korvane/err.h"
#include "include/korvane/objects.h"

namespace {

unsigned char *record_bytes(ASN1_VALUE *val) { return reinterpret_cast<unsigned char *>(val); }

const unsigned char *record_bytes(const ASN1_VALUE *val) {
  return reinterpret_cast<const unsigned char *>(val);
}

int32_t load_i32(const unsigned char *p) {
  int32_t v;
  memcpy(&v, p, sizeof v);
  return v;
}

void store_i32(unsigned char *p, int32_t v) { memcpy(p, &v, sizeof v); }

// Only counted SEQUENCEs take part in reference counting.
const ASN1_AUX *refcount_aux(const ASN1_ITEM *it) {
  if (it->itype != ASN1_ITYPE_SEQUENCE && it->itype != ASN1_ITYPE_NDEF_SEQUENCE) return nullptr;
  const ASN1_AUX *aux = static_cast<const ASN1_AUX *>(it->funcs);
  if (aux == nullptr || (aux->flags & ASN1_AFLG_REFCOUNT) == 0) return nullptr;
  return aux;
}

// The cache lives in the record only for items whose auxiliary flags say so.
ASN1_ENCODING *encoding_of(const ASN1_VALUE *const *pval, const ASN1_ITEM *it) {
  if (pval == nullptr || *pval == nullptr) return nullptr;
  const ASN1_AUX *aux = krvn_asn1_item_aux(it);
  if (aux == nullptr || (aux->flags & ASN1_AFLG_ENCODING) == 0) return nullptr;
  // The record is the caller's writable value even when reached read-only.
  unsigned char *rec = const_cast<unsigned char *>(record_bytes(*pval));
  return reinterpret_cast<ASN1_ENCODING *>(rec + aux->enc_offset);
}

void reset_encoding(ASN1_ENCODING *enc) {
  enc->enc = nullptr;
  enc->len = 0;
  enc->modified = 1;
}

// The selector an ANY DEFINED BY field is resolved by: the numeric
// identifier of an OBJECT IDENTIFIER field or the value of an INTEGER one.
int32_t selector_value(const ASN1_VALUE *sfld, uint32_t flags) {
  if ((flags & ASN1_TFLG_ADB_OID) != 0)
    return OBJ_obj2nid(reinterpret_cast<const ASN1_OBJECT *>(sfld));
  return static_cast<int32_t>(ASN1_INTEGER_get(reinterpret_cast<const ASN1_INTEGER *>(sfld)));
}

}  // namespace

extern "C" {

int krvn_asn1_get_choice_selector(ASN1_VALUE **pval, const ASN1_ITEM *it) {
  return load_i32(record_bytes(*pval) + it->utype);
}

int krvn_asn1_get_choice_selector_const(const ASN1_VALUE **pval, const ASN1_ITEM *it) {
  return load_i32(record_bytes(*pval) + it->utype);
}

int krvn_asn1_set_choice_selector(ASN1_VALUE **pval, int value, const ASN1_ITEM *it) {
  unsigned char *sel = record_bytes(*pval) + it->utype;
  const int32_t old = load_i32(sel);
  store_i32(sel, value);
  return old;
}

ASN1_VALUE **krvn_asn1_get_field_ptr(ASN1_VALUE **pval, const ASN1_TEMPLATE *tt) {
  return reinterpret_cast<ASN1_VALUE **>(record_bytes(*pval) + tt->offset);
}

const ASN1_VALUE **krvn_asn1_get_const_field_ptr(const ASN1_VALUE **pval, const ASN1_TEMPLATE *tt) {
  // The slot of a read-only parent still has the type the codec hands out.
  unsigned char *rec = const_cast<unsigned char *>(record_bytes(*pval));
  return reinterpret_cast<const ASN1_VALUE **>(rec + tt->offset);
}

const ASN1_TEMPLATE *krvn_asn1_adb_select(const ASN1_VALUE *val, const ASN1_TEMPLATE *tt, int nullerr) {
  // The getter of an ANY DEFINED BY template hands back its ASN1_ADB record.
  const ASN1_ADB *adb = reinterpret_cast<const ASN1_ADB *>(krvn_asn1_template_item(tt));
  const ASN1_VALUE *sfld = nullptr;
  if (val != nullptr) memcpy(&sfld, record_bytes(val) + adb->offset, sizeof sfld);

  if (sfld == nullptr) {
    if (adb->null_tt != nullptr) return adb->null_tt;
  } else {
    int32_t selector = selector_value(sfld, tt->flags);
    KRVN_RAISE_RETURN_IF(adb->adb_cb != nullptr && krvn_call(adb->adb_cb, &selector) == 0,
                         ERR_LIB_ASN1, ASN1_R_UNSUPPORTED_ANY_DEFINED_BY_TYPE, nullptr);
    for (int32_t i = 0; i < adb->tblcount; i++)
      if (adb->tbl[i].value == selector) return &adb->tbl[i].tt;
    if (adb->default_tt != nullptr) return adb->default_tt;
  }

  if (nullerr != 0) ERR_raise(ERR_LIB_ASN1, ASN1_R_UNSUPPORTED_ANY_DEFINED_BY_TYPE);
  return nullptr;
}

int krvn_asn1_lock_counted(ASN1_VALUE **pval, int op, const ASN1_ITEM *it) {
  const ASN1_AUX *aux = refcount_aux(it);
  if (aux == nullptr) return 0;
  if (pval == nullptr || *pval == nullptr) return -1;

  unsigned char *rec = record_bytes(*pval);
  int32_t *count = reinterpret_cast<int32_t *>(rec + aux->ref_offset);
  unsigned char *lock_field = rec + aux->ref_lock;

  switch (op) {
    case 0: {
      __atomic_store_n(count, 1, __ATOMIC_RELEASE);
      CRYPTO_RWLOCK *lock = CRYPTO_THREAD_lock_new();
      KRVN_RAISE_RETURN_IF(lock == nullptr, ERR_LIB_ASN1, ERR_R_CRYPTO_LIB, -1);
      memcpy(lock_field, &lock, sizeof lock);
      return 1;
    }
    case 1:
      return krvn::refcount::add(*count);
    case -1: {
      const int32_t left = krvn::refcount::sub(*count);
      if (left == 0) {
        // The task that saw 0 holds the last reference: nobody else can
        // reach the lock any more.
        CRYPTO_RWLOCK *lock = nullptr;
        memcpy(&lock, lock_field, sizeof lock);
        CRYPTO_RWLOCK *none = nullptr;
        memcpy(lock_field, &none, sizeof none);
        CRYPTO_THREAD_lock_free(lock);
      }
      return left;
    }
    default:
      return -1;
  }
}

void krvn_asn1_enc_init(ASN1_VALUE **pval, const ASN1_ITEM *it) {
  ASN1_ENCODING *enc = encoding_of(pval, it);
  if (enc != nullptr) reset_encoding(enc);
}

void krvn_asn1_enc_free(ASN1_VALUE **pval, const ASN1_ITEM *it) {
  ASN1_ENCODING *enc = encoding_of(pval, it);
  if (enc == nullptr) return;
  KRVN_free(enc->enc);
  reset_encoding(enc);
}

int krvn_asn1_enc_save(ASN1_VALUE **pval, const unsigned char *in, int inlen, const ASN1_ITEM *it) {
  ASN1_ENCODING *enc = encoding_of(pval, it);
  if (enc == nullptr) return 1;

  // Whatever happens below, the old bytes no longer describe the record.
  KRVN_free(enc->enc);
  reset_encoding(enc);
  if (inlen <= 0) return 0;
  unsigned char *copy = static_cast<unsigned char *>(KRVN_malloc(static_cast<uint32_t>(inlen)));
  if (copy == nullptr) return 0;
  memcpy(copy, in, static_cast<size_t>(inlen));
  enc->enc = copy;
  enc->len = inlen;
  enc->modified = 0;
  return 1;
}

int krvn_asn1_enc_restore(int *len, unsigned char **out, const ASN1_VALUE **pval,
                          const ASN1_ITEM *it) {
  const ASN1_ENCODING *enc = encoding_of(pval, it);
  if (enc == nullptr || enc->modified != 0) return 0;
  // A cursor that points nowhere is the measuring pass: nothing to copy.
  if (out != nullptr && *out != nullptr) {
    memcpy(*out, enc->enc, static_cast<size_t>(enc->len));
    *out += enc->len;
  }
  if (len != nullptr) *len = enc->len;
  return 1;
}

}  // extern "C"
