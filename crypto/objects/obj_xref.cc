// Signature algorithms split into digest and key type and composed back:
// a constant table of the known ones and run-time additions per opener.
#include "include/internal/err.h"
#include "runtime/runtime.h"
#include "include/korvane/crypto.h"
#include "include/korvane/err.h"
#include "include/korvane/init.h"
#include "include/korvane/objects.h"
#include "include/korvane/stack.h"

namespace {

// One signature algorithm with its digest and key type; hash_id 0 means that no separate digest is
// named. The same record serves both directions: lookups by sign_id use one ordering, lookups by
// digest and key type the other. An added triple is a single allocation referenced from two
// stacks, one for each ordering.
struct nid_triple {
  int32_t sign_id;
  int32_t hash_id;
  int32_t pkey_id;
};

#include "crypto/objects/obj_xref.inc"

// Added triples ordered by sign_id. This stack owns them; it stays null until the first addition.
KRVN_GLOBAL(static, KORVANE_STACK *, sig_app, nullptr);
// The same triples ordered by digest and key type, borrowed from sig_app.
KRVN_GLOBAL(static, KORVANE_STACK *, sigx_app, nullptr);
// Guards both stacks. It is made once through sig_once, so sig_ready() has to succeed before
// anything locks it.
KRVN_GLOBAL(static, CRYPTO_RWLOCK *, sig_lock, nullptr);
KRVN_GLOBAL(static, CRYPTO_ONCE, sig_once, CRYPTO_ONCE_STATIC_INIT);

void make_sig_lock(void) { KRVN_G(sig_lock) = CRYPTO_THREAD_lock_new(); }

// The null test is needed besides the run-once result: make_sig_lock cannot report a failed
// allocation, and the once control does not run it a second time.
bool sig_ready(void) {
  // Started toolkit, so that its clean-up ends the additions.
  if (KORVANE_init_crypto(0, nullptr) == 0) return false;
  return CRYPTO_THREAD_run_once(&KRVN_G(sig_once), make_sig_lock) != 0 && KRVN_G(sig_lock) != nullptr;
}

int sig_cmp(const nid_triple *a, const nid_triple *b) { return a->sign_id - b->sign_id; }

// A triple without a digest compares by key type alone.
int sigx_cmp(const nid_triple *a, const nid_triple *b) {
  // Only b's digest is tested for 0. In the table search a is the key and b the table row, so a
  // row without a digest matches whatever digest the caller names: key {0, 64, 6} against a row
  // {s, 0, 6} passes over the difference of 64 and compares 6 with 6.
  int ret = a->hash_id - b->hash_id;
  if (ret != 0 && b->hash_id != 0) return ret;
  return a->pkey_id - b->pkey_id;
}

// kSigoidSrt holds the triples themselves, so the element pointer is already a triple.
int sig_cmp_elem(const void *a, const void *b) {
  return sig_cmp(static_cast<const nid_triple *>(a), static_cast<const nid_triple *>(b));
}
// kSigoidSrtXref holds pointers to triples, so the element needs one more dereference than the key
// does.
int sigx_cmp_elem(const void *a, const void *b) {
  return sigx_cmp(static_cast<const nid_triple *>(a), *static_cast<const nid_triple *const *>(b));
}
// The stacks hold pointers, so their comparators receive the address of a stored pointer on both
// sides.
int sig_sk_cmp(const void *a, const void *b) {
  return sig_cmp(*static_cast<const nid_triple *const *>(a), *static_cast<const nid_triple *const *>(b));
}
int sigx_sk_cmp(const void *a, const void *b) {
  return sigx_cmp(*static_cast<const nid_triple *const *>(a), *static_cast<const nid_triple *const *>(b));
}

constexpr int kNumSig = static_cast<int>(sizeof(kSigoidSrt) / sizeof(kSigoidSrt[0]));
constexpr int kNumSigx = static_cast<int>(sizeof(kSigoidSrtXref) / sizeof(kSigoidSrtXref[0]));

// Callers hold sig_lock. A null stack simply means that nothing has been added yet.
const nid_triple *find_added(KORVANE_STACK *st, const nid_triple *key) {
  if (st == nullptr) return nullptr;
  int idx = KORVANE_sk_find(st, key);
  return idx >= 0 ? static_cast<const nid_triple *>(KORVANE_sk_value(st, idx)) : nullptr;
}

void free_triple(void *p) { KRVN_free(p); }

}  // namespace

extern "C" {

// The built-in table is searched first and without the lock; only a miss goes on to the additions.
// With lock 0 the caller must already hold sig_lock, as OBJ_add_sigid does: taking the read lock
// under its own write lock could block forever. On a result of 0 the outputs are left untouched.
int krvn_obj_find_sigid_algs(int signid, int *pdig_nid, int *ppkey_nid, int lock) {
  if (signid == 0) return 0;
  nid_triple key = {signid, 0, 0};
  const nid_triple *rv =
      static_cast<const nid_triple *>(OBJ_bsearch(&key, kSigoidSrt, kNumSig, sizeof(nid_triple), sig_cmp_elem));
  if (rv == nullptr) {
    if (!sig_ready()) return 0;
    KRVN_RAISE_RETURN_IF(lock && !CRYPTO_THREAD_read_lock(KRVN_G(sig_lock)),
                         ERR_LIB_OBJ, ERR_R_UNABLE_TO_GET_READ_LOCK, 0);
    rv = find_added(KRVN_G(sig_app), &key);
    if (lock) CRYPTO_THREAD_unlock(KRVN_G(sig_lock));
    if (rv == nullptr) return 0;
  }
  if (pdig_nid != nullptr) *pdig_nid = rv->hash_id;
  if (ppkey_nid != nullptr) *ppkey_nid = rv->pkey_id;
  return 1;
}

int OBJ_find_sigid_algs(int signid, int *pdig_nid, int *ppkey_nid) {
  return krvn_obj_find_sigid_algs(signid, pdig_nid, ppkey_nid, 1);
}

// The reverse lookup: a key type is required, while dig_nid may be 0. With a null psignid it only
// tells whether the combination is known.
int OBJ_find_sigid_by_algs(int *psignid, int dig_nid, int pkey_nid) {
  if (pkey_nid == 0) return 0;
  nid_triple key = {0, dig_nid, pkey_nid};
  const nid_triple *const *rv = static_cast<const nid_triple *const *>(
      OBJ_bsearch(&key, kSigoidSrtXref, kNumSigx, sizeof(kSigoidSrtXref[0]), sigx_cmp_elem));
  const nid_triple *found = rv != nullptr ? *rv : nullptr;
  if (found == nullptr) {
    if (!sig_ready()) return 0;
    KRVN_RAISE_RETURN_IF(!CRYPTO_THREAD_read_lock(KRVN_G(sig_lock)),
                         ERR_LIB_OBJ, ERR_R_UNABLE_TO_GET_READ_LOCK, 0);
    found = find_added(KRVN_G(sigx_app), &key);
    CRYPTO_THREAD_unlock(KRVN_G(sig_lock));
    if (found == nullptr) return 0;
  }
  if (psignid != nullptr) *psignid = found->sign_id;
  return 1;
}

int OBJ_add_sigid(int signid, int dig_id, int pkey_id) {
  if (signid == 0 || pkey_id == 0) return 0;
  if (!sig_ready()) return 0;
  // Allocated and filled before the write lock is taken, so each early exit from here on has to
  // free it.
  nid_triple *ntr = static_cast<nid_triple *>(KRVN_malloc(sizeof(nid_triple)));
  if (ntr == nullptr) return 0;
  ntr->sign_id = signid;
  ntr->hash_id = dig_id;
  ntr->pkey_id = pkey_id;
  if (!CRYPTO_THREAD_write_lock(KRVN_G(sig_lock))) {
    ERR_raise(ERR_LIB_OBJ, ERR_R_UNABLE_TO_GET_WRITE_LOCK);
    KRVN_free(ntr);
    return 0;
  }
  int ret = 0;
  int dnid = 0, pnid = 0;
  // The check runs under the same write lock as the insertion, so two threads adding one signid
  // cannot both find it missing. It also covers the built-in table, whose entries therefore cannot
  // be redefined.
  if (krvn_obj_find_sigid_algs(signid, &dnid, &pnid, 0)) {
    // Already known: agreeing is success, a conflicting split is refused.
    ret = dnid == dig_id && pnid == pkey_id ? 1 : 0;
    KRVN_free(ntr);
  } else {
    if (KRVN_G(sig_app) == nullptr) KRVN_G(sig_app) = KORVANE_sk_new(sig_sk_cmp);
    if (KRVN_G(sigx_app) == nullptr) KRVN_G(sigx_app) = KORVANE_sk_new(sigx_sk_cmp);
    if (KRVN_G(sig_app) == nullptr || KRVN_G(sigx_app) == nullptr) {
      KRVN_free(ntr);
    } else if (!KORVANE_sk_push(KRVN_G(sig_app), ntr)) {
      KRVN_free(ntr);
    } else if (KORVANE_sk_push(KRVN_G(sigx_app), ntr)) {
      // The first stack owns the triple from here on.
      ret = 1;
    }
    // Sorting changes the stacks, so it is done while the write lock is held; readers, who share
    // the lock, then find both already in order.
    KORVANE_sk_sort(KRVN_G(sig_app));
    KORVANE_sk_sort(KRVN_G(sigx_app));
  }
  CRYPTO_THREAD_unlock(KRVN_G(sig_lock));
  return ret;
}

// Triples are freed through sig_app alone; sigx_app gives up just its container, since freeing its
// elements too would free each triple twice. sig_once is not reset, so afterwards sig_ready()
// meets a null lock and fails, and only the built-in table still answers.
void OBJ_sigid_free(void) {
  KORVANE_sk_pop_free(KRVN_G(sig_app), free_triple);
  KORVANE_sk_free(KRVN_G(sigx_app));
  CRYPTO_THREAD_lock_free(KRVN_G(sig_lock));
  KRVN_G(sig_app) = nullptr;
  KRVN_G(sigx_app) = nullptr;
  KRVN_G(sig_lock) = nullptr;
}

}  // extern "C"
