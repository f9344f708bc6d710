// What the MACs over a keyed core share: a context record that holds its
// provider context first, created zero-filled, wiped whole when freed
// (it carries key material and running state), and copied byte for byte.
#ifndef QUORIX_PROVIDERS_MACS_MACCOMMON_H
#define QUORIX_PROVIDERS_MACS_MACCOMMON_H

#include "providers/implementations/digests/digestcommon.h"

namespace krvn::prov {
namespace {

template <class Ctx>
struct MacContextOf : ContextOf<Ctx> {
  static void *newctx(void *provctx) {
    if (!krvn_prov_is_running()) return nullptr;
    Ctx *ctx = static_cast<Ctx *>(KRVN_zalloc(sizeof(Ctx)));
    if (ctx != nullptr) ctx->provctx = provctx;
    return ctx;
  }
};

// The context answers of the MACs that report their output size and their
// digest's block size.
inline const KRVN_PARAM *size_and_block_size_gettable(void *, void *) {
  static const KRVN_PARAM known[] = {param_descr(KRVN_MAC_PARAM_SIZE, KRVN_PARAM_UNSIGNED_INTEGER, sizeof(unsigned)),
                                     param_descr(KRVN_MAC_PARAM_BLOCK_SIZE, KRVN_PARAM_UNSIGNED_INTEGER,
                                                 sizeof(unsigned)),
                                     param_end()};
  return known;
}

}  // namespace
}  // namespace krvn::prov

#endif
