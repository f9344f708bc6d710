// The engine record and what the engine layer's files share: the global
// engine lock, reference handling, the dynamic list and the clean-up list.
#ifndef QUORIX_CRYPTO_ENGINE_ENG_LOCAL_H
#define QUORIX_CRYPTO_ENGINE_ENG_LOCAL_H

#include <cstdint>

#include "include/korvane/crypto.h"
#include "include/korvane/engine.h"
#include "include/korvane/ex_data.h"

struct engine_st {
  const char *id;
  const char *name;
  const RSA_METHOD *rsa_meth;
  const DSA_METHOD *dsa_meth;
  const DH_METHOD *dh_meth;
  const EC_KEY_METHOD *ec_meth;
  const RAND_METHOD *rand_meth;
  ENGINE_CIPHERS_PTR ciphers;
  ENGINE_DIGESTS_PTR digests;
  ENGINE_PKEY_METHS_PTR pkey_meths;
  ENGINE_PKEY_ASN1_METHS_PTR pkey_asn1_meths;
  ENGINE_GEN_INT_FUNC_PTR destroy;
  ENGINE_GEN_INT_FUNC_PTR init;
  ENGINE_GEN_INT_FUNC_PTR finish;
  ENGINE_CTRL_FUNC_PTR ctrl;
  ENGINE_LOAD_KEY_PTR load_privkey;
  ENGINE_LOAD_KEY_PTR load_pubkey;
  ENGINE_SSL_CLIENT_CERT_PTR load_ssl_client_cert;
  const ENGINE_CMD_DEFN *cmd_defns;
  int flags;
  int32_t struct_ref;  // changed atomically
  int32_t funct_ref;   // under the global engine lock
  CRYPTO_EX_DATA ex_data;
  ENGINE *prev;
  ENGINE *next;
  ENGINE *prev_dyn;
  ENGINE *next_dyn;
  void *dynamic_id;
};

// The lock guarding the list, the dynamic list, every functional count and
// the algorithm tables. engine_lock_init makes it once per opener and
// returns 0 when it could not; engine_lock() is valid after that.
int engine_lock_init(void);
CRYPTO_RWLOCK *engine_lock(void);

// Releases a structural reference; not_locked says whether the caller does
// not already hold the global lock (the dynamic list is unlinked under it).
int engine_free_util(ENGINE *e, int not_locked);

int engine_unlocked_init(ENGINE *e);
int engine_unlocked_finish(ENGINE *e, int unlock_for_handlers);

// Free the public-key methods and key methods the engine's two public-key
// selectors hand out, as the engine record goes.
void engine_pkey_meths_free(ENGINE *e);
void engine_pkey_asn1_meths_free(ENGINE *e);

// Clears every field a dynamically loaded engine sets again on binding.
void engine_set_all_null(ENGINE *e);

int engine_add_dynamic_id(ENGINE *e, void *dynamic_id, int not_locked);
void engine_remove_dynamic_id(ENGINE *e, int not_locked);

// Callbacks run at library clean-up; the tables go first, the list last.
typedef void(ENGINE_CLEANUP_CB)(void);
int engine_cleanup_add_first(ENGINE_CLEANUP_CB *cb);
int engine_cleanup_add_last(ENGINE_CLEANUP_CB *cb);
void engine_cleanup_int(void);

// Built-in engines' loaders.
void engine_load_dynamic_int(void);

#endif
