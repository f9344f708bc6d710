// Decoder method objects: the decoder's own functions and table rule over
// the shared design, and its public calls, each one line onto it.
#include "runtime/runtime.h"
#include "crypto/encode_decode/endecoder_meth.h"
#include "include/internal/decoder.h"
#include "include/internal/dispatch_fn.h"
#include "include/internal/lib_ctx.h"
#include "include/internal/namemap.h"
#include "include/internal/provider.h"
#include "include/korvane/decoder.h"
#include "include/korvane/err.h"

namespace {

namespace ed = krvn::endecoder;

KRVN_DECODER *record(ed::Head *h) { return reinterpret_cast<KRVN_DECODER *>(h); }

void take_own(ed::Head *h, const KRVN_DISPATCH *f) {
  KRVN_DECODER *d = record(h);
  switch (f->function_id) {
    case KRVN_FUNC_DECODER_DECODE: krvn::take_first(d->decode, f->function); break;
    case KRVN_FUNC_DECODER_EXPORT_OBJECT: krvn::take_first(d->export_object, f->function); break;
    default: break;
  }
}

// An instance frees the context its newctx made, so the two come together.
bool usable(const ed::Head *h) {
  return reinterpret_cast<const KRVN_DECODER *>(h)->decode != nullptr && ed::paired(h->newctx, h->freectx);
}

void *new_method(int id, const KRVN_ALGORITHM *algodef, KRVN_PROVIDER *prov) {
  return krvn_decoder_from_algorithm(id, algodef, prov);
}

constexpr ed::Kind kDecoder = {
    {ERR_LIB_KRVN_DECODER, KRVN_LIB_CTX_DECODER_STORE_INDEX, "Name", nullptr},
    KRVN_OP_DECODER,
    sizeof(KRVN_DECODER),
    take_own,
    usable,
    new_method,
};

}  // namespace

extern "C" {

KRVN_DECODER *krvn_decoder_from_algorithm(int id, const KRVN_ALGORITHM *algodef, KRVN_PROVIDER *prov) {
  return record(ed::from_algorithm(kDecoder, id, algodef, prov));
}

KRVN_ENDECODER_CALLS(DECODER, decoder, kDecoder)

int krvn_decoder_fast_is_a(KRVN_DECODER *decoder, const char *name, int *id_cache) {
  if (*id_cache <= 0)
    *id_cache = krvn_namemap_name2num(krvn_namemap_stored(krvn_provider_libctx(decoder->head.prov)), name);
  if (*id_cache == 0) return 0;
  return *id_cache == decoder->head.name_id ? 1 : 0;
}

}  // extern "C"
