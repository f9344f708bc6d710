/* Decoders: provider implementations that read one form of data into another (PEM into DER, DER into a key), fetched by name and
 * property query, and the decoder contexts that run them as a chain over a stream until a construct callback accepts an object. A
 * null library context means the default one. */
#ifndef KORVANE_DECODER_H
#define KORVANE_DECODER_H

#include "korvane/core.h"
#include "korvane/params.h"
#include "korvane/types.h"

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

KRVN_DECODER *KRVN_DECODER_fetch(KRVN_LIB_CTX *libctx, const char *name, const char *properties);
int KRVN_DECODER_up_ref(KRVN_DECODER *decoder);
void KRVN_DECODER_free(KRVN_DECODER *decoder);

const KRVN_PROVIDER *KRVN_DECODER_get0_provider(const KRVN_DECODER *decoder);
const char *KRVN_DECODER_get0_properties(const KRVN_DECODER *decoder);
const char *KRVN_DECODER_get0_name(const KRVN_DECODER *decoder);
const char *KRVN_DECODER_get0_description(const KRVN_DECODER *decoder);
int KRVN_DECODER_is_a(const KRVN_DECODER *decoder, const char *name);

void KRVN_DECODER_do_all_provided(KRVN_LIB_CTX *libctx, void (*fn)(KRVN_DECODER *decoder, void *arg), void *arg);
int KRVN_DECODER_names_do_all(const KRVN_DECODER *decoder, void (*fn)(const char *name, void *data), void *data);

const KRVN_PARAM *KRVN_DECODER_gettable_params(KRVN_DECODER *decoder);
int KRVN_DECODER_get_params(KRVN_DECODER *decoder, KRVN_PARAM params[]);
const KRVN_PARAM *KRVN_DECODER_settable_ctx_params(KRVN_DECODER *decoder);

typedef struct krvn_decoder_ctx_st KRVN_DECODER_CTX;
typedef struct krvn_decoder_instance_st KRVN_DECODER_INSTANCE;
struct ui_method_st;

/* Offered each object a decoder hands up; a result above 0 accepts it and ends the chain. */
typedef int KRVN_DECODER_CONSTRUCT(KRVN_DECODER_INSTANCE *decoder_inst, const KRVN_PARAM *params, void *construct_data);
/* Releases the construct data when the context is freed. */
typedef void KRVN_DECODER_CLEANUP(void *construct_data);

KRVN_DECODER_CTX *KRVN_DECODER_CTX_new(void);
void KRVN_DECODER_CTX_free(KRVN_DECODER_CTX *ctx);
int KRVN_DECODER_CTX_set_params(KRVN_DECODER_CTX *ctx, const KRVN_PARAM params[]);

/* The two texts are borrowed: they must outlive the context. */
int KRVN_DECODER_CTX_set_selection(KRVN_DECODER_CTX *ctx, int selection);
int KRVN_DECODER_CTX_set_input_type(KRVN_DECODER_CTX *ctx, const char *input_type);
int KRVN_DECODER_CTX_set_input_structure(KRVN_DECODER_CTX *ctx, const char *input_structure);
int KRVN_DECODER_CTX_add_decoder(KRVN_DECODER_CTX *ctx, KRVN_DECODER *decoder);
int KRVN_DECODER_CTX_add_extra(KRVN_DECODER_CTX *ctx, KRVN_LIB_CTX *libctx, const char *propq);
int KRVN_DECODER_CTX_get_num_decoders(KRVN_DECODER_CTX *ctx);

int KRVN_DECODER_CTX_set_construct(KRVN_DECODER_CTX *ctx, KRVN_DECODER_CONSTRUCT *construct);
int KRVN_DECODER_CTX_set_construct_data(KRVN_DECODER_CTX *ctx, void *construct_data);
int KRVN_DECODER_CTX_set_cleanup(KRVN_DECODER_CTX *ctx, KRVN_DECODER_CLEANUP *cleanup);
KRVN_DECODER_CONSTRUCT *KRVN_DECODER_CTX_get_construct(KRVN_DECODER_CTX *ctx);
void *KRVN_DECODER_CTX_get_construct_data(KRVN_DECODER_CTX *ctx);
KRVN_DECODER_CLEANUP *KRVN_DECODER_CTX_get_cleanup(KRVN_DECODER_CTX *ctx);

int KRVN_DECODER_CTX_set_passphrase(KRVN_DECODER_CTX *ctx, const unsigned char *kstr, size_t klen);
int KRVN_DECODER_CTX_set_passphrase_ui(KRVN_DECODER_CTX *ctx, const struct ui_method_st *ui_method, void *ui_data);
int KRVN_DECODER_CTX_set_pem_password_cb(KRVN_DECODER_CTX *ctx, int (*cb)(char *buf, int size, int rwflag, void *userdata),
                                         void *cbarg);
int KRVN_DECODER_CTX_set_passphrase_cb(KRVN_DECODER_CTX *ctx, KRVN_PASSPHRASE_CALLBACK *cb, void *cbarg);

KRVN_DECODER *KRVN_DECODER_INSTANCE_get_decoder(KRVN_DECODER_INSTANCE *decoder_inst);
void *KRVN_DECODER_INSTANCE_get_decoder_ctx(KRVN_DECODER_INSTANCE *decoder_inst);
const char *KRVN_DECODER_INSTANCE_get_input_type(KRVN_DECODER_INSTANCE *decoder_inst);
const char *KRVN_DECODER_INSTANCE_get_input_structure(KRVN_DECODER_INSTANCE *decoder_inst, int *was_set);

/* Asks the instance's decoder to hand the object it referenced during a callback to export_cb, as a parameter array. */
int KRVN_DECODER_export(KRVN_DECODER_INSTANCE *decoder_inst, const void *reference, size_t reference_sz,
                        KRVN_CALLBACK *export_cb, void *export_cbarg);

/* 1 when a construct callback accepted an object. from_data leaves *pdata and *pdata_len at what was not read. */
int KRVN_DECODER_from_bio(KRVN_DECODER_CTX *ctx, BIO *in);
int KRVN_DECODER_from_data(KRVN_DECODER_CTX *ctx, const unsigned char **pdata, size_t *pdata_len);

/* A context that reads into *pkey a key of key_type (null: any) with the selection; every text may be null. */
KRVN_DECODER_CTX *KRVN_DECODER_CTX_new_for_pkey(EVP_PKEY **pkey, const char *input_type, const char *input_struct,
                                                const char *keytype, int selection, KRVN_LIB_CTX *libctx,
                                                const char *propquery);

#ifdef __cplusplus
}
#endif

#endif
