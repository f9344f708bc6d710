/*
 * Makes the toolkit calls behind macros on behalf of callers that only have an interface slot. The
 * functions open the interface's data scope, add the arguments that the macro would have fixed and
 * return the toolkit's result. Those taking a class or an option word are shared bodies for the
 * small templates in the header, which supply that value at compile time.
 */
#include "frame/macro_forms.h"

#include "frame/slot_entry.h"
#include "include/korvane/crypto_str.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "include/korvane/ex_data.h"
#include "include/korvane/init.h"
#include "include/korvane/ssl.h"
#include "include/korvane/x509.h"

namespace frame::macro {
namespace {

// Given as the source file of the allocations below, each with its own fixed line number, in place
// of the caller's position.
constexpr const char kGlueFile[] = "src/quorix_glue";

}  // namespace

char *strdup_entry(Interface *self, const char *str) {
  krvn::data::Scope scope(slot::env_of(self));
  return CRYPTO_strdup(str, kGlueFile, 2846);
}

void *memdup_entry(Interface *self, const void *data, size_t siz) {
  krvn::data::Scope scope(slot::env_of(self));
  return CRYPTO_memdup(data, siz, kGlueFile, 19765);
}

char *strndup_entry(Interface *self, const char *str, size_t s) {
  krvn::data::Scope scope(slot::env_of(self));
  return CRYPTO_strndup(str, s, kGlueFile, 19800);
}

void put_error_entry(Interface *self, int lib, int, int reason, const char *file, int line) {
  krvn::data::Scope scope(slot::env_of(self));
  // The order matters: ERR_new opens the record, and the next two calls fill in that same record.
  // The null format adds no text.
  ERR_new();
  ERR_set_debug(file, line, "LIB_OBSOLETE_ERR_put_error");
  ERR_set_error(lib, reason, nullptr);
}

int ex_new_index_for_class(Interface *self, int class_index, int32_t argl, void *argp,
                           CRYPTO_EX_new *new_func, CRYPTO_EX_dup *dup_func, CRYPTO_EX_free *free_func) {
  krvn::data::Scope scope(slot::env_of(self));
  return CRYPTO_get_ex_new_index(class_index, argl, argp, new_func, dup_func, free_func);
}

unsigned long cipher_ctx_flags_entry(Interface *self, const EVP_CIPHER_CTX *ctx) {
  krvn::data::Scope scope(slot::env_of(self));
  // The cipher is borrowed from the context, so nothing is freed here.
  return EVP_CIPHER_get_flags(EVP_CIPHER_CTX_get0_cipher(ctx));
}

unsigned long name_canonical_hash_entry(Interface *self, const X509_NAME *name) {
  krvn::data::Scope scope(slot::env_of(self));
  return X509_NAME_canonical_hash_ex(name, nullptr, nullptr, nullptr);
}

int init_crypto_with(Interface *self, uint64_t opts) {
  krvn::data::Scope scope(slot::env_of(self));
  return KORVANE_init_crypto(opts, nullptr);
}

int init_ssl_with(Interface *self, uint64_t opts) {
  krvn::data::Scope scope(slot::env_of(self));
  return KORVANE_init_ssl(opts, nullptr);
}

}  // namespace frame::macro
