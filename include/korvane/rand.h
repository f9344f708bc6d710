/* Random bytes: the front end over each library context's generator chain
 * (seed source, primary generator, a public and a private generator per
 * task), the choice of generator types, the replaceable legacy method
 * record, and the seed-file calls. */
#ifndef KORVANE_RAND_H
#define KORVANE_RAND_H

#include <stddef.h>

#include "korvane/randerr.h"
#include "korvane/types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* A replacement for the whole random machinery; any function may be null. */
struct rand_meth_st {
  int (*seed)(const void *buf, int num);
  int (*bytes)(unsigned char *buf, int num);
  void (*cleanup)(void);
  int (*add)(const void *buf, int num, double randomness);
  int (*pseudorand)(unsigned char *buf, int num);
  int (*status)(void);
};

/* ---- the generator chain ---- */

/* Borrowed; each is made on first use. */
EVP_RAND_CTX *RAND_get0_primary(KRVN_LIB_CTX *ctx);
EVP_RAND_CTX *RAND_get0_public(KRVN_LIB_CTX *ctx);
EVP_RAND_CTX *RAND_get0_private(KRVN_LIB_CTX *ctx);
/* The context takes the instance over; the task's previous one is freed. */
int RAND_set0_public(KRVN_LIB_CTX *ctx, EVP_RAND_CTX *rand);
int RAND_set0_private(KRVN_LIB_CTX *ctx, EVP_RAND_CTX *rand);

/* Only until the primary (or the seed source) has been made. */
int RAND_set_DRBG_type(KRVN_LIB_CTX *ctx, const char *drbg, const char *propq, const char *cipher,
                       const char *digest);
int RAND_set_seed_source_type(KRVN_LIB_CTX *ctx, const char *seed, const char *propq);

/* ---- random bytes ---- */

int RAND_bytes_ex(KRVN_LIB_CTX *ctx, unsigned char *buf, size_t num, unsigned int strength);
int RAND_priv_bytes_ex(KRVN_LIB_CTX *ctx, unsigned char *buf, size_t num, unsigned int strength);
int RAND_bytes(unsigned char *buf, int num);
int RAND_priv_bytes(unsigned char *buf, int num);

/* ---- the legacy method record ---- */

const RAND_METHOD *RAND_get_rand_method(void);
/* Null uninstalls: the next query chooses the default again. */
int RAND_set_rand_method(const RAND_METHOD *meth);
int RAND_set_rand_engine(ENGINE *engine);
/* The built-in record, which routes every call back into the chain. */
RAND_METHOD *RAND_Korvane(void);
void RAND_seed(const void *buf, int num);
void RAND_add(const void *buf, int num, double randomness);
int RAND_status(void);
int RAND_poll(void);
int RAND_pseudo_bytes(unsigned char *buf, int num);
void RAND_keep_random_devices_open(int keep);

/* ---- seed files ---- */

/* This system has no seed files: both fail once the name is checked. */
int RAND_load_file(const char *file, long max_bytes);
int RAND_write_file(const char *file);
const char *RAND_file_name(char *buf, size_t size);

#ifdef __cplusplus
}
#endif

#endif
