// Objects added at run time: one hash table per opener under one lock.
#include <string.h>

#include "crypto/objects/obj_local.h"
#include "include/internal/ctype.h"
#include "include/internal/err.h"
#include "runtime/runtime.h"
#include "include/korvane/bio.h"
#include "include/korvane/crypto.h"
#include "include/korvane/err.h"
#include "include/korvane/init.h"
#include "include/korvane/lhash.h"
#include "include/korvane/objects.h"

namespace {

constexpr int kAddedData = 0;
constexpr int kAddedSname = 1;
constexpr int kAddedLname = 2;
constexpr int kAddedNid = 3;
constexpr int kSuperseded = -1;

struct AddedObj {
  int32_t type;
  ASN1_OBJECT *obj;
};

KRVN_GLOBAL(static, KORVANE_LHASH *, added, nullptr);
KRVN_GLOBAL(static, CRYPTO_RWLOCK *, added_lock, nullptr);
KRVN_GLOBAL(static, CRYPTO_ONCE, added_lock_once, CRYPTO_ONCE_STATIC_INIT);
KRVN_GLOBAL(static, int32_t, new_nid, kObjNumNids);

void make_lock(void) { KRVN_G(added_lock) = CRYPTO_THREAD_lock_new(); }

bool ready(void) {
  if (KORVANE_init_crypto(KORVANE_INIT_LOAD_CONFIG, nullptr) == 0) return false;
  if (CRYPTO_THREAD_run_once(&KRVN_G(added_lock_once), make_lock) == 0) return false;
  return KRVN_G(added_lock) != nullptr;
}

bool lock_read(void) {
  KRVN_RAISE_RETURN_IF(!ready() || CRYPTO_THREAD_read_lock(KRVN_G(added_lock)) == 0,
                       ERR_LIB_OBJ, ERR_R_UNABLE_TO_GET_READ_LOCK, false);
  return true;
}

uint32_t added_hash(const void *item) {
  const AddedObj *ca = static_cast<const AddedObj *>(item);
  const ASN1_OBJECT *a = ca->obj;
  uint32_t ret;
  switch (ca->type) {
    case kAddedData: {
      ret = static_cast<uint32_t>(a->length) << 20;
      for (int32_t i = 0; i < a->length; i++)
        ret ^= static_cast<uint32_t>(a->data[i]) << ((i * 3) % 24);
      break;
    }
    case kAddedSname:
      ret = KORVANE_LH_strhash(a->sn);
      break;
    case kAddedLname:
      ret = KORVANE_LH_strhash(a->ln);
      break;
    case kAddedNid:
      ret = static_cast<uint32_t>(a->nid);
      break;
    default:
      return 0;
  }
  return (ret & 0x3fffffffu) | (static_cast<uint32_t>(ca->type) << 30);
}

int named_cmp(const char *x, const char *y) {
  if (x == nullptr) return -1;
  if (y == nullptr) return 1;
  return strcmp(x, y);
}

int added_cmp(const void *ia, const void *ib) {
  const AddedObj *ca = static_cast<const AddedObj *>(ia);
  const AddedObj *cb = static_cast<const AddedObj *>(ib);
  if (ca->type != cb->type) return ca->type - cb->type;
  const ASN1_OBJECT *a = ca->obj;
  const ASN1_OBJECT *b = cb->obj;
  switch (ca->type) {
    case kAddedData: {
      const int i = a->length - b->length;
      if (i != 0 || a->length == 0) return i;
      return memcmp(a->data, b->data, static_cast<size_t>(a->length));
    }
    case kAddedSname:
      return named_cmp(a->sn, b->sn);
    case kAddedLname:
      return named_cmp(a->ln, b->ln);
    case kAddedNid:
      return a->nid - b->nid;
    default:
      return 0;
  }
}

// Looks `key` up with the lock held; null when absent or no table yet.
ASN1_OBJECT *retrieve(int type, const ASN1_OBJECT *key) {
  if (KRVN_G(added) == nullptr) return nullptr;
  AddedObj ad;
  ad.type = type;
  ad.obj = const_cast<ASN1_OBJECT *>(key);
  const AddedObj *hit = static_cast<const AddedObj *>(KORVANE_LH_retrieve(KRVN_G(added), &ad));
  return hit == nullptr ? nullptr : hit->obj;
}

ASN1_OBJECT *locked_retrieve(int type, const ASN1_OBJECT *key, int *failed) {
  if (!lock_read()) {
    *failed = 1;
    return nullptr;
  }
  ASN1_OBJECT *o = retrieve(type, key);
  CRYPTO_THREAD_unlock(KRVN_G(added_lock));
  return o;
}

void cleanup_zero(void *item) {
  ASN1_OBJECT *o = static_cast<AddedObj *>(item)->obj;
  o->nid = 0;
  o->flags |= ASN1_OBJECT_FLAG_DYNAMIC | ASN1_OBJECT_FLAG_DYNAMIC_STRINGS |
              ASN1_OBJECT_FLAG_DYNAMIC_DATA;
}

void cleanup_count(void *item) { static_cast<AddedObj *>(item)->obj->nid++; }

void cleanup_free(void *item) {
  AddedObj *a = static_cast<AddedObj *>(item);
  if (--a->obj->nid == 0) ASN1_OBJECT_free(a->obj);
  KRVN_free(a);
}

}  // namespace

extern "C" {

int krvn_obj_lock_write(void) {
  KRVN_RAISE_RETURN_IF(!ready() || CRYPTO_THREAD_write_lock(KRVN_G(added_lock)) == 0,
                       ERR_LIB_OBJ, ERR_R_UNABLE_TO_GET_WRITE_LOCK, 0);
  return 1;
}

void krvn_obj_unlock(void) { CRYPTO_THREAD_unlock(KRVN_G(added_lock)); }

ASN1_OBJECT *krvn_obj_added_by_nid(int nid, int *failed) {
  ASN1_OBJECT key{};
  key.nid = nid;
  return locked_retrieve(kAddedNid, &key, failed);
}

int krvn_obj_added_nid_by_name(const char *name, int long_name, int *failed) {
  ASN1_OBJECT key{};
  key.sn = name;
  key.ln = name;
  const ASN1_OBJECT *o = locked_retrieve(long_name ? kAddedLname : kAddedSname, &key, failed);
  return o == nullptr ? NID_undef : o->nid;
}

int krvn_obj_added_nid_by_data(const ASN1_OBJECT *a, int lock, int *failed) {
  if (lock == 0) {
    const ASN1_OBJECT *o = retrieve(kAddedData, a);
    return o == nullptr ? NID_undef : o->nid;
  }
  const ASN1_OBJECT *o = locked_retrieve(kAddedData, a, failed);
  return o == nullptr ? NID_undef : o->nid;
}

int OBJ_new_nid(int num) { return __atomic_fetch_add(&KRVN_G(new_nid), num, __ATOMIC_SEQ_CST); }

int krvn_obj_add_object(const ASN1_OBJECT *obj, int lock) {
  ASN1_OBJECT *o = OBJ_dup(obj);
  if (o == nullptr) return NID_undef;
  AddedObj *ao[4] = {nullptr, nullptr, nullptr, nullptr};
  bool ok = true;
  ao[kAddedNid] = static_cast<AddedObj *>(KRVN_malloc(sizeof(AddedObj)));
  ok = ao[kAddedNid] != nullptr;
  if (ok && o->length != 0 && obj->data != nullptr) {
    ao[kAddedData] = static_cast<AddedObj *>(KRVN_malloc(sizeof(AddedObj)));
    ok = ao[kAddedData] != nullptr;
  }
  if (ok && o->sn != nullptr) {
    ao[kAddedSname] = static_cast<AddedObj *>(KRVN_malloc(sizeof(AddedObj)));
    ok = ao[kAddedSname] != nullptr;
  }
  if (ok && o->ln != nullptr) {
    ao[kAddedLname] = static_cast<AddedObj *>(KRVN_malloc(sizeof(AddedObj)));
    ok = ao[kAddedLname] != nullptr;
  }
  bool locked = false;
  if (ok && lock != 0) {
    ok = krvn_obj_lock_write() != 0;
    locked = ok;
  }
  if (ok && KRVN_G(added) == nullptr) {
    KRVN_G(added) = KORVANE_LH_new(added_hash, added_cmp);
    if (KRVN_G(added) == nullptr) {
      ERR_raise(ERR_LIB_OBJ, ERR_R_CRYPTO_LIB);
      ok = false;
    }
  }
  if (ok) {
    AddedObj *old[4] = {nullptr, nullptr, nullptr, nullptr};
    int done = 0;
    for (int i = kAddedData; i <= kAddedNid; i++) {
      if (ao[i] == nullptr) continue;
      ao[i]->type = i;
      ao[i]->obj = o;
      old[i] = static_cast<AddedObj *>(KORVANE_LH_retrieve(KRVN_G(added), ao[i]));
      if (old[i] != nullptr) old[i]->type = kSuperseded;
      const int errors = KORVANE_LH_error(KRVN_G(added));
      KORVANE_LH_insert(KRVN_G(added), ao[i]);
      if (KORVANE_LH_error(KRVN_G(added)) != errors) {
        // Undo this object's entries so the table is as it was.
        if (old[i] != nullptr) old[i]->type = i;
        for (int k = kAddedData; k < i; k++) {
          if (ao[k] == nullptr) continue;
          KORVANE_LH_delete(KRVN_G(added), ao[k]);
          if (old[k] != nullptr) old[k]->type = k;
        }
        ERR_raise(ERR_LIB_OBJ, ERR_R_CRYPTO_LIB);
        ok = false;
        break;
      }
      done++;
    }
    (void)done;
  }
  if (locked) krvn_obj_unlock();
  if (!ok) {
    for (AddedObj *a : ao) KRVN_free(a);
    ASN1_OBJECT_free(o);
    return NID_undef;
  }
  o->flags &= ~static_cast<uint32_t>(ASN1_OBJECT_FLAG_DYNAMIC | ASN1_OBJECT_FLAG_DYNAMIC_STRINGS |
                                     ASN1_OBJECT_FLAG_DYNAMIC_DATA);
  return o->nid;
}

int OBJ_add_object(const ASN1_OBJECT *obj) { return krvn_obj_add_object(obj, 1); }

int OBJ_create(const char *oid, const char *sn, const char *ln) {
  KRVN_RAISE_RETURN_IF(oid == nullptr && sn == nullptr && ln == nullptr,
                       ERR_LIB_OBJ, ERR_R_PASSED_INVALID_ARGUMENT, 0);
  if ((sn != nullptr && OBJ_sn2nid(sn) != NID_undef) ||
      (ln != nullptr && OBJ_ln2nid(ln) != NID_undef)) {
    KRVN_RAISE_RETURN(ERR_LIB_OBJ, OBJ_R_OID_EXISTS, 0);
  }
  ASN1_OBJECT *tmp;
  if (oid != nullptr) {
    tmp = OBJ_txt2obj(oid, 1);
    if (tmp == nullptr) return 0;
  } else {
    tmp = ASN1_OBJECT_new();
    KRVN_RAISE_RETURN_IF(tmp == nullptr, ERR_LIB_OBJ, ERR_R_ASN1_LIB, 0);
  }
  if (krvn_obj_lock_write() == 0) {
    ASN1_OBJECT_free(tmp);
    return 0;
  }
  int ok = 0;
  if (oid != nullptr && krvn_obj_obj2nid(tmp, 0) != NID_undef) {
    ERR_raise(ERR_LIB_OBJ, OBJ_R_OID_EXISTS);
  } else {
    // A shared row is never changed: the text named a known object.
    tmp->nid = OBJ_new_nid(1);
    if (tmp->nid != NID_undef) {
      tmp->sn = sn;
      tmp->ln = ln;
      ok = krvn_obj_add_object(tmp, 0);
      tmp->sn = nullptr;
      tmp->ln = nullptr;
    }
  }
  krvn_obj_unlock();
  ASN1_OBJECT_free(tmp);
  return ok;
}

int OBJ_create_objects(BIO *in) {
  char buf[512];
  int num = 0;
  for (;;) {
    const int i = BIO_gets(in, buf, 512);
    if (i <= 0) return num;
    buf[i - 1] = 0;
    if (!krvn_ctype_check(static_cast<unsigned char>(buf[0]), CTYPE_MASK_alnum)) return num;
    char *o = buf;
    char *s = buf;
    while (krvn_isdigit(static_cast<unsigned char>(*s)) || *s == '.') s++;
    char *l = nullptr;
    if (*s != 0) {
      *s++ = 0;
      while (krvn_ctype_check(static_cast<unsigned char>(*s), CTYPE_MASK_space)) s++;
      if (*s != 0) {
        l = s;
        while (*l != 0 && !krvn_ctype_check(static_cast<unsigned char>(*l), CTYPE_MASK_space))
          l++;
        if (*l != 0) {
          *l++ = 0;
          while (krvn_ctype_check(static_cast<unsigned char>(*l), CTYPE_MASK_space)) l++;
          if (*l == 0) l = nullptr;
        } else {
          l = nullptr;
        }
      } else {
        s = nullptr;
      }
    } else {
      s = nullptr;
    }
    if (*o == 0) return num;
    if (OBJ_create(o, s, l) == 0) return num;
    num++;
  }
}

void krvn_obj_cleanup_int(void) {
  KORVANE_LHASH *t = KRVN_G(added);
  if (t != nullptr) {
    KORVANE_LH_set_down_load(t, 0);
    KORVANE_LH_doall(t, cleanup_zero);
    KORVANE_LH_doall(t, cleanup_count);
    KORVANE_LH_doall(t, cleanup_free);
    KORVANE_LH_free(t);
    KRVN_G(added) = nullptr;
  }
  CRYPTO_THREAD_lock_free(KRVN_G(added_lock));
  KRVN_G(added_lock) = nullptr;
}

}  // extern "C"
