// The core's services offered to every provider: one constant dispatch
// table handed to each init function. Every function gets the provider's
// core handle (the provider object) or a library context first.
#include <cstdarg>

#include "crypto/provider_local.h"
#include "include/internal/core_bio.h"
#include "include/internal/dispatch_fn.h"
#include "include/internal/init.h"
#include "include/internal/rand.h"
#include "include/korvane/bio.h"
#include "include/korvane/core_dispatch.h"
#include "include/korvane/init.h"
#include "include/korvane/objects.h"
#include "include/korvane/self_test.h"
#include "include/korvane/version.h"

namespace {

// Wrappers here turn the opaque core handle back into the provider object, then forward to the
// library's provider, error, random and object functions, so the one table can serve every
// provider without holding state of its own. Control enters through krvn_core_dispatch, whose
// table a provider reads to find the functions it may call back. Parameter queries are answered
// from the provider object, seeding from that provider's library context, while error marks and
// object registrations ignore the handle. Acquiring calls have releasing partners that must be
// given the same handle: entropy and nonce buffers, child callbacks, and references or
// activations.
constexpr char kVersionParam[] = "korvane-version";
constexpr char kProviderNameParam[] = "provider-name";
constexpr char kModuleFilenameParam[] = "module-filename";

// Gives a const view, which is enough for the queries below. The reference-counting wrappers call
// krvn_handle_provider directly because they need a mutable provider.
const KRVN_PROVIDER *provider(const KRVN_CORE_HANDLE *handle) { return krvn_handle_provider(handle); }

// Descriptors only: the null data and zero sizes mean no value is held here. The row with a null
// key ends the list and must stay last. Parameters from a provider's configuration are not listed,
// although core_get_params answers them too.
constexpr KRVN_PARAM kCoreParams[] = {
    {kVersionParam, KRVN_PARAM_UTF8_PTR, nullptr, 0, KRVN_PARAM_NOT_MODIFIED},
    {kProviderNameParam, KRVN_PARAM_UTF8_PTR, nullptr, 0, KRVN_PARAM_NOT_MODIFIED},
    {kModuleFilenameParam, KRVN_PARAM_UTF8_PTR, nullptr, 0, KRVN_PARAM_NOT_MODIFIED},
    {nullptr, 0, nullptr, 0, 0},
};

const KRVN_PARAM *core_gettable_params(const KRVN_CORE_HANDLE *) { return kCoreParams; }

// A key the caller did not ask for is not located and is skipped, so callers can offer every value
// they have without checking the request first.
void set_text(KRVN_PARAM params[], const char *key, const char *value) {
  if (KRVN_PARAM *p = KRVN_PARAM_locate(params, key)) KRVN_PARAM_set_utf8_ptr(p, value);
}

// Configured parameters come last, so they override the core's own.
int core_get_params(const KRVN_CORE_HANDLE *handle, KRVN_PARAM params[]) {
  const KRVN_PROVIDER *prov = provider(handle);
  set_text(params, kVersionParam, KORVANE_VERSION_STR);
  set_text(params, kProviderNameParam, krvn_provider_name(prov));
  set_text(params, kModuleFilenameParam, krvn_provider_module_name(prov));
  const char *name = nullptr;
  const char *value = nullptr;
  // Each configured pair is offered under its own name, which need not be one of the three
  // built-in keys. For example, a configured "module-filename" replaces the value set just above,
  // and if two pairs share a name, the one with the higher index is the one that remains.
  for (int i = 0, n = krvn_provider_parameter_count(prov); i < n; ++i)
    if (krvn_provider_parameter(prov, i, &name, &value)) set_text(params, name, value);
  return 1;
}

KRVN_LIB_CTX *core_get_libctx(const KRVN_CORE_HANDLE *handle) { return krvn_provider_libctx(provider(handle)); }

// The argument order changes on the way through: the provider passes the handler before its
// argument, while krvn_init_thread_start takes the argument first. The provider object goes along
// as the first argument, tying the handler to it.
int core_thread_start(const KRVN_CORE_HANDLE *handle, KRVN_thread_stop_handler_fn handfn, void *arg) {
  return krvn_init_thread_start(provider(handle), arg, handfn);
}

// First of three steps in raising an error: this opens a new record, core_set_error_debug adds the
// source position, and core_vset_error fills in library, reason and text. The handle matters only
// in the last step.
void core_new_error(const KRVN_CORE_HANDLE *) { ERR_new(); }

void core_set_error_debug(const KRVN_CORE_HANDLE *, const char *file, int line, const char *func) {
  ERR_set_debug(file, line, func);
}

// A reason with a library part (or a system error) is recorded as that
// library's; a bare reason is the provider's own.
void core_vset_error(const KRVN_CORE_HANDLE *handle, uint32_t reason, const char *fmt, va_list args) {
  // A bare reason such as 100 has no library part, so it is recorded as reason 100 under the error
  // library number held by the provider. The handle is not looked at when the reason carries a
  // library of its own.
  if (ERR_GET_LIB(reason) != 0)
    ERR_vset_error(ERR_GET_LIB(reason), ERR_GET_REASON(reason), fmt, args);
  else
    ERR_vset_error(krvn_provider_error_lib(provider(handle)), static_cast<int>(reason), fmt, args);
}

// Marks must be balanced: each one set is ended either by clearing it, which keeps the errors
// raised since, or by popping to it, which discards them.
int core_set_error_mark(const KRVN_CORE_HANDLE *) { return ERR_set_mark(); }
int core_clear_last_error_mark(const KRVN_CORE_HANDLE *) { return ERR_clear_last_mark(); }
int core_pop_error_to_mark(const KRVN_CORE_HANDLE *) { return ERR_pop_to_mark(); }

// Seeding goes to the random front end of the provider's own context.
KRVN_LIB_CTX *seed_libctx(const KRVN_CORE_HANDLE *handle) { return krvn_provider_libctx(provider(handle)); }

// The return value is the random front end's own, passed on unchanged. A buffer received through
// pout goes back through core_cleanup_entropy, which derives the same context from the same
// handle.
size_t core_get_entropy(const KRVN_CORE_HANDLE *handle, unsigned char **pout, int entropy, size_t min_len,
                        size_t max_len) {
  return krvn_rand_get_entropy(seed_libctx(handle), pout, entropy, min_len, max_len);
}

// Kept as a separate pair from core_get_entropy: buffers from here are released with
// core_cleanup_user_entropy, not with the plain cleanup.
size_t core_get_user_entropy(const KRVN_CORE_HANDLE *handle, unsigned char **pout, int entropy, size_t min_len,
                             size_t max_len) {
  return krvn_rand_get_user_entropy(seed_libctx(handle), pout, entropy, min_len, max_len);
}

void core_cleanup_entropy(const KRVN_CORE_HANDLE *handle, unsigned char *buf, size_t len) {
  krvn_rand_cleanup_entropy(seed_libctx(handle), buf, len);
}

void core_cleanup_user_entropy(const KRVN_CORE_HANDLE *handle, unsigned char *buf, size_t len) {
  krvn_rand_cleanup_user_entropy(seed_libctx(handle), buf, len);
}

// Unlike the entropy calls this takes no entropy amount, only length bounds and a salt. Its buffer
// is released with core_cleanup_nonce.
size_t core_get_nonce(const KRVN_CORE_HANDLE *handle, unsigned char **pout, size_t min_len, size_t max_len,
                      const void *salt, size_t salt_len) {
  return krvn_rand_get_nonce(seed_libctx(handle), pout, min_len, max_len, salt, salt_len);
}

size_t core_get_user_nonce(const KRVN_CORE_HANDLE *handle, unsigned char **pout, size_t min_len, size_t max_len,
                           const void *salt, size_t salt_len) {
  return krvn_rand_get_user_nonce(seed_libctx(handle), pout, min_len, max_len, salt, salt_len);
}

void core_cleanup_nonce(const KRVN_CORE_HANDLE *handle, unsigned char *buf, size_t len) {
  krvn_rand_cleanup_nonce(seed_libctx(handle), buf, len);
}

void core_cleanup_user_nonce(const KRVN_CORE_HANDLE *handle, unsigned char *buf, size_t len) {
  krvn_rand_cleanup_user_nonce(seed_libctx(handle), buf, len);
}

// The handle is passed on unconverted, because the registration function takes a core handle
// itself. Deregistration is given nothing but that handle, so it has to be the one used here.
int core_provider_register_child_cb(const KRVN_CORE_HANDLE *handle, krvn_provider_create_child_cb create_cb,
                                    krvn_provider_remove_child_cb remove_cb,
                                    krvn_provider_global_props_cb global_props_cb, void *cbdata) {
  return krvn_provider_register_child_cb(handle, create_cb, remove_cb, global_props_cb, cbdata);
}

void core_provider_deregister_child_cb(const KRVN_CORE_HANDLE *handle) { krvn_provider_deregister_child_cb(handle); }

const char *core_provider_name(const KRVN_CORE_HANDLE *prov) { return krvn_provider_name(provider(prov)); }

void *core_provider_get0_provider_ctx(const KRVN_CORE_HANDLE *prov) { return krvn_provider_prov_ctx(provider(prov)); }

const KRVN_DISPATCH *core_provider_get0_dispatch(const KRVN_CORE_HANDLE *prov) {
  return krvn_provider_get0_dispatch(provider(prov));
}

// A nonzero activate goes through activation instead of a plain reference. The caller must
// remember which it asked for and pass the matching flag to core_provider_free, since the provider
// keeps its activation count apart from its reference count. A null handle yields 0 with nothing
// counted.
int core_provider_up_ref(const KRVN_CORE_HANDLE *handle, int activate) {
  KRVN_PROVIDER *prov = krvn_handle_provider(handle);
  if (prov == nullptr) return 0;
  return activate ? krvn_provider_activate(prov, 1, 0) : krvn_provider_up_ref(prov);
}

// Only deactivation can report failure; dropping a plain reference returns 1 in every case. The
// provider may be gone after the free, so the handle must not be used again unless another
// reference is held.
int core_provider_free(const KRVN_CORE_HANDLE *handle, int deactivate) {
  KRVN_PROVIDER *prov = krvn_handle_provider(handle);
  if (deactivate) return krvn_provider_deactivate(prov, 1);
  krvn_provider_free(prov);
  return 1;
}

int core_obj_add_sigid(const KRVN_CORE_HANDLE *, const char *sign_name, const char *digest_name,
                       const char *pkey_name) {
  if (sign_name == nullptr || pkey_name == nullptr) return 0;
  int sign_nid = OBJ_txt2nid(sign_name);
  int digest_nid = NID_undef;
  int pkey_nid = OBJ_txt2nid(pkey_name);
  // The digest is optional: a null or empty name leaves NID_undef, which is then registered as a
  // signature without a separate digest. A name that is given but does not resolve fails here,
  // before the lookup of an existing entry.
  if (digest_name != nullptr && digest_name[0] != '\0' && (digest_nid = OBJ_txt2nid(digest_name)) == NID_undef)
    return 0;
  if (sign_nid == NID_undef) return 0;
  // Known already: that is success, whatever the other two names are.
  if (OBJ_find_sigid_algs(sign_nid, nullptr, nullptr)) return 1;
  // Tested only after the lookup, so an already registered signature succeeds even when its key
  // name does not resolve. A new entry does need a known key type.
  if (pkey_nid == NID_undef) return 0;
  return OBJ_add_sigid(sign_nid, digest_nid, pkey_nid);
}

// Creating the same object twice succeeds: when the oid already resolves, the || stops before
// OBJ_create, and sn and ln are ignored. Otherwise the result depends on whether OBJ_create yields
// a real identifier.
int core_obj_create(const KRVN_CORE_HANDLE *, const char *oid, const char *sn, const char *ln) {
  if (oid == nullptr) return 0;
  return OBJ_txt2nid(oid) != NID_undef || OBJ_create(oid, sn, ln) != NID_undef ? 1 : 0;
}


// A provider finds entries by function number, so their order is free, but KRVN_DISPATCH_END must
// stay last because it stops the scan. An entry does not carry its function's signature, so
// changing a wrapper's parameters would break providers without a compile error here. Library
// functions listed directly, such as CRYPTO_malloc, are called with their ordinary arguments and
// get no handle.
const KRVN_DISPATCH kCoreDispatch[] = {
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_CORE_GETTABLE_PARAMS, core_gettable_params),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_CORE_GET_PARAMS, core_get_params),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_CORE_GET_LIBCTX, core_get_libctx),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_CORE_THREAD_START, core_thread_start),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_CORE_NEW_ERROR, core_new_error),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_CORE_SET_ERROR_DEBUG, core_set_error_debug),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_CORE_VSET_ERROR, core_vset_error),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_CORE_SET_ERROR_MARK, core_set_error_mark),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_CORE_CLEAR_LAST_ERROR_MARK, core_clear_last_error_mark),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_CORE_POP_ERROR_TO_MARK, core_pop_error_to_mark),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_BIO_NEW_FILE, krvn_core_bio_new_file),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_BIO_NEW_MEMBUF, krvn_core_bio_new_mem_buf),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_BIO_READ_EX, krvn_core_bio_read_ex),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_BIO_WRITE_EX, krvn_core_bio_write_ex),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_BIO_GETS, krvn_core_bio_gets),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_BIO_PUTS, krvn_core_bio_puts),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_BIO_CTRL, krvn_core_bio_ctrl),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_BIO_UP_REF, krvn_core_bio_up_ref),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_BIO_FREE, krvn_core_bio_free),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_BIO_VPRINTF, krvn_core_bio_vprintf),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_BIO_VSNPRINTF, BIO_vsnprintf),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_SELF_TEST_CB, KRVN_SELF_TEST_get_callback),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_INDICATOR_CB, KRVN_INDICATOR_get_callback),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_GET_ENTROPY, core_get_entropy),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_GET_USER_ENTROPY, core_get_user_entropy),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_CLEANUP_ENTROPY, core_cleanup_entropy),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_CLEANUP_USER_ENTROPY, core_cleanup_user_entropy),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_GET_NONCE, core_get_nonce),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_GET_USER_NONCE, core_get_user_nonce),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_CLEANUP_NONCE, core_cleanup_nonce),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_CLEANUP_USER_NONCE, core_cleanup_user_nonce),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_CRYPTO_MALLOC, CRYPTO_malloc),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_CRYPTO_ZALLOC, CRYPTO_zalloc),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_CRYPTO_FREE, CRYPTO_free),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_CRYPTO_CLEAR_FREE, CRYPTO_clear_free),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_CRYPTO_REALLOC, CRYPTO_realloc),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_CRYPTO_CLEAR_REALLOC, CRYPTO_clear_realloc),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_CRYPTO_SECURE_MALLOC, CRYPTO_secure_malloc),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_CRYPTO_SECURE_ZALLOC, CRYPTO_secure_zalloc),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_CRYPTO_SECURE_FREE, CRYPTO_secure_free),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_CRYPTO_SECURE_CLEAR_FREE, CRYPTO_secure_clear_free),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_CRYPTO_SECURE_ALLOCATED, CRYPTO_secure_allocated),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_KORVANE_CLEANSE, KORVANE_cleanse),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_PROVIDER_REGISTER_CHILD_CB, core_provider_register_child_cb),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_PROVIDER_DEREGISTER_CHILD_CB, core_provider_deregister_child_cb),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_PROVIDER_NAME, core_provider_name),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_PROVIDER_GET0_PROVIDER_CTX, core_provider_get0_provider_ctx),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_PROVIDER_GET0_DISPATCH, core_provider_get0_dispatch),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_PROVIDER_UP_REF, core_provider_up_ref),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_PROVIDER_FREE, core_provider_free),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_CORE_OBJ_ADD_SIGID, core_obj_add_sigid),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_CORE_OBJ_CREATE, core_obj_create),
    KRVN_DISPATCH_END,
};

}  // namespace

// The table is constant and has static lifetime, so callers may keep the pointer and must not free
// it.
extern "C" const KRVN_DISPATCH *krvn_core_dispatch(void) { return kCoreDispatch; }
