/* Encoders: provider implementations that write an object (a key, its parameters, another encoder's output) in one output form, fetched by name and
 * property query. A null library context means the default one.
 * An encoder context chains instances of them: the first encoder of the
 * chain receives the object its construct callback makes, each further one
 * the output of the one before, and the last writes to the caller. */
#ifndef KORVANE_ENCODER_H
#define KORVANE_ENCODER_H

#include <stddef.h>

#include "korvane/core.h"
#include "korvane/params.h"
#include "korvane/types.h"

#ifdef __cplusplus
extern "C" {
#endif

KRVN_ENCODER *KRVN_ENCODER_fetch(KRVN_LIB_CTX *libctx, const char *name, const char *properties);
int KRVN_ENCODER_up_ref(KRVN_ENCODER *encoder);
void KRVN_ENCODER_free(KRVN_ENCODER *encoder);

const KRVN_PROVIDER *KRVN_ENCODER_get0_provider(const KRVN_ENCODER *encoder);
const char *KRVN_ENCODER_get0_properties(const KRVN_ENCODER *encoder);
const char *KRVN_ENCODER_get0_name(const KRVN_ENCODER *encoder);
const char *KRVN_ENCODER_get0_description(const KRVN_ENCODER *encoder);
int KRVN_ENCODER_is_a(const KRVN_ENCODER *encoder, const char *name);

void KRVN_ENCODER_do_all_provided(KRVN_LIB_CTX *libctx, void (*fn)(KRVN_ENCODER *encoder, void *arg), void *arg);
int KRVN_ENCODER_names_do_all(const KRVN_ENCODER *encoder, void (*fn)(const char *name, void *data), void *data);

const KRVN_PARAM *KRVN_ENCODER_gettable_params(KRVN_ENCODER *encoder);
int KRVN_ENCODER_get_params(KRVN_ENCODER *encoder, KRVN_PARAM params[]);
const KRVN_PARAM *KRVN_ENCODER_settable_ctx_params(KRVN_ENCODER *encoder);

struct ui_method_st;
typedef struct krvn_encoder_ctx_st KRVN_ENCODER_CTX;
typedef struct krvn_encoder_instance_st KRVN_ENCODER_INSTANCE;
/* Makes the object the chain's first encoder writes; null fails the
 * encoding. The cleanup releases what it made, after every encoding. */
typedef const void *KRVN_ENCODER_CONSTRUCT(KRVN_ENCODER_INSTANCE *encoder_inst, void *construct_data);
typedef void KRVN_ENCODER_CLEANUP(void *construct_data);

KRVN_ENCODER_CTX *KRVN_ENCODER_CTX_new(void);
void KRVN_ENCODER_CTX_free(KRVN_ENCODER_CTX *ctx);
/* The context borrows both texts: they must outlive it. */
int KRVN_ENCODER_CTX_set_selection(KRVN_ENCODER_CTX *ctx, int selection);
int KRVN_ENCODER_CTX_set_output_type(KRVN_ENCODER_CTX *ctx, const char *output_type);
int KRVN_ENCODER_CTX_set_output_structure(KRVN_ENCODER_CTX *ctx, const char *output_structure);
int KRVN_ENCODER_CTX_set_construct(KRVN_ENCODER_CTX *ctx, KRVN_ENCODER_CONSTRUCT *construct);
int KRVN_ENCODER_CTX_set_construct_data(KRVN_ENCODER_CTX *ctx, void *construct_data);
int KRVN_ENCODER_CTX_set_cleanup(KRVN_ENCODER_CTX *ctx, KRVN_ENCODER_CLEANUP *cleanup);
int KRVN_ENCODER_CTX_add_encoder(KRVN_ENCODER_CTX *ctx, KRVN_ENCODER *encoder);
int KRVN_ENCODER_CTX_add_extra(KRVN_ENCODER_CTX *ctx, KRVN_LIB_CTX *libctx, const char *propq);
int KRVN_ENCODER_CTX_get_num_encoders(KRVN_ENCODER_CTX *ctx);
int KRVN_ENCODER_CTX_set_params(KRVN_ENCODER_CTX *ctx, const KRVN_PARAM params[]);
/* A null cipher name asks for no encryption. */
int KRVN_ENCODER_CTX_set_cipher(KRVN_ENCODER_CTX *ctx, const char *cipher_name, const char *propquery);
int KRVN_ENCODER_CTX_set_passphrase(KRVN_ENCODER_CTX *ctx, const unsigned char *kstr, size_t klen);
int KRVN_ENCODER_CTX_set_passphrase_ui(KRVN_ENCODER_CTX *ctx, const struct ui_method_st *ui_method, void *ui_data);
/* cb has the form of a PEM password callback. */
int KRVN_ENCODER_CTX_set_pem_password_cb(KRVN_ENCODER_CTX *ctx, int (*cb)(char *buf, int size, int rwflag, void *u),
                                         void *cbarg);
int KRVN_ENCODER_CTX_set_passphrase_cb(KRVN_ENCODER_CTX *ctx, KRVN_PASSPHRASE_CALLBACK *cb, void *cbarg);

KRVN_ENCODER *KRVN_ENCODER_INSTANCE_get_encoder(KRVN_ENCODER_INSTANCE *encoder_inst);
void *KRVN_ENCODER_INSTANCE_get_encoder_ctx(KRVN_ENCODER_INSTANCE *encoder_inst);
const char *KRVN_ENCODER_INSTANCE_get_output_type(KRVN_ENCODER_INSTANCE *encoder_inst);
const char *KRVN_ENCODER_INSTANCE_get_output_structure(KRVN_ENCODER_INSTANCE *encoder_inst);

int KRVN_ENCODER_to_bio(KRVN_ENCODER_CTX *ctx, BIO *out);
/* With *pdata set, writes there and advances *pdata, taking what it wrote
 * from *pdata_len; with *pdata null, hands over a new block (freed with
 * CRYPTO_free); with pdata null, only tells the length. */
int KRVN_ENCODER_to_data(KRVN_ENCODER_CTX *ctx, unsigned char **pdata, size_t *pdata_len);

/* An encoder context for the key's selected parts, with every encoder
 * named after its key manager, those of the key's own provider preferred.
 * The context borrows the key and both texts. */
KRVN_ENCODER_CTX *KRVN_ENCODER_CTX_new_for_pkey(const EVP_PKEY *pkey, int selection, const char *output_type,
                                                const char *output_struct, const char *propquery);

#ifdef __cplusplus
}
#endif

#endif
