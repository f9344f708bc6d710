// Encoder method objects: the encoder's own functions and table rule over
// the shared design, and its public calls, each one line onto it.
#include "runtime/runtime.h"
#include "crypto/encode_decode/endecoder_meth.h"
#include "include/internal/dispatch_fn.h"
#include "include/internal/encoder.h"
#include "include/internal/lib_ctx.h"
#include "include/korvane/encoder.h"
#include "include/korvane/err.h"

namespace {

namespace ed = krvn::endecoder;

KRVN_ENCODER *record(ed::Head *h) { return reinterpret_cast<KRVN_ENCODER *>(h); }

void take_own(ed::Head *h, const KRVN_DISPATCH *f) {
  KRVN_ENCODER *e = record(h);
  switch (f->function_id) {
    case KRVN_FUNC_ENCODER_ENCODE: krvn::take_first(e->encode, f->function); break;
    case KRVN_FUNC_ENCODER_IMPORT_OBJECT: krvn::take_first(e->import_object, f->function); break;
    case KRVN_FUNC_ENCODER_FREE_OBJECT: krvn::take_first(e->free_object, f->function); break;
    default: break;
  }
}

// An instance frees the context its newctx made, and key encoding frees
// what import_object made: a table with either pair broken would call
// through a null pointer or leak, so it is refused like a decoder's.
bool usable(const ed::Head *h) {
  const auto *e = reinterpret_cast<const KRVN_ENCODER *>(h);
  return e->encode != nullptr && ed::paired(h->newctx, h->freectx) && ed::paired(e->import_object, e->free_object);
}

void *new_method(int id, const KRVN_ALGORITHM *algodef, KRVN_PROVIDER *prov);

constexpr ed::Kind kEncoder = {
    {ERR_LIB_KRVN_ENCODER, KRVN_LIB_CTX_ENCODER_STORE_INDEX, "Name", nullptr},
    KRVN_OP_ENCODER,
    sizeof(KRVN_ENCODER),
    take_own,
    usable,
    new_method,
};

// The fetch registers the row's names before it builds the record.
void *new_method(int id, const KRVN_ALGORITHM *algodef, KRVN_PROVIDER *prov) {
  return ed::from_algorithm(kEncoder, id, algodef, prov);
}

}  // namespace

extern "C" {

KRVN_ENCODER *krvn_encoder_from_algorithm(int id, const KRVN_ALGORITHM *algodef, KRVN_PROVIDER *prov) {
  return record(ed::from_algorithm(kEncoder, id, algodef, prov));
}

KRVN_ENDECODER_CALLS(ENCODER, encoder, kEncoder)

}  // extern "C"
