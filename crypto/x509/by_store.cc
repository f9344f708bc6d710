// The store-URI lookup: certificates and lists loaded through the store
// framework from URIs recorded on the lookup. Nothing stays open between
// calls; a search opens each URI again, asking for objects by name.
#include "include/internal/err.h"
#include "include/internal/x509_vfy.h"
#include "include/korvane/crypto_str.h"
#include "include/korvane/err.h"
#include "include/korvane/store.h"
#include "include/korvane/x509_vfy.h"
#include "runtime/runtime.h"

namespace {

// URIs are recorded through the control call without being opened; a search then opens them in
// order, loads matching objects into the store's cache and takes its answer from there. The
// recorded strings form a stack held in the lookup's method_data, and that stack is the only
// state. Both the direct load and the search go through cache_objects, which differs for them in
// the search criterion and in how deep it follows names to further URIs.
void free_uri(char *u) { KRVN_free(u); }

// Null until the first URI is added, which the search and the free function both have to cope
// with.
KORVANE_STACK_OF(KORVANE_STRING) *uris_of(X509_LOOKUP *lu) {
  return static_cast<KORVANE_STACK_OF(KORVANE_STRING) *>(lu->method_data);
}

// Loads objects until the source ends or one fails, and returns the result of the last one
// handled. Objects cached before a failure stay in the store.
int cache_objects(X509_LOOKUP *lu, const char *uri, const KRVN_STORE_SEARCH *criterion, int depth,
                  KRVN_LIB_CTX *libctx, const char *propq) {
  KRVN_STORE_CTX *ctx = KRVN_STORE_open_ex(uri, libctx, propq, nullptr, nullptr, nullptr, nullptr, nullptr);
  if (ctx == nullptr) return 0;
  // The result is ignored on purpose of reading on: a source that cannot search is still read, and
  // the caller looks in the cache by name afterwards.
  if (criterion != nullptr) (void)KRVN_STORE_find(ctx, criterion);
  // A source that yields nothing therefore counts as a failure.
  int ok = 0;
  for (;;) {
    KRVN_STORE_INFO *info = KRVN_STORE_load(ctx);
    if (info == nullptr) break;
    switch (KRVN_STORE_INFO_get_type(info)) {
      case KRVN_STORE_INFO_NAME:
        // A name leads to another URI. With depth 1 it is opened at depth 0, where a further name
        // gives 0 and ends the load, so nesting cannot run on. The name belongs to info, which
        // must outlive the call.
        ok = depth > 0 ? cache_objects(lu, KRVN_STORE_INFO_get0_NAME(info), criterion, depth - 1, libctx, propq) : 0;
        break;
      case KRVN_STORE_INFO_CERT:
        ok = X509_STORE_add_cert(lu->store_ctx, KRVN_STORE_INFO_get0_CERT(info));
        break;
      case KRVN_STORE_INFO_CRL:
        ok = X509_STORE_add_crl(lu->store_ctx, KRVN_STORE_INFO_get0_CRL(info));
        break;
      // Anything else, such as a key, ends the load with 0.
      default:
        ok = 0;
        break;
    }
    // Freed before the result is tested, so the failing object is released too.
    KRVN_STORE_INFO_free(info);
    if (ok == 0) break;
  }
  KRVN_STORE_close(ctx);
  return ok;
}

int by_store_ctrl_ex(X509_LOOKUP *lu, int cmd, const char *argp, long, char **, KRVN_LIB_CTX *libctx,
                     const char *propq) {
  switch (cmd) {
    case X509_L_ADD_STORE: {
      // A null URI adds nothing and still succeeds.
      if (argp == nullptr) return 1;
      KORVANE_STACK_OF(KORVANE_STRING) *uris = uris_of(lu);
      if (uris == nullptr && (uris = sk_KORVANE_STRING_new_null()) == nullptr) return 0;
      // Stored before the push, so a new stack belongs to the lookup and is freed with it even if
      // the copy or the push fails.
      lu->method_data = uris;
      char *copy = KRVN_strdup(argp);
      if (copy == nullptr || sk_KORVANE_STRING_push(uris, copy) == 0) {
        KRVN_free(copy);
        return 0;
      }
      return 1;
    }
    case X509_L_LOAD_STORE:
      // Loads at once and does not record the URI, so later searches do not open it. Depth 0 means
      // that names are not followed.
      return cache_objects(lu, argp, nullptr, 0, libctx, propq);
    default:
      return 0;
  }
}

int by_store_ctrl(X509_LOOKUP *lu, int cmd, const char *argp, long argl, char **ret) {
  return by_store_ctrl_ex(lu, cmd, argp, argl, ret, nullptr, nullptr);
}

int by_store_subject_ex(X509_LOOKUP *lu, X509_LOOKUP_TYPE type, const X509_NAME *name, X509_OBJECT *ret,
                        KRVN_LIB_CTX *libctx, const char *propq) {
  KRVN_STORE_SEARCH *criterion = KRVN_STORE_SEARCH_by_name(const_cast<X509_NAME *>(name));
  if (criterion == nullptr) return 0;
  KORVANE_STACK_OF(KORVANE_STRING) *uris = uris_of(lu);
  int ok = 0;
  // Stops at the first URI whose load succeeds; later ones are not opened.
  for (int i = 0; ok == 0 && i < sk_KORVANE_STRING_num(uris); ++i)
    ok = cache_objects(lu, sk_KORVANE_STRING_value(uris, i), criterion, 1, libctx, propq);
  KRVN_STORE_SEARCH_free(criterion);
  if (ok == 0) return 0;
  X509_STORE *xs = lu->store_ctx;
  if (CRYPTO_THREAD_write_lock(xs->lock) == 0) return 0;
  X509_OBJECT *found = X509_OBJECT_retrieve_by_subject(xs->objs, type, name);
  X509_OBJECT copy{};
  // Copied under the lock, since the cache may move its elements after the release. Afterwards
  // found is only compared with null, never followed.
  if (found != nullptr) copy = *found;
  CRYPTO_THREAD_unlock(xs->lock);
  if (found == nullptr) return 0;
  // ret carries no reference of its own; the store's search takes one.
  int set = 0;
  // The set call takes a reference, and the free gives it back once ret points to the object. If
  // the set fails there is no reference to return.
  if (copy.type == X509_LU_X509) {
    set = X509_OBJECT_set1_X509(ret, copy.data.x509);
    if (set != 0) X509_free(copy.data.x509);
  } else if (copy.type == X509_LU_CRL) {
    set = X509_OBJECT_set1_X509_CRL(ret, copy.data.crl);
    if (set != 0) X509_CRL_free(copy.data.crl);
  }
  return set;
}

int by_store_subject(X509_LOOKUP *lu, X509_LOOKUP_TYPE type, const X509_NAME *name, X509_OBJECT *ret) {
  return by_store_subject_ex(lu, type, name, ret, nullptr, nullptr);
}

void by_store_free(X509_LOOKUP *lu) {
  sk_KORVANE_STRING_pop_free(uris_of(lu), free_uri);
  lu->method_data = nullptr;
}

}  // namespace

extern "C" {

// Has no function to create state, as the URI stack is made when the first URI is added.
KRVN_GLOBAL(static, X509_LOOKUP_METHOD, store_method,
            {const_cast<char *>("Load certs from STORE URIs"), nullptr, by_store_free, nullptr, nullptr,
             by_store_ctrl, by_store_subject, nullptr, nullptr, nullptr, by_store_subject_ex, by_store_ctrl_ex});

X509_LOOKUP_METHOD *X509_LOOKUP_store(void) { return &KRVN_G(store_method); }

// Only records the URI: one that cannot be opened still gives 1 here, and the failure shows in a
// later search.
int X509_STORE_load_store_ex(X509_STORE *xs, const char *uri, KRVN_LIB_CTX *libctx, const char *propq) {
  if (uri == nullptr) return 0;
  X509_LOOKUP *lu = X509_STORE_add_lookup(xs, X509_LOOKUP_store());
  if (lu == nullptr) return 0;
  return X509_LOOKUP_ctrl_ex(lu, X509_L_ADD_STORE, uri, 0, nullptr, libctx, propq) != 0 ? 1 : 0;
}

int X509_STORE_load_store(X509_STORE *xs, const char *uri) { return X509_STORE_load_store_ex(xs, uri, nullptr, nullptr); }

}  // extern "C"
