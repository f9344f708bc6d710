// Store contexts: opening a URI or attaching a stream through a registered
// or a provider loader, loading one result at a time, the expected type and
// search criteria; and the result and criterion records.
#include <cstring>

#include "crypto/store/store_local.h"
#include "include/internal/core_bio.h"
#include "include/internal/err.h"
#include "include/internal/owned.h"
#include "include/internal/passphrase.h"
#include "include/internal/store.h"
#include "include/korvane/asn1.h"
#include "include/korvane/bn.h"
#include "include/korvane/crypto.h"
#include "include/korvane/crypto_str.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "include/korvane/krvn_storeerr.h"
#include "include/korvane/params.h"
#include "include/korvane/provider.h"
#include "runtime/runtime.h"

namespace {

// Room for a scheme name and its terminator. Longer URIs are cut to 255 characters, which does no
// harm past the colon; a colon beyond that point is not seen and the URI counts as having no
// scheme.
constexpr size_t kSchemeBuffer = 256;

// The schemes a URI may be served by, in the order they are tried. A name
// with a colon but no "//" after it (an AmigaOS path such as RAM:keys/a.pem)
// is a file name before it is a scheme.
struct Candidates {
  char buf[kSchemeBuffer];
  // May point into buf, so a Candidates must be used where it was filled in and not copied.
  const char *scheme[2];
  int count;
};

void scheme_candidates(const char *uri, Candidates *c) {
  KORVANE_strlcpy(c->buf, uri, sizeof c->buf);
  c->count = 0;
  char *colon = std::strchr(c->buf, ':');
  if (colon == nullptr) {
    c->scheme[c->count++] = "file";
    return;
  }
  // Must be read before the colon is overwritten. The second test runs only if the first character
  // is a slash, so a URI ending in its colon is not read past the terminator.
  const bool authority = colon[1] == '/' && colon[2] == '/';
  *colon = '\0';
  if (KORVANE_strcasecmp(c->buf, "file") == 0) {
    c->scheme[c->count++] = "file";
    return;
  }
  if (!authority) c->scheme[c->count++] = "file";
  c->scheme[c->count++] = c->buf;
}

void *provider_ctx(const KRVN_STORE_LOADER *loader) { return KRVN_PROVIDER_get0_provider_ctx(loader->prov); }

// Registered loaders take the UI method and its data as separate arguments, while provider loaders
// get a passphrase callback. This and ui_data_of recover the pair from the context's record, or
// null when it holds no UI method.
const UI_METHOD *ui_method_of(const krvn_passphrase_data_st &pw) {
  return pw.type == krvn_passphrase_data_st::is_ui_method ? pw._.ui_method.ui_method : nullptr;
}

void *ui_data_of(const krvn_passphrase_data_st &pw) {
  return pw.type == krvn_passphrase_data_st::is_ui_method ? pw._.ui_method.ui_method_data : nullptr;
}

// A loader with a provider is closed through its p_close, a registered one through its close.
// Calling the wrong one would reach a function pointer of the other kind.
void close_loader_ctx(const KRVN_STORE_LOADER *loader, void *loader_ctx) {
  if (loader->prov != nullptr)
    krvn_call(loader->p_close, loader_ctx);
  else
    krvn_call(loader->close, static_cast<KRVN_STORE_LOADER_CTX *>(loader_ctx));
}

// One provider loader of the scheme opened on the URI; null when none
// could, with *fetched left null.
void *open_with_provider(const char *scheme, const char *uri, KRVN_LIB_CTX *libctx, const char *propq,
                         const KRVN_PARAM params[], krvn_passphrase_data_st *pw, KRVN_STORE_LOADER **fetched) {
  *fetched = KRVN_STORE_LOADER_fetch(libctx, scheme, propq);
  KRVN_STORE_LOADER *l = *fetched;
  if (l == nullptr) return nullptr;
  void *pctx = provider_ctx(l);
  void *loader_ctx = nullptr;
  // The extended open takes parameters and passphrase callback in one call. The plain open takes
  // just the URI, so its settings follow in a second step, and if they are refused the new context
  // is closed and the open counts as failed.
  if (l->p_open_ex != nullptr) {
    loader_ctx = krvn_call(l->p_open_ex, pctx, uri, params, krvn_pw_passphrase_callback_dec,
                           static_cast<void *>(pw));
  } else if (l->p_open != nullptr) {
    loader_ctx = krvn_call(l->p_open, pctx, uri);
    if (loader_ctx != nullptr && krvn_store_set_loader_ctx_params(l, loader_ctx, params, propq) == 0) {
      krvn_call(l->p_close, loader_ctx);
      loader_ctx = nullptr;
    }
  }
  // On success the fetched loader stays with the caller, since its functions are needed as long as
  // loader_ctx lives; on failure the reference is dropped here.
  if (loader_ctx == nullptr) {
    KRVN_STORE_LOADER_free(l);
    *fetched = nullptr;
  }
  return loader_ctx;
}

// On success the context takes over the fetched loader and loader_ctx, which KRVN_STORE_close
// releases. On failure nothing is released here and both remain the caller's to clean up. The
// loader itself is the same pointer as fetched, or a registered loader that the context does not
// own.
KRVN_STORE_CTX *new_ctx(const KRVN_STORE_LOADER *loader, KRVN_STORE_LOADER *fetched, void *loader_ctx,
                        KRVN_STORE_post_process_info_fn post_process, void *post_process_data) {
  auto *ctx = static_cast<KRVN_STORE_CTX *>(KRVN_zalloc(sizeof(KRVN_STORE_CTX)));
  if (ctx == nullptr) return nullptr;
  ctx->loader = loader;
  ctx->fetched_loader = fetched;
  ctx->loader_ctx = loader_ctx;
  ctx->post_process = post_process;
  ctx->post_process_data = post_process_data;
  return ctx;
}

// Gives KRVN_STORE_INFO_free the void pointer signature that the stack's free callback needs.
void free_info_item(void *info) { KRVN_STORE_INFO_free(static_cast<KRVN_STORE_INFO *>(info)); }

// The result of one step of a load, before the expected type is applied;
// false when the loader failed.
bool load_one(KRVN_STORE_CTX *ctx, KRVN_STORE_INFO **out) {
  *out = nullptr;
  // Results queued earlier are handed out in order before the loader is asked again. An empty
  // queue needs just its stack freed, as its items have already gone to the caller.
  if (ctx->cached_info != nullptr) {
    if (KORVANE_sk_num(ctx->cached_info) > 0) {
      *out = static_cast<KRVN_STORE_INFO *>(KORVANE_sk_shift(ctx->cached_info));
      return true;
    }
    KORVANE_sk_free(ctx->cached_info);
    ctx->cached_info = nullptr;
  }
  if (ctx->fetched_loader != nullptr) {
    // The callback stores its result through this record, so v stays null if the step succeeds
    // without yielding anything. That is not a failure, and load_one returns true for it.
    krvn_store_load_data data = {nullptr, ctx};
    // Reset before the call, so KRVN_STORE_error reports on the latest provider step and not on an
    // earlier one.
    ctx->error_flag = 0;
    if (krvn_call(ctx->fetched_loader->p_load, ctx->loader_ctx, krvn_store_handle_load_result,
                  static_cast<void *>(&data), krvn_pw_passphrase_callback_dec,
                  static_cast<void *>(&ctx->pwdata)) == 0) {
      ctx->error_flag = 1;
      return false;
    }
    *out = data.v;
    return true;
  }
  *out = krvn_call(ctx->loader->load, static_cast<KRVN_STORE_LOADER_CTX *>(ctx->loader_ctx),
                   ui_method_of(ctx->pwdata), ui_data_of(ctx->pwdata));
  return true;
}

bool has_param(const KRVN_PARAM *table, const char *key) {
  return table != nullptr && KRVN_PARAM_locate_const(table, key) != nullptr;
}

// The criterion as the parameters a provider loader takes; false for a
// type it has none for or a failed push.
bool push_search(KRVN_PARAM_BLD *bld, const KRVN_STORE_SEARCH *search, krvn::OwnedBytes<> &name_der,
                 krvn::Owned<BIGNUM, BN_free> &serial) {
  // Name and issuer-serial searches share the encoding of the name and differ in its key:
  // "subject" for the first, "name" plus "serial" for the second. The encoded name and the number
  // are left in the caller's owners, which live until the parameters have been built and used.
  switch (search->search_type) {
    case KRVN_STORE_SEARCH_BY_NAME:
    case KRVN_STORE_SEARCH_BY_ISSUER_SERIAL: {
      unsigned char *der = nullptr;
      const int len = i2d_X509_NAME(search->name, &der);
      if (len <= 0) return false;
      // The encoder allocated the buffer, so ownership is taken at once and a failed push below
      // does not leak it.
      name_der.reset(der);
      const char *key = search->search_type == KRVN_STORE_SEARCH_BY_NAME ? "subject" : "name";
      if (KRVN_PARAM_BLD_push_octet_string(bld, key, der, static_cast<size_t>(len)) == 0) return false;
      if (search->search_type == KRVN_STORE_SEARCH_BY_NAME) return true;
      serial.reset(ASN1_INTEGER_to_BN(search->serial, nullptr));
      return serial && KRVN_PARAM_BLD_push_BN(bld, "serial", serial.get()) != 0;
    }
    case KRVN_STORE_SEARCH_BY_KEY_FINGERPRINT:
      return KRVN_PARAM_BLD_push_utf8_string(bld, "digest", EVP_MD_get0_name(search->digest), 0) != 0 &&
             KRVN_PARAM_BLD_push_octet_string(bld, "fingerprint", search->string, search->stringlength) != 0;
    case KRVN_STORE_SEARCH_BY_ALIAS:
      return KRVN_PARAM_BLD_push_utf8_string(bld, "alias", reinterpret_cast<const char *>(search->string),
                                             search->stringlength) != 0;
    default: return false;
  }
}

KRVN_STORE_INFO *info_of(int type, void *data) {
  KRVN_STORE_INFO *info = KRVN_STORE_INFO_new(type, data);
  KRVN_RAISE_RETURN_IF(info == nullptr, ERR_LIB_KRVN_STORE, ERR_R_KRVN_STORE_LIB, nullptr);
  return info;
}

// The base of the typed getters: the stored pointer if the record exists and has the asked type,
// else null, with no error raised.
void *data_if(const KRVN_STORE_INFO *info, int type) {
  return info != nullptr && info->type == type ? info->_.data : nullptr;
}

// The get1 getters for keys return a reference of the caller's own, which stays valid after the
// info is freed and must be released separately. A wrong type raises the reason given.
EVP_PKEY *key_ref(const KRVN_STORE_INFO *info, int type, int reason) {
  auto *pkey = static_cast<EVP_PKEY *>(data_if(info, type));
  KRVN_RAISE_RETURN_IF(pkey == nullptr, ERR_LIB_KRVN_STORE, reason, nullptr);
  EVP_PKEY_up_ref(pkey);
  return pkey;
}

KRVN_STORE_SEARCH *new_search(int type) {
  auto *s = static_cast<KRVN_STORE_SEARCH *>(KRVN_zalloc(sizeof(KRVN_STORE_SEARCH)));
  if (s != nullptr) s->search_type = type;
  return s;
}

}  // namespace

extern "C" {

int krvn_store_set_loader_ctx_params(const KRVN_STORE_LOADER *loader, void *loader_ctx, const KRVN_PARAM params[],
                                     const char *propq) {
  // The property query is added only if the caller's parameters do not carry "properties"
  // themselves, so an explicit setting wins. With propq "a=b" and no params, one call is made, for
  // the query alone.
  const bool wants_query = propq != nullptr && (params == nullptr || !has_param(params, "properties"));
  // A loader that cannot take settings cannot honour them either: it is
  // refused rather than left running without them.
  if ((params != nullptr || wants_query) && loader->p_set_ctx_params == nullptr) return 0;
  // The caller's parameters go first and the query in a call of its own, since the caller's array
  // is constant and cannot be extended.
  if (params != nullptr && krvn_call(loader->p_set_ctx_params, loader_ctx, params) == 0) return 0;
  if (wants_query) {
    KRVN_PARAM query[] = {KRVN_PARAM_construct_utf8_string("properties", const_cast<char *>(propq), 0),
                          KRVN_PARAM_construct_end()};
    if (krvn_call(loader->p_set_ctx_params, loader_ctx, static_cast<const KRVN_PARAM *>(query)) == 0) return 0;
  }
  return 1;
}

// Tries the candidate schemes in order, and for each a registered loader before a provider's. The
// first one to return a loader context wins, and the context returned owns it together with the
// passphrase record.
KRVN_STORE_CTX *KRVN_STORE_open_ex(const char *uri, KRVN_LIB_CTX *libctx, const char *propq,
                                   const UI_METHOD *ui_method, void *ui_data, const KRVN_PARAM params[],
                                   KRVN_STORE_post_process_info_fn post_process, void *post_process_data) {
  KRVN_RAISE_RETURN_IF(uri == nullptr, ERR_LIB_KRVN_STORE, ERR_R_PASSED_NULL_PARAMETER, nullptr);
  Candidates cand;
  scheme_candidates(uri, &cand);
  // Outer mark: a successful open drops the errors left by schemes that failed on the way, while a
  // failed one removes just the mark and leaves them for the caller.
  ERR_set_mark();
  krvn_passphrase_data_st pw = {};
  if (ui_method != nullptr &&
      (krvn_pw_set_ui_method(&pw, ui_method, ui_data) == 0 || krvn_pw_enable_passphrase_caching(&pw) == 0)) {
    ERR_raise(ERR_LIB_KRVN_STORE, ERR_R_CRYPTO_LIB);
    ERR_clear_last_mark();
    return nullptr;
  }
  const KRVN_STORE_LOADER *loader = nullptr;
  KRVN_STORE_LOADER *fetched = nullptr;
  void *loader_ctx = nullptr;
  for (int i = 0; i < cand.count && loader_ctx == nullptr; ++i) {
    const char *scheme = cand.scheme[i];
    // Inner mark around the registry lookup. A scheme not being registered is normal here, so its
    // error is popped before providers are tried; when the lookup succeeds just the mark goes.
    ERR_set_mark();
    loader = krvn_store_get0_loader_int(scheme);
    if (loader != nullptr) {
      ERR_clear_last_mark();
      if (loader->open_ex != nullptr)
        loader_ctx = krvn_call(loader->open_ex, loader, uri, libctx, propq, ui_method, ui_data);
      else
        loader_ctx = krvn_call(loader->open, loader, uri, ui_method, ui_data);
    } else {
      ERR_pop_to_mark();
      loader_ctx = open_with_provider(scheme, uri, libctx, propq, params, &pw, &fetched);
      // Null again if the provider could not open the URI, which matches loader_ctx being null and
      // sends the loop on to the next scheme.
      loader = fetched;
      // A passphrase entered during one attempt is not carried over to the next scheme or to the
      // first load.
      krvn_pw_clear_passphrase_cache(&pw);
    }
  }
  if (loader_ctx == nullptr) {
    krvn_pw_clear_passphrase_data(&pw);
    ERR_clear_last_mark();
    return nullptr;
  }
  char *props = nullptr;
  if (propq != nullptr) props = KRVN_strdup(propq);
  // A failed copy of the property query is treated like a failed context, so a single block below
  // undoes the open in both cases.
  KRVN_STORE_CTX *ctx = propq == nullptr || props != nullptr
                            ? new_ctx(loader, fetched, loader_ctx, post_process, post_process_data)
                            : nullptr;
  if (ctx == nullptr) {
    KRVN_free(props);
    // The loader context is closed while the loader is still held, because its close function is
    // reached through the loader.
    close_loader_ctx(loader, loader_ctx);
    KRVN_STORE_LOADER_free(fetched);
    krvn_pw_clear_passphrase_data(&pw);
    ERR_clear_last_mark();
    return nullptr;
  }
  ctx->properties = props;
  // The record is copied by value and its contents now belong to the context, so the local one
  // must not be cleared on this path.
  ctx->pwdata = pw;
  ERR_pop_to_mark();
  return ctx;
}

KRVN_STORE_CTX *KRVN_STORE_open(const char *uri, const UI_METHOD *ui_method, void *ui_data,
                                KRVN_STORE_post_process_info_fn post_process, void *post_process_data) {
  return KRVN_STORE_open_ex(uri, nullptr, nullptr, ui_method, ui_data, nullptr, post_process, post_process_data);
}

KRVN_STORE_CTX *KRVN_STORE_attach(BIO *bp, const char *scheme, KRVN_LIB_CTX *libctx, const char *propq,
                                  const UI_METHOD *ui_method, void *ui_data, const KRVN_PARAM params[],
                                  KRVN_STORE_post_process_info_fn post_process, void *post_process_data) {
  // A bare stream has no URI to take a scheme from, so the caller names one or gets "file". Unlike
  // KRVN_STORE_open_ex there is no second candidate.
  if (scheme == nullptr) scheme = "file";
  ERR_set_mark();
  const KRVN_STORE_LOADER *loader = krvn_store_get0_loader_int(scheme);
  KRVN_STORE_LOADER *fetched = nullptr;
  void *loader_ctx = nullptr;
  if (loader != nullptr) {
    // A registered loader that cannot take a stream fails the call.
    if (loader->attach != nullptr)
      loader_ctx = krvn_call(loader->attach, loader, bp, libctx, propq, ui_method, ui_data);
  } else {
    fetched = KRVN_STORE_LOADER_fetch(libctx, scheme, propq);
    if (fetched == nullptr) {
      ERR_clear_last_mark();
      return nullptr;
    }
    loader = fetched;
    // Providers receive the stream wrapped in a core handle. Our handle is released below whether
    // or not the attach worked.
    KRVN_CORE_BIO *cbio = krvn_core_bio_new_from_bio(bp);
    if (cbio != nullptr && fetched->p_attach != nullptr) {
      loader_ctx = krvn_call(fetched->p_attach, provider_ctx(fetched), cbio);
      // As with a plain open, a loader that refuses its settings is closed again rather than used
      // without them.
      if (loader_ctx != nullptr && krvn_store_set_loader_ctx_params(fetched, loader_ctx, params, propq) == 0) {
        krvn_call(fetched->p_close, loader_ctx);
        loader_ctx = nullptr;
      }
    }
    if (loader_ctx == nullptr) {
      KRVN_STORE_LOADER_free(fetched);
      fetched = nullptr;
    }
    krvn_core_bio_free(cbio);
  }
  if (loader_ctx == nullptr) {
    ERR_clear_last_mark();
    return nullptr;
  }
  KRVN_STORE_CTX *ctx = new_ctx(loader, fetched, loader_ctx, post_process, post_process_data);
  if (ctx != nullptr && ui_method != nullptr && krvn_pw_set_ui_method(&ctx->pwdata, ui_method, ui_data) == 0) {
    // A bare free is enough: the context does not release what it points to, and the loader
    // context and fetched loader are cleaned up in the block below.
    KRVN_free(ctx);
    ctx = nullptr;
  }
  if (ctx == nullptr) {
    close_loader_ctx(loader, loader_ctx);
    KRVN_STORE_LOADER_free(fetched);
    ERR_clear_last_mark();
    return nullptr;
  }
  ERR_pop_to_mark();
  return ctx;
}

int KRVN_STORE_vctrl(KRVN_STORE_CTX *ctx, int cmd, va_list args) {
  const KRVN_STORE_LOADER *fetched = ctx->fetched_loader;
  if (fetched != nullptr) {
    // A provider loader that takes no settings counts as having accepted the command. This is more
    // lenient than opening, where settings that cannot be passed on are an error.
    if (fetched->p_set_ctx_params == nullptr) return 1;
    int use_secmem = 0;
    // Two terminators make an empty list. KRVN_STORE_C_USE_SECMEM replaces the first; other
    // commands reach the provider as an empty list.
    KRVN_PARAM params[2] = {KRVN_PARAM_construct_end(), KRVN_PARAM_construct_end()};
    if (cmd == KRVN_STORE_C_USE_SECMEM) {
      // The argument is a pointer to int, not an int. The value is copied to a local that stays
      // alive until the provider call returns.
      use_secmem = *va_arg(args, int *);
      params[0] = KRVN_PARAM_construct_int("use_secmem", &use_secmem);
    }
    return krvn_call(fetched->p_set_ctx_params, ctx->loader_ctx, static_cast<const KRVN_PARAM *>(params));
  }
  if (ctx->loader->ctrl == nullptr) return 1;
  return krvn_call(ctx->loader->ctrl, static_cast<KRVN_STORE_LOADER_CTX *>(ctx->loader_ctx), cmd, args);
}

int KRVN_STORE_ctrl(KRVN_STORE_CTX *ctx, int cmd, ...) {
  va_list args;
  va_start(args, cmd);
  const int ret = KRVN_STORE_vctrl(ctx, cmd, args);
  va_end(args);
  return ret;
}

int KRVN_STORE_expect(KRVN_STORE_CTX *ctx, int expected_type) {
  // Type 0 is allowed and means no filter. The upper bound relies on KRVN_STORE_INFO_CRL being the
  // highest type.
  KRVN_RAISE_RETURN_IF(ctx == nullptr || expected_type < 0 || expected_type > KRVN_STORE_INFO_CRL,
                       ERR_LIB_KRVN_STORE, ERR_R_PASSED_INVALID_ARGUMENT, 0);
  KRVN_RAISE_RETURN_IF(ctx->loading != 0, ERR_LIB_KRVN_STORE, KRVN_STORE_R_LOADING_STARTED, 0);
  // Recorded even if the loader knows nothing of expectations: KRVN_STORE_load does its own
  // filtering, and telling the loader just lets it skip unwanted objects early.
  ctx->expected_type = expected_type;
  const KRVN_STORE_LOADER *fetched = ctx->fetched_loader;
  if (fetched != nullptr) {
    if (fetched->p_set_ctx_params == nullptr) return 1;
    int type = expected_type;
    KRVN_PARAM params[] = {KRVN_PARAM_construct_int("expect", &type), KRVN_PARAM_construct_end()};
    return krvn_call(fetched->p_set_ctx_params, ctx->loader_ctx, static_cast<const KRVN_PARAM *>(params));
  }
  if (ctx->loader->expect == nullptr) return 1;
  return krvn_call(ctx->loader->expect, static_cast<KRVN_STORE_LOADER_CTX *>(ctx->loader_ctx), expected_type);
}

int KRVN_STORE_find(KRVN_STORE_CTX *ctx, const KRVN_STORE_SEARCH *search) {
  // Criteria must be set before the first load, as results already produced could not be filtered
  // afterwards. KRVN_STORE_load sets the flag and nothing here clears it.
  KRVN_RAISE_RETURN_IF(ctx->loading != 0, ERR_LIB_KRVN_STORE, KRVN_STORE_R_LOADING_STARTED, 0);
  KRVN_RAISE_RETURN_IF(search == nullptr, ERR_LIB_KRVN_STORE, ERR_R_PASSED_NULL_PARAMETER, 0);
  const KRVN_STORE_LOADER *fetched = ctx->fetched_loader;
  if (fetched == nullptr) {
    // A loader without search support is an error, not a success as in KRVN_STORE_expect: the
    // caller would otherwise take unfiltered results for matches.
    KRVN_RAISE_RETURN_IF(ctx->loader->find == nullptr, ERR_LIB_KRVN_STORE, KRVN_STORE_R_UNSUPPORTED_OPERATION, 0);
    return krvn_call(ctx->loader->find, static_cast<KRVN_STORE_LOADER_CTX *>(ctx->loader_ctx), search);
  }
  KRVN_RAISE_RETURN_IF(fetched->p_set_ctx_params == nullptr, ERR_LIB_KRVN_STORE,
                       KRVN_STORE_R_UNSUPPORTED_OPERATION, 0);
  krvn::Owned<KRVN_PARAM_BLD, KRVN_PARAM_BLD_free> bld(KRVN_PARAM_BLD_new());
  KRVN_RAISE_RETURN_IF(!bld, ERR_LIB_KRVN_STORE, ERR_R_CRYPTO_LIB, 0);
  // Declared outside push_search so that the encoded name and serial number outlive the builder's
  // use of them, up to the end of the call.
  krvn::OwnedBytes<> name_der;
  krvn::Owned<BIGNUM, BN_free> serial;
  if (!push_search(bld.get(), search, name_der, serial)) return 0;
  krvn::Owned<KRVN_PARAM, KRVN_PARAM_free> params(KRVN_PARAM_BLD_to_param(bld.get()));
  if (!params) return 0;
  return krvn_call(fetched->p_set_ctx_params, ctx->loader_ctx, static_cast<const KRVN_PARAM *>(params.get()));
}

int KRVN_STORE_supports_search(KRVN_STORE_CTX *ctx, int search_type) {
  const KRVN_STORE_LOADER *fetched = ctx->fetched_loader;
  if (fetched != nullptr) {
    if (fetched->p_settable_ctx_params == nullptr) return 0;
    // For a provider the answer is read from the list of parameters it accepts, with the same keys
    // that push_search sends. An issuer-serial search needs both of its keys.
    const KRVN_PARAM *settable = krvn_call(fetched->p_settable_ctx_params, provider_ctx(fetched));
    switch (search_type) {
      case KRVN_STORE_SEARCH_BY_NAME: return has_param(settable, "subject") ? 1 : 0;
      case KRVN_STORE_SEARCH_BY_ISSUER_SERIAL:
        return has_param(settable, "name") && has_param(settable, "serial") ? 1 : 0;
      case KRVN_STORE_SEARCH_BY_KEY_FINGERPRINT: return has_param(settable, "fingerprint") ? 1 : 0;
      case KRVN_STORE_SEARCH_BY_ALIAS: return has_param(settable, "alias") ? 1 : 0;
      default: return 0;
    }
  }
  if (ctx->loader->find == nullptr) return 0;
  // A registered loader is probed by calling its find with a null context and a criterion holding
  // just the type, so a find function must accept this form and answer without searching.
  KRVN_STORE_SEARCH probe = {};
  probe.search_type = search_type;
  return krvn_call(ctx->loader->find, static_cast<KRVN_STORE_LOADER_CTX *>(nullptr),
                   static_cast<const KRVN_STORE_SEARCH *>(&probe));
}

KRVN_STORE_INFO *KRVN_STORE_load(KRVN_STORE_CTX *ctx) {
  // From here on KRVN_STORE_expect and KRVN_STORE_find are refused, even if this load gives
  // nothing.
  ctx->loading = 1;
  // Loops until a result passes the callback and the type filter. Null is returned at the end, on
  // an error and for a step without a result, so callers tell these apart with KRVN_STORE_eof and
  // KRVN_STORE_error.
  while (KRVN_STORE_eof(ctx) == 0) {
    KRVN_STORE_INFO *v = nullptr;
    if (!load_one(ctx, &v)) return nullptr;
    if (ctx->post_process != nullptr && v != nullptr) {
      v = krvn_call(ctx->post_process, v, ctx->post_process_data);
      // A null from the callback means the object is to be ignored. The callback took the info
      // over, so there is nothing to free before going on.
      if (v == nullptr) continue;
    }
    // The passphrase served this one object; the next may need another.
    krvn_pw_clear_passphrase_cache(&ctx->pwdata);
    if (v == nullptr) return nullptr;
    // Names pass whatever type is expected, because a directory-like store lists names that must
    // be opened to learn what they hold. If certificates are expected, a name and a certificate
    // are returned, while a key is freed and the loop goes on.
    if (ctx->expected_type == 0 || v->type == 0 || v->type == KRVN_STORE_INFO_NAME ||
        v->type == ctx->expected_type)
      return v;
    KRVN_STORE_INFO_free(v);
  }
  return nullptr;
}

int KRVN_STORE_eof(KRVN_STORE_CTX *ctx) {
  // Results handed out in one go are still to come after the loader ends.
  if (ctx->cached_info != nullptr && KORVANE_sk_num(ctx->cached_info) > 0) return 0;
  if (ctx->fetched_loader != nullptr) return krvn_call(ctx->fetched_loader->p_eof, ctx->loader_ctx) != 0 ? 1 : 0;
  return krvn_call(ctx->loader->eof, static_cast<KRVN_STORE_LOADER_CTX *>(ctx->loader_ctx)) != 0 ? 1 : 0;
}

int KRVN_STORE_error(KRVN_STORE_CTX *ctx) {
  // Provider failures are remembered by load_one in the context; a registered loader keeps its own
  // error state and is asked directly.
  if (ctx->fetched_loader != nullptr) return ctx->error_flag != 0 ? 1 : 0;
  return krvn_call(ctx->loader->error, static_cast<KRVN_STORE_LOADER_CTX *>(ctx->loader_ctx));
}

int KRVN_STORE_close(KRVN_STORE_CTX *ctx) {
  if (ctx == nullptr) return 1;
  int ret;
  // The order matters: the loader context is closed first, through a function of the loader
  // released further down. The return value is the loader's, but the context is freed whatever it
  // says.
  if (ctx->fetched_loader != nullptr)
    ret = krvn_call(ctx->fetched_loader->p_close, ctx->loader_ctx);
  else
    ret = krvn_call(ctx->loader->close, static_cast<KRVN_STORE_LOADER_CTX *>(ctx->loader_ctx));
  // Results that were queued but not collected still belong to the context.
  KORVANE_sk_pop_free(ctx->cached_info, free_info_item);
  KRVN_STORE_LOADER_free(ctx->fetched_loader);
  KRVN_free(ctx->properties);
  krvn_pw_clear_passphrase_data(&ctx->pwdata);
  KRVN_free(ctx);
  return ret;
}

// Deletes through a provider loader; registered loaders are not consulted. Returns 0 when no
// loader is found or it cannot delete.
int KRVN_STORE_delete(const char *uri, KRVN_LIB_CTX *libctx, const char *propq, const UI_METHOD *ui_method,
                      void *ui_data, const KRVN_PARAM params[]) {
  char scheme[kSchemeBuffer];
  KORVANE_strlcpy(scheme, uri, sizeof scheme);
  char *colon = std::strchr(scheme, ':');
  // An explicit scheme is required, with no fallback to "file": "a.pem" is refused, and
  // "RAM:keys/a.pem" is looked up under "RAM" alone.
  if (colon == nullptr) return 0;
  *colon = '\0';
  krvn_passphrase_data_st pw = {};
  if (ui_method != nullptr &&
      (krvn_pw_set_ui_method(&pw, ui_method, ui_data) == 0 || krvn_pw_enable_passphrase_caching(&pw) == 0)) {
    ERR_raise(ERR_LIB_KRVN_STORE, ERR_R_CRYPTO_LIB);
    return 0;
  }
  KRVN_STORE_LOADER *fetched = KRVN_STORE_LOADER_fetch(libctx, scheme, propq);
  int ret = 0;
  if (fetched != nullptr && fetched->p_delete != nullptr)
    ret = krvn_call(fetched->p_delete, provider_ctx(fetched), uri, params, krvn_pw_passphrase_callback_dec,
                    static_cast<void *>(&pw));
  krvn_pw_clear_passphrase_data(&pw);
  KRVN_STORE_LOADER_free(fetched);
  return ret;
}

KRVN_STORE_INFO *KRVN_STORE_INFO_new(int type, void *data) {
  auto *info = static_cast<KRVN_STORE_INFO *>(KRVN_zalloc(sizeof(KRVN_STORE_INFO)));
  if (info == nullptr) return nullptr;
  info->type = type;
  // The pointer is stored without taking a reference, so for the known types the info becomes its
  // owner and KRVN_STORE_INFO_free releases it. If creation fails the caller still owns the data.
  info->_.data = data;
  return info;
}

KRVN_STORE_INFO *KRVN_STORE_INFO_new_NAME(char *name) {
  // Created with null data and filled in afterwards, as a name has two strings. Both are freed
  // with the info, so they must come from the KRVN allocator.
  KRVN_STORE_INFO *info = info_of(KRVN_STORE_INFO_NAME, nullptr);
  if (info != nullptr) {
    info->_.name.name = name;
    info->_.name.desc = nullptr;
  }
  return info;
}

int KRVN_STORE_INFO_set0_NAME_description(KRVN_STORE_INFO *info, char *desc) {
  KRVN_RAISE_RETURN_IF(info->type != KRVN_STORE_INFO_NAME, ERR_LIB_KRVN_STORE, ERR_R_PASSED_INVALID_ARGUMENT, 0);
  // On success the info owns desc; after a type mismatch the caller still does.
  info->_.name.desc = desc;
  return 1;
}

KRVN_STORE_INFO *KRVN_STORE_INFO_new_PARAMS(EVP_PKEY *params) { return info_of(KRVN_STORE_INFO_PARAMS, params); }
KRVN_STORE_INFO *KRVN_STORE_INFO_new_PUBKEY(EVP_PKEY *pubkey) { return info_of(KRVN_STORE_INFO_PUBKEY, pubkey); }
KRVN_STORE_INFO *KRVN_STORE_INFO_new_PKEY(EVP_PKEY *pkey) { return info_of(KRVN_STORE_INFO_PKEY, pkey); }
KRVN_STORE_INFO *KRVN_STORE_INFO_new_CERT(X509 *x509) { return info_of(KRVN_STORE_INFO_CERT, x509); }
KRVN_STORE_INFO *KRVN_STORE_INFO_new_CRL(X509_CRL *crl) { return info_of(KRVN_STORE_INFO_CRL, crl); }

int KRVN_STORE_INFO_get_type(const KRVN_STORE_INFO *info) { return info->type; }

void *KRVN_STORE_INFO_get0_data(int type, const KRVN_STORE_INFO *info) { return data_if(info, type); }

const char *KRVN_STORE_INFO_get0_NAME(const KRVN_STORE_INFO *info) {
  // Reads the name through the union's generic pointer, so the name string must remain the first
  // member of its part of the union.
  return static_cast<const char *>(data_if(info, KRVN_STORE_INFO_NAME));
}

const char *KRVN_STORE_INFO_get0_NAME_description(const KRVN_STORE_INFO *info) {
  // Unlike KRVN_STORE_INFO_get0_NAME, this needs a non-null info. Null also comes back for a name
  // without a description.
  return info->type == KRVN_STORE_INFO_NAME ? info->_.name.desc : nullptr;
}

char *KRVN_STORE_INFO_get1_NAME(const KRVN_STORE_INFO *info) {
  KRVN_RAISE_RETURN_IF(info->type != KRVN_STORE_INFO_NAME, ERR_LIB_KRVN_STORE, KRVN_STORE_R_NOT_A_NAME, nullptr);
  // The copy belongs to the caller and outlives the info.
  return KRVN_strdup(info->_.name.name);
}

char *KRVN_STORE_INFO_get1_NAME_description(const KRVN_STORE_INFO *info) {
  KRVN_RAISE_RETURN_IF(info->type != KRVN_STORE_INFO_NAME, ERR_LIB_KRVN_STORE, KRVN_STORE_R_NOT_A_NAME, nullptr);
  // A missing description gives an allocated empty string, so null here means a wrong type or a
  // failed allocation.
  return KRVN_strdup(info->_.name.desc != nullptr ? info->_.name.desc : "");
}

EVP_PKEY *KRVN_STORE_INFO_get0_PARAMS(const KRVN_STORE_INFO *info) {
  return static_cast<EVP_PKEY *>(data_if(info, KRVN_STORE_INFO_PARAMS));
}
EVP_PKEY *KRVN_STORE_INFO_get1_PARAMS(const KRVN_STORE_INFO *info) {
  return key_ref(info, KRVN_STORE_INFO_PARAMS, KRVN_STORE_R_NOT_PARAMETERS);
}
EVP_PKEY *KRVN_STORE_INFO_get0_PUBKEY(const KRVN_STORE_INFO *info) {
  return static_cast<EVP_PKEY *>(data_if(info, KRVN_STORE_INFO_PUBKEY));
}
EVP_PKEY *KRVN_STORE_INFO_get1_PUBKEY(const KRVN_STORE_INFO *info) {
  return key_ref(info, KRVN_STORE_INFO_PUBKEY, KRVN_STORE_R_NOT_A_PUBLIC_KEY);
}
EVP_PKEY *KRVN_STORE_INFO_get0_PKEY(const KRVN_STORE_INFO *info) {
  return static_cast<EVP_PKEY *>(data_if(info, KRVN_STORE_INFO_PKEY));
}
EVP_PKEY *KRVN_STORE_INFO_get1_PKEY(const KRVN_STORE_INFO *info) {
  return key_ref(info, KRVN_STORE_INFO_PKEY, KRVN_STORE_R_NOT_A_PRIVATE_KEY);
}
X509 *KRVN_STORE_INFO_get0_CERT(const KRVN_STORE_INFO *info) {
  return static_cast<X509 *>(data_if(info, KRVN_STORE_INFO_CERT));
}
X509 *KRVN_STORE_INFO_get1_CERT(const KRVN_STORE_INFO *info) {
  auto *x = static_cast<X509 *>(data_if(info, KRVN_STORE_INFO_CERT));
  KRVN_RAISE_RETURN_IF(x == nullptr, ERR_LIB_KRVN_STORE, KRVN_STORE_R_NOT_A_CERTIFICATE, nullptr);
  X509_add_ref(x);
  return x;
}

X509_CRL *KRVN_STORE_INFO_get0_CRL(const KRVN_STORE_INFO *info) {
  return static_cast<X509_CRL *>(data_if(info, KRVN_STORE_INFO_CRL));
}
X509_CRL *KRVN_STORE_INFO_get1_CRL(const KRVN_STORE_INFO *info) {
  auto *crl = static_cast<X509_CRL *>(data_if(info, KRVN_STORE_INFO_CRL));
  KRVN_RAISE_RETURN_IF(crl == nullptr, ERR_LIB_KRVN_STORE, KRVN_STORE_R_NOT_A_CRL, nullptr);
  X509_CRL_add_ref(crl);
  return crl;
}

void KRVN_STORE_INFO_free(KRVN_STORE_INFO *info) {
  if (info == nullptr) return;
  // The type selects the union member to release, so it must not change once the data is set. Data
  // of a type not listed is left alone, and just the record is freed.
  switch (info->type) {
    case KRVN_STORE_INFO_NAME:
      KRVN_free(info->_.name.name);
      KRVN_free(info->_.name.desc);
      break;
    case KRVN_STORE_INFO_PARAMS:
    case KRVN_STORE_INFO_PUBKEY:
    case KRVN_STORE_INFO_PKEY: EVP_PKEY_free(info->_.pkey); break;
    case KRVN_STORE_INFO_CERT: X509_free(info->_.x509); break;
    case KRVN_STORE_INFO_CRL: X509_CRL_free(info->_.crl); break;
    default: break;
  }
  KRVN_free(info);
}

const char *KRVN_STORE_INFO_type_string(int type) {
  // Indexed by type - 1, so the order must follow the type constants, which count from 1 for a
  // name: a new type needs its string at the matching place and the upper bound below moved.
  static constexpr const char *const kNames[] = {"Name", "Parameters", "Public key", "Pkey", "Certificate", "CRL"};
  if (type < KRVN_STORE_INFO_NAME || type > KRVN_STORE_INFO_CRL) return nullptr;
  return kNames[type - 1];
}

// Criteria borrow what they are built from: no constructor here copies or takes a reference, and
// KRVN_STORE_SEARCH_free releases the record alone. The name must therefore outlive the criterion.
KRVN_STORE_SEARCH *KRVN_STORE_SEARCH_by_name(X509_NAME *name) {
  KRVN_STORE_SEARCH *s = new_search(KRVN_STORE_SEARCH_BY_NAME);
  if (s != nullptr) s->name = name;
  return s;
}

KRVN_STORE_SEARCH *KRVN_STORE_SEARCH_by_issuer_serial(X509_NAME *name, const ASN1_INTEGER *serial) {
  KRVN_STORE_SEARCH *s = new_search(KRVN_STORE_SEARCH_BY_ISSUER_SERIAL);
  if (s != nullptr) {
    s->name = name;
    s->serial = serial;
  }
  return s;
}

KRVN_STORE_SEARCH *KRVN_STORE_SEARCH_by_key_fingerprint(const EVP_MD *digest, const unsigned char *bytes,
                                                        size_t len) {
  KRVN_STORE_SEARCH *s = new_search(KRVN_STORE_SEARCH_BY_KEY_FINGERPRINT);
  if (s == nullptr) return nullptr;
  // A null digest counts as size 0 and is refused like one without a fixed positive size.
  const int size = digest != nullptr ? EVP_MD_get_size(digest) : 0;
  if (size <= 0) {
    KRVN_free(s);
    return nullptr;
  }
  // A fingerprint must be a complete digest: for SHA-256, which has 32 bytes, a length of 20 is
  // rejected and the error names both sizes.
  if (len != static_cast<size_t>(size)) {
    ERR_raise_data(ERR_LIB_KRVN_STORE, KRVN_STORE_R_FINGERPRINT_SIZE_DOES_NOT_MATCH_DIGEST,
                   "%s size is %d, fingerprint size is %zu", EVP_MD_get0_name(digest), size, len);
    KRVN_free(s);
    return nullptr;
  }
  s->digest = digest;
  s->string = bytes;
  s->stringlength = len;
  return s;
}

KRVN_STORE_SEARCH *KRVN_STORE_SEARCH_by_alias(const char *alias) {
  KRVN_STORE_SEARCH *s = new_search(KRVN_STORE_SEARCH_BY_ALIAS);
  if (s != nullptr) {
    s->string = reinterpret_cast<const unsigned char *>(alias);
    // The length leaves out the terminator; push_search passes it on with the pointer.
    s->stringlength = std::strlen(alias);
  }
  return s;
}

void KRVN_STORE_SEARCH_free(KRVN_STORE_SEARCH *search) { KRVN_free(search); }

int KRVN_STORE_SEARCH_get_type(const KRVN_STORE_SEARCH *criterion) { return criterion->search_type; }
// The getters return the stored pointers, which still belong to whoever built the criterion.
// Fields that do not go with its type are null, as the record starts out zeroed.
X509_NAME *KRVN_STORE_SEARCH_get0_name(const KRVN_STORE_SEARCH *criterion) { return criterion->name; }
const ASN1_INTEGER *KRVN_STORE_SEARCH_get0_serial(const KRVN_STORE_SEARCH *criterion) { return criterion->serial; }
const unsigned char *KRVN_STORE_SEARCH_get0_bytes(const KRVN_STORE_SEARCH *criterion, size_t *length) {
  *length = criterion->stringlength;
  return criterion->string;
}
// Meant for an alias, which is a terminated string. A fingerprint shares the field but has no
// terminator, so it must be read with its length through KRVN_STORE_SEARCH_get0_bytes.
const char *KRVN_STORE_SEARCH_get0_string(const KRVN_STORE_SEARCH *criterion) {
  return reinterpret_cast<const char *>(criterion->string);
}
const EVP_MD *KRVN_STORE_SEARCH_get0_digest(const KRVN_STORE_SEARCH *criterion) { return criterion->digest; }

}  // extern "C"
