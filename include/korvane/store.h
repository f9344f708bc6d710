/* Stores: a source of keys, certificates and revocation lists named by a URI (a "file:" URI, a plain file name or another
 * scheme) or given as an open stream, read one result at a time through a loader for its scheme: one of an activated
 * provider or one the application registers. A null library context means the default one. */
#ifndef KORVANE_STORE_H
#define KORVANE_STORE_H

#include "korvane/core.h"
#include "korvane/params.h"
#include "korvane/types.h"
#include "korvane/x509.h"

#include <stdarg.h>
#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Gives a program one reading interface over keys, certificates, revocation lists and names,
   whatever scheme they come from. Opening a URI or attaching a stream yields a context; searches
   and controls act on that context, and each load hands back one typed result to be inspected
   through the info accessors. Loaders do the scheme-specific work, either fetched from a provider
   or assembled from callbacks and registered. The structures are only declared here, so callers
   hold pointers and go through these functions. */
typedef struct krvn_store_ctx_st KRVN_STORE_CTX;
typedef struct krvn_store_info_st KRVN_STORE_INFO;
typedef struct krvn_store_search_st KRVN_STORE_SEARCH;
typedef struct krvn_store_loader_st KRVN_STORE_LOADER;
typedef struct krvn_store_loader_ctx_st KRVN_STORE_LOADER_CTX;

/* Result types. */
#define KRVN_STORE_INFO_NAME 1
/* The type number says what a result's pointer really is. Parameters, public keys and keys (2, 3
   and 4) all travel as EVP_PKEY, so the C type alone can't tell them apart. */
#define KRVN_STORE_INFO_PARAMS 2
#define KRVN_STORE_INFO_PUBKEY 3
#define KRVN_STORE_INFO_PKEY 4
#define KRVN_STORE_INFO_CERT 5
#define KRVN_STORE_INFO_CRL 6

/* Search criteria. */
#define KRVN_STORE_SEARCH_BY_NAME 1
/* These numbers overlap the result types: 4 is an alias search here but a key result above. Both
   are passed as plain int, so the compiler won't notice a mix-up. */
#define KRVN_STORE_SEARCH_BY_ISSUER_SERIAL 2
#define KRVN_STORE_SEARCH_BY_KEY_FINGERPRINT 3
#define KRVN_STORE_SEARCH_BY_ALIAS 4

/* Control commands; KRVN_STORE_C_USE_SECMEM takes a pointer to an int. */
#define KRVN_STORE_C_USE_SECMEM 1
/* Numbers from 100 up are the room for a loader's own commands, for example 100 and 101, clear of
   the common ones below. */
#define KRVN_STORE_C_CUSTOM_START 100

/* Applied to every result; null drops it and loading goes on. */
typedef KRVN_STORE_INFO *(*KRVN_STORE_post_process_info_fn)(KRVN_STORE_INFO *info, void *data);

/* The short form has no place for a library context, property query or parameters; a caller with
   any of these needs KRVN_STORE_open_ex. No release function goes with post_process_data, so the
   caller keeps what it points to valid while results are still being loaded. */
KRVN_STORE_CTX *KRVN_STORE_open(const char *uri, const UI_METHOD *ui_method, void *ui_data,
                                KRVN_STORE_post_process_info_fn post_process, void *post_process_data);
KRVN_STORE_CTX *KRVN_STORE_open_ex(const char *uri, KRVN_LIB_CTX *libctx, const char *propq,
                                   const UI_METHOD *ui_method, void *ui_data, const KRVN_PARAM params[],
                                   KRVN_STORE_post_process_info_fn post_process, void *post_process_data);
/* A stream carries no URI from which a scheme could be read, so the caller names the scheme
   itself. */
KRVN_STORE_CTX *KRVN_STORE_attach(BIO *bp, const char *scheme, KRVN_LIB_CTX *libctx, const char *propq,
                                  const UI_METHOD *ui_method, void *ui_data, const KRVN_PARAM params[],
                                  KRVN_STORE_post_process_info_fn post_process, void *post_process_data);
/* The arguments after cmd are unchecked by the compiler. For KRVN_STORE_C_USE_SECMEM pass the
   address of an int, as in &on, and not the value 1, which would be read as a pointer. */
int KRVN_STORE_ctrl(KRVN_STORE_CTX *ctx, int cmd, ...);
/* Once args has been handed to a function that reads it, its value is indeterminate in the caller,
   which may then only call va_end on it. */
int KRVN_STORE_vctrl(KRVN_STORE_CTX *ctx, int cmd, va_list args);
/* Takes a result type number, whereas KRVN_STORE_supports_search takes a search criterion number. */
int KRVN_STORE_expect(KRVN_STORE_CTX *ctx, int expected_type);
int KRVN_STORE_find(KRVN_STORE_CTX *ctx, const KRVN_STORE_SEARCH *search);
int KRVN_STORE_supports_search(KRVN_STORE_CTX *ctx, int search_type);
/* A null pointer carries no reason with it; KRVN_STORE_eof and KRVN_STORE_error are the separate
   questions to ask of the same context. A result dropped by the post-process function doesn't end
   the loading. */
KRVN_STORE_INFO *KRVN_STORE_load(KRVN_STORE_CTX *ctx);
int KRVN_STORE_eof(KRVN_STORE_CTX *ctx);
int KRVN_STORE_error(KRVN_STORE_CTX *ctx);
int KRVN_STORE_close(KRVN_STORE_CTX *ctx);
/* Works from the URI alone and takes no store context, which is why it needs its own library
   context, user interface and parameters. */
int KRVN_STORE_delete(const char *uri, KRVN_LIB_CTX *libctx, const char *propq, const UI_METHOD *ui_method,
                      void *ui_data, const KRVN_PARAM params[]);

KRVN_STORE_INFO *KRVN_STORE_INFO_new(int type, void *data);
/* The name isn't const, so a caller holding a const string has to make a copy rather than pass it
   directly. */
KRVN_STORE_INFO *KRVN_STORE_INFO_new_NAME(char *name);
int KRVN_STORE_INFO_set0_NAME_description(KRVN_STORE_INFO *info, char *desc);
KRVN_STORE_INFO *KRVN_STORE_INFO_new_PARAMS(EVP_PKEY *params);
KRVN_STORE_INFO *KRVN_STORE_INFO_new_PUBKEY(EVP_PKEY *pubkey);
KRVN_STORE_INFO *KRVN_STORE_INFO_new_PKEY(EVP_PKEY *pkey);
KRVN_STORE_INFO *KRVN_STORE_INFO_new_CERT(X509 *x509);
KRVN_STORE_INFO *KRVN_STORE_INFO_new_CRL(X509_CRL *crl);
int KRVN_STORE_INFO_get_type(const KRVN_STORE_INFO *info);
/* The result is untyped, so the type argument must match the conversion the caller makes: X509 for
   a certificate (5), X509_CRL for a revocation list (6). */
void *KRVN_STORE_INFO_get0_data(int type, const KRVN_STORE_INFO *info);
const char *KRVN_STORE_INFO_get0_NAME(const KRVN_STORE_INFO *info);
char *KRVN_STORE_INFO_get1_NAME(const KRVN_STORE_INFO *info);
const char *KRVN_STORE_INFO_get0_NAME_description(const KRVN_STORE_INFO *info);
char *KRVN_STORE_INFO_get1_NAME_description(const KRVN_STORE_INFO *info);
EVP_PKEY *KRVN_STORE_INFO_get0_PARAMS(const KRVN_STORE_INFO *info);
EVP_PKEY *KRVN_STORE_INFO_get1_PARAMS(const KRVN_STORE_INFO *info);
EVP_PKEY *KRVN_STORE_INFO_get0_PUBKEY(const KRVN_STORE_INFO *info);
EVP_PKEY *KRVN_STORE_INFO_get1_PUBKEY(const KRVN_STORE_INFO *info);
EVP_PKEY *KRVN_STORE_INFO_get0_PKEY(const KRVN_STORE_INFO *info);
EVP_PKEY *KRVN_STORE_INFO_get1_PKEY(const KRVN_STORE_INFO *info);
X509 *KRVN_STORE_INFO_get0_CERT(const KRVN_STORE_INFO *info);
X509 *KRVN_STORE_INFO_get1_CERT(const KRVN_STORE_INFO *info);
X509_CRL *KRVN_STORE_INFO_get0_CRL(const KRVN_STORE_INFO *info);
X509_CRL *KRVN_STORE_INFO_get1_CRL(const KRVN_STORE_INFO *info);
void KRVN_STORE_INFO_free(KRVN_STORE_INFO *info);
const char *KRVN_STORE_INFO_type_string(int type);

KRVN_STORE_SEARCH *KRVN_STORE_SEARCH_by_name(X509_NAME *name);
KRVN_STORE_SEARCH *KRVN_STORE_SEARCH_by_issuer_serial(X509_NAME *name, const ASN1_INTEGER *serial);
/* The bytes are counted, not terminated: a SHA-256 fingerprint has 32 bytes, any of which may be
   zero, so strlen can't supply len. */
KRVN_STORE_SEARCH *KRVN_STORE_SEARCH_by_key_fingerprint(const EVP_MD *digest, const unsigned char *bytes, size_t len);
KRVN_STORE_SEARCH *KRVN_STORE_SEARCH_by_alias(const char *alias);
void KRVN_STORE_SEARCH_free(KRVN_STORE_SEARCH *search);
int KRVN_STORE_SEARCH_get_type(const KRVN_STORE_SEARCH *criterion);
X509_NAME *KRVN_STORE_SEARCH_get0_name(const KRVN_STORE_SEARCH *criterion);
const ASN1_INTEGER *KRVN_STORE_SEARCH_get0_serial(const KRVN_STORE_SEARCH *criterion);
/* The length comes back through the pointer because the bytes have no terminator to mark their
   end. */
const unsigned char *KRVN_STORE_SEARCH_get0_bytes(const KRVN_STORE_SEARCH *criterion, size_t *length);
const char *KRVN_STORE_SEARCH_get0_string(const KRVN_STORE_SEARCH *criterion);
const EVP_MD *KRVN_STORE_SEARCH_get0_digest(const KRVN_STORE_SEARCH *criterion);

/* Loaders of the providers, fetched by scheme. */
KRVN_STORE_LOADER *KRVN_STORE_LOADER_fetch(KRVN_LIB_CTX *libctx, const char *scheme, const char *properties);
int KRVN_STORE_LOADER_up_ref(KRVN_STORE_LOADER *loader);
void KRVN_STORE_LOADER_free(KRVN_STORE_LOADER *loader);
const KRVN_PROVIDER *KRVN_STORE_LOADER_get0_provider(const KRVN_STORE_LOADER *loader);
const char *KRVN_STORE_LOADER_get0_properties(const KRVN_STORE_LOADER *loader);
const char *KRVN_STORE_LOADER_get0_description(const KRVN_STORE_LOADER *loader);
int KRVN_STORE_LOADER_is_a(const KRVN_STORE_LOADER *loader, const char *scheme);
/* The callback returns nothing, so it has no way to ask the walk to stop early; it can only record
   what it wants through arg. */
void KRVN_STORE_LOADER_do_all_provided(KRVN_LIB_CTX *libctx, void (*fn)(KRVN_STORE_LOADER *loader, void *arg),
                                       void *arg);
int KRVN_STORE_LOADER_names_do_all(const KRVN_STORE_LOADER *loader, void (*fn)(const char *name, void *data),
                                   void *data);

/* Loaders an application builds from its own functions and registers under a scheme. */
typedef KRVN_STORE_LOADER_CTX *(*KRVN_STORE_open_fn)(const KRVN_STORE_LOADER *loader, const char *uri,
                                                     const UI_METHOD *ui_method, void *ui_data);
/* Unlike the plain open callback, this one receives the library context and property query.
   Neither form has a parameter for the KRVN_PARAM array given to KRVN_STORE_open_ex. */
typedef KRVN_STORE_LOADER_CTX *(*KRVN_STORE_open_ex_fn)(const KRVN_STORE_LOADER *loader, const char *uri,
                                                        KRVN_LIB_CTX *libctx, const char *propq,
                                                        const UI_METHOD *ui_method, void *ui_data);
typedef KRVN_STORE_LOADER_CTX *(*KRVN_STORE_attach_fn)(const KRVN_STORE_LOADER *loader, BIO *bp,
                                                       KRVN_LIB_CTX *libctx, const char *propq,
                                                       const UI_METHOD *ui_method, void *ui_data);
/* The callback must read args with exactly the types the caller passed for that cmd; a mismatch is
   undefined behaviour. */
typedef int (*KRVN_STORE_ctrl_fn)(KRVN_STORE_LOADER_CTX *ctx, int cmd, va_list args);
typedef int (*KRVN_STORE_expect_fn)(KRVN_STORE_LOADER_CTX *ctx, int expected);
typedef int (*KRVN_STORE_find_fn)(KRVN_STORE_LOADER_CTX *ctx, const KRVN_STORE_SEARCH *criteria);
/* The user interface is passed again on each load, so a loader can prompt for a passphrase when it
   reaches an object that needs one. */
typedef KRVN_STORE_INFO *(*KRVN_STORE_load_fn)(KRVN_STORE_LOADER_CTX *ctx, const UI_METHOD *ui_method,
                                               void *ui_data);
typedef int (*KRVN_STORE_eof_fn)(KRVN_STORE_LOADER_CTX *ctx);
typedef int (*KRVN_STORE_error_fn)(KRVN_STORE_LOADER_CTX *ctx);
typedef int (*KRVN_STORE_close_fn)(KRVN_STORE_LOADER_CTX *ctx);

KRVN_STORE_LOADER *KRVN_STORE_LOADER_new(ENGINE *e, const char *scheme);
const ENGINE *KRVN_STORE_LOADER_get0_engine(const KRVN_STORE_LOADER *loader);
const char *KRVN_STORE_LOADER_get0_scheme(const KRVN_STORE_LOADER *loader);
int KRVN_STORE_LOADER_set_open(KRVN_STORE_LOADER *loader, KRVN_STORE_open_fn open_function);
int KRVN_STORE_LOADER_set_open_ex(KRVN_STORE_LOADER *loader, KRVN_STORE_open_ex_fn open_ex_function);
int KRVN_STORE_LOADER_set_attach(KRVN_STORE_LOADER *loader, KRVN_STORE_attach_fn attach_function);
int KRVN_STORE_LOADER_set_ctrl(KRVN_STORE_LOADER *loader, KRVN_STORE_ctrl_fn ctrl_function);
int KRVN_STORE_LOADER_set_expect(KRVN_STORE_LOADER *loader, KRVN_STORE_expect_fn expect_function);
int KRVN_STORE_LOADER_set_find(KRVN_STORE_LOADER *loader, KRVN_STORE_find_fn find_function);
int KRVN_STORE_LOADER_set_load(KRVN_STORE_LOADER *loader, KRVN_STORE_load_fn load_function);
int KRVN_STORE_LOADER_set_eof(KRVN_STORE_LOADER *loader, KRVN_STORE_eof_fn eof_function);
int KRVN_STORE_LOADER_set_error(KRVN_STORE_LOADER *loader, KRVN_STORE_error_fn error_function);
int KRVN_STORE_LOADER_set_close(KRVN_STORE_LOADER *loader, KRVN_STORE_close_fn close_function);
/* No scheme is passed, since the loader already carries the one given to KRVN_STORE_LOADER_new.
   Set the callbacks before registering, because from then on the loader can be found by opens. */
int KRVN_STORE_register_loader(KRVN_STORE_LOADER *loader);
KRVN_STORE_LOADER *KRVN_STORE_unregister_loader(const char *scheme);
/* do_function runs while the walk holds the loader registry's lock, which
 * registering, unregistering and looking up a scheme also take: it must not
 * call KRVN_STORE_register_loader or KRVN_STORE_unregister_loader, nor open or
 * attach a store (KRVN_STORE_open, KRVN_STORE_open_ex, KRVN_STORE_attach), or
 * it waits for itself. */
int KRVN_STORE_do_all_loaders(void (*do_function)(const KRVN_STORE_LOADER *loader, void *do_arg), void *do_arg);

#ifdef __cplusplus
}
#endif

#endif
