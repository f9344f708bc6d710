// The name map. Names are keyed by their first 63 characters with bit 5 of
// every byte cleared, so letters of either case meet; the hash table is
// append-only, so a look-up by name takes no lock.
#include "include/internal/namemap.h"

#include <cstdint>
#include <cstring>

#include "runtime/runtime.h"
#include "include/internal/hashtable.h"
#include "include/internal/lib_ctx.h"
#include "include/korvane/crypto.h"
#include "include/korvane/crypto_str.h"
#include "include/korvane/cryptoerr.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "include/korvane/init.h"
#include "include/korvane/objects.h"
#include "include/korvane/stack.h"

namespace {

constexpr size_t kKeyChars = 63;
constexpr uint32_t kStoredBit = 0x80000000U;
constexpr int kOidTextSize = 50;

// The key is the folded name without the zero bytes it would end in when
// padded to a fixed size (a space folds to zero): two names meet exactly
// when their padded forms would, and a short name is hashed and compared
// in as many bytes as it has. Folding clears a bit of every byte, so it
// goes a word at a time; the word the name ends in is zeroed first, so no
// byte folded is one the copy did not write.
struct name_key {
  HT_KEY header;
  uint8_t bytes[kKeyChars + 1];

  explicit name_key(const char *name) {
    const size_t len = strnlen(name, kKeyChars);
    std::memset(bytes + (len & ~size_t{3}), 0, 4);
    std::memcpy(bytes, name, len);
    for (size_t i = 0; i < len; i += 4) {
      uint32_t word;
      std::memcpy(&word, bytes + i, sizeof word);
      word &= 0xDFDFDFDFU;
      std::memcpy(bytes + i, &word, sizeof word);
    }
    size_t kept = len;
    while (kept > 0 && bytes[kept - 1] == 0) --kept;
    header.keysize = kept;
    header.keybuf = bytes;
  }
};

}  // namespace

struct krvn_namemap_st {
  uint32_t stored;
  HT *namenum_ht;
  CRYPTO_RWLOCK *lock;
  KORVANE_STACK *numnames;  // element number-1: the names of that identity
  int32_t max_number;
};

namespace {

void free_names(void *names) { KORVANE_sk_pop_free(static_cast<KORVANE_STACK *>(names), [](void *s) { KRVN_free(s); }); }

int lookup(const KRVN_NAMEMAP *map, const char *name) {
  name_key key(name);
  HT_VALUE *v = krvn_ht_get(map->namenum_ht, &key.header);
  return v == nullptr ? 0 : static_cast<int>(reinterpret_cast<intptr_t>(v->value));
}

// The write lock is held.
int add_name_locked(KRVN_NAMEMAP *map, int number, const char *name) {
  if (int existing = lookup(map, name); existing != 0) return existing;
  KORVANE_STACK *names = nullptr;
  const bool fresh = number <= 0;
  if (!fresh) {
    names = static_cast<KORVANE_STACK *>(KORVANE_sk_value(map->numnames, number - 1));
    if (names == nullptr) return 0;
  } else if ((names = KORVANE_sk_new_null()) == nullptr) {
    return 0;
  }
  char *copy = KRVN_strdup(name);
  if (copy == nullptr || KORVANE_sk_push(names, copy) == 0) {
    KRVN_free(copy);
    if (fresh) KORVANE_sk_free(names);
    return 0;
  }
  if (fresh) {
    if (KORVANE_sk_push(map->numnames, names) == 0) {
      free_names(names);
      return 0;
    }
    number = KORVANE_sk_num(map->numnames);
  }
  __atomic_store_n(&map->max_number, number, __ATOMIC_RELEASE);
  name_key key(name);
  HT_VALUE val = {reinterpret_cast<void *>(static_cast<intptr_t>(number)), nullptr, {0, nullptr}};
  const int rc = krvn_ht_insert(map->namenum_ht, &key.header, &val, nullptr);
  if (rc == 0) return 0;
  if (rc < 0) {
    ERR_raise_data(ERR_LIB_CRYPTO, CRYPTO_R_TOO_MANY_NAMES, nullptr);
    return 0;
  }
  return number;
}

// The first-use filling: the classic names, each group one identity.
void import_nid(KRVN_NAMEMAP *map, int base_nid, int nid, const char *pem_name) {
  int num = 0;
  if (base_nid != 0) {
    num = krvn_namemap_add_name(map, num, OBJ_nid2sn(base_nid));
    num = krvn_namemap_add_name(map, num, OBJ_nid2ln(base_nid));
  }
  if (nid != 0) {
    num = krvn_namemap_add_name(map, num, OBJ_nid2sn(nid));
    num = krvn_namemap_add_name(map, num, OBJ_nid2ln(nid));
    char oid[kOidTextSize];
    if (const ASN1_OBJECT *obj = OBJ_nid2obj(nid);
        obj != nullptr && OBJ_obj2txt(oid, sizeof oid, obj, 1) > 0 && oid[0] != '\0')
      num = krvn_namemap_add_name(map, num, oid);
  }
  if (pem_name != nullptr) krvn_namemap_add_name(map, num, pem_name);
}

// A classic entry counts by the record it leads to, never by a name: an
// alias's target may itself be another object's name ("RSA-SHA1-2" leads
// through "RSA-SHA1", sha1WithRSAEncryption's short name, to the SHA-1
// record), and counting by it would make that object an identity here. A
// cipher counts by its family, so a mode's variants add no names here.
void import_classic_cipher(const OBJ_NAME *entry, void *arg) {
  const auto *cipher = reinterpret_cast<const EVP_CIPHER *>(OBJ_NAME_get(entry->name, entry->type));
  if (cipher != nullptr) import_nid(static_cast<KRVN_NAMEMAP *>(arg), 0, EVP_CIPHER_get_type(cipher), nullptr);
}

void import_classic_digest(const OBJ_NAME *entry, void *arg) {
  const auto *md = reinterpret_cast<const EVP_MD *>(OBJ_NAME_get(entry->name, entry->type));
  if (md != nullptr) import_nid(static_cast<KRVN_NAMEMAP *>(arg), 0, EVP_MD_get_type(md), nullptr);
}

// The legacy key types join their names, object identifiers and PEM names
// to the identity their base type has. X9.42 DH also answers to "DHX", and
// SM2 keys, though their records lead to EC, are an identity of their own.
// The DSA-with-SHA-1 aliases lead to DSA-SHA, not to DSA, so their names
// make the identity of that signature and not of the DSA key type.
void import_key_types(KRVN_NAMEMAP *map) {
  constexpr int kNidX942Dh = 920;
  constexpr int kNidSm2 = 1172;
  const int count = EVP_PKEY_asn1_get_count();
  for (int i = 0; i < count; ++i) {
    int nid = 0, base = 0, flags = 0;
    const char *pem = nullptr;
    if (EVP_PKEY_asn1_get0_info(&nid, &base, &flags, nullptr, &pem, EVP_PKEY_asn1_get0(i)) == 0 || nid == 0)
      continue;
    if ((flags & ASN1_PKEY_ALIAS) == 0) {
      if (nid == kNidX942Dh) import_nid(map, 0, kNidX942Dh, "DHX");
      import_nid(map, 0, nid, pem);
    } else {
      import_nid(map, nid == kNidSm2 ? 0 : base, nid, pem);
    }
  }
}

}  // namespace

extern "C" {

KRVN_NAMEMAP *krvn_namemap_new(KRVN_LIB_CTX *libctx) {
  auto *map = static_cast<KRVN_NAMEMAP *>(KRVN_zalloc(sizeof(KRVN_NAMEMAP)));
  if (map == nullptr) return nullptr;
  HT_CONFIG conf = {libctx, nullptr, krvn_ht_word_hash, 2048, 1, 1};
  if ((map->lock = CRYPTO_THREAD_lock_new()) == nullptr || (map->numnames = KORVANE_sk_new_null()) == nullptr ||
      (map->namenum_ht = krvn_ht_new(&conf)) == nullptr) {
    krvn_namemap_free(map);
    return nullptr;
  }
  return map;
}

void krvn_namemap_free(KRVN_NAMEMAP *map) {
  if (map == nullptr || map->stored != 0) return;
  KORVANE_sk_pop_free(map->numnames, free_names);
  krvn_ht_free(map->namenum_ht);
  CRYPTO_THREAD_lock_free(map->lock);
  KRVN_free(map);
}

void *krvn_stored_namemap_new(KRVN_LIB_CTX *libctx) {
  KRVN_NAMEMAP *map = krvn_namemap_new(libctx);
  if (map != nullptr) map->stored = kStoredBit;
  return map;
}

void krvn_stored_namemap_free(void *vmap) {
  auto *map = static_cast<KRVN_NAMEMAP *>(vmap);
  if (map == nullptr) return;
  map->stored = 0;
  krvn_namemap_free(map);
}

int krvn_namemap_empty(KRVN_NAMEMAP *map) {
  if (map == nullptr) return 1;
  // Every fetch asks; the number only grows, so a plain atomic read does.
  return __atomic_load_n(&map->max_number, __ATOMIC_ACQUIRE) == 0 ? 1 : 0;
}

KRVN_NAMEMAP *krvn_namemap_stored(KRVN_LIB_CTX *libctx) {
  auto *map = static_cast<KRVN_NAMEMAP *>(krvn_lib_ctx_get_data(libctx, KRVN_LIB_CTX_NAMEMAP_INDEX));
  if (map == nullptr || krvn_namemap_empty(map) == 0) return map;
  KORVANE_init_crypto(KORVANE_INIT_ADD_ALL_CIPHERS | KORVANE_INIT_ADD_ALL_DIGESTS, nullptr);
  OBJ_NAME_do_all(OBJ_NAME_TYPE_CIPHER_METH, import_classic_cipher, map);
  OBJ_NAME_do_all(OBJ_NAME_TYPE_MD_METH, import_classic_digest, map);
  import_key_types(map);
  return map;
}

int krvn_namemap_name2num(const KRVN_NAMEMAP *map, const char *name) {
  if (map == nullptr) map = krvn_namemap_stored(nullptr);
  if (map == nullptr || name == nullptr) return 0;
  return lookup(map, name);
}

int krvn_namemap_name2num_n(const KRVN_NAMEMAP *map, const char *name, size_t name_len) {
  if (name == nullptr) return 0;
  char *copy = KRVN_strndup(name, name_len);
  if (copy == nullptr) return 0;
  const int number = krvn_namemap_name2num(map, copy);
  KRVN_free(copy);
  return number;
}

const char *krvn_namemap_num2name(const KRVN_NAMEMAP *map, int number, size_t idx) {
  if (map == nullptr || number <= 0) return nullptr;
  if (CRYPTO_THREAD_read_lock(map->lock) == 0) return nullptr;
  const char *name = nullptr;
  if (auto *names = static_cast<KORVANE_STACK *>(KORVANE_sk_value(map->numnames, number - 1));
      names != nullptr && idx < static_cast<size_t>(KORVANE_sk_num(names)))
    name = static_cast<const char *>(KORVANE_sk_value(names, static_cast<int>(idx)));
  CRYPTO_THREAD_unlock(map->lock);
  return name;
}

int krvn_namemap_doall_names(const KRVN_NAMEMAP *map, int number, void (*fn)(const char *name, void *data),
                             void *data) {
  if (map == nullptr || number <= 0) return 0;
  if (CRYPTO_THREAD_read_lock(map->lock) == 0) return 0;
  KORVANE_STACK *copy = nullptr;
  if (auto *names = static_cast<KORVANE_STACK *>(KORVANE_sk_value(map->numnames, number - 1)); names != nullptr)
    copy = KORVANE_sk_dup(names);
  CRYPTO_THREAD_unlock(map->lock);
  if (copy == nullptr) return 0;
  const int n = KORVANE_sk_num(copy);
  for (int i = 0; i < n; ++i) krvn_call(fn, static_cast<const char *>(KORVANE_sk_value(copy, i)), data);
  KORVANE_sk_free(copy);
  return n > 0 ? 1 : 0;
}

int krvn_namemap_add_name(KRVN_NAMEMAP *map, int number, const char *name) {
  if (map == nullptr) map = krvn_namemap_stored(nullptr);
  if (name == nullptr || *name == '\0' || map == nullptr) return 0;
  if (CRYPTO_THREAD_write_lock(map->lock) == 0) return 0;
  const int rc = add_name_locked(map, number, name);
  CRYPTO_THREAD_unlock(map->lock);
  return rc;
}

int krvn_namemap_add_names(KRVN_NAMEMAP *map, int number, const char *names, const char separator) {
  if (map == nullptr) {
    ERR_raise_data(ERR_LIB_CRYPTO, ERR_R_PASSED_NULL_PARAMETER, nullptr);
    return 0;
  }
  char *tmp = KRVN_strdup(names);
  if (tmp == nullptr) return 0;
  if (CRYPTO_THREAD_write_lock(map->lock) == 0) {
    KRVN_free(tmp);
    return 0;
  }
  const char *const end = tmp + std::strlen(tmp);
  bool ok = true;
  // Check first, so that a list in conflict registers nothing.
  for (char *p = tmp; ok && p < end;) {
    char *q = std::strchr(p, separator);
    if (q == nullptr) q = p + std::strlen(p);
    *q = '\0';
    if (*p == '\0') {
      ERR_raise_data(ERR_LIB_CRYPTO, CRYPTO_R_BAD_ALGORITHM_NAME, nullptr);
      ok = false;
      break;
    }
    const int this_number = lookup(map, p);
    if (number == 0) {
      number = this_number;
    } else if (this_number != 0 && this_number != number) {
      ERR_raise_data(ERR_LIB_CRYPTO, CRYPTO_R_CONFLICTING_NAMES,
                     "\"%s\" has an existing different identity %d (from \"%s\")", p, this_number, names);
      ok = false;
    }
    p = q + 1;
  }
  for (char *p = tmp; ok && p < end; p += std::strlen(p) + 1) {
    const int this_number = add_name_locked(map, number, p);
    if (number == 0) {
      number = this_number;
    } else if (this_number != number) {
      ERR_raise_data(ERR_LIB_CRYPTO, ERR_R_INTERNAL_ERROR, "Got number %d when expecting %d", this_number, number);
      ok = false;
    }
  }
  CRYPTO_THREAD_unlock(map->lock);
  KRVN_free(tmp);
  return ok ? number : 0;
}

}  // extern "C"
