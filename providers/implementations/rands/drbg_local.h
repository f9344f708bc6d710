// The frame the three deterministic generators share: the instance record
// with its chaining to a parent generator, the reseed policy, and the
// instantiate, reseed and generate procedures around each mechanism's four
// functions.
#ifndef QUORIX_PROVIDERS_RANDS_DRBG_LOCAL_H
#define QUORIX_PROVIDERS_RANDS_DRBG_LOCAL_H

#include <cstddef>
#include <cstdint>
#include <ctime>

#include "include/internal/dispatch_fn.h"
#include "include/korvane/core.h"
#include "include/korvane/core_names.h"
#include "include/korvane/core_dispatch.h"
#include "include/korvane/crypto.h"
#include "include/korvane/params.h"
#include "include/korvane/types.h"
#include "providers/common/param_descr.h"

extern "C" {

// Splits a generator into a common record, PROV_DRBG, and a mechanism's private state behind its
// data pointer. A mechanism hands its functions to krvn_rand_drbg_new and fills an EntryOps with
// the callbacks for parameters and the zero check. Calls from the dispatch table then land either
// directly on a frame function, as generate and reseed do, or on a static member of Entries, which
// adds the mechanism's EntryOps and forwards. A parent generator is reached only through function
// pointers kept in the record, and the same kind of entries lets a generator of this frame serve
// as a parent itself.
#define KRVN_DRBG_UNINITIALISED 0
// The test generator shares these values. It is allocated zeroed and never sets a state in its
// constructor, so the uninitialised value has to stay 0.
#define KRVN_DRBG_READY 1
#define KRVN_DRBG_ERROR 2

// Bounds a mechanism leaves open.
#define KRVN_DRBG_MAX_LENGTH 2147483647u
// In bytes: 65536 bytes are 2^19 bits, the per-request ceiling of SP 800-90A. The HMAC mechanism
// stores it in max_request when it is created.
#define KRVN_DRBG_MAX_REQUEST 65536u

// Declared ahead of the structure because the function types below take a PROV_DRBG, while the
// structure holds pointers to those types.
typedef struct prov_drbg_st PROV_DRBG;

// Attaches the mechanism's private record to drbg->data and returns 1, or 0 on failure. These
// typedefs name function types, so users write the star themselves.
typedef int(krvn_drbg_new_fn)(PROV_DRBG *drbg);
// Takes void because the same function also sits in the dispatch table as the free entry. It
// releases data first and finishes with krvn_rand_drbg_free.
typedef void(krvn_drbg_free_fn)(void *vdrbg);
// Receives seed material that has already been gathered. HMAC-DRBG mixes it in as entropy, then
// nonce, then personalisation string, and that order affects the result.
typedef int(krvn_drbg_instantiate_fn)(PROV_DRBG *drbg, const unsigned char *ent, size_t ent_len,
                                      const unsigned char *nonce, size_t nonce_len, const unsigned char *pstr,
                                      size_t pstr_len);
// Wipes the mechanism's own state, then ends by calling krvn_prov_drbg_uninstantiate for the
// common part.
typedef int(krvn_drbg_uninstantiate_fn)(PROV_DRBG *drbg);
typedef int(krvn_drbg_reseed_fn)(PROV_DRBG *drbg, const unsigned char *ent, size_t ent_len,
                                 const unsigned char *adin, size_t adin_len);
// Additional input is optional: HMAC-DRBG treats a null pointer or a zero length as none.
typedef int(krvn_drbg_generate_fn)(PROV_DRBG *drbg, unsigned char *out, size_t outlen, const unsigned char *adin,
                                   size_t adin_len);

struct prov_drbg_st {
  CRYPTO_RWLOCK *lock;
  // Untyped here; the HMAC mechanism casts it to PROV_CTX to find the library context for fetching
  // digests and MACs.
  void *provctx;
  krvn_drbg_instantiate_fn *instantiate;
  krvn_drbg_uninstantiate_fn *uninstantiate;
  krvn_drbg_reseed_fn *reseed;
  krvn_drbg_generate_fn *generate;

  // An opaque handle whose type this record does not know. It may only be passed to the parent_
  // functions below.
  void *parent;
  KRVN_FUNC_rand_enable_locking_fn *parent_enable_locking;
  KRVN_FUNC_rand_lock_fn *parent_lock;
  KRVN_FUNC_rand_unlock_fn *parent_unlock;
  KRVN_FUNC_rand_get_ctx_params_fn *parent_get_ctx_params;
  // Not every parent offers this: the test generator's table has a nonce entry, while the seed
  // source's has none.
  KRVN_FUNC_rand_nonce_fn *parent_nonce;
  KRVN_FUNC_rand_get_seed_fn *parent_get_seed;
  // Counterpart of parent_get_seed for buffers the child has to give back. The test generator has
  // no such entry, because it lends out its own stored entropy.
  KRVN_FUNC_rand_clear_seed_fn *parent_clear_seed;

  // In bits. For digest-based mechanisms it follows from the digest size through
  // set_digest_strength.
  unsigned int strength;
  size_t max_request;
  size_t min_entropylen, max_entropylen;
  size_t min_noncelen, max_noncelen;
  size_t max_perslen, max_adinlen;

  unsigned int generate_counter;
  unsigned int reseed_interval;
  time_t reseed_time;
  time_t reseed_time_interval;
  unsigned int reseed_counter;
  unsigned int reseed_next_counter;
  unsigned int parent_reseed_counter;

  // HMAC-DRBG sets this to its digest's output size, for example 32 with SHA-256.
  size_t seedlen;
  // Holds one of the three state values defined at the top.
  int state;
  // Owned by the mechanism: its new function allocates it, its free function releases it, and each
  // callback casts it back to the private type.
  void *data;
};

// parent_dispatch describes the parent's functions, while the last six arguments are the
// mechanism's own. A mechanism wraps this call to fit the three-argument dispatch signature.
PROV_DRBG *krvn_rand_drbg_new(void *provctx, void *parent, const KRVN_DISPATCH *parent_dispatch,
                              krvn_drbg_new_fn *dnew, krvn_drbg_free_fn *dfree,
                              krvn_drbg_instantiate_fn *instantiate, krvn_drbg_uninstantiate_fn *uninstantiate,
                              krvn_drbg_reseed_fn *reseed, krvn_drbg_generate_fn *generate);
// Must be the last step of a mechanism's free, since data can no longer be reached afterwards.
void krvn_rand_drbg_free(PROV_DRBG *drbg);

// Takes no entropy or nonce, unlike the mechanism's instantiate function, which expects both as
// arguments.
int krvn_prov_drbg_instantiate(PROV_DRBG *drbg, unsigned int strength, int prediction_resistance,
                               const unsigned char *pers, size_t perslen);
int krvn_prov_drbg_uninstantiate(PROV_DRBG *drbg);
int krvn_prov_drbg_reseed_unlocked(PROV_DRBG *drbg, int prediction_resistance, const unsigned char *ent,
                                   size_t ent_len, const unsigned char *adin, size_t adinlen);
// Dispatch numbers 6 and 5 of every generator of the frame.
int krvn_prov_drbg_reseed(void *vdrbg, int prediction_resistance, const unsigned char *ent, size_t ent_len,
                          const unsigned char *adin, size_t adinlen);
// Goes into the dispatch table as it stands, hence the void pointer in place of PROV_DRBG.
int krvn_prov_drbg_generate(void *vdrbg, unsigned char *out, size_t outlen, unsigned int strength,
                            int prediction_resistance, const unsigned char *adin, size_t adinlen);

// Dispatch numbers 8, 9, 10, 18 and 19.
int krvn_drbg_enable_locking(void *vctx);
int krvn_drbg_lock(void *vctx);
void krvn_drbg_unlock(void *vctx);
// Together with krvn_drbg_clear_seed this is what a child calls on its parent. The buffer comes
// back through pout and its length as the return value.
size_t krvn_drbg_get_seed(void *vdrbg, unsigned char **pout, int entropy, size_t min_len, size_t max_len,
                          int prediction_resistance, const unsigned char *adin, size_t adin_len);
void krvn_drbg_clear_seed(void *vdrbg, unsigned char *out, size_t outlen);

// The instance lock, when locking is enabled: 1 when taken (or none).
int krvn_drbg_write_lock(PROV_DRBG *drbg);
int krvn_drbg_read_lock(PROV_DRBG *drbg);
void krvn_drbg_unlock_self(PROV_DRBG *drbg);

int krvn_drbg_get_ctx_params_no_lock(PROV_DRBG *drbg, KRVN_PARAM params[], int *complete);
int krvn_drbg_get_ctx_params(PROV_DRBG *drbg, KRVN_PARAM params[]);
// Handles the common parameters; the HMAC mechanism calls it last, after its own digest and MAC
// have been applied.
int krvn_drbg_set_ctx_params(PROV_DRBG *drbg, const KRVN_PARAM params[]);
int krvn_drbg_verify_digest(const EVP_MD *md);

}

// The common parameters every generator of the frame lists after its own.
#define KRVN_DRBG_GETTABLE_COMMON                                                                                  \
  krvn::prov::param_descr(KRVN_RAND_PARAM_STATE, KRVN_PARAM_INTEGER, sizeof(int)),                                 \
      krvn::prov::param_descr(KRVN_RAND_PARAM_STRENGTH, KRVN_PARAM_UNSIGNED_INTEGER, sizeof(unsigned)),            \
      krvn::prov::param_descr(KRVN_RAND_PARAM_MAX_REQUEST, KRVN_PARAM_UNSIGNED_INTEGER, sizeof(size_t)),           \
      krvn::prov::param_descr(KRVN_DRBG_PARAM_MIN_ENTROPYLEN, KRVN_PARAM_UNSIGNED_INTEGER, sizeof(size_t)),        \
      krvn::prov::param_descr(KRVN_DRBG_PARAM_MAX_ENTROPYLEN, KRVN_PARAM_UNSIGNED_INTEGER, sizeof(size_t)),        \
      krvn::prov::param_descr(KRVN_DRBG_PARAM_MIN_NONCELEN, KRVN_PARAM_UNSIGNED_INTEGER, sizeof(size_t)),          \
      krvn::prov::param_descr(KRVN_DRBG_PARAM_MAX_NONCELEN, KRVN_PARAM_UNSIGNED_INTEGER, sizeof(size_t)),          \
      krvn::prov::param_descr(KRVN_DRBG_PARAM_MAX_PERSLEN, KRVN_PARAM_UNSIGNED_INTEGER, sizeof(size_t)),           \
      krvn::prov::param_descr(KRVN_DRBG_PARAM_MAX_ADINLEN, KRVN_PARAM_UNSIGNED_INTEGER, sizeof(size_t)),           \
      krvn::prov::param_descr(KRVN_DRBG_PARAM_RESEED_COUNTER, KRVN_PARAM_UNSIGNED_INTEGER, sizeof(unsigned)),      \
      krvn::prov::param_descr(KRVN_DRBG_PARAM_RESEED_TIME, KRVN_PARAM_INTEGER, sizeof(time_t)),                    \
      krvn::prov::param_descr(KRVN_DRBG_PARAM_RESEED_REQUESTS, KRVN_PARAM_UNSIGNED_INTEGER, sizeof(unsigned)),     \
      krvn::prov::param_descr(KRVN_DRBG_PARAM_RESEED_TIME_INTERVAL, KRVN_PARAM_UNSIGNED_INTEGER, sizeof(uint64_t))
// The dispatch entries every generator of the frame shares, and those of
// the pattern (new and free are each mechanism's own).
#define KRVN_DRBG_DISPATCH_ENTRIES(Entries, gettable, settable)                              \
  KRVN_DISPATCH_ENTRY(KRVN_FUNC_RAND_INSTANTIATE, Entries::instantiate),                     \
      KRVN_DISPATCH_ENTRY(KRVN_FUNC_RAND_UNINSTANTIATE, krvn::drbg::uninstantiate_entry),     \
      KRVN_DISPATCH_ENTRY(KRVN_FUNC_RAND_GENERATE, krvn_prov_drbg_generate),                  \
      KRVN_DISPATCH_ENTRY(KRVN_FUNC_RAND_RESEED, krvn_prov_drbg_reseed),                      \
      KRVN_DISPATCH_ENTRY(KRVN_FUNC_RAND_ENABLE_LOCKING, krvn_drbg_enable_locking),           \
      KRVN_DISPATCH_ENTRY(KRVN_FUNC_RAND_LOCK, krvn_drbg_lock),                               \
      KRVN_DISPATCH_ENTRY(KRVN_FUNC_RAND_UNLOCK, krvn_drbg_unlock),                           \
      KRVN_DISPATCH_ENTRY(KRVN_FUNC_RAND_GETTABLE_CTX_PARAMS, gettable),                      \
      KRVN_DISPATCH_ENTRY(KRVN_FUNC_RAND_SETTABLE_CTX_PARAMS, settable),                      \
      KRVN_DISPATCH_ENTRY(KRVN_FUNC_RAND_GET_CTX_PARAMS, Entries::get_ctx_params),            \
      KRVN_DISPATCH_ENTRY(KRVN_FUNC_RAND_SET_CTX_PARAMS, Entries::set_ctx_params),            \
      KRVN_DISPATCH_ENTRY(KRVN_FUNC_RAND_VERIFY_ZEROIZATION, Entries::verify_zeroization),    \
      KRVN_DISPATCH_ENTRY(KRVN_FUNC_RAND_GET_SEED, krvn_drbg_get_seed),                       \
      KRVN_DISPATCH_ENTRY(KRVN_FUNC_RAND_CLEAR_SEED, krvn_drbg_clear_seed)
// Expands to array elements without a trailing comma or terminator, so a table using it must add a
// comma and param_end() itself.
#define KRVN_DRBG_SETTABLE_COMMON                                                                                  \
  krvn::prov::param_descr(KRVN_DRBG_PARAM_RESEED_REQUESTS, KRVN_PARAM_UNSIGNED_INTEGER, sizeof(unsigned)),         \
      krvn::prov::param_descr(KRVN_DRBG_PARAM_RESEED_TIME_INTERVAL, KRVN_PARAM_UNSIGNED_INTEGER, sizeof(uint64_t))

namespace krvn::drbg {

// The mechanism-specific halves of the frame's entry pattern.
struct EntryOps {
  // Applies the mechanism's parameters and passes the list on to krvn_drbg_set_ctx_params for the
  // common ones, as the HMAC version does.
  int (*set_locked)(PROV_DRBG *drbg, const KRVN_PARAM params[]);
  // Fills in only what the mechanism alone knows, such as its digest name, and returns 0 if a
  // requested value is not available.
  int (*get_own)(PROV_DRBG *drbg, KRVN_PARAM params[]);
  // Returns non-zero only when the mechanism's secret state is entirely zero.
  int (*zeroised)(const PROV_DRBG *drbg);
};

// These functions take the mechanism's callbacks as an argument, which a dispatch signature cannot
// carry; Entries supplies it.
int instantiate_entry(const EntryOps &ops, void *vdrbg, unsigned int strength, int prediction_resistance,
                      const unsigned char *pstr, size_t pstr_len, const KRVN_PARAM params[]);
// Needs no EntryOps, so it is listed in the dispatch table directly rather than through Entries.
int uninstantiate_entry(void *vdrbg);
int set_ctx_params_entry(const EntryOps &ops, void *vdrbg, const KRVN_PARAM params[]);
int get_ctx_params_entry(const EntryOps &ops, void *vdrbg, KRVN_PARAM params[]);
int verify_zeroization_entry(const EntryOps &ops, void *vdrbg);

// An all-zero test for the verify-zeroisation entries.
bool all_zero(const void *p, size_t n);

// A digest's share of the sizes of the digest-based generators: strength
// from the output size (at most 256 bits) and the entropy and nonce
// minimums from the strength.
void set_digest_strength(PROV_DRBG *drbg, size_t blocklen);

// The entries of one mechanism's dispatch table that follow the pattern.
template <const EntryOps &Ops>
struct Entries {
  // The dispatch table stores bare function pointers with no room for extra data. Making Ops a
  // template argument gives each mechanism its own set of functions with the callbacks already
  // fixed. Ops must name an object with static storage, like kOps in the HMAC source.
  static int instantiate(void *vdrbg, unsigned int strength, int prediction_resistance, const unsigned char *pstr,
                         size_t pstr_len, const KRVN_PARAM params[]) {
    return instantiate_entry(Ops, vdrbg, strength, prediction_resistance, pstr, pstr_len, params);
  }
  static int set_ctx_params(void *vdrbg, const KRVN_PARAM params[]) {
    return set_ctx_params_entry(Ops, vdrbg, params);
  }
  static int get_ctx_params(void *vdrbg, KRVN_PARAM params[]) { return get_ctx_params_entry(Ops, vdrbg, params); }
  static int verify_zeroization(void *vdrbg) { return verify_zeroization_entry(Ops, vdrbg); }
};

}  // namespace krvn::drbg

#endif
