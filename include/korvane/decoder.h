/* Decoders: provider implementations that read one form of data into another (PEM into DER, DER into a key), fetched by name and
 * property query. A null library context means the default one. */
#ifndef KORVANE_DECODER_H
#define KORVANE_DECODER_H

#include "korvane/core.h"
#include "korvane/params.h"
#include "korvane/types.h"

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

#ifdef __cplusplus
}
#endif

#endif
