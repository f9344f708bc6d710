// Filling a store from files, hashed directories and the default
// locations, through its file, hashed-directory and store-URI lookups.
#include "include/internal/x509_vfy.h"
#include "include/korvane/err.h"
#include "include/korvane/x509_vfy.h"

extern "C" {

// Returns 0 at once for a null name, so the default location is reached only through
// X509_STORE_set_default_paths_ex, never by passing null here.
int X509_STORE_load_file_ex(X509_STORE *xs, const char *file, KRVN_LIB_CTX *libctx, const char *propq) {
  if (file == nullptr) return 0;
  X509_LOOKUP *lu = X509_STORE_add_lookup(xs, X509_LOOKUP_file());
  if (lu == nullptr) return 0;
  // The lookup's answer is folded to 1 or 0: zero and negative results alike count as failure.
  return X509_LOOKUP_ctrl_ex(lu, X509_L_FILE_LOAD, file, X509_FILETYPE_PEM, nullptr, libctx, propq) > 0 ? 1 : 0;
}

int X509_STORE_load_file(X509_STORE *xs, const char *file) {
  return X509_STORE_load_file_ex(xs, file, nullptr, nullptr);
}

int X509_STORE_load_path(X509_STORE *xs, const char *path) {
  if (path == nullptr) return 0;
  X509_LOOKUP *lu = X509_STORE_add_lookup(xs, X509_LOOKUP_hash_dir());
  if (lu == nullptr) return 0;
  return X509_LOOKUP_ctrl(lu, X509_L_ADD_DIR, path, X509_FILETYPE_PEM, nullptr) > 0 ? 1 : 0;
}

// At least one source must be named. The file goes first, and a failure there returns before the
// directory is touched.
int X509_STORE_load_locations_ex(X509_STORE *xs, const char *file, const char *dir, KRVN_LIB_CTX *libctx,
                                 const char *propq) {
  if (file == nullptr && dir == nullptr) return 0;
  if (file != nullptr && X509_STORE_load_file_ex(xs, file, libctx, propq) == 0) return 0;
  // A failure here returns 0 without undoing the file load above, so the store may already have
  // taken in that file.
  if (dir != nullptr && X509_STORE_load_path(xs, dir) == 0) return 0;
  return 1;
}

int X509_STORE_load_locations(X509_STORE *xs, const char *file, const char *dir) {
  return X509_STORE_load_locations_ex(xs, file, dir, nullptr, nullptr);
}

int X509_STORE_set_default_paths_ex(X509_STORE *xs, KRVN_LIB_CTX *libctx, const char *propq) {
  // A missing default file or directory is no error: what loading them
  // queues goes, what the caller had queued before stays.
  ERR_set_mark();
  // Only a failure to attach one of the three lookups makes this function fail; the results of the
  // control calls are dropped on purpose.
  X509_LOOKUP *lu = X509_STORE_add_lookup(xs, X509_LOOKUP_file());
  if (lu == nullptr) {
    // Removes the mark but keeps the errors above it, so the caller can see why the lookup could
    // not be added.
    ERR_clear_last_mark();
    return 0;
  }
  X509_LOOKUP_ctrl_ex(lu, X509_L_FILE_LOAD, nullptr, X509_FILETYPE_DEFAULT, nullptr, libctx, propq);
  lu = X509_STORE_add_lookup(xs, X509_LOOKUP_hash_dir());
  if (lu == nullptr) {
    ERR_clear_last_mark();
    return 0;
  }
  X509_LOOKUP_ctrl(lu, X509_L_ADD_DIR, nullptr, X509_FILETYPE_DEFAULT, nullptr);
  lu = X509_STORE_add_lookup(xs, X509_LOOKUP_store());
  if (lu == nullptr) {
    ERR_clear_last_mark();
    return 0;
  }
  X509_LOOKUP_ctrl_ex(lu, X509_L_ADD_STORE, nullptr, 0, nullptr, libctx, propq);
  // Throws away whatever the three loads queued since the mark, and the mark with it.
  ERR_pop_to_mark();
  return 1;
}

int X509_STORE_set_default_paths(X509_STORE *xs) { return X509_STORE_set_default_paths_ex(xs, nullptr, nullptr); }

}  // extern "C"
