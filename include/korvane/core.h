/* What the core and a provider hand each other: dispatch tables of numbered
 * functions, algorithm rows and the provider init function. A provider sees
 * its core only as an opaque handle and reaches every core service through
 * the table it is given at initialisation. */
#ifndef KORVANE_CORE_H
#define KORVANE_CORE_H

#include <stddef.h>

#include "korvane/types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The core's handle of one provider, passed back to every core function. */
typedef struct krvn_core_handle_st KRVN_CORE_HANDLE;

/* One numbered function; a table ends with number 0. The pointer is cast
 * to the function's own type by whoever looks the number up. */
typedef struct krvn_dispatch_st {
  int function_id;
  void (*function)(void);
} KRVN_DISPATCH;

/* One (number, value) pair of a provider's table, such as its reason
 * texts; a table ends with number 0. */
typedef struct krvn_item_st {
  unsigned long id;
  void *ptr;
} KRVN_ITEM;

/* One implementation a provider offers; a table ends with a row whose
 * names are null. */
typedef struct krvn_algorithm_st {
  const char *algorithm_names;     /* "SHA2-256:SHA-256:...", first is canonical */
  const char *property_definition; /* "provider=default" */
  const KRVN_DISPATCH *implementation;
  const char *algorithm_description;
} KRVN_ALGORITHM;

/* The core's handle on a stream, as a provider reads and writes it. */
typedef struct krvn_core_bio_st KRVN_CORE_BIO;

/* Asks for a passphrase of at most pass_size bytes; 1 with *pass_len set,
 * 0 on failure. The parameters may say what it is for. */
typedef int KRVN_PASSPHRASE_CALLBACK(char *pass, size_t pass_size, size_t *pass_len, const KRVN_PARAM *params,
                                     void *arg);

typedef int(KRVN_provider_init_fn)(const KRVN_CORE_HANDLE *handle, const KRVN_DISPATCH *in,
                                   const KRVN_DISPATCH **out, void **provctx);

#ifdef __cplusplus
}
#endif

#endif
