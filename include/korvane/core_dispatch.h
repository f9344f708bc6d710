/* The numbers of dispatch-table functions: the core's services offered to
 * providers, a provider's own functions, and the operations whose
 * algorithm tables a provider is asked for. */
#ifndef KORVANE_CORE_DISPATCH_H
#define KORVANE_CORE_DISPATCH_H

#include "korvane/core.h"
#include "korvane/params.h"

/* Core services. */
#define KRVN_FUNC_CORE_GETTABLE_PARAMS 1
/* Numbers 1 to 111 belong to the table the core passes into the provider's init function as in,
   and numbers from 1024 up to the one the provider hands back through out. The ranges do not meet,
   so a number alone tells which side implements the function. Number 0 ends a table and so can
   never name a function. */
#define KRVN_FUNC_CORE_GET_PARAMS 2
#define KRVN_FUNC_CORE_THREAD_START 3
#define KRVN_FUNC_CORE_GET_LIBCTX 4
#define KRVN_FUNC_CORE_NEW_ERROR 5
#define KRVN_FUNC_CORE_SET_ERROR_DEBUG 6
#define KRVN_FUNC_CORE_VSET_ERROR 7
#define KRVN_FUNC_CORE_SET_ERROR_MARK 8
#define KRVN_FUNC_CORE_CLEAR_LAST_ERROR_MARK 9
#define KRVN_FUNC_CORE_POP_ERROR_TO_MARK 10
#define KRVN_FUNC_CORE_OBJ_ADD_SIGID 11
#define KRVN_FUNC_CORE_OBJ_CREATE 12

/* Numbers 13 to 19 are unassigned; the memory services run from 20 to 31. The number is all that
   links a table entry to its caller, so changing one makes a provider and a core built at
   different times look up the wrong function, with no compile error to show it. */
#define KRVN_FUNC_CRYPTO_MALLOC 20
#define KRVN_FUNC_CRYPTO_ZALLOC 21
#define KRVN_FUNC_CRYPTO_FREE 22
#define KRVN_FUNC_CRYPTO_CLEAR_FREE 23
#define KRVN_FUNC_CRYPTO_REALLOC 24
#define KRVN_FUNC_CRYPTO_CLEAR_REALLOC 25
#define KRVN_FUNC_CRYPTO_SECURE_MALLOC 26
#define KRVN_FUNC_CRYPTO_SECURE_ZALLOC 27
#define KRVN_FUNC_CRYPTO_SECURE_FREE 28
#define KRVN_FUNC_CRYPTO_SECURE_CLEAR_FREE 29
#define KRVN_FUNC_CRYPTO_SECURE_ALLOCATED 30
#define KRVN_FUNC_KORVANE_CLEANSE 31

/* Encoders, decoders and stores receive their stream as a KRVN_CORE_BIO, whose layout a provider
   does not know. Numbers 40 to 50 are therefore how it reads, writes and controls such a stream. */
#define KRVN_FUNC_BIO_NEW_FILE 40
#define KRVN_FUNC_BIO_NEW_MEMBUF 41
#define KRVN_FUNC_BIO_READ_EX 42
#define KRVN_FUNC_BIO_WRITE_EX 43
#define KRVN_FUNC_BIO_UP_REF 44
#define KRVN_FUNC_BIO_FREE 45
#define KRVN_FUNC_BIO_VPRINTF 46
#define KRVN_FUNC_BIO_VSNPRINTF 47
#define KRVN_FUNC_BIO_PUTS 48
#define KRVN_FUNC_BIO_GETS 49
#define KRVN_FUNC_BIO_CTRL 50

/* Get and cleanup numbers come in pairs, but not in one order: entropy is 101 with cleanup 102,
   while user entropy is 98 with cleanup 96. A cleanup number cannot be worked out by adding one to
   its get number. */
#define KRVN_FUNC_INDICATOR_CB 95
#define KRVN_FUNC_CLEANUP_USER_ENTROPY 96
#define KRVN_FUNC_CLEANUP_USER_NONCE 97
#define KRVN_FUNC_GET_USER_ENTROPY 98
#define KRVN_FUNC_GET_USER_NONCE 99
#define KRVN_FUNC_SELF_TEST_CB 100
#define KRVN_FUNC_GET_ENTROPY 101
#define KRVN_FUNC_CLEANUP_ENTROPY 102
#define KRVN_FUNC_GET_NONCE 103
#define KRVN_FUNC_CLEANUP_NONCE 104

#define KRVN_FUNC_PROVIDER_REGISTER_CHILD_CB 105
#define KRVN_FUNC_PROVIDER_DEREGISTER_CHILD_CB 106
#define KRVN_FUNC_PROVIDER_NAME 107
#define KRVN_FUNC_PROVIDER_GET0_PROVIDER_CTX 108
#define KRVN_FUNC_PROVIDER_GET0_DISPATCH 109
#define KRVN_FUNC_PROVIDER_UP_REF 110
#define KRVN_FUNC_PROVIDER_FREE 111

/* A provider's own functions, returned by its init function. */
#define KRVN_FUNC_PROVIDER_TEARDOWN 1024
#define KRVN_FUNC_PROVIDER_GETTABLE_PARAMS 1025
#define KRVN_FUNC_PROVIDER_GET_PARAMS 1026
/* The operation asked for is one of the KRVN_OP_ numbers. Each row of the KRVN_ALGORITHM table for
   it points to a dispatch table, which is read with that operation's own KRVN_FUNC_ numbers and no
   others. */
#define KRVN_FUNC_PROVIDER_QUERY_OPERATION 1027
#define KRVN_FUNC_PROVIDER_UNQUERY_OPERATION 1028
#define KRVN_FUNC_PROVIDER_GET_REASON_STRINGS 1029
#define KRVN_FUNC_PROVIDER_GET_CAPABILITIES 1030
#define KRVN_FUNC_PROVIDER_SELF_TEST 1031

/* Operations: the index of a provider's algorithm tables. */
#define KRVN_OP_DIGEST 1
#define KRVN_OP_CIPHER 2
#define KRVN_OP_MAC 3
#define KRVN_OP_KDF 4
#define KRVN_OP_RAND 5
/* The numbers are not contiguous: 6 to 9 and 15 to 19 name no operation. A loop from 1 to
   KRVN_OP__HIGHEST therefore passes through numbers for which there is nothing to find. */
#define KRVN_OP_KEYMGMT 10
#define KRVN_OP_KEYEXCH 11
#define KRVN_OP_SIGNATURE 12
#define KRVN_OP_ASYM_CIPHER 13
#define KRVN_OP_KEM 14
#define KRVN_OP_ENCODER 20
#define KRVN_OP_DECODER 21
#define KRVN_OP_STORE 22
/* Must stay equal to the largest operation number. An array indexed directly by operation needs
   KRVN_OP__HIGHEST + 1 entries, here 23, because index 0 is counted although no operation uses it.
   An operation added as 23 without raising this value would fall outside such an array. */
#define KRVN_OP__HIGHEST 22

/* The functions of a digest implementation. A table holds at least
 * newctx, init, update, final, freectx, dupctx, get_params and
 * gettable_params; the numbers of a family's parameters and squeeze are
 * there only when the family has them. No digest offers number 5. */
#define KRVN_FUNC_DIGEST_NEWCTX 1
/* Function numbers start again at 1 for each operation, so they mean something only together with
   the operation. Number 3 is update in a digest table but freectx in a MAC table; reading one with
   the other's numbers would free the state instead of feeding it data. */
#define KRVN_FUNC_DIGEST_INIT 2
#define KRVN_FUNC_DIGEST_UPDATE 3
#define KRVN_FUNC_DIGEST_FINAL 4
#define KRVN_FUNC_DIGEST_DIGEST 5
#define KRVN_FUNC_DIGEST_FREECTX 6
#define KRVN_FUNC_DIGEST_DUPCTX 7
#define KRVN_FUNC_DIGEST_GET_PARAMS 8
/* A digest puts the setter (9) before the getter (10), and the settable list (12) before the
   gettable list (13). MACs and ciphers put the getter first, so these lines cannot be copied
   between operations by changing the prefix. */
#define KRVN_FUNC_DIGEST_SET_CTX_PARAMS 9
#define KRVN_FUNC_DIGEST_GET_CTX_PARAMS 10
#define KRVN_FUNC_DIGEST_GETTABLE_PARAMS 11
#define KRVN_FUNC_DIGEST_SETTABLE_CTX_PARAMS 12
#define KRVN_FUNC_DIGEST_GETTABLE_CTX_PARAMS 13
#define KRVN_FUNC_DIGEST_SQUEEZE 14

#ifdef __cplusplus
extern "C" {
#endif
/* The type of each digest function, as the envelope casts the table's
 * pointers. */
typedef void *(KRVN_FUNC_digest_newctx_fn)(void *provctx);
/* These names are function types, not pointer types: a pointer is declared with a star, as in
   KRVN_FUNC_digest_init_fn *init. Since tables store every entry as void (*)(void), the compiler
   does not compare an implementation with its type here. A changed signature has to be changed in
   every implementation as well, because calling through a mismatched type is undefined behaviour. */
typedef int(KRVN_FUNC_digest_init_fn)(void *dctx, const KRVN_PARAM *params);
typedef int(KRVN_FUNC_digest_update_fn)(void *dctx, const unsigned char *in, size_t inl);
/* outsz is the room in out, and *outl receives the length produced. Keeping the two apart lets the
   implementation refuse a short buffer before writing: a 32-byte result does not fit when outsz is
   20. */
typedef int(KRVN_FUNC_digest_final_fn)(void *dctx, unsigned char *out, size_t *outl, size_t outsz);
/* Takes the provider context where the other data functions take a digest state, so it runs
   without newctx or freectx. Its first argument is also a void pointer, so passing a dctx here
   would compile. */
typedef int(KRVN_FUNC_digest_digest_fn)(void *provctx, const unsigned char *in, size_t inl, unsigned char *out,
                                        size_t *outl, size_t outsz);
typedef void(KRVN_FUNC_digest_freectx_fn)(void *dctx);
typedef void *(KRVN_FUNC_digest_dupctx_fn)(void *dctx);
/* Has no state argument, so it can only report what is fixed for the algorithm and can be called
   before newctx. Values that depend on one running state go through get_ctx_params, which does
   take dctx. */
typedef int(KRVN_FUNC_digest_get_params_fn)(KRVN_PARAM *params);
typedef int(KRVN_FUNC_digest_set_ctx_params_fn)(void *dctx, const KRVN_PARAM *params);
typedef int(KRVN_FUNC_digest_get_ctx_params_fn)(void *dctx, KRVN_PARAM *params);
typedef const KRVN_PARAM *(KRVN_FUNC_digest_gettable_params_fn)(void *provctx);
/* Receives both the state and the provider context, so the list of accepted parameters can depend
   on either. Both are void pointers, and swapping them would go unnoticed by the compiler. */
typedef const KRVN_PARAM *(KRVN_FUNC_digest_settable_ctx_params_fn)(void *dctx, void *provctx);
typedef const KRVN_PARAM *(KRVN_FUNC_digest_gettable_ctx_params_fn)(void *dctx, void *provctx);
typedef int(KRVN_FUNC_digest_squeeze_fn)(void *dctx, unsigned char *out, size_t *outl, size_t outsz);
#ifdef __cplusplus
}
#endif

/* The functions of a MAC implementation. Every table holds newctx,
 * dupctx, freectx, init, update, final, set_ctx_params and
 * settable_ctx_params; a MAC with fixed answers adds get_params and
 * gettable_params, one with context answers get_ctx_params and
 * gettable_ctx_params. */
#define KRVN_FUNC_MAC_NEWCTX 1
/* Duplicate and free come straight after newctx here, which moves init, update and final to 4, 5
   and 6. In a digest table the same three are 2, 3 and 4. */
#define KRVN_FUNC_MAC_DUPCTX 2
#define KRVN_FUNC_MAC_FREECTX 3
#define KRVN_FUNC_MAC_INIT 4
#define KRVN_FUNC_MAC_UPDATE 5
#define KRVN_FUNC_MAC_FINAL 6
#define KRVN_FUNC_MAC_GET_PARAMS 7
#define KRVN_FUNC_MAC_GET_CTX_PARAMS 8
#define KRVN_FUNC_MAC_SET_CTX_PARAMS 9
#define KRVN_FUNC_MAC_GETTABLE_PARAMS 10
#define KRVN_FUNC_MAC_GETTABLE_CTX_PARAMS 11
#define KRVN_FUNC_MAC_SETTABLE_CTX_PARAMS 12

#ifdef __cplusplus
extern "C" {
#endif
/* The type of each MAC function, as the envelope casts the table's
 * pointers. */
typedef void *(KRVN_FUNC_mac_newctx_fn)(void *provctx);
typedef void *(KRVN_FUNC_mac_dupctx_fn)(void *src);
typedef void(KRVN_FUNC_mac_freectx_fn)(void *mctx);
/* The key travels as an argument with its own length, while other settings come in params. The
   same parameters can also be set apart from init through set_ctx_params. */
typedef int(KRVN_FUNC_mac_init_fn)(void *mctx, const unsigned char *key, size_t keylen, const KRVN_PARAM *params);
typedef int(KRVN_FUNC_mac_update_fn)(void *mctx, const unsigned char *in, size_t inl);
/* As with a digest, outsize is the room in out and *outl the number of bytes produced, so the
   caller must read *outl instead of assuming that the whole buffer was filled. */
typedef int(KRVN_FUNC_mac_final_fn)(void *mctx, unsigned char *out, size_t *outl, size_t outsize);
typedef int(KRVN_FUNC_mac_get_params_fn)(KRVN_PARAM *params);
typedef int(KRVN_FUNC_mac_get_ctx_params_fn)(void *mctx, KRVN_PARAM *params);
typedef int(KRVN_FUNC_mac_set_ctx_params_fn)(void *mctx, const KRVN_PARAM *params);
typedef const KRVN_PARAM *(KRVN_FUNC_mac_gettable_params_fn)(void *provctx);
typedef const KRVN_PARAM *(KRVN_FUNC_mac_gettable_ctx_params_fn)(void *mctx, void *provctx);
typedef const KRVN_PARAM *(KRVN_FUNC_mac_settable_ctx_params_fn)(void *mctx, void *provctx);
#ifdef __cplusplus
}
#endif

/* The functions of a cipher implementation. A table holds newctx and
 * freectx, and either encrypt_init, decrypt_init and update (final too,
 * for all but one-shot ciphers) or the one-shot cipher alone. */
#define KRVN_FUNC_CIPHER_NEWCTX 1
/* The direction is chosen by which init is called: 2 encrypts and 3 decrypts. Update and final
   have no direction argument, so the state must remember it from the init. */
#define KRVN_FUNC_CIPHER_ENCRYPT_INIT 2
#define KRVN_FUNC_CIPHER_DECRYPT_INIT 3
#define KRVN_FUNC_CIPHER_UPDATE 4
#define KRVN_FUNC_CIPHER_FINAL 5
/* The one-shot function has the same parameter list as update (4). Mixing up the two numbers
   therefore gives no type error, only different behaviour at run time. */
#define KRVN_FUNC_CIPHER_CIPHER 6
#define KRVN_FUNC_CIPHER_FREECTX 7
#define KRVN_FUNC_CIPHER_DUPCTX 8
#define KRVN_FUNC_CIPHER_GET_PARAMS 9
#define KRVN_FUNC_CIPHER_GET_CTX_PARAMS 10
#define KRVN_FUNC_CIPHER_SET_CTX_PARAMS 11
#define KRVN_FUNC_CIPHER_GETTABLE_PARAMS 12
#define KRVN_FUNC_CIPHER_GETTABLE_CTX_PARAMS 13
#define KRVN_FUNC_CIPHER_SETTABLE_CTX_PARAMS 14

#ifdef __cplusplus
extern "C" {
#endif
typedef void *(KRVN_FUNC_cipher_newctx_fn)(void *provctx);
/* keylen and ivlen accompany their pointers, so an implementation can compare them with the
   lengths it expects before it reads any bytes. The two inits have identical parameter lists. */
typedef int(KRVN_FUNC_cipher_encrypt_init_fn)(void *cctx, const unsigned char *key, size_t keylen,
                                              const unsigned char *iv, size_t ivlen, const KRVN_PARAM *params);
typedef int(KRVN_FUNC_cipher_decrypt_init_fn)(void *cctx, const unsigned char *key, size_t keylen,
                                              const unsigned char *iv, size_t ivlen, const KRVN_PARAM *params);
/* *outl need not equal inl, because a block cipher can hold back an incomplete block. With 16-byte
   blocks, 20 bytes in can give 16 bytes out and leave 4 for a later update or for final. outsize
   bounds each single call, not the total. */
typedef int(KRVN_FUNC_cipher_update_fn)(void *cctx, unsigned char *out, size_t *outl, size_t outsize,
                                        const unsigned char *in, size_t inl);
typedef int(KRVN_FUNC_cipher_final_fn)(void *cctx, unsigned char *out, size_t *outl, size_t outsize);
typedef int(KRVN_FUNC_cipher_cipher_fn)(void *cctx, unsigned char *out, size_t *outl, size_t outsize,
                                        const unsigned char *in, size_t inl);
typedef void(KRVN_FUNC_cipher_freectx_fn)(void *cctx);
typedef void *(KRVN_FUNC_cipher_dupctx_fn)(void *cctx);
typedef int(KRVN_FUNC_cipher_get_params_fn)(KRVN_PARAM *params);
typedef int(KRVN_FUNC_cipher_get_ctx_params_fn)(void *cctx, KRVN_PARAM *params);
typedef int(KRVN_FUNC_cipher_set_ctx_params_fn)(void *cctx, const KRVN_PARAM *params);
typedef const KRVN_PARAM *(KRVN_FUNC_cipher_gettable_params_fn)(void *provctx);
typedef const KRVN_PARAM *(KRVN_FUNC_cipher_gettable_ctx_params_fn)(void *cctx, void *provctx);
typedef const KRVN_PARAM *(KRVN_FUNC_cipher_settable_ctx_params_fn)(void *cctx, void *provctx);
#ifdef __cplusplus
}
#endif

/* The functions of a key-derivation implementation. Every table holds
 * newctx, freectx and derive; the rest are optional. The numbers are not
 * the MAC operation's. */
#define KRVN_FUNC_KDF_NEWCTX 1
/* The first three numbers agree with the MAC operation's and the rest do not: 4 is reset here but
   init there, 5 is derive against update, and 6 is a parameter list against final. Code that works
   for 1 to 3 is no evidence that the tables are interchangeable. */
#define KRVN_FUNC_KDF_DUPCTX 2
#define KRVN_FUNC_KDF_FREECTX 3
#define KRVN_FUNC_KDF_RESET 4
#define KRVN_FUNC_KDF_DERIVE 5
#define KRVN_FUNC_KDF_GETTABLE_PARAMS 6
#define KRVN_FUNC_KDF_GETTABLE_CTX_PARAMS 7
#define KRVN_FUNC_KDF_SETTABLE_CTX_PARAMS 8
#define KRVN_FUNC_KDF_GET_PARAMS 9
#define KRVN_FUNC_KDF_GET_CTX_PARAMS 10
#define KRVN_FUNC_KDF_SET_CTX_PARAMS 11

#ifdef __cplusplus
extern "C" {
#endif
typedef void *(KRVN_FUNC_kdf_newctx_fn)(void *provctx);
typedef void *(KRVN_FUNC_kdf_dupctx_fn)(void *src);
typedef void(KRVN_FUNC_kdf_freectx_fn)(void *kctx);
/* Returns nothing, so a caller cannot learn of a failure while the state is being reset. The same
   context is then used for the next derivation, without another newctx. */
typedef void(KRVN_FUNC_kdf_reset_fn)(void *kctx);
/* keylen is an input, the amount of key material wanted, and there is no output length. Success
   must therefore mean that all keylen bytes were written: a request for 48 cannot be answered with
   32 and still be reported correctly. */
typedef int(KRVN_FUNC_kdf_derive_fn)(void *kctx, unsigned char *key, size_t keylen, const KRVN_PARAM *params);
typedef const KRVN_PARAM *(KRVN_FUNC_kdf_gettable_params_fn)(void *provctx);
typedef const KRVN_PARAM *(KRVN_FUNC_kdf_gettable_ctx_params_fn)(void *kctx, void *provctx);
typedef const KRVN_PARAM *(KRVN_FUNC_kdf_settable_ctx_params_fn)(void *kctx, void *provctx);
typedef int(KRVN_FUNC_kdf_get_params_fn)(KRVN_PARAM *params);
typedef int(KRVN_FUNC_kdf_get_ctx_params_fn)(void *kctx, KRVN_PARAM *params);
typedef int(KRVN_FUNC_kdf_set_ctx_params_fn)(void *kctx, const KRVN_PARAM *params);
#ifdef __cplusplus
}
#endif

/* The functions of a random generator. Every table holds newctx, freectx,
 * instantiate, uninstantiate, generate and get_ctx_params; lock and unlock
 * come as a pair; the rest are optional. Numbers 11 and 14 (algorithm-level
 * parameters) are defined for completeness though no generator offers them. */
#define KRVN_FUNC_RAND_NEWCTX 1
#define KRVN_FUNC_RAND_FREECTX 2
#define KRVN_FUNC_RAND_INSTANTIATE 3
#define KRVN_FUNC_RAND_UNINSTANTIATE 4
#define KRVN_FUNC_RAND_GENERATE 5
#define KRVN_FUNC_RAND_RESEED 6
#define KRVN_FUNC_RAND_NONCE 7
#define KRVN_FUNC_RAND_ENABLE_LOCKING 8
/* Lock and unlock have different types: lock returns int and can fail, unlock returns nothing. A
   caller has to check the lock result before it enters the guarded part, and should unlock only
   after a lock that succeeded. */
#define KRVN_FUNC_RAND_LOCK 9
#define KRVN_FUNC_RAND_UNLOCK 10
#define KRVN_FUNC_RAND_GETTABLE_PARAMS 11
#define KRVN_FUNC_RAND_GETTABLE_CTX_PARAMS 12
#define KRVN_FUNC_RAND_SETTABLE_CTX_PARAMS 13
#define KRVN_FUNC_RAND_GET_PARAMS 14
#define KRVN_FUNC_RAND_GET_CTX_PARAMS 15
#define KRVN_FUNC_RAND_SET_CTX_PARAMS 16
#define KRVN_FUNC_RAND_VERIFY_ZEROIZATION 17
#define KRVN_FUNC_RAND_GET_SEED 18
#define KRVN_FUNC_RAND_CLEAR_SEED 19

#ifdef __cplusplus
extern "C" {
#endif
/* A generator can be chained to a parent. The parent is an untyped state, so its own dispatch
   table comes along in parent_calls, and the child finds the parent's functions there by
   KRVN_FUNC_RAND_ number. Those functions must be called with parent, not with the child's own
   state. */
typedef void *(KRVN_FUNC_rand_newctx_fn)(void *provctx, void *parent, const KRVN_DISPATCH *parent_calls);
typedef void(KRVN_FUNC_rand_freectx_fn)(void *vctx);
/* Gives the new state its strength and its optional inputs; newctx only creates it. The order is
   newctx, instantiate, generate as often as needed, uninstantiate, freectx. */
typedef int(KRVN_FUNC_rand_instantiate_fn)(void *vctx, unsigned int strength, int prediction_resistance,
                                           const unsigned char *pstr, size_t pstr_len, const KRVN_PARAM *params);
typedef int(KRVN_FUNC_rand_uninstantiate_fn)(void *vctx);
/* No count of bytes written is returned, so a successful call has to have filled all outlen bytes.
   The strength is passed on each request, which lets a generator refuse one that asks for more
   than it was instantiated with. */
typedef int(KRVN_FUNC_rand_generate_fn)(void *vctx, unsigned char *out, size_t outlen, unsigned int strength,
                                        int prediction_resistance, const unsigned char *addin, size_t addin_len);
typedef int(KRVN_FUNC_rand_reseed_fn)(void *vctx, int prediction_resistance, const unsigned char *ent,
                                      size_t ent_len, const unsigned char *addin, size_t addin_len);
/* The result is a length, not a success flag. min_noncelen and max_noncelen bound it, so a request
   for 16 to 32 bytes can return 24, and the caller must use that value as the nonce's size. */
typedef size_t(KRVN_FUNC_rand_nonce_fn)(void *vctx, unsigned char *out, unsigned int strength, size_t min_noncelen,
                                        size_t max_noncelen);
typedef int(KRVN_FUNC_rand_enable_locking_fn)(void *vctx);
typedef int(KRVN_FUNC_rand_lock_fn)(void *vctx);
typedef void(KRVN_FUNC_rand_unlock_fn)(void *vctx);
typedef const KRVN_PARAM *(KRVN_FUNC_rand_gettable_params_fn)(void *provctx);
typedef const KRVN_PARAM *(KRVN_FUNC_rand_gettable_ctx_params_fn)(void *vctx, void *provctx);
typedef const KRVN_PARAM *(KRVN_FUNC_rand_settable_ctx_params_fn)(void *vctx, void *provctx);
typedef int(KRVN_FUNC_rand_get_params_fn)(KRVN_PARAM *params);
typedef int(KRVN_FUNC_rand_get_ctx_params_fn)(void *vctx, KRVN_PARAM *params);
typedef int(KRVN_FUNC_rand_set_ctx_params_fn)(void *vctx, const KRVN_PARAM *params);
typedef int(KRVN_FUNC_rand_verify_zeroization_fn)(void *vctx);
/* Unlike generate, this hands the bytes back through *buffer, so the caller supplies no storage of
   its own. The result is the length obtained, and the same pointer and length go to clear_seed
   once the bytes have been used. */
typedef size_t(KRVN_FUNC_rand_get_seed_fn)(void *vctx, unsigned char **buffer, int entropy, size_t min_len,
                                           size_t max_len, int prediction_resistance, const unsigned char *adin,
                                           size_t adin_len);
/* Needs the length as well as the pointer, so the caller must keep the value that get_seed
   returned until this call. */
typedef void(KRVN_FUNC_rand_clear_seed_fn)(void *vctx, unsigned char *buffer, size_t b_len);
#ifdef __cplusplus
}
#endif

/* The functions of a key manager. A table holds free and has and at least
 * one of new, gen and load; each parameter function comes with its list,
 * import and export each with at least one of their two type lists, and
 * gen with gen_init and gen_cleanup. */
#define KRVN_FUNC_KEYMGMT_NEW 1
/* Generation runs through its own context: gen_init creates it, the template and parameter
   functions adjust it, gen makes the key from it and gen_cleanup releases it. The key returned by
   gen is a separate object, released through free (10). */
#define KRVN_FUNC_KEYMGMT_GEN_INIT 2
#define KRVN_FUNC_KEYMGMT_GEN_SET_TEMPLATE 3
#define KRVN_FUNC_KEYMGMT_GEN_SET_PARAMS 4
#define KRVN_FUNC_KEYMGMT_GEN_SETTABLE_PARAMS 5
#define KRVN_FUNC_KEYMGMT_GEN 6
#define KRVN_FUNC_KEYMGMT_GEN_CLEANUP 7
#define KRVN_FUNC_KEYMGMT_LOAD 8
/* Number 9 is unassigned, so free does not follow load directly. Numbers 17 to 19 and 24 to 39 are
   also unused. */
#define KRVN_FUNC_KEYMGMT_FREE 10
#define KRVN_FUNC_KEYMGMT_GET_PARAMS 11
#define KRVN_FUNC_KEYMGMT_GETTABLE_PARAMS 12
#define KRVN_FUNC_KEYMGMT_SET_PARAMS 13
#define KRVN_FUNC_KEYMGMT_SETTABLE_PARAMS 14
#define KRVN_FUNC_KEYMGMT_GEN_GET_PARAMS 15
#define KRVN_FUNC_KEYMGMT_GEN_GETTABLE_PARAMS 16
#define KRVN_FUNC_KEYMGMT_QUERY_OPERATION_NAME 20
#define KRVN_FUNC_KEYMGMT_HAS 21
#define KRVN_FUNC_KEYMGMT_VALIDATE 22
#define KRVN_FUNC_KEYMGMT_MATCH 23
#define KRVN_FUNC_KEYMGMT_IMPORT 40
#define KRVN_FUNC_KEYMGMT_IMPORT_TYPES 41
#define KRVN_FUNC_KEYMGMT_EXPORT 42
#define KRVN_FUNC_KEYMGMT_EXPORT_TYPES 43
#define KRVN_FUNC_KEYMGMT_DUP 44
/* The two _EX lists answer the same question as 41 and 43 but also receive the provider context.
   Because the parameter lists differ, they need numbers of their own: a caller has to know which
   form it found before it can cast the pointer. */
#define KRVN_FUNC_KEYMGMT_IMPORT_TYPES_EX 45
#define KRVN_FUNC_KEYMGMT_EXPORT_TYPES_EX 46

/* The parts of a key that a selection names, shared by key managers, key
 * objects and encoders. */
#define KRVN_KEYMGMT_SELECT_PRIVATE_KEY 0x01
/* Each part is a single bit, so parts are combined with OR and tested with AND. A selection of
   0x06 names the public key and the domain parameters, and ANDing it with the private bit 0x01
   gives 0. */
#define KRVN_KEYMGMT_SELECT_PUBLIC_KEY 0x02
#define KRVN_KEYMGMT_SELECT_DOMAIN_PARAMETERS 0x04
#define KRVN_KEYMGMT_SELECT_OTHER_PARAMETERS 0x80
/* Evaluates to 0x84, from 0x04 and 0x80. Testing a selection against it with a plain AND is true
   when either kind is present; to require both, the result must be compared with 0x84. */
#define KRVN_KEYMGMT_SELECT_ALL_PARAMETERS \
  (KRVN_KEYMGMT_SELECT_DOMAIN_PARAMETERS | KRVN_KEYMGMT_SELECT_OTHER_PARAMETERS)
/* Evaluates to 0x03. A selection holding only the public key (0x02) still gives a nonzero AND with
   this mask, so a nonzero result does not show that a private key was asked for. */
#define KRVN_KEYMGMT_SELECT_KEYPAIR (KRVN_KEYMGMT_SELECT_PRIVATE_KEY | KRVN_KEYMGMT_SELECT_PUBLIC_KEY)
/* Evaluates to 0x87, from 0x03 and 0x84. Bits 0x08 to 0x40 are not part of it, so a new part given
   one of those bits also has to be added to one of the combined masks, or selecting everything
   would leave it out. */
#define KRVN_KEYMGMT_SELECT_ALL (KRVN_KEYMGMT_SELECT_KEYPAIR | KRVN_KEYMGMT_SELECT_ALL_PARAMETERS)

/* The check types a key manager's validate receives. */
#define KRVN_KEYMGMT_VALIDATE_FULL_CHECK 0
#define KRVN_KEYMGMT_VALIDATE_QUICK_CHECK 1

#ifdef __cplusplus
extern "C" {
#endif
typedef void *(KRVN_FUNC_keymgmt_new_fn)(void *provctx);
/* The selection is fixed when generation starts, because gen itself takes none. It says which
   parts the result is to have, for example only domain parameters (0x04) or a key pair (0x03). */
typedef void *(KRVN_FUNC_keymgmt_gen_init_fn)(void *provctx, int selection, const KRVN_PARAM *params);
typedef int(KRVN_FUNC_keymgmt_gen_set_template_fn)(void *genctx, void *templ);
typedef int(KRVN_FUNC_keymgmt_gen_set_params_fn)(void *genctx, const KRVN_PARAM *params);
typedef const KRVN_PARAM *(KRVN_FUNC_keymgmt_gen_settable_params_fn)(void *genctx, void *provctx);
typedef int(KRVN_FUNC_keymgmt_gen_get_params_fn)(void *genctx, KRVN_PARAM *params);
typedef const KRVN_PARAM *(KRVN_FUNC_keymgmt_gen_gettable_params_fn)(void *genctx, void *provctx);
typedef void *(KRVN_FUNC_keymgmt_gen_fn)(void *genctx, KRVN_CALLBACK *cb, void *cbarg);
typedef void(KRVN_FUNC_keymgmt_gen_cleanup_fn)(void *genctx);
/* Builds a key from a reference, an opaque run of reference_sz bytes. No provider context is
   passed, so whatever is needed to find the key must be reachable from the reference itself. */
typedef void *(KRVN_FUNC_keymgmt_load_fn)(const void *reference, size_t reference_sz);
typedef void(KRVN_FUNC_keymgmt_free_fn)(void *keydata);
typedef int(KRVN_FUNC_keymgmt_get_params_fn)(void *keydata, KRVN_PARAM *params);
typedef const KRVN_PARAM *(KRVN_FUNC_keymgmt_gettable_params_fn)(void *provctx);
typedef int(KRVN_FUNC_keymgmt_set_params_fn)(void *keydata, const KRVN_PARAM *params);
typedef const KRVN_PARAM *(KRVN_FUNC_keymgmt_settable_params_fn)(void *provctx);
/* operation_id is a KRVN_OP_ number such as 12 for signatures. The answer is the name of the
   algorithm to look up for that operation, which can differ from the key type's own name. */
typedef const char *(KRVN_FUNC_keymgmt_query_operation_name_fn)(int operation_id);
typedef int(KRVN_FUNC_keymgmt_has_fn)(const void *keydata, int selection);
/* checktype is one of the two KRVN_KEYMGMT_VALIDATE_ values. The full check is 0, so a caller that
   passes zero gets the thorough check, not the quick one. */
typedef int(KRVN_FUNC_keymgmt_validate_fn)(const void *keydata, int selection, int checktype);
typedef int(KRVN_FUNC_keymgmt_match_fn)(const void *keydata1, const void *keydata2, int selection);
typedef int(KRVN_FUNC_keymgmt_import_fn)(void *keydata, int selection, const KRVN_PARAM *params);
typedef const KRVN_PARAM *(KRVN_FUNC_keymgmt_import_types_fn)(int selection);
typedef const KRVN_PARAM *(KRVN_FUNC_keymgmt_import_types_ex_fn)(void *provctx, int selection);
/* Export returns only a status; the parameters reach the caller through param_cb, with cbarg
   passed along. The provider can thus build the array for the length of the callback, and a
   receiver that needs the values later has to copy them. */
typedef int(KRVN_FUNC_keymgmt_export_fn)(void *keydata, int selection, KRVN_CALLBACK *param_cb, void *cbarg);
typedef const KRVN_PARAM *(KRVN_FUNC_keymgmt_export_types_fn)(int selection);
typedef const KRVN_PARAM *(KRVN_FUNC_keymgmt_export_types_ex_fn)(void *provctx, int selection);
typedef void *(KRVN_FUNC_keymgmt_dup_fn)(const void *keydata_from, int selection);
#ifdef __cplusplus
}
#endif


/* The functions of a signature implementation. A table holds newctx and
 * freectx and at least one init; each init comes with what it runs (the
 * sign-message and verify-message inits with their update and final when
 * the one-shot function is missing), and each parameter function with its
 * list. */
#define KRVN_FUNC_SIGNATURE_NEWCTX 1
/* Four ways of working share this table: on a ready-made digest (2 to 5), with recovery of the
   signed data (6 and 7), with a digest named at init (8 to 15), and on a message (27 to 32). Each
   way starts with its own init, and the state carries the choice into the calls that follow. */
#define KRVN_FUNC_SIGNATURE_SIGN_INIT 2
#define KRVN_FUNC_SIGNATURE_SIGN 3
#define KRVN_FUNC_SIGNATURE_VERIFY_INIT 4
#define KRVN_FUNC_SIGNATURE_VERIFY 5
#define KRVN_FUNC_SIGNATURE_VERIFY_RECOVER_INIT 6
#define KRVN_FUNC_SIGNATURE_VERIFY_RECOVER 7
#define KRVN_FUNC_SIGNATURE_DIGEST_SIGN_INIT 8
#define KRVN_FUNC_SIGNATURE_DIGEST_SIGN_UPDATE 9
#define KRVN_FUNC_SIGNATURE_DIGEST_SIGN_FINAL 10
#define KRVN_FUNC_SIGNATURE_DIGEST_SIGN 11
#define KRVN_FUNC_SIGNATURE_DIGEST_VERIFY_INIT 12
#define KRVN_FUNC_SIGNATURE_DIGEST_VERIFY_UPDATE 13
#define KRVN_FUNC_SIGNATURE_DIGEST_VERIFY_FINAL 14
#define KRVN_FUNC_SIGNATURE_DIGEST_VERIFY 15
#define KRVN_FUNC_SIGNATURE_FREECTX 16
#define KRVN_FUNC_SIGNATURE_DUPCTX 17
#define KRVN_FUNC_SIGNATURE_GET_CTX_PARAMS 18
#define KRVN_FUNC_SIGNATURE_GETTABLE_CTX_PARAMS 19
#define KRVN_FUNC_SIGNATURE_SET_CTX_PARAMS 20
#define KRVN_FUNC_SIGNATURE_SETTABLE_CTX_PARAMS 21
#define KRVN_FUNC_SIGNATURE_GET_CTX_MD_PARAMS 22
#define KRVN_FUNC_SIGNATURE_GETTABLE_CTX_MD_PARAMS 23
#define KRVN_FUNC_SIGNATURE_SET_CTX_MD_PARAMS 24
#define KRVN_FUNC_SIGNATURE_SETTABLE_CTX_MD_PARAMS 25
#define KRVN_FUNC_SIGNATURE_QUERY_KEY_TYPES 26
#define KRVN_FUNC_SIGNATURE_SIGN_MESSAGE_INIT 27
#define KRVN_FUNC_SIGNATURE_SIGN_MESSAGE_UPDATE 28
#define KRVN_FUNC_SIGNATURE_SIGN_MESSAGE_FINAL 29
#define KRVN_FUNC_SIGNATURE_VERIFY_MESSAGE_INIT 30
#define KRVN_FUNC_SIGNATURE_VERIFY_MESSAGE_UPDATE 31
#define KRVN_FUNC_SIGNATURE_VERIFY_MESSAGE_FINAL 32

#ifdef __cplusplus
extern "C" {
#endif
/* Every init of a signature operation (sign, verify, verify-recover, and
 * the message forms) takes the state, the provider's key data and
 * parameters. */
typedef void *(KRVN_FUNC_signature_newctx_fn)(void *provctx, const char *propq);
typedef int(KRVN_FUNC_signature_init_fn)(void *ctx, void *provkey, const KRVN_PARAM *params);
/* tbs is what gets signed. sigsize is the room in sig and *siglen the length produced, which for
   some algorithms varies from one signature to the next, so the caller must pass on *siglen bytes
   and not the size of its buffer. */
typedef int(KRVN_FUNC_signature_sign_fn)(void *ctx, unsigned char *sig, size_t *siglen, size_t sigsize,
                                         const unsigned char *tbs, size_t tbslen);
typedef int(KRVN_FUNC_signature_verify_fn)(void *ctx, const unsigned char *sig, size_t siglen,
                                           const unsigned char *tbs, size_t tbslen);
/* Here the signature is the input and the recovered data the output, so the buffer with a length
   pointer and a size is rout, not sig. */
typedef int(KRVN_FUNC_signature_verify_recover_fn)(void *ctx, unsigned char *rout, size_t *routlen,
                                                   size_t routsize, const unsigned char *sig, size_t siglen);
/* The one update type for signatures: it fits the update numbers 9, 13, 28 and 31. None of them
   produces output; the data is taken into the state until the matching final. */
typedef int(KRVN_FUNC_signature_update_fn)(void *ctx, const unsigned char *data, size_t datalen);
typedef int(KRVN_FUNC_signature_sign_final_fn)(void *ctx, unsigned char *sig, size_t *siglen, size_t sigsize);
/* Takes no signature, and neither the message init nor update has an argument for one. The
   signature therefore has to reach the state by another way, such as parameters, before this call.
   The digest form differs: its final takes sig and siglen directly. */
typedef int(KRVN_FUNC_signature_verify_message_final_fn)(void *ctx);
/* Differs from the plain init by the digest name in second place, before the key. It serves both
   digest inits, 8 and 12; looking either up as the plain init type would pass the key where a
   string is expected. */
typedef int(KRVN_FUNC_signature_digest_init_fn)(void *ctx, const char *mdname, void *provkey,
                                                const KRVN_PARAM *params);
typedef int(KRVN_FUNC_signature_digest_verify_final_fn)(void *ctx, const unsigned char *sig, size_t siglen);
typedef void(KRVN_FUNC_signature_freectx_fn)(void *ctx);
typedef void *(KRVN_FUNC_signature_dupctx_fn)(void *ctx);
typedef int(KRVN_FUNC_signature_get_ctx_params_fn)(void *ctx, KRVN_PARAM *params);
typedef const KRVN_PARAM *(KRVN_FUNC_signature_gettable_ctx_params_fn)(void *ctx, void *provctx);
typedef int(KRVN_FUNC_signature_set_ctx_params_fn)(void *ctx, const KRVN_PARAM *params);
typedef const KRVN_PARAM *(KRVN_FUNC_signature_settable_ctx_params_fn)(void *ctx, void *provctx);
typedef int(KRVN_FUNC_signature_get_ctx_md_params_fn)(void *ctx, KRVN_PARAM *params);
/* The four functions for digest parameters work on the digest inside the signature state. This
   list takes only ctx, without the provider context that the signature's own parameter lists
   receive. */
typedef const KRVN_PARAM *(KRVN_FUNC_signature_gettable_ctx_md_params_fn)(void *ctx);
typedef int(KRVN_FUNC_signature_set_ctx_md_params_fn)(void *ctx, const KRVN_PARAM *params);
typedef const KRVN_PARAM *(KRVN_FUNC_signature_settable_ctx_md_params_fn)(void *ctx);
typedef const char **(KRVN_FUNC_signature_query_key_types_fn)(void);
#ifdef __cplusplus
}
#endif

/* The functions of an asymmetric-cipher implementation. A table holds
 * newctx and freectx, encrypt_init with encrypt or decrypt_init with
 * decrypt (or both pairs), and each parameter function with its list. */
#define KRVN_FUNC_ASYM_CIPHER_NEWCTX 1
#define KRVN_FUNC_ASYM_CIPHER_ENCRYPT_INIT 2
#define KRVN_FUNC_ASYM_CIPHER_ENCRYPT 3
#define KRVN_FUNC_ASYM_CIPHER_DECRYPT_INIT 4
#define KRVN_FUNC_ASYM_CIPHER_DECRYPT 5
#define KRVN_FUNC_ASYM_CIPHER_FREECTX 6
#define KRVN_FUNC_ASYM_CIPHER_DUPCTX 7
#define KRVN_FUNC_ASYM_CIPHER_GET_CTX_PARAMS 8
#define KRVN_FUNC_ASYM_CIPHER_GETTABLE_CTX_PARAMS 9
#define KRVN_FUNC_ASYM_CIPHER_SET_CTX_PARAMS 10
#define KRVN_FUNC_ASYM_CIPHER_SETTABLE_CTX_PARAMS 11

#ifdef __cplusplus
extern "C" {
#endif
typedef void *(KRVN_FUNC_asym_cipher_newctx_fn)(void *provctx);
/* Both directions share one init type and one run type, so 2 and 4 have the same signature, as do
   3 and 5. Only the number separates encryption from decryption, and a swapped pair would compile. */
typedef int(KRVN_FUNC_asym_cipher_init_fn)(void *ctx, void *provkey, const KRVN_PARAM *params);
typedef int(KRVN_FUNC_asym_cipher_cipher_fn)(void *ctx, unsigned char *out, size_t *outlen, size_t outsize,
                                             const unsigned char *in, size_t inlen);
typedef void(KRVN_FUNC_asym_cipher_freectx_fn)(void *ctx);
typedef void *(KRVN_FUNC_asym_cipher_dupctx_fn)(void *ctx);
typedef int(KRVN_FUNC_asym_cipher_get_ctx_params_fn)(void *ctx, KRVN_PARAM *params);
typedef const KRVN_PARAM *(KRVN_FUNC_asym_cipher_gettable_ctx_params_fn)(void *ctx, void *provctx);
typedef int(KRVN_FUNC_asym_cipher_set_ctx_params_fn)(void *ctx, const KRVN_PARAM *params);
typedef const KRVN_PARAM *(KRVN_FUNC_asym_cipher_settable_ctx_params_fn)(void *ctx, void *provctx);
#ifdef __cplusplus
}
#endif

/* The functions of a key exchange. A table holds newctx, init, derive and
 * freectx, and each parameter function with its list. */
#define KRVN_FUNC_KEYEXCH_NEWCTX 1
/* The order is init with the own key, set_peer with the other side's key, then derive. Set_peer is
   not among the functions a table must hold, so it has to be looked up and checked before use. */
#define KRVN_FUNC_KEYEXCH_INIT 2
#define KRVN_FUNC_KEYEXCH_DERIVE 3
#define KRVN_FUNC_KEYEXCH_SET_PEER 4
#define KRVN_FUNC_KEYEXCH_FREECTX 5
#define KRVN_FUNC_KEYEXCH_DUPCTX 6
#define KRVN_FUNC_KEYEXCH_SET_CTX_PARAMS 7
#define KRVN_FUNC_KEYEXCH_SETTABLE_CTX_PARAMS 8
#define KRVN_FUNC_KEYEXCH_GET_CTX_PARAMS 9
#define KRVN_FUNC_KEYEXCH_GETTABLE_CTX_PARAMS 10

#ifdef __cplusplus
extern "C" {
#endif
typedef void *(KRVN_FUNC_keyexch_newctx_fn)(void *provctx);
typedef int(KRVN_FUNC_keyexch_init_fn)(void *ctx, void *provkey, const KRVN_PARAM *params);
/* outlen is the room in secret, and *secretlen receives the length written. Despite its name,
   outlen is an input and is not updated. */
typedef int(KRVN_FUNC_keyexch_derive_fn)(void *ctx, unsigned char *secret, size_t *secretlen, size_t outlen);
typedef int(KRVN_FUNC_keyexch_set_peer_fn)(void *ctx, void *provkey);
typedef void(KRVN_FUNC_keyexch_freectx_fn)(void *ctx);
typedef void *(KRVN_FUNC_keyexch_dupctx_fn)(void *ctx);
typedef int(KRVN_FUNC_keyexch_set_ctx_params_fn)(void *ctx, const KRVN_PARAM *params);
typedef const KRVN_PARAM *(KRVN_FUNC_keyexch_settable_ctx_params_fn)(void *ctx, void *provctx);
typedef int(KRVN_FUNC_keyexch_get_ctx_params_fn)(void *ctx, KRVN_PARAM *params);
typedef const KRVN_PARAM *(KRVN_FUNC_keyexch_gettable_ctx_params_fn)(void *ctx, void *provctx);
#ifdef __cplusplus
}
#endif

/* The functions of a key encapsulation. A table holds newctx and freectx;
 * the encapsulating and the decapsulating side each bring their init and
 * run (with the authenticated init or without), alike on both sides; each
 * parameter function comes with its list. */
#define KRVN_FUNC_KEM_NEWCTX 1
#define KRVN_FUNC_KEM_ENCAPSULATE_INIT 2
#define KRVN_FUNC_KEM_ENCAPSULATE 3
#define KRVN_FUNC_KEM_DECAPSULATE_INIT 4
#define KRVN_FUNC_KEM_DECAPSULATE 5
#define KRVN_FUNC_KEM_FREECTX 6
#define KRVN_FUNC_KEM_DUPCTX 7
#define KRVN_FUNC_KEM_GET_CTX_PARAMS 8
#define KRVN_FUNC_KEM_GETTABLE_CTX_PARAMS 9
#define KRVN_FUNC_KEM_SET_CTX_PARAMS 10
#define KRVN_FUNC_KEM_SETTABLE_CTX_PARAMS 11
/* The authenticated inits take the numbers after the parameter functions, away from the plain
   inits 2 and 4. They replace only the init: encapsulate (3) and decapsulate (5) run after either
   kind. */
#define KRVN_FUNC_KEM_AUTH_ENCAPSULATE_INIT 12
#define KRVN_FUNC_KEM_AUTH_DECAPSULATE_INIT 13

#ifdef __cplusplus
extern "C" {
#endif
typedef void *(KRVN_FUNC_kem_newctx_fn)(void *provctx);
typedef int(KRVN_FUNC_kem_init_fn)(void *ctx, void *provkey, const KRVN_PARAM *params);
/* Adds a second key, authkey, between the recipient's key data and the parameters. Calling this
   function through the plain init type would put params in its place, so the two kinds must not
   share a cast. */
typedef int(KRVN_FUNC_kem_auth_init_fn)(void *ctx, void *provkey, void *authkey, const KRVN_PARAM *params);
/* Produces two results: the encapsulated data in out, to be sent to the other side, and the shared
   secret, to be kept. Neither buffer has a separate size argument, so any limit on its room can
   only travel in through *outlen and *secretlen. */
typedef int(KRVN_FUNC_kem_encapsulate_fn)(void *ctx, unsigned char *out, size_t *outlen, unsigned char *secret,
                                          size_t *secretlen);
/* Here the single output is the shared secret, written to out, while in holds the encapsulated
   data. In encapsulate the same out argument holds the data to send, so the name must not be
   carried over from one side to the other. */
typedef int(KRVN_FUNC_kem_decapsulate_fn)(void *ctx, unsigned char *out, size_t *outlen, const unsigned char *in,
                                          size_t inlen);
typedef void(KRVN_FUNC_kem_freectx_fn)(void *ctx);
typedef void *(KRVN_FUNC_kem_dupctx_fn)(void *ctx);
typedef int(KRVN_FUNC_kem_get_ctx_params_fn)(void *ctx, KRVN_PARAM *params);
typedef const KRVN_PARAM *(KRVN_FUNC_kem_gettable_ctx_params_fn)(void *ctx, void *provctx);
typedef int(KRVN_FUNC_kem_set_ctx_params_fn)(void *ctx, const KRVN_PARAM *params);
typedef const KRVN_PARAM *(KRVN_FUNC_kem_settable_ctx_params_fn)(void *ctx, void *provctx);
#ifdef __cplusplus
}
#endif

/* The functions of an encoder and of a decoder. Both share numbers 1 to 10;
 * a decoder table holds decode, an encoder table encode, and each holds
 * newctx with freectx or neither (an encoder likewise import_object with
 * free_object). */
#define KRVN_FUNC_ENCODER_NEWCTX 1
#define KRVN_FUNC_ENCODER_FREECTX 2
#define KRVN_FUNC_ENCODER_GET_PARAMS 3
#define KRVN_FUNC_ENCODER_GETTABLE_PARAMS 4
#define KRVN_FUNC_ENCODER_SET_CTX_PARAMS 5
#define KRVN_FUNC_ENCODER_SETTABLE_CTX_PARAMS 6
#define KRVN_FUNC_ENCODER_DOES_SELECTION 10
#define KRVN_FUNC_ENCODER_ENCODE 11
#define KRVN_FUNC_ENCODER_IMPORT_OBJECT 20
#define KRVN_FUNC_ENCODER_FREE_OBJECT 21

/* Encoder and decoder numbers coincide beyond the shared ones: 11 is encode or decode, and 20 is
   import_object or export_object, each with a different type. A table has to be read with the
   numbers and types of the operation it was obtained for. */
#define KRVN_FUNC_DECODER_NEWCTX 1
#define KRVN_FUNC_DECODER_FREECTX 2
#define KRVN_FUNC_DECODER_GET_PARAMS 3
#define KRVN_FUNC_DECODER_GETTABLE_PARAMS 4
#define KRVN_FUNC_DECODER_SET_CTX_PARAMS 5
#define KRVN_FUNC_DECODER_SETTABLE_CTX_PARAMS 6
#define KRVN_FUNC_DECODER_DOES_SELECTION 10
#define KRVN_FUNC_DECODER_DECODE 11
#define KRVN_FUNC_DECODER_EXPORT_OBJECT 20

/* The functions of a store loader: open or attach, with load, eof and
 * close, make a loader the store can drive. */
#define KRVN_FUNC_STORE_OPEN 1
/* Open starts from a URI and attach from a stream that is already open; both return the loader
   context that load, eof and close work on. */
#define KRVN_FUNC_STORE_ATTACH 2
#define KRVN_FUNC_STORE_SETTABLE_CTX_PARAMS 3
#define KRVN_FUNC_STORE_SET_CTX_PARAMS 4
#define KRVN_FUNC_STORE_LOAD 5
#define KRVN_FUNC_STORE_EOF 6
#define KRVN_FUNC_STORE_CLOSE 7
#define KRVN_FUNC_STORE_EXPORT_OBJECT 8
#define KRVN_FUNC_STORE_DELETE 9
#define KRVN_FUNC_STORE_OPEN_EX 10

#ifdef __cplusplus
extern "C" {
#endif
typedef void *(KRVN_FUNC_encoder_newctx_fn)(void *provctx);
typedef void(KRVN_FUNC_encoder_freectx_fn)(void *ctx);
typedef int(KRVN_FUNC_encoder_get_params_fn)(KRVN_PARAM params[]);
typedef const KRVN_PARAM *(KRVN_FUNC_encoder_gettable_params_fn)(void *provctx);
typedef int(KRVN_FUNC_encoder_set_ctx_params_fn)(void *ctx, const KRVN_PARAM params[]);
typedef const KRVN_PARAM *(KRVN_FUNC_encoder_settable_ctx_params_fn)(void *provctx);
/* Takes the provider context, not an encoder context, so the caller can pass over an
   implementation that does not handle a selection before it creates any state for it. */
typedef int(KRVN_FUNC_encoder_does_selection_fn)(void *provctx, int selection);
/* The object comes either as obj_raw, the provider's own form, or as obj_abstract, an array of
   parameters. The passphrase callback is passed on each call, so an encoder that encrypts its
   output asks for the passphrase only when it needs one. */
typedef int(KRVN_FUNC_encoder_encode_fn)(void *ctx, KRVN_CORE_BIO *out, const void *obj_raw,
                                         const KRVN_PARAM obj_abstract[], int selection,
                                         KRVN_PASSPHRASE_CALLBACK *cb, void *cbarg);
/* Turns parameters into an object the encoder can handle as raw data. The result belongs to the
   encoder's side and is released with free_object, which is why a table holds both or neither. */
typedef void *(KRVN_FUNC_encoder_import_object_fn)(void *ctx, int selection, const KRVN_PARAM params[]);
typedef void(KRVN_FUNC_encoder_free_object_fn)(void *obj);

typedef void *(KRVN_FUNC_decoder_newctx_fn)(void *provctx);
typedef void(KRVN_FUNC_decoder_freectx_fn)(void *ctx);
typedef int(KRVN_FUNC_decoder_get_params_fn)(KRVN_PARAM params[]);
typedef const KRVN_PARAM *(KRVN_FUNC_decoder_gettable_params_fn)(void *provctx);
typedef int(KRVN_FUNC_decoder_set_ctx_params_fn)(void *ctx, const KRVN_PARAM params[]);
typedef const KRVN_PARAM *(KRVN_FUNC_decoder_settable_ctx_params_fn)(void *provctx);
typedef int(KRVN_FUNC_decoder_does_selection_fn)(void *provctx, int selection);
/* The decoded object is not returned: it is handed to data_cb, and the int result is only a
   status. There are two callbacks, each with its own argument; data_cbarg goes with the data and
   pw_cbarg with the passphrase. */
typedef int(KRVN_FUNC_decoder_decode_fn)(void *ctx, KRVN_CORE_BIO *in, int selection, KRVN_CALLBACK *data_cb,
                                         void *data_cbarg, KRVN_PASSPHRASE_CALLBACK *pw_cb, void *pw_cbarg);
/* Reaches an object through a reference of objref_sz bytes, not a typed pointer, and delivers its
   contents through export_cb in the same way as a key manager's export. */
typedef int(KRVN_FUNC_decoder_export_object_fn)(void *ctx, const void *objref, size_t objref_sz,
                                                KRVN_CALLBACK *export_cb, void *export_cbarg);

typedef void *(KRVN_FUNC_store_open_fn)(void *provctx, const char *uri);
typedef void *(KRVN_FUNC_store_attach_fn)(void *provctx, KRVN_CORE_BIO *in);
typedef const KRVN_PARAM *(KRVN_FUNC_store_settable_ctx_params_fn)(void *provctx);
typedef int(KRVN_FUNC_store_set_ctx_params_fn)(void *loaderctx, const KRVN_PARAM params[]);
/* Hands what it loads to object_cb. A store can hold several objects, so the caller repeats the
   call and asks eof in between to know when to stop; a failed load alone does not show that the
   end was reached. */
typedef int(KRVN_FUNC_store_load_fn)(void *loaderctx, KRVN_CALLBACK *object_cb, void *object_cbarg,
                                     KRVN_PASSPHRASE_CALLBACK *pw_cb, void *pw_cbarg);
typedef int(KRVN_FUNC_store_eof_fn)(void *loaderctx);
/* Ends the life of the loader context made by open, attach or open_ex. It returns int, unlike the
   freectx functions, so a failure on closing can be reported. */
typedef int(KRVN_FUNC_store_close_fn)(void *loaderctx);
typedef int(KRVN_FUNC_store_export_object_fn)(void *loaderctx, const void *objref, size_t objref_sz,
                                              KRVN_CALLBACK *export_cb, void *export_cbarg);
/* Works from the provider context and a URI, so no loader has to be opened first. */
typedef int(KRVN_FUNC_store_delete_fn)(void *provctx, const char *uri, const KRVN_PARAM params[],
                                       KRVN_PASSPHRASE_CALLBACK *pw_cb, void *pw_cbarg);
/* Joins what open, set_ctx_params and the passphrase callback give separately, so settings and a
   passphrase are at hand while the URI is being opened, not only from the first load on. */
typedef void *(KRVN_FUNC_store_open_ex_fn)(void *provctx, const char *uri, const KRVN_PARAM params[],
                                           KRVN_PASSPHRASE_CALLBACK *pw_cb, void *pw_cbarg);
#ifdef __cplusplus
}
#endif

#endif
