// Slots for the toolkit's macros: a caller without the macro gets the call
// it would have made, with the file and line the interface description
// fixes for it.
#ifndef QUORIX_FRAME_MACRO_FORMS_H
#define QUORIX_FRAME_MACRO_FORMS_H

#include <cstddef>
#include <cstdint>

#include "include/korvane/evp.h"
#include "include/korvane/ex_data.h"
#include "include/korvane/x509.h"
#include "platform/common/amiga_types.h"

namespace frame::macro {

char *strdup_entry(struct Interface *self, const char *str);
void *memdup_entry(struct Interface *self, const void *data, size_t siz);
char *strndup_entry(struct Interface *self, const char *str, size_t s);

// The old error-raising call: a new error record with the caller's file and
// line, under this form's own name; the function code is not used.
void put_error_entry(struct Interface *self, int lib, int func, int reason, const char *file, int line);

// CRYPTO_get_ex_new_index for a fixed class, the caller's arguments passed on.
int ex_new_index_for_class(struct Interface *self, int class_index, int32_t argl, void *argp,
                           CRYPTO_EX_new *new_func, CRYPTO_EX_dup *dup_func, CRYPTO_EX_free *free_func);
template <int Class>
int ex_new_index_entry(struct Interface *self, int32_t argl, void *argp, CRYPTO_EX_new *new_func,
                       CRYPTO_EX_dup *dup_func, CRYPTO_EX_free *free_func) {
  return ex_new_index_for_class(self, Class, argl, argp, new_func, dup_func, free_func);
}

// The flag word of the cipher a cipher context runs.
unsigned long cipher_ctx_flags_entry(struct Interface *self, const EVP_CIPHER_CTX *ctx);

// The canonical name hash in the default context, with no properties and
// no success flag.
unsigned long name_canonical_hash_entry(struct Interface *self, const X509_NAME *name);

// KORVANE_init_crypto with fixed options and no settings.
int init_crypto_with(struct Interface *self, uint64_t opts);
template <uint32_t Opts>
int init_crypto_entry(struct Interface *self) {
  return init_crypto_with(self, Opts);
}

// KORVANE_init_ssl with fixed options and no settings.
int init_ssl_with(struct Interface *self, uint64_t opts);
template <uint32_t Opts>
int init_ssl_entry(struct Interface *self) {
  return init_ssl_with(self, Opts);
}

}  // namespace frame::macro

#endif
