// Lookups of the object database: the built-in table first, then the
// per-opener additions.
#include <string.h>

#include "crypto/objects/obj_local.h"
#include "include/internal/bsearch.h"
#include "include/internal/err.h"
#include "include/korvane/crypto.h"
#include "include/korvane/crypto_str.h"
#include "include/korvane/err.h"
#include "include/korvane/objects.h"

namespace {

bool row_present(int n) { return n == 0 || krvn_obj_nid_table[n].nid != NID_undef; }

// Identifiers are a few bytes: words compared inline beat a call. The last
// word overlaps the one before when the length is no multiple of four.
bool same_content(const ASN1_OBJECT *a, const ASN1_OBJECT *b) {
  const int n = a->length;
  if (n != b->length) return false;
  if (n < 4) {
    for (int i = 0; i < n; i++)
      if (a->data[i] != b->data[i]) return false;
    return true;
  }
  const auto word_at = [](const unsigned char *p) {
    uint32_t w;
    memcpy(&w, p, sizeof w);
    return w;
  };
  for (int i = 0; i + 4 < n; i += 4)
    if (word_at(a->data + i) != word_at(b->data + i)) return false;
  return word_at(a->data + n - 4) == word_at(b->data + n - 4);
}

int cmp_sn(const void *key, const void *elem) {
  return strcmp(static_cast<const char *>(key),
                krvn_obj_nid_table[*static_cast<const uint32_t *>(elem)].sn);
}

int cmp_ln(const void *key, const void *elem) {
  return strcmp(static_cast<const char *>(key),
                krvn_obj_nid_table[*static_cast<const uint32_t *>(elem)].ln);
}

int name2nid(const char *s, int long_name) {
  const void *hit = krvn_bsearch(s, long_name ? krvn_obj_by_ln : krvn_obj_by_sn,
                                 krvn_obj_by_name_count, sizeof(uint32_t),
                                 long_name ? cmp_ln : cmp_sn, 0);
  if (hit != nullptr) return krvn_obj_nid_table[*static_cast<const uint32_t *>(hit)].nid;
  int failed = 0;
  return krvn_obj_added_nid_by_name(s, long_name, &failed);
}

}  // namespace

extern "C" {

ASN1_OBJECT *OBJ_nid2obj(int n) {
  if (n == NID_undef) return const_cast<ASN1_OBJECT *>(&krvn_obj_nid_table[0]);
  if (n > 0 && n < kObjNumNids && row_present(n))
    return const_cast<ASN1_OBJECT *>(&krvn_obj_nid_table[n]);
  int failed = 0;
  ASN1_OBJECT *o = krvn_obj_added_by_nid(n, &failed);
  if (o == nullptr && failed == 0) ERR_raise(ERR_LIB_OBJ, OBJ_R_UNKNOWN_NID);
  return o;
}

const char *OBJ_nid2sn(int n) {
  const ASN1_OBJECT *o = OBJ_nid2obj(n);
  return o == nullptr ? nullptr : o->sn;
}

const char *OBJ_nid2ln(int n) {
  const ASN1_OBJECT *o = OBJ_nid2obj(n);
  return o == nullptr ? nullptr : o->ln;
}

int krvn_obj_obj2nid(const ASN1_OBJECT *a, int lock) {
  if (a == nullptr) return NID_undef;
  if (a->nid != NID_undef) return a->nid;
  if (a->length == 0) return NID_undef;
  // Every decoded identifier is looked up here: by the hash of its bytes.
  for (uint32_t i = krvn_obj_data_hash(a->data, a->length);; ++i) {
    const uint16_t n = krvn_obj_by_data_hash[i & (kObjDataSlots - 1)];
    if (n == 0) break;
    if (same_content(a, &krvn_obj_nid_table[n])) return krvn_obj_nid_table[n].nid;
  }
  int failed = 0;
  return krvn_obj_added_nid_by_data(a, lock, &failed);
}

int OBJ_obj2nid(const ASN1_OBJECT *a) { return krvn_obj_obj2nid(a, 1); }

int OBJ_sn2nid(const char *s) { return name2nid(s, 0); }

int OBJ_ln2nid(const char *s) { return name2nid(s, 1); }

ASN1_OBJECT *OBJ_dup(const ASN1_OBJECT *o) {
  if (o == nullptr) return nullptr;
  if ((o->flags & ASN1_OBJECT_FLAG_DYNAMIC) == 0) return const_cast<ASN1_OBJECT *>(o);
  ASN1_OBJECT *r = ASN1_OBJECT_new();
  KRVN_RAISE_RETURN_IF(r == nullptr, ERR_LIB_OBJ, ERR_R_ASN1_LIB, nullptr);
  r->flags = o->flags | ASN1_OBJECT_FLAG_DYNAMIC | ASN1_OBJECT_FLAG_DYNAMIC_STRINGS |
             ASN1_OBJECT_FLAG_DYNAMIC_DATA;
  bool ok = true;
  if (o->length > 0 && o->data != nullptr) {
    r->data = static_cast<const unsigned char *>(
        KRVN_memdup(o->data, static_cast<size_t>(o->length)));
    ok = r->data != nullptr;
  }
  r->length = r->data != nullptr ? o->length : 0;
  r->nid = o->nid;
  if (ok && o->ln != nullptr) {
    r->ln = KRVN_strdup(o->ln);
    ok = r->ln != nullptr;
  }
  if (ok && o->sn != nullptr) {
    r->sn = KRVN_strdup(o->sn);
    ok = r->sn != nullptr;
  }
  if (!ok) {
    ASN1_OBJECT_free(r);
    return nullptr;
  }
  return r;
}

int OBJ_cmp(const ASN1_OBJECT *a, const ASN1_OBJECT *b) {
  const int ret = a->length - b->length;
  if (ret != 0 || a->length == 0) return ret;
  return memcmp(a->data, b->data, static_cast<size_t>(a->length));
}

size_t OBJ_length(const ASN1_OBJECT *obj) {
  return obj == nullptr ? 0 : static_cast<size_t>(obj->length);
}

const unsigned char *OBJ_get0_data(const ASN1_OBJECT *obj) {
  return obj == nullptr ? nullptr : obj->data;
}

const void *OBJ_bsearch(const void *key, const void *base, int num, int size,
                        int (*cmp)(const void *, const void *)) {
  return krvn_bsearch(key, base, num, size, cmp, 0);
}

const void *OBJ_bsearch_ex(const void *key, const void *base, int num, int size,
                           int (*cmp)(const void *, const void *), int flags) {
  return krvn_bsearch(key, base, num, size, cmp, flags);
}

}  // extern "C"
