// What the providers' encoders and decoders share: the key-management
// functions found in a key manager's table, key data made and freed
// through them (an encoder's import_object and free_object), and one
// whole DER object read from the core's stream.
#ifndef QUORIX_PROVIDERS_IMPLEMENTATIONS_ENCODE_DECODE_ENDECODER_COMMON_H
#define QUORIX_PROVIDERS_IMPLEMENTATIONS_ENCODE_DECODE_ENDECODER_COMMON_H

#include "include/korvane/core.h"
#include "include/korvane/core_dispatch.h"
#include "include/korvane/params.h"
#include "providers/common/provider_ctx.h"

extern "C" {

// The function of the table's first entry of that number, or null.
KRVN_FUNC_keymgmt_new_fn *krvn_prov_get_keymgmt_new(const KRVN_DISPATCH *fns);
KRVN_FUNC_keymgmt_free_fn *krvn_prov_get_keymgmt_free(const KRVN_DISPATCH *fns);
KRVN_FUNC_keymgmt_import_fn *krvn_prov_get_keymgmt_import(const KRVN_DISPATCH *fns);
KRVN_FUNC_keymgmt_export_fn *krvn_prov_get_keymgmt_export(const KRVN_DISPATCH *fns);

// New key data holding what the parameters carry of the selection, or
// null (what was made is freed through the table).
void *krvn_prov_import_key(const KRVN_DISPATCH *fns, void *provctx, int selection, const KRVN_PARAM params[]);
void krvn_prov_free_key(const KRVN_DISPATCH *fns, void *keydata);

// The first complete DER object of the stream, header included; the
// caller frees *data with CRYPTO_free. 1/0.
int krvn_read_der(PROV_CTX *provctx, KRVN_CORE_BIO *cin, unsigned char **data, long *len);

// The decoders' one settable parameter, "properties": its description,
// and its value copied into the context's buffer (at most size - 1
// characters). An array without it leaves the buffer alone; 1/0.
const KRVN_PARAM *krvn_prov_propq_settable(void *provctx);
int krvn_prov_propq_set(char *buf, size_t size, const KRVN_PARAM params[]);

// Hands bytes on to the next decoder of the chain: "data-type" (when
// given), "data-structure" (when given), "data" and "type"; the object
// callback's answer.
int krvn_prov_pass_der(const char *data_type, const char *data_structure, const unsigned char *data, size_t len,
                       int object_type, KRVN_CALLBACK *data_cb, void *data_cbarg);
}

#endif
