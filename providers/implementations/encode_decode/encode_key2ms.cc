// The MSBLOB and PVK encoders of RSA and DSA keys, over the PEM module's
// BLOB and PVK writers. Only PVK output may be encrypted, under the
// encryption level the context holds.
#include "include/internal/dispatch_fn.h"
#include "include/internal/err.h"
#include "include/internal/owned.h"
#include "include/internal/passphrase.h"
#include "include/korvane/bio.h"
#include "include/korvane/crypto.h"
#include "include/korvane/dsa.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "include/korvane/params.h"
#include "include/korvane/pem.h"
#include "include/korvane/rsa.h"
#include "providers/common/bio_prov.h"
#include "providers/common/param_descr.h"
#include "providers/common/provider_ctx.h"
#include "providers/implementations/encode_decode/encoders.h"
#include "providers/implementations/encode_decode/endecoder_common.h"
#include "providers/implementations/keymgmt/keymgmts.h"

namespace {

using krvn::prov::param_descr;
using krvn::prov::param_end;
using Pkey = krvn::Owned<EVP_PKEY, EVP_PKEY_free>;

// Writes RSA and DSA keys in two binary forms, with the MsType constants supplying what differs
// between the key types. Both encoders wrap the raw key in a temporary EVP_PKEY and the core BIO
// in a BIO, then call an i2b writer. The context matters mostly to PVK: set_ctx_params stores the
// level there, pvk_encode adds the passphrase callback, and the writer reads both. Parameters must
// therefore be set before the encode call they are meant for.
constexpr int kSelPrivate = 0x01;
constexpr int kSelPublic = 0x02;
constexpr char kParamEncryptLevel[] = "encrypt-level";

// Owned by the caller from newctx to freectx; provctx is borrowed. pwdata is embedded, so its
// address stays good for as long as the context lives.
struct Key2msCtx {
  PROV_CTX *provctx;
  int32_t pvk_encr_level;
  struct krvn_passphrase_data_st pwdata;
};

// A key object holding its own reference to the key, or null.
using Wrap = EVP_PKEY *(*)(const void *key);

// Set1 is the type's own set1 function, so one body serves both key types. The const_cast is there
// because set1 takes a mutable key in order to count the new reference. On failure the half-made
// EVP_PKEY is freed by its owner and null comes back.
template <class K, int (*Set1)(EVP_PKEY *, K *)>
EVP_PKEY *wrap(const void *key) {
  Pkey pkey(EVP_PKEY_new());
  if (!pkey || Set1(pkey.get(), const_cast<K *>(static_cast<const K *>(key))) == 0) return nullptr;
  return pkey.release();
}

// One per key type, with an error label for each output form, so a raised error tells MSBLOB from
// PVK.
struct MsType {
  const char *msblob_name;
  const char *pvk_name;
  const KRVN_DISPATCH *keymgmt;
  Wrap wrap;
};

constexpr MsType kRsa{"rsa2msblob_encode", "rsa2pvk_encode", krvn_rsa_keymgmt_functions, wrap<RSA, EVP_PKEY_set1_RSA>};
constexpr MsType kDsa{"dsa2msblob_encode", "dsa2pvk_encode", krvn_dsa_keymgmt_functions, wrap<DSA, EVP_PKEY_set1_DSA>};

void *newctx(void *provctx) {
  // Zeroed memory gives pwdata an empty start, which freectx relies on when no passphrase was ever
  // set.
  auto *ctx = static_cast<Key2msCtx *>(KRVN_zalloc(sizeof(Key2msCtx)));
  if (ctx == nullptr) return nullptr;
  ctx->provctx = static_cast<PROV_CTX *>(provctx);
  // The full 128-bit key unless the caller asks otherwise.
  ctx->pvk_encr_level = 2;
  return ctx;
}

void freectx(void *vctx) {
  auto *ctx = static_cast<Key2msCtx *>(vctx);
  if (ctx == nullptr) return;
  // Must come before KRVN_free: pwdata lies inside the context, and what it holds would be out of
  // reach afterwards.
  krvn_pw_clear_passphrase_data(&ctx->pwdata);
  KRVN_free(ctx);
}

// One of the two key bits is enough: 0x03 gives 1, while domain parameters alone (0x04) give 0.
int does_selection(void *, int selection) { return (selection & (kSelPrivate | kSelPublic)) != 0 ? 1 : 0; }

const KRVN_PARAM *settable_ctx_params(void *) {
  // Static, because the caller keeps using the returned pointer after the call ends.
  static constexpr KRVN_PARAM kSettable[] = {
      param_descr(kParamEncryptLevel, KRVN_PARAM_INTEGER, 0),
      param_end(),
  };
  return kSettable;
}

int set_ctx_params(void *vctx, const KRVN_PARAM params[]) {
  auto *ctx = static_cast<Key2msCtx *>(vctx);
  const KRVN_PARAM *p = KRVN_PARAM_locate_const(params, kParamEncryptLevel);
  if (p == nullptr) return 1;
  // Read into a local first, so a value that does not convert to int leaves the stored level as it
  // was. A missing parameter is not an error and also changes nothing.
  int level = 0;
  if (KRVN_PARAM_get_int(p, &level) == 0) return 0;
  ctx->pvk_encr_level = level;
  return 1;
}

template <const MsType &T>
int msblob_encode(void *vctx, KRVN_CORE_BIO *cout, const void *key, const KRVN_PARAM abstract[], int selection,
                  KRVN_PASSPHRASE_CALLBACK *, void *) {
  auto *ctx = static_cast<Key2msCtx *>(vctx);
  if (abstract != nullptr) {
    KRVN_RAISE_FOR(T.msblob_name, ERR_LIB_PROV, ERR_R_PASSED_INVALID_ARGUMENT);
    return 0;
  }
  // The private bit wins: selection 0x03 writes a private BLOB, 0x02 a public one. With neither
  // bit the call fails before anything is wrapped or opened.
  const bool priv = (selection & kSelPrivate) != 0;
  if (!priv && (selection & kSelPublic) == 0) return 0;
  Pkey pkey(T.wrap(key));
  if (!pkey) return 0;
  krvn::Owned<BIO, BIO_free_all> out(krvn_bio_new_from_core_bio(ctx->provctx, cout));
  if (!out) return 0;
  return priv ? i2b_PrivateKey_bio(out.get(), pkey.get()) : i2b_PublicKey_bio(out.get(), pkey.get());
}

template <const MsType &T>
int pvk_encode(void *vctx, KRVN_CORE_BIO *cout, const void *key, const KRVN_PARAM abstract[], int selection,
               KRVN_PASSPHRASE_CALLBACK *cb, void *cbarg) {
  auto *ctx = static_cast<Key2msCtx *>(vctx);
  if (abstract != nullptr) {
    KRVN_RAISE_FOR(T.pvk_name, ERR_LIB_PROV, ERR_R_PASSED_INVALID_ARGUMENT);
    return 0;
  }
  // PVK has no public-only form here, so selection 0x02 ends with 0 and raises no error of its
  // own.
  if ((selection & kSelPrivate) == 0) return 0;
  Pkey pkey(T.wrap(key));
  if (!pkey) return 0;
  // The callback has to be in pwdata before the writer runs, since krvn_pw_pvk_password gets
  // nothing but that pointer. A null callback is not refused at this point; pwdata then stays as
  // it was.
  if (cb != nullptr && krvn_pw_set_krvn_passphrase_cb(&ctx->pwdata, cb, cbarg) == 0) return 0;
  krvn::Owned<BIO, BIO_free_all> out(krvn_bio_new_from_core_bio(ctx->provctx, cout));
  if (!out) return 0;
  return i2b_PVK_bio_ex(out.get(), pkey.get(), ctx->pvk_encr_level, krvn_pw_pvk_password, &ctx->pwdata,
                        krvn_prov_ctx_get0_libctx(ctx->provctx), nullptr);
}

template <const MsType &T>
void *import_object(void *vctx, int selection, const KRVN_PARAM params[]) {
  // The key manager expects the provider context, so it is taken out of Key2msCtx rather than
  // passing vctx on.
  return krvn_prov_import_key(T.keymgmt, static_cast<Key2msCtx *>(vctx)->provctx, selection, params);
}

template <const MsType &T>
void free_object(void *obj) {
  krvn_prov_free_key(T.keymgmt, obj);
}

}  // namespace

extern "C" {

// The variable arguments stand in the array with no comma after them, so whatever is passed must
// end with its own comma, or be empty as for MSBLOB.
#define KRVN_KEY2MS_FUNCTIONS(name, type, enc, ...)                                   \
  const KRVN_DISPATCH name[] = {                                                      \
      KRVN_DISPATCH_ENTRY(KRVN_FUNC_ENCODER_NEWCTX, newctx),                          \
      KRVN_DISPATCH_ENTRY(KRVN_FUNC_ENCODER_FREECTX, freectx),                        \
      __VA_ARGS__                                                                     \
      KRVN_DISPATCH_ENTRY(KRVN_FUNC_ENCODER_DOES_SELECTION, does_selection),          \
      KRVN_DISPATCH_ENTRY(KRVN_FUNC_ENCODER_ENCODE, enc<type>),                       \
      KRVN_DISPATCH_ENTRY(KRVN_FUNC_ENCODER_IMPORT_OBJECT, import_object<type>),      \
      KRVN_DISPATCH_ENTRY(KRVN_FUNC_ENCODER_FREE_OBJECT, free_object<type>),          \
      KRVN_DISPATCH_END,                                                              \
  };
// Ends in a comma for that reason. Only the PVK tables get these entries, as the level has no
// effect on a BLOB.
#define KRVN_KEY2MS_PVK_PARAMS                                                        \
  KRVN_DISPATCH_ENTRY(KRVN_FUNC_ENCODER_SET_CTX_PARAMS, set_ctx_params),              \
      KRVN_DISPATCH_ENTRY(KRVN_FUNC_ENCODER_SETTABLE_CTX_PARAMS, settable_ctx_params),
KRVN_KEY2MS_FUNCTIONS(krvn_rsa_to_msblob_encoder_functions, kRsa, msblob_encode)
KRVN_KEY2MS_FUNCTIONS(krvn_rsa_to_pvk_encoder_functions, kRsa, pvk_encode, KRVN_KEY2MS_PVK_PARAMS)
KRVN_KEY2MS_FUNCTIONS(krvn_dsa_to_msblob_encoder_functions, kDsa, msblob_encode)
KRVN_KEY2MS_FUNCTIONS(krvn_dsa_to_pvk_encoder_functions, kDsa, pvk_encode, KRVN_KEY2MS_PVK_PARAMS)
#undef KRVN_KEY2MS_PVK_PARAMS
#undef KRVN_KEY2MS_FUNCTIONS

}  // extern "C"
