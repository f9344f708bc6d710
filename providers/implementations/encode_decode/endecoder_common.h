// What the providers' encoders and decoders share: the key-management
// functions found in a key manager's table, key data made and freed
// through them (an encoder's import_object and free_object), one whole
// DER object read from the core's stream, the decoders' context half and
// the frame of the decoders that make a key (KeyDecoder).
//
// A key decoder states what is its own in a description record Desc, one
// constant per row of its dispatch tables:
//
//   const KRVN_DISPATCH *keymgmt        the key manager its keys go to
//   int selection_mask                  the selection bits it can answer
//                                       (private, public, parameters)
//   void (*free)(void *key)             frees a key no manager took
//   const char *data_type(const void *key) const
//                                       the key type the key goes up as
//
// and one read function, the decode_fn of KeyDecoder<Desc, decode_fn>:
//
//   int decode_fn(KeyDecoderCtx<Desc> *ctx, KRVN_CORE_BIO *cin,
//                 int selection, KRVN_PASSPHRASE_CALLBACK *pw_cb,
//                 void *pw_cbarg, void **key)
//
// which leaves the key it read in *key (null for input that is not its
// own) and answers 0 only when the whole decoding must end. It records
// the selection it decoded for in ctx->selection, for export_object.
// The frame does the rest: context, newctx, freectx, does_selection,
// the key handed up by reference (and freed when no manager took it),
// export_object, the "properties" parameter and the dispatch entries.
#ifndef QUORIX_PROVIDERS_IMPLEMENTATIONS_ENCODE_DECODE_ENDECODER_COMMON_H
#define QUORIX_PROVIDERS_IMPLEMENTATIONS_ENCODE_DECODE_ENDECODER_COMMON_H

#include <cstddef>
#include <initializer_list>

#include "include/internal/dispatch_fn.h"
#include "include/korvane/core.h"
#include "include/korvane/core_dispatch.h"
#include "include/korvane/crypto.h"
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

// The same object without a copy where the stream is a memory stream:
// *data then points at the stream's own bytes (valid while the stream
// is) and *owned is null; else *data is a copy, also in *owned, which the
// caller wipes and frees. Either way the stream has moved past it. 1/0.
int krvn_read_der_view(PROV_CTX *provctx, KRVN_CORE_BIO *cin, const unsigned char **data, long *len,
                       unsigned char **owned);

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

// The key reference helpers need the table lookups above.
#include "providers/implementations/encode_decode/key_reference.h"

namespace krvn::prov {

constexpr size_t kDecoderPropqSize = 256;

// The context half every decoder shares: the provider's context and the
// "properties" its fetches use.
struct DecoderCtx {
  PROV_CTX *provctx;
  char propq[kDecoderPropqSize];
};

inline void *decoder_newctx(void *provctx) {
  auto *ctx = static_cast<DecoderCtx *>(KRVN_zalloc(sizeof(DecoderCtx)));
  if (ctx != nullptr) ctx->provctx = static_cast<PROV_CTX *>(provctx);
  return ctx;
}

inline void decoder_freectx(void *ctx) { KRVN_free(ctx); }

template <class C = DecoderCtx>
int decoder_set_ctx_params(void *vctx, const KRVN_PARAM params[]) {
  auto *ctx = static_cast<C *>(vctx);
  return krvn_prov_propq_set(ctx->propq, sizeof ctx->propq, params);
}

template <class Desc>
struct KeyDecoderCtx : DecoderCtx {
  const Desc *desc;
  int selection;
};

template <class Desc>
using KeyDecodeFn = int (*)(KeyDecoderCtx<Desc> *ctx, KRVN_CORE_BIO *cin, int selection,
                            KRVN_PASSPHRASE_CALLBACK *pw_cb, void *pw_cbarg, void **key);

template <class Desc, KeyDecodeFn<Desc> decode_fn>
struct KeyDecoder {
  using Ctx = KeyDecoderCtx<Desc>;
  static constexpr int kSelPrivate = 0x01;
  static constexpr int kSelPublic = 0x02;
  static constexpr int kSelAllParams = 0x84;

  static void *make_ctx(void *provctx, const Desc *desc) {
    auto *ctx = static_cast<Ctx *>(KRVN_zalloc(sizeof(Ctx)));
    if (ctx == nullptr) return nullptr;
    ctx->provctx = static_cast<PROV_CTX *>(provctx);
    ctx->desc = desc;
    return ctx;
  }

  // The private-key bit decides when present, then the public-key bit,
  // then the parameter bits.
  static int selects(const Desc &desc, int selection) {
    if (selection == 0) return 1;
    for (int step : {kSelPrivate, kSelPublic, kSelAllParams})
      if ((selection & step) != 0) return (desc.selection_mask & step) != 0 ? 1 : 0;
    return 0;
  }

  // A row's entries name its description as an object of its own or, for
  // a table of rows, as the table and an index: not every compiler takes an
  // element of an array as a template argument.
  template <const Desc &D>
  static void *newctx(void *provctx) {
    return make_ctx(provctx, &D);
  }
  template <const Desc &D>
  static int does_selection(void *, int selection) {
    return selects(D, selection);
  }
  template <const auto &Table, size_t I>
  static void *row_newctx(void *provctx) {
    return make_ctx(provctx, &Table[I]);
  }
  template <const auto &Table, size_t I>
  static int row_does_selection(void *, int selection) {
    return selects(Table[I], selection);
  }

  static int decode(void *vctx, KRVN_CORE_BIO *cin, int selection, KRVN_CALLBACK *data_cb, void *data_cbarg,
                    KRVN_PASSPHRASE_CALLBACK *pw_cb, void *pw_cbarg) {
    auto *ctx = static_cast<Ctx *>(vctx);
    void *key = nullptr;
    if (decode_fn(ctx, cin, selection, pw_cb, pw_cbarg, &key) == 0) return 0;
    if (key == nullptr) return 1;
    const int ret = hand_up_key(&key, ctx->desc->data_type(key), data_cb, data_cbarg);
    // A key manager that took the key has cleared the variable.
    if (key != nullptr) ctx->desc->free(key);
    return ret;
  }

  static int export_object(void *vctx, const void *reference, size_t reference_sz, KRVN_CALLBACK *export_cb,
                           void *export_cbarg) {
    auto *ctx = static_cast<Ctx *>(vctx);
    return export_key_reference(ctx->desc->keymgmt, ctx->selection, reference, reference_sz, export_cb,
                                export_cbarg);
  }
};

}  // namespace krvn::prov

// The dispatch entries of one row of a key decoder, and of the decoders'
// "properties" parameter.
#define KRVN_KEY_DECODER_ENTRIES_(Frame, newctx_fn, does_selection_fn)                          \
  KRVN_DISPATCH_ENTRY(KRVN_FUNC_DECODER_NEWCTX, newctx_fn),                                     \
      KRVN_DISPATCH_ENTRY(KRVN_FUNC_DECODER_FREECTX, krvn::prov::decoder_freectx),              \
      KRVN_DISPATCH_ENTRY(KRVN_FUNC_DECODER_DOES_SELECTION, does_selection_fn),                 \
      KRVN_DISPATCH_ENTRY(KRVN_FUNC_DECODER_DECODE, Frame::decode),                             \
      KRVN_DISPATCH_ENTRY(KRVN_FUNC_DECODER_EXPORT_OBJECT, Frame::export_object)
#define KRVN_KEY_DECODER_ENTRIES(Frame, desc) \
  KRVN_KEY_DECODER_ENTRIES_(Frame, Frame::newctx<desc>, Frame::does_selection<desc>)
#define KRVN_KEY_DECODER_ROW_ENTRIES(Frame, table, index) \
  KRVN_KEY_DECODER_ENTRIES_(Frame, (Frame::row_newctx<table, index>), (Frame::row_does_selection<table, index>))
#define KRVN_DECODER_PROPERTY_ENTRIES(CtxType)                                                  \
  KRVN_DISPATCH_ENTRY(KRVN_FUNC_DECODER_SETTABLE_CTX_PARAMS, krvn_prov_propq_settable),         \
      KRVN_DISPATCH_ENTRY(KRVN_FUNC_DECODER_SET_CTX_PARAMS, krvn::prov::decoder_set_ctx_params<CtxType>)

#endif
