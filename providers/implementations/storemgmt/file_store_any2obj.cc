// The object decoders of the "file" loader: each reads one whole object of
// its form from the stream and hands its bytes up untyped, for the store's
// result conversion to make sense of. Reading nothing is not a failure:
// the input was not this decoder's.
#include "include/internal/dispatch_fn.h"
#include "include/korvane/core_dispatch.h"
#include "include/korvane/crypto.h"
#include "include/korvane/err.h"
#include "include/korvane/params.h"
#include "providers/common/provider_ctx.h"
#include "providers/implementations/encode_decode/endecoder_common.h"
#include "providers/implementations/storemgmt/storemgmt.h"
#include "runtime/runtime.h"

namespace {

constexpr int kObjectUnknown = 0;

// The provider context serves as the decoder's own.
void *any2obj_newctx(void *provctx) { return provctx; }
void any2obj_freectx(void *) {}

int any2obj_decode_final(int object_type, unsigned char *data, long len, KRVN_CALLBACK *data_cb, void *data_cbarg) {
  if (data == nullptr) return 1;
  int type = object_type;
  KRVN_PARAM params[] = {KRVN_PARAM_construct_int("type", &type),
                         KRVN_PARAM_construct_octet_string("data", data, static_cast<size_t>(len)),
                         KRVN_PARAM_construct_end()};
  const int ok = krvn_call(data_cb, static_cast<const KRVN_PARAM *>(params), data_cbarg);
  // The object may be a private key.
  KRVN_clear_free(data, static_cast<size_t>(len));
  return ok;
}

int der2obj_decode(void *provctx, KRVN_CORE_BIO *cin, int, KRVN_CALLBACK *data_cb, void *data_cbarg,
                   KRVN_PASSPHRASE_CALLBACK *, void *) {
  unsigned char *data = nullptr;
  long len = 0;
  ERR_set_mark();
  if (krvn_read_der(static_cast<PROV_CTX *>(provctx), cin, &data, &len) == 0) data = nullptr;
  ERR_pop_to_mark();
  return any2obj_decode_final(kObjectUnknown, data, len, data_cb, data_cbarg);
}

const KRVN_DISPATCH kDer2Obj[] = {
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_DECODER_NEWCTX, any2obj_newctx),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_DECODER_FREECTX, any2obj_freectx),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_DECODER_DECODE, der2obj_decode),
    KRVN_DISPATCH_END,
};

}  // namespace

extern "C" {

// The MSBLOB and PVK rows follow once their header readers are there.
const KRVN_ALGORITHM krvn_file_store_object_decoders[] = {
    {"obj", "input=DER", kDer2Obj, nullptr},
    {nullptr, nullptr, nullptr, nullptr},
};

}  // extern "C"
