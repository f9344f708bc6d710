// The hashed-directory lookup: files named from the hash of a subject or
// issuer name and a sequence number, read when a search asks for that
// name. Only file names are tested, so no directory listing is needed.
// The lists already read per hash are remembered under the lookup's own
// lock, which is never held while files are read or with the store's.
#include <cstdio>
#include <cstring>

#include "include/internal/err.h"
#include "include/internal/safe_getenv.h"
#include "include/internal/x509_vfy.h"
#include "include/korvane/crypto_str.h"
#include "include/korvane/err.h"
#include "include/korvane/x509err.h"
#include "include/korvane/x509_vfy.h"
#include "runtime/runtime.h"

// A search by name is turned into a hash, and the recorded directories are tried in turn: files
// for that hash are loaded with rising sequence numbers until one is missing or fails to load. The
// loaders put what they read into the store's cache, and the answer is then taken from that cache,
// not from the file. Directories come in through the control call, so a search made before it has
// nowhere to look. Progress is kept per directory and hash for revocation lists, while
// certificates are read from number 0 again in each search.
struct BY_DIR_HASH {
  uint32_t hash;
  // Also the next sequence number to try: 2 means .r0 and .r1 are read and .r2 comes next.
  int32_t suffix;
};

struct BY_DIR_ENTRY {
  char *dir;
  // The file format handed to the loaders for every file in this directory.
  int32_t dir_type;
  // Kept sorted by hash_cmp and filled by list searches, not by certificate searches.
  KORVANE_STACK_OF(BY_DIR_HASH) *hashes;
};

struct BY_DIR {
  KORVANE_STACK_OF(BY_DIR_ENTRY) *dirs;
  // Readers look up a count under the read lock; adding or raising one needs the write lock.
  CRYPTO_RWLOCK *lock;
};

KRVN_DEFINE_STACK_OF(BY_DIR_HASH)
KRVN_DEFINE_STACK_OF(BY_DIR_ENTRY)

namespace {

// Orders by hash alone, so a key with suffix 0 finds an entry whatever its count. A plain
// subtraction would not do, since the difference of two uint32_t values need not fit the int
// result.
int hash_cmp(const BY_DIR_HASH *const *a, const BY_DIR_HASH *const *b) {
  if ((*a)->hash == (*b)->hash) return 0;
  return (*a)->hash > (*b)->hash ? 1 : -1;
}

void free_hash(BY_DIR_HASH *h) { KRVN_free(h); }

// Also takes half-built entries from add_cert_dir, where dir or hashes can still be null.
void free_entry(BY_DIR_ENTRY *e) {
  if (e == nullptr) return;
  KRVN_free(e->dir);
  sk_BY_DIR_HASH_pop_free(e->hashes, free_hash);
  KRVN_free(e);
}

int new_dir(X509_LOOKUP *lu) {
  auto *a = static_cast<BY_DIR *>(KRVN_zalloc(sizeof(BY_DIR)));
  if (a == nullptr) return 0;
  a->lock = CRYPTO_THREAD_lock_new();
  if (a->lock == nullptr) {
    KRVN_free(a);
    KRVN_RAISE_RETURN(ERR_LIB_X509, ERR_R_CRYPTO_LIB, 0);
  }
  // Set last, so free_dir meets either null or an object that has its lock. The directory stack
  // stays null until the first directory is added.
  lu->method_data = a;
  return 1;
}

void free_dir(X509_LOOKUP *lu) {
  auto *a = static_cast<BY_DIR *>(lu->method_data);
  if (a == nullptr) return;
  sk_BY_DIR_ENTRY_pop_free(a->dirs, free_entry);
  CRYPTO_THREAD_lock_free(a->lock);
  KRVN_free(a);
  lu->method_data = nullptr;
}

// The piece is not null-terminated, so the lengths are compared first; without that, "/a" would
// match the start of "/ab". The match is textual: "/a" and "/a/" count as two directories.
bool known_dir(const BY_DIR *a, const char *piece, size_t len) {
  for (int i = 0; i < sk_BY_DIR_ENTRY_num(a->dirs); ++i) {
    const char *d = sk_BY_DIR_ENTRY_value(a->dirs, i)->dir;
    if (std::strlen(d) == len && std::strncmp(d, piece, len) == 0) return true;
  }
  return false;
}

// Splits the list at semicolons, skipping empty pieces and directories already known: "/a;;/b;/a"
// adds /a and /b and returns 1. A known directory keeps its first type. When a piece fails, those
// added before it stay.
int add_cert_dir(BY_DIR *a, const char *list, int type) {
  KRVN_RAISE_RETURN_IF(list == nullptr || *list == '\0', ERR_LIB_X509, X509_R_INVALID_DIRECTORY, 0);
  const char *s = list;
  for (;;) {
    const char *end = std::strchr(s, ';');
    const size_t len = end == nullptr ? std::strlen(s) : static_cast<size_t>(end - s);
    if (len > 0 && !known_dir(a, s, len)) {
      if (a->dirs == nullptr && (a->dirs = sk_BY_DIR_ENTRY_new_null()) == nullptr)
        KRVN_RAISE_RETURN(ERR_LIB_X509, ERR_R_CRYPTO_LIB, 0);
      auto *e = static_cast<BY_DIR_ENTRY *>(KRVN_zalloc(sizeof(BY_DIR_ENTRY)));
      if (e == nullptr) return 0;
      e->dir_type = type;
      e->dir = KRVN_strndup(s, len);
      e->hashes = sk_BY_DIR_HASH_new(hash_cmp);
      if (e->dir == nullptr || e->hashes == nullptr) {
        free_entry(e);
        return 0;
      }
      if (sk_BY_DIR_ENTRY_push(a->dirs, e) == 0) {
        free_entry(e);
        KRVN_RAISE_RETURN(ERR_LIB_X509, ERR_R_CRYPTO_LIB, 0);
      }
    }
    if (end == nullptr) return 1;
    s = end + 1;
  }
}

int dir_ctrl(X509_LOOKUP *lu, int cmd, const char *argp, long argl, char **) {
  if (cmd != X509_L_ADD_DIR) return 0;
  auto *a = static_cast<BY_DIR *>(lu->method_data);
  // The default ignores argp: the environment variable wins over the built-in directory, and the
  // type is PEM in both cases.
  if (argl == X509_FILETYPE_DEFAULT) {
    const char *dirs = krvn_safe_getenv(X509_get_default_cert_dir_env());
    const int ok = add_cert_dir(a, dirs != nullptr ? dirs : X509_get_default_cert_dir(), X509_FILETYPE_PEM);
    KRVN_RAISE_RETURN_IF(ok == 0, ERR_LIB_X509, X509_R_LOADING_CERT_DIR, 0);
    return 1;
  }
  return add_cert_dir(a, argp, static_cast<int>(argl));
}

// The number of lists of hash h already read from e; 0 when none.
int32_t cached_suffix(BY_DIR *a, BY_DIR_ENTRY *e, uint32_t h) {
  // Without the lock the answer is 0, so the caller starts again at the first list.
  if (CRYPTO_THREAD_read_lock(a->lock) == 0) return 0;
  BY_DIR_HASH key{h, 0};
  const int i = sk_BY_DIR_HASH_find(e->hashes, &key);
  const int32_t k = i < 0 ? 0 : sk_BY_DIR_HASH_value(e->hashes, i)->suffix;
  CRYPTO_THREAD_unlock(a->lock);
  return k;
}

// Counts only grow. Two searches can read the same lists at once, and if one stores 3 and a slower
// one then arrives with 2, the entry stays at 3.
bool remember_suffix(BY_DIR *a, BY_DIR_ENTRY *e, uint32_t h, int32_t k) {
  if (CRYPTO_THREAD_write_lock(a->lock) == 0) return false;
  BY_DIR_HASH key{h, 0};
  const int i = sk_BY_DIR_HASH_find(e->hashes, &key);
  bool ok = true;
  if (i < 0) {
    auto *hent = static_cast<BY_DIR_HASH *>(KRVN_malloc(sizeof(BY_DIR_HASH)));
    ok = hent != nullptr;
    if (ok) {
      *hent = {h, k};
      ok = sk_BY_DIR_HASH_push(e->hashes, hent) != 0;
      if (!ok) KRVN_free(hent);
      // A push leaves the new entry at the end, so the order is restored before the write lock is
      // released and readers find a sorted stack.
      sk_BY_DIR_HASH_sort(e->hashes);
    }
  } else if (sk_BY_DIR_HASH_value(e->hashes, i)->suffix < k) {
    sk_BY_DIR_HASH_value(e->hashes, i)->suffix = k;
  }
  CRYPTO_THREAD_unlock(a->lock);
  return ok;
}

// Any failure to examine the path counts as a missing file, which ends the run of sequence
// numbers.
bool file_exists(const char *path) {
  struct rt_stat st;
  return rt_stat(path, &st) == 0;
}

int get_cert_by_subject_ex(X509_LOOKUP *lu, X509_LOOKUP_TYPE type, const X509_NAME *name, X509_OBJECT *ret,
                           KRVN_LIB_CTX *libctx, const char *propq) {
  if (name == nullptr) return 0;
  // Loading leaves the errors of empty or malformed files; a search that
  // finds its object drops them, down to what the caller had queued.
  ERR_set_mark();
  int ok = 0;
  // Stays null for a wrong type, which skips the hash and the loop but still reaches the end,
  // where the error mark is settled.
  const char *infix = nullptr;
  if (type == X509_LU_X509)
    infix = "";
  else if (type == X509_LU_CRL)
    infix = "r";
  else
    ERR_raise(ERR_LIB_X509, X509_R_WRONG_LOOKUP_TYPE);
  auto *a = static_cast<BY_DIR *>(lu->method_data);
  X509_STORE *xs = lu->store_ctx;
  char *path = nullptr;
  size_t pathlen = 0;
  int hash_ok = 0;
  const uint32_t h = infix == nullptr ? 0 : static_cast<uint32_t>(X509_NAME_canonical_hash_ex(name, libctx, propq, &hash_ok));
  for (int i = 0; infix != nullptr && hash_ok != 0 && i < sk_BY_DIR_ENTRY_num(a->dirs); ++i) {
    BY_DIR_ENTRY *e = sk_BY_DIR_ENTRY_value(a->dirs, i);
    // 17 covers the slash, 8 hex digits, the dot, the "r" of a list, 5 digits and the terminator.
    // A 10-character directory asks for 27 bytes; the buffer is kept for later directories and
    // replaced only by a larger one.
    const size_t need = std::strlen(e->dir) + 17;
    if (need > pathlen) {
      KRVN_free(path);
      path = static_cast<char *>(KRVN_malloc(need));
      pathlen = path == nullptr ? 0 : need;
      if (path == nullptr) {
        ERR_raise(ERR_LIB_X509, ERR_R_BUF_LIB);
        break;
      }
    }
    // Lists resume after those already read, so a file added since then is picked up. Hash
    // 0x1a2b3c with 2 lists read starts at 001a2b3c.r2; a certificate starts at 001a2b3c.0.
    int32_t k = type == X509_LU_CRL ? cached_suffix(a, e, h) : 0;
    const int32_t start = k;
    for (;;) {
      std::snprintf(path, pathlen, "%s%c%08lx.%s%d", e->dir, '/', static_cast<unsigned long>(h), infix,
                    static_cast<int>(k));
      if (!file_exists(path)) break;
      const int n = type == X509_LU_X509 ? X509_load_cert_file_ex(lu, path, e->dir_type, libctx, propq)
                                         : X509_load_crl_file(lu, path, e->dir_type);
      // A file that does not load is not counted, so a later list search tries the same number
      // again.
      if (n == 0) break;
      ++k;
    }
    X509_OBJECT found{};
    bool have = false;
    // Tests k > 0 rather than k > start, because lists read by an earlier search may already hold
    // the answer. The object is copied while locked, as its index may change afterwards; the copy
    // takes no reference.
    if (k > 0 && CRYPTO_THREAD_write_lock(xs->lock) != 0) {
      const int j = X509_OBJECT_idx_by_subject(xs->objs, type, name);
      if (j >= 0) {
        found = *sk_X509_OBJECT_value(xs->objs, j);
        have = true;
      }
      CRYPTO_THREAD_unlock(xs->lock);
    }
    // Done before the object is handed out, so a count that cannot be stored ends the search
    // without a result.
    if (type == X509_LU_CRL && k > start && !remember_suffix(a, e, h, k)) {
      ERR_raise(ERR_LIB_X509, ERR_R_CRYPTO_LIB);
      break;
    }
    if (have) {
      ret->type = found.type;
      ret->data = found.data;
      ok = 1;
      break;
    }
  }
  // Loading may have added objects, so the cache is sorted again, under the write lock because
  // sorting moves its elements.
  if (CRYPTO_THREAD_write_lock(xs->lock) != 0) {
    sk_X509_OBJECT_sort(xs->objs);
    CRYPTO_THREAD_unlock(xs->lock);
  }
  KRVN_free(path);
  if (ok != 0)
    ERR_pop_to_mark();
  else
    ERR_clear_last_mark();
  return ok;
}

int get_cert_by_subject(X509_LOOKUP *lu, X509_LOOKUP_TYPE type, const X509_NAME *name, X509_OBJECT *ret) {
  return get_cert_by_subject_ex(lu, type, name, ret, nullptr, nullptr);
}

}  // namespace

extern "C" {

KRVN_GLOBAL(static, X509_LOOKUP_METHOD, dir_method,
            {const_cast<char *>("Load certs from files in a directory"), new_dir, free_dir, nullptr, nullptr,
             dir_ctrl, get_cert_by_subject, nullptr, nullptr, nullptr, get_cert_by_subject_ex, nullptr});

X509_LOOKUP_METHOD *X509_LOOKUP_hash_dir(void) { return &KRVN_G(dir_method); }

}  // extern "C"
