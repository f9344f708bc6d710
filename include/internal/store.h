// What the toolkit uses of stores beyond their public calls: the loader
// registry, the upkeep of the context's store-loader method store, the
// callback that turns a provider loader's objects into results, and the
// directory reader the "file" loader lists directories through.
#ifndef QUORIX_INTERNAL_STORE_H
#define QUORIX_INTERNAL_STORE_H

#include "include/korvane/crypto_str.h"
#include "include/korvane/store.h"
#include "include/korvane/types.h"

extern "C" {

int krvn_store_register_loader_int(KRVN_STORE_LOADER *loader);
KRVN_STORE_LOADER *krvn_store_unregister_loader_int(const char *scheme);
// The registered loader of the scheme (compared case-sensitively), or null
// with "unregistered scheme".
const KRVN_STORE_LOADER *krvn_store_get0_loader_int(const char *scheme);
void krvn_store_destroy_loaders_int(void);
// Toolkit clean-up: the registry goes with its lock.
void krvn_store_cleanup_int(void);

// "passed a null parameter" for a null loader.
int krvn_store_loader_get_number(const KRVN_STORE_LOADER *loader);
// 1 when the context has no store-loader store.
int krvn_store_loader_store_cache_flush(KRVN_LIB_CTX *libctx);
int krvn_store_loader_store_remove_all_provided(const KRVN_PROVIDER *prov);

// The object callback KRVN_STORE_load hands a provider loader, with its
// argument: the result slot and the store context.
struct krvn_store_load_data {
  KRVN_STORE_INFO *v;
  KRVN_STORE_CTX *ctx;
};
int krvn_store_handle_load_result(const KRVN_PARAM params[], void *arg);

// How directories are listed: the entry after the last (null at the end or
// on failure, with the toolkit's error number saying which), and the end
// of a listing. The platform's reader lists nothing; a test may stand one
// in and gets the one it replaced back.
struct krvn_dir_reader {
  const char *(*read)(KORVANE_DIR_CTX **ctx, const char *directory);
  int (*end)(KORVANE_DIR_CTX **ctx);
};
const struct krvn_dir_reader *krvn_dir_reader_get(void);
const struct krvn_dir_reader *krvn_dir_reader_set(const struct krvn_dir_reader *reader);
}

#endif
