// What every key-derivation context does with its byte-string inputs: each
// is an owned block and its length, and one that may carry a secret is
// wiped before it is freed or replaced. Then the frame every derivation's
// context follows: the context's fields listed once, each with its kind,
// and new, reset, copy and free made from that list.
#ifndef QUORIX_PROVIDERS_KDFS_KDFCOMMON_H
#define QUORIX_PROVIDERS_KDFS_KDFCOMMON_H

#include <cstddef>
#include <cstring>
#include <type_traits>

#include "include/internal/cleanse.h"
#include "include/internal/dispatch_fn.h"
#include "include/korvane/core_dispatch.h"
#include "include/korvane/core_names.h"
#include "include/korvane/crypto.h"
#include "include/korvane/crypto_str.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "include/korvane/params.h"
#include "include/korvane/proverr.h"
#include "providers/common/owned_bytes.h"
#include "providers/common/param_descr.h"
#include "providers/common/prov_cipher.h"
#include "providers/common/prov_digest.h"
#include "providers/common/provider_ctx.h"
#include "providers/common/provider_util.h"

// The nine functions of every derivation's table, in number order.
#define KRVN_KDF_FUNCTIONS(newctx, dupctx, freectx, reset, derive, gettable, settable, get, set)                      \
  KRVN_DISPATCH_ENTRY(KRVN_FUNC_KDF_NEWCTX, newctx), KRVN_DISPATCH_ENTRY(KRVN_FUNC_KDF_DUPCTX, dupctx),               \
      KRVN_DISPATCH_ENTRY(KRVN_FUNC_KDF_FREECTX, freectx), KRVN_DISPATCH_ENTRY(KRVN_FUNC_KDF_RESET, reset),           \
      KRVN_DISPATCH_ENTRY(KRVN_FUNC_KDF_DERIVE, derive),                                                              \
      KRVN_DISPATCH_ENTRY(KRVN_FUNC_KDF_GETTABLE_CTX_PARAMS, gettable),                                               \
      KRVN_DISPATCH_ENTRY(KRVN_FUNC_KDF_SETTABLE_CTX_PARAMS, settable),                                               \
      KRVN_DISPATCH_ENTRY(KRVN_FUNC_KDF_GET_CTX_PARAMS, get), KRVN_DISPATCH_ENTRY(KRVN_FUNC_KDF_SET_CTX_PARAMS, set), \
  {                                                                                                                   \
    0, nullptr                                                                                                        \
  }

namespace krvn::prov {

// Replaces the block with a copy of the parameter's bytes; the old one is
// wiped first. 0 when the copy cannot be made (the block is then empty).
inline int take_bytes(const KRVN_PARAM *p, unsigned char *&dst, size_t &len) {
  return replace_bytes(p, dst, len, IfEmpty::kEmptyBlock, IfFailed::kNothing) ? 1 : 0;
}

// A password or salt: an empty one is still present, kept as a one-byte
// block of length 0; a value without data leaves none.
inline int store_present_bytes(const KRVN_PARAM *p, unsigned char *&dst, size_t &len) {
  drop_bytes(dst, len);
  if (p->data_size == 0) {
    dst = static_cast<unsigned char *>(KRVN_zalloc(1));
    return dst != nullptr ? 1 : 0;
  }
  if (p->data == nullptr) return 1;
  return take_bytes(p, dst, len);
}

// Answers "size" with no limit of the derivation's own; `absent` is the
// answer to an array without it.
inline int answer_unlimited_size(KRVN_PARAM params[], int absent) {
  KRVN_PARAM *p = KRVN_PARAM_locate(params, "size");
  return p == nullptr ? absent : KRVN_PARAM_set_size_t(p, 0xFFFFFFFFu);
}

// The get call and the gettable list of a derivation whose only answer is
// "size" without a limit of its own.
template <int Absent>
int get_unlimited_size(void *, KRVN_PARAM params[]) {
  return answer_unlimited_size(params, Absent);
}
inline const KRVN_PARAM *size_gettable_ctx_params(void *, void *) {
  static const KRVN_PARAM known[] = {param_descr(KRVN_KDF_PARAM_SIZE, KRVN_PARAM_UNSIGNED_INTEGER, sizeof(unsigned)),
                                     param_end()};
  return known;
}

// The library context of the provider a context was made from.
template <class Ctx>
KRVN_LIB_CTX *libctx_of(const Ctx *ctx) {
  return krvn_prov_ctx_get0_libctx(static_cast<PROV_CTX *>(ctx->provctx));
}

// Loads the digest the array names into the holder; an extendable-output
// digest is refused (it has no fixed size to chain blocks of) and not kept,
// so a later derivation cannot run on it.
inline int load_fixed_digest(PROV_DIGEST *pd, const KRVN_PARAM params[], KRVN_LIB_CTX *libctx) {
  if (krvn_prov_digest_load_from_params(pd, params, libctx) == 0) return 0;
  const EVP_MD *md = krvn_prov_digest_md(pd);
  if (md != nullptr && (EVP_MD_get_flags(md) & EVP_MD_FLAG_XOF) != 0) {
    krvn_prov_digest_reset(pd);
    ERR_raise(ERR_LIB_PROV, PROV_R_XOF_DIGESTS_NOT_ALLOWED);
    return 0;
  }
  return 1;
}

// Loads the given digest by name, leaving no digest when it cannot.
inline void load_default_digest(PROV_DIGEST *pd, const char *name, KRVN_LIB_CTX *libctx) {
  const KRVN_PARAM params[] = {KRVN_PARAM_construct_utf8_string(KRVN_KDF_PARAM_DIGEST, const_cast<char *>(name), 0),
                               KRVN_PARAM_construct_end()};
  if (krvn_prov_digest_load_from_params(pd, params, libctx) == 0) krvn_prov_digest_reset(pd);
}

}  // namespace krvn::prov

// The frame. A derivation's context is a plain record; its file lists each
// field once with its kind, which says what a new context, a reset, a copy
// and a free do with it, and takes those four functions from ContextOf:
//
//   using Frame = kdf::ContextOf<KDF_X, kdf::Provider<&KDF_X::provctx>, kdf::Digest<&KDF_X::digest>,
//                                kdf::Secret<&KDF_X::key, &KDF_X::key_len>, kdf::Value<&KDF_X::mode>>;
//
// A field left off the list is zero in a new context, in a copy and after a
// reset, and nothing it points at is freed by the frame. Like the digests'
// frame, the templates have internal linkage: each derivation's file makes
// its own.
namespace krvn::prov::kdf {
namespace {

// Which end a context's fields are released at: a reset leaves the kept
// fields as they are, a free releases everything.
enum class Release { kReset, kFree };

// The steps a kind leaves alone; each kind below writes only its own.
struct Kind {
  template <class C>
  static void start(C &, void *) {}
  template <class C>
  static void fresh(C &) {}
  template <class C>
  static void release(C &, Release) {}
  template <class C>
  static bool copy(C &, const C &) {
    return true;
  }
  template <class C>
  static void restore(C &, const C &) {}
  static void out_of_memory() {}
};

// A number, a flag or any plain value (an array too), copied as it is and
// zero again after a reset.
template <auto M>
struct Value : Kind {
  template <class C>
  static void raw(C &dst, const C &src) {
    std::memcpy(&(dst.*M), &(src.*M), sizeof(dst.*M));
  }
  template <class C>
  static bool copy(C &dst, const C &src) {
    raw(dst, src);
    return true;
  }
};

// An owned byte block and its length (of any unsigned type), wiped before
// it is freed; a copy keeps an empty block present.
template <auto P, auto L>
struct Secret : Kind {
  template <class C>
  static void release(C &c, Release) {
    if (c.*P != nullptr) KRVN_clear_free(c.*P, c.*L);
    c.*P = nullptr;
    c.*L = 0;
  }
  template <class C>
  static bool copy(C &dst, const C &src) {
    size_t n = 0;
    if (krvn_prov_memdup(src.*P, src.*L, &(dst.*P), &n) == 0) return false;
    dst.*L = static_cast<std::remove_reference_t<decltype(dst.*L)>>(n);
    return true;
  }
  template <class C>
  static void raw(C &dst, const C &src) {
    dst.*P = src.*P;
    dst.*L = src.*L;
  }
};

// A pointer the context owns: Drop releases it, and a copy holds Dup of
// it (a new object, or another reference), null when that cannot be had.
// An absent one is absent in the copy.
template <auto M, auto Drop, auto Dup>
struct Owned : Kind {
  template <class C>
  static void release(C &c, Release) {
    Drop(c.*M);
    c.*M = nullptr;
  }
  template <class C>
  static bool copy(C &dst, const C &src) {
    return src.*M == nullptr || (dst.*M = Dup(src.*M)) != nullptr;
  }
  template <class C>
  static void raw(C &dst, const C &src) {
    dst.*M = src.*M;
  }
};

inline void free_text(char *text) { KRVN_free(text); }
inline char *dup_text(const char *text) { return KRVN_strdup(text); }

// The reference counting of the fetched methods a context may hold.
template <class T>
struct Ref;
template <>
struct Ref<EVP_MD> {
  static void drop(EVP_MD *md) { EVP_MD_free(md); }
  static EVP_MD *more(EVP_MD *md) { return EVP_MD_up_ref(md) != 0 ? md : nullptr; }
};
template <>
struct Ref<EVP_MAC> {
  static void drop(EVP_MAC *mac) { EVP_MAC_free(mac); }
  static EVP_MAC *more(EVP_MAC *mac) { return EVP_MAC_up_ref(mac) != 0 ? mac : nullptr; }
};
template <class C, class T>
T *pointee_of(T *C::*);

// An owned text, such as a property query.
template <auto M>
struct Text : Owned<M, free_text, dup_text> {};

// A fetched digest or MAC method; a copy takes one more reference.
template <auto M>
struct Fetched : Owned<M, &Ref<std::remove_pointer_t<decltype(pointee_of(M))>>::drop,
                       &Ref<std::remove_pointer_t<decltype(pointee_of(M))>>::more> {};

// A digest or cipher holder of prov_digest.h or prov_cipher.h, whose own
// reset and copy release and copy what it holds.
template <auto M, auto Reset, auto Copy>
struct Holder : Kind {
  template <class C>
  static void release(C &c, Release) {
    Reset(&(c.*M));
  }
  template <class C>
  static bool copy(C &dst, const C &src) {
    return Copy(&(dst.*M), &(src.*M)) != 0;
  }
};

template <auto M>
struct Digest : Holder<M, krvn_prov_digest_reset, krvn_prov_digest_copy> {};
template <auto M>
struct Cipher : Holder<M, krvn_prov_cipher_reset, krvn_prov_cipher_copy> {};

// A MAC context that may be absent.
template <auto M>
struct Mac : Owned<M, EVP_MAC_CTX_free, EVP_MAC_CTX_dup> {};

// A MAC context without which a copy could derive nothing: none there, no
// copy.
template <auto M>
struct NeededMac : Mac<M> {
  template <class C>
  static bool copy(C &dst, const C &src) {
    return (dst.*M = EVP_MAC_CTX_dup(src.*M)) != nullptr;
  }
};

// A field that a reset leaves as it is; a free still releases it.
template <class K>
struct Keep : K {
  template <class C>
  static void release(C &c, Release r) {
    if (r == Release::kFree) K::release(c, r);
  }
  template <class C>
  static void restore(C &dst, const C &saved) {
    K::raw(dst, saved);
  }
};

// The provider context the context was made from, kept over a reset.
template <auto M>
struct Provider : Keep<Value<M>> {
  template <class C>
  static void start(C &c, void *provctx) {
    c.*M = provctx;
  }
};

// The library context of that provider, for a context that holds it
// instead; kept over a reset too.
template <auto M>
struct LibraryOf : Keep<Value<M>> {
  template <class C>
  static void start(C &c, void *provctx) {
    c.*M = krvn_prov_ctx_get0_libctx(static_cast<PROV_CTX *>(provctx));
  }
};

// A record inside the context whose own fields are listed as Ks.
template <auto M, class... Ks>
struct Nested : Kind {
  template <class C>
  static void start(C &c, void *provctx) {
    (Ks::start(c.*M, provctx), ...);
  }
  template <class C>
  static void fresh(C &c) {
    (Ks::fresh(c.*M), ...);
  }
  template <class C>
  static void release(C &c, Release r) {
    (Ks::release(c.*M, r), ...);
  }
  template <class C>
  static bool copy(C &dst, const C &src) {
    return (Ks::copy(dst.*M, src.*M) && ...);
  }
  template <class C>
  static void restore(C &dst, const C &saved) {
    (Ks::restore(dst.*M, saved.*M), ...);
  }
};

// The hook of the defaults: Fn(ctx) runs on a new context and after every
// reset, once the list's fields are in place; never on a copy, which takes
// the source's values.
template <auto Fn>
struct Fresh : Kind {
  template <class C>
  static void fresh(C &c) {
    Fn(&c);
  }
};

// A derivation that reports its own allocation failure on top of the
// allocator's.
struct ReportsNoMemory : Kind {
  static void out_of_memory() { ERR_raise(ERR_LIB_PROV, ERR_R_MALLOC_FAILURE); }
};

template <class Ctx, class... Fields>
struct ContextOf {
  static_assert(std::is_trivially_copyable_v<Ctx>, "a derivation's context is a plain record");

  // A zero-filled context with its provider noted and its defaults set;
  // null when the provider no longer runs or memory runs out.
  static Ctx *make(void *provctx) {
    Ctx *ctx = allocate();
    if (ctx == nullptr) return nullptr;
    (Fields::start(*ctx, provctx), ...);
    (Fields::fresh(*ctx), ...);
    return ctx;
  }
  static void *newctx(void *provctx) { return make(provctx); }

  // Back to a new context: everything released and every byte wiped but
  // the kept fields', then the defaults again.
  static void reset(void *vctx) {
    auto *ctx = static_cast<Ctx *>(vctx);
    (Fields::release(*ctx, Release::kReset), ...);
    Ctx saved;
    std::memcpy(&saved, ctx, sizeof(Ctx));
    cleanse_object(ctx);
    (Fields::restore(*ctx, saved), ...);
    cleanse_object(&saved);
    (Fields::fresh(*ctx), ...);
  }

  static void freectx(void *vctx) {
    if (vctx == nullptr) return;
    auto *ctx = static_cast<Ctx *>(vctx);
    (Fields::release(*ctx, Release::kFree), ...);
    KRVN_clear_free(ctx, sizeof(Ctx));
  }

  // Every field copied in the list's order; a copy that fails part-way is
  // freed, and its fields not reached yet are still empty.
  static void *dupctx(void *vsrc) {
    Ctx *dst = allocate();
    if (dst == nullptr) return nullptr;
    const auto &src = *static_cast<const Ctx *>(vsrc);
    if (!(Fields::copy(*dst, src) && ...)) {
      freectx(dst);
      return nullptr;
    }
    return dst;
  }

 private:
  static Ctx *allocate() {
    if (!krvn_prov_is_running()) return nullptr;
    auto *ctx = static_cast<Ctx *>(KRVN_zalloc(sizeof(Ctx)));
    if (ctx == nullptr) (Fields::out_of_memory(), ...);
    return ctx;
  }
};

}  // namespace
}  // namespace krvn::prov::kdf

// The nine functions of a derivation whose context follows the frame F (an
// alias of its ContextOf).
#define KRVN_KDF_FRAME_FUNCTIONS(F, derive, gettable, settable, get, set) \
  KRVN_KDF_FUNCTIONS(&F::newctx, &F::dupctx, &F::freectx, &F::reset, derive, gettable, settable, get, set)

#endif
