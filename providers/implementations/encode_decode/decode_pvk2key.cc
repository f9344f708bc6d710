// The decoders of PVK files (an RSA or DSA private key, perhaps encrypted
// under a passphrase). A wrong passphrase ends the whole decoding; any other
// refusal means the input is not this decoder's.
#include "providers/implementations/encode_decode/decoders.h"

#include "include/internal/dispatch_fn.h"
#include "include/internal/key_blob.h"
#include "include/internal/owned.h"
#include "include/internal/passphrase.h"
#include "include/internal/rsa.h"
#include "include/korvane/bio.h"
#include "include/korvane/crypto.h"
#include "include/korvane/dsa.h"
#include "include/korvane/err.h"
#include "include/korvane/rsa.h"
#include "providers/common/bio_prov.h"
#include "providers/common/provider_ctx.h"
#include "providers/implementations/encode_decode/endecoder_common.h"
#include "providers/implementations/encode_decode/key_reference.h"
#include "providers/implementations/keymgmt/keymgmts.h"

namespace {


constexpr int kSelPrivate = 0x01;
constexpr size_t kPropqSize = 256;

using Reader = void *(*)(BIO *in, pem_password_cb *cb, void *u, KRVN_LIB_CTX *libctx, const char *propq);
using Adjust = void (*)(void *key, PROV_CTX *provctx);
using Free = void (*)(void *key);

struct Desc {
  int type;
  const char *name;
  const KRVN_DISPATCH *keymgmt;
  Reader read_private;
  Adjust adjust;
  Free free;
};

struct Ctx {
  PROV_CTX *provctx;
  char propq[kPropqSize];
  const Desc *desc;
  int32_t selection;
};

void *read_rsa(BIO *in, pem_password_cb *cb, void *u, KRVN_LIB_CTX *libctx, const char *propq) {
  return b2i_RSA_PVK_bio_ex(in, cb, u, libctx, propq);
}
void *read_dsa(BIO *in, pem_password_cb *cb, void *u, KRVN_LIB_CTX *libctx, const char *propq) {
  return b2i_DSA_PVK_bio_ex(in, cb, u, libctx, propq);
}
void adjust_rsa(void *key, PROV_CTX *provctx) {
  krvn_rsa_set0_libctx(static_cast<RSA *>(key), krvn_prov_ctx_get0_libctx(provctx));
}
void free_rsa(void *key) { RSA_free(static_cast<RSA *>(key)); }
void free_dsa(void *key) { DSA_free(static_cast<DSA *>(key)); }

constexpr Desc kDsa{116, "DSA", krvn_dsa_keymgmt_functions, read_dsa, nullptr, free_dsa};
constexpr Desc kRsa{6, "RSA", krvn_rsa_keymgmt_functions, read_rsa, adjust_rsa, free_rsa};

template <const Desc &D>
void *newctx(void *provctx) {
  auto *ctx = static_cast<Ctx *>(KRVN_zalloc(sizeof(Ctx)));
  if (ctx == nullptr) return nullptr;
  ctx->provctx = static_cast<PROV_CTX *>(provctx);
  ctx->desc = &D;
  return ctx;
}

void freectx(void *vctx) { KRVN_free(vctx); }

int does_selection(void *, int selection) { return selection == 0 || (selection & kSelPrivate) != 0 ? 1 : 0; }

// A wrong or missing passphrase is final, not a sign of other input.
bool passphrase_failed() {
  const unsigned long err = ERR_peek_last_error();
  return ERR_GET_LIB(err) == ERR_LIB_PEM &&
         (ERR_GET_REASON(err) == PEM_R_BAD_PASSWORD_READ || ERR_GET_REASON(err) == PEM_R_BAD_DECRYPT);
}

int pvk2key_decode(void *vctx, KRVN_CORE_BIO *cin, int selection, KRVN_CALLBACK *data_cb, void *data_cbarg,
                   KRVN_PASSPHRASE_CALLBACK *pw_cb, void *pw_cbarg) {
  auto *ctx = static_cast<Ctx *>(vctx);
  const Desc *d = ctx->desc;
  void *key = nullptr;
  {
    krvn::Owned<BIO, BIO_free_all> in(krvn_bio_new_from_core_bio(ctx->provctx, cin));
    if (!in) return 0;
    ctx->selection = selection;
    if ((selection == 0 || (selection & kSelPrivate) != 0) && d->read_private != nullptr) {
      struct krvn_passphrase_data_st pwdata = {};
      if (krvn_pw_set_krvn_passphrase_cb(&pwdata, pw_cb, pw_cbarg) == 0) return 0;
      key = d->read_private(in.get(), krvn_pw_pvk_password, &pwdata, krvn_prov_ctx_get0_libctx(ctx->provctx),
                            ctx->propq);
      krvn_pw_clear_passphrase_data(&pwdata);
      if (key == nullptr && passphrase_failed()) return 0;
      if (key == nullptr) return 1;
    }
  }
  if (key == nullptr) return 1;
  if (d->adjust != nullptr) d->adjust(key, ctx->provctx);
  const int ret = krvn::prov::hand_up_key(&key, d->name, data_cb, data_cbarg);
  if (key != nullptr) d->free(key);
  return ret;
}

int export_object(void *vctx, const void *reference, size_t reference_sz, KRVN_CALLBACK *export_cb,
                  void *export_cbarg) {
  auto *ctx = static_cast<Ctx *>(vctx);
  return krvn::prov::export_key_reference(ctx->desc->keymgmt, ctx->selection, reference, reference_sz, export_cb,
                                          export_cbarg);
}

int set_ctx_params(void *vctx, const KRVN_PARAM params[]) {
  auto *ctx = static_cast<Ctx *>(vctx);
  return krvn_prov_propq_set(ctx->propq, sizeof ctx->propq, params);
}

}  // namespace

extern "C" {

#define KRVN_PVK2KEY_FUNCTIONS(name, desc)                                            \
  const KRVN_DISPATCH name[] = {                                                      \
      KRVN_DISPATCH_ENTRY(KRVN_FUNC_DECODER_NEWCTX, newctx<desc>),                    \
      KRVN_DISPATCH_ENTRY(KRVN_FUNC_DECODER_FREECTX, freectx),                        \
      KRVN_DISPATCH_ENTRY(KRVN_FUNC_DECODER_DOES_SELECTION, does_selection),          \
      KRVN_DISPATCH_ENTRY(KRVN_FUNC_DECODER_DECODE, pvk2key_decode),                  \
      KRVN_DISPATCH_ENTRY(KRVN_FUNC_DECODER_EXPORT_OBJECT, export_object),            \
      KRVN_DISPATCH_ENTRY(KRVN_FUNC_DECODER_SETTABLE_CTX_PARAMS, krvn_prov_propq_settable), \
      KRVN_DISPATCH_ENTRY(KRVN_FUNC_DECODER_SET_CTX_PARAMS, set_ctx_params),          \
      KRVN_DISPATCH_END,                                                              \
  };
KRVN_PVK2KEY_FUNCTIONS(krvn_pvk2key_dsa_functions, kDsa)
KRVN_PVK2KEY_FUNCTIONS(krvn_pvk2key_rsa_functions, kRsa)
#undef KRVN_PVK2KEY_FUNCTIONS

}  // extern "C"
