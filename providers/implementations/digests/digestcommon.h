// The frame every fixed-size digest of the providers follows: a context
// that is exactly the core's state record, the core's init, update and
// final behind the dispatch numbers, and the one reply every digest gives
// about its block size, size and flags. A family is its traits; only the
// families with context parameters add functions of their own.
//
// The frame is instantiated once per family, in the family's own file, so
// that the allocation records of each family name that file.
#ifndef QUORIX_PROVIDERS_DIGESTS_DIGESTCOMMON_H
#define QUORIX_PROVIDERS_DIGESTS_DIGESTCOMMON_H

#include <cstddef>
#include <cstring>

#include "include/internal/cleanse.h"
#include "include/internal/digest_copyctx.h"
#include "include/internal/dispatch_fn.h"
#include "include/korvane/core_dispatch.h"
#include "include/korvane/core_names.h"
#include "include/korvane/crypto.h"
#include "include/korvane/params.h"
#include "providers/common/param_descr.h"
#include "providers/common/provider_ctx.h"
#include "providers/implementations/digests/digest_reuse.h"

extern "C" {
// Bits of a digest's flags word as the shared reply hands them out.
#define KRVN_DIGEST_FLAG_XOF 0x0001u
#define KRVN_DIGEST_FLAG_ALGID_ABSENT 0x0002u

// Writes "blocksize", "size", "xof" and "algid-absent" wherever the array
// asks for them.
int krvn_digest_default_get_params(KRVN_PARAM params[], size_t blksz, size_t paramsz, unsigned long flags);
const KRVN_PARAM *krvn_digest_default_gettable_params(void *provctx);
}

// The frame's templates have internal linkage: each family's file makes its
// own, whose records name that file.
namespace krvn::prov {
namespace {

// The context functions every family shares: a zero-filled context of the
// state's size, wiped when freed, copied byte for byte (into a new context
// or over one of the same family). A freed context is parked for the next
// new one or duplicate of its size.
template <class Ctx>
struct ContextOf {
  static void *newctx(void *) {
    if (!krvn_prov_is_running()) return nullptr;
    void *ctx = reuse::take<sizeof(Ctx)>();
    return ctx != nullptr ? ctx : KRVN_zalloc(sizeof(Ctx));
  }
  // The wipe is written here, where the size is known, so it is a few
  // stores rather than a call.
  static void freectx(void *vctx) {
    if (vctx == nullptr) return;
    cleanse_fixed<sizeof(Ctx)>(vctx);
    reuse::park<sizeof(Ctx)>(vctx);
  }
  static void *dupctx(void *vctx) {
    if (!krvn_prov_is_running()) return nullptr;
    void *copy = reuse::take<sizeof(Ctx)>();
    if (copy == nullptr) copy = KRVN_malloc(sizeof(Ctx));
    if (copy != nullptr) std::memcpy(copy, vctx, sizeof(Ctx));
    return copy;
  }
  static int copyctx(void *dst, const void *src) {
    if (!krvn_prov_is_running()) return 0;
    std::memcpy(dst, src, sizeof(Ctx));
    return 1;
  }
};

// What a fixed-size family is: its state record, the core's three
// functions over it, its sizes and flags.
template <class Ctx, auto CoreInit, auto CoreUpdate, auto CoreFinal, size_t BlockSize, size_t DigestSize,
          unsigned long Flags>
struct FixedDigest : ContextOf<Ctx> {
  using State = Ctx;
  static constexpr size_t kBlockSize = BlockSize;
  static constexpr size_t kDigestSize = DigestSize;

  static int init(void *vctx, const KRVN_PARAM *) {
    return krvn_prov_is_running() ? CoreInit(static_cast<Ctx *>(vctx)) : 0;
  }
  static int update(void *vctx, const unsigned char *in, size_t inl) {
    return CoreUpdate(static_cast<Ctx *>(vctx), in, inl);
  }
  // A buffer too small for the digest is refused untouched, the state too.
  static int final(void *vctx, unsigned char *out, size_t *outl, size_t outsz) {
    if (!krvn_prov_is_running() || outsz < DigestSize) return 0;
    if (!CoreFinal(out, static_cast<Ctx *>(vctx))) return 0;
    *outl = DigestSize;
    return 1;
  }
  static int get_params(KRVN_PARAM params[]) {
    return krvn_digest_default_get_params(params, BlockSize, DigestSize, Flags);
  }
};

// SHA-1 and MD5-SHA1: the SSL 3.0 master-secret step of the core's control
// call, reached as the context parameter "ssl3-ms" at init or later.
template <class Base, auto CoreCtrl>
struct WithSsl3MasterSecret : Base {
  static constexpr int kCtrlSsl3MasterSecret = 29;

  static int set_ctx_params(void *vctx, const KRVN_PARAM params[]) {
    if (vctx == nullptr) return 0;
    if (params == nullptr || params->key == nullptr) return 1;
    const KRVN_PARAM *p = KRVN_PARAM_locate_const(params, KRVN_DIGEST_PARAM_SSL3_MS);
    if (p == nullptr || p->data_type != KRVN_PARAM_OCTET_STRING) return 1;
    // A secret that is only announced by its size cannot be hashed.
    if (p->data == nullptr) return 0;
    return CoreCtrl(static_cast<typename Base::State *>(vctx), kCtrlSsl3MasterSecret, static_cast<int>(p->data_size),
                    p->data);
  }
  static int init(void *vctx, const KRVN_PARAM params[]) {
    return vctx != nullptr && Base::init(vctx, params) && set_ctx_params(vctx, params);
  }
  static const KRVN_PARAM *settable_ctx_params(void *, void *) {
    static const KRVN_PARAM known[] = {param_descr(KRVN_DIGEST_PARAM_SSL3_MS, KRVN_PARAM_OCTET_STRING, 0),
                                       param_end()};
    return known;
  }
};

}  // namespace
}  // namespace krvn::prov

// The entries every digest table has, for a family D: the eight public
// ones and the envelope's own copy; a table adds its own entries after
// them and ends with KRVN_DISPATCH_END.
#define KRVN_DIGEST_COMMON_ENTRIES(D)                                                              \
  KRVN_DISPATCH_ENTRY(KRVN_FUNC_DIGEST_NEWCTX, &D::newctx),                                        \
      KRVN_DISPATCH_ENTRY(KRVN_FUNC_DIGEST_INIT, &D::init),                                        \
      KRVN_DISPATCH_ENTRY(KRVN_FUNC_DIGEST_UPDATE, &D::update),                                    \
      KRVN_DISPATCH_ENTRY(KRVN_FUNC_DIGEST_FINAL, &D::final),                                      \
      KRVN_DISPATCH_ENTRY(KRVN_FUNC_DIGEST_FREECTX, &D::freectx),                                  \
      KRVN_DISPATCH_ENTRY(KRVN_FUNC_DIGEST_DUPCTX, &D::dupctx),                                    \
      KRVN_DISPATCH_ENTRY(KRVN_FUNC_DIGEST_GET_PARAMS, &D::get_params),                            \
      KRVN_DISPATCH_ENTRY(KRVN_FUNC_DIGEST_GETTABLE_PARAMS, &krvn_digest_default_gettable_params), \
      KRVN_DISPATCH_ENTRY(KRVN_FUNC_DIGEST_COPYCTX_OWN, &D::copyctx)
// What a family with settable context parameters adds.
#define KRVN_DIGEST_SET_CTX_ENTRIES(D)                                      \
  KRVN_DISPATCH_ENTRY(KRVN_FUNC_DIGEST_SET_CTX_PARAMS, &D::set_ctx_params), \
      KRVN_DISPATCH_ENTRY(KRVN_FUNC_DIGEST_SETTABLE_CTX_PARAMS, &D::settable_ctx_params)

#endif
