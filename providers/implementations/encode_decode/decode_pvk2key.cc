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
#include "providers/implementations/keymgmt/keymgmts.h"

namespace {

// Reads a private key from the core's stream through the PVK reader in the Desc row. read_pvk
// wraps the stream in a BIO, sets up the passphrase record for the reader's callback, runs the
// reader, clears the record and, if no key came back, looks at the error queue. That look decides
// between answering 0 and answering 1 with a null key.
constexpr int kSelPrivate = 0x01;

using Reader = void *(*)(BIO *in, pem_password_cb *cb, void *u, KRVN_LIB_CTX *libctx, const char *propq);
using Adjust = void (*)(void *key, PROV_CTX *provctx);
using Free = void (*)(void *key);

struct Desc {
  int type;
  const char *name;
  const KRVN_DISPATCH *keymgmt;
  int selection_mask;
  Reader read_private;
  Adjust adjust;
  Free free;
  const char *data_type(const void *) const { return name; }
};

using Ctx = krvn::prov::KeyDecoderCtx<Desc>;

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

// With a null adjust, read_pvk hands a DSA key on as read; an RSA key is first given the
// provider's library context.
constexpr Desc kDsa{116, "DSA", krvn_dsa_keymgmt_functions, kSelPrivate, read_dsa, nullptr, free_dsa};
constexpr Desc kRsa{6, "RSA", krvn_rsa_keymgmt_functions, kSelPrivate, read_rsa, adjust_rsa, free_rsa};

// A wrong or missing passphrase is final, not a sign of other input.
bool passphrase_failed() {
  // Only the newest error is looked at, and both its library and its reason must match. Call this
  // straight after the failed read: another error raised in between would hide the cause.
  const unsigned long err = ERR_peek_last_error();
  return ERR_GET_LIB(err) == ERR_LIB_PEM &&
         (ERR_GET_REASON(err) == PEM_R_BAD_PASSWORD_READ || ERR_GET_REASON(err) == PEM_R_BAD_DECRYPT);
}

int read_pvk(Ctx *ctx, KRVN_CORE_BIO *cin, int selection, KRVN_PASSPHRASE_CALLBACK *pw_cb, void *pw_cbarg,
             void **out) {
  const Desc *d = ctx->desc;
  void *key = nullptr;
  krvn::Owned<BIO, BIO_free_all> in(krvn_bio_new_from_core_bio(ctx->provctx, cin));
  if (!in) return 0;
  ctx->selection = selection;
  // A selection without the private bit, such as 0x02, skips the read: no passphrase is asked for,
  // and the answer is 1 with a null key.
  if ((selection == 0 || (selection & kSelPrivate) != 0) && d->read_private != nullptr) {
    struct krvn_passphrase_data_st pwdata = {};
    if (krvn_pw_set_krvn_passphrase_cb(&pwdata, pw_cb, pw_cbarg) == 0) return 0;
    key = d->read_private(in.get(), krvn_pw_pvk_password, &pwdata, krvn_prov_ctx_get0_libctx(ctx->provctx),
                          ctx->propq);
    // Cleared before the outcome is examined, so that the return of 0 below cannot leave the
    // passphrase record behind.
    krvn_pw_clear_passphrase_data(&pwdata);
    if (key == nullptr && passphrase_failed()) return 0;
  }
  if (key != nullptr && d->adjust != nullptr) d->adjust(key, ctx->provctx);
  *out = key;
  return 1;
}

using Frame = krvn::prov::KeyDecoder<Desc, read_pvk>;

}  // namespace

extern "C" {

// read_pvk hands ctx->propq to the reader, hence the property entries beside the frame's own.
#define KRVN_PVK2KEY_FUNCTIONS(name, desc)                                                        \
  const KRVN_DISPATCH name[] = {KRVN_KEY_DECODER_ENTRIES(Frame, desc), KRVN_DECODER_PROPERTY_ENTRIES(Ctx), \
                                KRVN_DISPATCH_END};
KRVN_PVK2KEY_FUNCTIONS(krvn_pvk2key_dsa_functions, kDsa)
KRVN_PVK2KEY_FUNCTIONS(krvn_pvk2key_rsa_functions, kRsa)
#undef KRVN_PVK2KEY_FUNCTIONS

}  // extern "C"
