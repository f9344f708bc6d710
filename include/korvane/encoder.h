/* Encoders: provider implementations that write an object (a key, its parameters, another encoder's output) in one output form, fetched by name and
 * property query. A null library context means the default one. */
#ifndef KORVANE_ENCODER_H
#define KORVANE_ENCODER_H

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

#ifdef __cplusplus
}
#endif

#endif
