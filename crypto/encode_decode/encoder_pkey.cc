// The key encoding context: an encoder context holding every encoder named
// after the key's key manager, whose first encoder receives the key's own
// provider data (same provider) or a copy imported into the encoder's
// provider from the key's exported parameters.
#include "runtime/runtime.h"
#include "crypto/encode_decode/encoder_local.h"
#include "crypto/encode_decode/endecoder_meth.h"
#include "include/internal/encoder.h"
#include "include/internal/err.h"
#include "include/internal/evp_pkey.h"
#include "include/internal/namemap.h"
#include "include/internal/owned.h"
#include "include/internal/provider.h"
#include "include/korvane/core_dispatch.h"
#include "include/korvane/crypto.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"

namespace {

constexpr int kLib = ERR_LIB_KRVN_ENCODER;

// The construct data of a key encoding context, freed with the context.
struct encoder_pkey_data {
  const EVP_PKEY *pk;
  int32_t selection;
  KRVN_ENCODER_INSTANCE *importing_inst;  // whose import_object made imported
  const void *obj;                         // handed to the first encoder, kept between calls
  void *imported;                          // released after each encoding
};

// What the encoder walk collects with, on the setup's stack.
struct Collection {
  KORVANE_STACK_OF(KORVANE_CSTRING) * names;
  int *ids;
  const KRVN_PROVIDER *keymgmt_prov;
  KRVN_ENCODER_CTX *ctx;
  int own_provider_pass;  // 0: encoders of other providers, 1: of the key's
  int error_occurred;
  bool busy;
};

using OwnedNames = krvn::Owned<KORVANE_STACK_OF(KORVANE_CSTRING), sk_KORVANE_CSTRING_free>;
using OwnedCtx = krvn::Owned<KRVN_ENCODER_CTX, KRVN_ENCODER_CTX_free>;

void collect_name(const char *name, void *arg) {
  auto *c = static_cast<Collection *>(arg);
  if (c->error_occurred) return;
  if (sk_KORVANE_CSTRING_push(c->names, name) <= 0) c->error_occurred = 1;
}

void collect_encoder(KRVN_ENCODER *encoder, void *arg) {
  auto *c = static_cast<Collection *>(arg);
  if (c->busy) return;
  c->busy = true;
  const bool own = encoder->head.prov == c->keymgmt_prov;
  if (static_cast<int>(own) == c->own_provider_pass) {
    const int count = sk_KORVANE_CSTRING_num(c->names);
    for (int i = 0; i < count; ++i) {
      const bool named = own ? c->ids[i] == encoder->head.name_id
                             : KRVN_ENCODER_is_a(encoder, sk_KORVANE_CSTRING_value(c->names, i)) != 0;
      if (!named) continue;
      if (encoder->head.does_selection != nullptr &&
          krvn_call(encoder->head.does_selection, krvn_provider_ctx(encoder->head.prov), int{c->ctx->selection}) == 0)
        continue;
      // An object for another provider's encoder must be imported there.
      if (!own && encoder->import_object == nullptr) continue;
      if (KRVN_ENCODER_CTX_add_encoder(c->ctx, encoder) != 0) break;
    }
  }
  c->busy = false;
}

int encoder_import_cb(const KRVN_PARAM params[], void *arg) {
  auto *data = static_cast<encoder_pkey_data *>(arg);
  KRVN_ENCODER_INSTANCE *inst = data->importing_inst;
  data->imported =
      krvn_call(inst->encoder->import_object, inst->encoderctx, int{data->selection}, params);
  return data->imported != nullptr ? 1 : 0;
}

const void *encoder_construct_pkey(KRVN_ENCODER_INSTANCE *inst, void *arg) {
  auto *data = static_cast<encoder_pkey_data *>(arg);
  if (data->obj != nullptr) return data->obj;
  const EVP_PKEY *pk = data->pk;
  if (EVP_KEYMGMT_get0_provider(pk->keymgmt) == inst->encoder->head.prov) {
    data->obj = pk->keydata;
    return data->obj;
  }
  data->importing_inst = inst;
  // A private key is written with its public half, which the other
  // provider's import finds only when it is exported too.
  const int selection = (data->selection & KRVN_KEYMGMT_SELECT_PRIVATE_KEY) != 0
                            ? data->selection | KRVN_KEYMGMT_SELECT_PUBLIC_KEY
                            : data->selection;
  if (evp_keymgmt_export(pk->keymgmt, pk->keydata, selection, encoder_import_cb, data) == 0) return nullptr;
  data->obj = data->imported;
  return data->obj;
}

void encoder_destruct_pkey(void *arg) {
  auto *data = static_cast<encoder_pkey_data *>(arg);
  KRVN_ENCODER_INSTANCE *inst = data->importing_inst;
  if (inst != nullptr && data->imported != nullptr && inst->encoder->free_object != nullptr)
    krvn_call(inst->encoder->free_object, data->imported);
  // The next encoding imports afresh; the key's own data stays remembered.
  if (data->obj == data->imported) data->obj = nullptr;
  data->imported = nullptr;
  data->importing_inst = nullptr;
}

int setup_for_pkey(KRVN_ENCODER_CTX *ctx, const EVP_PKEY *pk, int selection, KRVN_LIB_CTX *libctx) {
  auto *data = static_cast<encoder_pkey_data *>(KRVN_zalloc(sizeof(encoder_pkey_data)));
  if (data == nullptr) return 0;
  krvn::OwnedBytes<encoder_pkey_data> owned_data(data);
  Collection c = {};
  OwnedNames names(sk_KORVANE_CSTRING_new_null());
  KRVN_RAISE_RETURN_IF(!names, kLib, ERR_R_CRYPTO_LIB, 0);
  c.names = names.get();
  c.keymgmt_prov = EVP_KEYMGMT_get0_provider(pk->keymgmt);
  c.ctx = ctx;
  if (EVP_KEYMGMT_names_do_all(pk->keymgmt, collect_name, &c) == 0 || c.error_occurred) return 0;

  const int count = sk_KORVANE_CSTRING_num(c.names);
  krvn::OwnedBytes<int> ids(static_cast<int *>(KRVN_zalloc(sizeof(int) * static_cast<size_t>(count > 0 ? count : 1))));
  if (!ids) return 0;
  KRVN_NAMEMAP *namemap = krvn_namemap_stored(libctx);
  for (int i = 0; i < count; ++i) ids.get()[i] = krvn_namemap_name2num(namemap, sk_KORVANE_CSTRING_value(c.names, i));
  c.ids = ids.get();

  // Added last, the key's own provider's encoders are tried first.
  c.own_provider_pass = 0;
  KRVN_ENCODER_do_all_provided(libctx, collect_encoder, &c);
  c.own_provider_pass = 1;
  KRVN_ENCODER_do_all_provided(libctx, collect_encoder, &c);

  if (KRVN_ENCODER_CTX_get_num_encoders(ctx) == 0) return 1;
  if (KRVN_ENCODER_CTX_set_construct(ctx, encoder_construct_pkey) == 0 ||
      KRVN_ENCODER_CTX_set_cleanup(ctx, encoder_destruct_pkey) == 0 ||
      KRVN_ENCODER_CTX_set_construct_data(ctx, owned_data.release()) == 0)
    return 0;
  data->pk = pk;
  data->selection = selection;
  return 1;
}

}  // namespace

extern "C" {

KRVN_ENCODER_CTX *KRVN_ENCODER_CTX_new_for_pkey(const EVP_PKEY *pkey, int selection, const char *output_type,
                                                const char *output_struct, const char *propquery) {
  KRVN_RAISE_RETURN_IF(pkey == nullptr, kLib, ERR_R_PASSED_NULL_PARAMETER, nullptr);
  if (pkey->pkey == nullptr && pkey->keydata == nullptr) {
    ERR_raise_data(kLib, ERR_R_PASSED_INVALID_ARGUMENT, "The passed EVP_PKEY must be assigned a key");
    return nullptr;
  }
  OwnedCtx ctx(KRVN_ENCODER_CTX_new());
  KRVN_RAISE_RETURN_IF(!ctx, kLib, ERR_R_KRVN_ENCODER_LIB, nullptr);
  KRVN_LIB_CTX *libctx = nullptr;
  if (pkey->keymgmt != nullptr) libctx = krvn_provider_libctx(EVP_KEYMGMT_get0_provider(pkey->keymgmt));

  if (KRVN_ENCODER_CTX_set_output_type(ctx.get(), output_type) == 0 ||
      (output_struct != nullptr && KRVN_ENCODER_CTX_set_output_structure(ctx.get(), output_struct) == 0) ||
      KRVN_ENCODER_CTX_set_selection(ctx.get(), selection) == 0)
    return nullptr;
  // A legacy key gets no encoders.
  if (pkey->keymgmt != nullptr && setup_for_pkey(ctx.get(), pkey, selection, libctx) == 0) return nullptr;
  (void)KRVN_ENCODER_CTX_add_extra(ctx.get(), libctx, propquery);

  // An encoder that takes no such setting does not fail the context.
  int save_parameters = pkey->save_parameters;
  KRVN_PARAM params[] = {KRVN_PARAM_construct_int("save-parameters", &save_parameters), KRVN_PARAM_construct_end()};
  ERR_set_mark();
  (void)KRVN_ENCODER_CTX_set_params(ctx.get(), params);
  ERR_pop_to_mark();
  return ctx.release();
}

}  // extern "C"
